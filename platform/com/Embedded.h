#pragma once
// An interface implemented by an object embedded in a COM object: its
// IUnknown is the owner's (the controlling one when the owner is aggregated),
// so every interface of the owner has one identity and one reference count.
#include "platform/com/Interfaces.h"

namespace orv {

template <class Interface>
struct EmbeddedInterface : Interface {
    explicit EmbeddedInterface(IUnknown& identity) : m_identity(identity) {}
    HRESULT ORV_STDCALL QueryInterface(REFIID riid, void** object) override {
        return m_identity.QueryInterface(riid, object);
    }
    ULONG ORV_STDCALL AddRef() override { return m_identity.AddRef(); }
    ULONG ORV_STDCALL Release() override { return m_identity.Release(); }

private:
    IUnknown& m_identity;
};

}  // namespace orv
