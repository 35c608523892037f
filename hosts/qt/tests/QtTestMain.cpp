// The Qt tests' program. It needs an X display: without one it runs itself
// again under xvfb-run (OwnDisplay.h). With --clipboard-helper it is
// instead "another program" for the clipboard tests (QtTestSupport.h).
#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstring>

#include "hosts/qt/OwnDisplay.h"
#include "hosts/qt/tests/QtTestSupport.h"

// The sanitizer build's leak check: libdbus keeps a buffer of the session
// connection Qt opens at start-up until the process ends. This list takes
// the place of the library's own (platform/imaging/linux/Text.cpp), so it
// repeats fontconfig's entry, which text drawn with pango needs.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0) listing = true;
    if (!listing) orv::qt::RunOnOwnDisplayIfNone(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "--clipboard-helper") == 0) {
        QApplication app(argc, argv);
        return orv::qt::test::RunClipboardHelper(argc - 2, argv + 2);
    }
    if (listing) {
        testing::InitGoogleTest(&argc, argv);
        return RUN_ALL_TESTS();
    }
    // Settings such as the studio's recent files go to a test folder.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
