// The container interfaces of the control: the extent in a stream or a
// storage, class and error information, no property pages.
#include "control/Hosting.h"

#include "platform/com/Server.h"

namespace orv {

namespace {

constexpr OLECHAR ContentsName[] = u"Contents";

void PutLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t GetLe32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

}  // namespace

ControlHosting::ControlHosting(IUnknown& owner) : m_owner(owner) {}

void* ControlHosting::Find(REFIID riid) {
    if (riid == IID_IPersistStreamInit || riid == IID_IPersist) return static_cast<IPersistStreamInit*>(&m_stream);
    if (riid == IID_IPersistStorage) return static_cast<IPersistStorage*>(&m_storage);
    if (riid == IID_IProvideClassInfo || riid == IID_IProvideClassInfo2)
        return static_cast<IProvideClassInfo2*>(&m_classInfo);
    if (riid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo*>(&m_errorInfo);
    if (riid == IID_ISpecifyPropertyPages) return static_cast<ISpecifyPropertyPages*>(&m_pages);
    return nullptr;
}

void ControlHosting::InitNew() {
    ExtentX = ExtentY = DefaultExtent;
    Dirty = false;
}

HRESULT ControlHosting::ReadExtent(IStream* stream) {
    if (!stream) return E_POINTER;
    std::uint8_t bytes[8] = {};
    ULONG read = 0;
    const HRESULT hr = stream->Read(bytes, sizeof bytes, &read);
    if (FAILED(hr)) return hr;
    // A short stream is no extent of ours; the control keeps the one it has.
    if (read != sizeof bytes) return STG_E_READFAULT;
    ExtentX = GetLe32(bytes);
    ExtentY = GetLe32(bytes + 4);
    Dirty = false;
    return S_OK;
}

HRESULT ControlHosting::WriteExtent(IStream* stream) {
    if (!stream) return E_POINTER;
    std::uint8_t bytes[8];
    PutLe32(bytes, ExtentX);
    PutLe32(bytes + 4, ExtentY);
    ULONG written = 0;
    const HRESULT hr = stream->Write(bytes, sizeof bytes, &written);
    if (FAILED(hr)) return hr;
    return written == sizeof bytes ? S_OK : STG_E_WRITEFAULT;
}

// ---------------------------------------------------------------- stream

HRESULT ORV_STDCALL ControlHosting::StreamPersistence::Load(IStream* stream) { return hosting.ReadExtent(stream); }
HRESULT ORV_STDCALL ControlHosting::StreamPersistence::Save(IStream* stream, BOOL clearDirty) {
    const HRESULT hr = hosting.WriteExtent(stream);
    if (SUCCEEDED(hr) && clearDirty) hosting.Dirty = false;
    return hr;
}
HRESULT ORV_STDCALL ControlHosting::StreamPersistence::GetSizeMax(ULARGE_INTEGER* size) {
    if (!size) return E_POINTER;
    size->QuadPart = 8;
    return S_OK;
}
HRESULT ORV_STDCALL ControlHosting::StreamPersistence::InitNew() {
    hosting.InitNew();
    return S_OK;
}

// ---------------------------------------------------------------- storage

HRESULT ORV_STDCALL ControlHosting::StoragePersistence::InitNew(IStorage* storage) {
    if (!storage) return E_POINTER;
    hosting.InitNew();
    return S_OK;
}
HRESULT ORV_STDCALL ControlHosting::StoragePersistence::Load(IStorage* storage) {
    if (!storage) return E_POINTER;
    IStream* stream = nullptr;
    const HRESULT hr = storage->OpenStream(ContentsName, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream);
    if (FAILED(hr)) return hr;
    const HRESULT read = hosting.ReadExtent(stream);
    stream->Release();
    return read;
}
HRESULT ORV_STDCALL ControlHosting::StoragePersistence::Save(IStorage* storage, BOOL) {
    if (!storage) return E_POINTER;
    IStream* stream = nullptr;
    const HRESULT hr =
        storage->CreateStream(ContentsName, STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream);
    if (FAILED(hr)) return hr;
    const HRESULT written = hosting.WriteExtent(stream);
    stream->Release();
    if (SUCCEEDED(written)) hosting.Dirty = false;
    return written;
}
HRESULT ORV_STDCALL ControlHosting::StoragePersistence::SaveCompleted(IStorage*) { return S_OK; }
HRESULT ORV_STDCALL ControlHosting::StoragePersistence::HandsOffStorage() { return S_OK; }

// ---------------------------------------------------------------- information

HRESULT ORV_STDCALL ControlHosting::ClassInfo::GetClassInfo(ITypeInfo** info) {
    if (!info) return E_POINTER;
    *info = nullptr;
    // The coclass from the DLL's type library; where there is none (Linux)
    // the type information of the interfaces is the control's own.
    void* system = nullptr;
    const HRESULT hr = server::ModuleTypeInfo(CLSID_Tavlen, &system);
    if (FAILED(hr)) return hr;
    *info = static_cast<ITypeInfo*>(system);
    return S_OK;
}
HRESULT ORV_STDCALL ControlHosting::ClassInfo::GetGUID(DWORD kind, GUID* guid) {
    if (!guid) return E_POINTER;
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
    *guid = DIID__ITavlenEvents;
    return S_OK;
}

HRESULT ORV_STDCALL ControlHosting::ErrorInfo::InterfaceSupportsErrorInfo(REFIID riid) {
    return riid == IID_ITavlen ? S_OK : S_FALSE;
}

HRESULT ORV_STDCALL ControlHosting::PropertyPages::GetPages(CAUUID* pages) {
    if (!pages) return E_POINTER;
    pages->cElems = 0;
    pages->pElems = nullptr;
    return S_OK;
}

}  // namespace orv
