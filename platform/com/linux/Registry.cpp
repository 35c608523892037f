// The registry on Linux: HKEY_CLASSES_ROOT kept as a REGEDIT4 text file in the
// user's configuration folder. Keys and value names compare without regard
// to case, as the system's registry does; the file is read when the store is
// opened and written back (atomically) by Flush.
#include "platform/com/Registry.h"

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "platform/imaging/Files.h"

namespace orv::reg {

namespace {

constexpr const char* RootName = "HKEY_CLASSES_ROOT";

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct StoredValue {
    std::string name;  // as written
    bool dword = false;
    std::string text;
};

struct StoredKey {
    std::string path;                           // as written
    std::map<std::string, StoredValue> values;  // by lower-case name
};

std::string Escape(const std::string& s) {
    std::string out;
    for (const char c : s) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out;
}

// A quoted string at s[i] (after its opening quote); i moves past the close.
bool Unquote(const std::string& s, std::size_t& i, std::string& out) {
    out.clear();
    for (; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            out += s[++i];
        } else if (s[i] == '"') {
            ++i;
            return true;
        } else {
            out += s[i];
        }
    }
    return false;
}

class FileStore final : public RegistryStore {
public:
    explicit FileStore(std::string path) : m_path(std::move(path)) {}

    bool Load() {
        std::vector<std::uint8_t> bytes;
        if (!std::filesystem::exists(m_path)) return true;
        if (!img::ReadFileBytes(m_path, bytes, std::size_t{64} << 20)) return false;
        const std::string text(bytes.begin(), bytes.end());
        StoredKey* key = nullptr;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            start = end + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
                std::string path = line.substr(1, line.size() - 2);
                const std::string root = std::string(RootName) + "\\";
                if (path.compare(0, root.size(), root) != 0) {
                    key = nullptr;
                    continue;
                }
                path = path.substr(root.size());
                key = &Ensure(path);
                continue;
            }
            if (!key || line.empty()) continue;
            std::string name;
            std::size_t i = 0;
            if (line[0] == '@') {
                i = 1;
            } else if (line[0] == '"') {
                i = 1;
                if (!Unquote(line, i, name)) continue;
            } else {
                continue;
            }
            if (i >= line.size() || line[i] != '=') continue;
            ++i;
            StoredValue v{name, false, {}};
            if (line.compare(i, 6, "dword:") == 0) {
                v.dword = true;
                v.text = std::to_string(std::strtoul(line.c_str() + i + 6, nullptr, 16));
            } else if (i < line.size() && line[i] == '"') {
                ++i;
                if (!Unquote(line, i, v.text)) continue;
            } else {
                continue;
            }
            key->values[Lower(name)] = v;
        }
        return true;
    }

    bool CreateKey(const std::string& key) override {
        if (key.empty()) return false;
        Ensure(key);
        m_dirty = true;
        return true;
    }
    bool SetString(const std::string& key, const std::string& name, const std::string& value) override {
        Ensure(key).values[Lower(name)] = StoredValue{name, false, value};
        m_dirty = true;
        return true;
    }
    bool SetDword(const std::string& key, const std::string& name, std::uint32_t value) override {
        Ensure(key).values[Lower(name)] = StoredValue{name, true, std::to_string(value)};
        m_dirty = true;
        return true;
    }
    std::optional<std::string> Value(const std::string& key, const std::string& name) const override {
        const auto k = m_keys.find(Lower(key));
        if (k == m_keys.end()) return std::nullopt;
        const auto v = k->second.values.find(Lower(name));
        if (v == k->second.values.end()) return std::nullopt;
        return v->second.text;
    }
    bool DeleteValue(const std::string& key, const std::string& name) override {
        const auto k = m_keys.find(Lower(key));
        if (k != m_keys.end() && k->second.values.erase(Lower(name))) m_dirty = true;
        return true;
    }
    bool KeyExists(const std::string& key) const override { return m_keys.count(Lower(key)) != 0; }
    std::vector<std::string> Subkeys(const std::string& key) const override {
        const std::string prefix = Lower(key) + "\\";
        std::vector<std::string> names;
        for (const auto& [lower, stored] : m_keys) {
            if (lower.compare(0, prefix.size(), prefix) != 0) continue;
            const std::string rest = stored.path.substr(prefix.size());
            if (rest.find('\\') == std::string::npos) names.push_back(rest);
        }
        return names;
    }
    bool DeleteTree(const std::string& key) override {
        const std::string lower = Lower(key), prefix = lower + "\\";
        for (auto it = m_keys.begin(); it != m_keys.end();) {
            if (it->first == lower || it->first.compare(0, prefix.size(), prefix) == 0) {
                it = m_keys.erase(it);
                m_dirty = true;
            } else {
                ++it;
            }
        }
        return true;
    }
    bool Flush() override {
        if (!m_dirty) return true;
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(m_path).parent_path(), ec);
        std::string text = "REGEDIT4\n";
        for (const auto& [lower, key] : m_keys) {
            text += "\n[" + std::string(RootName) + "\\" + key.path + "]\n";
            for (const auto& [lowerName, v] : key.values) {
                text += v.name.empty() ? std::string("@") : "\"" + Escape(v.name) + "\"";
                if (v.dword) {
                    char hex[16];
                    std::snprintf(hex, sizeof hex, "%08lx", std::strtoul(v.text.c_str(), nullptr, 10));
                    text += std::string("=dword:") + hex + "\n";
                } else {
                    text += "=\"" + Escape(v.text) + "\"\n";
                }
            }
        }
        if (!img::ReplaceFileContents(m_path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size()))
            return false;
        m_dirty = false;
        return true;
    }

private:
    // The key and its parents.
    StoredKey& Ensure(const std::string& key) {
        std::size_t at = 0;
        for (;;) {
            const std::size_t sep = key.find('\\', at);
            const std::string part = key.substr(0, sep);
            auto& stored = m_keys[Lower(part)];
            if (stored.path.empty()) stored.path = part;
            if (sep == std::string::npos) return stored;
            at = sep + 1;
        }
    }

    std::string m_path;
    std::map<std::string, StoredKey> m_keys;  // by lower-case path
    bool m_dirty = false;
};

}  // namespace

std::string RegistryFilePath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path base;
    if (config && *config) {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home && *home ? home : ".") / ".config";
    }
    return (base / "orvanta" / "registry.reg").string();
}

std::unique_ptr<RegistryStore> OpenClassesRoot() {
    auto store = std::make_unique<FileStore>(RegistryFilePath());
    if (!store->Load()) return nullptr;
    return store;
}

}  // namespace orv::reg
