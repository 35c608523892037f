#pragma once
// Type information in the shape automation clients read it: the attributes of
// a type, one description per function, names and documentation.
#include "platform/com/Interfaces.h"

namespace orv {

enum TYPEKIND { TKIND_ENUM = 0, TKIND_RECORD, TKIND_MODULE, TKIND_INTERFACE, TKIND_DISPATCH, TKIND_COCLASS };
enum INVOKEKIND { INVOKE_FUNC = 1, INVOKE_PROPERTYGET = 2, INVOKE_PROPERTYPUT = 4 };
constexpr DISPID MEMBERID_NIL = -1;

struct TYPEATTR {
    GUID guid;
    TYPEKIND typekind;
    WORD cFuncs;
    WORD wMajorVerNum;
    WORD wMinorVerNum;
};

struct ELEMDESC {
    VARTYPE vt;  // VT_BYREF marks parameters passed as pointers
};

struct FUNCDESC {
    DISPID memid;
    INVOKEKIND invkind;
    SHORT cParams;
    ELEMDESC* lprgelemdescParam;
    ELEMDESC elemdescFunc;  // the result (VT_VOID for none)
};

struct ITypeInfo : IUnknown {
    virtual HRESULT ORV_STDCALL GetTypeAttr(TYPEATTR** attr) = 0;
    virtual HRESULT ORV_STDCALL GetFuncDesc(UINT index, FUNCDESC** desc) = 0;
    // The member's name first, then its parameter names.
    virtual HRESULT ORV_STDCALL GetNames(DISPID id, BSTR* names, UINT maxNames, UINT* count) = 0;
    virtual HRESULT ORV_STDCALL GetIDsOfNames(LPOLESTR* names, UINT count, DISPID* ids) = 0;
    // MEMBERID_NIL documents the type itself.
    virtual HRESULT ORV_STDCALL GetDocumentation(DISPID id, BSTR* name, BSTR* docString, DWORD* helpContext, BSTR* helpFile) = 0;
    virtual void ORV_STDCALL ReleaseTypeAttr(TYPEATTR* attr) = 0;
    virtual void ORV_STDCALL ReleaseFuncDesc(FUNCDESC* desc) = 0;
protected:
    ~ITypeInfo() = default;
};

}  // namespace orv
