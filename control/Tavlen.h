#pragma once
// CTavlen: the control object. It owns the image engine and every setting of
// one control, implements ITavlen and routes each call through one pattern:
// guard, engine operation or setting change, follow-up, UpdateView.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "control/Hosting.h"
#include "control/ITavlen.h"
#include "control/OleControl.h"
#include "engine/ImageEngine.h"
#include "platform/com/ConnectionPoints.h"
#include "platform/com/Guard.h"
#include "platform/imaging/Bitmap.h"
#include "platform/ui/Window.h"
#include "tracks/Track.h"
#include "view/ToolDispatch.h"
#include "view/TrackTable.h"
#include "tracks/ToolSettings.h"
#include "view/ToolHooks.h"

namespace orv {

class CImageTrack;

// Colours cross the interface as OLE_COLOR (0x00BBGGRR) and are kept as ARGB32.
// In: the top byte is ignored and the colour becomes opaque. Out: alpha is dropped.
constexpr std::uint32_t ArgbFromOleColor(OLE_COLOR c, std::uint32_t alpha = 0xFF) {
    return alpha << 24 | (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu);
}
constexpr OLE_COLOR OleColorFromArgb(std::uint32_t argb) {
    return (argb >> 16 & 0xFFu) | (argb & 0xFF00u) | (argb & 0xFFu) << 16;
}
constexpr VARIANT_BOOL ToVariantBool(bool b) { return b ? VARIANT_TRUE : VARIANT_FALSE; }

class CTavlen final : public ITavlen, public IConnectionPointContainer, private OleControlOwner {
public:
    // Creates a control with one reference held by the caller (construction and
    // FinalConstruct). Null when it cannot be created.
    static ITavlen* Create();
    // Creates a control aggregated in outer: *inner receives its own
    // (non-delegating) IUnknown, with the one reference the outer keeps;
    // every other interface of the control delegates its IUnknown to outer.
    static HRESULT CreateAggregated(IUnknown* outer, IUnknown** inner);

    // IUnknown
    HRESULT ORV_STDCALL QueryInterface(REFIID riid, void** object) override;
    ULONG ORV_STDCALL AddRef() override;
    ULONG ORV_STDCALL Release() override;

    // IConnectionPointContainer: the one connection point, for _ITavlenEvents.
    HRESULT ORV_STDCALL EnumConnectionPoints(IEnumConnectionPoints** points) override;
    HRESULT ORV_STDCALL FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

    // The events, fired synchronously to every connected sink in connection
    // order. A handler may release the host's last reference to the control:
    // the connection point holds one of its own while it fires, and so must
    // every window message handler for its whole run once the window exists,
    // since it goes on using the control after the event returns.
    void Fire_OnDropFile(BSTR FileName);
    void Fire_OnTrackPointMouseDown(LONG X, LONG Y);
    void Fire_OnTrackPointMouseMove(LONG X, LONG Y);
    void Fire_OnTrackPointMouseUp(LONG X, LONG Y);
    void Fire_OnHitApplyRotate();
    void Fire_OnHitCancelRotate();
    void Fire_OnHitCloseScrollWindow();

    // IDispatch
    HRESULT ORV_STDCALL GetTypeInfoCount(UINT* count) override;
    HRESULT ORV_STDCALL GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
    HRESULT ORV_STDCALL GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    HRESULT ORV_STDCALL Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excepInfo, UINT* argErr) override;

    // ITavlen
    HRESULT ORV_STDCALL LoadImage(BSTR FileName, VARIANT_BOOL* result) override;
    HRESULT ORV_STDCALL Desaturate() override;
    HRESULT ORV_STDCALL Saturate(LONG nValue) override;
    HRESULT ORV_STDCALL Undo() override;
    HRESULT ORV_STDCALL Redo() override;
    HRESULT ORV_STDCALL Autocolor() override;
    HRESULT ORV_STDCALL Contrast(LONG nValue) override;
    HRESULT ORV_STDCALL Emboss(LONG nValue, LONG Direction) override;
    HRESULT ORV_STDCALL Brightness(LONG nRed, LONG nGreen, LONG nBlue) override;
    HRESULT ORV_STDCALL Lightness(LONG nRedVal, LONG nGreenVal, LONG nBlueVal) override;
    HRESULT ORV_STDCALL Noise(LONG nType, LONG nVal) override;
    HRESULT ORV_STDCALL Diffuse(LONG nVal) override;
    HRESULT ORV_STDCALL Blur(LONG nVal) override;
    HRESULT ORV_STDCALL Invert() override;
    HRESULT ORV_STDCALL Mosaic(LONG nType, LONG nVal) override;
    HRESULT ORV_STDCALL Monochrome(LONG nLevel, OLE_COLOR Color1, OLE_COLOR Color2) override;
    HRESULT ORV_STDCALL Average(LONG nAverage, LONG nVal) override;
    HRESULT ORV_STDCALL BlurMotion(LONG nVal, LONG Direction) override;
    HRESULT ORV_STDCALL Laplas() override;
    HRESULT ORV_STDCALL Sharpen() override;
    HRESULT ORV_STDCALL Aquarelle(LONG nVal) override;
    HRESULT ORV_STDCALL Autocontrast() override;
    HRESULT ORV_STDCALL Autolevels() override;
    HRESULT ORV_STDCALL Minimal(LONG nVal) override;
    HRESULT ORV_STDCALL Maximal(LONG nVal) override;
    HRESULT ORV_STDCALL Median(LONG nVal) override;
    HRESULT ORV_STDCALL SaveImage(BSTR FileName, LONG nType, VARIANT_BOOL* result) override;
    HRESULT ORV_STDCALL get_JpegQuality(LONG* pVal) override;
    HRESULT ORV_STDCALL put_JpegQuality(LONG newVal) override;
    HRESULT ORV_STDCALL BlurZoom(LONG nVal, LONG X, LONG Y) override;
    HRESULT ORV_STDCALL GaussianBlur(LONG nVal, LONG B) override;
    HRESULT ORV_STDCALL Gamma(DOUBLE Level) override;
    HRESULT ORV_STDCALL ZoomIn() override;
    HRESULT ORV_STDCALL ZoomOut() override;
    HRESULT ORV_STDCALL get_Zoom(DOUBLE* pVal) override;
    HRESULT ORV_STDCALL ActialSize() override;
    HRESULT ORV_STDCALL ZoomToFit() override;
    HRESULT ORV_STDCALL BlurRadial(LONG X, LONG Y, LONG Angle) override;
    HRESULT ORV_STDCALL Sobel(LONG nType) override;
    HRESULT ORV_STDCALL Temperature(LONG nVal) override;
    HRESULT ORV_STDCALL RotateFlip(LONG nType) override;
    HRESULT ORV_STDCALL Accept() override;
    HRESULT ORV_STDCALL UserEffect(SAFEARRAY** ppArray) override;
    HRESULT ORV_STDCALL get_PaintStatus(LONG* pVal) override;
    HRESULT ORV_STDCALL put_PaintStatus(LONG newVal) override;
    HRESULT ORV_STDCALL get_PenWidth(LONG* pVal) override;
    HRESULT ORV_STDCALL put_PenWidth(LONG newVal) override;
    HRESULT ORV_STDCALL get_PenStyle(LONG* pVal) override;
    HRESULT ORV_STDCALL put_PenStyle(LONG newVal) override;
    HRESULT ORV_STDCALL get_PenColor(OLE_COLOR* pVal) override;
    HRESULT ORV_STDCALL put_PenColor(OLE_COLOR newVal) override;
    HRESULT ORV_STDCALL get_PenTransparency(BYTE* pVal) override;
    HRESULT ORV_STDCALL put_PenTransparency(BYTE newVal) override;
    HRESULT ORV_STDCALL SmartBlur(LONG nVal, LONG Level) override;
    HRESULT ORV_STDCALL get_TextureFileName(BSTR* pVal) override;
    HRESULT ORV_STDCALL put_TextureFileName(BSTR newVal) override;
    HRESULT ORV_STDCALL get_BrushTransparency(BYTE* pVal) override;
    HRESULT ORV_STDCALL put_BrushTransparency(BYTE newVal) override;
    HRESULT ORV_STDCALL SharpenEdge(LONG Level) override;
    HRESULT ORV_STDCALL get_FontCount(LONG* pVal) override;
    HRESULT ORV_STDCALL get_FontIndex(LONG* pVal) override;
    HRESULT ORV_STDCALL put_FontIndex(LONG newVal) override;
    HRESULT ORV_STDCALL get_FontName(BSTR* pVal) override;
    HRESULT ORV_STDCALL DrawString(BSTR strValue) override;
    HRESULT ORV_STDCALL ResetTrack() override;
    HRESULT ORV_STDCALL Glow(LONG Level, LONG Radius, LONG Intensity) override;
    HRESULT ORV_STDCALL Hue(LONG R, LONG G, LONG B) override;
    HRESULT ORV_STDCALL Sepia() override;
    HRESULT ORV_STDCALL DrawImage(BSTR FileName) override;
    HRESULT ORV_STDCALL GlowingEdge(LONG Level, LONG Radius, LONG Intensity) override;
    HRESULT ORV_STDCALL Copy() override;
    HRESULT ORV_STDCALL Paste() override;
    HRESULT ORV_STDCALL Cut() override;
    HRESULT ORV_STDCALL SelectAll() override;
    HRESULT ORV_STDCALL SoftFocus(LONG nVal, LONG R1, LONG R2, LONG X, LONG Y) override;
    HRESULT ORV_STDCALL FocalBW(LONG R1, LONG R2, LONG X, LONG Y) override;
    HRESULT ORV_STDCALL ScaleImage(DOUBLE ScaleX, DOUBLE ScaleY) override;
    HRESULT ORV_STDCALL BeginUpdate() override;
    HRESULT ORV_STDCALL EndUpdate() override;
    HRESULT ORV_STDCALL Empty() override;
    HRESULT ORV_STDCALL Twirl(LONG nVal) override;
    HRESULT ORV_STDCALL get_ScrollWindowVisible(VARIANT_BOOL* pVal) override;
    HRESULT ORV_STDCALL put_ScrollWindowVisible(VARIANT_BOOL newVal) override;
    HRESULT ORV_STDCALL get_ScrollWindowColor(OLE_COLOR* pVal) override;
    HRESULT ORV_STDCALL put_ScrollWindowColor(OLE_COLOR newVal) override;
    HRESULT ORV_STDCALL get_BrushStyle(LONG* pVal) override;
    HRESULT ORV_STDCALL put_BrushStyle(LONG newVal) override;
    HRESULT ORV_STDCALL get_BrushHatchStyle(LONG* pVal) override;
    HRESULT ORV_STDCALL put_BrushHatchStyle(LONG newVal) override;
    HRESULT ORV_STDCALL get_BrushTextureStyle(LONG* pVal) override;
    HRESULT ORV_STDCALL put_BrushTextureStyle(LONG newVal) override;
    HRESULT ORV_STDCALL get_BrushGradientStyle(LONG* pVal) override;
    HRESULT ORV_STDCALL put_BrushGradientStyle(LONG newVal) override;
    HRESULT ORV_STDCALL GetRHistogram(SAFEARRAY** result) override;
    HRESULT ORV_STDCALL GetGHistogram(SAFEARRAY** result) override;
    HRESULT ORV_STDCALL GetBHistogram(SAFEARRAY** result) override;
    HRESULT ORV_STDCALL GetLHistogram(SAFEARRAY** result) override;
    HRESULT ORV_STDCALL NewImage(LONG Width, LONG Height) override;
    HRESULT ORV_STDCALL get_BitmapBackColor(OLE_COLOR* pVal) override;
    HRESULT ORV_STDCALL put_BitmapBackColor(OLE_COLOR newVal) override;
    HRESULT ORV_STDCALL get_FrameColor(OLE_COLOR* pVal) override;
    HRESULT ORV_STDCALL put_FrameColor(OLE_COLOR newVal) override;
    HRESULT ORV_STDCALL get_BackColor1(OLE_COLOR* pVal) override;
    HRESULT ORV_STDCALL put_BackColor1(OLE_COLOR newVal) override;
    HRESULT ORV_STDCALL get_SprayRadius(LONG* pVal) override;
    HRESULT ORV_STDCALL put_SprayRadius(LONG newVal) override;
    HRESULT ORV_STDCALL get_ToolBrushSize(LONG* pVal) override;
    HRESULT ORV_STDCALL put_ToolBrushSize(LONG newVal) override;
    HRESULT ORV_STDCALL get_ToolBrushStyle(LONG* pVal) override;
    HRESULT ORV_STDCALL put_ToolBrushStyle(LONG newVal) override;
    HRESULT ORV_STDCALL get_EraserSize(LONG* pVal) override;
    HRESULT ORV_STDCALL put_EraserSize(LONG newVal) override;
    HRESULT ORV_STDCALL get_ImageStyle(LONG* pVal) override;
    HRESULT ORV_STDCALL put_ImageStyle(LONG newVal) override;
    HRESULT ORV_STDCALL get_ImageTransparency1(BYTE* pVal) override;
    HRESULT ORV_STDCALL put_ImageTransparency1(BYTE newVal) override;
    HRESULT ORV_STDCALL get_ImageTransparency2(BYTE* pVal) override;
    HRESULT ORV_STDCALL put_ImageTransparency2(BYTE newVal) override;
    HRESULT ORV_STDCALL SetupFontByName(BSTR FontName, VARIANT_BOOL* result) override;
    HRESULT ORV_STDCALL get_ImageMaskColor(OLE_COLOR* pVal) override;
    HRESULT ORV_STDCALL put_ImageMaskColor(OLE_COLOR newVal) override;
    HRESULT ORV_STDCALL get_UseImageMaskColor(VARIANT_BOOL* pVal) override;
    HRESULT ORV_STDCALL put_UseImageMaskColor(VARIANT_BOOL newVal) override;
    HRESULT ORV_STDCALL get_Modified(VARIANT_BOOL* pVal) override;
    HRESULT ORV_STDCALL get_IsClipboardAvailable(VARIANT_BOOL* pVal) override;
    HRESULT ORV_STDCALL get_IsEmpty(VARIANT_BOOL* pVal) override;
    HRESULT ORV_STDCALL get_ImageWidth(LONG* pVal) override;
    HRESULT ORV_STDCALL get_ImageHeight(LONG* pVal) override;
    HRESULT ORV_STDCALL get_UndoEnable(VARIANT_BOOL* pVal) override;
    HRESULT ORV_STDCALL get_RedoEnable(VARIANT_BOOL* pVal) override;
    HRESULT ORV_STDCALL get_CopyCutAvailable(VARIANT_BOOL* pVal) override;
    HRESULT ORV_STDCALL get_BrushColor1(OLE_COLOR* pVal) override;
    HRESULT ORV_STDCALL put_BrushColor1(OLE_COLOR newVal) override;
    HRESULT ORV_STDCALL get_BrushColor2(OLE_COLOR* pVal) override;
    HRESULT ORV_STDCALL put_BrushColor2(OLE_COLOR newVal) override;
    HRESULT ORV_STDCALL get_FontStyleItalic(VARIANT_BOOL* pVal) override;
    HRESULT ORV_STDCALL put_FontStyleItalic(VARIANT_BOOL newVal) override;
    HRESULT ORV_STDCALL get_FontStyleBold(VARIANT_BOOL* pVal) override;
    HRESULT ORV_STDCALL put_FontStyleBold(VARIANT_BOOL newVal) override;
    HRESULT ORV_STDCALL get_FontStyleUnderline(VARIANT_BOOL* pVal) override;
    HRESULT ORV_STDCALL put_FontStyleUnderline(VARIANT_BOOL newVal) override;
    HRESULT ORV_STDCALL get_FontStyleStrikeout(VARIANT_BOOL* pVal) override;
    HRESULT ORV_STDCALL put_FontStyleStrikeout(VARIANT_BOOL newVal) override;
    HRESULT ORV_STDCALL get_FontSize(BYTE* pVal) override;
    HRESULT ORV_STDCALL put_FontSize(BYTE newVal) override;
    HRESULT ORV_STDCALL GetImageArray(SAFEARRAY** result) override;
    HRESULT ORV_STDCALL LoadFromImageArray(SAFEARRAY** pArray, LONG Width, LONG Height, VARIANT_BOOL* result) override;

    // ------------------------------------------------------------ control operations
    void UpdateView();

    // ------------------------------------------------------------ the window
    // The host gives the control its window before it sends WM_CREATE; the
    // site must outlive the window (until WM_DESTROY). Null detaches.
    void SetWindowSite(ui::WindowSite* site) override;
    ui::WindowSite* WindowSite() const { return m_site; }
    // Every message of the control window enters here (the message map). The
    // control holds a reference of its own for the whole message, so a
    // handler that releases the host's last one cannot free it mid-message.
    ui::LRESULT WindowProc(ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;
    // The embedded object's side: activation state and the window it made.
    const OleControl& Ole() const { return m_ole; }
    // Between WM_CREATE and WM_DESTROY.
    bool HasWindow() const { return m_hasWindow; }
    // The window-sized RGB24 buffer the view is rendered into; null before
    // the first WM_SIZE with a real size.
    const img::Bitmap* BackBuffer() const { return m_backBuffer.get(); }
    // The window point of an image pixel at the zoom; the parity of the
    // window's outer size (read from the site, the client size without one)
    // decides the one-pixel offset at zoom 1.
    IntPoint ImageToWindow(double zoom, std::int32_t ix, std::int32_t iy) const;
    // The drawing tools, navigator and rotate controls behind the view; null
    // goes back to none. The hooks must outlive their use by the control.
    void SetToolHooks(view::ToolHooks* tools) { m_tools = tools ? tools : &m_trackTable; }
    // The mouse and timer handlers the message map calls (WM_LBUTTONDOWN,
    // WM_RBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP, WM_TIMER); each answers 0.
    ui::LRESULT OnMouseMessage(ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam);
    ui::LRESULT OnTimerMessage(ui::WPARAM timerId);
    // The tool switch, the cursor switch and the capture of the mouse.
    void SetPaintStatus(std::int32_t code);
    void SetToolCursor(std::int32_t kind);
    void CaptureMouse();
    void ReleaseMouse();
    // Every member's body runs inside this guard, so no exception crosses the
    // interface. The engine makes each step's new image before its history
    // moves, so whatever failed has left the record whole; the guard closes a
    // pixel frame the failure may have left open and answers S_OK (the host
    // sees the no-op the call became), or onNoMemory where the member copies
    // a string for the caller (E_OUTOFMEMORY).
    template <class Body>
    HRESULT Guarded(const Body& body, HRESULT onNoMemory = S_OK) noexcept {
        return GuardedCall(body, onNoMemory, S_OK, [this]() noexcept { m_engine.CloseFrames(); });
    }
    // The plain member pattern: the engine operation or setting change, then a
    // refresh, which follows whether or not the change went through.
    template <class Change>
    HRESULT Refreshed(const Change& change) noexcept {
        return Guarded([&] {
            Guarded(change);
            UpdateView();
        });
    }
    // The tracks of the drawing tools hold window points and image frames;
    // these reach them through the tool hooks.
    void ResetTracks();
    void RefreshImageFrames();
    void RemapActiveTrack();

    // For hosts and tests in the same process: the embedded engine.
    CImageEngine& Engine() { return m_engine; }
    const CImageEngine& Engine() const { return m_engine; }
    // Number of times the view was actually rendered.
    std::uint64_t RenderCount() const { return m_renderCount; }
    // Number of times a refresh was asked for, rendered or not: the refresh
    // rules of the members can be seen before there is a window.
    std::uint64_t UpdateRequests() const { return m_updateRequests; }
    // The settings of the drawing tools, for the tracks and for tests.
    PenSettings& Pen() { return m_pen; }
    BrushSettings& Brush() { return m_brush; }
    FontSettings& Fonts() { return m_fonts; }
    // For tests of the members whose refresh depends on the active tool:
    // sets the tool code and nothing else (no timer, cursor or track reset,
    // and also without an image).
    void SetPaintStatusForTests(std::int32_t code) { m_paintStatus = code; }

    // ------------------------------------------------------------ tools and the mouse
    // The track object of a tool code (null: the tool has no track yet, and
    // the handlers' calls on it do nothing), the navigator and the rotate
    // controls. The control owns what it is given. While no other tool hooks
    // are set, the tracks also take the resets, bounds and drawing of the view.
    void SetTrack(std::int32_t code, std::unique_ptr<CTrack> track) { m_trackTable.Set(code, std::move(track)); }
    CTrack* Track(std::int32_t code) const { return m_trackTable.At(code); }
    void SetNavigator(std::unique_ptr<view::Navigator> navigator) {
        m_navigator = std::move(navigator);
        m_trackTable.SetNavigator(m_navigator.get());
    }
    void SetRotateControls(std::unique_ptr<view::RotateControls> controls) {
        m_rotateControls = std::move(controls);
        m_trackTable.SetRotateControls(m_rotateControls.get());
    }
    view::Navigator* Navigator() const { return m_navigator.get(); }
    view::RotateControls* RotateControls() const { return m_rotateControls.get(); }
    std::int32_t CursorCode() const { return m_cursorCode; }
    bool MouseCaptured() const { return m_mouseCaptured; }

private:
    CTavlen();
    ~CTavlen();
    HRESULT FinalConstruct();
    void FinalRelease();
    void ZoomStep(bool changed);
    void OnSize(int width, int height);
    void OnDestroy();
    void OnDropFiles(ui::WPARAM drop);

    std::atomic<ULONG> m_refs{1};
    // The object's own IUnknown: the reference count and the interface list.
    // The control's interfaces hand their IUnknown calls to the aggregating
    // object when there is one, to this one otherwise.
    class Inner final : public IUnknown {
    public:
        explicit Inner(CTavlen& control) : m_control(control) {}
        HRESULT ORV_STDCALL QueryInterface(REFIID riid, void** object) override;
        ULONG ORV_STDCALL AddRef() override;
        ULONG ORV_STDCALL Release() override;

    private:
        CTavlen& m_control;
    };
    Inner m_inner{*this};
    IUnknown* m_outer = nullptr;
    // The container interfaces; their IUnknown is the control's.
    ControlHosting m_hosting{*static_cast<ITavlen*>(this)};
    ConnectionPoint m_events{this, DIID__ITavlenEvents};
    OleControl m_ole{*static_cast<ITavlen*>(this), *this, m_hosting, m_events};
    // OleControlOwner
    const img::Bitmap* RefreshedFrame() override;
    std::uint32_t BackgroundColour() const override { return m_backColor1; }

    // ------------------------------------------------------------ state record
    CImageEngine m_engine;
    std::unique_ptr<img::Bitmap> m_backBuffer;
    std::int32_t m_paintStatus = 0;
    std::int32_t m_cursorCode = 0;
    bool m_mouseCaptured = false;
    std::uint32_t m_backColor1 = 0xFF00008Bu;
    PenSettings m_pen;
    BrushSettings m_brush;
    FontSettings m_fonts;
    bool m_updateSuspended = false;
    std::unique_ptr<img::Bitmap> m_clipboardBitmap;
    bool m_hasWindow = false;
    ui::WindowSite* m_site = nullptr;
    view::TrackTable m_trackTable;  // the tool hooks while no others are set
    view::ToolHooks* m_tools = &m_trackTable;
    std::uint64_t m_renderCount = 0;
    std::uint64_t m_updateRequests = 0;

    // ------------------------------------------------------------ image stamps and the clipboard
    // The image stamp track (tool 16); null when the control has none.
    CImageTrack* StampTrack() const;
    // Puts the stamp box at the image's top-left corner (never left of or
    // above window point (1, 1)), at the size the stamp will have in the image.
    void PlaceStamp();
    // Accept of tool 16: the stamp drawn into the image, the track emptied.
    void CommitStamp(CTrack& track);
    // The puts of the style properties: change(style) on the stamp track's
    // style, the stamp restyled, a refresh while tool 16 is active.
    template <class Change>
    HRESULT PutStampStyle(const Change& change);
    // The selection's region of the current image into ClipboardBitmap, and
    // that region (left, top, width, height) in image pixels; false, with
    // nothing taken, when there is no image or no selection to take.
    bool TakeRegion(img::Rect& region);

    // ------------------------------------------------------------ tools and the mouse
    ui::LRESULT OnLeftButtonDown(std::int32_t x, std::int32_t y);
    ui::LRESULT OnRightButtonDown(std::int32_t x, std::int32_t y);
    ui::LRESULT OnMouseMove(ui::WPARAM buttons, std::int32_t x, std::int32_t y);
    ui::LRESULT OnLeftButtonUp(std::int32_t x, std::int32_t y);
    bool NavigatorShown() const;
    // The window exists (between WM_CREATE and WM_DESTROY) and its site is set.
    bool HasLiveWindow() const { return m_hasWindow && m_site; }
    // Draws the active tool's track into the current image (Accept).
    void CommitTrack();
    void CommitLine(CTrack& track);
    void CommitPointList(CTrack& track);
    void CommitBox(CTrack& track);
    void CommitCrop(CTrack& track);
    // A window point as the image pixel under it, at the present zoom.
    IntPoint ToImage(std::int32_t x, std::int32_t y) const;
    void MakeTracks();
    // ------------------------------------------------------------ text tool
    // Draws the text track into the current image with the font made for
    // the commit and the brush (Accept of tool 14).
    void CommitText(CTrack& track);
    std::unique_ptr<view::Navigator> m_navigator;
    std::unique_ptr<view::RotateControls> m_rotateControls;

    // ------------------------------------------------------------ freehand tools
    // The commit of tools 3, 7, 12, 15 and 19 when the left button is
    // released at (x, y): the stroke, the dots or the red-eye region painted
    // into the image as one history step. The handler resets the track.
    void PaintFreehandStroke(std::int32_t code, std::int32_t x, std::int32_t y);
    void CommitPencil(CTrack& track);
    void CommitSpray(CTrack& track);
    void CommitBrushStroke(CTrack& track);
    void CommitEraser(CTrack& track);
    void CommitRedEye(CTrack& track);
};

}  // namespace orv
