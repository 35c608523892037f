// The registrar against a registry held in memory: what registering writes,
// what unregistering removes (NoRemove, ForceRemove, keys other servers
// share), variables, and scripts that cannot run.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/com/Registrar.h"

namespace orv {
namespace {

// Keys by path, values by (key, name); case is kept as given (the scripts
// here use one spelling per key).
class MemoryStore final : public reg::RegistryStore {
public:
    bool CreateKey(const std::string& key) override {
        if (failCreate == key) return false;
        for (std::size_t at = key.find('\\'); at != std::string::npos; at = key.find('\\', at + 1))
            keys.insert(key.substr(0, at));
        keys.insert(key);
        return true;
    }
    bool SetString(const std::string& key, const std::string& name, const std::string& value) override {
        CreateKey(key);
        values[{key, name}] = value;
        return true;
    }
    bool SetDword(const std::string& key, const std::string& name, std::uint32_t value) override {
        return SetString(key, name, "dword " + std::to_string(value));
    }
    std::optional<std::string> Value(const std::string& key, const std::string& name) const override {
        const auto it = values.find({key, name});
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
    bool DeleteValue(const std::string& key, const std::string& name) override {
        values.erase({key, name});
        return true;
    }
    bool KeyExists(const std::string& key) const override { return keys.count(key) != 0; }
    std::vector<std::string> Subkeys(const std::string& key) const override {
        std::vector<std::string> out;
        for (const std::string& k : keys)
            if (k.size() > key.size() + 1 && k.compare(0, key.size() + 1, key + "\\") == 0 &&
                k.find('\\', key.size() + 1) == std::string::npos)
                out.push_back(k.substr(key.size() + 1));
        return out;
    }
    bool DeleteTree(const std::string& key) override {
        for (auto it = keys.begin(); it != keys.end();)
            it = (*it == key || it->compare(0, key.size() + 1, key + "\\") == 0) ? keys.erase(it) : std::next(it);
        for (auto it = values.begin(); it != values.end();)
            it = (it->first.first == key || it->first.first.compare(0, key.size() + 1, key + "\\") == 0)
                     ? values.erase(it)
                     : std::next(it);
        return true;
    }
    bool Flush() override {
        ++flushes;
        return true;
    }

    std::set<std::string> keys;
    std::map<std::pair<std::string, std::string>, std::string> values;
    std::string failCreate;
    int flushes = 0;
};

constexpr const char* Script = R"(
HKCR
{
    Demo.Thing = s 'Thing Class'
    {
        CLSID = s '%CLSID%'
    }
    NoRemove CLSID
    {
        ForceRemove %CLSID% = s 'Thing Class'
        {
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Apartment'
            }
            'It''s quoted' = d '42'
            ForceRemove Programmable
        }
    }
    NoRemove Shared
    {
        val Mine = s 'x'
    }
}
)";

const reg::Variables Vars = {{"CLSID", "{1234}"}, {"MODULE", "/lib/demo.so"}};

TEST(Registrar, RegisteringWritesEveryKeyAndValue) {
    MemoryStore store;
    std::string error;
    ASSERT_TRUE(reg::RunRegistryScript(Script, Vars, true, store, &error)) << error;
    EXPECT_EQ(store.Value("Demo.Thing", ""), "Thing Class");
    EXPECT_EQ(store.Value("Demo.Thing\\CLSID", ""), "{1234}");
    EXPECT_EQ(store.Value("CLSID\\{1234}\\InprocServer32", ""), "/lib/demo.so");
    EXPECT_EQ(store.Value("CLSID\\{1234}\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(store.Value("CLSID\\{1234}\\It's quoted", ""), "dword 42");
    EXPECT_TRUE(store.KeyExists("CLSID\\{1234}\\Programmable"));
    EXPECT_EQ(store.Value("Shared", "Mine"), "x");
    EXPECT_GE(store.flushes, 1);
}

TEST(Registrar, UnregisteringRemovesWhatWasWrittenAndKeepsWhatOthersShare) {
    MemoryStore store;
    store.SetString("CLSID\\{other}", "", "another server");
    store.SetString("Shared", "Theirs", "y");
    ASSERT_TRUE(reg::RunRegistryScript(Script, Vars, true, store));
    // Something of another program inside a key of ours that is not forced.
    store.SetString("Demo.Thing\\Extra", "", "kept");
    ASSERT_TRUE(reg::RunRegistryScript(Script, Vars, false, store));
    EXPECT_FALSE(store.KeyExists("CLSID\\{1234}"));         // ForceRemove: the whole tree
    EXPECT_TRUE(store.KeyExists("CLSID"));                  // NoRemove
    EXPECT_EQ(store.Value("CLSID\\{other}", ""), "another server");
    EXPECT_TRUE(store.KeyExists("Shared"));
    EXPECT_FALSE(store.Value("Shared", "Mine").has_value());  // our value goes, the key stays
    EXPECT_EQ(store.Value("Shared", "Theirs"), "y");
    EXPECT_TRUE(store.KeyExists("Demo.Thing"));  // a subkey remains, so the key stays
    EXPECT_FALSE(store.KeyExists("Demo.Thing\\CLSID"));
    EXPECT_TRUE(store.KeyExists("Demo.Thing\\Extra"));
}

TEST(Registrar, ForceRemoveClearsOldContentsBeforeRegistering) {
    MemoryStore store;
    store.SetString("CLSID\\{1234}\\Stale", "", "old");
    ASSERT_TRUE(reg::RunRegistryScript(Script, Vars, true, store));
    EXPECT_FALSE(store.KeyExists("CLSID\\{1234}\\Stale"));
}

TEST(Registrar, ScriptsThatCannotRunChangeNothing) {
    struct Case {
        const char* name;
        std::string script;
        reg::Variables vars;
    };
    const std::vector<Case> cases = {
        {"unknown variable", Script, {{"CLSID", "{1234}"}}},
        {"open percent", "HKCR { Key = s '%MODULE' }", Vars},
        {"other root", "HKLM { Key = s 'x' }", Vars},
        {"missing brace", "HKCR { Key { Sub = s 'x' }", Vars},
        {"open quote", "HKCR { 'Key = s 'x' }", Vars},
        {"bad value type", "HKCR { Key = q 'x' }", Vars},
        {"dword not a number", "HKCR { Key = d 'ten' }", Vars},
        {"val without name", "HKCR { Key { val = s 'x' } }", Vars},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        MemoryStore store;
        std::string error;
        EXPECT_FALSE(reg::RunRegistryScript(k.script, k.vars, true, store, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(store.keys.empty());
    }
}

TEST(Registrar, AFailureHalfWayTakesTheRegistrationBack) {
    MemoryStore store;
    store.failCreate = "CLSID\\{1234}\\InprocServer32";
    std::string error;
    EXPECT_FALSE(reg::RunRegistryScript(Script, Vars, true, store, &error));
    EXPECT_NE(error.find("InprocServer32"), std::string::npos);
    EXPECT_FALSE(store.KeyExists("Demo.Thing"));
    EXPECT_FALSE(store.KeyExists("CLSID\\{1234}"));
}

}  // namespace
}  // namespace orv
