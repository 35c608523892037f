#pragma once
// The Windows headers as the Windows backend includes them: without the
// min/max macros and the rarely used parts. Include after our own headers:
// the system's define S_OK and other names of ours as macros.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace orv::win {

// The module that holds the calling code (Orvanta.dll, or a program that
// links the code itself): where its resources and window classes are.
inline HMODULE ThisModule() {
    static const HMODULE module = [] {
        HMODULE m = nullptr;
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(&ThisModule), &m);
        return m;
    }();
    return module;
}

}  // namespace orv::win
