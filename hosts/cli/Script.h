#pragma once
// The statement language of the `orvanta` scripting host.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "control/ITavlen.h"
#include "platform/ui/Headless.h"

namespace orv::cli {

// Exit codes of the host. Scripts test them, so their meanings stay fixed.
constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;      // a member reported failure (False or Null without ?), a locked clipboard, a file not written
constexpr int ExitError = 2;       // unknown member or statement, bad arguments or options, no window, unreadable script
constexpr int ExitNotBuilt = 3;    // the member is not built yet

struct Token;

struct Outcome {
    int Code = ExitOk;
    std::string Message;  // for standard error when Code != ExitOk
};

// What the window statements drive: the control's window entry points.
class WindowTarget {
public:
    virtual ~WindowTarget() = default;
    virtual void SetWindowSite(ui::WindowSite* site) = 0;
    virtual ui::LRESULT WindowProc(ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) = 0;
};

class ScriptRunner {
public:
    // The window statements go to the control's own window entry points, or
    // to target when one is given (it must outlive the runner).
    ScriptRunner(ITavlen* control, std::FILE* out, WindowTarget* target = nullptr);
    // Destroys the window if one was made.
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // Runs one statement (comments and blank lines are no-ops).
    Outcome Run(const std::string& statement);
    // Sends WM_DESTROY to the window, detaches the site and releases it; the
    // window statements that need a window are errors afterwards until the
    // next .window. Nothing happens without a window.
    void DestroyWindow();
    // The site of the window, or null while there is none.
    ui::HeadlessWindowSite* Site() const { return m_site.get(); }

private:
    Outcome RunCall(const std::string& name, std::vector<Token>& args, bool print);
    Outcome RunPut(const std::string& name, Token& value);
    Outcome RunDot(const std::string& text);
    Outcome RunWindow(int width, int height);
    Outcome RunMouse(ui::UINT message, ui::WPARAM buttons, int x, int y);
    Outcome RunDrop(const std::vector<std::string>& files);
    Outcome RunRender(const std::string& file);
    Outcome RunClipboard(const std::string& text, const std::vector<std::string>& words);
    ITavlen* m_control;
    std::FILE* m_out;
    std::unique_ptr<WindowTarget> m_ownTarget;  // the control's entry points when no target was given
    WindowTarget* m_target;
    std::unique_ptr<ui::HeadlessWindowSite> m_site;
};

// A statement as messages quote it: without its comment and outer blanks.
std::string StatementText(const std::string& statement);

// Reads the lines of a script: a file (regular, or a pipe such as /dev/stdin)
// or, for "-", standard input. False with a message for a directory or a
// file that cannot be read.
bool ReadScriptLines(const std::string& path, std::vector<std::string>& lines, std::string& error);

// The name of the member (or dot statement) nearest to a mistyped one, or
// empty when none is close.
std::string NearestMember(const std::string& name);

// Prints every event the control fires as "event NAME ARG ...", arguments in
// declaration order (strings as they are, numbers in decimal).
class EventPrinter final : public IDispatch {
public:
    explicit EventPrinter(std::FILE* out) : m_out(out) {}
    HRESULT ORV_STDCALL QueryInterface(REFIID riid, void** object) override;
    ULONG ORV_STDCALL AddRef() override { return ++m_refs; }
    ULONG ORV_STDCALL Release() override { return --m_refs; }  // owned by the host's main
    HRESULT ORV_STDCALL GetTypeInfoCount(UINT* count) override;
    HRESULT ORV_STDCALL GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excepInfo, UINT* argErr) override;

private:
    std::FILE* m_out;
    ULONG m_refs = 0;
};

// The short usage text (for a call without arguments or with a bad option).
void PrintUsage(std::FILE* out);
// The grammar and every member, grouped by area.
void PrintHelp(std::FILE* out);
// One member or event by name (case-insensitive). False when none has it.
bool PrintHelp(std::FILE* out, const std::string& name);

}  // namespace orv::cli
