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
