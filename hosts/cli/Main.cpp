// orvanta: the scripting host. Creates one control and runs statements
// against it through its IDispatch, so scripts reach exactly the members a
// late-binding host reaches.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "control/Tavlen.h"
#include "hosts/cli/Script.h"
#include "platform/com/ComPtr.h"

using namespace orv;

namespace {

int Usage(const char* message) {
    std::fprintf(stderr, "orvanta: %s\n(orvanta --help shows the grammar)\n", message);
    return cli::ExitError;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> statements;
    std::string scriptFile;
    bool haveScript = false;
    bool wantWindow = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help") {
            const std::string name = i + 1 < argc ? argv[i + 1] : "";
            if (!cli::PrintHelp(stdout, name)) {
                std::fprintf(stderr, "orvanta: no member or event named %s\n", name.c_str());
                return cli::ExitError;
            }
            return cli::ExitOk;
        }
        if (a == "--window") {
            if (i + 1 >= argc) return Usage("--window needs WIDTHxHEIGHT");
            const std::string size = argv[++i];
            int w = 0, h = 0;
            char x = 0, extra = 0;
            if (std::sscanf(size.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') || w < 1 || h < 1)
                return Usage("--window needs WIDTHxHEIGHT, for example 640x480");
            wantWindow = true;
            continue;
        }
        if (a == "--script") {
            if (i + 1 >= argc) return Usage("--script needs a file name (- for standard input)");
            if (haveScript) return Usage("only one --script");
            scriptFile = argv[++i];
            haveScript = true;
            continue;
        }
        statements.push_back(a);
    }

    // Script lines follow the statements given as arguments; each keeps its
    // origin for messages.
    struct Line {
        std::string text;
        std::string origin;
    };
    std::vector<Line> lines;
    for (std::size_t k = 0; k < statements.size(); ++k) lines.push_back({statements[k], ""});
    if (haveScript) {
        std::ifstream file;
        std::istream* in = &std::cin;
        if (scriptFile != "-") {
            file.open(scriptFile);
            if (!file) {
                std::fprintf(stderr, "orvanta: cannot read script %s\n", scriptFile.c_str());
                return cli::ExitError;
            }
            in = &file;
        }
        std::string text;
        for (int n = 1; std::getline(*in, text); ++n) {
            if (!text.empty() && text.back() == '\r') text.pop_back();
            lines.push_back({text, (scriptFile == "-" ? std::string("<stdin>") : scriptFile) + ":" + std::to_string(n)});
        }
    }

    auto control = ComPtr<ITavlen>::Adopt(CTavlen::Create());
    if (!control) {
        std::fprintf(stderr, "orvanta: the control could not be created\n");
        return 1;
    }
    if (wantWindow) {
        std::fprintf(stderr, "orvanta: --window: the control window is not built yet\n");
        return cli::ExitNotBuilt;
    }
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
    cli::ScriptRunner runner(control.Get(), stdout);
    for (const Line& line : lines) {
        const cli::Outcome o = runner.Run(line.text);
        std::fflush(stdout);
        if (o.Code != cli::ExitOk) {
            if (line.origin.empty())
                std::fprintf(stderr, "orvanta: %s: %s\n", line.text.c_str(), o.Message.c_str());
            else
                std::fprintf(stderr, "orvanta: %s: %s: %s\n", line.origin.c_str(), line.text.c_str(), o.Message.c_str());
            return o.Code;
        }
    }
    return cli::ExitOk;
}
