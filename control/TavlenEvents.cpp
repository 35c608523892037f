// The connection point of _ITavlenEvents and the firing operations.
#include "control/Tavlen.h"

namespace orv {

// The one connection point is found by its interface; no enumerator is offered.
HRESULT ORV_STDCALL CTavlen::EnumConnectionPoints(IEnumConnectionPoints** points) {
    if (points) *points = nullptr;
    return E_NOTIMPL;
}

HRESULT ORV_STDCALL CTavlen::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
    return GuardedCall([&] {
        if (!point) return E_POINTER;
        *point = nullptr;
        if (iid != DIID__ITavlenEvents) return CONNECT_E_NOCONNECTION;
        *point = &m_events;
        m_events.AddRef();
        return S_OK;
    }, E_OUTOFMEMORY, E_UNEXPECTED);
}

namespace {

VARIANT Int32Arg(LONG v) {
    VARIANT a;
    VariantInit(&a);
    a.vt = VT_I4;
    a.lVal = v;
    return a;
}

}  // namespace

void CTavlen::Fire_OnDropFile(BSTR FileName) {
    VARIANT name;
    VariantInit(&name);
    name.vt = VT_BSTR;
    name.bstrVal = FileName;  // lent for the call; the sinks copy what they keep
    m_events.Fire(1, {name});
}

void CTavlen::Fire_OnTrackPointMouseDown(LONG X, LONG Y) { m_events.Fire(2, {Int32Arg(X), Int32Arg(Y)}); }
void CTavlen::Fire_OnTrackPointMouseMove(LONG X, LONG Y) { m_events.Fire(3, {Int32Arg(X), Int32Arg(Y)}); }
void CTavlen::Fire_OnTrackPointMouseUp(LONG X, LONG Y) { m_events.Fire(4, {Int32Arg(X), Int32Arg(Y)}); }
void CTavlen::Fire_OnHitApplyRotate() { m_events.Fire(5, {}); }
void CTavlen::Fire_OnHitCancelRotate() { m_events.Fire(6, {}); }
void CTavlen::Fire_OnHitCloseScrollWindow() { m_events.Fire(7, {}); }

}  // namespace orv
