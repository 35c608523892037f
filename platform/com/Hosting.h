#pragma once
// The COM interfaces a control container talks to beside the control's own:
// persistence in streams and storages, class information, error
// information, property pages. Each has the system's vtable, so the same
// objects serve Windows hosts; only the members a control uses of IStream
// and IStorage are ever called.
#include <cstdint>

#include "platform/com/Interfaces.h"

namespace orv {

struct ULARGE_INTEGER {
    std::uint64_t QuadPart;
};
struct LARGE_INTEGER {
    std::int64_t QuadPart;
};
struct STATSTG;
struct SNB_;
struct FILETIME_;
struct IEnumSTATSTG;

extern const IID IID_IPersist;
extern const IID IID_IPersistStreamInit;
extern const IID IID_IPersistStorage;
extern const IID IID_IStream;
extern const IID IID_IStorage;
extern const IID IID_IProvideClassInfo;
extern const IID IID_IProvideClassInfo2;
extern const IID IID_ISupportErrorInfo;
extern const IID IID_ISpecifyPropertyPages;

constexpr HRESULT STG_E_FILENOTFOUND = MakeHresult(0x80030002u);
constexpr HRESULT STG_E_READFAULT = MakeHresult(0x8003001Eu);
constexpr HRESULT STG_E_WRITEFAULT = MakeHresult(0x8003001Du);
constexpr DWORD STGM_READ = 0x0;
constexpr DWORD STGM_WRITE = 0x1;
constexpr DWORD STGM_READWRITE = 0x2;
constexpr DWORD STGM_SHARE_EXCLUSIVE = 0x10;
constexpr DWORD STGM_CREATE = 0x1000;
constexpr DWORD GUIDKIND_DEFAULT_SOURCE_DISP_IID = 1;

struct ISequentialStream : IUnknown {
    virtual HRESULT ORV_STDCALL Read(void* data, ULONG size, ULONG* read) = 0;
    virtual HRESULT ORV_STDCALL Write(const void* data, ULONG size, ULONG* written) = 0;
protected:
    ~ISequentialStream() = default;
};

struct IStream : ISequentialStream {
    virtual HRESULT ORV_STDCALL Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) = 0;
    virtual HRESULT ORV_STDCALL SetSize(ULARGE_INTEGER size) = 0;
    virtual HRESULT ORV_STDCALL CopyTo(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read,
                                       ULARGE_INTEGER* written) = 0;
    virtual HRESULT ORV_STDCALL Commit(DWORD flags) = 0;
    virtual HRESULT ORV_STDCALL Revert() = 0;
    virtual HRESULT ORV_STDCALL LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) = 0;
    virtual HRESULT ORV_STDCALL UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) = 0;
    virtual HRESULT ORV_STDCALL Stat(STATSTG* stat, DWORD flags) = 0;
    virtual HRESULT ORV_STDCALL Clone(IStream** copy) = 0;
protected:
    ~IStream() = default;
};

struct IStorage : IUnknown {
    virtual HRESULT ORV_STDCALL CreateStream(const OLECHAR* name, DWORD mode, DWORD reserved1, DWORD reserved2,
                                             IStream** stream) = 0;
    virtual HRESULT ORV_STDCALL OpenStream(const OLECHAR* name, void* reserved1, DWORD mode, DWORD reserved2,
                                           IStream** stream) = 0;
    virtual HRESULT ORV_STDCALL CreateStorage(const OLECHAR* name, DWORD mode, DWORD reserved1, DWORD reserved2,
                                              IStorage** storage) = 0;
    virtual HRESULT ORV_STDCALL OpenStorage(const OLECHAR* name, IStorage* priority, DWORD mode, SNB_** exclude,
                                            DWORD reserved, IStorage** storage) = 0;
    virtual HRESULT ORV_STDCALL CopyTo(DWORD excludedCount, const IID* excluded, SNB_** excludedNames,
                                       IStorage* target) = 0;
    virtual HRESULT ORV_STDCALL MoveElementTo(const OLECHAR* name, IStorage* target, const OLECHAR* newName,
                                              DWORD flags) = 0;
    virtual HRESULT ORV_STDCALL Commit(DWORD flags) = 0;
    virtual HRESULT ORV_STDCALL Revert() = 0;
    virtual HRESULT ORV_STDCALL EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3,
                                             IEnumSTATSTG** elements) = 0;
    virtual HRESULT ORV_STDCALL DestroyElement(const OLECHAR* name) = 0;
    virtual HRESULT ORV_STDCALL RenameElement(const OLECHAR* oldName, const OLECHAR* newName) = 0;
    virtual HRESULT ORV_STDCALL SetElementTimes(const OLECHAR* name, const FILETIME_* created,
                                                const FILETIME_* accessed, const FILETIME_* modified) = 0;
    virtual HRESULT ORV_STDCALL SetClass(REFIID clsid) = 0;
    virtual HRESULT ORV_STDCALL SetStateBits(DWORD bits, DWORD mask) = 0;
    virtual HRESULT ORV_STDCALL Stat(STATSTG* stat, DWORD flags) = 0;
protected:
    ~IStorage() = default;
};

struct IPersist : IUnknown {
    virtual HRESULT ORV_STDCALL GetClassID(CLSID* clsid) = 0;
protected:
    ~IPersist() = default;
};

struct IPersistStreamInit : IPersist {
    virtual HRESULT ORV_STDCALL IsDirty() = 0;
    virtual HRESULT ORV_STDCALL Load(IStream* stream) = 0;
    virtual HRESULT ORV_STDCALL Save(IStream* stream, BOOL clearDirty) = 0;
    virtual HRESULT ORV_STDCALL GetSizeMax(ULARGE_INTEGER* size) = 0;
    virtual HRESULT ORV_STDCALL InitNew() = 0;
protected:
    ~IPersistStreamInit() = default;
};

struct IPersistStorage : IPersist {
    virtual HRESULT ORV_STDCALL IsDirty() = 0;
    virtual HRESULT ORV_STDCALL InitNew(IStorage* storage) = 0;
    virtual HRESULT ORV_STDCALL Load(IStorage* storage) = 0;
    virtual HRESULT ORV_STDCALL Save(IStorage* storage, BOOL sameAsLoad) = 0;
    virtual HRESULT ORV_STDCALL SaveCompleted(IStorage* storage) = 0;
    virtual HRESULT ORV_STDCALL HandsOffStorage() = 0;
protected:
    ~IPersistStorage() = default;
};

struct IProvideClassInfo : IUnknown {
    virtual HRESULT ORV_STDCALL GetClassInfo(ITypeInfo** info) = 0;
protected:
    ~IProvideClassInfo() = default;
};

struct IProvideClassInfo2 : IProvideClassInfo {
    virtual HRESULT ORV_STDCALL GetGUID(DWORD kind, GUID* guid) = 0;
protected:
    ~IProvideClassInfo2() = default;
};

struct ISupportErrorInfo : IUnknown {
    virtual HRESULT ORV_STDCALL InterfaceSupportsErrorInfo(REFIID riid) = 0;
protected:
    ~ISupportErrorInfo() = default;
};

struct CAUUID {
    ULONG cElems;
    GUID* pElems;
};

struct ISpecifyPropertyPages : IUnknown {
    virtual HRESULT ORV_STDCALL GetPages(CAUUID* pages) = 0;
protected:
    ~ISpecifyPropertyPages() = default;
};

}  // namespace orv
