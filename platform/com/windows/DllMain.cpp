// The DLL entry point: nothing is done per thread, and nothing that could
// wait on the loader lock (GDI+ starts on first use, not here).
#include "platform/crt/windows/Win32.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
    return TRUE;
}
