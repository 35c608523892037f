#pragma once
// The registry keys an in-process server writes: HKEY_CLASSES_ROOT on Windows
// (the system's own registry), and on Linux a registry of our own kept as a
// REGEDIT4 text file in the user's configuration folder
// ($XDG_CONFIG_HOME/orvanta/registry.reg, ~/.config/orvanta/registry.reg
// without it). Key paths are relative to HKEY_CLASSES_ROOT, separated by
// backslashes; value name "" is the default value. Strings are UTF-8.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/ComTypes.h"

namespace orv::reg {

class RegistryStore {
public:
    virtual ~RegistryStore() = default;
    // Creates the key and any missing parents; true when it exists afterwards.
    virtual bool CreateKey(const std::string& key) = 0;
    virtual bool SetString(const std::string& key, const std::string& name, const std::string& value) = 0;
    virtual bool SetDword(const std::string& key, const std::string& name, std::uint32_t value) = 0;
    // The value as text (a DWORD in decimal); none when key or value is missing.
    virtual std::optional<std::string> Value(const std::string& key, const std::string& name) const = 0;
    virtual bool DeleteValue(const std::string& key, const std::string& name) = 0;
    virtual bool KeyExists(const std::string& key) const = 0;
    virtual std::vector<std::string> Subkeys(const std::string& key) const = 0;
    // Removes the key with everything below it; true when it is gone.
    virtual bool DeleteTree(const std::string& key) = 0;
    // Writes what was changed where the next process will read it.
    virtual bool Flush() = 0;
};

// The classes root of this system's registry, or null when it cannot be
// opened (the Linux file exists but cannot be read).
std::unique_ptr<RegistryStore> OpenClassesRoot();
// Where the Linux registry file lives (empty on Windows).
std::string RegistryFilePath();

}  // namespace orv::reg
