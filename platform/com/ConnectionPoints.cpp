#include "platform/com/ConnectionPoints.h"

#include "platform/com/Guard.h"

namespace orv {

const IID IID_IConnectionPoint = {0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_IConnectionPointContainer = {0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

HRESULT ORV_STDCALL ConnectionPoint::QueryInterface(REFIID riid, void** object) {
    return GuardedCall([&] {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (riid != IID_IConnectionPoint && riid != IID_IUnknown) return E_NOINTERFACE;
        *object = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }, E_OUTOFMEMORY, E_UNEXPECTED);
}

HRESULT ORV_STDCALL ConnectionPoint::GetConnectionInterface(IID* iid) {
    return GuardedCall([&] {
        if (!iid) return E_POINTER;
        *iid = m_iid;
        return S_OK;
    }, E_OUTOFMEMORY, E_UNEXPECTED);
}

HRESULT ORV_STDCALL ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
    return GuardedCall([&] {
        if (!container) return E_POINTER;
        *container = m_container;
        m_container->AddRef();
        return S_OK;
    }, E_OUTOFMEMORY, E_UNEXPECTED);
}

HRESULT ORV_STDCALL ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
    return GuardedCall([&] {
        if (!sink || !cookie) return E_POINTER;
        *cookie = 0;
        ComPtr<IDispatch> dispatch;
        if (FAILED(sink->QueryInterface(m_iid, dispatch.OutVoid())) &&
            FAILED(sink->QueryInterface(IID_IDispatch, dispatch.OutVoid())))
            return CONNECT_E_CANNOTCONNECT;
        m_sinks.emplace_back(m_nextCookie, std::move(dispatch));
        *cookie = m_nextCookie++;
        return S_OK;
    }, E_OUTOFMEMORY, E_UNEXPECTED);
}

HRESULT ORV_STDCALL ConnectionPoint::Unadvise(DWORD cookie) {
    return GuardedCall([&] {
        for (auto it = m_sinks.begin(); it != m_sinks.end(); ++it)
            if (it->first == cookie) {
                // The sink is released after it has left the list: its release
                // may call back into this connection point.
                ComPtr<IDispatch> leaving = std::move(it->second);
                m_sinks.erase(it);
                return S_OK;
            }
        return CONNECT_E_NOCONNECTION;
    }, E_OUTOFMEMORY, E_UNEXPECTED);
}

void ConnectionPoint::Fire(DISPID id, std::initializer_list<VARIANT> args) noexcept {
    // Declared first so it is released last: a handler that drops the host's
    // last reference destroys the container (and this connection point) only
    // once the loop below is done with both.
    m_container->AddRef();
    const auto keepAlive = ComPtr<IConnectionPointContainer>::Adopt(m_container);
    GuardedCall([&] {
        // A snapshot, since a handler may advise or unadvise sinks, itself
        // included; it also holds a reference on each sink for its call. A
        // sink that an earlier handler disconnected is skipped.
        const auto sinks = m_sinks;
        std::vector<VARIANT> reversed(std::rbegin(args), std::rend(args));
        for (const auto& [cookie, sink] : sinks) {
            bool connected = false;
            for (const auto& s : m_sinks) connected = connected || s.first == cookie;
            if (!connected) continue;
            DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
            Variant ignored;
            // What one sink does is no concern of the next one. (The sink is
            // captured through a name of its own: clang before 16 cannot
            // capture a structured binding.)
            GuardedCall([&, &target = sink] { target->Invoke(id, IID_NULL, 1024, DISPATCH_METHOD, &params, &ignored, nullptr, nullptr); },
                        S_OK, S_OK);
        }
    }, S_OK, S_OK);
}

}  // namespace orv
