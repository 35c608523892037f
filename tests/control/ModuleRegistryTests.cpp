// Registering the library in the Linux registry file and removing it again:
// the keys a host looks the control up by, and nothing of ours left behind.
#include <gtest/gtest.h>

#include <filesystem>

#include "control/ITavlen.h"
#include "control/Module.h"
#include "platform/com/Registry.h"
#include "platform/com/Server.h"
#include "tests/control/ScratchRegistry.h"

namespace orv {
namespace {

using test::ScratchRegistry;

TEST_F(ScratchRegistry, RegisterWritesTheClassAndUnregisterTakesItAway) {
    EXPECT_EQ(reg::RegistryFilePath(), dir.File("orvanta/registry.reg"));
    ASSERT_EQ(DllRegisterServer(), S_OK);
    auto store = reg::OpenClassesRoot();
    ASSERT_NE(store, nullptr);
    const std::string clsid = "CLSID\\" + GuidToString(CLSID_Tavlen);
    EXPECT_EQ(store->Value("Orvanta.Tavlen\\CLSID", ""), GuidToString(CLSID_Tavlen));
    EXPECT_EQ(store->Value("Orvanta.Tavlen\\CurVer", ""), "Orvanta.Tavlen.1");
    EXPECT_EQ(store->Value("Orvanta.Tavlen.1", ""), "Tavlen Class");
    EXPECT_EQ(store->Value(clsid + "\\InprocServer32", ""), server::ThisModulePath());
    EXPECT_EQ(store->Value(clsid + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(store->Value(clsid + "\\MiscStatus\\1", ""), "131473");
    EXPECT_EQ(store->Value(clsid + "\\ToolboxBitmap32", ""), server::ThisModulePath() + ", 102");
    EXPECT_EQ(store->Value(clsid + "\\TypeLib", ""), GuidToString(LIBID_OrvantaLib));
    EXPECT_EQ(store->Value(clsid, "AppID"), GuidToString(APPID_Orvanta));
    EXPECT_EQ(store->Value("AppID\\Orvanta.DLL", "AppID"), GuidToString(APPID_Orvanta));
    EXPECT_TRUE(store->KeyExists(clsid + "\\Control"));
    EXPECT_NE(FileText().find("[HKEY_CLASSES_ROOT\\Orvanta.Tavlen\\CurVer]\n@=\"Orvanta.Tavlen.1\""), std::string::npos);

    // Registering twice is the same as once.
    ASSERT_EQ(DllRegisterServer(), S_OK);
    ASSERT_EQ(DllUnregisterServer(), S_OK);
    store = reg::OpenClassesRoot();
    ASSERT_NE(store, nullptr);
    EXPECT_FALSE(store->KeyExists("Orvanta.Tavlen"));
    EXPECT_FALSE(store->KeyExists("Orvanta.Tavlen.1"));
    EXPECT_FALSE(store->KeyExists(clsid));
    EXPECT_FALSE(store->KeyExists("AppID\\Orvanta.DLL"));
    EXPECT_FALSE(store->KeyExists("AppID\\" + GuidToString(APPID_Orvanta)));
    EXPECT_TRUE(store->Subkeys("CLSID").empty());
}

TEST_F(ScratchRegistry, OtherServersKeysSurviveAndAnUnreadableRegistryFails) {
    {
        auto store = reg::OpenClassesRoot();
        ASSERT_NE(store, nullptr);
        store->SetString("CLSID\\{00000000-0000-0000-0000-000000000001}", "", "Someone Else");
        store->SetString("Someone.Else", "Name With \"Quotes\"", "C:\\path\\x.dll");
        ASSERT_TRUE(store->Flush());
    }
    ASSERT_EQ(DllRegisterServer(), S_OK);
    ASSERT_EQ(DllUnregisterServer(), S_OK);
    auto store = reg::OpenClassesRoot();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->Value("clsid\\{00000000-0000-0000-0000-000000000001}", ""), "Someone Else");  // any case
    EXPECT_EQ(store->Value("Someone.Else", "Name With \"Quotes\""), "C:\\path\\x.dll");

    // A registry path that is a folder cannot be read: registration fails.
    std::filesystem::remove(reg::RegistryFilePath());
    std::filesystem::create_directories(reg::RegistryFilePath());
    EXPECT_EQ(reg::OpenClassesRoot(), nullptr);
    EXPECT_EQ(DllRegisterServer(), SELFREG_E_CLASS);
}

}  // namespace
}  // namespace orv
