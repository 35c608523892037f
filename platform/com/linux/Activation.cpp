// Creating an object by its ProgID on Linux: the registry file gives the
// class and the path of its server library; the library is loaded once for
// the process and its class factory makes the object.
#include <dlfcn.h>

#include <map>
#include <mutex>
#include <optional>

#include "platform/com/Registry.h"
#include "platform/com/Server.h"

namespace orv::server {

namespace {

// A ProgID names its class directly, or through CurVer names the ProgID of
// the current version; a few hops are plenty, and a loop must end.
constexpr int MaxCurVerHops = 4;

struct LoadedLibrary {
    void* handle = nullptr;
    std::string error;  // why it did not load
};

// Server libraries by path. Objects of a library may live until the process
// ends, and nothing tells us when the last one is gone, so none is closed.
LoadedLibrary LoadServer(const std::string& path) {
    static std::mutex mutex;
    static std::map<std::string, void*> loaded;
    const std::lock_guard<std::mutex> lock(mutex);
    if (const auto it = loaded.find(path); it != loaded.end()) return {it->second, {}};
    dlerror();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        return {nullptr, why ? why : "it cannot be loaded"};
    }
    loaded.emplace(path, handle);
    return {handle, {}};
}

}  // namespace

HRESULT CreateInstanceByProgId(const std::string& progId, REFIID riid, void** object, std::string* error) {
    auto fail = [&](HRESULT hr, const std::string& why) {
        if (error) *error = why;
        return hr;
    };
    if (!object) return fail(E_POINTER, "no place for the object was given");
    *object = nullptr;
    // A backslash would reach below the key of a ProgID.
    if (progId.empty() || progId.find('\\') != std::string::npos)
        return fail(REGDB_E_CLASSNOTREG, "\"" + progId + "\" is not a ProgID");
    const std::string file = reg::RegistryFilePath();
    const auto store = reg::OpenClassesRoot();
    if (!store) return fail(REGDB_E_READREGDB, "the registry " + file + " cannot be read");

    std::string key = progId;
    std::optional<std::string> clsidText;
    for (int hop = 0;; ++hop) {
        clsidText = store->Value(key + "\\CLSID", "");
        if (clsidText) break;
        const std::optional<std::string> current = store->Value(key + "\\CurVer", "");
        if (!current || current->empty() || current->find('\\') != std::string::npos) {
            if (key == progId)
                return fail(REGDB_E_CLASSNOTREG, "no class is registered under the ProgID " + progId + " (in " + file + ")");
            return fail(REGDB_E_CLASSNOTREG, "the ProgID " + progId + " names the current version " + key +
                                                 ", which has no class (in " + file + ")");
        }
        if (hop == MaxCurVerHops)
            return fail(REGDB_E_CLASSNOTREG, "the current versions of the ProgID " + progId + " (CurVer) lead on past " +
                                                 std::to_string(MaxCurVerHops) + " steps without reaching a class");
        key = *current;
    }
    GUID clsid{};
    if (!GuidFromString(*clsidText, &clsid))
        return fail(REGDB_E_CLASSNOTREG, "the ProgID " + progId + " gives the class \"" + *clsidText +
                                             "\", which is not a class id");
    const std::string clsidName = GuidToString(clsid);
    const std::optional<std::string> path = store->Value("CLSID\\" + clsidName + "\\InprocServer32", "");
    if (!path || path->empty())
        return fail(REGDB_E_CLASSNOTREG, "the class " + clsidName + " of the ProgID " + progId +
                                             " has no in-process server registered (in " + file + ")");

    const LoadedLibrary library = LoadServer(*path);
    if (!library.handle)
        return fail(CO_E_DLLNOTFOUND, "the server " + *path + " of the ProgID " + progId + " cannot be loaded: " +
                                          library.error);
    using GetClassObject = HRESULT(ORV_STDCALL*)(REFIID clsid, REFIID riid, void** object);
    const auto getClassObject = reinterpret_cast<GetClassObject>(dlsym(library.handle, "DllGetClassObject"));
    if (!getClassObject)
        return fail(CO_E_ERRORINDLL, "the server " + *path + " of the ProgID " + progId + " has no DllGetClassObject");

    IClassFactory* factory = nullptr;
    HRESULT hr = getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr) || !factory)
        return fail(FAILED(hr) ? hr : E_UNEXPECTED, "the server " + *path + " gives no class factory for " + clsidName);
    hr = factory->CreateInstance(nullptr, riid, object);
    factory->Release();
    if (FAILED(hr)) {
        *object = nullptr;
        return fail(hr, "the class factory of " + clsidName + " in " + *path + " made no object");
    }
    return hr;
}

Apartment::Apartment() : m_result(S_OK) {}
Apartment::~Apartment() = default;

}  // namespace orv::server
