// The registry on Windows: HKEY_CLASSES_ROOT of the system's registry.
#include "platform/com/Registry.h"

#include "platform/crt/windows/Win32.h"

#include <cstring>

#include "platform/imaging/windows/Gdiplus.h"

namespace orv::reg {

namespace {

using img::win::Utf8;
using img::win::Wide;

class SystemStore final : public RegistryStore {
public:
    bool CreateKey(const std::string& key) override {
        HKEY h = nullptr;
        if (RegCreateKeyExW(HKEY_CLASSES_ROOT, Wide(key).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr) !=
            ERROR_SUCCESS)
            return false;
        RegCloseKey(h);
        return true;
    }
    bool SetString(const std::string& key, const std::string& name, const std::string& value) override {
        const std::wstring text = Wide(value);
        return Set(key, name, REG_SZ, reinterpret_cast<const ::BYTE*>(text.c_str()),
                   static_cast<::DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    bool SetDword(const std::string& key, const std::string& name, std::uint32_t value) override {
        const ::DWORD v = value;
        return Set(key, name, REG_DWORD, reinterpret_cast<const ::BYTE*>(&v), sizeof v);
    }
    std::optional<std::string> Value(const std::string& key, const std::string& name) const override {
        HKEY h = nullptr;
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, Wide(key).c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return std::nullopt;
        ::DWORD type = 0, size = 0;
        const std::wstring valueName = Wide(name);
        std::optional<std::string> out;
        if (RegQueryValueExW(h, valueName.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
            std::wstring buffer(size / sizeof(wchar_t) + 1, L'\0');
            if (RegQueryValueExW(h, valueName.c_str(), nullptr, &type, reinterpret_cast<::BYTE*>(buffer.data()), &size) ==
                ERROR_SUCCESS) {
                if (type == REG_DWORD && size == sizeof(::DWORD)) {
                    ::DWORD v = 0;
                    std::memcpy(&v, buffer.data(), sizeof v);
                    out = std::to_string(v);
                } else if (type == REG_SZ || type == REG_EXPAND_SZ) {
                    out = Utf8(buffer.c_str());
                }
            }
        }
        RegCloseKey(h);
        return out;
    }
    bool DeleteValue(const std::string& key, const std::string& name) override {
        HKEY h = nullptr;
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, Wide(key).c_str(), 0, KEY_WRITE, &h) != ERROR_SUCCESS) return true;
        const LONG r = RegDeleteValueW(h, Wide(name).c_str());
        RegCloseKey(h);
        return r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND;
    }
    bool KeyExists(const std::string& key) const override {
        HKEY h = nullptr;
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, Wide(key).c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
        RegCloseKey(h);
        return true;
    }
    std::vector<std::string> Subkeys(const std::string& key) const override {
        std::vector<std::string> names;
        HKEY h = nullptr;
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, Wide(key).c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return names;
        wchar_t name[256];
        for (::DWORD i = 0;; ++i) {
            ::DWORD length = 256;
            if (RegEnumKeyExW(h, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            names.push_back(Utf8(name, static_cast<int>(length)));
        }
        RegCloseKey(h);
        return names;
    }
    bool DeleteTree(const std::string& key) override {
        const LONG r = RegDeleteTreeW(HKEY_CLASSES_ROOT, Wide(key).c_str());
        if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND) return false;
        // RegDeleteTree empties the key; the key itself goes last.
        const LONG d = RegDeleteKeyW(HKEY_CLASSES_ROOT, Wide(key).c_str());
        return d == ERROR_SUCCESS || d == ERROR_FILE_NOT_FOUND;
    }
    bool Flush() override { return true; }

private:
    bool Set(const std::string& key, const std::string& name, ::DWORD type, const ::BYTE* data, ::DWORD size) {
        HKEY h = nullptr;
        if (RegCreateKeyExW(HKEY_CLASSES_ROOT, Wide(key).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr) !=
            ERROR_SUCCESS)
            return false;
        const LONG r = RegSetValueExW(h, Wide(name).c_str(), 0, type, data, size);
        RegCloseKey(h);
        return r == ERROR_SUCCESS;
    }
};

}  // namespace

std::string RegistryFilePath() { return {}; }

std::unique_ptr<RegistryStore> OpenClassesRoot() { return std::make_unique<SystemStore>(); }

}  // namespace orv::reg
