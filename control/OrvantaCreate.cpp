// The creation functions of the public interface.
#include "control/OrvantaCreate.h"

#include "control/Module.h"
#include "platform/com/Server.h"

extern "C" orv::HRESULT ORV_STDCALL OrvantaCreate(orv::REFIID riid, void** object) {
    return orv::CreateTavlen(nullptr, riid, object);
}

extern "C" orv::HRESULT ORV_STDCALL OrvantaCreateByProgId(const char* progId, orv::REFIID riid, void** object) {
    // The out pointer is checked first so that it can be nulled before the other failures: a null
    // progId answers E_INVALIDARG with *object already null.
    if (!object) return orv::E_POINTER;
    *object = nullptr;
    if (!progId) return orv::E_INVALIDARG;
    return orv::server::CreateInstanceByProgId(progId, riid, object);
}
