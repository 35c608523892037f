// Creating an object by its ProgID on Windows: the system's COM finds the
// class and loads its server. (Our headers come first: the system's define
// S_OK and the other codes as macros.)
#include <cstdio>
#include <cstring>

#include "platform/com/Server.h"
#include "platform/imaging/windows/Gdiplus.h"

#include "platform/crt/windows/Win32.h"
#include <objbase.h>

namespace orv::server {

HRESULT CreateInstanceByProgId(const std::string& progId, REFIID riid, void** object, std::string* error) {
    auto fail = [&](HRESULT hr, const std::string& why) {
        if (error) *error = why;
        return hr;
    };
    if (!object) return fail(E_POINTER, "no place for the object was given");
    *object = nullptr;
    if (progId.empty()) return fail(REGDB_E_CLASSNOTREG, "\"\" is not a ProgID");
    ::CLSID clsid{};
    HRESULT hr = CLSIDFromProgID(img::win::Wide(progId).c_str(), &clsid);
    if (FAILED(hr)) {
        // An unknown name comes back as an invalid class string.
        if (hr == static_cast<HRESULT>(CO_E_CLASSSTRING)) hr = REGDB_E_CLASSNOTREG;
        if (hr == static_cast<HRESULT>(CO_E_NOTINITIALIZED))
            return fail(hr, "COM is not initialised on this thread");
        return fail(hr, "no class is registered under the ProgID " + progId);
    }
    GUID ours{};
    static_assert(sizeof ours == sizeof clsid);
    std::memcpy(&ours, &clsid, sizeof ours);
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, *reinterpret_cast<const ::IID*>(&riid), object);
    if (FAILED(hr)) {
        *object = nullptr;
        const std::string name = "the class " + GuidToString(ours) + " of the ProgID " + progId;
        if (hr == static_cast<HRESULT>(REGDB_E_CLASSNOTREG))
            return fail(hr, name + " has no in-process server registered");
        if (hr == static_cast<HRESULT>(CO_E_DLLNOTFOUND))
            return fail(hr, name + ": its server cannot be loaded");
        if (hr == static_cast<HRESULT>(HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)))
            return fail(CO_E_DLLNOTFOUND, name + ": its server cannot be loaded (" + HresultToString(hr) + ")");
        if (hr == static_cast<HRESULT>(CO_E_ERRORINDLL))
            return fail(hr, name + ": its server has no DllGetClassObject");
        return fail(hr, name + " could not be created");
    }
    return hr;
}

Apartment::Apartment() : m_result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}

Apartment::~Apartment() {
    if (SUCCEEDED(m_result)) CoUninitialize();
}

}  // namespace orv::server
