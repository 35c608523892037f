#pragma once
// Outgoing interfaces: a connection point keeps the sinks that hosts advise,
// in the order they connected, and fires events to each through IDispatch.
#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/com/ComPtr.h"
#include "platform/com/ConnectionPointInterfaces.h"
#include "platform/com/Interfaces.h"

namespace orv {

// A connection point embedded in its container: it shares the container's
// reference count, as the container owns it.
class ConnectionPoint final : public IConnectionPoint {
public:
    ConnectionPoint(IConnectionPointContainer* container, const IID& iid) : m_container(container), m_iid(iid) {}

    HRESULT ORV_STDCALL QueryInterface(REFIID riid, void** object) override;
    ULONG ORV_STDCALL AddRef() override { return m_container->AddRef(); }
    ULONG ORV_STDCALL Release() override { return m_container->Release(); }
    HRESULT ORV_STDCALL GetConnectionInterface(IID* iid) override;
    HRESULT ORV_STDCALL GetConnectionPointContainer(IConnectionPointContainer** container) override;
    HRESULT ORV_STDCALL Advise(IUnknown* sink, DWORD* cookie) override;
    HRESULT ORV_STDCALL Unadvise(DWORD cookie) override;
    // Hosts find the sinks they advised themselves; no enumerator is offered.
    HRESULT ORV_STDCALL EnumConnections(IEnumConnections** connections) override {
        if (connections) *connections = nullptr;
        return E_NOTIMPL;
    }

    // Calls every sink, in connection order, with a method call of the DISPID
    // and the arguments (given first-to-last; sinks receive them reversed, as
    // IDispatch passes them), locale 1024. Results are ignored. The container
    // is kept alive until the last sink returns, so a handler may release the
    // host's last reference to it, and may advise or unadvise sinks; nothing
    // thrown by a sink or for lack of memory leaves this call.
    void Fire(DISPID id, std::initializer_list<VARIANT> args) noexcept;
    std::size_t SinkCount() const { return m_sinks.size(); }
    // Drops every sink (the container is going away).
    void DisconnectAll() { m_sinks.clear(); }

private:
    IConnectionPointContainer* m_container;
    IID m_iid;
    DWORD m_nextCookie = 1;
    std::vector<std::pair<DWORD, ComPtr<IDispatch>>> m_sinks;
};

}  // namespace orv
