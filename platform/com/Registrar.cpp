// The registry-script registrar: a small parser for the script text and the
// two walks over the parsed keys, one that writes them and one that removes
// them.
#include "platform/com/Registrar.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace orv::reg {

namespace {

struct RegValue {
    bool present = false;
    bool dword = false;
    std::string text;
};

struct Key {
    std::string name;
    bool noRemove = false;
    bool forceRemove = false;
    bool deleteKey = false;
    RegValue value;                                        // the default value
    std::vector<std::pair<std::string, RegValue>> values;  // named values
    std::vector<Key> subkeys;
};

// Replaces %NAME% and %%; false for a name that is not given or an open %.
bool Substitute(const std::string& in, const Variables& vars, std::string& out, std::string& error) {
    out.clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        const std::size_t end = in.find('%', i + 1);
        if (end == std::string::npos) {
            error = "a % without its closing %";
            return false;
        }
        const std::string name = in.substr(i + 1, end - i - 1);
        if (name.empty()) {
            out += '%';
        } else {
            const auto it = vars.find(name);
            if (it == vars.end()) {
                error = "no value for %" + name + "%";
                return false;
            }
            out += it->second;
        }
        i = end;
    }
    return true;
}

class Parser {
public:
    explicit Parser(const std::string& text) : m_text(text) {}

    bool Parse(std::vector<Key>& roots, std::string& error) {
        for (;;) {
            std::string word;
            bool quoted = false;
            if (!Next(word, quoted)) break;
            if (quoted || (word != "HKCR" && word != "HKEY_CLASSES_ROOT")) return Fail("only HKCR is a root", error);
            Key root;
            root.name.clear();
            root.noRemove = true;
            if (!Expect("{", error) || !Body(root, error)) return false;
            roots.push_back(std::move(root));
        }
        if (!m_error.empty()) return Fail(m_error, error);
        return true;
    }

private:
    bool Fail(const std::string& why, std::string& error) {
        error = why + " (line " + std::to_string(Line()) + ")";
        return false;
    }
    int Line() const {
        int line = 1;
        for (std::size_t i = 0; i < m_pos && i < m_text.size(); ++i) line += m_text[i] == '\n';
        return line;
    }

    // The next token: a bare word, a quoted string, or one of = { }.
    bool Next(std::string& token, bool& quoted) {
        quoted = false;
        token.clear();
        while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos]))) ++m_pos;
        if (m_pos >= m_text.size()) return false;
        const char c = m_text[m_pos];
        // A bare GUID ({...} with no blank after the brace) is a key name.
        if (c == '{' && m_pos + 1 < m_text.size() && !std::isspace(static_cast<unsigned char>(m_text[m_pos + 1]))) {
            const std::size_t close = m_text.find('}', m_pos);
            if (close != std::string::npos) {
                token = m_text.substr(m_pos, close + 1 - m_pos);
                m_pos = close + 1;
                return true;
            }
        }
        if (c == '=' || c == '{' || c == '}') {
            token = c;
            ++m_pos;
            return true;
        }
        if (c == '\'') {
            quoted = true;
            for (++m_pos; m_pos < m_text.size(); ++m_pos) {
                if (m_text[m_pos] == '\'') {
                    if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '\'') {
                        token += '\'';
                        ++m_pos;
                        continue;
                    }
                    ++m_pos;
                    return true;
                }
                token += m_text[m_pos];
            }
            m_error = "a quoted string without its end";
            return false;
        }
        while (m_pos < m_text.size() && !std::isspace(static_cast<unsigned char>(m_text[m_pos])) &&
               m_text[m_pos] != '=' && m_text[m_pos] != '{' && m_text[m_pos] != '}' && m_text[m_pos] != '\'')
            token += m_text[m_pos++];
        return true;
    }
    bool Peek(std::string& token, bool& quoted) {
        const std::size_t at = m_pos;
        const bool got = Next(token, quoted);
        m_pos = at;
        return got;
    }
    bool Expect(const char* what, std::string& error) {
        std::string t;
        bool q = false;
        if (!Next(t, q) || q || t != what) return Fail(std::string("expected ") + what, error);
        return true;
    }

    // `= s 'text'` or `= d 'number'` after the '=' was read.
    bool Value(RegValue& v, std::string& error) {
        std::string type, text;
        bool q = false;
        if (!Next(type, q) || q || (type != "s" && type != "d")) return Fail("a value is s 'text' or d 'number'", error);
        if (!Next(text, q)) return Fail("a value without its text", error);
        v.present = true;
        v.dword = type == "d";
        v.text = text;
        if (v.dword) {
            char* end = nullptr;
            const unsigned long long n = std::strtoull(text.c_str(), &end, 0);
            if (text.empty() || *end || n > 0xFFFFFFFFull) return Fail("a d value is a 32-bit number", error);
        }
        return true;
    }

    // Keys and named values up to the closing brace.
    bool Body(Key& parent, std::string& error) {
        for (;;) {
            std::string t;
            bool q = false;
            if (!Next(t, q)) return Fail("a block without its }", error);
            if (!q && t == "}") return true;
            if (!q && t == "val") {
                std::string name;
                if (!Next(name, q) || (!q && (name == "=" || name == "{" || name == "}")))
                    return Fail("val without a name", error);
                RegValue v;
                if (!Expect("=", error) || !Value(v, error)) return false;
                parent.values.emplace_back(name, v);
                continue;
            }
            Key key;
            while (!q && (t == "NoRemove" || t == "ForceRemove" || t == "Delete")) {
                (t == "NoRemove" ? key.noRemove : t == "ForceRemove" ? key.forceRemove : key.deleteKey) = true;
                if (!Next(t, q)) return Fail("a key without its name", error);
            }
            if (!q && (t == "=" || t == "{" || t == "}")) return Fail("a key without its name", error);
            key.name = t;
            std::string look;
            bool lq = false;
            if (Peek(look, lq) && !lq && look == "=") {
                Next(look, lq);
                if (!Value(key.value, error)) return false;
            }
            if (Peek(look, lq) && !lq && look == "{") {
                Next(look, lq);
                if (!Body(key, error)) return false;
            }
            parent.subkeys.push_back(std::move(key));
        }
    }

    const std::string& m_text;
    std::size_t m_pos = 0;
    std::string m_error;
};

std::string Join(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + "\\" + name;
}

bool Put(RegistryStore& store, const std::string& key, const std::string& name, const RegValue& v) {
    if (v.dword) return store.SetDword(key, name, static_cast<std::uint32_t>(std::strtoull(v.text.c_str(), nullptr, 0)));
    return store.SetString(key, name, v.text);
}

bool Register(const Key& parent, const std::string& parentPath, RegistryStore& store, std::string& error) {
    for (const auto& [name, value] : parent.values) {
        if (!Put(store, parentPath, name, value)) {
            error = "cannot set " + Join(parentPath, name);
            return false;
        }
    }
    for (const Key& key : parent.subkeys) {
        const std::string path = Join(parentPath, key.name);
        if (key.deleteKey) {
            store.DeleteTree(path);
            continue;
        }
        if (key.forceRemove && !store.DeleteTree(path)) {
            error = "cannot remove " + path;
            return false;
        }
        if (!store.CreateKey(path) || (key.value.present && !Put(store, path, "", key.value))) {
            error = "cannot write " + path;
            return false;
        }
        if (!Register(key, path, store, error)) return false;
    }
    return true;
}

void Unregister(const Key& parent, const std::string& parentPath, RegistryStore& store) {
    for (const Key& key : parent.subkeys) {
        const std::string path = Join(parentPath, key.name);
        if (key.deleteKey || !store.KeyExists(path)) continue;
        if (key.forceRemove) {
            store.DeleteTree(path);
            continue;
        }
        Unregister(key, path, store);
        if (!key.noRemove && store.Subkeys(path).empty()) store.DeleteTree(path);
    }
    // The named values of a key that stays.
    for (const auto& [name, value] : parent.values) store.DeleteValue(parentPath, name);
}

}  // namespace

bool RunRegistryScript(const std::string& script, const Variables& variables, bool registering, RegistryStore& store,
                       std::string* error) {
    std::string why, text;
    std::vector<Key> roots;
    bool ok = Substitute(script, variables, text, why) && Parser(text).Parse(roots, why);
    if (ok) {
        if (registering) {
            for (const Key& root : roots) {
                if (!Register(root, "", store, why)) {
                    ok = false;
                    break;
                }
            }
            // Half a registration is worse than none.
            if (!ok)
                for (const Key& root : roots) Unregister(root, "", store);
        } else {
            for (const Key& root : roots) Unregister(root, "", store);
        }
        if (!store.Flush() && ok) {
            ok = false;
            why = "cannot save the registry";
        }
    }
    if (!ok && error) *error = why;
    return ok;
}

}  // namespace orv::reg
