// Creating the control by its ProgID on Linux, the way a host that does not
// link it creates it: after the library registered itself the registry file
// leads from the name to the library and its class factory; each broken link
// of that chain fails with its own HRESULT and a message that names it.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <string>

#include "control/ITavlen.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Registry.h"
#include "platform/com/Server.h"
#include "tests/control/ScratchRegistry.h"

#ifndef ORVANTA_LIBRARY
#error "ORVANTA_LIBRARY must name the built shared library"
#endif

namespace orv {
namespace {

class CreateByProgId : public test::ScratchRegistry {
protected:
    // What `orvanta --register` does: the library's own registration.
    void Register() {
        std::string error;
        ASSERT_EQ(server::CallServerExport(ORVANTA_LIBRARY, "DllRegisterServer", error), S_OK) << error;
    }
    // A class of our own whose server is the given file.
    void RegisterClass(const std::string& progId, const std::string& clsid, const std::string& server) {
        auto store = reg::OpenClassesRoot();
        ASSERT_NE(store, nullptr);
        ASSERT_TRUE(store->SetString(progId + "\\CLSID", "", clsid));
        ASSERT_TRUE(store->SetString("CLSID\\" + clsid + "\\InprocServer32", "", server));
        ASSERT_TRUE(store->Flush());
    }
    void SetValue(const std::string& key, const std::string& value) {
        auto store = reg::OpenClassesRoot();
        ASSERT_NE(store, nullptr);
        ASSERT_TRUE(store->SetString(key, "", value));
        ASSERT_TRUE(store->Flush());
    }
};

// A shared library that is certainly there and is no COM server.
std::string LibraryWithoutTheExport() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&png_access_version_number), &info) || !info.dli_fname) return {};
    return info.dli_fname;
}

TEST_F(CreateByProgId, TheRegisteredLibraryMakesAControlThatAnswers) {
    Register();
    // The version-independent name, the versioned one, and either in another
    // case (registry names ignore case).
    for (const char* name : {"Orvanta.Tavlen", "Orvanta.Tavlen.1", "oRVANTA.tAVLEN"}) {
        SCOPED_TRACE(name);
        ComPtr<ITavlen> control;
        std::string error;
        ASSERT_EQ(server::CreateInstanceByProgId(name, IID_ITavlen, control.OutVoid(), &error), S_OK) << error;
        ASSERT_TRUE(control);
        ASSERT_EQ(control->NewImage(7, 5), S_OK);
        LONG width = 0;
        ASSERT_EQ(control->get_ImageWidth(&width), S_OK);
        EXPECT_EQ(width, 7);
        // Late-bound, as the scripting host calls it.
        std::u16string member = u"ImageHeight";
        LPOLESTR names[] = {member.data()};
        DISPID id = DISPID_UNKNOWN;
        ASSERT_EQ(control->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        Variant height;
        ASSERT_EQ(control->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &height, nullptr, nullptr), S_OK);
        EXPECT_EQ(height.vt, VT_I4);
        EXPECT_EQ(height.lVal, 5);
    }
    // Any interface of the object can be asked for; one it lacks is the factory's answer.
    ComPtr<IUnknown> unknown;
    EXPECT_EQ(server::CreateInstanceByProgId("Orvanta.Tavlen", IID_IUnknown, unknown.OutVoid()), S_OK);
    EXPECT_TRUE(unknown);
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(server::CreateInstanceByProgId("Orvanta.Tavlen", IID_IClassFactory, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(server::CreateInstanceByProgId("Orvanta.Tavlen", IID_ITavlen, nullptr), E_POINTER);
}

// A ProgID without a CLSID of its own names its current version; the chain
// is followed a few steps and a loop ends in an error.
TEST_F(CreateByProgId, CurVerLeadsToTheCurrentVersion) {
    Register();
    SetValue("Orvanta.Alias\\CurVer", "Orvanta.Tavlen.1");
    SetValue("Orvanta.Alias2\\CurVer", "Orvanta.Alias");
    ComPtr<ITavlen> control;
    std::string error;
    ASSERT_EQ(server::CreateInstanceByProgId("Orvanta.Alias2", IID_ITavlen, control.OutVoid(), &error), S_OK) << error;
    EXPECT_TRUE(control);

    SetValue("Loop.A\\CurVer", "Loop.B");
    SetValue("Loop.B\\CurVer", "Loop.A");
    EXPECT_EQ(server::CreateInstanceByProgId("Loop.A", IID_ITavlen, control.OutVoid(), &error), REGDB_E_CLASSNOTREG);
    EXPECT_NE(error.find("Loop.A"), std::string::npos) << error;
    EXPECT_NE(error.find("CurVer"), std::string::npos) << error;
    SetValue("Dangling\\CurVer", "Nowhere.1");
    EXPECT_EQ(server::CreateInstanceByProgId("Dangling", IID_ITavlen, control.OutVoid(), &error), REGDB_E_CLASSNOTREG);
    EXPECT_NE(error.find("Nowhere.1"), std::string::npos) << error;
}

TEST_F(CreateByProgId, EachBrokenLinkHasItsError) {
    Register();
    const std::string missing = dir.File("gone/libNothing.so");
    const std::string plain = LibraryWithoutTheExport();
    ASSERT_FALSE(plain.empty());
    // The control's library, asked for a class it does not serve.
    const std::string otherClass = "{00000000-1111-2222-3333-444444444444}";
    RegisterClass("Test.Missing", "{0A000000-0000-0000-0000-000000000001}", missing);
    RegisterClass("Test.Plain", "{0A000000-0000-0000-0000-000000000002}", plain);
    RegisterClass("Test.Other", otherClass, ORVANTA_LIBRARY);
    RegisterClass("Test.BadClsid", "not-a-guid", ORVANTA_LIBRARY);
    SetValue("Test.NoServer\\CLSID", "{0A000000-0000-0000-0000-000000000003}");
    SetValue("CLSID\\{0A000000-0000-0000-0000-000000000003}", "A class without a server");

    struct Case {
        const char* progId;
        HRESULT expected;
        std::string named;  // a part of the message
    };
    const Case cases[] = {
        {"Nosuch.Thing", REGDB_E_CLASSNOTREG, "Nosuch.Thing"},
        {"", REGDB_E_CLASSNOTREG, "is not a ProgID"},
        {"Orvanta.Tavlen\\CLSID", REGDB_E_CLASSNOTREG, "is not a ProgID"},
        {"Test.NoServer", REGDB_E_CLASSNOTREG, "{0A000000-0000-0000-0000-000000000003}"},
        {"Test.BadClsid", REGDB_E_CLASSNOTREG, "not-a-guid"},
        {"Test.Missing", CO_E_DLLNOTFOUND, missing},
        {"Test.Plain", CO_E_ERRORINDLL, "DllGetClassObject"},
        {"Test.Other", CLASS_E_CLASSNOTAVAILABLE, otherClass},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progId);
        void* object = reinterpret_cast<void*>(1);
        std::string error;
        EXPECT_EQ(server::CreateInstanceByProgId(c.progId, IID_ITavlen, &object, &error), c.expected);
        EXPECT_EQ(object, nullptr);
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
    }
    // A library that could not be loaded is tried again once the file is there.
    std::error_code ec;
    std::filesystem::create_directories(dir.File("gone"), ec);
    std::filesystem::copy_file(plain, missing, ec);
    ASSERT_FALSE(ec) << ec.message();
    void* object = nullptr;
    std::string error;
    EXPECT_EQ(server::CreateInstanceByProgId("Test.Missing", IID_ITavlen, &object, &error), CO_E_ERRORINDLL) << error;
}

TEST_F(CreateByProgId, AfterUnregisteringTheNameIsUnknownAndAnUnreadableRegistryFails) {
    Register();
    std::string error;
    ASSERT_EQ(server::CallServerExport(ORVANTA_LIBRARY, "DllUnregisterServer", error), S_OK) << error;
    void* object = nullptr;
    EXPECT_EQ(server::CreateInstanceByProgId("Orvanta.Tavlen", IID_ITavlen, &object, &error), REGDB_E_CLASSNOTREG);
    EXPECT_NE(error.find("Orvanta.Tavlen"), std::string::npos) << error;
    EXPECT_NE(error.find(reg::RegistryFilePath()), std::string::npos) << error;

    std::filesystem::remove(reg::RegistryFilePath());
    std::filesystem::create_directories(reg::RegistryFilePath());
    EXPECT_EQ(server::CreateInstanceByProgId("Orvanta.Tavlen", IID_ITavlen, &object, &error), REGDB_E_READREGDB);
    EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
}

}  // namespace
}  // namespace orv
