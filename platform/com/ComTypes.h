#pragma once
// Our own minimal COM: the automation types that cross the control's interface.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The calling convention of COM interface methods: __stdcall on 32-bit
// Windows, the platform's own elsewhere. Every method of an interface and of
// its implementations carries it.
#if defined(_WIN32)
#define ORV_STDCALL __stdcall
#else
#define ORV_STDCALL
#endif

// What the shared library exports (Linux; the Windows DLL exports through its
// module definition, and these helpers are the system's own there).
#if defined(_WIN32)
#define ORV_API
#else
#define ORV_API __attribute__((visibility("default")))
#endif

namespace orv {

using HRESULT = std::int32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using UINT = std::uint32_t;
using USHORT = std::uint16_t;
using SHORT = std::int16_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using BYTE = std::uint8_t;
using FLOAT = float;
using DOUBLE = double;
using VARIANT_BOOL = std::int16_t;
using BOOL = std::int32_t;
using OLE_COLOR = std::uint32_t;
using DISPID = std::int32_t;
using LCID = std::uint32_t;
using VARTYPE = std::uint16_t;
using OLECHAR = char16_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using BSTR = OLECHAR*;

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

constexpr HRESULT MakeHresult(std::uint32_t v) { return static_cast<HRESULT>(v); }
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = MakeHresult(0x80004001u);
constexpr HRESULT E_NOINTERFACE = MakeHresult(0x80004002u);
constexpr HRESULT E_POINTER = MakeHresult(0x80004003u);
constexpr HRESULT E_FAIL = MakeHresult(0x80004005u);
constexpr HRESULT E_UNEXPECTED = MakeHresult(0x8000FFFFu);
constexpr HRESULT E_OUTOFMEMORY = MakeHresult(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = MakeHresult(0x80070057u);
constexpr HRESULT DISP_E_UNKNOWNINTERFACE = MakeHresult(0x80020001u);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = MakeHresult(0x80020003u);
constexpr HRESULT DISP_E_PARAMNOTFOUND = MakeHresult(0x80020004u);
constexpr HRESULT DISP_E_TYPEMISMATCH = MakeHresult(0x80020005u);
constexpr HRESULT DISP_E_UNKNOWNNAME = MakeHresult(0x80020006u);
constexpr HRESULT DISP_E_NONAMEDARGS = MakeHresult(0x80020007u);
constexpr HRESULT DISP_E_BADVARTYPE = MakeHresult(0x80020008u);
constexpr HRESULT DISP_E_EXCEPTION = MakeHresult(0x80020009u);
constexpr HRESULT DISP_E_OVERFLOW = MakeHresult(0x8002000Au);
constexpr HRESULT DISP_E_BADINDEX = MakeHresult(0x8002000Bu);
constexpr HRESULT DISP_E_BADPARAMCOUNT = MakeHresult(0x8002000Eu);
constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = MakeHresult(0x8002000Fu);
constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = MakeHresult(0x8002802Bu);
constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHresult(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeHresult(0x80040111u);
constexpr HRESULT SELFREG_E_CLASS = MakeHresult(0x80040201u);
constexpr HRESULT SELFREG_E_TYPELIB = MakeHresult(0x80040200u);
constexpr HRESULT CONNECT_E_NOCONNECTION = MakeHresult(0x80040200u);
constexpr HRESULT CONNECT_E_CANNOTCONNECT = MakeHresult(0x80040202u);
constexpr HRESULT REGDB_E_READREGDB = MakeHresult(0x80040150u);
constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHresult(0x80040154u);
constexpr HRESULT CO_E_DLLNOTFOUND = MakeHresult(0x800401F8u);
constexpr HRESULT CO_E_ERRORINDLL = MakeHresult(0x800401F9u);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// ---------------------------------------------------------------- GUID
struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
    friend bool operator==(const GUID&, const GUID&) = default;
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
ORV_API std::string GuidToString(const GUID& g);  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
ORV_API std::string HresultToString(HRESULT hr);   // "0x8007000E"
// Reads that form back, hexadecimal digits in either case; false for
// anything else (no braces, a digit missing, text after the brace).
ORV_API bool GuidFromString(std::string_view text, GUID* guid);

// ---------------------------------------------------------------- BSTR
// Length-prefixed UTF-16: a 32-bit byte count stands before the first character
// and a terminating zero after the last. A null BSTR is the empty string.
ORV_API BSTR SysAllocString(LPCOLESTR text);
ORV_API BSTR SysAllocStringLen(LPCOLESTR text, UINT length);  // text may be null: uninitialised characters
ORV_API UINT SysStringLen(BSTR text);
ORV_API void SysFreeString(BSTR text);

// Conversions between UTF-8 (what Linux hands us) and BSTR. They keep any
// byte string: a byte outside a valid UTF-8 sequence becomes the lone
// surrogate U+DC80..U+DCFF and comes back as that byte. Other unpaired
// surrogates have no byte to stand for and come out as U+FFFD.
ORV_API BSTR BstrFromUtf8(std::string_view utf8);
ORV_API std::string Utf8FromBstr(BSTR text);
ORV_API std::u16string Utf16FromUtf8(std::string_view utf8);
ORV_API std::string Utf8FromUtf16(std::u16string_view text);

// Owns one BSTR.
class Bstr {
public:
    Bstr() = default;
    explicit Bstr(std::string_view utf8) : m_text(BstrFromUtf8(utf8)) {}
    ~Bstr() { SysFreeString(m_text); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    Bstr(Bstr&& o) noexcept : m_text(o.m_text) { o.m_text = nullptr; }
    Bstr& operator=(Bstr&& o) noexcept { std::swap(m_text, o.m_text); return *this; }
    BSTR Get() const { return m_text; }
    BSTR* Out() { SysFreeString(m_text); m_text = nullptr; return &m_text; }
    std::string Utf8() const { return Utf8FromBstr(m_text); }
private:
    BSTR m_text = nullptr;
};

// ---------------------------------------------------------------- VARIANT types
enum VarEnum : VARTYPE {
    VT_EMPTY = 0, VT_NULL = 1, VT_I2 = 2, VT_I4 = 3, VT_R4 = 4, VT_R8 = 5, VT_BSTR = 8,
    VT_DISPATCH = 9, VT_ERROR = 10, VT_BOOL = 11, VT_VARIANT = 12, VT_UNKNOWN = 13,
    VT_I1 = 16, VT_UI1 = 17, VT_UI2 = 18, VT_UI4 = 19, VT_INT = 22, VT_UINT = 23,
    VT_VOID = 24, VT_HRESULT = 25, VT_SAFEARRAY = 27, VT_USERDEFINED = 29,
    VT_ARRAY = 0x2000, VT_BYREF = 0x4000, VT_TYPEMASK = 0x0FFF,
};

// ---------------------------------------------------------------- SAFEARRAY
struct SAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
};
constexpr USHORT FADF_HAVEVARTYPE = 0x0080;
struct SAFEARRAY {
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    void* pvData;
    SAFEARRAYBOUND rgsabound[1];
    // The element type is kept before the descriptor (FADF_HAVEVARTYPE):
    // read it with SafeArrayGetVartype.
};

// One dimension, any lower bound, element type VT_UI1 or VT_I4. Null when the
// type is not supported or memory runs out. Elements start zeroed.
ORV_API SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements);
ORV_API HRESULT SafeArrayDestroy(SAFEARRAY* array);
ORV_API HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound);
ORV_API HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound);
ORV_API UINT SafeArrayGetDim(SAFEARRAY* array);
ORV_API HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt);
ORV_API HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
ORV_API HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
// Number of elements of dimension 1 (0 for null).
ORV_API ULONG SafeArrayElementCount(SAFEARRAY* array);

// Owns one SAFEARRAY.
class SafeArrayPtr {
public:
    SafeArrayPtr() = default;
    explicit SafeArrayPtr(SAFEARRAY* a) : m_array(a) {}
    ~SafeArrayPtr() { SafeArrayDestroy(m_array); }
    SafeArrayPtr(const SafeArrayPtr&) = delete;
    SafeArrayPtr& operator=(const SafeArrayPtr&) = delete;
    SafeArrayPtr(SafeArrayPtr&& o) noexcept : m_array(o.m_array) { o.m_array = nullptr; }
    SafeArrayPtr& operator=(SafeArrayPtr&& o) noexcept { std::swap(m_array, o.m_array); return *this; }
    SAFEARRAY* Get() const { return m_array; }
    SAFEARRAY** Out() { SafeArrayDestroy(m_array); m_array = nullptr; return &m_array; }
    SAFEARRAY* Release() { SAFEARRAY* a = m_array; m_array = nullptr; return a; }
    explicit operator bool() const { return m_array != nullptr; }
    ULONG Count() const { return SafeArrayElementCount(m_array); }
    template <class T> T* Data() const { return m_array ? static_cast<T*>(m_array->pvData) : nullptr; }
private:
    SAFEARRAY* m_array = nullptr;
};

// ---------------------------------------------------------------- VARIANT
struct IUnknown;
struct IDispatch;

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1, wReserved2, wReserved3;
    union {
        std::int64_t llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        FLOAT fltVal;
        DOUBLE dblVal;
        VARIANT_BOOL boolVal;
        HRESULT scode;
        ULONG ulVal;
        USHORT uiVal;
        signed char cVal;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SAFEARRAY* parray;
        BYTE* pbVal;
        SHORT* piVal;
        LONG* plVal;
        ULONG* pulVal;
        FLOAT* pfltVal;
        DOUBLE* pdblVal;
        VARIANT_BOOL* pboolVal;
        BSTR* pbstrVal;
        SAFEARRAY** pparray;
        VARIANT* pvarVal;
        void* byref;
    };
};
using VARIANTARG = VARIANT;

ORV_API void VariantInit(VARIANT* v);
// Frees what the variant owns (a string, an array, an interface reference) and empties it.
ORV_API HRESULT VariantClear(VARIANT* v);

// Owns one VARIANT.
class Variant : public VARIANT {
public:
    Variant() { VariantInit(this); }
    ~Variant() { VariantClear(this); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
};

}  // namespace orv
