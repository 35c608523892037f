#pragma once
// The IUnknown and type-information half of a host's sink of _ITavlenEvents:
// it answers IUnknown, IDispatch and the events' interface, lives as long as
// the host object that owns it (its reference count only keeps score) and
// has no type information. The sink itself implements Invoke.
#include "control/ITavlen.h"

namespace orv {

class EventSinkBase : public IDispatch {
public:
    HRESULT ORV_STDCALL QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (riid != IID_IUnknown && riid != IID_IDispatch && riid != DIID__ITavlenEvents) return E_NOINTERFACE;
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    ULONG ORV_STDCALL AddRef() override { return ++m_refs; }
    ULONG ORV_STDCALL Release() override { return --m_refs; }
    HRESULT ORV_STDCALL GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT ORV_STDCALL GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }

private:
    ULONG m_refs = 0;
};

}  // namespace orv
