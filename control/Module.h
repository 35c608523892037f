#pragma once
// The in-process server around CTavlen: the class factory, registration by
// the module's registry scripts, and the four exports of a COM server
// (extern "C", the COM calling convention; on Windows the DLL's exports, on
// Linux the shared library's, which `orvanta --register` calls).
#include "platform/com/Interfaces.h"

namespace orv {

extern const GUID APPID_Orvanta;
// The misc-status flags of the class: recompose on resize, can't link
// inside, inside out, activate when visible, set client site first.
constexpr unsigned long OleMiscStatus = 0x20191;

// The text of the registry scripts (resources/registry).
extern const char* const AppIdRegistryScript;
extern const char* const ClassRegistryScript;

// Creates a control for the class factory; outer is the aggregating object.
HRESULT CreateTavlen(IUnknown* outer, REFIID riid, void** object);

}  // namespace orv

extern "C" {
ORV_API orv::HRESULT ORV_STDCALL DllGetClassObject(orv::REFIID clsid, orv::REFIID riid, void** object);
ORV_API orv::HRESULT ORV_STDCALL DllCanUnloadNow();
ORV_API orv::HRESULT ORV_STDCALL DllRegisterServer();
ORV_API orv::HRESULT ORV_STDCALL DllUnregisterServer();
}
