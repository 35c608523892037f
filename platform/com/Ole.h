#pragma once
// The OLE interfaces of embedding and in-place activation, as a container and
// a control speak them: the object, its window, in-place and UI activation,
// drawing, quick activation, data transfer, and the container's side (client
// site, in-place site, frame). Each has the system's vtable and IID and the
// structures their system layout, so the same objects serve Windows
// containers; handles are the window system's (NativeWindow.h).
#include <cstdint>

#include "platform/com/Hosting.h"
#include "platform/com/Interfaces.h"
#include "platform/ui/NativeWindow.h"

struct HMENU__;
struct HACCEL__;
struct HPALETTE__;

namespace orv {

using HWND = ui::WindowHandle;
using HDC = ui::DeviceHandle;
using HMENU = ::HMENU__*;
using HACCEL = ::HACCEL__*;
using HPALETTE = ::HPALETTE__*;
using HGLOBAL = void*;
using HOLEMENU = HGLOBAL;
using CLIPFORMAT = WORD;
using ULONG_PTR = std::uintptr_t;
using WPARAM = ui::WPARAM;
using LPARAM = ui::LPARAM;
using LRESULT = ui::LRESULT;

struct RECT {
    LONG left, top, right, bottom;
};
using RECTL = RECT;
using BORDERWIDTHS = RECT;
struct POINT {
    LONG x, y;
};
using POINTL = POINT;
struct SIZE {
    LONG cx, cy;
};
using SIZEL = SIZE;
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
struct OLEINPLACEFRAMEINFO {
    UINT cb;
    BOOL fMDIApp;
    HWND hwndFrame;
    HACCEL haccel;
    UINT cAccelEntries;
};
struct OLEMENUGROUPWIDTHS {
    LONG width[6];
};
struct CONTROLINFO {
    ULONG cb;
    HACCEL hAccel;
    USHORT cAccel;
    DWORD dwFlags;
};
struct DVTARGETDEVICE;
struct LOGPALETTE;
struct DVEXTENTINFO;
struct FORMATETC {
    CLIPFORMAT cfFormat;
    DVTARGETDEVICE* ptd;
    DWORD dwAspect;
    LONG lindex;
    DWORD tymed;
};
struct STGMEDIUM {
    DWORD tymed;
    union {
        void* hBitmap;
        void* hMetaFilePict;
        void* hEnhMetaFile;
        HGLOBAL hGlobal;
        LPOLESTR lpszFileName;
        IStream* pstm;
        IStorage* pstg;
    };
    IUnknown* pUnkForRelease;
};

struct IMoniker;
struct IOleContainer;
struct IEnumOLEVERB;
struct IEnumSTATDATA;
struct IEnumFORMATETC;
struct IDropTarget;
struct IPropertyNotifySink;
struct IFont;
struct IOleUndoManager;
struct IBindHost;
struct IOleControlSite;
struct IServiceProvider;
struct IDataObject;
struct IOleInPlaceActiveObject;

extern const IID IID_IOleObject;
extern const IID IID_IOleClientSite;
extern const IID IID_IOleWindow;
extern const IID IID_IOleInPlaceObject;
extern const IID IID_IOleInPlaceObjectWindowless;
extern const IID IID_IOleInPlaceActiveObject;
extern const IID IID_IOleInPlaceSite;
extern const IID IID_IOleInPlaceSiteEx;
extern const IID IID_IOleInPlaceSiteWindowless;
extern const IID IID_IOleInPlaceUIWindow;
extern const IID IID_IOleInPlaceFrame;
extern const IID IID_IOleControl;
extern const IID IID_IOleControlSite;
extern const IID IID_IViewObject;
extern const IID IID_IViewObject2;
extern const IID IID_IViewObjectEx;
extern const IID IID_IAdviseSink;
extern const IID IID_IAdviseSinkEx;
extern const IID IID_IQuickActivate;
extern const IID IID_IDataObject;

// Verbs of DoVerb.
constexpr LONG OLEIVERB_PRIMARY = 0;
constexpr LONG OLEIVERB_SHOW = -1;
constexpr LONG OLEIVERB_OPEN = -2;
constexpr LONG OLEIVERB_HIDE = -3;
constexpr LONG OLEIVERB_UIACTIVATE = -4;
constexpr LONG OLEIVERB_INPLACEACTIVATE = -5;
constexpr LONG OLEIVERB_DISCARDUNDOSTATE = -6;
// Close options.
constexpr DWORD OLECLOSE_SAVEIFDIRTY = 0;
constexpr DWORD OLECLOSE_NOSAVE = 1;
constexpr DWORD OLECLOSE_PROMPTSAVE = 2;
// Aspects.
constexpr DWORD DVASPECT_CONTENT = 1;
constexpr DWORD DVASPECT_THUMBNAIL = 2;
constexpr DWORD DVASPECT_ICON = 4;
constexpr DWORD DVASPECT_DOCPRINT = 8;
constexpr DWORD DVASPECT_OPAQUE = 16;
constexpr DWORD DVASPECT_TRANSPARENT = 32;
// Misc status bits.
constexpr DWORD OLEMISC_RECOMPOSEONRESIZE = 0x1;
constexpr DWORD OLEMISC_CANTLINKINSIDE = 0x10;
constexpr DWORD OLEMISC_INSIDEOUT = 0x80;
constexpr DWORD OLEMISC_ACTIVATEWHENVISIBLE = 0x100;
constexpr DWORD OLEMISC_SETCLIENTSITEFIRST = 0x20000;
// View status and hit results.
constexpr DWORD VIEWSTATUS_OPAQUE = 1;
constexpr DWORD VIEWSTATUS_SOLIDBKGND = 2;
constexpr DWORD HITRESULT_OUTSIDE = 0;
constexpr DWORD HITRESULT_HIT = 3;
// Storage media and clipboard formats.
constexpr DWORD TYMED_NULL = 0;
constexpr DWORD TYMED_HGLOBAL = 1;
constexpr CLIPFORMAT CF_DIB = 8;
// User types.
constexpr DWORD USERCLASSTYPE_FULL = 1;
constexpr DWORD USERCLASSTYPE_SHORT = 2;
constexpr DWORD USERCLASSTYPE_APPNAME = 3;

constexpr HRESULT OLE_E_ADVISENOTSUPPORTED = MakeHresult(0x80040003u);
constexpr HRESULT OLE_E_NOCONNECTION = MakeHresult(0x80040004u);
constexpr HRESULT OLE_E_NOT_INPLACEACTIVE = MakeHresult(0x80040010u);
constexpr HRESULT OLE_E_BLANK = MakeHresult(0x80040007u);
constexpr HRESULT OLE_E_INVALIDRECT = MakeHresult(0x8004000Du);
constexpr HRESULT OLE_S_USEREG = 0x00040000;
constexpr HRESULT OLEOBJ_S_INVALIDVERB = 0x00040180;
constexpr HRESULT OLEOBJ_E_NOVERBS = MakeHresult(0x80040180u);
constexpr HRESULT OLEOBJ_S_CANNOT_DOVERB_NOW = 0x00040181;
constexpr HRESULT DV_E_FORMATETC = MakeHresult(0x80040064u);
constexpr HRESULT DV_E_TYMED = MakeHresult(0x80040069u);
constexpr HRESULT DV_E_DVASPECT = MakeHresult(0x8004006Bu);
constexpr HRESULT DV_E_LINDEX = MakeHresult(0x80040068u);
constexpr HRESULT VIEW_E_DRAW = MakeHresult(0x80040140u);
constexpr HRESULT DATA_S_SAMEFORMATETC = 0x00040130;

struct IAdviseSink : IUnknown {
    virtual void ORV_STDCALL OnDataChange(FORMATETC* format, STGMEDIUM* medium) = 0;
    virtual void ORV_STDCALL OnViewChange(DWORD aspect, LONG index) = 0;
    virtual void ORV_STDCALL OnRename(IMoniker* moniker) = 0;
    virtual void ORV_STDCALL OnSave() = 0;
    virtual void ORV_STDCALL OnClose() = 0;
protected:
    ~IAdviseSink() = default;
};

struct IOleWindow : IUnknown {
    virtual HRESULT ORV_STDCALL GetWindow(HWND* window) = 0;
    virtual HRESULT ORV_STDCALL ContextSensitiveHelp(BOOL enterMode) = 0;
protected:
    ~IOleWindow() = default;
};

struct IOleClientSite : IUnknown {
    virtual HRESULT ORV_STDCALL SaveObject() = 0;
    virtual HRESULT ORV_STDCALL GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) = 0;
    virtual HRESULT ORV_STDCALL GetContainer(IOleContainer** container) = 0;
    virtual HRESULT ORV_STDCALL ShowObject() = 0;
    virtual HRESULT ORV_STDCALL OnShowWindow(BOOL show) = 0;
    virtual HRESULT ORV_STDCALL RequestNewObjectLayout() = 0;
protected:
    ~IOleClientSite() = default;
};

struct IOleInPlaceUIWindow : IOleWindow {
    virtual HRESULT ORV_STDCALL GetBorder(RECT* border) = 0;
    virtual HRESULT ORV_STDCALL RequestBorderSpace(const BORDERWIDTHS* widths) = 0;
    virtual HRESULT ORV_STDCALL SetBorderSpace(const BORDERWIDTHS* widths) = 0;
    virtual HRESULT ORV_STDCALL SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR name) = 0;
protected:
    ~IOleInPlaceUIWindow() = default;
};

struct IOleInPlaceFrame : IOleInPlaceUIWindow {
    virtual HRESULT ORV_STDCALL InsertMenus(HMENU shared, OLEMENUGROUPWIDTHS* widths) = 0;
    virtual HRESULT ORV_STDCALL SetMenu(HMENU shared, HOLEMENU descriptor, HWND activeObject) = 0;
    virtual HRESULT ORV_STDCALL RemoveMenus(HMENU shared) = 0;
    virtual HRESULT ORV_STDCALL SetStatusText(LPCOLESTR text) = 0;
    virtual HRESULT ORV_STDCALL EnableModeless(BOOL enable) = 0;
    virtual HRESULT ORV_STDCALL TranslateAccelerator(MSG* message, WORD id) = 0;
protected:
    ~IOleInPlaceFrame() = default;
};

struct IOleInPlaceSite : IOleWindow {
    virtual HRESULT ORV_STDCALL CanInPlaceActivate() = 0;
    virtual HRESULT ORV_STDCALL OnInPlaceActivate() = 0;
    virtual HRESULT ORV_STDCALL OnUIActivate() = 0;
    virtual HRESULT ORV_STDCALL GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                                 RECT* position, RECT* clip, OLEINPLACEFRAMEINFO* frameInfo) = 0;
    virtual HRESULT ORV_STDCALL Scroll(SIZE extent) = 0;
    virtual HRESULT ORV_STDCALL OnUIDeactivate(BOOL undoable) = 0;
    virtual HRESULT ORV_STDCALL OnInPlaceDeactivate() = 0;
    virtual HRESULT ORV_STDCALL DiscardUndoState() = 0;
    virtual HRESULT ORV_STDCALL DeactivateAndUndo() = 0;
    virtual HRESULT ORV_STDCALL OnPosRectChange(const RECT* position) = 0;
protected:
    ~IOleInPlaceSite() = default;
};

struct IOleObject : IUnknown {
    virtual HRESULT ORV_STDCALL SetClientSite(IOleClientSite* site) = 0;
    virtual HRESULT ORV_STDCALL GetClientSite(IOleClientSite** site) = 0;
    virtual HRESULT ORV_STDCALL SetHostNames(LPCOLESTR application, LPCOLESTR object) = 0;
    virtual HRESULT ORV_STDCALL Close(DWORD saveOption) = 0;
    virtual HRESULT ORV_STDCALL SetMoniker(DWORD which, IMoniker* moniker) = 0;
    virtual HRESULT ORV_STDCALL GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) = 0;
    virtual HRESULT ORV_STDCALL InitFromData(IDataObject* data, BOOL creation, DWORD reserved) = 0;
    virtual HRESULT ORV_STDCALL GetClipboardData(DWORD reserved, IDataObject** data) = 0;
    virtual HRESULT ORV_STDCALL DoVerb(LONG verb, MSG* message, IOleClientSite* activeSite, LONG index,
                                       HWND parent, const RECT* position) = 0;
    virtual HRESULT ORV_STDCALL EnumVerbs(IEnumOLEVERB** verbs) = 0;
    virtual HRESULT ORV_STDCALL Update() = 0;
    virtual HRESULT ORV_STDCALL IsUpToDate() = 0;
    virtual HRESULT ORV_STDCALL GetUserClassID(CLSID* clsid) = 0;
    virtual HRESULT ORV_STDCALL GetUserType(DWORD form, LPOLESTR* type) = 0;
    virtual HRESULT ORV_STDCALL SetExtent(DWORD aspect, SIZEL* size) = 0;
    virtual HRESULT ORV_STDCALL GetExtent(DWORD aspect, SIZEL* size) = 0;
    virtual HRESULT ORV_STDCALL Advise(IAdviseSink* sink, DWORD* connection) = 0;
    virtual HRESULT ORV_STDCALL Unadvise(DWORD connection) = 0;
    virtual HRESULT ORV_STDCALL EnumAdvise(IEnumSTATDATA** advise) = 0;
    virtual HRESULT ORV_STDCALL GetMiscStatus(DWORD aspect, DWORD* status) = 0;
    virtual HRESULT ORV_STDCALL SetColorScheme(LOGPALETTE* palette) = 0;
protected:
    ~IOleObject() = default;
};

struct IOleInPlaceObject : IOleWindow {
    virtual HRESULT ORV_STDCALL InPlaceDeactivate() = 0;
    virtual HRESULT ORV_STDCALL UIDeactivate() = 0;
    virtual HRESULT ORV_STDCALL SetObjectRects(const RECT* position, const RECT* clip) = 0;
    virtual HRESULT ORV_STDCALL ReactivateAndUndo() = 0;
protected:
    ~IOleInPlaceObject() = default;
};

struct IOleInPlaceObjectWindowless : IOleInPlaceObject {
    virtual HRESULT ORV_STDCALL OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) = 0;
    virtual HRESULT ORV_STDCALL GetDropTarget(IDropTarget** target) = 0;
protected:
    ~IOleInPlaceObjectWindowless() = default;
};

struct IOleInPlaceActiveObject : IOleWindow {
    virtual HRESULT ORV_STDCALL TranslateAccelerator(MSG* message) = 0;
    virtual HRESULT ORV_STDCALL OnFrameWindowActivate(BOOL activate) = 0;
    virtual HRESULT ORV_STDCALL OnDocWindowActivate(BOOL activate) = 0;
    virtual HRESULT ORV_STDCALL ResizeBorder(const RECT* border, IOleInPlaceUIWindow* window, BOOL frameWindow) = 0;
    virtual HRESULT ORV_STDCALL EnableModeless(BOOL enable) = 0;
protected:
    ~IOleInPlaceActiveObject() = default;
};

struct IOleControl : IUnknown {
    virtual HRESULT ORV_STDCALL GetControlInfo(CONTROLINFO* info) = 0;
    virtual HRESULT ORV_STDCALL OnMnemonic(MSG* message) = 0;
    virtual HRESULT ORV_STDCALL OnAmbientPropertyChange(DISPID id) = 0;
    virtual HRESULT ORV_STDCALL FreezeEvents(BOOL freeze) = 0;
protected:
    ~IOleControl() = default;
};

using ContinueCallback = BOOL(ORV_STDCALL*)(ULONG_PTR);

struct IViewObject : IUnknown {
    virtual HRESULT ORV_STDCALL Draw(DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* target,
                                     HDC targetDevice, HDC draw, const RECTL* bounds, const RECTL* metafileBounds,
                                     ContinueCallback shouldContinue, ULONG_PTR continueArgument) = 0;
    virtual HRESULT ORV_STDCALL GetColorSet(DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* target,
                                            HDC targetDevice, LOGPALETTE** colours) = 0;
    virtual HRESULT ORV_STDCALL Freeze(DWORD aspect, LONG index, void* aspectInfo, DWORD* freeze) = 0;
    virtual HRESULT ORV_STDCALL Unfreeze(DWORD freeze) = 0;
    virtual HRESULT ORV_STDCALL SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) = 0;
    virtual HRESULT ORV_STDCALL GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) = 0;
protected:
    ~IViewObject() = default;
};

struct IViewObject2 : IViewObject {
    virtual HRESULT ORV_STDCALL GetExtent(DWORD aspect, LONG index, DVTARGETDEVICE* target, SIZEL* size) = 0;
protected:
    ~IViewObject2() = default;
};

struct IViewObjectEx : IViewObject2 {
    virtual HRESULT ORV_STDCALL GetRect(DWORD aspect, RECTL* rect) = 0;
    virtual HRESULT ORV_STDCALL GetViewStatus(DWORD* status) = 0;
    virtual HRESULT ORV_STDCALL QueryHitPoint(DWORD aspect, const RECT* bounds, POINT location, LONG closeHint,
                                              DWORD* hitResult) = 0;
    virtual HRESULT ORV_STDCALL QueryHitRect(DWORD aspect, const RECT* bounds, const RECT* location, LONG closeHint,
                                             DWORD* hitResult) = 0;
    virtual HRESULT ORV_STDCALL GetNaturalExtent(DWORD aspect, LONG index, DVTARGETDEVICE* target, HDC targetDevice,
                                                 DVEXTENTINFO* info, SIZEL* size) = 0;
protected:
    ~IViewObjectEx() = default;
};

struct QACONTAINER {
    ULONG cbSize;
    IOleClientSite* pClientSite;
    IAdviseSink* pAdviseSink;  // an IAdviseSinkEx
    IPropertyNotifySink* pPropertyNotifySink;
    IUnknown* pUnkEventSink;
    DWORD dwAmbientFlags;
    OLE_COLOR colorFore;
    OLE_COLOR colorBack;
    IFont* pFont;
    IOleUndoManager* pUndoMgr;
    DWORD dwAppearance;
    LONG lcid;
    HPALETTE hpal;
    IBindHost* pBindHost;
    IOleControlSite* pOleControlSite;
    IServiceProvider* pServiceProvider;
};
struct QACONTROL {
    ULONG cbSize;
    DWORD dwMiscStatus;
    DWORD dwViewStatus;
    DWORD dwEventCookie;
    DWORD dwPropNotifyCookie;
    DWORD dwPointerActivationPolicy;
};

struct IQuickActivate : IUnknown {
    virtual HRESULT ORV_STDCALL QuickActivate(QACONTAINER* container, QACONTROL* control) = 0;
    virtual HRESULT ORV_STDCALL SetContentExtent(SIZEL* size) = 0;
    virtual HRESULT ORV_STDCALL GetContentExtent(SIZEL* size) = 0;
protected:
    ~IQuickActivate() = default;
};

struct IDataObject : IUnknown {
    virtual HRESULT ORV_STDCALL GetData(FORMATETC* format, STGMEDIUM* medium) = 0;
    virtual HRESULT ORV_STDCALL GetDataHere(FORMATETC* format, STGMEDIUM* medium) = 0;
    virtual HRESULT ORV_STDCALL QueryGetData(FORMATETC* format) = 0;
    virtual HRESULT ORV_STDCALL GetCanonicalFormatEtc(FORMATETC* format, FORMATETC* canonical) = 0;
    virtual HRESULT ORV_STDCALL SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) = 0;
    virtual HRESULT ORV_STDCALL EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) = 0;
    virtual HRESULT ORV_STDCALL DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) = 0;
    virtual HRESULT ORV_STDCALL DUnadvise(DWORD connection) = 0;
    virtual HRESULT ORV_STDCALL EnumDAdvise(IEnumSTATDATA** advise) = 0;
protected:
    ~IDataObject() = default;
};

// Memory blocks that cross the interfaces (an HGLOBAL of the data object's
// medium): the system's global memory on Windows, the C heap elsewhere.
HGLOBAL GlobalBlockAlloc(std::size_t size);
void* GlobalBlockLock(HGLOBAL block);
void GlobalBlockUnlock(HGLOBAL block);
std::size_t GlobalBlockSize(HGLOBAL block);
void GlobalBlockFree(HGLOBAL block);
// Releases a medium the way its owner asks (ReleaseStgMedium).
void ReleaseMedium(STGMEDIUM* medium);

}  // namespace orv
