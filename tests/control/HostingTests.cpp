// The container interfaces of the control: the extent saved to and loaded
// from a stream and a storage's "Contents" stream, class and error
// information, property pages, all answered with the control's identity.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/com/Hosting.h"
#include "tests/TestSupport.h"

namespace orv {
namespace {

// A stream over a byte vector: reads from the read position, appends writes.
class MemoryStream final : public IStream {
public:
    HRESULT ORV_STDCALL QueryInterface(REFIID riid, void** object) override {
        *object = nullptr;
        if (riid != IID_IUnknown && riid != IID_IStream) return E_NOINTERFACE;
        *object = static_cast<IStream*>(this);
        AddRef();
        return S_OK;
    }
    ULONG ORV_STDCALL AddRef() override { return ++refs; }
    ULONG ORV_STDCALL Release() override { return --refs; }
    HRESULT ORV_STDCALL Read(void* data, ULONG size, ULONG* read) override {
        const std::size_t n = std::min<std::size_t>(size, bytes.size() - at);
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), n, static_cast<std::uint8_t*>(data));
        at += n;
        if (read) *read = static_cast<ULONG>(n);
        return n == size ? S_OK : S_FALSE;
    }
    HRESULT ORV_STDCALL Write(const void* data, ULONG size, ULONG* written) override {
        if (failWrites) return STG_E_WRITEFAULT;
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
        if (written) *written = size;
        return S_OK;
    }
    HRESULT ORV_STDCALL Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL Commit(DWORD) override { return S_OK; }
    HRESULT ORV_STDCALL Revert() override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL Clone(IStream**) override { return E_NOTIMPL; }

    std::vector<std::uint8_t> bytes;
    std::size_t at = 0;
    bool failWrites = false;
    ULONG refs = 1;
};

// A storage of named streams.
class MemoryStorage final : public IStorage {
public:
    HRESULT ORV_STDCALL QueryInterface(REFIID riid, void** object) override {
        *object = nullptr;
        if (riid != IID_IUnknown && riid != IID_IStorage) return E_NOINTERFACE;
        *object = static_cast<IStorage*>(this);
        AddRef();
        return S_OK;
    }
    ULONG ORV_STDCALL AddRef() override { return ++refs; }
    ULONG ORV_STDCALL Release() override { return --refs; }
    HRESULT ORV_STDCALL CreateStream(const OLECHAR* name, DWORD, DWORD, DWORD, IStream** stream) override {
        MemoryStream& s = streams[std::u16string(name)];
        s.bytes.clear();
        s.at = 0;
        *stream = &s;
        s.AddRef();
        return S_OK;
    }
    HRESULT ORV_STDCALL OpenStream(const OLECHAR* name, void*, DWORD, DWORD, IStream** stream) override {
        const auto it = streams.find(std::u16string(name));
        if (it == streams.end()) return STG_E_FILENOTFOUND;
        it->second.at = 0;
        *stream = &it->second;
        it->second.AddRef();
        return S_OK;
    }
    HRESULT ORV_STDCALL CreateStorage(const OLECHAR*, DWORD, DWORD, DWORD, IStorage**) override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL OpenStorage(const OLECHAR*, IStorage*, DWORD, SNB_**, DWORD, IStorage**) override {
        return E_NOTIMPL;
    }
    HRESULT ORV_STDCALL CopyTo(DWORD, const IID*, SNB_**, IStorage*) override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL MoveElementTo(const OLECHAR*, IStorage*, const OLECHAR*, DWORD) override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL Commit(DWORD) override { return S_OK; }
    HRESULT ORV_STDCALL Revert() override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL EnumElements(DWORD, void*, DWORD, IEnumSTATSTG**) override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL DestroyElement(const OLECHAR*) override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL RenameElement(const OLECHAR*, const OLECHAR*) override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL SetElementTimes(const OLECHAR*, const FILETIME_*, const FILETIME_*, const FILETIME_*) override {
        return E_NOTIMPL;
    }
    HRESULT ORV_STDCALL SetClass(REFIID) override { return S_OK; }
    HRESULT ORV_STDCALL SetStateBits(DWORD, DWORD) override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }

    std::map<std::u16string, MemoryStream> streams;
    ULONG refs = 1;
};

template <class T>
ComPtr<T> Query(ITavlen* c, REFIID iid) {
    ComPtr<T> p;
    EXPECT_EQ(c->QueryInterface(iid, p.OutVoid()), S_OK);
    return p;
}

const std::vector<std::uint8_t> Extent100By200 = {100, 0, 0, 0, 200, 0, 0, 0};

TEST(Hosting, EveryContainerInterfaceAnswersWithTheControlsIdentity) {
    auto c = test::NewControl();
    ComPtr<IUnknown> identity;
    ASSERT_EQ(c->QueryInterface(IID_IUnknown, identity.OutVoid()), S_OK);
    for (const IID* iid : {&IID_IPersist, &IID_IPersistStreamInit, &IID_IPersistStorage, &IID_IProvideClassInfo,
                           &IID_IProvideClassInfo2, &IID_ISupportErrorInfo, &IID_ISpecifyPropertyPages}) {
        SCOPED_TRACE(GuidToString(*iid));
        ComPtr<IUnknown> part;
        ASSERT_EQ(c->QueryInterface(*iid, part.OutVoid()), S_OK);
        ComPtr<IUnknown> back;
        ASSERT_EQ(part->QueryInterface(IID_IUnknown, back.OutVoid()), S_OK);
        EXPECT_EQ(back.Get(), identity.Get());
        ComPtr<ITavlen> control;
        EXPECT_EQ(part->QueryInterface(IID_ITavlen, control.OutVoid()), S_OK);
    }
}

TEST(Hosting, TheStreamHoldsTheExtentAndNothingElse) {
    auto c = test::NewControl();
    ComPtr<IPersistStreamInit> persist = Query<IPersistStreamInit>(c.Get(), IID_IPersistStreamInit);
    CLSID clsid{};
    ASSERT_EQ(persist->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_Tavlen);
    ULARGE_INTEGER size{};
    ASSERT_EQ(persist->GetSizeMax(&size), S_OK);
    EXPECT_EQ(size.QuadPart, 8u);

    ASSERT_EQ(c->NewImage(10, 10), S_OK);  // no image and no property is saved
    MemoryStream fresh;
    ASSERT_EQ(persist->Save(&fresh, 1), S_OK);
    EXPECT_EQ(fresh.bytes, (std::vector<std::uint8_t>{0xD8, 0x13, 0, 0, 0xD8, 0x13, 0, 0}));  // 5080, 5080

    MemoryStream in;
    in.bytes = Extent100By200;
    ASSERT_EQ(persist->Load(&in), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
    MemoryStream out;
    ASSERT_EQ(persist->Save(&out, 1), S_OK);
    EXPECT_EQ(out.bytes, Extent100By200);
    LONG width = 0;
    ASSERT_EQ(c->get_ImageWidth(&width), S_OK);
    EXPECT_EQ(width, 10);  // loading the extent leaves the image alone

    // A short stream is refused and the extent stays.
    MemoryStream shortStream;
    shortStream.bytes = {1, 2, 3};
    EXPECT_EQ(persist->Load(&shortStream), STG_E_READFAULT);
    MemoryStream failing;
    failing.failWrites = true;
    EXPECT_EQ(persist->Save(&failing, 1), STG_E_WRITEFAULT);
    MemoryStream again;
    ASSERT_EQ(persist->Save(&again, 1), S_OK);
    EXPECT_EQ(again.bytes, Extent100By200);
    EXPECT_EQ(persist->Load(nullptr), E_POINTER);

    ASSERT_EQ(persist->InitNew(), S_OK);
    MemoryStream reset;
    ASSERT_EQ(persist->Save(&reset, 1), S_OK);
    EXPECT_EQ(reset.bytes, fresh.bytes);
}

TEST(Hosting, AStorageKeepsTheExtentInItsContentsStream) {
    auto c = test::NewControl();
    ComPtr<IPersistStorage> persist = Query<IPersistStorage>(c.Get(), IID_IPersistStorage);
    MemoryStorage storage;
    EXPECT_EQ(persist->Load(&storage), STG_E_FILENOTFOUND);  // nothing saved there yet
    storage.streams[u"Contents"].bytes = Extent100By200;
    ASSERT_EQ(persist->Load(&storage), S_OK);
    MemoryStorage saved;
    ASSERT_EQ(persist->Save(&saved, 0), S_OK);
    ASSERT_EQ(saved.streams.count(u"Contents"), 1u);
    EXPECT_EQ(saved.streams[u"Contents"].bytes, Extent100By200);
    EXPECT_EQ(saved.streams.size(), 1u);
    EXPECT_EQ(persist->SaveCompleted(nullptr), S_OK);
    EXPECT_EQ(storage.refs, 1u);  // every stream reference given back
}

TEST(Hosting, ClassAndErrorInformationAndNoPropertyPages) {
    auto c = test::NewControl();
    ComPtr<IProvideClassInfo2> info = Query<IProvideClassInfo2>(c.Get(), IID_IProvideClassInfo2);
    GUID events{};
    ASSERT_EQ(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &events), S_OK);
    EXPECT_EQ(events, DIID__ITavlenEvents);
    EXPECT_EQ(info->GetGUID(2, &events), E_INVALIDARG);

    ComPtr<ISupportErrorInfo> errors = Query<ISupportErrorInfo>(c.Get(), IID_ISupportErrorInfo);
    EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_ITavlen), S_OK);
    EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);

    ComPtr<ISpecifyPropertyPages> pages = Query<ISpecifyPropertyPages>(c.Get(), IID_ISpecifyPropertyPages);
    CAUUID list{7, reinterpret_cast<GUID*>(1)};
    ASSERT_EQ(pages->GetPages(&list), S_OK);
    EXPECT_EQ(list.cElems, 0u);
    EXPECT_EQ(list.pElems, nullptr);
}

}  // namespace
}  // namespace orv
