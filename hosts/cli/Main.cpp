// orvanta: the scripting host. Creates one control and runs statements
// against it through its IDispatch, so scripts reach exactly the members a
// late-binding host reaches.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "control/Idl.h"
#include "control/Tavlen.h"
#include "hosts/cli/NativeDriver.h"
#include "hosts/cli/Script.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Server.h"

#ifndef ORVANTA_VERSION
#error "ORVANTA_VERSION must give the project version"
#endif

using namespace orv;

namespace {

int Usage(const std::string& message) {
    std::fprintf(stderr, "orvanta: %s\n", message.c_str());
    cli::PrintUsage(stderr);
    std::fputs("(orvanta --help shows the statements and every member)\n", stderr);
    return cli::ExitError;
}

// --help NAME ...: each name in turn; an unknown one is an error after the
// others were shown.
int HelpOn(const std::vector<std::string>& names) {
    int code = cli::ExitOk;
    for (const std::string& name : names) {
        if (cli::PrintHelp(stdout, name)) continue;
        const std::string near = cli::NearestMember(name);
        std::fprintf(stderr, "orvanta: no member or event named %s%s\n", name.c_str(),
                     near.empty() ? "" : ("; did you mean " + near + "?").c_str());
        code = cli::ExitError;
    }
    return code;
}

// One statement with where it came from, for messages.
struct Line {
    std::string text;
    std::string origin;  // "FILE:N" for script lines, empty for arguments
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage("nothing to do: give statements or --script FILE");
    std::vector<Line> lines;
    std::vector<Line> windows;
    bool readStdin = false;
    std::string progId;  // empty: the control is made in this process
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            if (i + 1 == argc) {
                cli::PrintHelp(stdout);
                return cli::ExitOk;
            }
            return HelpOn(std::vector<std::string>(argv + i + 1, argv + argc));
        }
        if (a == "--version") {
            std::printf("orvanta %s\n", ORVANTA_VERSION);
            return cli::ExitOk;
        }
        if (a == "--register" || a == "--unregister") {
            // Runs the server library's own registration, as regsvr32 does.
            if (i + 1 >= argc) return Usage(a + " needs the path of the library");
            const std::string library = argv[++i];
            const bool registering = a == "--register";
            std::string error;
            const HRESULT hr =
                server::CallServerExport(library, registering ? "DllRegisterServer" : "DllUnregisterServer", error);
            if (FAILED(hr)) {
                if (error.empty()) error = HresultToString(hr);
                std::fprintf(stderr, "orvanta: %s %s failed: %s\n", registering ? "registering" : "unregistering",
                             library.c_str(), error.c_str());
                return cli::ExitFailed;
            }
            std::printf("%s %s\n", registering ? "registered" : "unregistered", library.c_str());
            return cli::ExitOk;
        }
        if (a == "--man") {
            // The manual page, which the build installs.
            cli::PrintManPage(stdout, ORVANTA_VERSION);
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? cli::ExitOk : cli::ExitFailed;
        }
        if (a == "--idl") {
            // The type library's definition, for widl.
            std::fputs(TavlenIdl().c_str(), stdout);
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? cli::ExitOk : cli::ExitFailed;
        }
        if (a == "--window") {
            if (i + 1 >= argc) return Usage("--window needs WIDTHxHEIGHT");
            const std::string size = argv[++i];
            int w = 0, h = 0;
            char x = 0, extra = 0;
            if (std::sscanf(size.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') || w < 1 ||
                h < 1 || w > 0xFFFF || h > 0xFFFF)
                return Usage("--window needs WIDTHxHEIGHT, each 1..65535, for example 640x480");
            // The same as a .window statement before the first statement.
            windows.push_back({".window " + std::to_string(w) + " " + std::to_string(h), ""});
            continue;
        }
        if (a == "--progid") {
            if (i + 1 >= argc || !*argv[i + 1]) return Usage("--progid needs a ProgID, for example Orvanta.Tavlen");
            progId = argv[++i];
            continue;
        }
        if (a == "--script") {
            if (i + 1 >= argc) return Usage("--script needs a file name (- for standard input)");
            const std::string file = argv[++i];
            if (file == "-") {
                if (readStdin) return Usage("--script - can read standard input only once");
                readStdin = true;
            }
            // Every script is read before the first statement runs, so that a
            // missing one stops the run before it changes anything.
            std::vector<std::string> text;
            std::string error;
            if (!cli::ReadScriptLines(file, text, error)) {
                std::fprintf(stderr, "orvanta: %s\n", error.c_str());
                return cli::ExitError;
            }
            const std::string origin = file == "-" ? std::string("<stdin>") : file;
            for (std::size_t n = 0; n < text.size(); ++n) lines.push_back({text[n], origin + ":" + std::to_string(n + 1)});
            continue;
        }
        if (a.size() > 1 && a[0] == '-' && (a[1] == '-' || std::isalpha(static_cast<unsigned char>(a[1]))))
            return Usage("unknown option " + a);
        lines.push_back({a, ""});
    }

    // With --progid the control comes from its registered server, as any
    // container creates it, and its window is activated in place in a window
    // of the window system; without, it is made here with a headless window.
    std::unique_ptr<server::Apartment> apartment;
    ComPtr<ITavlen> control;
    if (!progId.empty()) {
        apartment = std::make_unique<server::Apartment>();
        std::string error;
        const HRESULT hr = server::CreateInstanceByProgId(progId, IID_ITavlen, control.OutVoid(), &error);
        if (FAILED(hr) || !control) {
            std::fprintf(stderr, "orvanta: cannot create %s: %s (%s)\n", progId.c_str(), error.c_str(),
                         HresultToString(hr).c_str());
            // A name nothing is registered under is a mistake in the options.
            return hr == REGDB_E_CLASSNOTREG ? cli::ExitError : cli::ExitFailed;
        }
    } else {
        control = ComPtr<ITavlen>::Adopt(CTavlen::Create());
    }
    if (!control) {
        std::fprintf(stderr, "orvanta: the control could not be created\n");
        return cli::ExitFailed;
    }
    lines.insert(lines.begin(), windows.begin(), windows.end());
    // Events the control fires print as they happen.
    cli::EventPrinter printer(stdout);
    ComPtr<IConnectionPointContainer> container;
    ComPtr<IConnectionPoint> events;
    DWORD cookie = 0;
    if (SUCCEEDED(control->QueryInterface(IID_IConnectionPointContainer, container.OutVoid())) &&
        SUCCEEDED(container->FindConnectionPoint(DIID__ITavlenEvents, events.Out())))
        events->Advise(&printer, &cookie);
    struct Disconnect {
        ComPtr<IConnectionPoint>& point;
        DWORD cookie;
        ~Disconnect() {
            if (point && cookie) point->Unadvise(cookie);
        }
    } disconnect{events, cookie};
    // The runner goes before the sink is disconnected: its window is
    // destroyed (WM_DESTROY) and its site released when the run ends, however
    // it ends.
    std::unique_ptr<cli::ScriptRunner> runner =
        progId.empty() ? std::make_unique<cli::ScriptRunner>(control.Get(), stdout)
                       : std::make_unique<cli::ScriptRunner>(control.Get(), stdout,
                                                             std::make_unique<cli::NativeDriver>(control.Get()));
    for (const Line& line : lines) {
        const cli::Outcome o = runner->Run(line.text);
        std::fflush(stdout);
        if (o.Code != cli::ExitOk) {
            const std::string statement = cli::StatementText(line.text);
            if (line.origin.empty())
                std::fprintf(stderr, "orvanta: %s: %s\n", statement.c_str(), o.Message.c_str());
            else
                std::fprintf(stderr, "orvanta: %s: %s: %s\n", line.origin.c_str(), statement.c_str(), o.Message.c_str());
            return o.Code;
        }
    }
    return cli::ExitOk;
}
