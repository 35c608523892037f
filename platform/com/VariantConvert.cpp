#include "platform/com/VariantConvert.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace orv {

namespace {

struct Scalar {
    enum Kind { Integer, Real, Boolean, Text, Array, Null, Bad } kind = Bad;
    std::int64_t i = 0;
    double d = 0;
    std::string text;
    SAFEARRAY* array = nullptr;
    VARTYPE arrayType = VT_EMPTY;
};

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(a[k])) != std::tolower(static_cast<unsigned char>(b[k]))) return false;
    return true;
}

// How many VT_BYREF | VT_VARIANT links a value may sit behind. Hosts pass
// one, sometimes two; a longer chain is a cycle or a mistake, and following
// it would never end.
constexpr int MaxVariantLinks = 8;

Scalar Read(const VARIANT& v, int links = 0) {
    Scalar s;
    const VARTYPE vt = v.vt;
    const bool ref = (vt & VT_BYREF) != 0;
    const VARTYPE base = vt & static_cast<VARTYPE>(~VT_BYREF);
    if (ref && !v.byref) return s;
    if (base & VT_ARRAY) {
        s.kind = Scalar::Array;
        s.array = ref ? *v.pparray : v.parray;
        s.arrayType = base & VT_TYPEMASK;
        return s;
    }
    switch (base) {
        case VT_EMPTY: s.kind = Scalar::Null; break;  // an absent value reads as 0, "" or a null array
        case VT_NULL: s.kind = Scalar::Null; break;
        case VT_I2: s.kind = Scalar::Integer; s.i = ref ? *v.piVal : v.iVal; break;
        case VT_I4:
        case VT_INT: s.kind = Scalar::Integer; s.i = ref ? *v.plVal : v.lVal; break;
        case VT_UI1: s.kind = Scalar::Integer; s.i = ref ? *v.pbVal : v.bVal; break;
        case VT_I1: s.kind = Scalar::Integer; s.i = ref ? *reinterpret_cast<signed char*>(v.byref) : v.cVal; break;
        case VT_UI2: s.kind = Scalar::Integer; s.i = ref ? *reinterpret_cast<USHORT*>(v.byref) : v.uiVal; break;
        case VT_UI4:
        case VT_UINT: s.kind = Scalar::Integer; s.i = ref ? *v.pulVal : v.ulVal; break;
        case VT_R4: s.kind = Scalar::Real; s.d = ref ? *v.pfltVal : v.fltVal; break;
        case VT_R8: s.kind = Scalar::Real; s.d = ref ? *v.pdblVal : v.dblVal; break;
        case VT_BOOL: s.kind = Scalar::Boolean; s.i = (ref ? *v.pboolVal : v.boolVal) != 0 ? -1 : 0; break;
        case VT_BSTR: s.kind = Scalar::Text; s.text = Utf8FromBstr(ref ? *v.pbstrVal : v.bstrVal); break;
        case VT_VARIANT:
            if (ref && links < MaxVariantLinks) return Read(*v.pvarVal, links + 1);
            break;
        default: break;
    }
    return s;
}

// The number a scalar stands for; strings must hold one.
bool NumberOf(const Scalar& s, double* d, std::int64_t* i, bool* integral, bool* outOfRange) {
    switch (s.kind) {
        case Scalar::Integer:
        case Scalar::Boolean:
            *i = s.i;
            *d = static_cast<double>(s.i);
            *integral = true;
            return true;
        case Scalar::Null:
            *i = 0;
            *d = 0;
            *integral = true;
            return true;
        case Scalar::Real:
            *d = s.d;
            *integral = false;
            return true;
        case Scalar::Text: {
            bool isInt = false;
            std::string trimmed = s.text;
            while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.back()))) trimmed.pop_back();
            std::size_t start = 0;
            while (start < trimmed.size() && std::isspace(static_cast<unsigned char>(trimmed[start]))) ++start;
            if (!ParseNumber(std::string_view(trimmed).substr(start), d, &isInt, outOfRange)) return false;
            *integral = isInt && std::abs(*d) < 9.0e18;
            if (*integral) *i = static_cast<std::int64_t>(*d);
            return true;
        }
        default: return false;
    }
}

// Rounds a double the way automation does (to nearest, halves to even) and
// checks the range.
HRESULT ToInteger(double d, std::int64_t lo, std::int64_t hi, std::int64_t* out) {
    if (std::isnan(d)) return DISP_E_OVERFLOW;
    const double r = std::nearbyint(d);
    if (r < static_cast<double>(lo) || r > static_cast<double>(hi)) return DISP_E_OVERFLOW;
    *out = static_cast<std::int64_t>(r);
    return S_OK;
}

}  // namespace

std::string FormatDouble(double value) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

bool ParseNumber(std::string_view t, double* value, bool* isInteger, bool* outOfRange) {
    bool ignored = false;
    if (!outOfRange) outOfRange = &ignored;
    *outOfRange = false;
    if (t.empty()) return false;
    bool negative = false;
    std::string_view body = t;
    if (body.front() == '-') {
        negative = true;
        body.remove_prefix(1);
    }
    if (body.empty()) return false;
    if (body.size() > 2 && (body.substr(0, 2) == "0x" || body.substr(0, 2) == "0X" || body.substr(0, 2) == "&H" ||
                            body.substr(0, 2) == "&h")) {
        std::string_view hex = body.substr(2);
        if (hex.empty()) return false;
        std::uint32_t u = 0;
        const auto res = std::from_chars(hex.data(), hex.data() + hex.size(), u, 16);
        if (res.ptr != hex.data() + hex.size()) return false;
        if (res.ec == std::errc::result_out_of_range) {
            *outOfRange = true;  // more than 32 bits
            return false;
        }
        if (res.ec != std::errc()) return false;
        const auto s = static_cast<std::int32_t>(u);
        *value = negative ? -static_cast<double>(s) : static_cast<double>(s);
        *isInteger = true;
        return true;
    }
    // Decimal: digits, optional fraction, optional exponent; nothing else.
    std::size_t k = 0;
    bool digits = false, real = false;
    while (k < body.size() && std::isdigit(static_cast<unsigned char>(body[k]))) ++k, digits = true;
    if (k < body.size() && body[k] == '.') {
        real = true;
        ++k;
        while (k < body.size() && std::isdigit(static_cast<unsigned char>(body[k]))) ++k, digits = true;
    }
    if (!digits) return false;
    if (k < body.size() && (body[k] == 'e' || body[k] == 'E')) {
        real = true;
        ++k;
        if (k < body.size() && (body[k] == '+' || body[k] == '-')) ++k;
        bool expDigits = false;
        while (k < body.size() && std::isdigit(static_cast<unsigned char>(body[k]))) ++k, expDigits = true;
        if (!expDigits) return false;
    }
    if (k != body.size()) return false;
    double d = 0;
    const auto res = std::from_chars(body.data(), body.data() + body.size(), d);
    if (res.ec == std::errc::result_out_of_range) {
        // Beyond the largest double, or so small that it would silently read
        // as 0: neither is the number that was written.
        *outOfRange = true;
        return false;
    }
    if (res.ec != std::errc()) return false;
    *value = negative ? -d : d;
    *isInteger = !real;
    return true;
}

HRESULT ConvertArgument(const VARIANT& in, VARTYPE target, VARIANT* out) {
    VariantInit(out);
    const Scalar s = Read(in);
    if (s.kind == Scalar::Bad) return DISP_E_TYPEMISMATCH;

    if (target & VT_ARRAY) {
        if (s.kind == Scalar::Null) {
            out->vt = target;
            out->parray = nullptr;
            return S_OK;
        }
        if (s.kind != Scalar::Array) return DISP_E_TYPEMISMATCH;
        VARTYPE element = VT_EMPTY;
        if (s.array && (FAILED(SafeArrayGetVartype(s.array, &element)) || element != (target & VT_TYPEMASK)))
            return DISP_E_TYPEMISMATCH;
        if (!s.array && s.arrayType != (target & VT_TYPEMASK)) return DISP_E_TYPEMISMATCH;
        out->vt = target;
        out->parray = s.array;
        return S_OK;
    }
    if (s.kind == Scalar::Array) return DISP_E_TYPEMISMATCH;

    if (target == VT_BSTR) {
        std::string text;
        switch (s.kind) {
            case Scalar::Text: text = s.text; break;
            case Scalar::Integer: text = std::to_string(s.i); break;
            case Scalar::Real: text = FormatDouble(s.d); break;
            case Scalar::Boolean: text = s.i ? "True" : "False"; break;
            default: break;
        }
        out->vt = VT_BSTR;
        out->bstrVal = BstrFromUtf8(text);
        if (!out->bstrVal && !text.empty()) {
            out->vt = VT_EMPTY;
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }

    if (target == VT_BOOL && s.kind == Scalar::Text) {
        if (EqualsNoCase(s.text, "True")) {
            out->vt = VT_BOOL;
            out->boolVal = VARIANT_TRUE;
            return S_OK;
        }
        if (EqualsNoCase(s.text, "False")) {
            out->vt = VT_BOOL;
            out->boolVal = VARIANT_FALSE;
            return S_OK;
        }
    }

    double d = 0;
    std::int64_t i = 0;
    bool integral = false;
    bool outOfRange = false;
    if (!NumberOf(s, &d, &i, &integral, &outOfRange)) return outOfRange ? DISP_E_OVERFLOW : DISP_E_TYPEMISMATCH;
    if (!integral && !std::isfinite(d)) return DISP_E_OVERFLOW;

    switch (target) {
        case VT_R8:
            out->vt = VT_R8;
            out->dblVal = d;
            return S_OK;
        case VT_BOOL:
            out->vt = VT_BOOL;
            out->boolVal = (integral ? i != 0 : d != 0) ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        case VT_I4:
        case VT_UI1:
        case VT_UI4: {
            std::int64_t v = 0;
            if (integral) {
                v = i;
            } else if (HRESULT hr = ToInteger(d, INT64_MIN / 2, INT64_MAX / 2, &v); FAILED(hr)) {
                return hr;
            }
            if (target == VT_I4) {
                if (v < INT32_MIN || v > INT32_MAX) return DISP_E_OVERFLOW;
                out->vt = VT_I4;
                out->lVal = static_cast<LONG>(v);
            } else if (target == VT_UI1) {
                if (v < 0 || v > 255) return DISP_E_OVERFLOW;
                out->vt = VT_UI1;
                out->bVal = static_cast<BYTE>(v);
            } else {
                // Colours written as negative 32-bit values (&H80000005 in many
                // scripting languages) keep their bits.
                if (v < INT32_MIN || v > static_cast<std::int64_t>(UINT32_MAX)) return DISP_E_OVERFLOW;
                out->vt = VT_UI4;
                out->ulVal = static_cast<ULONG>(static_cast<std::uint32_t>(v));
            }
            return S_OK;
        }
        default: return DISP_E_TYPEMISMATCH;
    }
}

}  // namespace orv
