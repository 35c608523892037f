// The connection point of _ITavlenEvents: advise, unadvise, firing order and
// arguments, and handlers that call back into the control.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/com/TypeInfo.h"
#include "tests/TestSupport.h"

namespace orv {
namespace {

// A sink that records each call as "NAME-DISPID arg arg ...", args in
// declaration order, and may run a handler.
class RecordingSink final : public test::SinkBase {
public:
    RecordingSink(std::vector<std::string>* log, std::string name) : m_log(log), m_name(std::move(name)) {}
    std::function<void(DISPID)> Handler;

    HRESULT ORV_STDCALL Invoke(DISPID id, REFIID, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
        std::string entry = m_name + "-" + std::to_string(id);
        EXPECT_EQ(lcid, 1024u);
        EXPECT_EQ(flags, DISPATCH_METHOD);
        for (UINT k = params->cArgs; k-- > 0;) {
            const VARIANT& a = params->rgvarg[k];
            entry += " " + (a.vt == VT_BSTR ? Utf8FromBstr(a.bstrVal) : std::to_string(a.lVal));
        }
        m_log->push_back(entry);
        if (Handler) Handler(id);
        return E_FAIL;  // results are ignored: the next sink still hears the event
    }
private:
    std::vector<std::string>* m_log;
    std::string m_name;
};

ComPtr<IConnectionPoint> EventsPoint(ITavlen* control) {
    ComPtr<IConnectionPointContainer> container;
    EXPECT_EQ(control->QueryInterface(IID_IConnectionPointContainer, container.OutVoid()), S_OK);
    ComPtr<IConnectionPoint> point;
    EXPECT_EQ(container->FindConnectionPoint(DIID__ITavlenEvents, point.Out()), S_OK);
    ComPtr<IConnectionPoint> none;
    EXPECT_EQ(container->FindConnectionPoint(IID_ITavlen, none.Out()), CONNECT_E_NOCONNECTION);
    return point;
}

TEST(Events, FiredToEverySinkInConnectionOrder) {
    std::vector<std::string> log;
    RecordingSink a(&log, "a"), b(&log, "b");
    {
        auto c = test::NewControl();
        CTavlen& control = test::Impl(c);
        control.Fire_OnHitApplyRotate();  // no sinks: nothing happens
        auto point = EventsPoint(c.Get());
        IID iid{};
        point->GetConnectionInterface(&iid);
        EXPECT_EQ(iid, DIID__ITavlenEvents);
        DWORD ca = 0, cb = 0;
        ASSERT_EQ(point->Advise(&a, &ca), S_OK);
        ASSERT_EQ(point->Advise(&b, &cb), S_OK);
        EXPECT_NE(ca, cb);
        Bstr path("/tmp/dropped file.png");
        control.Fire_OnDropFile(path.Get());
        control.Fire_OnTrackPointMouseDown(3, -4);
        control.Fire_OnTrackPointMouseMove(5, 6);
        control.Fire_OnTrackPointMouseUp(7, 8);
        control.Fire_OnHitApplyRotate();
        control.Fire_OnHitCancelRotate();
        control.Fire_OnHitCloseScrollWindow();
        EXPECT_EQ(point->Unadvise(ca), S_OK);
        EXPECT_EQ(point->Unadvise(ca), CONNECT_E_NOCONNECTION);
        control.Fire_OnTrackPointMouseDown(1, 2);
        // The control releases its sinks when it goes away.
    }
    const std::vector<std::string> expected = {
        "a-1 /tmp/dropped file.png", "b-1 /tmp/dropped file.png", "a-2 3 -4", "b-2 3 -4", "a-3 5 6", "b-3 5 6",
        "a-4 7 8", "b-4 7 8", "a-5", "b-5", "a-6", "b-6", "a-7", "b-7", "b-2 1 2"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(a.Refs(), 0u);
    EXPECT_EQ(b.Refs(), 0u);
}

TEST(Events, HandlersMayCallBackAndDisconnect) {
    std::vector<std::string> log;
    RecordingSink a(&log, "a"), b(&log, "b");
    auto c = test::NewControl();
    auto point = EventsPoint(c.Get());
    DWORD ca = 0, cb = 0;
    point->Advise(&a, &ca);
    point->Advise(&b, &cb);
    // The first handler undoes the edit the event reports and disconnects the
    // second sink, which therefore does not hear this event.
    c->NewImage(10, 10);
    test::MarkEdit(test::Impl(c).Engine(), 1);
    a.Handler = [&](DISPID) {
        c->Undo();
        point->Unadvise(cb);
    };
    test::Impl(c).Fire_OnHitApplyRotate();
    EXPECT_EQ(log, std::vector<std::string>{"a-5"});
    VARIANT_BOOL redo = VARIANT_FALSE;
    c->get_RedoEnable(&redo);
    EXPECT_EQ(redo, VARIANT_TRUE);
    point->Unadvise(ca);
}

// A host whose handler drops its last reference to the control: the control
// must live on until the firing is over (run under AddressSanitizer, a freed
// control shows as a use after free), the later sinks still hear the event,
// and then the control goes away and lets go of its sinks.
TEST(Events, AHandlerMayReleaseTheLastReference) {
    std::vector<std::string> log;
    RecordingSink a(&log, "a"), b(&log, "b");
    ITavlen* raw = CTavlen::Create();
    ASSERT_NE(raw, nullptr);
    {
        auto point = EventsPoint(raw);
        DWORD ca = 0, cb = 0;
        ASSERT_EQ(point->Advise(&a, &ca), S_OK);
        ASSERT_EQ(point->Advise(&b, &cb), S_OK);
    }
    bool released = false;
    a.Handler = [&](DISPID) {
        raw->Release();  // the host's only reference
        released = true;
    };
    static_cast<CTavlen*>(raw)->Fire_OnHitApplyRotate();
    EXPECT_TRUE(released);
    EXPECT_EQ(log, (std::vector<std::string>{"a-5", "b-5"}));
    // Gone once the firing ended: the control has released both sinks.
    EXPECT_EQ(a.Refs(), 0u);
    EXPECT_EQ(b.Refs(), 0u);
}

TEST(Events, AHandlerMayUnadviseItself) {
    std::vector<std::string> log;
    RecordingSink a(&log, "a"), b(&log, "b");
    auto c = test::NewControl();
    auto point = EventsPoint(c.Get());
    DWORD ca = 0, cb = 0;
    point->Advise(&a, &ca);
    point->Advise(&b, &cb);
    a.Handler = [&](DISPID) { EXPECT_EQ(point->Unadvise(ca), S_OK); };
    test::Impl(c).Fire_OnTrackPointMouseUp(1, 2);
    test::Impl(c).Fire_OnTrackPointMouseUp(3, 4);
    EXPECT_EQ(log, (std::vector<std::string>{"a-4 1 2", "b-4 1 2", "b-4 3 4"}));
    EXPECT_EQ(a.Refs(), 0u);
    point->Unadvise(cb);
}

TEST(Events, AdviseNeedsADispatchSink) {
    auto c = test::NewControl();
    auto point = EventsPoint(c.Get());
    DWORD cookie = 99;
    EXPECT_EQ(point->Advise(nullptr, &cookie), E_POINTER);
    // The control itself is a dispatch object, so a sink that answers only
    // IUnknown is needed to see the refusal; the type info object is one.
    ITypeInfo* info = nullptr;
    c->GetTypeInfo(0, 0, &info);
    EXPECT_EQ(point->Advise(info, &cookie), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(cookie, 0u);
    info->Release();
}

}  // namespace
}  // namespace orv

#include <cstdio>

#include "hosts/cli/Script.h"

namespace orv {
namespace {

TEST(Events, TheScriptingHostPrintsEachEventOnALine) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    cli::EventPrinter printer(out);
    {
        auto c = test::NewControl();
        auto point = EventsPoint(c.Get());
        DWORD cookie = 0;
        ASSERT_EQ(point->Advise(&printer, &cookie), S_OK);
        Bstr path("/home/user/a photo.jpg");
        test::Impl(c).Fire_OnDropFile(path.Get());
        test::Impl(c).Fire_OnTrackPointMouseMove(12, -3);
        test::Impl(c).Fire_OnHitCloseScrollWindow();
        point->Unadvise(cookie);
    }
    std::rewind(out);
    char buffer[512] = {};
    const std::size_t got = std::fread(buffer, 1, sizeof buffer - 1, out);
    std::fclose(out);
    ASSERT_GT(got, 0u);
    EXPECT_STREQ(buffer,
                 "event OnDropFile /home/user/a photo.jpg\n"
                 "event OnTrackPointMouseMove 12 -3\n"
                 "event OnHitCloseScrollWindow\n");
}

}  // namespace
}  // namespace orv
