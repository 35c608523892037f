#pragma once
// The statement language of the `orvanta` scripting host.
#include <cstdio>
#include <string>
#include <vector>

#include "control/ITavlen.h"

namespace orv::cli {

// Exit codes of the host.
constexpr int ExitOk = 0;
constexpr int ExitError = 2;       // unknown member or statement, bad arguments, a failing member
constexpr int ExitNotBuilt = 3;    // the member (or window service) is not built yet

struct Token;

struct Outcome {
    int Code = ExitOk;
    std::string Message;  // for standard error when Code != ExitOk
};

class ScriptRunner {
public:
    ScriptRunner(ITavlen* control, std::FILE* out) : m_control(control), m_out(out) {}
    // Runs one statement (comments and blank lines are no-ops).
    Outcome Run(const std::string& statement);

private:
    Outcome RunCall(const std::string& name, std::vector<Token>& args, bool print);
    Outcome RunPut(const std::string& name, Token& value);
    Outcome RunDot(const std::string& text);
    ITavlen* m_control;
    std::FILE* m_out;
};

// Prints every event the control fires as "event NAME ARG ...", arguments in
// declaration order (strings as they are, numbers in decimal).
class EventPrinter final : public IDispatch {
public:
    explicit EventPrinter(std::FILE* out) : m_out(out) {}
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override { return --m_refs; }  // owned by the host's main
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excepInfo, UINT* argErr) override;

private:
    std::FILE* m_out;
    ULONG m_refs = 0;
};

// The grammar and the member list for --help; one member when name is given.
// Returns false when no member has that name.
bool PrintHelp(std::FILE* out, const std::string& name);

}  // namespace orv::cli
