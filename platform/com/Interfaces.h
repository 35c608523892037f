#pragma once
// IUnknown and IDispatch with the usual COM signatures.
#include "platform/com/ComTypes.h"

namespace orv {

ORV_API extern const IID IID_IUnknown;
ORV_API extern const IID IID_IDispatch;
ORV_API extern const IID IID_NULL;
ORV_API extern const IID IID_IClassFactory;

struct IUnknown {
    virtual HRESULT ORV_STDCALL QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG ORV_STDCALL AddRef() = 0;
    virtual ULONG ORV_STDCALL Release() = 0;
protected:
    ~IUnknown() = default;
};

constexpr WORD DISPATCH_METHOD = 0x1;
constexpr WORD DISPATCH_PROPERTYGET = 0x2;
constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;
constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_PROPERTYPUT = -3;

struct DISPPARAMS {
    VARIANTARG* rgvarg;       // arguments in reverse order
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
};

struct EXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    void* pvReserved;
    void* pfnDeferredFillIn;
    HRESULT scode;
};

struct ITypeInfo;

struct IDispatch : IUnknown {
    virtual HRESULT ORV_STDCALL GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT ORV_STDCALL GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;
    virtual HRESULT ORV_STDCALL GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) = 0;
    virtual HRESULT ORV_STDCALL Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) = 0;
protected:
    ~IDispatch() = default;
};

struct IClassFactory : IUnknown {
    virtual HRESULT ORV_STDCALL CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
    virtual HRESULT ORV_STDCALL LockServer(BOOL lock) = 0;
protected:
    ~IClassFactory() = default;
};

}  // namespace orv
