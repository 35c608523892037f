// Writing the IDL of the type library from the member table.
#include "control/Idl.h"

#include "control/ITavlen.h"
#include "control/MemberTable.h"

namespace orv {

namespace {

std::string Uuid(const GUID& g) {
    const std::string braced = GuidToString(g);
    return braced.substr(1, braced.size() - 2);
}

const char* IdlType(ArgType t) {
    switch (t) {
        case ArgType::Int32: return "LONG";
        case ArgType::Byte: return "BYTE";
        case ArgType::Double: return "DOUBLE";
        case ArgType::String: return "BSTR";
        case ArgType::Bool: return "VARIANT_BOOL";
        case ArgType::Color: return "OLE_COLOR";
        case ArgType::Int32ArrayRef: return "SAFEARRAY(LONG)*";
        case ArgType::ByteArrayRef: return "SAFEARRAY(BYTE)*";
        case ArgType::Int32Array: return "SAFEARRAY(LONG)";
        case ArgType::ByteArray: return "SAFEARRAY(BYTE)";
        case ArgType::None: break;
    }
    return "void";
}

std::string Member(const MemberInfo& m, bool dispinterface) {
    std::string attrs;
    if (m.Kind == MemberKind::Get) attrs = "propget, ";
    if (m.Kind == MemberKind::Put) attrs = "propput, ";
    std::string line = "    [" + attrs + "id(" + std::to_string(m.Id) + "), helpstring(\"" + m.HelpString() + "\")] ";
    line += std::string(dispinterface ? "void " : "HRESULT ") + m.Name + "(";
    std::string params;
    for (int i = 0; i < m.ParamCount; ++i) {
        if (!params.empty()) params += ", ";
        params += std::string("[in] ") + IdlType(m.Params[i].Type) + " " + m.Params[i].Name;
    }
    if (m.Result != ArgType::None) {
        if (!params.empty()) params += ", ";
        params += std::string("[out, retval] ") + IdlType(m.Result) + "* " + (m.Kind == MemberKind::Get ? "pVal" : "result");
    }
    return line + params + ");\n";
}

}  // namespace

std::string TavlenIdl() {
    // ITavlen stands inside the library block: this widl corrupts the
    // library's own GUID in the type library when a coclass names an
    // interface defined outside it.
    std::string idl =
        "// OrvantaLib, written by orvanta --idl from the member table of ITavlen.\n"
        "import \"oaidl.idl\";\n"
        "import \"ocidl.idl\";\n\n";
    idl += "[\n    uuid(" + Uuid(LIBID_OrvantaLib) +
           "),\n    version(1.0),\n    helpstring(\"Orvanta 1.0 Type Library\")\n]\nlibrary OrvantaLib\n{\n"
           "    importlib(\"stdole2.tlb\");\n\n";
    idl += "    [\n        object,\n        uuid(" + Uuid(IID_ITavlen) +
           "),\n        dual,\n        nonextensible,\n        oleautomation,\n        helpstring(\"ITavlen Interface\"),\n"
           "        pointer_default(unique)\n    ]\n    interface ITavlen : IDispatch\n    {\n";
    for (const MemberInfo& m : TavlenMembers()) idl += "    " + Member(m, false);
    idl += "    };\n\n";
    idl += "    [\n        uuid(" + Uuid(DIID__ITavlenEvents) +
           "),\n        helpstring(\"_ITavlenEvents Interface\")\n    ]\n    dispinterface _ITavlenEvents\n    {\n"
           "    properties:\n    methods:\n";
    for (const MemberInfo& e : TavlenEvents()) idl += "    " + Member(e, true);
    idl += "    };\n\n";
    idl += "    [\n        uuid(" + Uuid(CLSID_Tavlen) +
           "),\n        helpstring(\"Tavlen Class\")\n    ]\n    coclass Tavlen\n    {\n"
           "        [default] interface ITavlen;\n        [default, source] dispinterface _ITavlenEvents;\n    };\n";
    idl += "};\n";
    return idl;
}

}  // namespace orv
