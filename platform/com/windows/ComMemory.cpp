// The memory of the automation types on Windows is the system's: BSTRs,
// SAFEARRAYs and VARIANTs cross into hosts (a script engine frees our result
// strings with its SysFreeString), so every allocation goes through oleaut32.
// Our types have the system's layout; only the character type's name differs
// (char16_t here, wchar_t there), so the pointers convert as they are.
#include "platform/com/ComTypes.h"
#include "platform/com/Interfaces.h"
#include "platform/com/Ole.h"

#include "platform/crt/windows/Win32.h"
#include <oleauto.h>
#include <ocidl.h>
#include <oleidl.h>

namespace orv {

static_assert(sizeof(VARIANT) == sizeof(::VARIANT));
static_assert(sizeof(OLECHAR) == sizeof(::OLECHAR));
static_assert(offsetof(SAFEARRAY, pvData) == offsetof(::SAFEARRAY, pvData));
static_assert(offsetof(SAFEARRAY, rgsabound) == offsetof(::SAFEARRAY, rgsabound));
// The structures of embedding and in-place activation.
static_assert(sizeof(RECT) == sizeof(::RECT) && sizeof(SIZEL) == sizeof(::SIZEL) && sizeof(POINT) == sizeof(::POINT));
static_assert(sizeof(MSG) == sizeof(::MSG) && offsetof(MSG, pt) == offsetof(::MSG, pt));
static_assert(sizeof(OLEINPLACEFRAMEINFO) == sizeof(::OLEINPLACEFRAMEINFO));
static_assert(sizeof(CONTROLINFO) == sizeof(::CONTROLINFO) && offsetof(CONTROLINFO, dwFlags) == offsetof(::CONTROLINFO, dwFlags));
static_assert(sizeof(FORMATETC) == sizeof(::FORMATETC) && offsetof(FORMATETC, tymed) == offsetof(::FORMATETC, tymed));
static_assert(sizeof(STGMEDIUM) == sizeof(::STGMEDIUM) &&
              offsetof(STGMEDIUM, pUnkForRelease) == offsetof(::STGMEDIUM, pUnkForRelease));
static_assert(sizeof(QACONTAINER) == sizeof(::QACONTAINER) && offsetof(QACONTAINER, hpal) == offsetof(::QACONTAINER, hpal));
static_assert(sizeof(QACONTROL) == sizeof(::QACONTROL));
static_assert(sizeof(OLEMENUGROUPWIDTHS) == sizeof(::OLEMENUGROUPWIDTHS));

namespace {
::BSTR Sys(BSTR s) { return reinterpret_cast<::BSTR>(s); }
BSTR Ours(::BSTR s) { return reinterpret_cast<BSTR>(s); }
::SAFEARRAY* Sys(SAFEARRAY* a) { return reinterpret_cast<::SAFEARRAY*>(a); }
}  // namespace

BSTR SysAllocStringLen(LPCOLESTR text, UINT length) {
    return Ours(::SysAllocStringLen(reinterpret_cast<const wchar_t*>(text), length));
}
BSTR SysAllocString(LPCOLESTR text) { return Ours(::SysAllocString(reinterpret_cast<const wchar_t*>(text))); }
UINT SysStringLen(BSTR text) { return ::SysStringLen(Sys(text)); }
void SysFreeString(BSTR text) { ::SysFreeString(Sys(text)); }

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements) {
    // The members take bytes and 32-bit integers only.
    if (vt != VT_UI1 && vt != VT_I4) return nullptr;
    return reinterpret_cast<SAFEARRAY*>(::SafeArrayCreateVector(vt, lowerBound, elements));
}
HRESULT SafeArrayDestroy(SAFEARRAY* a) { return a ? ::SafeArrayDestroy(Sys(a)) : S_OK; }
HRESULT SafeArrayGetLBound(SAFEARRAY* a, UINT dim, LONG* bound) {
    if (!a || !bound) return E_INVALIDARG;
    ::LONG b = 0;
    const HRESULT hr = ::SafeArrayGetLBound(Sys(a), dim, &b);
    *bound = b;
    return hr;
}
HRESULT SafeArrayGetUBound(SAFEARRAY* a, UINT dim, LONG* bound) {
    if (!a || !bound) return E_INVALIDARG;
    ::LONG b = 0;
    const HRESULT hr = ::SafeArrayGetUBound(Sys(a), dim, &b);
    *bound = b;
    return hr;
}
UINT SafeArrayGetDim(SAFEARRAY* a) { return a ? ::SafeArrayGetDim(Sys(a)) : 0; }
HRESULT SafeArrayGetVartype(SAFEARRAY* a, VARTYPE* vt) {
    if (!a || !vt) return E_INVALIDARG;
    return ::SafeArrayGetVartype(Sys(a), vt);
}
HRESULT SafeArrayAccessData(SAFEARRAY* a, void** data) {
    if (!a || !data) return E_INVALIDARG;
    return ::SafeArrayAccessData(Sys(a), data);
}
HRESULT SafeArrayUnaccessData(SAFEARRAY* a) {
    if (!a) return E_UNEXPECTED;
    return ::SafeArrayUnaccessData(Sys(a));
}

void VariantInit(VARIANT* v) { ::VariantInit(reinterpret_cast<::VARIANT*>(v)); }
HRESULT VariantClear(VARIANT* v) {
    if (!v) return E_INVALIDARG;
    return ::VariantClear(reinterpret_cast<::VARIANT*>(v));
}

// Global blocks are the system's: containers free a medium's memory with
// GlobalFree through ReleaseStgMedium.
HGLOBAL GlobalBlockAlloc(std::size_t size) { return ::GlobalAlloc(GMEM_MOVEABLE, size); }
void* GlobalBlockLock(HGLOBAL block) { return block ? ::GlobalLock(block) : nullptr; }
void GlobalBlockUnlock(HGLOBAL block) {
    if (block) ::GlobalUnlock(block);
}
std::size_t GlobalBlockSize(HGLOBAL block) { return block ? ::GlobalSize(block) : 0; }
void GlobalBlockFree(HGLOBAL block) {
    if (block) ::GlobalFree(block);
}

}  // namespace orv
