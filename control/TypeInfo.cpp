#include "control/TypeInfo.h"

#include <atomic>
#include <new>
#include <string>

namespace orv {

namespace {

class TableTypeInfo final : public ITypeInfo {
public:
    TableTypeInfo(std::span<const MemberInfo> table, const GUID& guid, TYPEKIND kind, const char* name, const char* doc)
        : m_table(table), m_guid(guid), m_kind(kind), m_name(name), m_doc(doc) {}

    HRESULT ORV_STDCALL QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (riid != IID_IUnknown) return E_NOINTERFACE;
        *object = static_cast<ITypeInfo*>(this);
        AddRef();
        return S_OK;
    }
    ULONG ORV_STDCALL AddRef() override { return ++m_refs; }
    ULONG ORV_STDCALL Release() override {
        const ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }

    HRESULT ORV_STDCALL GetTypeAttr(TYPEATTR** attr) override {
        if (!attr) return E_POINTER;
        *attr = new (std::nothrow) TYPEATTR{m_guid, m_kind, static_cast<WORD>(m_table.size()), 1, 0};
        return *attr ? S_OK : E_OUTOFMEMORY;
    }
    void ORV_STDCALL ReleaseTypeAttr(TYPEATTR* attr) override { delete attr; }

    HRESULT ORV_STDCALL GetFuncDesc(UINT index, FUNCDESC** desc) override {
        if (!desc) return E_POINTER;
        *desc = nullptr;
        if (index >= m_table.size()) return TYPE_E_ELEMENTNOTFOUND;
        const MemberInfo& m = m_table[index];
        auto* d = new (std::nothrow) FUNCDESC{};
        if (!d) return E_OUTOFMEMORY;
        d->memid = m.Id;
        d->invkind = m.Kind == MemberKind::Get ? INVOKE_PROPERTYGET
                     : m.Kind == MemberKind::Put ? INVOKE_PROPERTYPUT : INVOKE_FUNC;
        d->cParams = static_cast<SHORT>(m.ParamCount);
        d->lprgelemdescParam = m.ParamCount ? new (std::nothrow) ELEMDESC[static_cast<std::size_t>(m.ParamCount)] : nullptr;
        if (m.ParamCount && !d->lprgelemdescParam) {
            delete d;
            return E_OUTOFMEMORY;
        }
        for (int p = 0; p < m.ParamCount; ++p) {
            const ArgType t = m.Params[p].Type;
            const bool byRef = t == ArgType::Int32ArrayRef || t == ArgType::ByteArrayRef;
            d->lprgelemdescParam[p].vt = static_cast<VARTYPE>(VarTypeOf(t) | (byRef ? VT_BYREF : 0));
        }
        d->elemdescFunc.vt = m.Result == ArgType::None ? static_cast<VARTYPE>(VT_VOID) : VarTypeOf(m.Result);
        *desc = d;
        return S_OK;
    }
    void ORV_STDCALL ReleaseFuncDesc(FUNCDESC* desc) override {
        if (!desc) return;
        delete[] desc->lprgelemdescParam;
        delete desc;
    }

    HRESULT ORV_STDCALL GetNames(DISPID id, BSTR* names, UINT maxNames, UINT* count) override {
        if (!names || !count) return E_POINTER;
        *count = 0;
        const MemberInfo* m = Find(id);
        if (!m) return TYPE_E_ELEMENTNOTFOUND;
        if (maxNames == 0) return S_OK;
        names[(*count)++] = BstrFromUtf8(m->Name);
        // A put's value has no name of its own; a method lists its parameters.
        if (m->Kind == MemberKind::Method)
            for (int p = 0; p < m->ParamCount && *count < maxNames; ++p) names[(*count)++] = BstrFromUtf8(m->Params[p].Name);
        return S_OK;
    }

    HRESULT ORV_STDCALL GetIDsOfNames(LPOLESTR* names, UINT count, DISPID* ids) override {
        return DispatchIdsOfNames(m_table, names, count, ids);
    }

    HRESULT ORV_STDCALL GetDocumentation(DISPID id, BSTR* name, BSTR* docString, DWORD* helpContext, BSTR* helpFile) override {
        std::string n, doc;
        if (id == MEMBERID_NIL) {
            n = m_name;
            doc = m_doc;
        } else {
            const MemberInfo* m = Find(id);
            if (!m) return TYPE_E_ELEMENTNOTFOUND;
            n = m->Name;
            doc = m->HelpString();
        }
        if (name) *name = BstrFromUtf8(n);
        if (docString) *docString = BstrFromUtf8(doc);
        if (helpContext) *helpContext = 0;
        if (helpFile) *helpFile = nullptr;
        return S_OK;
    }

private:
    // Methods first, then a get, then a put: the documentation of a property
    // is the same for both accessors.
    const MemberInfo* Find(DISPID id) const {
        for (MemberKind k : {MemberKind::Method, MemberKind::Get, MemberKind::Put})
            if (const MemberInfo* m = FindMember(m_table, id, k)) return m;
        return nullptr;
    }

    std::atomic<ULONG> m_refs{1};
    std::span<const MemberInfo> m_table;
    GUID m_guid;
    TYPEKIND m_kind;
    const char* m_name;
    const char* m_doc;
};

}  // namespace

ITypeInfo* CreateTavlenTypeInfo() {
    return new (std::nothrow) TableTypeInfo(TavlenMembers(), IID_ITavlen, TKIND_DISPATCH, "ITavlen", "ITavlen Interface");
}

ITypeInfo* CreateTavlenEventsTypeInfo() {
    return new (std::nothrow)
        TableTypeInfo(TavlenEvents(), DIID__ITavlenEvents, TKIND_DISPATCH, "_ITavlenEvents", "_ITavlenEvents Interface");
}

}  // namespace orv
