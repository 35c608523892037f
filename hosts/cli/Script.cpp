#include "hosts/cli/Script.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "control/MemberTable.h"
#include "platform/com/VariantConvert.h"

namespace orv::cli {

struct Token {
    enum Kind { Word, Text, List, Equals, Question } kind = Word;
    std::string text;            // Word and Text
    std::vector<Token> items;    // List
};

namespace {

std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// Drops a comment that starts outside a quoted string.
std::string StripComment(const std::string& s) {
    bool quoted = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '"') quoted = !quoted;
        else if (s[i] == '#' && !quoted) return s.substr(0, i);
    }
    return s;
}

bool IsSeparator(char c) { return std::isspace(static_cast<unsigned char>(c)) || c == ','; }

// Splits a statement into tokens: words, quoted strings ("" is one quote),
// [lists], and the '=' of a put and the '?' of a print.
bool Tokenize(const std::string& s, std::size_t& i, std::vector<Token>& out, bool inList, std::string& error) {
    while (true) {
        while (i < s.size() && IsSeparator(s[i])) ++i;
        if (i >= s.size()) {
            if (inList) {
                error = "missing ]";
                return false;
            }
            return true;
        }
        const char c = s[i];
        if (c == ']') {
            if (!inList) {
                error = "unexpected ]";
                return false;
            }
            ++i;
            return true;
        }
        Token t;
        if (c == '"') {
            t.kind = Token::Text;
            ++i;
            bool closed = false;
            while (i < s.size()) {
                if (s[i] == '"') {
                    if (i + 1 < s.size() && s[i + 1] == '"') {
                        t.text += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                t.text += s[i++];
            }
            if (!closed) {
                error = "missing closing quote";
                return false;
            }
        } else if (c == '[') {
            t.kind = Token::List;
            ++i;
            if (!Tokenize(s, i, t.items, true, error)) return false;
        } else if (c == '=' && !inList) {
            t.kind = Token::Equals;
            ++i;
        } else if (c == '?' && !inList && out.empty()) {
            t.kind = Token::Question;
            ++i;
        } else {
            while (i < s.size() && !IsSeparator(s[i]) && s[i] != '[' && s[i] != ']' && s[i] != '"' &&
                   !(s[i] == '=' && !inList))
                t.text += s[i++];
        }
        out.push_back(std::move(t));
    }
}

bool EqualsNoCase(const std::string& a, const char* b) { return SameName(a, b); }

std::string HresultText(HRESULT hr) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
    return buf;
}

// A scalar token as a VARIANT: numbers as VT_I4 or VT_R8, True/False as
// VT_BOOL, Null as VT_NULL, anything else as a string.
void ScalarVariant(const Token& t, VARIANT* v) {
    VariantInit(v);
    if (t.kind == Token::Word) {
        double d = 0;
        bool integer = false;
        if (EqualsNoCase(t.text, "True") || EqualsNoCase(t.text, "False")) {
            v->vt = VT_BOOL;
            v->boolVal = EqualsNoCase(t.text, "True") ? VARIANT_TRUE : VARIANT_FALSE;
            return;
        }
        if (EqualsNoCase(t.text, "Null")) {
            v->vt = VT_NULL;
            return;
        }
        if (ParseNumber(t.text, &d, &integer)) {
            if (integer && d >= -2147483648.0 && d <= 2147483647.0) {
                v->vt = VT_I4;
                v->lVal = static_cast<LONG>(d);
            } else {
                v->vt = VT_R8;
                v->dblVal = d;
            }
            return;
        }
    }
    v->vt = VT_BSTR;
    v->bstrVal = BstrFromUtf8(t.text);
}

std::string Describe(const MemberInfo& m) {
    std::string s;
    switch (m.Kind) {
        case MemberKind::Method: s = "method "; break;
        case MemberKind::Get: s = "get    "; break;
        case MemberKind::Put: s = "put    "; break;
    }
    s += m.Name;
    if (m.Kind == MemberKind::Put) {
        s += " = ";
        s += ArgTypeName(m.Params[0].Type);
        return s;
    }
    for (int p = 0; p < m.ParamCount; ++p) {
        s += p ? ", " : " ";
        s += m.Params[p].Name;
        s += " (";
        s += ArgTypeName(m.Params[p].Type);
        s += ")";
    }
    if (m.Result != ArgType::None) {
        s += " -> ";
        s += ArgTypeName(m.Result);
    }
    return s;
}

}  // namespace

Outcome ScriptRunner::Run(const std::string& raw) {
    const std::string statement = Trim(StripComment(raw));
    if (statement.empty()) return {};
    if (statement[0] == '.') return RunDot(statement);
    std::vector<Token> tokens;
    std::size_t i = 0;
    std::string error;
    if (!Tokenize(statement, i, tokens, false, error)) return {ExitError, error};
    bool print = false;
    if (!tokens.empty() && tokens[0].kind == Token::Question) {
        print = true;
        tokens.erase(tokens.begin());
    }
    if (tokens.empty() || tokens[0].kind != Token::Word || tokens[0].text.empty())
        return {ExitError, "expected a member name"};
    const std::string name = tokens[0].text;
    tokens.erase(tokens.begin());
    if (!print && !tokens.empty() && tokens[0].kind == Token::Equals) {
        if (tokens.size() != 2) return {ExitError, "a put takes exactly one value: Name = value"};
        return RunPut(name, tokens[1]);
    }
    for (const Token& t : tokens)
        if (t.kind == Token::Equals) return {ExitError, "unexpected ="};
    return RunCall(name, tokens, print);
}

namespace {

// Builds the VARIANT for one argument of a member; arrays need the declared
// element type.
Outcome MakeArgument(const MemberInfo* member, int index, const Token& t, VARIANT* v) {
    VariantInit(v);
    const ArgType declared = member && index < member->ParamCount ? member->Params[index].Type : ArgType::None;
    const ArgType element = ElementType(declared);
    const std::string where = "argument " + std::to_string(index + 1);
    if (t.kind == Token::List || (t.kind == Token::Word && !t.text.empty() && t.text[0] == '@')) {
        if (element == ArgType::None) return {ExitError, where + " does not convert: the parameter is not an array"};
        const VARTYPE vt = element == ArgType::Int32 ? VT_I4 : VT_UI1;
        if (t.kind == Token::Word) {
            if (element != ArgType::Byte) return {ExitError, where + ": @FILE gives bytes, the parameter holds int32"};
            std::ifstream f(t.text.substr(1), std::ios::binary);
            if (!f) return {ExitError, where + ": cannot read " + t.text.substr(1)};
            std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
            SAFEARRAY* a = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
            if (!a) return {ExitError, where + ": out of memory"};
            if (!bytes.empty()) std::memcpy(a->pvData, bytes.data(), bytes.size());
            v->vt = VT_ARRAY | VT_UI1;
            v->parray = a;
            return {};
        }
        SAFEARRAY* a = SafeArrayCreateVector(vt, 0, static_cast<ULONG>(t.items.size()));
        if (!a) return {ExitError, where + ": out of memory"};
        v->vt = VT_ARRAY | vt;
        v->parray = a;
        for (std::size_t k = 0; k < t.items.size(); ++k) {
            if (t.items[k].kind == Token::List) return {ExitError, where + ": arrays do not nest"};
            Variant item, converted;
            ScalarVariant(t.items[k], &item);
            if (FAILED(ConvertArgument(item, vt, &converted)))
                return {ExitError, where + ": element " + std::to_string(k + 1) + " (" + t.items[k].text + ") does not convert"};
            if (vt == VT_I4) static_cast<LONG*>(a->pvData)[k] = converted.lVal;
            else static_cast<BYTE*>(a->pvData)[k] = converted.bVal;
        }
        return {};
    }
    ScalarVariant(t, v);
    if (v->vt == VT_NULL && element != ArgType::None) {
        v->vt = VT_ARRAY | (element == ArgType::Int32 ? VT_I4 : VT_UI1);  // a null array
        v->parray = nullptr;
    }
    return {};
}

std::string FormatResult(const VARIANT& v) {
    if (v.vt & VT_ARRAY) {
        if (!v.parray) return "Null";
        std::string s;
        const ULONG n = SafeArrayElementCount(v.parray);
        for (ULONG k = 0; k < n; ++k) {
            if (k) s += ' ';
            s += (v.vt & VT_TYPEMASK) == VT_I4 ? std::to_string(static_cast<LONG*>(v.parray->pvData)[k])
                                                : std::to_string(static_cast<BYTE*>(v.parray->pvData)[k]);
        }
        return s;
    }
    switch (v.vt) {
        case VT_I4: return std::to_string(v.lVal);
        case VT_UI1: return std::to_string(v.bVal);
        case VT_UI4: return std::to_string(v.ulVal);
        case VT_BOOL: return v.boolVal ? "True" : "False";
        case VT_R8: return FormatDouble(v.dblVal);
        case VT_BSTR: return Utf8FromBstr(v.bstrVal);
        default: return "";
    }
}

// The member's DISPID, resolved the way any late-binding host resolves it.
bool LookUp(ITavlen* control, const std::string& name, DISPID* id) {
    std::u16string wide = Utf16FromUtf8(name);
    LPOLESTR names[] = {wide.data()};
    return SUCCEEDED(control->GetIDsOfNames(IID_NULL, names, 1, 0, id));
}

}  // namespace

Outcome ScriptRunner::RunCall(const std::string& name, std::vector<Token>& args, bool print) {
    DISPID id = DISPID_UNKNOWN;
    if (!LookUp(m_control, name, &id)) return {ExitError, "unknown member " + name};
    const MemberInfo* member = FindMember(TavlenMembers(), name, MemberKind::Method);
    if (!member) member = FindMember(TavlenMembers(), name, MemberKind::Get);
    const std::string canonical = member ? member->Name : name;
    if (member && static_cast<int>(args.size()) != member->ParamCount)
        return {ExitError, "wrong number of arguments: " + canonical + " takes " + std::to_string(member->ParamCount) +
                               ", got " + std::to_string(args.size())};

    std::vector<Variant> values(args.size());
    for (std::size_t k = 0; k < args.size(); ++k) {
        Outcome o = MakeArgument(member, static_cast<int>(k), args[k], &values[k]);
        if (o.Code) return o;
    }
    // IDispatch takes the arguments last-first.
    std::vector<VARIANT> reversed(values.rbegin(), values.rend());
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    Variant result;
    UINT argErr = 0;
    const WORD flags = print ? (DISPATCH_METHOD | DISPATCH_PROPERTYGET) : DISPATCH_METHOD;
    const HRESULT hr = m_control->Invoke(id, IID_NULL, 0, flags, &params, &result, nullptr, &argErr);
    if (hr == E_NOTIMPL) return {ExitNotBuilt, canonical + " is not built yet"};
    if (hr == DISP_E_TYPEMISMATCH || hr == DISP_E_OVERFLOW) {
        const std::size_t index = args.size() - 1 - argErr;
        return {ExitError, "argument " + std::to_string(index + 1) + " (" + args[index].text + ") " +
                               (hr == DISP_E_OVERFLOW ? "is out of range" : "does not convert") + " for " + canonical};
    }
    if (hr == DISP_E_BADPARAMCOUNT) return {ExitError, "wrong number of arguments for " + canonical};
    if (hr == DISP_E_MEMBERNOTFOUND) return {ExitError, canonical + " cannot be called this way"};
    if (FAILED(hr)) return {ExitError, canonical + " failed with " + HresultText(hr)};
    if (print) std::fprintf(m_out, "%s\n", FormatResult(result).c_str());
    return {};
}

Outcome ScriptRunner::RunPut(const std::string& name, Token& value) {
    DISPID id = DISPID_UNKNOWN;
    if (!LookUp(m_control, name, &id)) return {ExitError, "unknown member " + name};
    const MemberInfo* member = FindMember(TavlenMembers(), name, MemberKind::Put);
    if (!member) return {ExitError, name + " is not a property that can be put"};
    Variant v;
    Outcome o = MakeArgument(member, 0, value, &v);
    if (o.Code) return o;
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&v, &named, 1, 1};
    UINT argErr = 0;
    const HRESULT hr = m_control->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, &argErr);
    if (hr == E_NOTIMPL) return {ExitNotBuilt, member->Name + std::string(" is not built yet")};
    if (hr == DISP_E_TYPEMISMATCH || hr == DISP_E_OVERFLOW)
        return {ExitError, "value (" + value.text + ") " + (hr == DISP_E_OVERFLOW ? "is out of range" : "does not convert") +
                               " for " + member->Name};
    if (FAILED(hr)) return {ExitError, member->Name + std::string(" failed with ") + HresultText(hr)};
    return {};
}

Outcome ScriptRunner::RunDot(const std::string& text) {
    std::istringstream in(text);
    std::string command;
    in >> command;
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (command == ".echo") {
        std::fprintf(m_out, "%s\n", Trim(text.substr(5)).c_str());
        return {};
    }
    auto isInt = [](const std::string& w) {
        double d;
        bool integer;
        return ParseNumber(w, &d, &integer) && integer;
    };
    bool valid = false;
    if (command == ".window" || command == ".lbuttondown" || command == ".rbuttondown" || command == ".lbuttonup") {
        valid = words.size() == 2 && isInt(words[0]) && isInt(words[1]);
    } else if (command == ".mousemove") {
        valid = (words.size() == 2 || (words.size() == 3 && (words[2] == "left" || words[2] == "right"))) &&
                isInt(words[0]) && isInt(words[1]);
    } else if (command == ".timer") {
        valid = words.size() == 1 && isInt(words[0]);
    } else if (command == ".drop") {
        valid = !words.empty();
    } else if (command == ".render") {
        valid = words.size() == 1;
    } else {
        return {ExitError, "unknown statement " + command};
    }
    if (!valid) return {ExitError, "bad arguments for " + command};
    return {ExitNotBuilt, command + " needs the control window, which is not built yet"};
}

HRESULT EventPrinter::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid != IID_IDispatch && riid != IID_IUnknown && riid != DIID__ITavlenEvents) return E_NOINTERFACE;
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
}

HRESULT EventPrinter::GetTypeInfoCount(UINT* count) {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT EventPrinter::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) {
    const MemberInfo* event = FindMember(TavlenEvents(), id, MemberKind::Method);
    if (!event) return DISP_E_MEMBERNOTFOUND;
    std::string line = std::string("event ") + event->Name;
    const UINT count = params ? params->cArgs : 0;
    for (UINT k = count; k-- > 0;) {  // the last argument stands first
        Variant text;
        line += ' ';
        if (SUCCEEDED(ConvertArgument(params->rgvarg[k], VT_BSTR, &text))) line += Utf8FromBstr(text.bstrVal);
    }
    std::fprintf(m_out, "%s\n", line.c_str());
    std::fflush(m_out);
    return S_OK;
}

bool PrintHelp(std::FILE* out, const std::string& name) {
    if (!name.empty()) {
        bool found = false;
        for (const MemberInfo& m : TavlenMembers())
            if (SameName(m.Name, name)) {
                std::fprintf(out, "DISPID %d  %s\n", m.Id, Describe(m).c_str());
                found = true;
            }
        for (const MemberInfo& m : TavlenEvents())
            if (SameName(m.Name, name)) {
                std::string s = std::string("event  ") + m.Name;
                for (int p = 0; p < m.ParamCount; ++p)
                    s += std::string(p ? ", " : " ") + m.Params[p].Name + " (" + ArgTypeName(m.Params[p].Type) + ")";
                std::fprintf(out, "DISPID %d  %s\n", m.Id, s.c_str());
                found = true;
            }
        return found;
    }
    std::fputs(
        "usage: orvanta [--window WIDTHxHEIGHT] [--script FILE] [STATEMENT ...]\n"
        "       orvanta --help [NAME]\n"
        "\n"
        "Statements, one per argument or (with --script FILE, - for standard input) one per line;\n"
        "# starts a comment:\n"
        "  Name arg ...        call a member as a method (arguments separated by spaces or commas)\n"
        "  Name = value        put a property\n"
        "  ? Name [arg ...]    get a property or call a method and print the result\n"
        "  .window W H  .lbuttondown X Y  .rbuttondown X Y  .mousemove X Y [left|right]\n"
        "  .lbuttonup X Y  .timer N  .drop FILE ...  .render FILE  .echo TEXT\n"
        "Arguments: \"text\" (\"\" for a quote), numbers (decimal, 0x.. or &H.. hex, a point or exponent\n"
        "makes a double), True, False, [e1, e2, ...] or Null for arrays, @FILE for a byte array.\n"
        "Exit status: 0 done, 2 error (no later statement runs), 3 not built yet.\n"
        "\n"
        "Members of ITavlen:\n",
        out);
    for (const MemberInfo& m : TavlenMembers()) std::fprintf(out, "  %s\n", Describe(m).c_str());
    std::fputs("\nEvents of _ITavlenEvents:\n", out);
    for (const MemberInfo& m : TavlenEvents()) {
        std::string s = m.Name;
        for (int p = 0; p < m.ParamCount; ++p)
            s += std::string(p ? ", " : " ") + m.Params[p].Name + " (" + ArgTypeName(m.Params[p].Type) + ")";
        std::fprintf(out, "  event %s\n", s.c_str());
    }
    return true;
}

}  // namespace orv::cli
