// A native client of Orvanta.dll, as a C++ host on Windows uses it: the
// control created by its ProgID through the registry (the DLL registered
// by regsvr32 beforehand), called through the vtable of the dual interface
// that widl's header declares, and its type information read back from the
// type library and checked against the member table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "control/MemberTable.h"
#include "platform/crt/windows/Win32.h"

#include <initguid.h>
#include <objbase.h>
#include <ocidl.h>
#include <oleauto.h>
#include <oleidl.h>

#include "OrvantaIdl.h"

namespace {

// The identifiers of the build, from our own table of them.
const ::GUID& Sys(const orv::GUID& g) { return *reinterpret_cast<const ::GUID*>(&g); }

// The interface argument of GetIDsOfNames and Invoke is always the null one.
const ::GUID NoInterface{};

// Copies each char into one wchar_t with no code page conversion, so the text must be ASCII. The
// string must be non-null and zero-terminated, since strlen sets its end.
std::wstring Wide(const char* s) { return std::wstring(s, s + std::strlen(s)); }

// Puts the test thread into a single-threaded COM apartment before the first test and leaves it
// after the last. The references the tests take are held by locals of the test bodies, so they are
// released before CoUninitialize runs.
class Environment : public ::testing::Environment {
public:
    // SUCCEEDED also accepts S_FALSE, the answer when the thread was already initialised; that too
    // needs its matching CoUninitialize.
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    void TearDown() override { CoUninitialize(); }
};
// Registers during static initialisation, ahead of RUN_ALL_TESTS. GoogleTest takes ownership of
// the object and deletes it, so nothing here may delete it; the variable exists to make the call
// happen.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new Environment);

// Holds one interface reference.
template <class T>
class Ref {
public:
    Ref() = default;
    // The null check covers a Ref that was never filled and one whose call failed and left null.
    ~Ref() { if (p) p->Release(); }
    // A copy would hold the same pointer without an AddRef, and the two destructors would then
    // release one reference twice.
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    // Hands out the address without releasing what is held, so pass it just once, on an empty Ref;
    // filling it a second time would lose the first reference.
    T** Out() { return &p; }
    // The form QueryInterface and CoCreateInstance expect. The caller must ask for the IID that
    // matches T, as the cast removes the compiler's check.
    void** OutVoid() { return reinterpret_cast<void**>(&p); }
    T* operator->() const { return p; }
    T* Get() const { return p; }
    T* p = nullptr;
};

// Fills the caller's empty Ref and returns its address; ownership stays with the caller. It uses
// EXPECT because the ASSERT macros need a function returning void, so a failed creation is
// recorded and the function still returns.
Ref<ITavlen>* NewControl(Ref<ITavlen>& out) {
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(L"Orvanta.Tavlen", &clsid), S_OK);
    // Asks for the dual interface directly, so later calls go through its vtable and not through
    // IDispatch. The in-process context loads the DLL into the test itself.
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ITavlen, out.OutVoid()), S_OK);
    return &out;
}

TEST(NativeClient, CreatesTheControlByItsProgIds) {
    // The name without a version and the one with it must both lead to the same class.
    for (const wchar_t* progId : {L"Orvanta.Tavlen", L"Orvanta.Tavlen.1"}) {
        CLSID clsid{};
        ASSERT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
        EXPECT_TRUE(IsEqualGUID(clsid, Sys(orv::CLSID_Tavlen)));
        EXPECT_TRUE(IsEqualGUID(clsid, CLSID_Tavlen));  // widl's copy of the same
    }
    Ref<ITavlen> c;
    NewControl(c);
    ASSERT_NE(c.Get(), nullptr);
    // Starts at the opposite of the expected answer, so the check passes only if the getter wrote
    // to it. VARIANT_TRUE is -1; a plain 1 would fail the comparison.
    VARIANT_BOOL empty = VARIANT_FALSE;
    ASSERT_EQ(c->get_IsEmpty(&empty), S_OK);
    EXPECT_EQ(empty, VARIANT_TRUE);
}

TEST(NativeClient, AnswersItsInterfacesWithOneIdentity) {
    Ref<ITavlen> c;
    NewControl(c);
    // COM identity: asking for IUnknown must give the same pointer whichever interface is asked.
    // One pointer comes from ITavlen, the other by way of IDispatch, and they are compared as raw
    // addresses.
    Ref<IUnknown> a, b;
    ASSERT_EQ(c->QueryInterface(IID_IUnknown, a.OutVoid()), S_OK);
    Ref<IDispatch> d;
    ASSERT_EQ(c->QueryInterface(IID_IDispatch, d.OutVoid()), S_OK);
    ASSERT_EQ(d->QueryInterface(IID_IUnknown, b.OutVoid()), S_OK);
    EXPECT_EQ(a.Get(), b.Get());
    Ref<IConnectionPointContainer> cpc;
    ASSERT_EQ(c->QueryInterface(IID_IConnectionPointContainer, cpc.OutVoid()), S_OK);
    Ref<IConnectionPoint> point;
    EXPECT_EQ(cpc->FindConnectionPoint(DIID__ITavlenEvents, point.Out()), S_OK);
    Ref<IUnknown> none;
    // IClassFactory belongs to the class object and not to the control, which shows that unknown
    // IIDs are refused rather than answered with some pointer.
    EXPECT_EQ(c->QueryInterface(IID_IClassFactory, none.OutVoid()), E_NOINTERFACE);
}

// Every interface a container asks a control for, by the system's IIDs, and
// calls into their vtables through the system's own declarations.
TEST(NativeClient, AnswersTheContainerInterfacesThroughTheSystemsDeclarations) {
    Ref<ITavlen> c;
    NewControl(c);
    Ref<IUnknown> identity;
    ASSERT_EQ(c->QueryInterface(IID_IUnknown, identity.OutVoid()), S_OK);
    const ::IID* all[] = {&IID_ITavlen, &IID_IDispatch, &IID_IViewObjectEx, &IID_IViewObject2, &IID_IViewObject,
                          &IID_IOleInPlaceObjectWindowless, &IID_IOleInPlaceObject, &IID_IOleWindow,
                          &IID_IOleInPlaceActiveObject, &IID_IOleControl, &IID_IOleObject, &IID_IPersistStreamInit,
                          &IID_IPersist, &IID_ISupportErrorInfo, &IID_IConnectionPointContainer,
                          &IID_ISpecifyPropertyPages, &IID_IQuickActivate, &IID_IPersistStorage, &IID_IDataObject,
                          &IID_IProvideClassInfo, &IID_IProvideClassInfo2};
    for (const ::IID* iid : all) {
        // An IUnknown reference can hold any of these interfaces, because each COM vtable begins
        // with the three IUnknown methods. Both references are released at the end of each round.
        Ref<IUnknown> part, back;
        // On failure the first field of the IID is printed in hex to tell which entry of the list
        // was refused.
        ASSERT_EQ(c->QueryInterface(*iid, part.OutVoid()), S_OK) << std::hex << iid->Data1;
        ASSERT_EQ(part->QueryInterface(IID_IUnknown, back.OutVoid()), S_OK);
        EXPECT_EQ(back.Get(), identity.Get()) << std::hex << iid->Data1;
    }

    Ref<IOleObject> object;
    ASSERT_EQ(c->QueryInterface(IID_IOleObject, object.OutVoid()), S_OK);
    DWORD misc = 0;
    ASSERT_EQ(object->GetMiscStatus(DVASPECT_CONTENT, &misc), S_OK);
    EXPECT_EQ(misc, 131473u);
    // OLE extents are in HIMETRIC, hundredths of a millimetre: 2540 by 1270 is 25.4 mm by 12.7 mm,
    // or 1 by 0.5 inch. The size is set through IOleObject and read back below through
    // IViewObject2 and IQuickActivate, which shows that the interfaces share one extent.
    SIZEL size{2540, 1270};
    ASSERT_EQ(object->SetExtent(DVASPECT_CONTENT, &size), S_OK);
    CLSID clsid{};
    ASSERT_EQ(object->GetUserClassID(&clsid), S_OK);
    EXPECT_TRUE(IsEqualGUID(clsid, CLSID_Tavlen));
    Ref<IViewObject2> view;
    ASSERT_EQ(c->QueryInterface(IID_IViewObject2, view.OutVoid()), S_OK);
    SIZEL viewed{};
    ASSERT_EQ(view->GetExtent(DVASPECT_CONTENT, -1, nullptr, &viewed), S_OK);
    EXPECT_EQ(viewed.cx, 2540);
    EXPECT_EQ(viewed.cy, 1270);
    Ref<IViewObjectEx> viewEx;
    ASSERT_EQ(c->QueryInterface(IID_IViewObjectEx, viewEx.OutVoid()), S_OK);
    DWORD hit = 0;
    const RECT bounds{0, 0, 10, 10};
    ASSERT_EQ(viewEx->QueryHitPoint(DVASPECT_CONTENT, &bounds, POINT{3, 3}, 0, &hit), S_OK);
    EXPECT_EQ(hit, static_cast<DWORD>(HITRESULT_HIT));
    Ref<IQuickActivate> quick;
    ASSERT_EQ(c->QueryInterface(IID_IQuickActivate, quick.OutVoid()), S_OK);
    SIZEL content{};
    ASSERT_EQ(quick->GetContentExtent(&content), S_OK);
    EXPECT_EQ(content.cx, 2540);
    Ref<IOleControl> control;
    ASSERT_EQ(c->QueryInterface(IID_IOleControl, control.OutVoid()), S_OK);
    CONTROLINFO info{};
    // The caller states the structure's size before the call, as the CONTROLINFO contract
    // requires.
    info.cb = sizeof info;
    ASSERT_EQ(control->GetControlInfo(&info), S_OK);
    EXPECT_EQ(info.cAccel, 0);
    Ref<IDataObject> data;
    ASSERT_EQ(c->QueryInterface(IID_IDataObject, data.OutVoid()), S_OK);
    FORMATETC dib{CF_DIB, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    // QueryGetData tells whether the format is supported, not whether there is something to
    // render, so it succeeds here while GetData on the same FORMATETC fails.
    EXPECT_EQ(data->QueryGetData(&dib), S_OK);
    STGMEDIUM medium{};
    EXPECT_EQ(data->GetData(&dib, &medium), OLE_E_BLANK);  // no window yet
    Ref<IOleWindow> window;
    ASSERT_EQ(c->QueryInterface(IID_IOleWindow, window.OutVoid()), S_OK);
    // A non-null start value proves that the failing call itself sets the handle to null.
    HWND hwnd = reinterpret_cast<HWND>(1);
    EXPECT_EQ(window->GetWindow(&hwnd), E_FAIL);
    EXPECT_EQ(hwnd, nullptr);
}

TEST(NativeClient, ImageArraysCrossByteForByte) {
    Ref<ITavlen> c;
    NewControl(c);
    // Must come before NewImage, which fills the new image with this colour. 0x336699 splits into
    // blue 0x33, green 0x66 and red 0x99, the order in which the bytes are expected below.
    ASSERT_EQ(c->put_BitmapBackColor(0x336699), S_OK);  // 0x00BBGGRR
    ASSERT_EQ(c->NewImage(5, 4), S_OK);
    SAFEARRAY* out = nullptr;
    ASSERT_EQ(c->GetImageArray(&out), S_OK);
    ASSERT_NE(out, nullptr);
    VARTYPE vt = VT_EMPTY;
    SafeArrayGetVartype(out, &vt);
    EXPECT_EQ(vt, VT_UI1);
    LONG lo = -1, hi = -1;
    SafeArrayGetLBound(out, 1, &lo);
    SafeArrayGetUBound(out, 1, &hi);
    EXPECT_EQ(lo, 0);
    // 5 x 4 pixels of 4 bytes are 80 bytes, so the last index is 79. This is an ASSERT because the
    // loop below reads all 20 pixels straight from pvData.
    ASSERT_EQ(hi, 5 * 4 * 4 - 1);
    const auto* bytes = static_cast<const unsigned char*>(out->pvData);
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bytes[4 * i + 0], 0x33);  // blue
        EXPECT_EQ(bytes[4 * i + 1], 0x66);
        EXPECT_EQ(bytes[4 * i + 2], 0x99);  // red
        EXPECT_EQ(bytes[4 * i + 3], 0xFF);
    }
    // The array returned by GetImageArray belongs to the caller, who destroys it.
    SafeArrayDestroy(out);

    // A pattern in, the same bytes out.
    SAFEARRAY* in = SafeArrayCreateVector(VT_UI1, 0, 4 * 4 * 4);
    auto* p = static_cast<unsigned char*>(in->pvData);
    // The step 37 is odd, so the 64 values are distinct modulo 256: index 0 gives 11, index 1
    // gives 48, index 7 gives 270 - 256 = 14. A swapped channel, a flipped row or a changed alpha
    // byte would therefore show in the memcmp.
    for (int i = 0; i < 64; ++i) p[i] = static_cast<unsigned char>(i * 37 + 11);
    VARIANT_BOOL ok = VARIANT_FALSE;
    // The array goes in by reference but stays the test's own: it is compared again below and
    // destroyed here at the end.
    ASSERT_EQ(c->LoadFromImageArray(&in, 4, 4, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    SAFEARRAY* back = nullptr;
    ASSERT_EQ(c->GetImageArray(&back), S_OK);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::memcmp(back->pvData, in->pvData, 64), 0);
    SafeArrayDestroy(back);
    SafeArrayDestroy(in);

    // No image: a null array.
    ASSERT_EQ(c->Empty(), S_OK);
    // Starts as a non-null marker, so the null seen afterwards must have been written by the call.
    // The call still reports S_OK.
    SAFEARRAY* none = reinterpret_cast<SAFEARRAY*>(1);
    ASSERT_EQ(c->GetImageArray(&none), S_OK);
    EXPECT_EQ(none, nullptr);
}

// Every member of the table is in the type library under its DISPID, kind,
// parameter count and names, and help string.
TEST(NativeClient, TheTypeLibraryHoldsTheMemberTable) {
    Ref<ITavlen> c;
    NewControl(c);
    Ref<ITypeInfo> info;
    ASSERT_EQ(c->GetTypeInfo(0, 0, info.Out()), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    EXPECT_TRUE(IsEqualGUID(attr->guid, IID_ITavlen));
    // Copied out because attr may not be read after ReleaseTypeAttr.
    const WORD funcs = attr->cFuncs;
    info->ReleaseTypeAttr(attr);

    for (const orv::MemberInfo& m : orv::TavlenMembers()) {
        SCOPED_TRACE(m.Name);
        std::wstring name = Wide(m.Name);
        LPOLESTR names[] = {name.data()};
        DISPID id = 0;
        ASSERT_EQ(c->GetIDsOfNames(NoInterface, names, 1, 0, &id), S_OK);
        EXPECT_EQ(id, m.Id);
        // A property's getter and putter share a name and a DISPID, so the kind is needed to tell
        // their descriptions apart. Whatever is neither Get nor Put counts as a method.
        const INVOKEKIND kind = m.Kind == orv::MemberKind::Get   ? INVOKE_PROPERTYGET
                                : m.Kind == orv::MemberKind::Put ? INVOKE_PROPERTYPUT
                                                                 : INVOKE_FUNC;
        bool found = false;
        // Searches by DISPID and kind instead of by position, so the order of functions in the
        // library need not follow the table.
        for (UINT i = 0; i < funcs && !found; ++i) {
            FUNCDESC* f = nullptr;
            if (FAILED(info->GetFuncDesc(i, &f))) continue;
            if (f->memid == m.Id && f->invkind == kind) {
                found = true;
                // Results are [out, retval]: the dispatch view shows them as the
                // function's type, not as a parameter.
                EXPECT_EQ(f->cParams, m.ParamCount);
                // GetNames puts the member's own name first and the parameters after it, so got[k]
                // belongs to Params[k - 1]: got[1] is checked against Params[0]. Eight slots hold
                // the name and up to seven parameters.
                BSTR got[8] = {};
                UINT count = 0;
                ASSERT_EQ(info->GetNames(f->memid, got, 8, &count), S_OK);
                ASSERT_GE(count, 1u);
                // Bounded by both counts: got is filled up to count, and Params is read no further
                // than ParamCount. When GetNames returns fewer names, just those are compared.
                for (UINT k = 1; k < count && k <= static_cast<UINT>(m.ParamCount); ++k)
                    EXPECT_EQ(std::wstring(got[k]), Wide(m.Params[k - 1].Name)) << k;
                // The caller owns these strings, the member's name at index 0 included.
                for (UINT k = 0; k < count; ++k) SysFreeString(got[k]);
            }
            // Each description obtained is given back, whether it matched or not.
            info->ReleaseFuncDesc(f);
        }
        EXPECT_TRUE(found);
        BSTR doc = nullptr;
        ASSERT_EQ(info->GetDocumentation(m.Id, nullptr, &doc, nullptr, nullptr), S_OK);
        // A null BSTR stands for an empty string, but std::wstring cannot be built from a null
        // pointer.
        EXPECT_EQ(std::wstring(doc ? doc : L""), Wide(m.HelpString().c_str()));
        SysFreeString(doc);
    }

    // The library, its events and its class.
    Ref<ITypeLib> library;
    UINT index = 0;
    ASSERT_EQ(info->GetContainingTypeLib(library.Out(), &index), S_OK);
    BSTR libraryName = nullptr, libraryDoc = nullptr;
    // Index -1 asks for the documentation of the library itself instead of one of its types.
    ASSERT_EQ(library->GetDocumentation(-1, &libraryName, &libraryDoc, nullptr, nullptr), S_OK);
    EXPECT_EQ(std::wstring(libraryName), L"OrvantaLib");
    EXPECT_EQ(std::wstring(libraryDoc), L"Orvanta 1.0 Type Library");
    SysFreeString(libraryName);
    SysFreeString(libraryDoc);
    Ref<ITypeInfo> events;
    ASSERT_EQ(library->GetTypeInfoOfGuid(DIID__ITavlenEvents, events.Out()), S_OK);
    // Reuses attr, whose earlier structure has already been released; the same happens again for
    // the coclass.
    ASSERT_EQ(events->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->typekind, TKIND_DISPATCH);
    EXPECT_EQ(attr->cFuncs, orv::TavlenEvents().size());
    events->ReleaseTypeAttr(attr);
    for (const orv::MemberInfo& e : orv::TavlenEvents()) {
        BSTR doc = nullptr;
        ASSERT_EQ(events->GetDocumentation(e.Id, nullptr, &doc, nullptr, nullptr), S_OK);
        EXPECT_EQ(std::wstring(doc ? doc : L""), Wide(e.HelpString().c_str())) << e.Name;
        SysFreeString(doc);
    }
    Ref<ITypeInfo> coclass;
    ASSERT_EQ(library->GetTypeInfoOfGuid(CLSID_Tavlen, coclass.Out()), S_OK);
    ASSERT_EQ(coclass->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->typekind, TKIND_COCLASS);
    // The count takes in outgoing event interfaces as well as incoming ones.
    EXPECT_EQ(attr->cImplTypes, 2);
    coclass->ReleaseTypeAttr(attr);
}

TEST(NativeClient, LateBoundCallsReachTheSameMembers) {
    Ref<ITavlen> c;
    NewControl(c);
    // Width and height differ, so a getter returning the wrong one would be noticed.
    ASSERT_EQ(c->NewImage(7, 9), S_OK);
    VARIANT result;
    VariantInit(&result);
    DISPPARAMS none{};
    // ImageWidth is DISPID 80 or whatever the table says.
    const orv::MemberInfo* width = orv::FindMember(orv::TavlenMembers(), "ImageWidth", orv::MemberKind::Get);
    ASSERT_NE(width, nullptr);
    // Calls by DISPID with no arguments, as a script host does. The trailing nulls decline the
    // exception details and the index of a bad argument.
    ASSERT_EQ(c->Invoke(width->Id, NoInterface, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr), S_OK);
    // VT_I4 keeps its value inside the VARIANT, so there is nothing to free afterwards.
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 7);
}

// The DLL's resources, as containers and the control itself look them up.
TEST(NativeClient, TheModuleCarriesItsResources) {
    // Maps the file for resource lookup without running its DllMain or resolving its imports. The
    // handle serves the resource functions, not calls into the DLL.
    HMODULE module = LoadLibraryExW(L"Orvanta.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr);
    EXPECT_NE(FindResourceW(module, MAKEINTRESOURCEW(1), L"TYPELIB"), nullptr);
    for (const int id : {101, 103}) EXPECT_NE(FindResourceW(module, MAKEINTRESOURCEW(id), L"REGISTRY"), nullptr) << id;

    wchar_t name[32] = {};
    // LoadStringW returns the length without the terminating zero: the seven letters of the name.
    EXPECT_EQ(LoadStringW(module, 100, name, 32), 7);
    EXPECT_EQ(std::wstring(name), L"Orvanta");

    struct BitmapCase {
        int id, width, height, bits;
    };
    for (const BitmapCase& b : {BitmapCase{102, 16, 16, 4}, BitmapCase{205, 14, 23, 24}}) {
        SCOPED_TRACE(b.id);
        HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(b.id), MAKEINTRESOURCEW(2));  // RT_BITMAP
        ASSERT_NE(found, nullptr);
        // A bitmap resource has no BITMAPFILEHEADER; it starts at the info header, so the cast
        // reads it directly. The pointer lies in the mapped module and is valid until FreeLibrary.
        const auto* header = static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(module, found)));
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->biWidth, b.width);
        EXPECT_EQ(header->biHeight, b.height);
        EXPECT_EQ(header->biBitCount, b.bits);
    }

    struct CursorCase {
        int id, hotX, hotY, bits;
    };
    for (const CursorCase& c : {CursorCase{201, 15, 15, 1}, CursorCase{202, 15, 15, 1}, CursorCase{206, 4, 5, 4},
                                CursorCase{207, 0, 0, 1}}) {
        SCOPED_TRACE(c.id);
        EXPECT_NE(FindResourceW(module, MAKEINTRESOURCEW(c.id), MAKEINTRESOURCEW(12)), nullptr);  // RT_GROUP_CURSOR
        // Loaded without LR_SHARED, so the cursor is the test's own and must be destroyed below.
        auto cursor = static_cast<HCURSOR>(LoadImageW(module, MAKEINTRESOURCEW(c.id), IMAGE_CURSOR, 32, 32, 0));
        ASSERT_NE(cursor, nullptr);
        ICONINFO icon{};
        // GetIconInfo creates fresh copies of the bitmaps, which the caller deletes apart from the
        // cursor.
        ASSERT_TRUE(GetIconInfo(cursor, &icon));
        EXPECT_FALSE(icon.fIcon);
        EXPECT_EQ(icon.xHotspot, static_cast<DWORD>(c.hotX));
        EXPECT_EQ(icon.yHotspot, static_cast<DWORD>(c.hotY));
        // A monochrome cursor is its mask alone; a coloured one has a colour bitmap.
        EXPECT_EQ(icon.hbmColor != nullptr, c.bits == 4);
        BITMAP mask{};
        ASSERT_GT(GetObjectW(icon.hbmMask, sizeof mask, &mask), 0);
        // Only the width is checked: a monochrome cursor's mask stacks two masks and is twice the
        // cursor's height, while a coloured one's is not.
        EXPECT_EQ(mask.bmWidth, 32);
        if (icon.hbmColor) DeleteObject(icon.hbmColor);
        DeleteObject(icon.hbmMask);
        DestroyCursor(cursor);
    }
    FreeLibrary(module);

    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(L"Orvanta.dll", &ignored);
    ASSERT_GT(size, 0u);
    // VerQueryValueW returns pointers into this buffer and copies nothing, so it must outlive the
    // checks on fixed and text.
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(L"Orvanta.dll", 0, size, info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // Each DWORD packs two 16-bit parts, high word first: 0x00010001 is 1 and 1, and 0x00000001
    // below is 0 and 1, giving 1.1.0.1.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010001u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
    wchar_t* text = nullptr;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\StringFileInfo\\040904B0\\FileDescription",
                               reinterpret_cast<void**>(&text), &length));
    EXPECT_EQ(std::wstring(text), L"Orvanta ActiveX DLL");
}

// The container interfaces, through the system's own IIDs, streams and
// storages.
TEST(NativeClient, PersistsItsExtentInTheSystemsStreamsAndStorages) {
    Ref<ITavlen> c;
    NewControl(c);
    Ref<IPersistStreamInit> persist;
    ASSERT_EQ(c->QueryInterface(IID_IPersistStreamInit, persist.OutVoid()), S_OK);
    Ref<IStream> stream;
    // TRUE lets the stream free its memory block on the last Release, so the test keeps no handle
    // to it.
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Out()), S_OK);
    ASSERT_EQ(persist->Save(stream.Get(), TRUE), S_OK);
    STATSTG stat{};
    ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.cbSize.QuadPart, 8u);
    // Another extent read back through the system's stream.
    const unsigned char extent[8] = {100, 0, 0, 0, 200, 0, 0, 0};
    Ref<IStream> in;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, in.Out()), S_OK);
    ULONG written = 0;
    ASSERT_EQ(in->Write(extent, 8, &written), S_OK);
    LARGE_INTEGER start{};
    // Writing left the position at byte 8. Without going back to the start, Load would find
    // nothing to read.
    ASSERT_EQ(in->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
    // Replaces the control's extent with 100 by 200, stored as two little-endian 32-bit numbers.
    // The storage saved next must then contain these bytes, which ties the two persistence
    // interfaces to the same state.
    ASSERT_EQ(persist->Load(in.Get()), S_OK);

    Ref<IPersistStorage> storagePersist;
    ASSERT_EQ(c->QueryInterface(IID_IPersistStorage, storagePersist.OutVoid()), S_OK);
    Ref<ILockBytes> bytes;
    ASSERT_EQ(CreateILockBytesOnHGlobal(nullptr, TRUE, bytes.Out()), S_OK);
    // Declared after the byte array it is built on, as the streams are after it, so the
    // destructors release stream, storage and bytes in that order.
    Ref<IStorage> storage;
    ASSERT_EQ(StgCreateDocfileOnILockBytes(bytes.Get(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                           storage.Out()),
              S_OK);
    // FALSE says that this is not the storage the control was loaded from.
    ASSERT_EQ(storagePersist->Save(storage.Get(), FALSE), S_OK);
    Ref<IStream> contents;
    // Opening with exclusive sharing also shows that the control has let go of the stream it
    // wrote; while it was still open, this call would be refused.
    ASSERT_EQ(storage->OpenStream(L"Contents", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, contents.Out()), S_OK);
    unsigned char back[8] = {};
    ULONG read = 0;
    ASSERT_EQ(contents->Read(back, 8, &read), S_OK);
    EXPECT_EQ(read, 8u);
    EXPECT_EQ(std::memcmp(back, extent, 8), 0);

    Ref<IProvideClassInfo2> info;
    ASSERT_EQ(c->QueryInterface(IID_IProvideClassInfo2, info.OutVoid()), S_OK);
    Ref<ITypeInfo> coclass;
    ASSERT_EQ(info->GetClassInfo(coclass.Out()), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(coclass->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->typekind, TKIND_COCLASS);
    EXPECT_TRUE(IsEqualGUID(attr->guid, CLSID_Tavlen));
    coclass->ReleaseTypeAttr(attr);
    GUID events{};
    // Gives a host the IID of the default event interface, the one it would look up through
    // IConnectionPointContainer to receive events.
    ASSERT_EQ(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &events), S_OK);
    EXPECT_TRUE(IsEqualGUID(events, DIID__ITavlenEvents));
    for (const IID* iid : {&IID_ISupportErrorInfo, &IID_ISpecifyPropertyPages, &IID_IPersist}) {
        Ref<IUnknown> part;
        EXPECT_EQ(c->QueryInterface(*iid, part.OutVoid()), S_OK);
    }
}

}  // namespace
