#pragma once
// The interfaces through which hosts connect to an object's outgoing
// interfaces (its events): find the connection point, advise a sink.
#include "platform/com/Interfaces.h"

namespace orv {

ORV_API extern const IID IID_IConnectionPoint;
ORV_API extern const IID IID_IConnectionPointContainer;

struct IConnectionPointContainer;
// The enumerators of connection points and connections (not offered).
struct IEnumConnectionPoints;
struct IEnumConnections;

struct IConnectionPoint : IUnknown {
    virtual HRESULT ORV_STDCALL GetConnectionInterface(IID* iid) = 0;
    virtual HRESULT ORV_STDCALL GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
    // The sink must answer the outgoing interface or IDispatch.
    virtual HRESULT ORV_STDCALL Advise(IUnknown* sink, DWORD* cookie) = 0;
    virtual HRESULT ORV_STDCALL Unadvise(DWORD cookie) = 0;
    virtual HRESULT ORV_STDCALL EnumConnections(IEnumConnections** connections) = 0;
protected:
    ~IConnectionPoint() = default;
};

struct IConnectionPointContainer : IUnknown {
    virtual HRESULT ORV_STDCALL EnumConnectionPoints(IEnumConnectionPoints** points) = 0;
    virtual HRESULT ORV_STDCALL FindConnectionPoint(REFIID iid, IConnectionPoint** point) = 0;
protected:
    ~IConnectionPointContainer() = default;
};

}  // namespace orv
