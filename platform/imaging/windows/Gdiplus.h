#pragma once
// The GDI+ session of the Windows backend. GDI+ is started once per process,
// on first use (never from DllMain, where starting it may deadlock), and left
// running until the process ends. Include this instead of <gdiplus.h>.
#include "platform/crt/windows/Win32.h"
#include <objidl.h>
#include <gdiplus.h>

#include <string>

namespace orv::img::win {

// Starts GDI+ the first time; false when it cannot be started (every GDI+
// call must then be skipped).
bool EnsureGdiplus();

// UTF-8 (our strings) to UTF-16 (the system's) and back; invalid UTF-8 maps
// to U+FFFD.
std::wstring Wide(const std::string& utf8);
std::string Utf8(const wchar_t* text, int length = -1);

}  // namespace orv::img::win
