// The module path on Windows, and the registration of the type library the
// module holds as its resource 1. (Our headers come first: the system's
// define S_OK and the other codes as macros.)
#include "platform/com/Server.h"
#include "platform/imaging/windows/Gdiplus.h"

#include "platform/crt/windows/Win32.h"
#include <oleauto.h>

namespace orv::server {

std::string ThisModulePath() {
    const HMODULE module = ::orv::win::ThisModule();
    if (!module) return {};
    wchar_t path[MAX_PATH * 4];
    const ::DWORD n = GetModuleFileNameW(module, path, MAX_PATH * 4);
    if (n == 0 || n >= MAX_PATH * 4) return {};
    return img::win::Utf8(path, static_cast<int>(n));
}

HRESULT RegisterTypeLibrary(const std::string& modulePath, const GUID& libid, bool registering) {
    const std::wstring path = img::win::Wide(modulePath);
    ITypeLib* library = nullptr;
    HRESULT hr = LoadTypeLibEx(path.c_str(), registering ? REGKIND_REGISTER : REGKIND_NONE, &library);
    if (FAILED(hr)) return hr;
    if (!registering) {
        TLIBATTR* attr = nullptr;
        hr = library->GetLibAttr(&attr);
        if (SUCCEEDED(hr)) {
            // The library's own identity: libid names the one the caller expects.
            hr = attr->guid == *reinterpret_cast<const ::GUID*>(&libid)
                     ? UnRegisterTypeLib(attr->guid, attr->wMajorVerNum, attr->wMinorVerNum, attr->lcid, attr->syskind)
                     : TYPE_E_LIBNOTREGISTERED;
            library->ReleaseTLibAttr(attr);
        }
    }
    library->Release();
    return hr;
}

HRESULT CallServerExport(const std::string& path, const char* name, std::string& error) {
    HMODULE library = LoadLibraryExW(img::win::Wide(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!library) {
        error = "cannot load the library (error " + std::to_string(GetLastError()) + ")";
        return E_FAIL;
    }
    using Export = HRESULT(ORV_STDCALL*)();
    auto call = reinterpret_cast<Export>(reinterpret_cast<void*>(GetProcAddress(library, name)));
    if (!call) {
        error = std::string("the library has no ") + name;
        FreeLibrary(library);
        return E_FAIL;
    }
    const HRESULT hr = call();
    FreeLibrary(library);
    return hr;
}

HRESULT ModuleTypeInfo(const GUID& iid, void** typeInfo) {
    if (!typeInfo) return E_POINTER;
    *typeInfo = nullptr;
    // Loaded once per process: the library stays with the module.
    static ITypeLib* library = [] {
        ITypeLib* loaded = nullptr;
        const std::wstring path = img::win::Wide(ThisModulePath());
        if (FAILED(LoadTypeLibEx(path.c_str(), REGKIND_NONE, &loaded))) return static_cast<ITypeLib*>(nullptr);
        return loaded;
    }();
    if (!library) return E_NOTIMPL;
    ::ITypeInfo* info = nullptr;
    const HRESULT hr = library->GetTypeInfoOfGuid(*reinterpret_cast<const ::GUID*>(&iid), &info);
    if (FAILED(hr)) return hr;
    *typeInfo = info;
    return S_OK;
}

}  // namespace orv::server
