// IDispatch of the control, served from the member table: names resolve
// case-insensitively, arguments arrive in reverse order and are converted to
// the declared types, results come back in pVarResult.
#include <string>
#include <vector>

#include "control/MemberTable.h"
#include "control/Tavlen.h"
#include "control/TypeInfo.h"
#include "platform/com/VariantConvert.h"

namespace orv {

// The IDispatch methods run inside the same guard as the members: exhausted
// memory while converting arguments or names answers E_OUTOFMEMORY.
HRESULT ORV_STDCALL CTavlen::GetTypeInfoCount(UINT* count) {
    return GuardedCall([&] {
        if (!count) return E_POINTER;
        *count = 1;
        return S_OK;
    }, E_OUTOFMEMORY, E_UNEXPECTED);
}

HRESULT ORV_STDCALL CTavlen::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
    return GuardedCall([&] {
        if (!info) return E_POINTER;
        *info = nullptr;
        if (index != 0) return DISP_E_BADINDEX;
        *info = CreateTavlenTypeInfo();
        return *info ? S_OK : E_OUTOFMEMORY;
    }, E_OUTOFMEMORY, E_UNEXPECTED);
}

HRESULT ORV_STDCALL CTavlen::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    return GuardedCall([&] { return DispatchIdsOfNames(TavlenMembers(), names, count, ids); }, E_OUTOFMEMORY,
                       E_UNEXPECTED);
}

HRESULT ORV_STDCALL CTavlen::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                        UINT* argErr) {
    return GuardedCall([&] { return DispatchInvoke(TavlenMembers(), this, id, flags, params, result, argErr); },
                       E_OUTOFMEMORY, E_UNEXPECTED);
}

HRESULT DispatchIdsOfNames(std::span<const MemberInfo> table, LPOLESTR* names, UINT count, DISPID* ids) {
    if (!names || !ids || count == 0) return E_INVALIDARG;
    const std::string name = Utf8FromUtf16(names[0] ? std::u16string_view(names[0]) : std::u16string_view());
    const MemberInfo* member = nullptr;
    for (const MemberInfo& m : table)
        if (SameName(m.Name, name)) {
            member = &m;
            break;
        }
    HRESULT hr = S_OK;
    ids[0] = member ? member->Id : DISPID_UNKNOWN;
    if (!member) hr = DISP_E_UNKNOWNNAME;
    // Further names are parameter names of that member (named arguments).
    for (UINT k = 1; k < count; ++k) {
        ids[k] = DISPID_UNKNOWN;
        if (!member || !names[k]) {
            hr = DISP_E_UNKNOWNNAME;
            continue;
        }
        const std::string param = Utf8FromUtf16(names[k]);
        for (int p = 0; p < member->ParamCount; ++p)
            if (SameName(member->Params[p].Name, param)) ids[k] = p;
        if (ids[k] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT DispatchInvoke(std::span<const MemberInfo> table, ITavlen* control, DISPID id, WORD flags,
                       DISPPARAMS* params, VARIANT* result, UINT* argErr) {
    static DISPPARAMS noParams{nullptr, nullptr, 0, 0};
    if (!params) params = &noParams;
    if ((params->cArgs > 0 && !params->rgvarg) || (params->cNamedArgs > 0 && !params->rgdispidNamedArgs))
        return E_INVALIDARG;
    if (params->cNamedArgs > params->cArgs) return DISP_E_BADPARAMCOUNT;

    const bool anyMember = FindMember(table, id, MemberKind::Method) || FindMember(table, id, MemberKind::Get) ||
                           FindMember(table, id, MemberKind::Put);
    if (!anyMember) return DISP_E_MEMBERNOTFOUND;

    const MemberInfo* member = nullptr;
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        member = FindMember(table, id, MemberKind::Put);
        // A put carries its value as the one named argument DISPID_PROPERTYPUT.
        if (member && params->cNamedArgs > 1) return DISP_E_BADPARAMCOUNT;
        if (member && params->cNamedArgs == 1 && params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
            return DISP_E_PARAMNOTFOUND;
    } else {
        if (flags & DISPATCH_METHOD) member = FindMember(table, id, MemberKind::Method);
        // Script languages call a property read with both flags set.
        if (!member && (flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD))) member = FindMember(table, id, MemberKind::Get);
        if (!member && (flags & DISPATCH_PROPERTYGET)) {
            const MemberInfo* method = FindMember(table, id, MemberKind::Method);
            if (method && method->Result != ArgType::None) member = method;
        }
        if (member && params->cNamedArgs > 0) return DISP_E_NONAMEDARGS;
    }
    if (!member) return DISP_E_MEMBERNOTFOUND;
    if (params->cArgs != static_cast<UINT>(member->ParamCount)) return DISP_E_BADPARAMCOUNT;

    // Arguments come last-first; convert each into declaration order.
    std::vector<Variant> args(static_cast<std::size_t>(member->ParamCount));
    // Array arguments are the caller's, borrowed: they are let go on every
    // way out, an exception included, and never freed here.
    struct LetGoOfArrays {
        std::vector<Variant>& args;
        ~LetGoOfArrays() {
            for (Variant& a : args)
                if (a.vt & VT_ARRAY) a.vt = VT_EMPTY;
        }
    } borrowed{args};
    for (int p = 0; p < member->ParamCount; ++p) {
        const UINT index = params->cArgs - 1 - static_cast<UINT>(p);
        const HRESULT hr = ConvertArgument(params->rgvarg[index], VarTypeOf(member->Params[p].Type), &args[p]);
        if (FAILED(hr)) {
            if (argErr) *argErr = index;
            return hr;
        }
    }
    Variant out;
    const HRESULT hr = member->Call(control, args.data(), &out);
    if (SUCCEEDED(hr) && result) {
        VariantClear(result);
        *static_cast<VARIANT*>(result) = out;
        VariantInit(&out);
    }
    return hr;
}

}  // namespace orv
