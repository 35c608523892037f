// The control as an embedded object in a container of the test's own: the
// interfaces it answers, activation in place with a window of the window
// system, UI activation, resizing, deactivation and release, the extent,
// drawing on a device, quick activation with events, and its presentation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/com/Ole.h"
#include "platform/ui/NativeWindow.h"
#include "tests/TestSupport.h"

namespace orv {
namespace {

// One object standing for a container's site, frame and document window. It
// lives on the test's stack and records what the control calls, in order.
class TestSite final : public IOleClientSite, public IOleInPlaceSite, public IOleInPlaceFrame {
public:
    explicit TestSite(ui::WindowHandle parent) : m_parent(parent) {}
    std::vector<std::string> Calls;
    RECT Position{10, 20, 110, 100};  // 100 x 80 at (10, 20) of the host window
    // What CanInPlaceActivate answers. Set it before the verb: S_FALSE makes the site refuse the
    // activation.
    HRESULT CanActivate = S_OK;
    // A counted reference to the UI-active object, held as a real frame would hold it. TestSite
    // has no destructor to drop it, so whoever owns the site must release what is left here.
    IOleInPlaceActiveObject* Active = nullptr;
    ULONG Refs() const { return m_refs; }

    // Each cast picks the base whose vtable the caller expects, because the three bases carry
    // separate IUnknown parts. IUnknown always comes from the IOleClientSite part, so the site has
    // one identity. IOleWindow is inherited by both the site and the frame side, and is answered
    // from the site side.
    HRESULT ORV_STDCALL QueryInterface(REFIID riid, void** object) override {
        *object = nullptr;
        if (riid == IID_IUnknown || riid == IID_IOleClientSite) *object = static_cast<IOleClientSite*>(this);
        else if (riid == IID_IOleInPlaceSite || riid == IID_IOleWindow) *object = static_cast<IOleInPlaceSite*>(this);
        else if (riid == IID_IOleInPlaceFrame || riid == IID_IOleInPlaceUIWindow)
            *object = static_cast<IOleInPlaceFrame*>(this);
        else return E_NOINTERFACE;
        ++m_refs;
        return S_OK;
    }
    ULONG ORV_STDCALL AddRef() override { return ++m_refs; }
    // The object lives on the stack, so reaching zero deletes nothing. The count exists for the
    // tests, which read it through Refs() to see whether the control gave back what it took.
    ULONG ORV_STDCALL Release() override { return --m_refs; }

    // IOleClientSite
    HRESULT ORV_STDCALL SaveObject() override { return Log("SaveObject"); }
    HRESULT ORV_STDCALL GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL GetContainer(IOleContainer** c) override {
        *c = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT ORV_STDCALL ShowObject() override { return Log("ShowObject"); }
    HRESULT ORV_STDCALL OnShowWindow(BOOL) override { return S_OK; }
    HRESULT ORV_STDCALL RequestNewObjectLayout() override { return E_NOTIMPL; }
    // IOleWindow (site and frame alike)
    HRESULT ORV_STDCALL GetWindow(HWND* window) override {
        *window = m_parent;
        return S_OK;
    }
    HRESULT ORV_STDCALL ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    // IOleInPlaceSite
    HRESULT ORV_STDCALL CanInPlaceActivate() override {
        // Logged before the answer, so a refused activation still leaves a trace in Calls.
        Log("CanInPlaceActivate");
        return CanActivate;
    }
    HRESULT ORV_STDCALL OnInPlaceActivate() override { return Log("OnInPlaceActivate"); }
    HRESULT ORV_STDCALL OnUIActivate() override { return Log("OnUIActivate"); }
    // Hands out this same object as the frame, with a reference added that the caller must
    // release. There is no document window, so that pointer is null. Position serves as both the
    // place and the clip, so the control is shown unclipped.
    HRESULT ORV_STDCALL GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, RECT* position,
                                         RECT* clip, OLEINPLACEFRAMEINFO* info) override {
        Log("GetWindowContext");
        // The caller has to fill in cb before the call, as the size tells the container which
        // layout of the structure it was given.
        EXPECT_EQ(info->cb, sizeof(OLEINPLACEFRAMEINFO));
        *frame = static_cast<IOleInPlaceFrame*>(this);
        AddRef();
        *document = nullptr;
        *position = *clip = Position;
        return S_OK;
    }
    HRESULT ORV_STDCALL Scroll(SIZE) override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL OnUIDeactivate(BOOL) override { return Log("OnUIDeactivate"); }
    HRESULT ORV_STDCALL OnInPlaceDeactivate() override { return Log("OnInPlaceDeactivate"); }
    HRESULT ORV_STDCALL DiscardUndoState() override { return S_OK; }
    HRESULT ORV_STDCALL DeactivateAndUndo() override { return S_OK; }
    HRESULT ORV_STDCALL OnPosRectChange(const RECT*) override { return S_OK; }
    // IOleInPlaceFrame
    HRESULT ORV_STDCALL GetBorder(RECT*) override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL RequestBorderSpace(const BORDERWIDTHS*) override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL SetBorderSpace(const BORDERWIDTHS*) override { return S_OK; }
    // Swaps the held reference: the old object is released and the new one gets its own AddRef. A
    // null object, sent on UI deactivation, therefore leaves Active null, and it is logged under
    // its own text so the tests can tell the two apart.
    HRESULT ORV_STDCALL SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR) override {
        Log(object ? "SetActiveObject" : "SetActiveObject null");
        if (Active) Active->Release();
        Active = object;
        if (Active) Active->AddRef();
        return S_OK;
    }
    HRESULT ORV_STDCALL InsertMenus(HMENU, OLEMENUGROUPWIDTHS*) override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL SetMenu(HMENU, HOLEMENU, HWND) override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL RemoveMenus(HMENU) override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL SetStatusText(LPCOLESTR) override { return E_NOTIMPL; }
    HRESULT ORV_STDCALL EnableModeless(BOOL) override { return S_OK; }
    HRESULT ORV_STDCALL TranslateAccelerator(MSG*, WORD) override { return S_FALSE; }

private:
    // Returns S_OK so that a method can record its name and succeed in a single return statement.
    HRESULT Log(const char* call) {
        Calls.emplace_back(call);
        return S_OK;
    }
    ui::WindowHandle m_parent;
    // Starts at zero, not one: the test that owns the object holds no counted reference, so any
    // count left over belongs to the control.
    ULONG m_refs = 0;
};

// Asks for an interface and takes over the reference that QueryInterface adds. A refusal is
// recorded as a non-fatal failure and the test runs on with the returned pointer, so use it where
// the interface is expected to exist.
template <class T>
ComPtr<T> Query(IUnknown* object, REFIID iid) {
    ComPtr<T> p;
    EXPECT_EQ(object->QueryInterface(iid, p.OutVoid()), S_OK);
    return p;
}

// Reads a 24-bit bitmap, three bytes per pixel stored as blue, green, red, and returns 0xRRGGBB.
// Pixel (11, 21) starts at 21 * Stride + 33. The coordinates are not checked and must lie inside
// the bitmap.
std::uint32_t Pixel(const img::Bitmap& b, int x, int y) {
    const std::uint8_t* p = b.Bits() + static_cast<std::size_t>(y) * b.Stride() + static_cast<std::size_t>(x) * 3;
    return std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}

// A host window with the control activated in place in it.
struct Embedded {
    // The order of these members matters. The site needs the host's handle, and the object is
    // queried from the control. Destruction runs backwards, so the references to the control go
    // before the site and the host window it may still use.
    std::unique_ptr<ui::HostWindow> host = ui::CreateHostWindow(200, 150);
    TestSite site{host->Handle()};
    ComPtr<ITavlen> control = test::NewControl();
    ComPtr<IOleObject> object = Query<IOleObject>(control.Get(), IID_IOleObject);

    // Sets the client site first, since the verb fails without one, then runs the verb with
    // Position as the rectangle in the host. It can be called again after a deactivation.
    HRESULT Activate(LONG verb = OLEIVERB_INPLACEACTIVATE) {
        EXPECT_EQ(object->SetClientSite(&site), S_OK);
        return object->DoVerb(verb, nullptr, &site, 0, host->Handle(), &site.Position);
    }
    // Goes through IOleWindow as a container would. The result code is ignored: with no window the
    // call fails and the null pointer is returned.
    ui::WindowHandle ControlWindow() {
        HWND window = nullptr;
        Query<IOleWindow>(control.Get(), IID_IOleWindow)->GetWindow(&window);
        return window;
    }
    // Close takes the window down while the site is still set, so the site can hear the
    // deactivation. Only then is the site taken away.
    ~Embedded() {
        if (object) {
            object->Close(OLECLOSE_NOSAVE);
            object->SetClientSite(nullptr);
        }
        // A reference left with the frame would keep the control alive beyond this fixture.
        if (site.Active) site.Active->Release();
    }
};

// COM's identity rule: a query for IUnknown must give the same pointer whichever interface it is
// made on, as containers compare objects that way.
TEST(OleControl, AnswersTheInterfacesOfAControlWithOneIdentity) {
    auto c = test::NewControl();
    ComPtr<IUnknown> identity = Query<IUnknown>(c.Get(), IID_IUnknown);
    for (const IID* iid : {&IID_IViewObjectEx, &IID_IViewObject2, &IID_IViewObject, &IID_IOleInPlaceObjectWindowless,
                           &IID_IOleInPlaceObject, &IID_IOleWindow, &IID_IOleInPlaceActiveObject, &IID_IOleControl,
                           &IID_IOleObject, &IID_IQuickActivate, &IID_IDataObject}) {
        SCOPED_TRACE(GuidToString(*iid));
        ComPtr<IUnknown> part;
        ASSERT_EQ(c->QueryInterface(*iid, part.OutVoid()), S_OK);
        EXPECT_EQ(Query<IUnknown>(part.Get(), IID_IUnknown).Get(), identity.Get());
        // The way back also works: from each part the control's own interface can be reached, and
        // it is the pointer the test began with.
        EXPECT_EQ(Query<IUnknown>(part.Get(), IID_ITavlen).Get(), static_cast<IUnknown*>(c.Get()));
    }
    ComPtr<IUnknown> none;
    // This interface belongs to the container's side, so the control must refuse it.
    EXPECT_EQ(c->QueryInterface(IID_IOleInPlaceSite, none.OutVoid()), E_NOINTERFACE);
}

TEST(OleControl, InPlaceActivationMakesAWindowInTheContainerThatShowsTheView) {
    Embedded e;
    ASSERT_EQ(e.Activate(), S_OK);
    // The whole list is compared, so an extra, missing or reordered call fails. The site is asked
    // before it is told, and it is told before the control fetches the window context.
    EXPECT_EQ(e.site.Calls, (std::vector<std::string>{"CanInPlaceActivate", "OnInPlaceActivate", "GetWindowContext",
                                                      "ShowObject"}));
    CTavlen& control = test::Impl(e.control);
    EXPECT_TRUE(control.HasWindow());
    EXPECT_TRUE(control.Ole().InPlaceActive());
    EXPECT_FALSE(control.Ole().UiActive());
    const ui::WindowHandle window = e.ControlWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window, control.Ole().Window());
    // Position spans x 10 to 110 and y 20 to 100 in the host, so (15, 25) falls on the control and
    // (5, 25), left of it, on the host itself.
    EXPECT_EQ(ui::ChildWindowAt(e.host->Handle(), 15, 25), window);
    EXPECT_EQ(ui::ChildWindowAt(e.host->Handle(), 5, 25), e.host->Handle());
    int w = 0, h = 0;
    ASSERT_TRUE(ui::WindowClientSize(window, w, h));
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 80);
    EXPECT_TRUE(ui::WindowAcceptsFiles(window));

    // OLE_COLOR keeps red in the low byte, the reverse of Pixel's order. Green sits in the middle,
    // so it reads the same in both. The colour is set before NewImage, which fills the new image
    // with it.
    ASSERT_EQ(e.control->put_BitmapBackColor(0x00FF00), S_OK);  // green, as OLE_COLOR
    ASSERT_EQ(e.control->NewImage(20, 10), S_OK);
    // Painting is forced here so that the capture below does not depend on a message loop having
    // run.
    ASSERT_TRUE(ui::PaintWindow(window));
    auto shown = ui::CaptureWindow(e.host->Handle());
    ASSERT_TRUE(shown);
    EXPECT_EQ(Pixel(*shown, 5, 5), 0x000000u);         // the host's own area
    // One pixel inside the control's corner at (10, 20), well away from the small image in the
    // middle.
    EXPECT_EQ(Pixel(*shown, 11, 21), 0x00008Bu);       // the view's background, BackColor1
    EXPECT_EQ(Pixel(*shown, 10 + 50, 20 + 40), 0x00FF00u);  // the image in the middle of the view
}

// The container moves the control by giving it a new rectangle; the window, the back buffer and
// the centring of the image must all follow.
TEST(OleControl, SetObjectRectsMovesAndResizesTheWindowAndTheViewFollows) {
    Embedded e;
    ASSERT_EQ(e.Activate(), S_OK);
    ASSERT_EQ(e.control->NewImage(10, 10), S_OK);
    auto in = Query<IOleInPlaceObject>(e.control.Get(), IID_IOleInPlaceObject);
    // 60 x 40 at the host's origin, so both the place and the size change. Point (5, 5) belonged
    // to the host before and to the control afterwards.
    const RECT moved{0, 0, 60, 40};
    ASSERT_EQ(in->SetObjectRects(&moved, &moved), S_OK);
    const ui::WindowHandle window = e.ControlWindow();
    int w = 0, h = 0;
    ASSERT_TRUE(ui::WindowClientSize(window, w, h));
    EXPECT_EQ(w, 60);
    EXPECT_EQ(h, 40);
    EXPECT_EQ(ui::ChildWindowAt(e.host->Handle(), 5, 5), window);
    ASSERT_NE(test::Impl(e.control).BackBuffer(), nullptr);
    EXPECT_EQ(test::Impl(e.control).BackBuffer()->Width(), 60);
    ui::PaintWindow(window);
    auto shown = ui::CaptureWindow(window);
    ASSERT_TRUE(shown);
    // The middle of a 60 x 40 view is (30, 20). Had the view kept its old 100 x 80 centre, (50,
    // 40), the 10 x 10 image would not reach this pixel.
    EXPECT_EQ(Pixel(*shown, 30, 20), 0xFFFFFFu);  // the white image re-centred
    EXPECT_EQ(Pixel(*shown, 2, 2), 0x00008Bu);
    EXPECT_EQ(in->SetObjectRects(nullptr, nullptr), E_POINTER);
    // Right and bottom lie before left and top, which gives a negative size; it is rejected.
    const RECT inverted{10, 10, 0, 0};
    EXPECT_EQ(in->SetObjectRects(&inverted, &inverted), E_INVALIDARG);
}

TEST(OleControl, UiActivationByVerbAndByClickAndItsUndoing) {
    Embedded e;
    ASSERT_EQ(e.Activate(OLEIVERB_UIACTIVATE), S_OK);
    CTavlen& control = test::Impl(e.control);
    EXPECT_TRUE(control.Ole().UiActive());
    EXPECT_NE(e.site.Active, nullptr);
    auto in = Query<IOleInPlaceObject>(e.control.Get(), IID_IOleInPlaceObject);
    // Undoes the UI activation alone. The window stays, which is why a message can still be sent
    // to it below.
    ASSERT_EQ(in->UIDeactivate(), S_OK);
    EXPECT_FALSE(control.Ole().UiActive());
    // The control passed a null active object to the frame, which made the site drop its
    // reference.
    EXPECT_EQ(e.site.Active, nullptr);
    EXPECT_EQ(e.site.Calls.back(), "OnUIDeactivate");
    // A click (mouse activation) makes it UI-active again.
    ui::SendWindowMessage(e.ControlWindow(), ui::WM_MOUSEACTIVATE, 0, 0);
    EXPECT_TRUE(control.Ole().UiActive());
    EXPECT_NE(e.site.Active, nullptr);
    // The active object's window is the control's.
    HWND window = nullptr;
    ASSERT_EQ(e.site.Active->GetWindow(&window), S_OK);
    EXPECT_EQ(window, e.ControlWindow());
}

TEST(OleControl, DeactivationDestroysTheWindowAndReleasesTheContainer) {
    // Both routes must end in the same state, so one body checks InPlaceDeactivate and Close.
    for (const bool byClose : {false, true}) {
        SCOPED_TRACE(byClose ? "Close" : "InPlaceDeactivate");
        Embedded e;
        ASSERT_EQ(e.Activate(OLEIVERB_UIACTIVATE), S_OK);
        // The handle is kept from before the deactivation, because the checks below ask about the
        // dead window and the control no longer knows it.
        const ui::WindowHandle window = e.ControlWindow();
        ASSERT_EQ(e.control->NewImage(10, 10), S_OK);
        ASSERT_EQ(e.control->put_PaintStatus(7), S_OK);  // the spray tool sets its timer
        EXPECT_NE(ui::WindowTimerPeriod(window, 1), 0u);
        if (byClose) ASSERT_EQ(e.object->Close(OLECLOSE_NOSAVE), S_OK);
        else ASSERT_EQ(Query<IOleInPlaceObject>(e.control.Get(), IID_IOleInPlaceObject)->InPlaceDeactivate(), S_OK);
        EXPECT_FALSE(test::Impl(e.control).HasWindow());
        EXPECT_EQ(test::Impl(e.control).WindowSite(), nullptr);
        int w = 0, h = 0;
        // The size query fails for a handle that no longer names a window, which shows the window
        // was destroyed and not just hidden.
        EXPECT_FALSE(ui::WindowClientSize(window, w, h));
        EXPECT_EQ(ui::SendWindowMessage(window, ui::WM_PAINT, 0, 0), 0);
        EXPECT_EQ(e.site.Calls.back(), "OnInPlaceDeactivate");
        // Starts as a non-null value so that the check for null proves GetWindow cleared it on
        // failure.
        HWND none = reinterpret_cast<HWND>(1);
        EXPECT_EQ(Query<IOleWindow>(e.control.Get(), IID_IOleWindow)->GetWindow(&none), E_FAIL);
        EXPECT_EQ(none, nullptr);
        // Only the client site is still held.
        EXPECT_EQ(e.site.Refs(), 1u);
        // Activating again makes a new window.
        ASSERT_EQ(e.Activate(), S_OK);
        EXPECT_TRUE(test::Impl(e.control).HasWindow());
    }
}

TEST(OleControl, ActivationFailsCleanlyWithoutASiteOrWhenTheSiteRefuses) {
    Embedded e;
    // Neither a client site has been set nor an active site passed, so there is nothing to
    // activate in.
    EXPECT_EQ(e.object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, nullptr, nullptr), E_UNEXPECTED);
    // S_FALSE counts as a success code for the usual SUCCEEDED test, so the control has to compare
    // the answer with S_OK to notice the refusal.
    e.site.CanActivate = S_FALSE;
    EXPECT_EQ(e.Activate(), E_FAIL);
    EXPECT_FALSE(test::Impl(e.control).HasWindow());
    // A parent that is no window: the site hears the deactivation.
    TestSite orphan(reinterpret_cast<ui::WindowHandle>(0x10));
    ASSERT_EQ(e.object->SetClientSite(&orphan), S_OK);
    EXPECT_EQ(e.object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &orphan, 0, nullptr, nullptr), E_FAIL);
    // The site was already told of the activation when creating the window failed, so the control
    // must take that back. Otherwise the container would go on believing the control is active.
    EXPECT_EQ(orphan.Calls.back(), "OnInPlaceDeactivate");
    EXPECT_FALSE(test::Impl(e.control).HasWindow());
    // The orphan is declared after the fixture and so is destroyed before it. Without this line
    // the fixture's destructor would have the control release a site that is gone.
    ASSERT_EQ(e.object->SetClientSite(nullptr), S_OK);
    EXPECT_EQ(orphan.Refs(), 0u);
    // An unknown verb is refused as such, even though no site is set at this point.
    EXPECT_EQ(e.object->DoVerb(-99, nullptr, nullptr, 0, nullptr, nullptr), E_NOTIMPL);
}

// An aggregating object on the test's stack: it counts its references and
// hands every other interface to the control inside it.
struct Outer final : IUnknown {
    // The control's own inner IUnknown. Outer forwards to it but does not release it; the test
    // does that itself.
    IUnknown* inner = nullptr;
    // In aggregation the inner object's interfaces pass AddRef and Release on to the outer one, so
    // this also counts the references clients hold on the control's interfaces.
    ULONG refs = 0;
    // IUnknown is answered by the outer object itself, which keeps one identity for the pair.
    // Forwarding that request would expose the inner object's separate identity.
    HRESULT ORV_STDCALL QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown) {
            *object = this;
            AddRef();
            return S_OK;
        }
        return inner ? inner->QueryInterface(riid, object) : E_NOINTERFACE;
    }
    ULONG ORV_STDCALL AddRef() override { return ++refs; }
    ULONG ORV_STDCALL Release() override { return --refs; }
};

// No Close and no SetClientSite(nullptr) here: the last release alone must destroy the window and
// give back the site, for a plain control and for one inside an aggregate.
TEST(OleControl, ReleasingAnActiveControlTearsItsWindowDown) {
    for (const bool aggregated : {false, true}) {
        SCOPED_TRACE(aggregated ? "aggregated" : "plain");
        auto host = ui::CreateHostWindow(100, 100);
        TestSite site(host->Handle());
        ui::WindowHandle window = nullptr;
        {
            ComPtr<IOleObject> object;
            IUnknown* inner = nullptr;
            Outer outer;
            if (aggregated) {
                ASSERT_EQ(CTavlen::CreateAggregated(&outer, &inner), S_OK);
                // Has to be set before the query on the next line, which would otherwise find no
                // inner object and fail.
                outer.inner = inner;
                ASSERT_EQ(outer.QueryInterface(IID_IOleObject, object.OutVoid()), S_OK);
            } else {
                auto c = test::NewControl();
                // The local pointer goes at the end of this branch; the reference in object then
                // keeps the control alive.
                object = Query<IOleObject>(c.Get(), IID_IOleObject);
            }
            ASSERT_EQ(object->SetClientSite(&site), S_OK);
            ASSERT_EQ(object->DoVerb(OLEIVERB_UIACTIVATE, nullptr, &site, 0, host->Handle(), &site.Position), S_OK);
            window = ui::ChildWindowAt(host->Handle(), 15, 25);
            ASSERT_NE(window, host->Handle());
            // UI activation left a reference with the frame. It must go first, or dropping object
            // below would not be the last release.
            if (site.Active) {
                site.Active->Release();
                site.Active = nullptr;
            }
            object = ComPtr<IOleObject>();
            // Every interface reference counted on the outer object has been returned. In the
            // plain case outer is never used and stays at zero.
            EXPECT_EQ(outer.refs, 0u);
            // For the aggregated control this is the release that destroys it; the plain one
            // already went with object above.
            if (inner) inner->Release();
        }
        int w = 0, h = 0;
        EXPECT_FALSE(ui::WindowClientSize(window, w, h));
        EXPECT_EQ(site.Refs(), 0u);
        EXPECT_EQ(site.Calls.back(), "OnInPlaceDeactivate");
    }
}

// Extents are in HIMETRIC units of 0.01 mm, 2540 to the inch: the initial 5080 is two inches, and
// the 2540 x 1270 set below is one inch by half an inch.
TEST(OleControl, TheExtentIsKeptPersistedAndReportedWithTheMiscStatus) {
    auto c = test::NewControl();
    auto object = Query<IOleObject>(c.Get(), IID_IOleObject);
    SIZEL size{};
    ASSERT_EQ(object->GetExtent(DVASPECT_CONTENT, &size), S_OK);
    EXPECT_EQ(size.cx, 5080);
    EXPECT_EQ(size.cy, 5080);
    SIZEL wanted{2540, 1270};
    ASSERT_EQ(object->SetExtent(DVASPECT_CONTENT, &wanted), S_OK);
    auto persist = Query<IPersistStreamInit>(c.Get(), IID_IPersistStreamInit);
    // S_OK from IsDirty means there are changes to save, so setting the extent marks the control
    // as modified.
    EXPECT_EQ(persist->IsDirty(), S_OK);
    SIZEL viewed{};
    // One stored extent stands behind IOleObject, IViewObject2 and IQuickActivate, so a change
    // made through the first shows in the others.
    ASSERT_EQ(Query<IViewObject2>(c.Get(), IID_IViewObject2)->GetExtent(DVASPECT_CONTENT, -1, nullptr, &viewed), S_OK);
    EXPECT_EQ(viewed.cx, 2540);
    EXPECT_EQ(viewed.cy, 1270);
    SIZEL quick{};
    ASSERT_EQ(Query<IQuickActivate>(c.Get(), IID_IQuickActivate)->GetContentExtent(&quick), S_OK);
    EXPECT_EQ(quick.cx, 2540);
    EXPECT_EQ(object->SetExtent(DVASPECT_ICON, &wanted), DV_E_DVASPECT);
    EXPECT_EQ(object->GetExtent(DVASPECT_CONTENT, nullptr), E_POINTER);
    SIZEL negative{-1, 5};
    EXPECT_EQ(object->SetExtent(DVASPECT_CONTENT, &negative), E_INVALIDARG);

    DWORD status = 0;
    ASSERT_EQ(object->GetMiscStatus(DVASPECT_CONTENT, &status), S_OK);
    EXPECT_EQ(status, 131473u);
    ASSERT_EQ(object->GetMiscStatus(DVASPECT_ICON, &status), S_OK);
    EXPECT_EQ(status, 0u);
    CLSID clsid{};
    ASSERT_EQ(object->GetUserClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_Tavlen);
    LPOLESTR type = nullptr;
    // A success code that tells the container to look the type name up in the registry.
    EXPECT_EQ(object->GetUserType(USERCLASSTYPE_FULL, &type), OLE_S_USEREG);
    IEnumOLEVERB* verbs = nullptr;
    EXPECT_EQ(object->EnumVerbs(&verbs), OLEOBJ_E_NOVERBS);
}

TEST(OleControl, DrawPaintsTheViewScaledIntoTheBoundsOrItsBackgroundWithoutAWindow) {
    Embedded e;
    auto view = Query<IViewObjectEx>(e.control.Get(), IID_IViewObjectEx);
    // The drawing code here takes a bitmap in place of a device context, so the pixels can be read
    // back afterwards.
    auto device = img::Bitmap::Create(40, 30, img::PixelFormat::Argb32);
    // A fifth of the 100 x 80 view in both directions, so scaling keeps the proportions. It covers
    // part of the 40 x 30 device, which leaves room to check that nothing is drawn outside.
    const RECTL bounds{0, 0, 20, 16};
    auto draw = [&] {
        return view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, reinterpret_cast<HDC>(device.get()), &bounds,
                          nullptr, nullptr, 0);
    };
    ASSERT_EQ(draw(), S_OK);
    std::uint32_t v = 0;
    device->GetPixel(10, 8, &v);
    EXPECT_EQ(v, 0xFF00008Bu);  // no window: the background colour
    device->GetPixel(30, 20, &v);
    EXPECT_EQ(v, 0u);  // outside the bounds nothing is drawn

    ASSERT_EQ(e.Activate(), S_OK);      // 100 x 80
    ASSERT_EQ(e.control->NewImage(20, 20), S_OK);  // white, in the middle of the view
    // At zoom 1 the image covers x 40 to 60 and y 30 to 50 of the view, which becomes 8 to 12 and
    // 6 to 10 here. Pixel (10, 8) is therefore white, while (1, 1) comes from near (5, 5) and
    // shows the background.
    ASSERT_EQ(draw(), S_OK);            // scaled to a fifth
    device->GetPixel(10, 8, &v);
    EXPECT_EQ(v, 0xFFFFFFFFu);
    device->GetPixel(1, 1, &v);
    EXPECT_EQ(v, 0xFF00008Bu);

    EXPECT_EQ(view->Draw(DVASPECT_ICON, -1, nullptr, nullptr, nullptr, reinterpret_cast<HDC>(device.get()), &bounds,
                         nullptr, nullptr, 0),
              DV_E_DVASPECT);
    EXPECT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, nullptr, &bounds, nullptr, nullptr, 0),
              E_INVALIDARG);
    // Left equals right, so the width is zero although the height is 4. One empty direction is
    // enough for the refusal.
    const RECTL empty{5, 5, 5, 9};
    EXPECT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, reinterpret_cast<HDC>(device.get()), &empty,
                         nullptr, nullptr, 0),
              OLE_E_INVALIDRECT);

    // The 7 is none of the hit results, so the checks below cannot pass on an untouched value.
    DWORD status = 0, hit = 7;
    ASSERT_EQ(view->GetViewStatus(&status), S_OK);
    EXPECT_EQ(status, VIEWSTATUS_OPAQUE | VIEWSTATUS_SOLIDBKGND);
    const RECT area{0, 0, 10, 10};
    // The right and bottom edges are exclusive: with an area from 0 to 10, (9, 9) is a hit and x =
    // 10 is already outside.
    ASSERT_EQ(view->QueryHitPoint(DVASPECT_CONTENT, &area, POINT{9, 9}, 0, &hit), S_OK);
    EXPECT_EQ(hit, HITRESULT_HIT);
    ASSERT_EQ(view->QueryHitPoint(DVASPECT_CONTENT, &area, POINT{10, 3}, 0, &hit), S_OK);
    EXPECT_EQ(hit, HITRESULT_OUTSIDE);
}

// Counts the view changes a container hears.
class ViewSink final : public IAdviseSink {
public:
    int Changes = 0;
    HRESULT ORV_STDCALL QueryInterface(REFIID riid, void** object) override {
        *object = riid == IID_IUnknown || riid == IID_IAdviseSink ? this : nullptr;
        if (!*object) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    // As in TestSite, the sink lives on the stack and the count is there to be checked, not to
    // free anything.
    ULONG ORV_STDCALL AddRef() override { return ++m_refs; }
    ULONG ORV_STDCALL Release() override { return --m_refs; }
    void ORV_STDCALL OnDataChange(FORMATETC*, STGMEDIUM*) override {}
    void ORV_STDCALL OnViewChange(DWORD, LONG) override { ++Changes; }
    void ORV_STDCALL OnRename(IMoniker*) override {}
    void ORV_STDCALL OnSave() override {}
    void ORV_STDCALL OnClose() override {}
    ULONG Refs() const { return m_refs; }

private:
    ULONG m_refs = 0;
};

// Records the DISPIDs of the events it hears.
class EventLog final : public test::SinkBase {
public:
    std::vector<std::string> Heard;
    // Writes the DISPID, followed by the text when the event carries exactly one string argument.
    // A dropped file gives "1 /photos/dropped.png"; other events give the bare number.
    HRESULT ORV_STDCALL Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
        std::string entry = std::to_string(id);
        if (params->cArgs == 1 && params->rgvarg[0].vt == VT_BSTR) entry += " " + Utf8FromBstr(params->rgvarg[0].bstrVal);
        Heard.push_back(entry);
        return S_OK;
    }
};

// Quick activation does in one call what a container otherwise does step by step: setting the
// client site, the view sink and the event connection, and reading the status bits.
TEST(OleControl, QuickActivationSetsTheSiteTheViewSinkAndTheEventSink) {
    auto host = ui::CreateHostWindow(200, 150);
    TestSite site(host->Handle());
    ViewSink viewSink;
    EventLog events;
    {
        auto c = test::NewControl();
        auto quick = Query<IQuickActivate>(c.Get(), IID_IQuickActivate);
        QACONTAINER container{};
        // Both structures state their size, which the control checks before it reads the fields.
        // The structure with cbSize 8 further down is refused for this reason.
        container.cbSize = sizeof container;
        container.pClientSite = &site;
        container.pAdviseSink = &viewSink;
        container.pUnkEventSink = &events;
        QACONTROL answer{};
        answer.cbSize = sizeof answer;
        ASSERT_EQ(quick->QuickActivate(&container, &answer), S_OK);
        EXPECT_EQ(answer.dwMiscStatus, 131473u);
        EXPECT_EQ(answer.dwViewStatus, VIEWSTATUS_OPAQUE | VIEWSTATUS_SOLIDBKGND);
        EXPECT_NE(answer.dwEventCookie, 0u);
        IOleClientSite* held = nullptr;
        auto object = Query<IOleObject>(c.Get(), IID_IOleObject);
        ASSERT_EQ(object->GetClientSite(&held), S_OK);
        EXPECT_EQ(held, static_cast<IOleClientSite*>(&site));
        // GetClientSite returned a counted reference. Without this release the site's count would
        // not get back to zero at the end.
        held->Release();
        SIZEL size{1000, 1000};
        ASSERT_EQ(quick->SetContentExtent(&size), S_OK);
        // A new extent changes how the control looks, so the view sink hears of it once.
        EXPECT_EQ(viewSink.Changes, 1);

        // In place, a file dropped on the window reaches the event sink.
        ASSERT_EQ(object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site, 0, host->Handle(), &site.Position), S_OK);
        ui::DroppedFiles drop{{"/photos/dropped.png"}};
        // The message is handled before this call returns, so passing a handle to a local variable
        // is enough.
        ui::SendWindowMessage(test::Impl(c).Ole().Window(), ui::WM_DROPFILES, ui::DropHandle(&drop), 0);
        EXPECT_EQ(events.Heard, (std::vector<std::string>{"1 /photos/dropped.png"}));

        QACONTAINER shortOne{};
        shortOne.cbSize = 8;
        EXPECT_EQ(quick->QuickActivate(&shortOne, &answer), E_INVALIDARG);
        EXPECT_EQ(quick->QuickActivate(nullptr, &answer), E_POINTER);
        // The sinks and the site are declared outside this block and outlive the control. The
        // checks after the block can therefore read their counts once the last interface pointer
        // has gone.
        ASSERT_EQ(object->Close(OLECLOSE_NOSAVE), S_OK);
        ASSERT_EQ(object->SetClientSite(nullptr), S_OK);
    }
    // The control let go of every sink and the site when it went away.
    EXPECT_EQ(viewSink.Refs(), 0u);
    EXPECT_EQ(site.Refs(), 0u);
}

TEST(OleControl, DataObjectGivesWhatTheWindowShowsAsAPackedDib) {
    Embedded e;
    auto data = Query<IDataObject>(e.control.Get(), IID_IDataObject);
    FORMATETC dib{CF_DIB, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    EXPECT_EQ(data->GetData(&dib, &medium), OLE_E_BLANK);  // no window, nothing shown
    ASSERT_EQ(e.Activate(), S_OK);
    ASSERT_EQ(e.control->NewImage(30, 20), S_OK);
    EXPECT_EQ(data->QueryGetData(&dib), S_OK);
    ASSERT_EQ(data->GetData(&dib, &medium), S_OK);
    ASSERT_EQ(medium.tymed, TYMED_HGLOBAL);
    const auto* bytes = static_cast<const std::uint8_t*>(GlobalBlockLock(medium.hGlobal));
    ASSERT_NE(bytes, nullptr);
    // The expected bytes are built from a separate capture of the window, so the comparison shows
    // that the data object gives the window's contents. The layout written by PackDib24 has its
    // own test below.
    auto shown = ui::CaptureWindow(e.ControlWindow());
    ASSERT_TRUE(shown);
    const std::vector<std::uint8_t> expected = ui::PackDib24(*shown);
    ASSERT_EQ(GlobalBlockSize(medium.hGlobal), expected.size());
    EXPECT_EQ(std::memcmp(bytes, expected.data(), expected.size()), 0);
    std::int32_t width = 0, height = 0;
    // In the BITMAPINFOHEADER at the start of a packed DIB, the width is at byte 4 and the height
    // at byte 8. They are copied out with memcpy, which needs no alignment.
    std::memcpy(&width, bytes + 4, 4);
    std::memcpy(&height, bytes + 8, 4);
    // The size of the window, not of the 30 x 20 image: the whole view is given, background
    // included.
    EXPECT_EQ(width, 100);
    EXPECT_EQ(height, 80);
    GlobalBlockUnlock(medium.hGlobal);
    ReleaseMedium(&medium);
    EXPECT_EQ(medium.hGlobal, nullptr);

    FORMATETC text{1, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    EXPECT_EQ(data->QueryGetData(&text), DV_E_FORMATETC);
    EXPECT_EQ(data->GetData(&text, &medium), DV_E_FORMATETC);
    // The right format on a medium other than global memory; both must match.
    FORMATETC stream{CF_DIB, nullptr, DVASPECT_CONTENT, -1, 4};
    EXPECT_EQ(data->GetData(&stream, &medium), DV_E_FORMATETC);
    // A non-zero start shows that the refused DAdvise still clears the connection number.
    DWORD connection = 9;
    EXPECT_EQ(data->DAdvise(&dib, 0, nullptr, &connection), OLE_E_ADVISENOTSUPPORTED);
    EXPECT_EQ(connection, 0u);
}

TEST(PackDib24, WritesTheHeaderAndBottomUpPaddedRows) {
    // Three pixels take 9 bytes, which is no multiple of four, so the test covers row padding:
    // each stored row is 12 bytes.
    auto b = img::Bitmap::Create(3, 2, img::PixelFormat::Argb32);
    // With v = y * 16 + x the colour is red v, green 2v, blue 3v. The largest v is 18, giving blue
    // 54, so no channel carries into the next and every pixel is distinct.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) b->SetPixel(x, y, 0xFF000000u | static_cast<std::uint32_t>(y * 16 + x) * 0x010203u);
    const std::vector<std::uint8_t> dib = ui::PackDib24(*b);
    // Little-endian fields: header size 40, width 3, height 2, one plane, 24 bits, no compression,
    // and 24 bytes of pixels. The positive height means the rows are stored bottom-up.
    const std::vector<std::uint8_t> header = {40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 24, 0, 0, 0};
    ASSERT_EQ(dib.size(), 40u + 2 * 12);
    EXPECT_EQ(std::vector<std::uint8_t>(dib.begin(), dib.begin() + 24), header);
    EXPECT_EQ(std::vector<std::uint8_t>(dib.begin() + 24, dib.begin() + 40), std::vector<std::uint8_t>(16, 0));
    // The first row stored is the bottom one (y = 1): pixel x is (16 + x) * (1, 2, 3) as R, G, B.
    for (int x = 0; x < 3; ++x) {
        // Bytes are stored as blue, green, red. For x = 2, v is 18 and the bytes are 54, 36, 18.
        const std::uint8_t* p = &dib[40 + 3 * x];
        EXPECT_EQ(p[0], (16 + x) * 3);
        EXPECT_EQ(p[1], (16 + x) * 2);
        EXPECT_EQ(p[2], (16 + x) * 1);
    }
    EXPECT_EQ(dib[40 + 9], 0);  // padding
    // Byte 55: past the 40-byte header, the 12-byte bottom row and one pixel of the top row.
    EXPECT_EQ(dib[40 + 12 + 3], 3);  // top row, x = 1: blue of (1, 2, 3)
}

}  // namespace
}  // namespace orv
