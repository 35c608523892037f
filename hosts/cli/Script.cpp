/*
 * Runs script statements against an ITavlen control and its window, and writes the help, the man
 * page and the lines for fired events. ScriptRunner::Run cuts a statement's comment, sends dot
 * statements to RunDot and takes the others through Tokenize to RunPut or RunCall, which turn
 * tokens into VARIANTs with MakeArgument and call IDispatch::Invoke. RunDot checks arguments
 * first, then that a window exists, and hands window work to the WindowDriver; HeadlessDriver does
 * that work by calling the target's WindowProc directly. Results travel as Outcome, where code 0
 * means go on. The last file error of img is shared state: clear it just before an operation and
 * read it right after that operation fails.
 */
#include "hosts/cli/Script.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "control/MemberTable.h"
#include "control/Tavlen.h"
#include "platform/com/VariantConvert.h"
#include "platform/imaging/Codecs.h"
#include "platform/imaging/Files.h"

namespace orv::cli {

// One unit of a member statement, with kind saying which of the other fields counts. items is a
// vector of the type still being defined, which std::vector allows since C++17.
struct Token {
    // Word and Text stay apart because only a Word is interpreted later: 5 becomes a number and
    // True a boolean, while "5" and "True" in quotes stay strings.
    enum Kind { Word, Text, List, Equals, Question, File } kind = Word;
    std::string text;            // Word, Text, and the path of File (@FILE)
    std::vector<Token> items;    // List
};

namespace {

std::string Trim(const std::string& s) {
    // The kept part is [b, e). For a string of blanks b runs up to e, the second loop does nothing
    // and the result is empty. The casts matter because isspace is undefined for negative values,
    // which bytes of UTF-8 have where char is signed.
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// Commas and blanks count alike and runs of them are skipped as one, so "1,,2" gives two tokens
// and not three with an empty one between.
bool IsSeparator(char c) { return std::isspace(static_cast<unsigned char>(c)) || c == ','; }

// Drops a comment that starts outside a quoted string. It follows the
// tokens as Tokenize reads them: a double quote opens a string anywhere, a
// single quote only where a token starts, so that words such as don't in an
// .echo stay words.
std::string StripComment(const std::string& s) {
    // The quote that opened the current string, or 0 outside a string.
    char quote = 0;
    // True once the current token has a character of its own, which turns a following single quote
    // into a plain letter.
    bool inWord = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (quote) {
            if (c == quote) quote = 0;  // "" inside double quotes closes and reopens: the same
            continue;
        }
        // A # outside a string cuts even in the middle of a word: .save a#1.png becomes .save a,
        // so such a name has to be quoted.
        if (c == '#') return s.substr(0, i);
        if (c == '"' || (c == '\'' && !inWord)) {
            // inWord is reset as well, because the character after the closing quote starts a new
            // token, where a single quote may open a string again.
            quote = c;
            inWord = false;
        } else if (IsSeparator(c) || c == '[' || c == ']' || c == '=') {
            inWord = false;
        } else if (!(!inWord && (c == '@' || c == '?'))) {  // @'FILE' and ?'...' still start a string
            inWord = true;
        }
    }
    // A string that was never closed also ends here with its text whole, so that the tokenizer can
    // still report the missing quote.
    return s;
}

// Reads the string that starts at s[i] (a quote). Double quotes take "" for
// one quote; single quotes take everything up to the next one as written.
bool ReadQuoted(const std::string& s, std::size_t& i, std::string& text, std::string& error) {
    // Steps over the opening quote. text is appended to, not cleared, so callers pass an empty
    // string. On success i stands just after the closing quote, on failure at the end of s.
    const char quote = s[i++];
    while (i < s.size()) {
        if (s[i] == quote) {
            // "a""b" reads as a"b in one string. In 'a''b' the second quote closes the string, and
            // i is left on the third, which starts another token.
            if (quote == '"' && i + 1 < s.size() && s[i + 1] == '"') {
                text += '"';
                i += 2;
                continue;
            }
            ++i;
            return true;
        }
        text += s[i++];
    }
    error = quote == '"' ? "missing closing quote \"" : "missing closing quote '";
    return false;
}

// Splits a statement into tokens: words, quoted strings, [lists], @FILE,
// and the '=' of a put and the '?' of a print.
bool Tokenize(const std::string& s, std::size_t& i, std::vector<Token>& out, bool inList, std::string& error) {
    // i is shared with the nested calls: a call for a list consumes its own ] and returns, and the
    // caller goes on right behind it. After a failure out may hold the tokens read so far, so it
    // should be used only when the result is true.
    while (true) {
        while (i < s.size() && IsSeparator(s[i])) ++i;
        // Running out of text is the normal end of a statement but an error inside a list, whose
        // only good way out is its ].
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
        if (c == '"' || c == '\'') {
            t.kind = Token::Text;
            // An empty string "" still becomes a token, so it counts as an argument.
            if (!ReadQuoted(s, i, t.text, error)) return false;
        } else if (c == '[') {
            t.kind = Token::List;
            ++i;
            // Lists inside lists are accepted here and refused later by MakeArgument, which can
            // name the argument in its message.
            if (!Tokenize(s, i, t.items, true, error)) return false;
        } else if (c == '=' && !inList) {
            // No blanks are needed around it: Name=5 gives three tokens. Inside a list the = is an
            // ordinary character, so [a=b] holds the single word a=b.
            t.kind = Token::Equals;
            ++i;
        } else if (c == '?' && !inList && out.empty()) {
            // Only the first token of a statement can be the print mark. A ? further on falls
            // through to the word branch and is part of a word.
            t.kind = Token::Question;
            ++i;
        } else if (c == '@' && !inList) {
            // @FILE, or @"FILE" / @'FILE' for names with blanks or commas.
            t.kind = Token::File;
            ++i;
            if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
                if (!ReadQuoted(s, i, t.text, error)) return false;
            } else {
                // The bare form stops at a double quote, a bracket or =, besides the separators; a
                // single quote inside the name is kept.
                while (i < s.size() && !IsSeparator(s[i]) && s[i] != '[' && s[i] != ']' && s[i] != '"' && s[i] != '=')
                    t.text += s[i++];
            }
            // Covers both a lone @ and the quoted form with nothing between its quotes.
            if (t.text.empty()) {
                error = "@ needs a file name";
                return false;
            }
        } else {
            // The branches above have taken every character that would stop this loop at once, so
            // at least one character is consumed; without that the outer loop would spin in place.
            // A double quote ends the word: ab"c" gives the word ab and the string c.
            while (i < s.size() && !IsSeparator(s[i]) && s[i] != '[' && s[i] != ']' && s[i] != '"' &&
                   !(s[i] == '=' && !inList))
                t.text += s[i++];
        }
        out.push_back(std::move(t));
    }
}

// A token as it would be written back into a statement.
std::string Source(const Token& t) {
    // Used to show a corrected statement in error messages. Lists recurse and come out with
    // commas, so [1 2] is written [1, 2].
    switch (t.kind) {
        case Token::Text: {
            std::string q = "\"";
            // Quotes are doubled so that ReadQuoted would give the same text back: a"b is written
            // "a""b".
            for (char c : t.text) q += c == '"' ? std::string("\"\"") : std::string(1, c);
            return q + "\"";
        }
        case Token::File: return "@" + t.text;
        case Token::List: {
            std::string l = "[";
            for (std::size_t k = 0; k < t.items.size(); ++k) l += (k ? ", " : "") + Source(t.items[k]);
            return l + "]";
        }
        case Token::Equals: return "=";
        case Token::Question: return "?";
        case Token::Word: break;
    }
    return t.text;
}


// A scalar token as a VARIANT: numbers as VT_I4 or VT_R8, True/False as
// VT_BOOL, Null as VT_NULL, anything else as a string. False for a number
// that no double can hold.
bool ScalarVariant(const Token& t, VARIANT* v) {
    // VariantInit sets the type without freeing anything, so v must not own a value on entry. It
    // comes first so that v can be cleared even when this returns false.
    VariantInit(v);
    // Quoted text skips this whole block, which is how a statement passes the string "Null" or
    // "12" as a string.
    if (t.kind == Token::Word) {
        double d = 0;
        bool integer = false, outOfRange = false;
        if (SameName(t.text, "True") || SameName(t.text, "False")) {
            v->vt = VT_BOOL;
            // VARIANT_TRUE is -1, with all bits set, and not the 1 of a C++ bool.
            v->boolVal = SameName(t.text, "True") ? VARIANT_TRUE : VARIANT_FALSE;
            return true;
        }
        if (SameName(t.text, "Null")) {
            v->vt = VT_NULL;
            return true;
        }
        if (ParseNumber(t.text, &d, &integer, &outOfRange)) {
            // The bounds are those of a 32-bit LONG and make the cast below well defined.
            // 2147483647 becomes VT_I4; 2147483648 goes on as VT_R8, and the later conversion to
            // the declared type decides whether it fits.
            if (integer && d >= -2147483648.0 && d <= 2147483647.0) {
                v->vt = VT_I4;
                v->lVal = static_cast<LONG>(d);
            } else {
                v->vt = VT_R8;
                v->dblVal = d;
            }
            return true;
        }
        // Without this test a number too large for a double would slip through as a string.
        if (outOfRange) return false;
    }
    v->vt = VT_BSTR;
    // The new BSTR belongs to v from here on, and clearing v frees it.
    v->bstrVal = BstrFromUtf8(t.text);
    return true;
}

// ---------------------------------------------------------------- names for people

// The scripting types, as statements write them.
const char* ScriptType(ArgType t) {
    // The two kinds of array argument read the same, since a statement writes them the same way.
    switch (t) {
        case ArgType::None: return "nothing";
        case ArgType::Int32: return "integer";
        case ArgType::Byte: return "byte 0..255";
        case ArgType::Double: return "double";
        case ArgType::String: return "string";
        case ArgType::Bool: return "True/False";
        case ArgType::Color: return "colour &HBBGGRR";
        case ArgType::Int32ArrayRef:
        case ArgType::Int32Array: return "integer array";
        case ArgType::ByteArrayRef:
        case ArgType::ByteArray: return "byte array";
    }
    // Reached only by a value that is none of the enumerators above.
    return "?";
}

std::string ParamList(const MemberInfo& m) {
    std::string s;
    // The text starts with its own blank, so callers join it straight to the name: two parameters
    // give " A (integer), B (string)", none gives an empty string.
    for (int p = 0; p < m.ParamCount; ++p)
        s += std::string(p ? ", " : " ") + m.Params[p].Name + " (" + ScriptType(m.Params[p].Type) + ")";
    return s;
}

// The member table holds a getter and a putter as separate entries under one name, so each half is
// looked up to learn whether the other exists.
bool HasPut(const MemberInfo& m) { return FindMember(TavlenMembers(), m.Name, MemberKind::Put) != nullptr; }
bool HasGet(const MemberInfo& m) { return FindMember(TavlenMembers(), m.Name, MemberKind::Get) != nullptr; }

// One line for a method, or for a property with both of its accessors.
std::string Signature(const MemberInfo& m) {
    std::string s = m.Name;
    if (m.Kind == MemberKind::Method) {
        s += ParamList(m);
        if (m.Result != ArgType::None) s += std::string(" -> ") + ScriptType(m.Result);
    } else {
        // A putter has its type in its one parameter, a getter in its result.
        const ArgType type = m.Kind == MemberKind::Put ? m.Params[0].Type : m.Result;
        // A getter that also has a putter takes this branch too, so either entry of such a
        // property gives the same "get and put" line. The read-only form is left for getters that
        // stand alone.
        if (m.Kind == MemberKind::Put || HasPut(m)) {
            s += std::string(" = ") + ScriptType(type) + (HasGet(m) ? "  (get and put)" : "  (put only)");
        } else {
            s += std::string(" -> ") + ScriptType(type) + "  (read-only)";
        }
    }
    if (m.NotBuilt) s += "  [not built]";
    return s;
}

// Writes text in lines of at most width characters after an indent.
void PrintWrapped(std::FILE* out, const char* text, std::size_t indent, std::size_t width = 100) {
    // A null description is allowed and prints nothing.
    if (!text || !*text) return;
    std::istringstream words(text);
    std::string line, word;
    const std::string pad(indent, ' ');
    while (words >> word) {
        // The width includes the indent: with indent 6 and width 100 a line holds up to 94 bytes
        // of text. A word longer than that is not split but gets a line to itself.
        if (!line.empty() && indent + line.size() + 1 + word.size() > width) {
            std::fprintf(out, "%s%s\n", pad.c_str(), line.c_str());
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) std::fprintf(out, "%s%s\n", pad.c_str(), line.c_str());
}

const char* const kDotStatements[] = {".window", ".paint",  ".lbuttondown", ".rbuttondown", ".mousemove",
                                      ".lbuttonup", ".timer", ".drop", ".render", ".cursor", ".presents",
                                      ".clipboard", ".echo", ".save", ".open"};

std::size_t EditDistance(const std::string& a, const std::string& b) {
    // Levenshtein distance in a single row: after pass i, row[j] is the number of edits between
    // the first i characters of a and the first j of b. Letters that differ only in case count as
    // equal.
    std::vector<std::size_t> row(b.size() + 1);
    // Before the first pass the prefix of a is empty, and reaching j characters takes j
    // insertions.
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // Keeps the value up and to the left, which the row loses as it is overwritten from left
        // to right.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            // The three ways are to drop a character of a, to insert one of b, or to go on from
            // the diagonal, free when the letters match. For "ab" and "b" the row goes 0 1, then 1
            // 1, then 2 1, so the distance is 1.
            const std::size_t next = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = row[j];
            row[j] = next;
        }
    }
    return row[b.size()];
}

std::string UnknownMember(const std::string& name) {
    // An empty answer means nothing was close enough, and the hint is then left out.
    const std::string near = NearestMember(name);
    return "unknown member " + name + (near.empty() ? "" : "; did you mean " + near + "?");
}

// Reads @FILE into a new byte array. Only regular files: a directory, a pipe
// or a device has no size to check first and may never end. The size is
// checked before anything is read, against the largest array a member takes.
Outcome ReadByteArrayFile(const std::string& path, const std::string& where, VARIANT* v) {
    const std::string head = where + " (@" + path + "): ";
    std::error_code ec;
    // status follows symbolic links, so a link to a regular file passes the checks below.
    const std::filesystem::file_status st = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(st)) {
        // A missing file may be reported with or without an error code, so both forms count as
        // missing. Another code, such as denied access to a directory on the way, keeps its own
        // message.
        const bool missing = !ec || ec == std::errc::no_such_file_or_directory;
        return {ExitError, head + (missing ? std::string("no such file") : ec.message())};
    }
    if (std::filesystem::is_directory(st)) return {ExitError, head + "is a directory, not a file of bytes"};
    if (!std::filesystem::is_regular_file(st))
        return {ExitError, head + "is not a regular file (pipes and devices cannot be read as an array)"};
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) return {ExitError, head + ec.message()};
    constexpr std::uintmax_t largest = 0xFFFFFFFFu;  // the element count of a SAFEARRAY is 32 bits
    // This also keeps the cast to ULONG below exact: a file of 4294967296 bytes would otherwise
    // turn into an array of 0 elements.
    if (size > largest)
        return {ExitError, head + "is too large: " + std::to_string(size) + " bytes, an array holds at most " +
                               std::to_string(largest)};
    std::ifstream f(path, std::ios::binary);
    if (!f) return {ExitError, head + std::strerror(errno)};
    // An empty file gives an array with no elements, which is not the same as the null array that
    // Null stands for.
    SAFEARRAY* a = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(size));
    if (!a) return {ExitError, head + "out of memory for " + std::to_string(size) + " bytes"};
    // The caller's VARIANT holds the array before the read, so a failed read can return at once
    // and leave the freeing to that VARIANT.
    v->vt = VT_ARRAY | VT_UI1;
    v->parray = a;
    // A file that shrank after its size was taken fails here instead of leaving the tail of the
    // array unread; one that grew is cut at the size taken. An empty file skips the read.
    if (size && !f.read(static_cast<char*>(a->pvData), static_cast<std::streamsize>(size)))
        return {ExitError, head + "could not be read to its end"};
    return {};
}

// Builds the VARIANT for one argument of a member; arrays need the declared
// element type. where names the argument in messages, owner the member.
Outcome MakeArgument(const MemberInfo* member, int index, const Token& t, VARIANT* v, const std::string& where,
                     const std::string& owner) {
    VariantInit(v);
    // Without a table entry, or past its parameters, the type is None: scalars still pass, lists
    // and files are refused just below.
    const ArgType declared = member && index < member->ParamCount ? member->Params[index].Type : ArgType::None;
    const ArgType element = ElementType(declared);
    if (t.kind == Token::List || t.kind == Token::File) {
        if (element == ArgType::None) return {ExitError, where + " does not convert: the parameter is not an array"};
        if (t.kind == Token::File) {
            // A file is raw bytes with no statement of how integers would be laid out in it, so
            // only byte arrays take one.
            if (element != ArgType::Byte) return {ExitError, where + ": @FILE gives bytes, the parameter holds integers"};
            return ReadByteArrayFile(t.text, where, v);
        }
        const VARTYPE vt = element == ArgType::Int32 ? VT_I4 : VT_UI1;
        SAFEARRAY* a = SafeArrayCreateVector(vt, 0, static_cast<ULONG>(t.items.size()));
        if (!a) return {ExitError, where + ": out of memory"};
        // v holds the array before the elements are filled in, so the error returns inside the
        // loop have nothing to free.
        v->vt = VT_ARRAY | vt;
        v->parray = a;
        for (std::size_t k = 0; k < t.items.size(); ++k) {
            // Elements are counted from 1 in messages, as arguments are: the third element of the
            // second argument reads "argument 2: element 3".
            const std::string item = where + ": element " + std::to_string(k + 1) + " (" + t.items[k].text + ")";
            if (t.items[k].kind == Token::List) return {ExitError, where + ": arrays do not nest"};
            if (t.items[k].kind == Token::File) return {ExitError, where + ": @FILE cannot stand inside [ ]"};
            // Both are made anew for each element, so no value or string carries over from the one
            // before.
            Variant scalar, converted;
            if (!ScalarVariant(t.items[k], &scalar)) return {ExitError, item + " is out of range"};
            // Elements are converted here because the array needs one exact type throughout.
            // Scalars outside a list are not converted in this function; that is left to Invoke.
            const HRESULT hr = ConvertArgument(scalar, vt, &converted);
            if (FAILED(hr)) return {ExitError, item + (hr == DISP_E_OVERFLOW ? " is out of range" : " does not convert")};
            // The elements are plain numbers written straight into the array's storage, whose
            // element size was fixed by vt above; the two casts must match that choice.
            if (vt == VT_I4) static_cast<LONG*>(a->pvData)[k] = converted.lVal;
            else static_cast<BYTE*>(a->pvData)[k] = converted.bVal;
        }
        return {};
    }
    // The value keeps the type its spelling gave it. A mismatch with the declared type shows up
    // when Invoke runs, and RunCall or RunPut words the message then.
    if (!ScalarVariant(t, v)) return {ExitError, where + " (" + t.text + ") is out of range for " + owner};
    // An array parameter gets a VARIANT typed as an array with a null pointer instead of VT_NULL.
    // For other parameters Null stays VT_NULL.
    if (v->vt == VT_NULL && element != ArgType::None) {
        v->vt = VT_ARRAY | (element == ArgType::Int32 ? VT_I4 : VT_UI1);  // a null array
        v->parray = nullptr;
    }
    return {};
}

std::string FormatResult(const VARIANT& v) {
    if (v.vt & VT_ARRAY) {
        // A null array prints Null, while an array without elements prints as an empty line, so
        // the two can be told apart in the output.
        if (!v.parray) return "Null";
        std::string s;
        const ULONG n = SafeArrayElementCount(v.parray);
        for (ULONG k = 0; k < n; ++k) {
            if (k) s += ' ';
            // Elements are read as LONG for VT_I4 and as bytes otherwise, so another element type
            // would need its own case here.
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
        // Includes VT_EMPTY, the result of a method that returns nothing: a ? on it prints an
        // empty line.
        default: return "";
    }
}

// The member's DISPID, resolved the way any late-binding host resolves it.
bool LookUp(ITavlen* control, const std::string& name, DISPID* id) {
    // GetIDsOfNames takes pointers to characters that are not const, hence a local copy instead of
    // a literal or a temporary; it lives until the call returns.
    std::u16string wide = Utf16FromUtf8(name);
    LPOLESTR names[] = {wide.data()};
    return SUCCEEDED(control->GetIDsOfNames(IID_NULL, names, 1, 0, id));
}

// Errors of the dispatch itself are mistakes in the statement; any other
// failing HRESULT comes from the member.
bool IsStatementError(HRESULT hr) {
    // The mask leaves the failure bit and the facility, and 0x8002 is a failure of the dispatch
    // facility. DISP_E_MEMBERNOTFOUND, 0x80020003, matches; E_FAIL, 0x80004005, leaves 0x80000000
    // and does not. E_INVALIDARG and E_POINTER belong to other facilities and are named one by
    // one.
    return (static_cast<std::uint32_t>(hr) & 0xFFFF0000u) == 0x80020000u || hr == E_INVALIDARG || hr == E_POINTER;
}

}  // namespace

// The comment goes first, so the blanks in front of it are trimmed too: "Name 1  # x" becomes
// "Name 1". A line that holds only a comment becomes empty, which Run takes as done.
std::string StatementText(const std::string& statement) { return Trim(StripComment(statement)); }

std::string NearestMember(const std::string& name) {
    if (name.empty()) return "";
    std::string best;
    // Larger than a real distance, so the first candidate is taken. The strict comparison below
    // then keeps the earliest of several equally near names.
    std::size_t bestDistance = SIZE_MAX;
    auto consider = [&](const char* candidate) {
        const std::size_t d = EditDistance(name, candidate);
        if (d < bestDistance) {
            bestDistance = d;
            best = candidate;
        }
    };
    // A leading dot chooses the list, so a mistyped dot statement is never answered with a member
    // name or the other way round.
    if (name[0] == '.') {
        for (const char* dot : kDotStatements) consider(dot);
    } else {
        for (const MemberInfo& m : TavlenMembers()) consider(m.Name);
    }
    // Close means a slip of a letter or two (a third for long names); a
    // distant "suggestion" would only mislead.
    const std::size_t allowed = std::clamp<std::size_t>(name.size() / 3, 1, 3);
    // A name of 4 letters may be 1 edit away, one of 9 letters 3, and longer names no more than 3.
    // Distance 0, a name that differs in case alone, yields no suggestion either, as it would only
    // repeat the name.
    return bestDistance > 0 && bestDistance <= allowed ? best : "";
}

bool ReadScriptLines(const std::string& path, std::vector<std::string>& lines, std::string& error) {
    std::ifstream file;
    // Points at standard input until a file has been opened, so the reading loop below serves
    // both.
    std::istream* in = &std::cin;
    if (path != "-") {
        std::error_code ec;
        const std::filesystem::file_status st = std::filesystem::status(path, ec);
        if (std::filesystem::is_directory(st)) {
            error = "cannot read script " + path + ": it is a directory";
            return false;
        }
        // Unlike the byte array reader this does not insist on a regular file: lines are read to
        // the end without a size known beforehand, so a pipe will do.
        if (!std::filesystem::exists(st)) {
            error = "cannot read script " + path + ": no such file";
            return false;
        }
        // Cleared so that an open that fails without setting errno gets the general text and not
        // the message of some older error.
        errno = 0;
        file.open(path, std::ios::binary);
        if (!file) {
            error = "cannot read script " + path + ": " + (errno ? std::strerror(errno) : "cannot open it");
            return false;
        }
        in = &file;
    }
    // Lines are added to what the caller already has. The last line counts with or without its
    // newline, and a final newline adds no empty line. getline erases text before it fills it, so
    // the moved-from string can be used again.
    for (std::string text; std::getline(*in, text);) {
        // The file is opened in binary, so the carriage return of a CR LF line ending is still
        // there and has to be dropped by hand.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        lines.push_back(std::move(text));
    }
    // Reaching the end sets the eof and fail flags but not bad, so only a real read error is
    // reported. lines may then hold what was read before it.
    if (in->bad()) {
        error = "cannot read script " + (path == "-" ? std::string("from standard input") : path) + ": read error";
        return false;
    }
    return true;
}

Outcome ScriptRunner::Run(const std::string& raw) {
    const std::string statement = StatementText(raw);
    if (statement.empty()) return {};
    // Dot statements are split by their own rules and do not pass through Tokenize, so commas,
    // brackets and = have no special meaning in them.
    if (statement[0] == '.') return RunDot(statement);
    std::vector<Token> tokens;
    std::size_t i = 0;
    std::string error;
    if (!Tokenize(statement, i, tokens, false, error)) return {ExitError, error};
    bool print = false;
    if (!tokens.empty() && tokens[0].kind == Token::Question) {
        print = true;
        // With the mark gone, the name is at the front in both forms.
        tokens.erase(tokens.begin());
    }
    // A quoted name is refused too, since it is a Text token and not a Word.
    if (tokens.empty() || tokens[0].kind != Token::Word || tokens[0].text.empty())
        return {ExitError, "expected a member name"};
    const std::string name = tokens[0].text;
    tokens.erase(tokens.begin());
    // After a ? the = is not taken as a put: "? Name = 5" goes on to the check below and fails
    // there.
    if (!print && !tokens.empty() && tokens[0].kind == Token::Equals) {
        // The two tokens are the = and its value. A list is one token, so Name = [1, 2] passes,
        // while Name = 1 2 has three and does not.
        if (tokens.size() != 2) return {ExitError, "a put takes exactly one value: Name = value"};
        return RunPut(name, tokens[1]);
    }
    for (const Token& t : tokens)
        if (t.kind == Token::Equals) return {ExitError, "unexpected ="};
    return RunCall(name, tokens, print);
}

Outcome ScriptRunner::RunCall(const std::string& name, std::vector<Token>& args, bool print) {
    DISPID id = DISPID_UNKNOWN;
    // The control itself decides whether the name exists and supplies the id. The table looked up
    // next serves to check arguments and word messages.
    if (!LookUp(m_control, name, &id)) return {ExitError, UnknownMember(name)};
    const MemberInfo* method = FindMember(TavlenMembers(), name, MemberKind::Method);
    // A method comes before a getter and a getter before a putter, so for a property that can be
    // read the parameter count checked below is the getter's.
    const MemberInfo* member = method ? method : FindMember(TavlenMembers(), name, MemberKind::Get);
    if (!member) member = FindMember(TavlenMembers(), name, MemberKind::Put);
    // Messages use the table's spelling. When the control knows a name that the table does not,
    // member is null, the checks below are skipped and Invoke judges the call.
    const std::string canonical = member ? member->Name : name;
    // "Name 5" on a property that can be put is taken as a put without its =. This has to come
    // before the count check, which would give a less helpful message.
    if (!method && member && args.size() == 1 && FindMember(TavlenMembers(), name, MemberKind::Put))
        return {ExitError, canonical + " is a property: write " + canonical + " = " + Source(args[0])};
    if (!method && member && member->Kind == MemberKind::Put)
        return {ExitError, canonical + " can only be put: write " + canonical + " = value"};
    // The count has to match exactly; there are no optional arguments.
    if (member && static_cast<int>(args.size()) != member->ParamCount)
        return {ExitError, "wrong number of arguments: " + canonical + " takes " + std::to_string(member->ParamCount) +
                               ", got " + std::to_string(args.size())};

    // Owns the strings and arrays of the arguments until the call is over. It has its full size
    // from the start, so the elements do not move while they are filled.
    std::vector<Variant> values(args.size());
    for (std::size_t k = 0; k < args.size(); ++k) {
        Outcome o = MakeArgument(member, static_cast<int>(k), args[k], &values[k], "argument " + std::to_string(k + 1),
                                 canonical);
        if (o.Code) return o;
    }
    // IDispatch takes the arguments last-first.
    std::vector<VARIANT> reversed(values.rbegin(), values.rend());
    // reversed is an array of plain VARIANTs that share the strings and arrays held by values.
    // Nothing clears it, so nothing is freed twice, and values has to outlive the call.
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    Variant result;
    UINT argErr = 0;
    // After a ? the same text may mean reading a property or calling a method, so both flags are
    // set.
    const WORD flags = print ? (DISPATCH_METHOD | DISPATCH_PROPERTYGET) : DISPATCH_METHOD;
    // Makes sure that a reason read after the call belongs to this call and not to an earlier
    // statement.
    img::ClearLastFileError();
    const HRESULT hr = m_control->Invoke(id, IID_NULL, 0, flags, &params, &result, nullptr, &argErr);
    if (hr == E_NOTIMPL) return {ExitNotBuilt, canonical + " is not built yet"};
    // The bounds check also covers a call without arguments, where the size is 0 and the
    // subtraction below would wrap around.
    if ((hr == DISP_E_TYPEMISMATCH || hr == DISP_E_OVERFLOW) && argErr < args.size()) {
        // argErr counts in the reversed array: with three arguments an argErr of 0 means the last
        // one, 3 - 1 - 0 = 2, reported as argument 3.
        const std::size_t index = args.size() - 1 - argErr;
        return {ExitError, "argument " + std::to_string(index + 1) + " (" + args[index].text + ") " +
                               (hr == DISP_E_OVERFLOW ? "is out of range" : "does not convert") + " for " + canonical};
    }
    if (hr == DISP_E_BADPARAMCOUNT) return {ExitError, "wrong number of arguments for " + canonical};
    if (hr == DISP_E_MEMBERNOTFOUND) return {ExitError, canonical + " cannot be called this way"};
    if (FAILED(hr))
        return {IsStatementError(hr) ? ExitError : ExitFailed, canonical + " failed with " + HresultToString(hr)};
    // Printing the result counts as handling it, so after a ? even False or Null leaves the
    // outcome at success.
    if (print) {
        std::fprintf(m_out, "%s\n", FormatResult(result).c_str());
        return {};
    }
    // A method reports failure through False or a null array. Without ? the
    // script cannot look at that result, so it stops here instead of going
    // on with a missing image or file.
    if (method) {
        const bool falseResult = method->Result == ArgType::Bool && result.vt == VT_BOOL && result.boolVal == VARIANT_FALSE;
        // The type must say array as well: a result of another type keeps something else in the
        // same union, which is not to be read as a pointer.
        const bool nullResult = ElementType(method->Result) != ArgType::None && (result.vt & VT_ARRAY) && !result.parray;
        if (falseResult || nullResult) {
            const std::string& reason = img::LastFileError();
            // The reason left by the file code is preferred, as it says more than the bare return
            // value, which is the fallback.
            return {ExitFailed, !reason.empty() ? reason : std::string("failed (returned ") + (falseResult ? "False" : "Null") + ")"};
        }
    }
    return {};
}

Outcome ScriptRunner::RunPut(const std::string& name, Token& value) {
    DISPID id = DISPID_UNKNOWN;
    if (!LookUp(m_control, name, &id)) return {ExitError, UnknownMember(name)};
    const MemberInfo* member = FindMember(TavlenMembers(), name, MemberKind::Put);
    // The control knows the name but the table has no putter for it, so the message turns on what
    // the name is instead: a method gets the call written out, the rest are reported as read-only.
    if (!member) {
        const MemberInfo* other = FindMember(TavlenMembers(), name, MemberKind::Method);
        if (other) return {ExitError, std::string(other->Name) + " is a method: write " + other->Name + " " + Source(value)};
        other = FindMember(TavlenMembers(), name, MemberKind::Get);
        return {ExitError, std::string(other ? other->Name : name.c_str()) + " is a read-only property"};
    }
    Variant v;
    // The value is built as parameter 0 of the putter, so array properties accept lists, @FILE and
    // Null just as method arguments do.
    Outcome o = MakeArgument(member, 0, value, &v, "value", member->Name);
    if (o.Code) return o;
    // IDispatch requires the new value of a property put to be a named argument with this id,
    // which is why params counts one named argument out of one.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&v, &named, 1, 1};
    UINT argErr = 0;
    const HRESULT hr = m_control->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, &argErr);
    if (hr == E_NOTIMPL) return {ExitNotBuilt, member->Name + std::string(" is not built yet")};
    // argErr is not needed to find the culprit, since a put has a single value.
    if (hr == DISP_E_TYPEMISMATCH || hr == DISP_E_OVERFLOW)
        return {ExitError, "value (" + value.text + ") " + (hr == DISP_E_OVERFLOW ? "is out of range" : "does not convert") +
                               " for " + member->Name};
    // As in RunCall, a failure of the dispatch ends with the status of a statement error and one
    // from the member with that of a failed run.
    if (FAILED(hr))
        return {IsStatementError(hr) ? ExitError : ExitFailed, member->Name + std::string(" failed with ") + HresultToString(hr)};
    return {};
}

namespace {

// The control's own window entry points.
class ControlWindow final : public WindowTarget {
public:
    explicit ControlWindow(CTavlen* control) : m_control(control) {}
    void SetWindowSite(ui::WindowSite* site) override { m_control->SetWindowSite(site); }
    ui::LRESULT WindowProc(ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override {
        return m_control->WindowProc(message, wParam, lParam);
    }

private:
    // A plain pointer without a reference of its own, so the control has to outlive this object.
    CTavlen* m_control;
};

// The words of a dot statement: blanks separate them, and a word that starts
// with a quote is a string as in member statements ("" for one " inside
// double quotes), so that file names may hold blanks.
bool DotWords(const std::string& text, std::vector<std::string>& words, std::string& error) {
    // Commas do not separate here: "100, 50" gives the words "100," and "50".
    std::size_t i = 0;
    while (true) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i >= text.size()) return true;
        std::string word;
        if (text[i] == '"' || text[i] == '\'') {
            // A quoted word may be empty and is still added. The next word can start right behind
            // the closing quote, so "a"b gives a and b.
            if (!ReadQuoted(text, i, word, error)) return false;
        } else {
            while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) word += text[i++];
        }
        words.push_back(std::move(word));
    }
}

// An integer word within [low, high].
bool IntWord(const std::string& w, long long low, long long high, int* value) {
    double d = 0;
    bool integer = false;
    // Writes the value only on success. The limits callers pass lie within int, so the cast that
    // follows is exact.
    if (!ParseNumber(w, &d, &integer) || !integer || d < static_cast<double>(low) || d > static_cast<double>(high))
        return false;
    *value = static_cast<int>(d);
    return true;
}

// The text after the statement's first n words (as written, outer blanks dropped).
std::string RestAfterWords(const std::string& text, int n) {
    // Words are counted by blanks alone, without regard to quotes. With fewer than n words i ends
    // at the size of the text, where substr still gives an empty string. Blanks inside the rest
    // stay: two words taken off ".clipboard text a  b" leave "a  b".
    std::size_t i = 0;
    for (int k = 0; k < n; ++k) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    }
    return Trim(text.substr(i));
}

// True when the bytes start a packed DIB: a BITMAPINFOHEADER or a larger
// header whose size the bytes hold, of a positive width and a height not 0.
bool IsPackedDib(const std::vector<std::uint8_t>& b) {
    // 40 is the size of a BITMAPINFOHEADER. The test also keeps the reads at offsets 0, 4 and 8
    // within the bytes.
    if (b.size() < 40) return false;
    // Puts the value together from single bytes, lowest first, so neither the alignment of the
    // data nor the byte order of the machine matters.
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
               static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
    };
    const std::uint32_t headerSize = u32(0);
    // Both are signed in the header. A negative height is valid and marks a bitmap stored from the
    // top row down, hence the test for not 0 below instead of for positive.
    const auto width = static_cast<std::int32_t>(u32(4)), height = static_cast<std::int32_t>(u32(8));
    return headerSize >= 40 && headerSize <= b.size() && width > 0 && height != 0;
}

const char* const kNoWindow = "there is no window: .window W H (or --window WxH) makes it";

}  // namespace

// ---------------------------------------------------------------- the headless window

Outcome HeadlessDriver::Window(int width, int height) {
    // Only the first call creates the window. The site is attached before WM_CREATE, so the target
    // already has it while it handles that message.
    if (!m_site) {
        m_site = std::make_unique<ui::HeadlessWindowSite>(0, 0);
        // The sink keeps this, so the driver must stay at its address for as long as the site
        // lives.
        m_site->SetTimerSink([this](unsigned id) { m_target.WindowProc(ui::WM_TIMER, id, 0); });
        m_target.SetWindowSite(m_site.get());
        m_target.WindowProc(ui::WM_CREATE, 0, 0);
    }
    // The site learns its size before the message goes out, so a target that asks for the size
    // while handling WM_SIZE gets the new one.
    m_site->SetClientSize(width, height);
    m_target.WindowProc(ui::WM_SIZE, 0, ui::MakeLParam(width, height));
    m_target.WindowProc(ui::WM_PAINT, 0, 0);
    return {};
}

void HeadlessDriver::Destroy() {
    // Makes a second call harmless, for instance when the window is destroyed explicitly and then
    // again by the runner's destructor.
    if (!m_site) return;
    // The order undoes the creation: the target still has its site while it handles WM_DESTROY,
    // then lets go of it, and only then is the site freed, so the target is not left with a
    // dangling pointer.
    m_target.WindowProc(ui::WM_DESTROY, 0, 0);
    m_target.SetWindowSite(nullptr);
    m_site.reset();
}

void HeadlessDriver::Mouse(ui::UINT message, ui::WPARAM buttons, int x, int y) {
    // The position is set before the message is sent, so that a query for the pointer during the
    // message agrees with its coordinates. The site must exist, which RunDot ensures by checking
    // HasWindow.
    m_site->SetCursorPosition({x, y});
    m_target.WindowProc(message, buttons, ui::MakeLParam(x, y));
}

Outcome HeadlessDriver::Paint() {
    m_target.WindowProc(ui::WM_PAINT, 0, 0);
    return {};
}

// The handle is made from the address of files, so the object has to live until WindowProc
// returns.
void HeadlessDriver::Drop(ui::DroppedFiles& files) { m_target.WindowProc(ui::WM_DROPFILES, ui::DropHandle(&files), 0); }

void HeadlessDriver::ClientSize(int& width, int& height) const {
    width = m_site->ClientWidth();
    height = m_site->ClientHeight();
}

std::unique_ptr<img::Bitmap> HeadlessDriver::Shown() const {
    const img::Bitmap* shown = m_site->Shown();
    // Null also stands for a failed allocation below, so callers cannot tell the two cases apart.
    if (!shown) return nullptr;
    auto copy = img::Bitmap::Create(shown->Width(), shown->Height(), img::PixelFormat::Rgb24);
    if (!copy) return nullptr;
    // Copies row by row because the strides of the two bitmaps need not be equal; only the 3 bytes
    // of each visible pixel are taken.
    for (int y = 0; y < shown->Height(); ++y)
        std::memcpy(copy->Bits() + static_cast<std::size_t>(y) * copy->Stride(),
                    shown->Bits() + static_cast<std::size_t>(y) * shown->Stride(), static_cast<std::size_t>(shown->Width()) * 3);
    return copy;
}

// ---------------------------------------------------------------- the runner's window statements

ScriptRunner::ScriptRunner(ITavlen* control, std::FILE* out, WindowTarget* target) : m_control(control), m_out(out) {
    // Without a target given, the control's own window procedure is used through an adapter that
    // the runner owns, because the driver only refers to its target.
    if (!target) {
        // Every ITavlen of this program is a CTavlen (the class is final and
        // the only implementation).
        m_ownTarget = std::make_unique<ControlWindow>(static_cast<CTavlen*>(control));
        target = m_ownTarget.get();
    }
    auto headless = std::make_unique<HeadlessDriver>(*target);
    // m_driver owns the driver; this is a second, unowned pointer to the same object under its own
    // type.
    m_headless = headless.get();
    m_driver = std::move(headless);
}

ScriptRunner::ScriptRunner(ITavlen* control, std::FILE* out, std::unique_ptr<WindowDriver> driver)
    : m_control(control), m_out(out), m_driver(std::move(driver)) {}

// Destroys the window before the members go, while the driver and its target can still exchange
// the closing messages.
ScriptRunner::~ScriptRunner() { DestroyWindow(); }

void ScriptRunner::DestroyWindow() { m_driver->Destroy(); }

Outcome ScriptRunner::RunDrop(const std::vector<std::string>& files) {
    ui::DroppedFiles drop;
    for (const std::string& f : files) {
        // One bad path ends the statement before anything has been dropped, so the window gets
        // either all of the files or none.
        std::error_code ec;
        const std::filesystem::path full = std::filesystem::absolute(f, ec);
        if (ec) return {ExitError, f + ": " + ec.message()};
        // The path is normalized as text only: /a/b/../c.png becomes /a/c.png without a look at
        // the disk. Whether the file exists is not checked here.
        drop.Paths.push_back(full.lexically_normal().string());
    }
    m_driver->Drop(drop);
    return {};
}

Outcome ScriptRunner::RunRender(const std::string& file) {
    int width = 0, height = 0;
    m_driver->ClientSize(width, height);
    // Checked before the capture, since a bitmap without width or height cannot be encoded.
    // NativeDriver also reports 0 x 0 when it cannot get the size.
    if (width == 0 || height == 0)
        return {ExitFailed, "the window's client area is empty (" + std::to_string(width) + " x " +
                                std::to_string(height) + ")"};
    const std::unique_ptr<img::Bitmap> shown = m_driver->Shown();
    if (!shown) return {ExitFailed, "out of memory for what the window shows"};
    // The capture has 3 bytes per pixel and the image to encode 4, so the pixels are widened one
    // at a time below.
    auto image = img::Bitmap::Create(shown->Width(), shown->Height(), img::PixelFormat::Argb32);
    if (!image) return {ExitFailed, "out of memory for the PNG of the window"};
    for (int y = 0; y < shown->Height(); ++y) {
        const std::uint8_t* src = shown->Bits() + static_cast<std::size_t>(y) * shown->Stride();
        std::uint8_t* dst = image->Bits() + static_cast<std::size_t>(y) * image->Stride();
        for (int x = 0; x < shown->Width(); ++x, src += 3, dst += 4) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
            // The capture has no alpha channel, so each pixel is made opaque.
            dst[3] = 0xFF;
        }
    }
    img::ClearLastFileError();
    if (!img::EncodeImageFile(*image, "image/png", 0, file)) {
        const std::string& reason = img::LastFileError();
        return {ExitFailed, file + ": " + (reason.empty() ? std::string("cannot be written") : reason)};
    }
    return {};
}

namespace {

// The file types .save tells from a name's extension: SaveImage's nType, or
// -1 for WebP, which has no nType and is written by the engine's encoder.
struct SaveType {
    // In lower case and without the dot, because Extension returns it in that form.
    const char* extension;
    int type;
};
constexpr SaveType kSaveTypes[] = {{"bmp", 0}, {"jpg", 1}, {"jpeg", 1}, {"gif", 2}, {"tif", 3},
                                   {"tiff", 3}, {"png", 4}, {"webp", -1}};
// Has to stay equal to the type in the table's webp entry, which RunSave compares with it.
constexpr int kWebp = -1;

// The extension of the file name (after its last dot, in lower case), or
// empty.
std::string Extension(const std::string& file) {
    // Only the last part of the path is searched, so a dot in a directory name does not count:
    // a.b/c has no extension.
    const std::string name = std::filesystem::path(file).filename().string();
    const std::size_t dot = name.rfind('.');
    // A name that merely starts with a dot, such as .png, has no extension. For a name ending in a
    // dot the substr below is empty, which matches no type.
    if (dot == std::string::npos || dot == 0) return {};
    std::string ext = name.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

Outcome FileFailure(const std::string& file, const char* what) {
    // The reason is only right if the caller cleared the last file error before the operation that
    // failed.
    const std::string& reason = img::LastFileError();
    return {ExitFailed, file + ": " + (reason.empty() ? std::string(what) : reason)};
}

}  // namespace

// .save FILE [QUALITY]: SaveImage with the type the extension names; the
// quality of a JPEG is JpegQuality for this save only. WebP has no SaveImage
// type: the engine writes it (lossless at quality 100), Modified then false
// as after SaveImage.
Outcome ScriptRunner::RunSave(const std::vector<std::string>& words) {
    const char* usage = "bad arguments for .save: FILE [QUALITY], QUALITY 0..100";
    // -1 means that no quality was given, which differs from a given 0.
    int quality = -1;
    // The size is tested first, so words[1] is read only when it exists. IntWord fills in quality
    // as a side effect of the check.
    if (words.empty() || words.size() > 2 || (words.size() == 2 && !IntWord(words[1], 0, 100, &quality)))
        return {ExitError, usage};
    const std::string& file = words[0];
    const std::string ext = Extension(file);
    const SaveType* type = std::find_if(std::begin(kSaveTypes), std::end(kSaveTypes),
                                        [&](const SaveType& t) { return ext == t.extension; });
    if (type == std::end(kSaveTypes))
        return {ExitError, "cannot tell the file type of " + file + ": .save writes .bmp, .jpg, .jpeg, .gif, .tif, .tiff, .png or .webp"};
    // The quality is refused, not ignored, for the other types: .save a.png 90 is an error.
    if (quality >= 0 && type->type != 1 && type->type != kWebp)
        return {ExitError, "a quality is only for .jpg, .jpeg and .webp"};
    // SaveImage gives False without a reason when there is no image.
    LONG width = 0;
    // When the width cannot be read the save goes ahead, and its own result reports the trouble.
    if (SUCCEEDED(m_control->get_ImageWidth(&width)) && width == 0) return {ExitFailed, "there is no image to save"};
    LONG saved = 0;
    // Needed in two ways: as the quality of a WebP when none is given, and to restore the property
    // after a JPEG save with its own quality.
    HRESULT hr = m_control->get_JpegQuality(&saved);
    if (FAILED(hr)) return {ExitFailed, "JpegQuality failed with " + HresultToString(hr)};
    img::ClearLastFileError();
    bool written = false;
    if (type->type == kWebp) {
        // Every ITavlen of this program is a CTavlen (see the constructor).
        written = static_cast<CTavlen*>(m_control)->Engine().SaveImageAs(file, "image/webp", quality >= 0 ? quality : saved);
    } else {
        // hr is assigned inside the condition, and only when a quality was given.
        if (quality >= 0 && FAILED(hr = m_control->put_JpegQuality(quality)))
            return {ExitFailed, "JpegQuality failed with " + HresultToString(hr)};
        Bstr name(file);
        VARIANT_BOOL result = VARIANT_FALSE;
        hr = m_control->SaveImage(name.Get(), type->type, &result);
        // Restored before the result of the save is looked at, so a failed save leaves JpegQuality
        // as it was too.
        if (quality >= 0) m_control->put_JpegQuality(saved);
        if (FAILED(hr)) return {ExitFailed, "SaveImage failed with " + HresultToString(hr)};
        written = result != VARIANT_FALSE;
    }
    return written ? Outcome{} : FileFailure(file, "cannot be written");
}

// .open FILE: LoadImage, which stops the script with the reason when the file
// does not load.
Outcome ScriptRunner::RunOpen(const std::string& file) {
    Bstr name(file);
    VARIANT_BOOL result = VARIANT_FALSE;
    img::ClearLastFileError();
    const HRESULT hr = m_control->LoadImage(name.Get(), &result);
    if (FAILED(hr)) return {ExitFailed, "LoadImage failed with " + HresultToString(hr)};
    // A failing HRESULT and a False result are separate cases: only for the second is the file
    // error asked for the reason.
    return result != VARIANT_FALSE ? Outcome{} : FileFailure(file, "cannot be loaded");
}

Outcome ScriptRunner::RunClipboard(const std::string& text, const std::vector<std::string>& words) {
    const std::string bad = "bad arguments for .clipboard: save FILE, dib FILE, bmp FILE, text TEXT, clear, lock or unlock";
    // Returns before the driver is touched. RunDot relies on this when it passes an empty list
    // without having checked for a window.
    if (words.empty()) return {ExitError, bad};
    ui::Clipboard& clip = m_driver->WindowClipboard();
    const std::string& what = words[0];
    // The message is the same whether the script holds the lock or opening failed for another
    // reason.
    const Outcome locked{ExitFailed, "the clipboard cannot be opened (it is locked)"};
    if (what == "lock" || what == "unlock" || what == "clear") {
        if (words.size() != 1) return {ExitError, bad};
        if (what == "lock") {
            if (!m_driver->LockClipboard()) return locked;
        } else if (what == "unlock") {
            m_driver->UnlockClipboard();
        } else if (m_driver->ClipboardLocked() || !clip.Clear()) {
            return locked;
        }
        return {};
    }
    if (what == "text") {
        // Skips ".clipboard" and "text" in the raw statement, because splitting into words would
        // have lost the quotes and the blanks within the text.
        const std::string rest = RestAfterWords(text, 2);
        // ClipboardLocked is asked first, so under the script's own lock the clipboard is not
        // touched at all.
        if (m_driver->ClipboardLocked() || !clip.Put(ui::CF_TEXT, std::vector<std::uint8_t>(rest.begin(), rest.end())))
            return locked;
        return {};
    }
    if (words.size() != 2 || (what != "save" && what != "dib" && what != "bmp")) return {ExitError, bad};
    const std::string& file = words[1];
    if (what == "save") {
        if (m_driver->ClipboardLocked() || !clip.Open()) return locked;
        std::vector<std::uint8_t> dib;
        const bool found = clip.GetData(ui::CF_DIB, dib);
        // Closed before the result is judged, so both outcomes leave the clipboard free for
        // others.
        clip.Close();
        if (!found) return {ExitError, "the clipboard holds no DIB"};
        if (!img::ReplaceFileContents(file, dib.data(), dib.size()))
            return {ExitFailed, file + ": " + img::LastFileError()};
        return {};
    }
    std::vector<std::uint8_t> bytes;
    img::ClearLastFileError();
    if (!img::ReadFileBytes(file, bytes)) {
        const std::string& reason = img::LastFileError();
        return {ExitError, file + ": " + (reason.empty() ? std::string("cannot be read") : reason)};
    }
    if (what == "bmp") {
        // A .bmp begins with a BITMAPFILEHEADER of 14 bytes that starts with BM. What follows it
        // is the packed form that the clipboard takes.
        if (bytes.size() < 14 || bytes[0] != 'B' || bytes[1] != 'M') return {ExitError, file + ": not a .bmp file"};
        bytes.erase(bytes.begin(), bytes.begin() + 14);
    }
    // Runs after the file header is gone, so both forms pass the same check and only the wording
    // differs.
    if (!IsPackedDib(bytes))
        return {ExitError, file + (what == "bmp" ? ": its bitmap is not a DIB with a BITMAPINFOHEADER or larger"
                                                 : ": not a packed DIB (BITMAPINFOHEADER or larger, colours, bits)")};
    if (m_driver->ClipboardLocked() || !clip.Put(ui::CF_DIB, std::move(bytes))) return locked;
    return {};
}

Outcome ScriptRunner::RunDot(const std::string& text) {
    std::vector<std::string> words;
    std::string error;
    // Without a blank find_first_of gives npos and the command is the whole text.
    const std::string command = text.substr(0, text.find_first_of(" \t\r\n\v\f"));
    if (command == ".echo") {
        // 5 is the length of ".echo". The text is printed before any splitting, so quotes appear
        // as written and an unclosed one is no error.
        std::fprintf(m_out, "%s\n", Trim(text.substr(5)).c_str());
        return {};
    }
    const bool known = std::find_if(std::begin(kDotStatements), std::end(kDotStatements), [&](const char* s) {
                           return command == s;
                       }) != std::end(kDotStatements);
    if (!known) {
        const std::string near = NearestMember(command);
        return {ExitError, "unknown statement " + command + (near.empty() ? "" : "; did you mean " + near + "?")};
    }
    // The text of .clipboard text is taken as written, quotes and all.
    const std::string afterCommand = RestAfterWords(text, 1);
    // Compares the raw first word and returns early, so free text with an odd quote does not fail
    // in DotWords.
    if (command == ".clipboard" && afterCommand.substr(0, afterCommand.find_first_of(" \t\r\n\v\f")) == "text") {
        // The shared window check further down is not reached from here, so it is repeated.
        if (!m_driver->HasWindow()) return {ExitError, kNoWindow};
        return RunClipboard(text, {"text"});
    }
    // The command is cut off first, so words[0] is the first argument.
    if (!DotWords(text.substr(command.size()), words, error)) return {ExitError, error};
    const Outcome bad{ExitError, "bad arguments for " + command};
    // Shared by the branches below: width and height, a point, or in a alone the number of ticks.
    int a = 0, b = 0;
    // The file statements need no window.
    if (command == ".save") return RunSave(words);
    if (command == ".open") {
        if (words.size() != 1) return {ExitError, "bad arguments for .open: FILE"};
        return RunOpen(words[0]);
    }
    if (command == ".window") {
        // WM_SIZE carries each side in 16 bits.
        if (words.size() != 2 || !IntWord(words[0], 0, 0xFFFF, &a) || !IntWord(words[1], 0, 0xFFFF, &b))
            return {ExitError, "bad arguments for .window: W H, each 0..65535"};
        return m_driver->Window(a, b);
    }
    // Mouse coordinates are signed 16-bit.
    const bool point = words.size() >= 2 && IntWord(words[0], -32768, 32767, &a) && IntWord(words[1], -32768, 32767, &b);
    // Stays 0 unless the statement is a mouse statement, which is how the second half of the
    // function tells them apart.
    ui::UINT mouse = 0;
    ui::WPARAM buttons = 0;
    if (command == ".lbuttondown" || command == ".rbuttondown" || command == ".lbuttonup") {
        if (words.size() != 2 || !point) return {ExitError, "bad arguments for " + command + ": X Y, each -32768..32767"};
        mouse = command == ".lbuttondown" ? ui::WM_LBUTTONDOWN : command == ".rbuttondown" ? ui::WM_RBUTTONDOWN : ui::WM_LBUTTONUP;
        // The buttons held once the message applies: a press includes its own button, a release
        // has none left.
        buttons = command == ".lbuttondown" ? ui::MK_LBUTTON : command == ".rbuttondown" ? ui::MK_RBUTTON : 0;
    } else if (command == ".mousemove") {
        // point accepts two or more words, so the upper limit and the optional third word are
        // checked here.
        if (!point || words.size() > 3 || (words.size() == 3 && words[2] != "left" && words[2] != "right"))
            return {ExitError, "bad arguments for .mousemove: X Y [left|right], X and Y each -32768..32767"};
        mouse = ui::WM_MOUSEMOVE;
        buttons = words.size() < 3 ? 0 : words[2] == "left" ? ui::MK_LBUTTON : ui::MK_RBUTTON;
    } else if (command == ".timer") {
        // 0 ticks are allowed and do nothing. The upper limit is the largest int, so the cast to
        // unsigned below keeps the value.
        if (words.size() != 1 || !IntWord(words[0], 0, 0x7FFFFFFF, &a)) return {ExitError, "bad arguments for .timer: N, 0 or more"};
    } else if (command == ".drop") {
        if (words.empty()) return {ExitError, "bad arguments for .drop: FILE ..."};
    } else if (command == ".render") {
        if (words.size() != 1) return {ExitError, "bad arguments for .render: FILE"};
    } else if (command == ".paint" || command == ".cursor" || command == ".presents") {
        if (!words.empty()) return bad;
    } else if (command == ".clipboard") {
        // Without arguments the usage is reported even when there is no window; with them the
        // statement waits for the window check like the others.
        if (words.empty()) return RunClipboard(text, words);
    }
    // Arguments are checked above and acted on below, so a bad argument is reported ahead of a
    // missing window. The driver calls that follow depend on this check, since the drivers use
    // their window or site without testing it.
    if (!m_driver->HasWindow()) return {ExitError, kNoWindow};
    if (mouse) {
        m_driver->Mouse(mouse, buttons, a, b);
    } else if (command == ".paint") {
        return m_driver->Paint();
    } else if (command == ".timer") {
        m_driver->Tick(static_cast<unsigned>(a));
    } else if (command == ".drop") {
        return RunDrop(words);
    } else if (command == ".render") {
        return RunRender(words[0]);
    } else if (command == ".cursor") {
        std::fprintf(m_out, "cursor %d %s\n", m_driver->CursorKind(), m_driver->MouseCaptured() ? "captured" : "free");
    } else if (command == ".presents") {
        std::fprintf(m_out, "presents %llu\n", m_driver->PresentCount());
    } else if (command == ".clipboard") {
        return RunClipboard(text, words);
    }
    // Mouse, Tick and the printing statements have no failure to report and end here.
    return {};
}

HRESULT ORV_STDCALL EventPrinter::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) {
    const MemberInfo* event = FindMember(TavlenEvents(), id, MemberKind::Method);
    if (!event) return DISP_E_MEMBERNOTFOUND;
    std::string line = std::string("event ") + event->Name;
    // Null params are taken as an event without arguments.
    const UINT count = params ? params->cArgs : 0;
    // The test lowers k before the body uses it, so the unsigned counter stops at 0 without
    // wrapping. With two arguments rgvarg[1], the first one, is printed first and rgvarg[0]
    // second.
    for (UINT k = count; k-- > 0;) {  // the last argument stands first
        Variant text;
        line += ' ';
        // An argument that does not convert leaves only its blank in the line; the event is still
        // printed and S_OK returned.
        if (SUCCEEDED(ConvertArgument(params->rgvarg[k], VT_BSTR, &text))) line += Utf8FromBstr(text.bstrVal);
    }
    std::fprintf(m_out, "%s\n", line.c_str());
    // Brings the line out at once even when the stream is buffered, so it is not held back until
    // more output arrives.
    std::fflush(m_out);
    return S_OK;
}

void PrintUsage(std::FILE* out) {
    // PrintManPage reuses this text: it cuts everything up to the first blank and trims each line,
    // so the text has to keep starting with "usage: ".
    std::fputs(
        "usage: orvanta [--progid PROGID] [--window WIDTHxHEIGHT] [STATEMENT | --script FILE] ...\n"
        "       orvanta --help [NAME ...]\n"
        "       orvanta --version\n"
        "       orvanta --register LIBRARY | --unregister LIBRARY\n"
        "       orvanta --idl | --man\n",
        out);
}

// The grammar of the statements, the values and the exit statuses (help and man page).
const char* const kHelpBody =
        "\n"
        "orvanta runs statements against one image control, in the order given: each argument is a\n"
        "statement, each --script FILE adds the lines of FILE (- reads standard input; several are allowed).\n"
        "--register and --unregister run the registration of a server library (the control's shared\n"
        "library or DLL) in this system's registry; --idl prints the type library's definition, --man\n"
        "this manual as a roff page.\n"
        "--progid PROGID creates the control through its registration (Orvanta.Tavlen, once --register\n"
        "or regsvr32 has registered it) instead of in this process, and activates it in place in a window\n"
        "of the window system for the window statements.\n"
        "\n"
        "Statements:\n"
        "  Name arg, ...        call a member (arguments separated by commas or blanks)\n"
        "  Name = value         put a property\n"
        "  ? Name [arg, ...]    get a property or call a member and print the result\n"
        "  .echo TEXT           print TEXT\n"
        "  .open FILE           LoadImage FILE; a file that does not load stops the script (status 1)\n"
        "  .save FILE [QUALITY] SaveImage FILE with the type of its extension: .bmp, .jpg/.jpeg, .gif,\n"
        "                       .tif/.tiff, .png, or .webp (Linux; lossless at QUALITY 100); QUALITY\n"
        "                       0..100 for .jpg and .webp, JpegQuality by default (and kept)\n"
        "  # starts a comment, except inside a string\n"
        "The control's window (a headless one, or with --progid the one it is activated in; every\n"
        "statement but .window needs it):\n"
        "  .window W H          first time create the window; size its client area to W x H, then paint it\n"
        "  .paint               paint the window\n"
        "  .lbuttondown X Y  .rbuttondown X Y  .lbuttonup X Y\n"
        "                       a button at client point (X, Y), -32768..32767 (outside when captured)\n"
        "  .mousemove X Y [left|right]\n"
        "                       the pointer moves to (X, Y), with that button held\n"
        "  .timer N             N ticks of 50 ms; they reach the control only while its timer runs\n"
        "  .drop FILE ...       drop these files on the window (as absolute paths)\n"
        "  .render FILE         write what the window shows as a PNG (black where nothing was painted)\n"
        "  .cursor              print \"cursor K captured\" or \"cursor K free\" (K: 0 arrow .. 9 spray)\n"
        "  .presents            print \"presents N\", the frames shown since the window was made\n"
        "  .clipboard save FILE write the clipboard's DIB to FILE (status 2 when it has none)\n"
        "  .clipboard dib FILE  put a packed DIB on the clipboard; bmp FILE: a .bmp without its file header\n"
        "  .clipboard text TEXT | clear | lock | unlock\n"
        "                       put text, empty it; while locked it cannot be opened\n"
        "  --window WxH is a .window W H before the first statement.\n"
        "Values:\n"
        "  integer              decimal, or hexadecimal as 0x... or &H... (32 bits)\n"
        "  double               a number with a point or an exponent: 1.5, 2e-3\n"
        "  colour &HBBGGRR      blue, green, red bytes: &H0000FF is red, &HFFFFFF white\n"
        "  byte 0..255\n"
        "  string               \"text\" (\"\" stands for one \") or 'text' (taken as written, no escapes)\n"
        "  True/False\n"
        "  array                [e1, e2, ...] or Null; @FILE (or @\"FILE\") reads a byte array from a file\n"
        "Exit status:\n"
        "  0 done; 1 a member reported failure (False or Null, unless ? printed it), a locked clipboard or a\n"
        "  file .render or .clipboard save could not write; 2 a statement error\n"
        "  (unknown member or statement, bad argument, no window, unreadable script); 3 not built yet.\n"
        "  No statement runs after one.\n"
        "\n"
        "Members of ITavlen by area; [not built] members stop the script with exit status 3.\n";

void PrintHelp(std::FILE* out) {
    PrintUsage(out);
    std::fputs(kHelpBody, out);
    const auto members = TavlenMembers();
    for (const char* area : MemberAreas()) {
        std::fprintf(out, "\n%s\n", area);
        for (std::size_t k = 0; k < members.size(); ++k) {
            const MemberInfo& m = members[k];
            if (std::strcmp(m.Area, area) != 0) continue;
            // Relies on the two accessors of a property being neighbours in the table; the second
            // is skipped because Signature already covers both. If they stood apart, the property
            // would be listed twice.
            if (k > 0 && m.Kind != MemberKind::Method && SameName(members[k - 1].Name, m.Name)) continue;  // get, then put
            std::fprintf(out, "  %s\n", Signature(m).c_str());
            PrintWrapped(out, m.Description, 6);
        }
    }
    std::fputs("\nEvents of _ITavlenEvents, printed as \"event NAME ARG ...\" when they fire:\n", out);
    for (const MemberInfo& m : TavlenEvents()) {
        std::fprintf(out, "  %s%s\n", m.Name, ParamList(m).c_str());
        PrintWrapped(out, m.Description, 6);
    }
}

namespace {

// Text for roff: backslashes doubled, a leading dot or quote escaped.
std::string Roff(const std::string& text) {
    std::string out;
    for (char c : text) {
        // \e prints a backslash, and \- a minus sign that roff does not treat as a hyphen.
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
    }
    // A line that starts with a dot or a single quote would be read as a roff request. The
    // zero-width \& in front prevents that: .paint becomes \&.paint. Only the start of the text is
    // looked at, so text of several lines has to come through RoffLines.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

void RoffLines(std::FILE* out, const std::string& text) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) std::fprintf(out, "%s\n", Roff(line).c_str());
}

}  // namespace

void PrintManPage(std::FILE* out, const char* version) {
    std::fprintf(out, ".TH ORVANTA 1 \"\" \"orvanta %s\" \"User Commands\"\n", version);
    std::fputs(".SH NAME\norvanta \\- run statements against the Orvanta image control\n.SH SYNOPSIS\n.nf\n", out);
    std::string usage;
    {
        // PrintUsage writes to a stream, so a temporary file catches its text. If none can be
        // made, usage stays empty: find gives npos, npos + 1 is 0, and the synopsis is simply left
        // empty.
        std::FILE* tmp = std::tmpfile();
        if (tmp) {
            PrintUsage(tmp);
            std::rewind(tmp);
            // c is an int so that EOF stays distinct from a byte of value 0xFF.
            for (int c; (c = std::fgetc(tmp)) != EOF;) usage += static_cast<char>(c);
            std::fclose(tmp);
        }
    }
    // The usage without its "usage: " and the indent of its further lines.
    std::istringstream usageLines(usage.substr(usage.find(' ') + 1));
    for (std::string line; std::getline(usageLines, line);) RoffLines(out, Trim(line));
    // .nf turns off filling, so the columns and line breaks of the help text survive until .fi
    // turns it on again.
    std::fputs(".fi\n.SH DESCRIPTION\n.nf\n", out);
    RoffLines(out, kHelpBody);
    std::fputs(".fi\n.SH MEMBERS\n", out);
    const auto members = TavlenMembers();
    for (const char* area : MemberAreas()) {
        std::fprintf(out, ".SS %s\n", Roff(area).c_str());
        for (std::size_t k = 0; k < members.size(); ++k) {
            const MemberInfo& m = members[k];
            if (std::strcmp(m.Area, area) != 0) continue;
            // The same skip of the second accessor as in the full help, with the same need for
            // neighbouring entries.
            if (k > 0 && m.Kind != MemberKind::Method && SameName(members[k - 1].Name, m.Name)) continue;
            // After .TP the next line is the tag and the one after it the indented body. A null
            // description becomes an empty string, because a std::string must not be built from a
            // null pointer.
            std::fprintf(out, ".TP\n.B %s\n%s\n", Roff(Signature(m)).c_str(), Roff(m.Description ? m.Description : "").c_str());
        }
    }
    std::fputs(".SH EVENTS\nPrinted as \"event NAME ARG ...\" when they fire.\n", out);
    for (const MemberInfo& m : TavlenEvents())
        std::fprintf(out, ".TP\n.B %s\n%s\n", Roff(std::string(m.Name) + ParamList(m)).c_str(),
                     Roff(m.Description ? m.Description : "").c_str());
}

bool PrintHelp(std::FILE* out, const std::string& name) {
    // Also the return value, so the caller can tell an unknown name from a printed one.
    bool found = false;
    for (const MemberInfo& m : TavlenMembers()) {
        if (!SameName(m.Name, name)) continue;
        // Uses found instead of the position in the table, so here the accessors need not be
        // neighbours.
        if (m.Kind != MemberKind::Method && found) continue;  // a property is shown once for both accessors
        std::fprintf(out, "DISPID %d  %s %s\n", m.Id, m.Kind == MemberKind::Method ? "method" : "property",
                     Signature(m).c_str());
        PrintWrapped(out, m.Description, 4);
        found = true;
    }
    // Searched even after a member was found, so a name shared by a member and an event prints
    // both.
    for (const MemberInfo& m : TavlenEvents())
        if (SameName(m.Name, name)) {
            std::fprintf(out, "DISPID %d  event %s%s\n", m.Id, m.Name, ParamList(m).c_str());
            PrintWrapped(out, m.Description, 4);
            found = true;
        }
    return found;
}

}  // namespace orv::cli
