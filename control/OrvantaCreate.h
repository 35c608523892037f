#pragma once
// Creating a control: in this process from the library a host links, or by
// ProgID ("Orvanta.Tavlen") from the server library registered for it.
#include "control/ITavlen.h"

extern "C" {

// A new control asked for the interface riid (IID_ITavlen, IID_IDispatch,
// IID_IUnknown, ...). S_OK with *object holding one reference.
ORV_API orv::HRESULT ORV_STDCALL OrvantaCreate(orv::REFIID riid, void** object);

// A control of the class registered under the ProgID (UTF-8). Fails with
// REGDB_E_CLASSNOTREG when no class is registered under it.
ORV_API orv::HRESULT ORV_STDCALL OrvantaCreateByProgId(const char* progId, orv::REFIID riid, void** object);

}
