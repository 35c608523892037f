// The server exports: the class object of the control, whether the module may
// be unloaded, and (un)registration through the registry scripts and the
// type library.
#include "control/Module.h"

#include <optional>
#include <string>

#include "control/ITavlen.h"
#include "control/MemberTable.h"
#include "control/Tavlen.h"
#include "platform/com/Registrar.h"
#include "platform/com/Server.h"

namespace orv {

const GUID APPID_Orvanta = {0x6C1E0A55, 0x3B7D, 0x4E29, {0x9A, 0x1F, 0x52, 0x0D, 0x8B, 0x44, 0x17, 0xC3}};

HRESULT CreateTavlen(IUnknown* outer, REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    // Aggregated, the outer object gets the control's own IUnknown (the
    // factory has checked that it asks for IUnknown).
    if (outer) return CTavlen::CreateAggregated(outer, reinterpret_cast<IUnknown**>(object));
    ITavlen* control = CTavlen::Create();
    if (!control) return E_OUTOFMEMORY;
    const HRESULT hr = control->QueryInterface(riid, object);
    control->Release();
    return hr;
}

namespace {

reg::Variables ScriptVariables(const std::string& module) {
    return {{"MODULE", module},
            {"APPID", GuidToString(APPID_Orvanta)},
            {"CLSID", GuidToString(CLSID_Tavlen)},
            {"LIBID", GuidToString(LIBID_OrvantaLib)},
            {"OLEMISC", std::to_string(OleMiscStatus)}};
}

HRESULT RunScripts(bool registering) {
    const std::string module = server::ThisModulePath();
    if (module.empty()) return SELFREG_E_CLASS;
    auto store = reg::OpenClassesRoot();
    if (!store) return SELFREG_E_CLASS;
    const reg::Variables vars = ScriptVariables(module);
    if (registering) {
        if (!reg::RunRegistryScript(AppIdRegistryScript, vars, true, *store)) return SELFREG_E_CLASS;
        if (!reg::RunRegistryScript(ClassRegistryScript, vars, true, *store)) {
            reg::RunRegistryScript(AppIdRegistryScript, vars, false, *store);
            return SELFREG_E_CLASS;
        }
        if (FAILED(server::RegisterTypeLibrary(module, LIBID_OrvantaLib, true))) {
            reg::RunRegistryScript(ClassRegistryScript, vars, false, *store);
            reg::RunRegistryScript(AppIdRegistryScript, vars, false, *store);
            return SELFREG_E_TYPELIB;
        }
        return S_OK;
    }
    // Removing goes on past a part that fails, so as much as possible goes.
    // The system's type-library removal may leave the keys of the library's
    // interfaces (Wine's does, and then reports failure); what it leaves of
    // ours is removed here, and a library that is no longer registered counts
    // as removed.
    HRESULT hr = S_OK;
    server::RegisterTypeLibrary(module, LIBID_OrvantaLib, false);
    const std::string libid = GuidToString(LIBID_OrvantaLib);
    for (const GUID& iid : {IID_ITavlen, DIID__ITavlenEvents}) {
        const std::string key = "Interface\\" + GuidToString(iid);
        const std::optional<std::string> owner = store->Value(key + "\\TypeLib", "");
        if (owner && SameName(*owner, libid) && !store->DeleteTree(key)) hr = SELFREG_E_TYPELIB;
    }
    if (store->KeyExists("TypeLib\\" + libid) && !store->DeleteTree("TypeLib\\" + libid)) hr = SELFREG_E_TYPELIB;
    if (!reg::RunRegistryScript(ClassRegistryScript, vars, false, *store)) hr = SELFREG_E_CLASS;
    if (!reg::RunRegistryScript(AppIdRegistryScript, vars, false, *store)) hr = SELFREG_E_CLASS;
    return hr;
}

}  // namespace

}  // namespace orv

using namespace orv;

extern "C" HRESULT ORV_STDCALL DllGetClassObject(REFIID clsid, REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (clsid != CLSID_Tavlen) return CLASS_E_CLASSNOTAVAILABLE;
    return server::GetClassFactory(&CreateTavlen, riid, object);
}

extern "C" HRESULT ORV_STDCALL DllCanUnloadNow() { return server::LockCount() == 0 ? S_OK : S_FALSE; }

extern "C" HRESULT ORV_STDCALL DllRegisterServer() {
    try {
        return RunScripts(true);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

extern "C" HRESULT ORV_STDCALL DllUnregisterServer() {
    try {
        return RunScripts(false);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}
