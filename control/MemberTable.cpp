// The member table of ITavlen and the description of _ITavlenEvents.
#include "control/MemberTable.h"

#include <cctype>
#include <initializer_list>
#include <type_traits>
#include <utility>

namespace orv {

namespace {

using T = ArgType;

// ---------------------------------------------------------------- C++ types of each argument type
template <ArgType A> struct TypeOf;
template <> struct TypeOf<T::Int32> { using In = LONG; using Out = LONG; };
template <> struct TypeOf<T::Byte> { using In = BYTE; using Out = BYTE; };
template <> struct TypeOf<T::Double> { using In = DOUBLE; using Out = DOUBLE; };
template <> struct TypeOf<T::String> { using In = BSTR; using Out = BSTR; };
template <> struct TypeOf<T::Bool> { using In = VARIANT_BOOL; using Out = VARIANT_BOOL; };
template <> struct TypeOf<T::Color> { using In = OLE_COLOR; using Out = OLE_COLOR; };
template <> struct TypeOf<T::Int32ArrayRef> { using In = SAFEARRAY**; };
template <> struct TypeOf<T::ByteArrayRef> { using In = SAFEARRAY**; };
template <> struct TypeOf<T::Int32Array> { using Out = SAFEARRAY*; };
template <> struct TypeOf<T::ByteArray> { using Out = SAFEARRAY*; };

// Reads a converted argument as the C++ parameter type.
template <ArgType A>
typename TypeOf<A>::In ArgValue(VARIANT& v) {
    if constexpr (A == T::Int32) return v.lVal;
    else if constexpr (A == T::Byte) return v.bVal;
    else if constexpr (A == T::Double) return v.dblVal;
    else if constexpr (A == T::String) return v.bstrVal;
    else if constexpr (A == T::Bool) return v.boolVal;
    else if constexpr (A == T::Color) return v.ulVal;
    else return &v.parray;  // by-reference arrays: the address of the array pointer
}

template <ArgType A>
void StoreResult(VARIANT* result, typename TypeOf<A>::Out value) {
    result->vt = VarTypeOf(A);
    if constexpr (A == T::Int32) result->lVal = value;
    else if constexpr (A == T::Byte) result->bVal = value;
    else if constexpr (A == T::Double) result->dblVal = value;
    else if constexpr (A == T::String) result->bstrVal = value;
    else if constexpr (A == T::Bool) result->boolVal = value;
    else if constexpr (A == T::Color) result->ulVal = value;
    else result->parray = value;
}

template <auto Fn, ArgType R, ArgType... P, std::size_t... I>
HRESULT CallWith(ITavlen* control, VARIANT* args, VARIANT* result, std::index_sequence<I...>) {
    if constexpr (R == T::None) {
        (void)result;
        return (control->*Fn)(ArgValue<P>(args[I])...);
    } else {
        typename TypeOf<R>::Out out{};
        const HRESULT hr = (control->*Fn)(ArgValue<P>(args[I])..., &out);
        if (SUCCEEDED(hr)) StoreResult<R>(result, out);
        return hr;
    }
}

template <auto Fn, ArgType R, ArgType... P>
HRESULT Thunk(ITavlen* control, VARIANT* args, VARIANT* result) {
    return CallWith<Fn, R, P...>(control, args, result, std::make_index_sequence<sizeof...(P)>{});
}

// A row is checked against the C++ signature at compile time: the thunk only
// compiles when the declared types are the member's parameter types.
template <auto Fn, ArgType R, ArgType... P>
constexpr MemberInfo MethodRow(DISPID id, const char* name, std::initializer_list<const char*> names) {
    static_assert(sizeof...(P) <= MemberInfo::MaxParams);
    MemberInfo m;
    m.Id = id;
    m.Name = name;
    m.Kind = MemberKind::Method;
    const ArgType types[] = {P..., T::None};
    int i = 0;
    for (const char* n : names) {
        m.Params[i] = {n, types[i]};
        ++i;
    }
    m.ParamCount = static_cast<int>(sizeof...(P));
    m.Result = R;
    m.Call = &Thunk<Fn, R, P...>;
    return m;
}

template <auto Fn, ArgType R>
constexpr MemberInfo GetRow(DISPID id, const char* name) {
    MemberInfo m = MethodRow<Fn, R>(id, name, {});
    m.Kind = MemberKind::Get;
    return m;
}

template <auto Fn, ArgType P>
constexpr MemberInfo PutRow(DISPID id, const char* name) {
    MemberInfo m = MethodRow<Fn, T::None, P>(id, name, {"value"});
    m.Kind = MemberKind::Put;
    return m;
}

MemberInfo EventRow(DISPID id, const char* name, std::initializer_list<ParamInfo> params) {
    MemberInfo m;
    m.Id = id;
    m.Name = name;
    int i = 0;
    for (const ParamInfo& p : params) m.Params[i++] = p;
    m.ParamCount = i;
    return m;
}

const MemberInfo g_members[] = {
    MethodRow<&ITavlen::LoadImage, T::Bool, T::String>(1, "LoadImage", {"FileName"}),
    MethodRow<&ITavlen::Desaturate, T::None>(2, "Desaturate", {}),
    MethodRow<&ITavlen::Saturate, T::None, T::Int32>(3, "Saturate", {"nValue"}),
    MethodRow<&ITavlen::Undo, T::None>(4, "Undo", {}),
    MethodRow<&ITavlen::Redo, T::None>(5, "Redo", {}),
    MethodRow<&ITavlen::Autocolor, T::None>(6, "Autocolor", {}),
    MethodRow<&ITavlen::Contrast, T::None, T::Int32>(7, "Contrast", {"nValue"}),
    MethodRow<&ITavlen::Emboss, T::None, T::Int32, T::Int32>(8, "Emboss", {"nValue", "Direction"}),
    MethodRow<&ITavlen::Brightness, T::None, T::Int32, T::Int32, T::Int32>(9, "Brightness", {"nRed", "nGreen", "nBlue"}),
    MethodRow<&ITavlen::Lightness, T::None, T::Int32, T::Int32, T::Int32>(10, "Lightness", {"nRedVal", "nGreenVal", "nBlueVal"}),
    MethodRow<&ITavlen::Noise, T::None, T::Int32, T::Int32>(11, "Noise", {"nType", "nVal"}),
    MethodRow<&ITavlen::Diffuse, T::None, T::Int32>(12, "Diffuse", {"nVal"}),
    MethodRow<&ITavlen::Blur, T::None, T::Int32>(13, "Blur", {"nVal"}),
    MethodRow<&ITavlen::Invert, T::None>(14, "Invert", {}),
    MethodRow<&ITavlen::Mosaic, T::None, T::Int32, T::Int32>(15, "Mosaic", {"nType", "nVal"}),
    MethodRow<&ITavlen::Monochrome, T::None, T::Int32, T::Color, T::Color>(16, "Monochrome", {"nLevel", "Color1", "Color2"}),
    MethodRow<&ITavlen::Average, T::None, T::Int32, T::Int32>(17, "Average", {"nAverage", "nVal"}),
    MethodRow<&ITavlen::BlurMotion, T::None, T::Int32, T::Int32>(18, "BlurMotion", {"nVal", "Direction"}),
    MethodRow<&ITavlen::Laplas, T::None>(19, "Laplas", {}),
    MethodRow<&ITavlen::Sharpen, T::None>(20, "Sharpen", {}),
    MethodRow<&ITavlen::Aquarelle, T::None, T::Int32>(21, "Aquarelle", {"nVal"}),
    MethodRow<&ITavlen::Autocontrast, T::None>(22, "Autocontrast", {}),
    MethodRow<&ITavlen::Autolevels, T::None>(23, "Autolevels", {}),
    MethodRow<&ITavlen::Minimal, T::None, T::Int32>(24, "Minimal", {"nVal"}),
    MethodRow<&ITavlen::Maximal, T::None, T::Int32>(25, "Maximal", {"nVal"}),
    MethodRow<&ITavlen::Median, T::None, T::Int32>(26, "Median", {"nVal"}),
    MethodRow<&ITavlen::SaveImage, T::Bool, T::String, T::Int32>(27, "SaveImage", {"FileName", "nType"}),
    GetRow<&ITavlen::get_JpegQuality, T::Int32>(28, "JpegQuality"),
    PutRow<&ITavlen::put_JpegQuality, T::Int32>(28, "JpegQuality"),
    MethodRow<&ITavlen::BlurZoom, T::None, T::Int32, T::Int32, T::Int32>(29, "BlurZoom", {"nVal", "X", "Y"}),
    MethodRow<&ITavlen::GaussianBlur, T::None, T::Int32, T::Int32>(30, "GaussianBlur", {"nVal", "B"}),
    MethodRow<&ITavlen::Gamma, T::None, T::Double>(31, "Gamma", {"Level"}),
    MethodRow<&ITavlen::ZoomIn, T::None>(34, "ZoomIn", {}),
    MethodRow<&ITavlen::ZoomOut, T::None>(35, "ZoomOut", {}),
    GetRow<&ITavlen::get_Zoom, T::Double>(36, "Zoom"),
    MethodRow<&ITavlen::ActialSize, T::None>(37, "ActialSize", {}),
    MethodRow<&ITavlen::ZoomToFit, T::None>(38, "ZoomToFit", {}),
    MethodRow<&ITavlen::BlurRadial, T::None, T::Int32, T::Int32, T::Int32>(39, "BlurRadial", {"X", "Y", "Angle"}),
    MethodRow<&ITavlen::Sobel, T::None, T::Int32>(40, "Sobel", {"nType"}),
    MethodRow<&ITavlen::Temperature, T::None, T::Int32>(41, "Temperature", {"nVal"}),
    MethodRow<&ITavlen::RotateFlip, T::None, T::Int32>(42, "RotateFlip", {"nType"}),
    MethodRow<&ITavlen::Accept, T::None>(43, "Accept", {}),
    MethodRow<&ITavlen::UserEffect, T::None, T::Int32ArrayRef>(44, "UserEffect", {"ppArray"}),
    GetRow<&ITavlen::get_PaintStatus, T::Int32>(45, "PaintStatus"),
    PutRow<&ITavlen::put_PaintStatus, T::Int32>(45, "PaintStatus"),
    GetRow<&ITavlen::get_PenWidth, T::Int32>(46, "PenWidth"),
    PutRow<&ITavlen::put_PenWidth, T::Int32>(46, "PenWidth"),
    GetRow<&ITavlen::get_PenStyle, T::Int32>(47, "PenStyle"),
    PutRow<&ITavlen::put_PenStyle, T::Int32>(47, "PenStyle"),
    GetRow<&ITavlen::get_PenColor, T::Color>(48, "PenColor"),
    PutRow<&ITavlen::put_PenColor, T::Color>(48, "PenColor"),
    GetRow<&ITavlen::get_PenTransparency, T::Byte>(50, "PenTransparency"),
    PutRow<&ITavlen::put_PenTransparency, T::Byte>(50, "PenTransparency"),
    MethodRow<&ITavlen::SmartBlur, T::None, T::Int32, T::Int32>(52, "SmartBlur", {"nVal", "Level"}),
    GetRow<&ITavlen::get_TextureFileName, T::String>(53, "TextureFileName"),
    PutRow<&ITavlen::put_TextureFileName, T::String>(53, "TextureFileName"),
    GetRow<&ITavlen::get_BrushTransparency, T::Byte>(54, "BrushTransparency"),
    PutRow<&ITavlen::put_BrushTransparency, T::Byte>(54, "BrushTransparency"),
    MethodRow<&ITavlen::SharpenEdge, T::None, T::Int32>(55, "SharpenEdge", {"Level"}),
    GetRow<&ITavlen::get_FontCount, T::Int32>(57, "FontCount"),
    GetRow<&ITavlen::get_FontIndex, T::Int32>(58, "FontIndex"),
    PutRow<&ITavlen::put_FontIndex, T::Int32>(58, "FontIndex"),
    GetRow<&ITavlen::get_FontName, T::String>(59, "FontName"),
    MethodRow<&ITavlen::DrawString, T::None, T::String>(60, "DrawString", {"strValue"}),
    MethodRow<&ITavlen::ResetTrack, T::None>(61, "ResetTrack", {}),
    MethodRow<&ITavlen::Glow, T::None, T::Int32, T::Int32, T::Int32>(62, "Glow", {"Level", "Radius", "Intensity"}),
    MethodRow<&ITavlen::Hue, T::None, T::Int32, T::Int32, T::Int32>(63, "Hue", {"R", "G", "B"}),
    MethodRow<&ITavlen::Sepia, T::None>(64, "Sepia", {}),
    MethodRow<&ITavlen::DrawImage, T::None, T::String>(65, "DrawImage", {"FileName"}),
    MethodRow<&ITavlen::GlowingEdge, T::None, T::Int32, T::Int32, T::Int32>(66, "GlowingEdge", {"Level", "Radius", "Intensity"}),
    MethodRow<&ITavlen::Copy, T::None>(67, "Copy", {}),
    MethodRow<&ITavlen::Paste, T::None>(68, "Paste", {}),
    MethodRow<&ITavlen::Cut, T::None>(69, "Cut", {}),
    MethodRow<&ITavlen::SelectAll, T::None>(70, "SelectAll", {}),
    MethodRow<&ITavlen::SoftFocus, T::None, T::Int32, T::Int32, T::Int32, T::Int32, T::Int32>(71, "SoftFocus", {"nVal", "R1", "R2", "X", "Y"}),
    MethodRow<&ITavlen::FocalBW, T::None, T::Int32, T::Int32, T::Int32, T::Int32>(72, "FocalBW", {"R1", "R2", "X", "Y"}),
    MethodRow<&ITavlen::ScaleImage, T::None, T::Double, T::Double>(73, "ScaleImage", {"ScaleX", "ScaleY"}),
    MethodRow<&ITavlen::BeginUpdate, T::None>(74, "BeginUpdate", {}),
    MethodRow<&ITavlen::EndUpdate, T::None>(75, "EndUpdate", {}),
    MethodRow<&ITavlen::Empty, T::None>(76, "Empty", {}),
    MethodRow<&ITavlen::Twirl, T::None, T::Int32>(77, "Twirl", {"nVal"}),
    GetRow<&ITavlen::get_ScrollWindowVisible, T::Bool>(78, "ScrollWindowVisible"),
    PutRow<&ITavlen::put_ScrollWindowVisible, T::Bool>(78, "ScrollWindowVisible"),
    GetRow<&ITavlen::get_ScrollWindowColor, T::Color>(79, "ScrollWindowColor"),
    PutRow<&ITavlen::put_ScrollWindowColor, T::Color>(79, "ScrollWindowColor"),
    GetRow<&ITavlen::get_BrushStyle, T::Int32>(80, "BrushStyle"),
    PutRow<&ITavlen::put_BrushStyle, T::Int32>(80, "BrushStyle"),
    GetRow<&ITavlen::get_BrushHatchStyle, T::Int32>(81, "BrushHatchStyle"),
    PutRow<&ITavlen::put_BrushHatchStyle, T::Int32>(81, "BrushHatchStyle"),
    GetRow<&ITavlen::get_BrushTextureStyle, T::Int32>(82, "BrushTextureStyle"),
    PutRow<&ITavlen::put_BrushTextureStyle, T::Int32>(82, "BrushTextureStyle"),
    GetRow<&ITavlen::get_BrushGradientStyle, T::Int32>(83, "BrushGradientStyle"),
    PutRow<&ITavlen::put_BrushGradientStyle, T::Int32>(83, "BrushGradientStyle"),
    MethodRow<&ITavlen::GetRHistogram, T::Int32Array>(84, "GetRHistogram", {}),
    MethodRow<&ITavlen::GetGHistogram, T::Int32Array>(85, "GetGHistogram", {}),
    MethodRow<&ITavlen::GetBHistogram, T::Int32Array>(86, "GetBHistogram", {}),
    MethodRow<&ITavlen::GetLHistogram, T::Int32Array>(87, "GetLHistogram", {}),
    MethodRow<&ITavlen::NewImage, T::None, T::Int32, T::Int32>(88, "NewImage", {"Width", "Height"}),
    GetRow<&ITavlen::get_BitmapBackColor, T::Color>(89, "BitmapBackColor"),
    PutRow<&ITavlen::put_BitmapBackColor, T::Color>(89, "BitmapBackColor"),
    GetRow<&ITavlen::get_FrameColor, T::Color>(90, "FrameColor"),
    PutRow<&ITavlen::put_FrameColor, T::Color>(90, "FrameColor"),
    GetRow<&ITavlen::get_BackColor1, T::Color>(91, "BackColor1"),
    PutRow<&ITavlen::put_BackColor1, T::Color>(91, "BackColor1"),
    GetRow<&ITavlen::get_SprayRadius, T::Int32>(92, "SprayRadius"),
    PutRow<&ITavlen::put_SprayRadius, T::Int32>(92, "SprayRadius"),
    GetRow<&ITavlen::get_ToolBrushSize, T::Int32>(93, "ToolBrushSize"),
    PutRow<&ITavlen::put_ToolBrushSize, T::Int32>(93, "ToolBrushSize"),
    GetRow<&ITavlen::get_ToolBrushStyle, T::Int32>(94, "ToolBrushStyle"),
    PutRow<&ITavlen::put_ToolBrushStyle, T::Int32>(94, "ToolBrushStyle"),
    GetRow<&ITavlen::get_EraserSize, T::Int32>(95, "EraserSize"),
    PutRow<&ITavlen::put_EraserSize, T::Int32>(95, "EraserSize"),
    GetRow<&ITavlen::get_ImageStyle, T::Int32>(96, "ImageStyle"),
    PutRow<&ITavlen::put_ImageStyle, T::Int32>(96, "ImageStyle"),
    GetRow<&ITavlen::get_ImageTransparency1, T::Byte>(97, "ImageTransparency1"),
    PutRow<&ITavlen::put_ImageTransparency1, T::Byte>(97, "ImageTransparency1"),
    GetRow<&ITavlen::get_ImageTransparency2, T::Byte>(98, "ImageTransparency2"),
    PutRow<&ITavlen::put_ImageTransparency2, T::Byte>(98, "ImageTransparency2"),
    MethodRow<&ITavlen::SetupFontByName, T::Bool, T::String>(99, "SetupFontByName", {"FontName"}),
    GetRow<&ITavlen::get_ImageMaskColor, T::Color>(100, "ImageMaskColor"),
    PutRow<&ITavlen::put_ImageMaskColor, T::Color>(100, "ImageMaskColor"),
    GetRow<&ITavlen::get_UseImageMaskColor, T::Bool>(101, "UseImageMaskColor"),
    PutRow<&ITavlen::put_UseImageMaskColor, T::Bool>(101, "UseImageMaskColor"),
    GetRow<&ITavlen::get_Modified, T::Bool>(102, "Modified"),
    GetRow<&ITavlen::get_IsClipboardAvailable, T::Bool>(103, "IsClipboardAvailable"),
    GetRow<&ITavlen::get_IsEmpty, T::Bool>(104, "IsEmpty"),
    GetRow<&ITavlen::get_ImageWidth, T::Int32>(105, "ImageWidth"),
    GetRow<&ITavlen::get_ImageHeight, T::Int32>(106, "ImageHeight"),
    GetRow<&ITavlen::get_UndoEnable, T::Bool>(107, "UndoEnable"),
    GetRow<&ITavlen::get_RedoEnable, T::Bool>(108, "RedoEnable"),
    GetRow<&ITavlen::get_CopyCutAvailable, T::Bool>(109, "CopyCutAvailable"),
    GetRow<&ITavlen::get_BrushColor1, T::Color>(111, "BrushColor1"),
    PutRow<&ITavlen::put_BrushColor1, T::Color>(111, "BrushColor1"),
    GetRow<&ITavlen::get_BrushColor2, T::Color>(112, "BrushColor2"),
    PutRow<&ITavlen::put_BrushColor2, T::Color>(112, "BrushColor2"),
    GetRow<&ITavlen::get_FontStyleItalic, T::Bool>(113, "FontStyleItalic"),
    PutRow<&ITavlen::put_FontStyleItalic, T::Bool>(113, "FontStyleItalic"),
    GetRow<&ITavlen::get_FontStyleBold, T::Bool>(114, "FontStyleBold"),
    PutRow<&ITavlen::put_FontStyleBold, T::Bool>(114, "FontStyleBold"),
    GetRow<&ITavlen::get_FontStyleUnderline, T::Bool>(115, "FontStyleUnderline"),
    PutRow<&ITavlen::put_FontStyleUnderline, T::Bool>(115, "FontStyleUnderline"),
    GetRow<&ITavlen::get_FontStyleStrikeout, T::Bool>(116, "FontStyleStrikeout"),
    PutRow<&ITavlen::put_FontStyleStrikeout, T::Bool>(116, "FontStyleStrikeout"),
    GetRow<&ITavlen::get_FontSize, T::Byte>(117, "FontSize"),
    PutRow<&ITavlen::put_FontSize, T::Byte>(117, "FontSize"),
    MethodRow<&ITavlen::GetImageArray, T::ByteArray>(118, "GetImageArray", {}),
    MethodRow<&ITavlen::LoadFromImageArray, T::Bool, T::ByteArrayRef, T::Int32, T::Int32>(119, "LoadFromImageArray", {"pArray", "Width", "Height"}),
};

const MemberInfo g_events[] = {
    EventRow(1, "OnDropFile", {{"FileName", T::String}}),
    EventRow(2, "OnTrackPointMouseDown", {{"X", T::Int32}, {"Y", T::Int32}}),
    EventRow(3, "OnTrackPointMouseMove", {{"X", T::Int32}, {"Y", T::Int32}}),
    EventRow(4, "OnTrackPointMouseUp", {{"X", T::Int32}, {"Y", T::Int32}}),
    EventRow(5, "OnHitApplyRotate", {}),
    EventRow(6, "OnHitCancelRotate", {}),
    EventRow(7, "OnHitCloseScrollWindow", {}),
};

}  // namespace

std::string MemberInfo::HelpString() const {
    // The two rotate-control events carry shorter help strings than their names.
    if (!Call && Id == 5) return "method OnHitApply";
    if (!Call && Id == 6) return "method OnHitCancel";
    return std::string(Kind == MemberKind::Method ? "method " : "property ") + Name;
}

std::span<const MemberInfo> TavlenMembers() { return g_members; }
std::span<const MemberInfo> TavlenEvents() { return g_events; }

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

const MemberInfo* FindMember(std::span<const MemberInfo> table, std::string_view name, MemberKind kind) {
    for (const MemberInfo& m : table)
        if (m.Kind == kind && SameName(m.Name, name)) return &m;
    return nullptr;
}

const MemberInfo* FindMember(std::span<const MemberInfo> table, DISPID id, MemberKind kind) {
    for (const MemberInfo& m : table)
        if (m.Kind == kind && m.Id == id) return &m;
    return nullptr;
}

const char* ArgTypeName(ArgType t) {
    switch (t) {
        case T::None: return "void";
        case T::Int32: return "int32";
        case T::Byte: return "byte";
        case T::Double: return "double";
        case T::String: return "string";
        case T::Bool: return "BOOL";
        case T::Color: return "OLE_COLOR";
        case T::Int32ArrayRef: return "SAFEARRAY of int32 (by reference)";
        case T::ByteArrayRef: return "SAFEARRAY of bytes (by reference)";
        case T::Int32Array: return "SAFEARRAY of int32";
        case T::ByteArray: return "SAFEARRAY of bytes";
    }
    return "?";
}

VARTYPE VarTypeOf(ArgType t) {
    switch (t) {
        case T::None: return VT_EMPTY;
        case T::Int32: return VT_I4;
        case T::Byte: return VT_UI1;
        case T::Double: return VT_R8;
        case T::String: return VT_BSTR;
        case T::Bool: return VT_BOOL;
        case T::Color: return VT_UI4;
        case T::Int32ArrayRef:
        case T::Int32Array: return VT_ARRAY | VT_I4;
        case T::ByteArrayRef:
        case T::ByteArray: return VT_ARRAY | VT_UI1;
    }
    return VT_EMPTY;
}

ArgType ElementType(ArgType t) {
    switch (t) {
        case T::Int32ArrayRef:
        case T::Int32Array: return T::Int32;
        case T::ByteArrayRef:
        case T::ByteArray: return T::Byte;
        default: return T::None;
    }
}

}  // namespace orv
