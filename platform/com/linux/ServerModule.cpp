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

HRESULT ModuleTypeInfo(const GUID&, void** typeInfo) {
    if (typeInfo) *typeInfo = nullptr;
    return E_NOTIMPL;
}

}  // namespace orv::server
