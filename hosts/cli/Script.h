#pragma once
// The statement language of the `orvanta` scripting host.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "control/EventSink.h"
#include "control/ITavlen.h"
#include "platform/imaging/Bitmap.h"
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

// What the headless window statements drive: the control's window entry points.
class WindowTarget {
public:
    virtual ~WindowTarget() = default;
    virtual void SetWindowSite(ui::WindowSite* site) = 0;
    virtual ui::LRESULT WindowProc(ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) = 0;
};

// The window the window statements act on and what a host can learn of it.
// The runner reads and checks each statement and prints what it prints; a
// driver does the statement on its kind of window: a headless site over the
// control's entry points, or a window of the window system that the control
// was activated in. Every call but Window and HasWindow comes only while the
// window exists.
class WindowDriver {
public:
    virtual ~WindowDriver() = default;
    virtual bool HasWindow() const = 0;
    // First time makes the window; every time sizes its client area, then
    // has it painted.
    virtual Outcome Window(int width, int height) = 0;
    // Destroys the window; nothing happens without one.
    virtual void Destroy() = 0;
    // A button or move message at client point (x, y); buttons is its wParam.
    virtual void Mouse(ui::UINT message, ui::WPARAM buttons, int x, int y) = 0;
    virtual Outcome Paint() = 0;
    // n ticks of 50 ms of timer 1.
    virtual void Tick(unsigned n) = 0;
    virtual void Drop(ui::DroppedFiles& files) = 0;
    // The client size, and what the window shows now (RGB24, client size;
    // null for an empty client area or when there is no memory for it).
    virtual void ClientSize(int& width, int& height) const = 0;
    virtual std::unique_ptr<img::Bitmap> Shown() const = 0;
    virtual int CursorKind() const = 0;
    virtual bool MouseCaptured() const = 0;
    virtual unsigned long long PresentCount() const = 0;
    // The clipboard the window opens, and another holder of it: while it is
    // locked nobody else can open it. Lock is false when it cannot be had.
    virtual ui::Clipboard& WindowClipboard() = 0;
    virtual bool LockClipboard() = 0;
    virtual void UnlockClipboard() = 0;
    virtual bool ClipboardLocked() const = 0;
};

// The headless driver: a HeadlessWindowSite whose messages go to target.
class HeadlessDriver final : public WindowDriver {
public:
    explicit HeadlessDriver(WindowTarget& target) : m_target(target) {}
    ~HeadlessDriver() override { Destroy(); }
    // The site of the window, or null while there is none.
    ui::HeadlessWindowSite* Site() const { return m_site.get(); }

    bool HasWindow() const override { return m_site != nullptr; }
    Outcome Window(int width, int height) override;
    void Destroy() override;
    void Mouse(ui::UINT message, ui::WPARAM buttons, int x, int y) override;
    Outcome Paint() override;
    void Tick(unsigned n) override { m_site->Tick(n); }
    void Drop(ui::DroppedFiles& files) override;
    void ClientSize(int& width, int& height) const override;
    std::unique_ptr<img::Bitmap> Shown() const override;
    int CursorKind() const override { return m_site->CursorKind(); }
    bool MouseCaptured() const override { return m_site->MouseCaptured(); }
    unsigned long long PresentCount() const override { return m_site->PresentCount(); }
    ui::Clipboard& WindowClipboard() override { return m_site->SiteClipboard(); }
    bool LockClipboard() override {
        m_site->SiteClipboard().Lock();
        return true;
    }
    void UnlockClipboard() override { m_site->SiteClipboard().Unlock(); }
    bool ClipboardLocked() const override { return m_site->SiteClipboard().Locked(); }

private:
    WindowTarget& m_target;
    std::unique_ptr<ui::HeadlessWindowSite> m_site;
};

class ScriptRunner {
public:
    // The window statements go to a headless window over the control's own
    // window entry points, or over target when one is given (it must outlive
    // the runner).
    ScriptRunner(ITavlen* control, std::FILE* out, WindowTarget* target = nullptr);
    // The window statements go to driver.
    ScriptRunner(ITavlen* control, std::FILE* out, std::unique_ptr<WindowDriver> driver);
    // Destroys the window if one was made.
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // Runs one statement (comments and blank lines are no-ops).
    Outcome Run(const std::string& statement);
    // Destroys the window (WM_DESTROY reaches the control) and lets go of it;
    // the window statements that need a window are errors afterwards until
    // the next .window. Nothing happens without a window.
    void DestroyWindow();
    // The site of the headless window, or null while there is none (and
    // always with a driver of another kind).
    ui::HeadlessWindowSite* Site() const { return m_headless ? m_headless->Site() : nullptr; }

private:
    Outcome RunCall(const std::string& name, std::vector<Token>& args, bool print);
    Outcome RunPut(const std::string& name, Token& value);
    Outcome RunDot(const std::string& text);
    Outcome RunDrop(const std::vector<std::string>& files);
    Outcome RunRender(const std::string& file);
    Outcome RunSave(const std::vector<std::string>& words);
    Outcome RunOpen(const std::string& file);
    Outcome RunClipboard(const std::string& text, const std::vector<std::string>& words);
    ITavlen* m_control;
    std::FILE* m_out;
    std::unique_ptr<WindowTarget> m_ownTarget;  // the control's entry points when no target was given
    std::unique_ptr<WindowDriver> m_driver;
    HeadlessDriver* m_headless = nullptr;  // m_driver when it is headless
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
class EventPrinter final : public EventSinkBase {  // owned by the host's main
public:
    explicit EventPrinter(std::FILE* out) : m_out(out) {}
    HRESULT ORV_STDCALL Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excepInfo, UINT* argErr) override;

private:
    std::FILE* m_out;
};

// The short usage text (for a call without arguments or with a bad option).
void PrintUsage(std::FILE* out);
// The grammar and every member, grouped by area.
void PrintHelp(std::FILE* out);
// The manual page (roff) of orvanta: the usage, the statements and every
// member and event of the member table.
void PrintManPage(std::FILE* out, const char* version);
// One member or event by name (case-insensitive). False when none has it.
bool PrintHelp(std::FILE* out, const std::string& name);

}  // namespace orv::cli
