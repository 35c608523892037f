// The built `orvanta` program run as a user runs it: its failures with their
// messages and exit codes in one table, then the options, the order of
// statements and scripts, and file names the way a shell hands them over.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/TempDir.h"

#ifndef ORVANTA_CLI
#error "ORVANTA_CLI must name the built orvanta program"
#endif

extern char** environ;

namespace orv {
namespace {

struct Transcript {
    int code = -1;
    std::string out, err;
};

std::string ReadText(const std::string& path) {
    const std::vector<std::uint8_t> b = test::ReadBytes(path);
    return std::string(b.begin(), b.end());
}

// The program under test: the one built with these tests, unless
// ORVANTA_CLI_UNDER_TEST names another build (an older one, to compare).
const char* Program() {
    const char* other = std::getenv("ORVANTA_CLI_UNDER_TEST");
    return other && *other ? other : ORVANTA_CLI;
}

// Runs orvanta with args in dir, standard input from the given text; gives
// up (and fails) after 20 seconds, so a program that blocks cannot hang the suite.
Transcript Orvanta(const test::TempDir& dir, const std::vector<std::string>& args, const std::string& input = "") {
    const std::string in = dir.File(".stdin"), out = dir.File(".stdout"), err = dir.File(".stderr");
    test::WriteBytes(in, std::vector<std::uint8_t>(input.begin(), input.end()));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, dir.Path().c_str());
    std::vector<std::string> all{Program()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    Transcript r;
    const int spawned = posix_spawn(&pid, Program(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << Program();
        return r;
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "orvanta did not finish";
            return r;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = ReadText(out);
    r.err = ReadText(err);
    return r;
}

// Each failure: what the user typed (with the files it needs), the exit
// code and the whole of standard error. A message that carries a reason only
// the platform knows (why a load failed) is matched up to that reason.
struct Failure {
    const char* what;
    std::vector<std::string> args;
    int code;
    const char* err;  // regular expression for the whole of standard error
    std::function<void(const test::TempDir&)> setUp = nullptr;
    const char* input = "";
};

void MakeDir(const test::TempDir& d) { std::filesystem::create_directory(d.File("sub")); }

void WriteScript(const test::TempDir& d, const char* name, const char* text) {
    test::WriteBytes(d.File(name), std::vector<std::uint8_t>(text, text + std::strlen(text)));
}

TEST(CommandLine, FailuresTheirMessagesAndExitCodes) {
    const Failure table[] = {
        // Nothing to do, and option mistakes.
        {"no arguments", {}, 2, "orvanta: nothing to do: give statements or --script FILE\nusage: orvanta [^]*"},
        {"unknown option", {"--frobnicate"}, 2, "orvanta: unknown option --frobnicate\nusage: [^]*"},
        {"--script without a name", {"--script"}, 2, "orvanta: --script needs a file name \\(- for standard input\\)\nusage: [^]*"},
        {"--window with a zero side", {"--window", "0x5", ".echo not reached"}, 2,
         "orvanta: --window needs WIDTHxHEIGHT, each 1..65535, for example 640x480\nusage: [^]*"},
        {"--window too wide for WM_SIZE", {"--window", "65536x5"}, 2, "orvanta: --window needs WIDTHxHEIGHT, [^]*"},
        {"--window without a size", {"--window"}, 2, "orvanta: --window needs WIDTHxHEIGHT\nusage: [^]*"},
        {"--progid without a name", {"--progid"}, 2, "orvanta: --progid needs a ProgID, for example Orvanta.Tavlen\nusage: [^]*"},
        {"--progid with an empty name", {"--progid", "", ".echo not reached"}, 2, "orvanta: --progid needs a ProgID, [^]*"},
        {"--register without a library", {"--register"}, 2, "orvanta: --register needs the path of the library\nusage: [^]*"},
        {"--register of no library", {"--register", "nosuch.so"}, 1,
         "orvanta: registering nosuch.so failed: [^\n]*nosuch.so[^\n]*\n"},
        {"--unregister of a library without the exports", {"--unregister", "plain.so"}, 1,
         "orvanta: unregistering plain.so failed: [^\n]+\n",
         [](const test::TempDir& d) { WriteScript(d, "plain.so", "not a library\n"); }},
        // A locked clipboard refuses to open: status 1.
        {"locked clipboard", {"--window", "4x4", ".clipboard lock", ".clipboard clear", ".echo not reached"}, 1,
         "orvanta: .clipboard clear: the clipboard cannot be opened \\(it is locked\\)\n"},
        {"--help for an unknown name", {"--help", "Sharpn"}, 2,
         "orvanta: no member or event named Sharpn; did you mean Sharpen\\?\n"},
        // A member that reports failure stops the script with status 1.
        {"failed load", {"LoadImage \"nosuch.png\"", ".echo not reached"}, 1, "orvanta: LoadImage \"nosuch.png\": [^\n]+\n"},
        {"failed save without an image", {"SaveImage \"card.png\", 4", ".echo not reached"}, 1,
         "orvanta: SaveImage \"card.png\", 4: [^\n]+\n"},
        {"failed save of an unknown type", {"NewImage 4 4", "SaveImage \"card.png\", 5"}, 1,
         "orvanta: SaveImage \"card.png\", 5: [^\n]+\n"},
        {"null array", {"GetImageArray"}, 1, "orvanta: GetImageArray: failed \\(returned Null\\)\n"},
        {"failure in a script names its line", {"--script", "s.txt"}, 1,
         "orvanta: s.txt:2: LoadFromImageArray \\[1, 2\\], 2, 2: failed \\(returned False\\)\n",
         [](const test::TempDir& d) { WriteScript(d, "s.txt", "NewImage 4 4\nLoadFromImageArray [1, 2], 2, 2  # too short\n"); }},
        // Statement errors: status 2.
        {"misspelt member", {"Sharpn"}, 2, "orvanta: Sharpn: unknown member Sharpn; did you mean Sharpen\\?\n"},
        {"misspelt, other case", {"sHARPN"}, 2, "orvanta: sHARPN: unknown member sHARPN; did you mean Sharpen\\?\n"},
        {"nothing close", {"Frobnicate 1"}, 2, "orvanta: Frobnicate 1: unknown member Frobnicate\n"},
        {"property called like a method", {"JpegQuality 50"}, 2,
         "orvanta: JpegQuality 50: JpegQuality is a property: write JpegQuality = 50\n"},
        {"method put like a property", {"Blur = 2"}, 2, "orvanta: Blur = 2: Blur is a method: write Blur 2\n"},
        {"read-only property put", {"ImageWidth = 5"}, 2, "orvanta: ImageWidth = 5: ImageWidth is a read-only property\n"},
        {"misspelt dot statement", {".ech hello"}, 2, "orvanta: .ech hello: unknown statement .ech; did you mean .echo\\?\n"},
        {"unclosed single quote", {"LoadImage 'card.png"}, 2, "orvanta: LoadImage 'card.png: missing closing quote '\n"},
        {"a double that overflows", {"Gamma 1e999"}, 2, "orvanta: Gamma 1e999: argument 1 \\(1e999\\) is out of range for Gamma\n"},
        {"an integer that overflows", {"NewImage 1e999, 5"}, 2,
         "orvanta: NewImage 1e999, 5: argument 1 \\(1e999\\) is out of range for NewImage\n"},
        {"a put that overflows", {"JpegQuality = -1e999"}, 2,
         "orvanta: JpegQuality = -1e999: value \\(-1e999\\) is out of range for JpegQuality\n"},
        {"an array element that overflows", {"UserEffect [1, 1e999, 1]"}, 2,
         "orvanta: UserEffect \\[1, 1e999, 1\\]: argument 1: element 2 \\(1e999\\) is out of range\n"},
        {"hex beyond 32 bits", {"Blur &H100000000"}, 2,
         "orvanta: Blur &H100000000: argument 1 \\(&H100000000\\) is out of range for Blur\n"},
        // Scripts that cannot be read stop everything before it starts.
        {"script that is a directory", {".echo not reached", "--script", "sub"}, 2,
         "orvanta: cannot read script sub: it is a directory\n", MakeDir},
        {"script that is missing", {"--script", "none.txt"}, 2, "orvanta: cannot read script none.txt: no such file\n"},
        {"standard input twice", {"--script", "-", "--script", "-"}, 2,
         "orvanta: --script - can read standard input only once\nusage: [^]*"},
        // @FILE takes regular files only, of a size an array can hold.
        {"@FILE missing", {"LoadFromImageArray @none.bin, 2, 2"}, 2,
         "orvanta: LoadFromImageArray @none.bin, 2, 2: argument 1 \\(@none.bin\\): no such file\n"},
        {"@FILE a directory", {"LoadFromImageArray @sub, 2, 2"}, 2,
         "orvanta: LoadFromImageArray @sub, 2, 2: argument 1 \\(@sub\\): is a directory, not a file of bytes\n", MakeDir},
        {"@FILE a FIFO", {"LoadFromImageArray @fifo, 2, 2"}, 2,
         "orvanta: LoadFromImageArray @fifo, 2, 2: argument 1 \\(@fifo\\): is not a regular file [^\n]*\n",
         [](const test::TempDir& d) { ASSERT_EQ(mkfifo(d.File("fifo").c_str(), 0600), 0); }},
        {"@FILE a device without end", {"LoadFromImageArray @/dev/zero, 2, 2"}, 2,
         "orvanta: LoadFromImageArray @/dev/zero, 2, 2: argument 1 \\(@/dev/zero\\): is not a regular file [^\n]*\n"},
        {"@FILE beyond 4 GiB", {"LoadFromImageArray @huge.bin, 2, 2"}, 2,
         "orvanta: LoadFromImageArray @huge.bin, 2, 2: argument 1 \\(@huge.bin\\): is too large: 4294967296 bytes, "
         "an array holds at most 4294967295\n",
         [](const test::TempDir& d) {
             // Sparse: the size is there, the disk blocks are not.
             const int fd = ::open(d.File("huge.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::ftruncate(fd, 0x100000000LL), 0);
             ::close(fd);
         }},
        {"@FILE for integers", {"UserEffect @k.bin"}, 2,
         "orvanta: UserEffect @k.bin: argument 1: @FILE gives bytes, the parameter holds integers\n"},
        // (Status 3 is for a member that answers E_NOTIMPL; every member is built now.)
    };
    for (const Failure& f : table) {
        SCOPED_TRACE(f.what);
        test::TempDir dir;
        if (f.setUp) f.setUp(dir);
        const Transcript r = Orvanta(dir, f.args, f.input);
        EXPECT_EQ(r.code, f.code);
        EXPECT_TRUE(std::regex_match(r.err, std::regex(f.err))) << "standard error:\n" << r.err;
        EXPECT_EQ(r.out, "");  // nothing after the failing statement ran
    }
}

TEST(CommandLine, WithQuestionMarkAFailureIsPrintedAndTheScriptGoesOn) {
    test::TempDir dir;
    const Transcript r = Orvanta(dir, {"? LoadImage \"nosuch.png\"", "? SaveImage \"x.png\", 4", "? GetImageArray", ".echo on"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "False\nFalse\nNull\non\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{".stderr", ".stdin", ".stdout"}));  // no file written
}

TEST(CommandLine, HelpVersionAndUsage) {
    test::TempDir dir;
    for (const char* option : {"--help", "-h"}) {
        const Transcript help = Orvanta(dir, {option});
        EXPECT_EQ(help.code, 0);
        EXPECT_EQ(help.err, "");
        // Grouped by area, in scripting types, with meanings and ranges (members
        // not built yet would be marked). Descriptions wrap, so blanks and line
        // ends count alike.
        const std::string flat = std::regex_replace(help.out, std::regex("\\s+"), " ");
        for (const char* part : {" Files and pixel arrays LoadImage FileName (string) -> True/False ",
                                 " SaveImage FileName (string), nType (integer) -> True/False ",
                                 "nType: 0 BMP, 1 JPEG (quality JpegQuality), 2 GIF, 3 TIFF, 4 PNG;",
                                 " Monochrome nLevel (integer), Color1 (colour &HBBGGRR), Color2 (colour &HBBGGRR) ",
                                 " Tools, pens, brushes Accept Draws the shape of the active tool into the image. ", " SprayRadius = integer (get and put) Radius of the spray disc "," ScrollWindowColor = colour &HBBGGRR (get and put) Colour of the navigator's panel, always drawn at alpha 140 ",
                                 " ImageWidth -> integer (read-only) ", "'text' (taken as written, no escapes)",
                                 "1 a member reported failure", " Sobel nType (integer) Edge detection. nType: 0 right minus left,"})
            EXPECT_NE(flat.find(part), std::string::npos) << part;
        EXPECT_EQ(help.out.find("  [not built]"), std::string::npos);  // every member is built
        EXPECT_EQ(help.out.find("OLE_COLOR"), std::string::npos);
        EXPECT_EQ(help.out.find("SAFEARRAY"), std::string::npos);
    }
    const Transcript several = Orvanta(dir, {"--help", "rotateflip", "Zoom"});
    EXPECT_EQ(several.code, 0);
    EXPECT_TRUE(std::regex_match(several.out, std::regex("DISPID 42  method RotateFlip nType \\(integer\\)\n    nType: 0 [^]*"
                                                         "DISPID 36  property Zoom -> double  \\(read-only\\)\n[^]*")))
        << several.out;
    const Transcript version = Orvanta(dir, {"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_TRUE(std::regex_match(version.out, std::regex("orvanta [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << version.out;
}

TEST(CommandLine, StatementsAndScriptsRunInTheOrderGiven) {
    test::TempDir dir;
    WriteScript(dir, "two.txt", ".echo two\r\n.echo 'a # b' # a comment after a quote\n.echo don't # a comment\n");
    WriteScript(dir, "four.txt", ".echo four\n");
    const Transcript r = Orvanta(dir, {".echo one", "--script", "two.txt", "--script", "-", "--script", "four.txt", ".echo five"},
                          ".echo three from standard input\n");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "one\ntwo\n'a # b'\ndon't\nthree from standard input\nfour\nfive\n");
}

TEST(CommandLine, QuotedFileNamesReachTheFileSystemAsWritten) {
    test::TempDir dir;
    // Single quotes take a double quote and a # as they are; double quotes
    // take "" for a quote; bytes that are not UTF-8 stay those bytes.
    const Transcript r = Orvanta(dir, {"NewImage 4 4", "? SaveImage 'say \"hi\" #1.png', 4", "? SaveImage \"it's \"\"2\"\".bmp\", 0",
                                "SaveImage \"caf\xE9.png\", 4", "Empty", "? LoadImage 'caf\xE9.png'", "? ImageWidth"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "True\nTrue\nTrue\n4\n");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{".stderr", ".stdin", ".stdout", "caf\xE9.png", "it's \"2\".bmp",
                                                       "say \"hi\" #1.png"}));
}

// The shared library registers itself in the registry file of the user's
// configuration folder, and takes its keys away again.
TEST(CommandLine, RegisterAndUnregisterTheLibrary) {
    test::TempDir dir;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
    const std::string library = ORVANTA_LIBRARY;
    const Transcript registered = Orvanta(dir, {"--register", library});
    const std::string afterRegister = ReadText(dir.File("orvanta/registry.reg"));
    const Transcript unregistered = Orvanta(dir, {"--unregister", library});
    const std::string afterUnregister = ReadText(dir.File("orvanta/registry.reg"));
    if (old) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");

    EXPECT_EQ(registered.code, 0) << registered.err;
    EXPECT_EQ(registered.out, "registered " + library + "\n");
    EXPECT_NE(afterRegister.find("[HKEY_CLASSES_ROOT\\Orvanta.Tavlen\\CLSID]"), std::string::npos);
    EXPECT_NE(afterRegister.find("InprocServer32]\n@=\"/"), std::string::npos);  // the library's full path
    EXPECT_EQ(unregistered.code, 0) << unregistered.err;
    EXPECT_EQ(unregistered.out, "unregistered " + library + "\n");
    EXPECT_EQ(afterUnregister.find("Orvanta.Tavlen"), std::string::npos);
}

// With --progid the control comes from the library registered under that
// name: the same statements print the same, an unknown name is a mistake in
// the options (status 2) and a registered server that cannot be loaded a
// failure (status 1), each named in the message.
TEST(CommandLine, ProgIdCreatesTheRegisteredControl) {
    test::TempDir dir;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
    const Transcript unknown = Orvanta(dir, {"--progid", "Orvanta.Tavlen", ".echo not reached"});
    const Transcript registered = Orvanta(dir, {"--register", ORVANTA_LIBRARY});
    const std::vector<std::string> statements = {"NewImage 6 4", "? ImageWidth", ".window 5 5", ".presents", "Invert",
                                                 ".presents", ".cursor", "? GetRHistogram"};
    std::vector<std::string> byProgId = {"--progid", "orvanta.tavlen"};
    byProgId.insert(byProgId.end(), statements.begin(), statements.end());
    const Transcript created = Orvanta(dir, byProgId);
    const Transcript inProcess = Orvanta(dir, statements);
    // The class kept, its library gone.
    const std::string library = dir.File("libGone.so");
    {
        std::string text = ReadText(dir.File("orvanta/registry.reg"));
        const std::string real = "InprocServer32]\n@=\"";
        const std::size_t at = text.find(real);
        ASSERT_NE(at, std::string::npos);
        const std::size_t end = text.find('"', at + real.size());
        text.replace(at + real.size(), end - at - real.size(), library);
        test::WriteBytes(dir.File("orvanta/registry.reg"), std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    const Transcript gone = Orvanta(dir, {"--progid", "Orvanta.Tavlen", ".echo not reached"});
    if (old) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");

    EXPECT_EQ(unknown.code, 2);
    EXPECT_EQ(unknown.out, "");
    EXPECT_TRUE(std::regex_match(unknown.err, std::regex("orvanta: cannot create Orvanta.Tavlen: no class is registered "
                                                         "under the ProgID Orvanta.Tavlen [^\n]*\\(0x80040154\\)\n")))
        << unknown.err;
    ASSERT_EQ(registered.code, 0) << registered.err;
    EXPECT_EQ(created.code, 0) << created.err;
    EXPECT_EQ(created.err, "");
    EXPECT_EQ(created.out, inProcess.out);
    EXPECT_TRUE(std::regex_match(created.out, std::regex("6\npresents 1\npresents 2\ncursor 0 free\n[0-9 ]+\n"))) << created.out;
    EXPECT_EQ(gone.code, 1);
    EXPECT_EQ(gone.out, "");
    EXPECT_TRUE(std::regex_match(gone.err, std::regex("orvanta: cannot create Orvanta.Tavlen: the server " + library +
                                                      " of the ProgID Orvanta.Tavlen cannot be loaded: [^\n]+\\(0x800401F8\\)\n")))
        << gone.err;
}

}  // namespace
}  // namespace orv
