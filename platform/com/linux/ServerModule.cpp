// The module path on Linux, and type libraries, which have nothing to
// register here.
#include <dlfcn.h>

#include <climits>
#include <cstdlib>

#include "platform/com/Server.h"

namespace orv::server {

std::string ThisModulePath() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&ThisModulePath), &info) || !info.dli_fname) return {};
    char resolved[PATH_MAX];
    if (realpath(info.dli_fname, resolved)) return resolved;
    return info.dli_fname;
}

HRESULT RegisterTypeLibrary(const std::string&, const GUID&, bool) { return S_OK; }

HRESULT CallServerExport(const std::string& path, const char* name, std::string& error) {
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        error = why ? why : "cannot load the library";
        return E_FAIL;
    }
    using Export = HRESULT (*)();
    auto* call = reinterpret_cast<Export>(dlsym(library, name));
    if (!call) {
        error = std::string("the library has no ") + name;
        dlclose(library);
        return E_FAIL;
    }
    const HRESULT hr = call();
    dlclose(library);
    return hr;
}

HRESULT ModuleTypeInfo(const GUID&, void** typeInfo) {
    if (typeInfo) *typeInfo = nullptr;
    return E_NOTIMPL;
}

}  // namespace orv::server
