#pragma once
// What a container asks of the control beside ITavlen: the persistence of
// its extent (IPersistStreamInit and IPersistStorage, the stream "Contents"
// holding the two 32-bit entries "_cx" and "_cy", in HIMETRIC), its class
// information, error information and (no) property pages. Each interface is
// an object embedded in the control whose IUnknown is the control's.
#include <cstdint>

#include "control/ITavlen.h"
#include "platform/com/Embedded.h"
#include "platform/com/Hosting.h"

namespace orv {

class ControlHosting {
public:
    // The extent of a new control: two inches each way, in HIMETRIC.
    static constexpr std::uint32_t DefaultExtent = 5080;

    explicit ControlHosting(IUnknown& owner);
    ControlHosting(const ControlHosting&) = delete;
    ControlHosting& operator=(const ControlHosting&) = delete;

    // The interface for riid without a reference taken, or null.
    void* Find(REFIID riid);

    std::uint32_t ExtentX = DefaultExtent;
    std::uint32_t ExtentY = DefaultExtent;
    bool Dirty = false;

private:
    // One embedded interface: its IUnknown is the control's.
    template <class Interface>
    struct Part : EmbeddedInterface<Interface> {
        explicit Part(ControlHosting& h) : EmbeddedInterface<Interface>(h.m_owner), hosting(h) {}
        ControlHosting& hosting;
    };

    // What both persistence interfaces answer alike.
    template <class Interface>
    struct Persistence : Part<Interface> {
        using Part<Interface>::Part;
        HRESULT ORV_STDCALL GetClassID(CLSID* clsid) override {
            if (!clsid) return E_POINTER;
            *clsid = CLSID_Tavlen;
            return S_OK;
        }
        HRESULT ORV_STDCALL IsDirty() override { return this->hosting.Dirty ? S_OK : S_FALSE; }
    };

    struct StreamPersistence final : Persistence<IPersistStreamInit> {
        using Persistence::Persistence;
        HRESULT ORV_STDCALL Load(IStream* stream) override;
        HRESULT ORV_STDCALL Save(IStream* stream, BOOL clearDirty) override;
        HRESULT ORV_STDCALL GetSizeMax(ULARGE_INTEGER* size) override;
        HRESULT ORV_STDCALL InitNew() override;
    };
    struct StoragePersistence final : Persistence<IPersistStorage> {
        using Persistence::Persistence;
        HRESULT ORV_STDCALL InitNew(IStorage* storage) override;
        HRESULT ORV_STDCALL Load(IStorage* storage) override;
        HRESULT ORV_STDCALL Save(IStorage* storage, BOOL sameAsLoad) override;
        HRESULT ORV_STDCALL SaveCompleted(IStorage* storage) override;
        HRESULT ORV_STDCALL HandsOffStorage() override;
    };
    struct ClassInfo final : Part<IProvideClassInfo2> {
        using Part::Part;
        HRESULT ORV_STDCALL GetClassInfo(ITypeInfo** info) override;
        HRESULT ORV_STDCALL GetGUID(DWORD kind, GUID* guid) override;
    };
    struct ErrorInfo final : Part<ISupportErrorInfo> {
        using Part::Part;
        HRESULT ORV_STDCALL InterfaceSupportsErrorInfo(REFIID riid) override;
    };
    struct PropertyPages final : Part<ISpecifyPropertyPages> {
        using Part::Part;
        HRESULT ORV_STDCALL GetPages(CAUUID* pages) override;
    };

    // A new control's extent, nothing to save.
    void InitNew();
    // The extent as the stream holds it: little-endian cx, then cy.
    HRESULT ReadExtent(IStream* stream);
    HRESULT WriteExtent(IStream* stream);

    IUnknown& m_owner;
    StreamPersistence m_stream{*this};
    StoragePersistence m_storage{*this};
    ClassInfo m_classInfo{*this};
    ErrorInfo m_errorInfo{*this};
    PropertyPages m_pages{*this};
};

}  // namespace orv
