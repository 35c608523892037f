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

// The groups --help shows, in its order. README's status table uses the same.
namespace area {
constexpr const char* Files = "Files and pixel arrays";
constexpr const char* History = "History and new images";
constexpr const char* Colour = "Colour adjustments";
constexpr const char* Auto = "Automatic corrections";
constexpr const char* Filters = "Neighbourhood filters";
constexpr const char* Blurs = "Directional blurs";
constexpr const char* Artistic = "Artistic effects";
constexpr const char* Distortions = "Distortions";
constexpr const char* Geometry = "Orientation, scaling, histograms";
constexpr const char* View = "Zoom and view";
constexpr const char* Tools = "Tools, pens, brushes";
constexpr const char* Text = "Text";
constexpr const char* Stamps = "Image stamps";
constexpr const char* Clipboard = "Clipboard";
constexpr const char* Navigator = "Navigator";
constexpr const char* All[] = {Files, History, Colour, Auto, Filters, Blurs, Artistic, Distortions,
                               Geometry, View, Tools, Text, Stamps, Clipboard, Navigator};
}  // namespace area

// The area and the one-paragraph description of a row: what the member does,
// what each parameter means and which values it accepts.
constexpr MemberInfo About(MemberInfo m, const char* group, const char* text) {
    m.Area = group;
    m.Description = text;
    return m;
}

// A row whose member is not built yet: it answers E_NOTIMPL.
constexpr MemberInfo Pending(MemberInfo m) {
    m.NotBuilt = true;
    return m;
}

const MemberInfo g_members[] = {
    About(MethodRow<&ITavlen::LoadImage, T::Bool, T::String>(1, "LoadImage", {"FileName"}),
          area::Files, "Loads an image file (PNG, JPEG, GIF, TIFF, WebP or BMP, and on Linux HEIF, AVIF or JPEG XL; also from a pipe such as /dev/stdin) as a new history. FileName: the file. True when an image of at least 2 x 2 pixels was loaded; a failed load leaves the present image and its history as they were."),
    About(MethodRow<&ITavlen::Desaturate, T::None>(2, "Desaturate", {}),
          area::Colour, "Turns every pixel into its luma grey."),
    About(MethodRow<&ITavlen::Saturate, T::None, T::Int32>(3, "Saturate", {"nValue"}),
          area::Colour, "nValue: colour strength in percent; 100 leaves the image, 0 gives grey, above 100 strengthens, below 0 turns colours to their complements."),
    About(MethodRow<&ITavlen::Undo, T::None>(4, "Undo", {}),
          area::History, "Steps back in the history of eight images."),
    About(MethodRow<&ITavlen::Redo, T::None>(5, "Redo", {}),
          area::History, "Steps forward again after Undo."),
    About(MethodRow<&ITavlen::Autocolor, T::None>(6, "Autocolor", {}),
          area::Auto, "Stretches each channel from its own minimum and maximum to 0..255."),
    About(MethodRow<&ITavlen::Contrast, T::None, T::Int32>(7, "Contrast", {"nValue"}),
          area::Colour, "nValue: contrast in percent around mid grey (127); 100 leaves the image, 0 gives flat grey."),
    About(MethodRow<&ITavlen::Emboss, T::None, T::Int32, T::Int32>(8, "Emboss", {"nValue", "Direction"}),
          area::Filters, "Relief from the difference to a neighbour. nValue: distance of the neighbour, -10..10 (negative mirrors the direction; else nothing happens). Direction: 0 above, 1 above right, 2 right, 3 below right, 4 below, 5 below left, 6 left, 7 (and any other value) above left."),
    About(MethodRow<&ITavlen::Brightness, T::None, T::Int32, T::Int32, T::Int32>(9, "Brightness", {"nRed", "nGreen", "nBlue"}),
          area::Colour, "Adds nRed, nGreen, nBlue to the red, green and blue channels (any integers; results are clamped to 0..255)."),
    About(MethodRow<&ITavlen::Lightness, T::None, T::Int32, T::Int32, T::Int32>(10, "Lightness", {"nRedVal", "nGreenVal", "nBlueVal"}),
          area::Colour, "Scales red, green and blue by nRedVal, nGreenVal, nBlueVal percent (0 and up; 100 leaves a channel); a negative value makes the call do nothing."),
    About(MethodRow<&ITavlen::Noise, T::None, T::Int32, T::Int32>(11, "Noise", {"nType", "nVal"}),
          area::Colour, "nType: 0 grey noise, any other value colour noise. nVal: the largest change of a channel, 0 and up."),
    About(MethodRow<&ITavlen::Diffuse, T::None, T::Int32>(12, "Diffuse", {"nVal"}),
          area::Distortions, "Scatters the pixels randomly by up to nVal pixels in each direction; nVal 1 and up."),
    About(MethodRow<&ITavlen::Blur, T::None, T::Int32>(13, "Blur", {"nVal"}),
          area::Filters, "Box blur over a square of 2 nVal + 1 pixels; nVal 1 and up."),
    About(MethodRow<&ITavlen::Invert, T::None>(14, "Invert", {}),
          area::Colour, "Negative of the colours."),
    About(MethodRow<&ITavlen::Mosaic, T::None, T::Int32, T::Int32>(15, "Mosaic", {"nType", "nVal"}),
          area::Distortions, "Square cells of 2 nVal + 1 pixels (nVal 1 and up). nType: 0 each cell takes its centre pixel, any other value the average of the cell."),
    About(MethodRow<&ITavlen::Monochrome, T::None, T::Int32, T::Color, T::Color>(16, "Monochrome", {"nLevel", "Color1", "Color2"}),
          area::Colour, "Two colours: a pixel whose mean of red, green and blue is above nLevel (0..255) becomes Color1, the others Color2."),
    About(MethodRow<&ITavlen::Average, T::None, T::Int32, T::Int32>(17, "Average", {"nAverage", "nVal"}),
          area::Filters, "Mean over a square of 2 nVal + 1 pixels (nVal -8 and up) in which the centre pixel weighs nAverage."),
    About(MethodRow<&ITavlen::BlurMotion, T::None, T::Int32, T::Int32>(18, "BlurMotion", {"nVal", "Direction"}),
          area::Blurs, "Motion blur over 2 nVal + 1 pixels (nVal 1 and up). Direction: 0 horizontal, 1 diagonal to the lower right, 2 vertical, any other value diagonal to the upper right."),
    About(MethodRow<&ITavlen::Laplas, T::None>(19, "Laplas", {}),
          area::Filters, "Edge detection with a Laplace kernel."),
    About(MethodRow<&ITavlen::Sharpen, T::None>(20, "Sharpen", {}),
          area::Filters, "Sharpens with a 3 x 3 kernel."),
    About(MethodRow<&ITavlen::Aquarelle, T::None, T::Int32>(21, "Aquarelle", {"nVal"}),
          area::Artistic, "Watercolour: a median of radius nVal, then two sharpenings."),
    About(MethodRow<&ITavlen::Autocontrast, T::None>(22, "Autocontrast", {}),
          area::Auto, "Stretches the tonal range from one histogram of all three channels, clipped at both ends."),
    About(MethodRow<&ITavlen::Autolevels, T::None>(23, "Autolevels", {}),
          area::Auto, "Stretches each channel from its own histogram, clipped at both ends."),
    About(MethodRow<&ITavlen::Minimal, T::None, T::Int32>(24, "Minimal", {"nVal"}),
          area::Filters, "Minimum of each channel over a square of 2 nVal + 1 pixels; nVal 0 and up."),
    About(MethodRow<&ITavlen::Maximal, T::None, T::Int32>(25, "Maximal", {"nVal"}),
          area::Filters, "Maximum of each channel over a square of 2 nVal + 1 pixels; nVal 0 and up."),
    About(MethodRow<&ITavlen::Median, T::None, T::Int32>(26, "Median", {"nVal"}),
          area::Filters, "Median of each channel over a square of 2 nVal + 1 pixels; nVal 0 and up."),
    About(MethodRow<&ITavlen::SaveImage, T::Bool, T::String, T::Int32>(27, "SaveImage", {"FileName", "nType"}),
          area::Files, "Saves the current image. FileName: the file (its extension plays no part). nType: 0 BMP, 1 JPEG (quality JpegQuality), 2 GIF, 3 TIFF, 4 PNG; other values save nothing. True when the file was written."),
    About(GetRow<&ITavlen::get_JpegQuality, T::Int32>(28, "JpegQuality"),
          area::Files, "Quality of JPEG saves (SaveImage type 1), 0..100; values outside are clamped. 90 at start."),
    About(PutRow<&ITavlen::put_JpegQuality, T::Int32>(28, "JpegQuality"),
          area::Files, "Quality of JPEG saves (SaveImage type 1), 0..100; values outside are clamped. 90 at start."),
    About(MethodRow<&ITavlen::BlurZoom, T::None, T::Int32, T::Int32, T::Int32>(29, "BlurZoom", {"nVal", "X", "Y"}),
          area::Blurs, "Zoom blur along rays to the centre (X, Y), which is clamped into the image. nVal: the strength, reached at the farthest corner."),
    About(MethodRow<&ITavlen::GaussianBlur, T::None, T::Int32, T::Int32>(30, "GaussianBlur", {"nVal", "B"}),
          area::Filters, "Weighted blur over a square of 2 nVal + 1 pixels; nVal 1 and up; B: how steeply the weights fall off, 1 and up."),
    About(MethodRow<&ITavlen::Gamma, T::None, T::Double>(31, "Gamma", {"Level"}),
          area::Colour, "Level: the exponent, 0.02 and up (else nothing happens); above 1 darkens the mid-tones, below 1 brightens them."),
    About(MethodRow<&ITavlen::ZoomIn, T::None>(34, "ZoomIn", {}),
          area::View, "Zooms in by a factor of 1.1 while the zoom is below 8."),
    About(MethodRow<&ITavlen::ZoomOut, T::None>(35, "ZoomOut", {}),
          area::View, "Zooms out by a factor of 1.1 while the zoom is above 0.1."),
    About(GetRow<&ITavlen::get_Zoom, T::Double>(36, "Zoom"),
          area::View, "The current zoom; 1 at start."),
    About(MethodRow<&ITavlen::ActialSize, T::None>(37, "ActialSize", {}),
          area::View, "Zoom 1 (the name is spelled so)."),
    About(MethodRow<&ITavlen::ZoomToFit, T::None>(38, "ZoomToFit", {}),
          area::View, "Zooms so that the image fits the window."),
    About(MethodRow<&ITavlen::BlurRadial, T::None, T::Int32, T::Int32, T::Int32>(39, "BlurRadial", {"X", "Y", "Angle"}),
          area::Blurs, "Rotational blur around (X, Y), clamped into the image, over an arc of Angle degrees."),
    About(MethodRow<&ITavlen::Sobel, T::None, T::Int32>(40, "Sobel", {"nType"}),
          area::Filters, "Edge detection. nType: 0 right minus left, 1 left minus right, 2 bottom minus top, any other value top minus bottom."),
    About(MethodRow<&ITavlen::Temperature, T::None, T::Int32>(41, "Temperature", {"nVal"}),
          area::Colour, "nVal: -100..100 (else nothing happens); positive warms (more red, less blue), negative cools."),
    About(MethodRow<&ITavlen::RotateFlip, T::None, T::Int32>(42, "RotateFlip", {"nType"}),
          area::Geometry, "nType: 0 nothing, 1 rotate 90 degrees clockwise, 2 rotate 180, 3 rotate 270, 4 flip left to right, 5 rotate 90 and flip, 6 flip top to bottom, 7 rotate 270 and flip; other values do nothing."),
    About(MethodRow<&ITavlen::Accept, T::None>(43, "Accept", {}),
          area::Tools, "Draws the shape of the active tool into the image."),
    About(MethodRow<&ITavlen::UserEffect, T::None, T::Int32ArrayRef>(44, "UserEffect", {"ppArray"}),
          area::Filters, "Applies your kernel. ppArray: 9 (3 x 3) or 25 (5 x 5) integers, column by column; the sum is divided by the sum of the weights (not when that is 0). Other lengths leave the image as it is."),
    About(GetRow<&ITavlen::get_PaintStatus, T::Int32>(45, "PaintStatus"),
          area::Tools, "The active tool: 0 none, 1 line, 2 polyline, 3 pencil, 4 curve, 5 closed curve, 6 arc, 7 spray, 8 ellipse, 9 pie, 10 polygon, 11 rectangle, 12 brush, 13 Bezier curve, 14 text, 15 eraser, 16 image stamp, 17 crop, 18 selection, 19 red-eye, 20 rotate, 21 track point; any other number selects no tool and is kept. Setting it needs an image and drops the shapes in progress."),
    About(PutRow<&ITavlen::put_PaintStatus, T::Int32>(45, "PaintStatus"),
          area::Tools, "The active tool: 0 none, 1 line, 2 polyline, 3 pencil, 4 curve, 5 closed curve, 6 arc, 7 spray, 8 ellipse, 9 pie, 10 polygon, 11 rectangle, 12 brush, 13 Bezier curve, 14 text, 15 eraser, 16 image stamp, 17 crop, 18 selection, 19 red-eye, 20 rotate, 21 track point; any other number selects no tool and is kept. Setting it needs an image and drops the shapes in progress."),
    About(GetRow<&ITavlen::get_PenWidth, T::Int32>(46, "PenWidth"),
          area::Tools, "Width of the pen, 1..8 (others are ignored). 1 at start."),
    About(PutRow<&ITavlen::put_PenWidth, T::Int32>(46, "PenWidth"),
          area::Tools, "Width of the pen, 1..8 (others are ignored). 1 at start."),
    About(GetRow<&ITavlen::get_PenStyle, T::Int32>(47, "PenStyle"),
          area::Tools, "Dash style of the pen: 0 solid, 1 dashes, 2 short dashes, 3 dash-dot, 4 dash-dot-dot; any other value leaves no pen, so nothing is outlined. 0 at start."),
    About(PutRow<&ITavlen::put_PenStyle, T::Int32>(47, "PenStyle"),
          area::Tools, "Dash style of the pen: 0 solid, 1 dashes, 2 short dashes, 3 dash-dot, 4 dash-dot-dot; any other value leaves no pen, so nothing is outlined. 0 at start."),
    About(GetRow<&ITavlen::get_PenColor, T::Color>(48, "PenColor"),
          area::Tools, "Colour of the pen; its opacity (PenTransparency) stays. Red at start."),
    About(PutRow<&ITavlen::put_PenColor, T::Color>(48, "PenColor"),
          area::Tools, "Colour of the pen; its opacity (PenTransparency) stays. Red at start."),
    About(GetRow<&ITavlen::get_PenTransparency, T::Byte>(50, "PenTransparency"),
          area::Tools, "Opacity of the pen: 0 invisible .. 255 opaque."),
    About(PutRow<&ITavlen::put_PenTransparency, T::Byte>(50, "PenTransparency"),
          area::Tools, "Opacity of the pen: 0 invisible .. 255 opaque."),
    About(MethodRow<&ITavlen::SmartBlur, T::None, T::Int32, T::Int32>(52, "SmartBlur", {"nVal", "Level"}),
          area::Filters, "Blurs only where the square of radius nVal (1 and up) is nearly flat: at most Level apart in at least one channel."),
    About(GetRow<&ITavlen::get_TextureFileName, T::String>(53, "TextureFileName"),
          area::Tools, "Image file of the texture fill (BrushStyle 3), every texel at the opacity BrushTransparency; \"No texture\" when none is set. A name that does not open leaves no texture: no fill."),
    About(PutRow<&ITavlen::put_TextureFileName, T::String>(53, "TextureFileName"),
          area::Tools, "Image file of the texture fill (BrushStyle 3), every texel at the opacity BrushTransparency; \"No texture\" when none is set. A name that does not open leaves no texture: no fill."),
    About(GetRow<&ITavlen::get_BrushTransparency, T::Byte>(54, "BrushTransparency"),
          area::Tools, "Opacity of the fill, both colours and the texture: 0 invisible .. 255 opaque."),
    About(PutRow<&ITavlen::put_BrushTransparency, T::Byte>(54, "BrushTransparency"),
          area::Tools, "Opacity of the fill, both colours and the texture: 0 invisible .. 255 opaque."),
    About(MethodRow<&ITavlen::SharpenEdge, T::None, T::Int32>(55, "SharpenEdge", {"Level"}),
          area::Filters, "Sharpens the pixels whose 3 x 3 neighbourhood differs by at least Level (0 or less: every pixel)."),
    About(GetRow<&ITavlen::get_FontCount, T::Int32>(57, "FontCount"),
          area::Text, "Number of installed font families."),
    About(GetRow<&ITavlen::get_FontIndex, T::Int32>(58, "FontIndex"),
          area::Text, "Index of the text font in the font list, 0..FontCount - 1; another value names no font (FontName is empty, no text is drawn). At start Arial, or the family that stands in for it."),
    About(PutRow<&ITavlen::put_FontIndex, T::Int32>(58, "FontIndex"),
          area::Text, "Index of the text font in the font list, 0..FontCount - 1; another value names no font (FontName is empty, no text is drawn). At start Arial, or the family that stands in for it."),
    About(GetRow<&ITavlen::get_FontName, T::String>(59, "FontName"),
          area::Text, "Name of the font at FontIndex; empty when FontIndex names none."),
    About(MethodRow<&ITavlen::DrawString, T::None, T::String>(60, "DrawString", {"strValue"}),
          area::Text, "Places strValue as text (tool 14) one pixel inside the image's top-left corner, in the font of FontIndex, FontSize and the style bits, filled with the brush; the mouse drags it and Accept draws it into the image. Needs an image."),
    About(MethodRow<&ITavlen::ResetTrack, T::None>(61, "ResetTrack", {}),
          area::Tools, "Drops the shape in progress."),
    About(MethodRow<&ITavlen::Glow, T::None, T::Int32, T::Int32, T::Int32>(62, "Glow", {"Level", "Radius", "Intensity"}),
          area::Artistic, "A white glow around the pixels whose channels are all at least Level, Radius pixels wide, of strength Intensity; each 1 and up, else nothing happens."),
    About(MethodRow<&ITavlen::Hue, T::None, T::Int32, T::Int32, T::Int32>(63, "Hue", {"R", "G", "B"}),
          area::Colour, "Tints by brightness along black, the colour (R, G, B), white; R, G, B: 0..255, else the call does nothing."),
    About(MethodRow<&ITavlen::Sepia, T::None>(64, "Sepia", {}),
          area::Colour, "A brown tint: Hue 160, 133, 107."),
    About(MethodRow<&ITavlen::DrawImage, T::None, T::String>(65, "DrawImage", {"FileName"}),
          area::Stamps, "Places the picture of the image file FileName as the stamp of tool 16 at the image's top-left corner, styled by ImageStyle and the other stamp properties; the user drags it and Accept draws it in. Needs an image; a file that cannot be read or is no image changes nothing."),
    About(MethodRow<&ITavlen::GlowingEdge, T::None, T::Int32, T::Int32, T::Int32>(66, "GlowingEdge", {"Level", "Radius", "Intensity"}),
          area::Artistic, "Edge detection, then Glow with Level, Radius, Intensity (the glow is left out when one of them is below 1)."),
    About(MethodRow<&ITavlen::Copy, T::None>(67, "Copy", {}),
          area::Clipboard, "Puts the selection's part of the image (tool 18; after SelectAll the whole image) on the clipboard as a 24-bit DIB; the image does not change."),
    About(MethodRow<&ITavlen::Paste, T::None>(68, "Paste", {}),
          area::Clipboard, "Places the clipboard's image (a DIB of any usual kind) as the stamp of tool 16 at the image's top-left corner for Accept to draw; needs an image. Text, nothing or a damaged DIB on the clipboard changes nothing."),
    About(MethodRow<&ITavlen::Cut, T::None>(69, "Cut", {}),
          area::Clipboard, "Puts the selection's part of the image on the clipboard as Copy does, then fills it with BitmapBackColor (one Undo step) and drops the selection; while the clipboard cannot be opened nothing happens."),
    About(MethodRow<&ITavlen::SelectAll, T::None>(70, "SelectAll", {}),
          area::Clipboard, "Chooses the selection tool (18) and selects the whole image."),
    About(MethodRow<&ITavlen::SoftFocus, T::None, T::Int32, T::Int32, T::Int32, T::Int32, T::Int32>(71, "SoftFocus", {"nVal", "R1", "R2", "X", "Y"}),
          area::Artistic, "Keeps the circle of radius R1 around (X, Y) sharp, blurs a ring R2 wide progressively and the rest nVal times; nVal, R1, R2 1 and up."),
    About(MethodRow<&ITavlen::FocalBW, T::None, T::Int32, T::Int32, T::Int32, T::Int32>(72, "FocalBW", {"R1", "R2", "X", "Y"}),
          area::Artistic, "Keeps colour within R1 of (X, Y), fades it to grey across a ring R2 wide; grey beyond."),
    About(MethodRow<&ITavlen::ScaleImage, T::None, T::Double, T::Double>(73, "ScaleImage", {"ScaleX", "ScaleY"}),
          area::Geometry, "Resizes the image by the factors ScaleX, ScaleY (each above 0, else nothing happens), as a step of the history."),
    About(MethodRow<&ITavlen::BeginUpdate, T::None>(74, "BeginUpdate", {}),
          area::View, "Stops refreshing the view until EndUpdate."),
    About(MethodRow<&ITavlen::EndUpdate, T::None>(75, "EndUpdate", {}),
          area::View, "Refreshes the view again, after any number of BeginUpdate."),
    About(MethodRow<&ITavlen::Empty, T::None>(76, "Empty", {}),
          area::History, "Drops the image and its history."),
    About(MethodRow<&ITavlen::Twirl, T::None, T::Int32>(77, "Twirl", {"nVal"}),
          area::Distortions, "Swirls the image around its centre, by up to nVal degrees at the corners (negative turns the other way; 0 does nothing); uncovered pixels take BitmapBackColor."),
    About(GetRow<&ITavlen::get_ScrollWindowVisible, T::Bool>(78, "ScrollWindowVisible"),
          area::Navigator, "Shows the navigator while the image does not fit the window (not with the rotate tool). True at start; a click on its close box sets it False."),
    About(PutRow<&ITavlen::put_ScrollWindowVisible, T::Bool>(78, "ScrollWindowVisible"),
          area::Navigator, "Shows the navigator while the image does not fit the window (not with the rotate tool). True at start; a click on its close box sets it False."),
    About(GetRow<&ITavlen::get_ScrollWindowColor, T::Color>(79, "ScrollWindowColor"),
          area::Navigator, "Colour of the navigator's panel, always drawn at alpha 140 (half transparent); &H787878 at start."),
    About(PutRow<&ITavlen::put_ScrollWindowColor, T::Color>(79, "ScrollWindowColor"),
          area::Navigator, "Colour of the navigator's panel, always drawn at alpha 140 (half transparent); &H787878 at start."),
    About(GetRow<&ITavlen::get_BrushStyle, T::Int32>(80, "BrushStyle"),
          area::Tools, "Fill of shapes: 0 solid, 1 linear gradient, 2 hatch, 3 texture, 4 and up none; negative values are ignored."),
    About(PutRow<&ITavlen::put_BrushStyle, T::Int32>(80, "BrushStyle"),
          area::Tools, "Fill of shapes: 0 solid, 1 linear gradient, 2 hatch, 3 texture, 4 and up none; negative values are ignored."),
    About(GetRow<&ITavlen::get_BrushHatchStyle, T::Int32>(81, "BrushHatchStyle"),
          area::Tools, "Hatch pattern 0..52 (4, the cross hatch, at start); others are ignored."),
    About(PutRow<&ITavlen::put_BrushHatchStyle, T::Int32>(81, "BrushHatchStyle"),
          area::Tools, "Hatch pattern 0..52 (4, the cross hatch, at start); others are ignored."),
    About(GetRow<&ITavlen::get_BrushTextureStyle, T::Int32>(82, "BrushTextureStyle"),
          area::Tools, "Texture wrap: 0 tile, 1 tile flipped in x, 2 flipped in y, 3 flipped in both; others are ignored."),
    About(PutRow<&ITavlen::put_BrushTextureStyle, T::Int32>(82, "BrushTextureStyle"),
          area::Tools, "Texture wrap: 0 tile, 1 tile flipped in x, 2 flipped in y, 3 flipped in both; others are ignored."),
    About(GetRow<&ITavlen::get_BrushGradientStyle, T::Int32>(83, "BrushGradientStyle"),
          area::Tools, "Gradient direction: 0 horizontal, 1 vertical, 2 forward diagonal, 3 backward diagonal; others are ignored."),
    About(PutRow<&ITavlen::put_BrushGradientStyle, T::Int32>(83, "BrushGradientStyle"),
          area::Tools, "Gradient direction: 0 horizontal, 1 vertical, 2 forward diagonal, 3 backward diagonal; others are ignored."),
    About(MethodRow<&ITavlen::GetRHistogram, T::Int32Array>(84, "GetRHistogram", {}),
          area::Geometry, "256 counts of the red values of the current image; Null without an image."),
    About(MethodRow<&ITavlen::GetGHistogram, T::Int32Array>(85, "GetGHistogram", {}),
          area::Geometry, "256 counts of the green values of the current image; Null without an image."),
    About(MethodRow<&ITavlen::GetBHistogram, T::Int32Array>(86, "GetBHistogram", {}),
          area::Geometry, "256 counts of the blue values of the current image; Null without an image."),
    About(MethodRow<&ITavlen::GetLHistogram, T::Int32Array>(87, "GetLHistogram", {}),
          area::Geometry, "256 counts of the luminance values of the current image; Null without an image."),
    About(MethodRow<&ITavlen::NewImage, T::None, T::Int32, T::Int32>(88, "NewImage", {"Width", "Height"}),
          area::History, "Starts a new history with one image filled with BitmapBackColor. Width, Height: pixels, 4 and up (smaller sizes do nothing)."),
    About(GetRow<&ITavlen::get_BitmapBackColor, T::Color>(89, "BitmapBackColor"),
          area::History, "Colour of new images and of the pixels Twirl uncovers. White at start."),
    About(PutRow<&ITavlen::put_BitmapBackColor, T::Color>(89, "BitmapBackColor"),
          area::History, "Colour of new images and of the pixels Twirl uncovers. White at start."),
    About(GetRow<&ITavlen::get_FrameColor, T::Color>(90, "FrameColor"),
          area::View, "Colour of the frame around the image in the view. Light grey at start."),
    About(PutRow<&ITavlen::put_FrameColor, T::Color>(90, "FrameColor"),
          area::View, "Colour of the frame around the image in the view. Light grey at start."),
    About(GetRow<&ITavlen::get_BackColor1, T::Color>(91, "BackColor1"),
          area::View, "Colour of the view around the image. Dark blue at start."),
    About(PutRow<&ITavlen::put_BackColor1, T::Color>(91, "BackColor1"),
          area::View, "Colour of the view around the image. Dark blue at start."),
    About(GetRow<&ITavlen::get_SprayRadius, T::Int32>(92, "SprayRadius"),
          area::Tools, "Radius of the spray disc in window pixels, 8..50 (others are ignored); 16 at start. Each burst while the button is held adds 1/32 of the disc's area in dots of PenColor with PenTransparency."),
    About(PutRow<&ITavlen::put_SprayRadius, T::Int32>(92, "SprayRadius"),
          area::Tools, "Radius of the spray disc in window pixels, 8..50 (others are ignored); 16 at start. Each burst while the button is held adds 1/32 of the disc's area in dots of PenColor with PenTransparency."),
    About(GetRow<&ITavlen::get_ToolBrushSize, T::Int32>(93, "ToolBrushSize"),
          area::Tools, "Half-size of the brush tip, in image pixels when painted, 1..11 (others are ignored); 4 at start."),
    About(PutRow<&ITavlen::put_ToolBrushSize, T::Int32>(93, "ToolBrushSize"),
          area::Tools, "Half-size of the brush tip, in image pixels when painted, 1..11 (others are ignored); 4 at start."),
    About(GetRow<&ITavlen::get_ToolBrushStyle, T::Int32>(94, "ToolBrushStyle"),
          area::Tools, "Shape of the brush tip: 0 horizontal bar, 1 bar from top left to bottom right, 2 vertical bar, 3 bar from top right to bottom left, 4 square, 5 disc (others are ignored); 3 at start. The brush paints in BrushColor1, opaque."),
    About(PutRow<&ITavlen::put_ToolBrushStyle, T::Int32>(94, "ToolBrushStyle"),
          area::Tools, "Shape of the brush tip: 0 horizontal bar, 1 bar from top left to bottom right, 2 vertical bar, 3 bar from top right to bottom left, 4 square, 5 disc (others are ignored); 3 at start. The brush paints in BrushColor1, opaque."),
    About(GetRow<&ITavlen::get_EraserSize, T::Int32>(95, "EraserSize"),
          area::Tools, "Half-size of the eraser square, in image pixels when painted, 1..11 (others are ignored); 3 at start. The eraser paints in the BitmapBackColor the control was made with."),
    About(PutRow<&ITavlen::put_EraserSize, T::Int32>(95, "EraserSize"),
          area::Tools, "Half-size of the eraser square, in image pixels when painted, 1..11 (others are ignored); 3 at start. The eraser paints in the BitmapBackColor the control was made with."),
    About(GetRow<&ITavlen::get_ImageStyle, T::Int32>(96, "ImageStyle"),
          area::Stamps, "How the stamp's opacity runs from ImageTransparency1 to ImageTransparency2: 0 uniform (ImageTransparency1), 1 top to bottom, 2 left to right, 3 from the top-left corner, 4 from the top-right corner, 5 from the centre, 6 a circular vignette with transparent corners; other values are ignored."),
    About(PutRow<&ITavlen::put_ImageStyle, T::Int32>(96, "ImageStyle"),
          area::Stamps, "How the stamp's opacity runs from ImageTransparency1 to ImageTransparency2: 0 uniform (ImageTransparency1), 1 top to bottom, 2 left to right, 3 from the top-left corner, 4 from the top-right corner, 5 from the centre, 6 a circular vignette with transparent corners; other values are ignored."),
    About(GetRow<&ITavlen::get_ImageTransparency1, T::Byte>(97, "ImageTransparency1"),
          area::Stamps, "Opacity where the stamp's fade starts, all of it with ImageStyle 0: 0 invisible .. 255 opaque."),
    About(PutRow<&ITavlen::put_ImageTransparency1, T::Byte>(97, "ImageTransparency1"),
          area::Stamps, "Opacity where the stamp's fade starts, all of it with ImageStyle 0: 0 invisible .. 255 opaque."),
    About(GetRow<&ITavlen::get_ImageTransparency2, T::Byte>(98, "ImageTransparency2"),
          area::Stamps, "Opacity where the stamp's fade ends: 0 invisible .. 255 opaque (with both at 255 every style is opaque)."),
    About(PutRow<&ITavlen::put_ImageTransparency2, T::Byte>(98, "ImageTransparency2"),
          area::Stamps, "Opacity where the stamp's fade ends: 0 invisible .. 255 opaque (with both at 255 every style is opaque)."),
    About(MethodRow<&ITavlen::SetupFontByName, T::Bool, T::String>(99, "SetupFontByName", {"FontName"}),
          area::Text, "Chooses the installed font family named exactly FontName (case counts); True when found, else False and the font stays."),
    About(GetRow<&ITavlen::get_ImageMaskColor, T::Color>(100, "ImageMaskColor"),
          area::Stamps, "Colour of the stamp that becomes transparent when UseImageMaskColor is True."),
    About(PutRow<&ITavlen::put_ImageMaskColor, T::Color>(100, "ImageMaskColor"),
          area::Stamps, "Colour of the stamp that becomes transparent when UseImageMaskColor is True."),
    About(GetRow<&ITavlen::get_UseImageMaskColor, T::Bool>(101, "UseImageMaskColor"),
          area::Stamps, "True makes ImageMaskColor transparent in the stamp."),
    About(PutRow<&ITavlen::put_UseImageMaskColor, T::Bool>(101, "UseImageMaskColor"),
          area::Stamps, "True makes ImageMaskColor transparent in the stamp."),
    About(GetRow<&ITavlen::get_Modified, T::Bool>(102, "Modified"),
          area::History, "True when the image was edited since it was loaded, created or saved."),
    About(GetRow<&ITavlen::get_IsClipboardAvailable, T::Bool>(103, "IsClipboardAvailable"),
          area::Clipboard, "True when the clipboard holds an image."),
    About(GetRow<&ITavlen::get_IsEmpty, T::Bool>(104, "IsEmpty"),
          area::History, "True when there is no image."),
    About(GetRow<&ITavlen::get_ImageWidth, T::Int32>(105, "ImageWidth"),
          area::History, "Width of the current image in pixels; 0 without an image."),
    About(GetRow<&ITavlen::get_ImageHeight, T::Int32>(106, "ImageHeight"),
          area::History, "Height of the current image in pixels; 0 without an image."),
    About(GetRow<&ITavlen::get_UndoEnable, T::Bool>(107, "UndoEnable"),
          area::History, "True when Undo has a step to go back to."),
    About(GetRow<&ITavlen::get_RedoEnable, T::Bool>(108, "RedoEnable"),
          area::History, "True when Redo has a step to go forward to."),
    About(GetRow<&ITavlen::get_CopyCutAvailable, T::Bool>(109, "CopyCutAvailable"),
          area::Clipboard, "True when the selection tool (18) is active and holds a selection to copy or cut."),
    About(GetRow<&ITavlen::get_BrushColor1, T::Color>(111, "BrushColor1"),
          area::Tools, "First fill colour: the solid fill, the ground between hatch lines, the start of a gradient."),
    About(PutRow<&ITavlen::put_BrushColor1, T::Color>(111, "BrushColor1"),
          area::Tools, "First fill colour: the solid fill, the ground between hatch lines, the start of a gradient."),
    About(GetRow<&ITavlen::get_BrushColor2, T::Color>(112, "BrushColor2"),
          area::Tools, "Second fill colour: the hatch lines, the end of a gradient."),
    About(PutRow<&ITavlen::put_BrushColor2, T::Color>(112, "BrushColor2"),
          area::Tools, "Second fill colour: the hatch lines, the end of a gradient."),
    About(GetRow<&ITavlen::get_FontStyleItalic, T::Bool>(113, "FontStyleItalic"),
          area::Text, "Italic text."),
    About(PutRow<&ITavlen::put_FontStyleItalic, T::Bool>(113, "FontStyleItalic"),
          area::Text, "Italic text."),
    About(GetRow<&ITavlen::get_FontStyleBold, T::Bool>(114, "FontStyleBold"),
          area::Text, "Bold text."),
    About(PutRow<&ITavlen::put_FontStyleBold, T::Bool>(114, "FontStyleBold"),
          area::Text, "Bold text."),
    About(GetRow<&ITavlen::get_FontStyleUnderline, T::Bool>(115, "FontStyleUnderline"),
          area::Text, "Underlined text."),
    About(PutRow<&ITavlen::put_FontStyleUnderline, T::Bool>(115, "FontStyleUnderline"),
          area::Text, "Underlined text."),
    About(GetRow<&ITavlen::get_FontStyleStrikeout, T::Bool>(116, "FontStyleStrikeout"),
          area::Text, "Struck-out text."),
    About(PutRow<&ITavlen::put_FontStyleStrikeout, T::Bool>(116, "FontStyleStrikeout"),
          area::Text, "Struck-out text."),
    About(GetRow<&ITavlen::get_FontSize, T::Byte>(117, "FontSize"),
          area::Text, "Size of the text, 8..128 (others are ignored). 20 at start."),
    About(PutRow<&ITavlen::put_FontSize, T::Byte>(117, "FontSize"),
          area::Text, "Size of the text, 8..128 (others are ignored). 20 at start."),
    About(MethodRow<&ITavlen::GetImageArray, T::ByteArray>(118, "GetImageArray", {}),
          area::Files, "The pixels of the current image: ImageWidth x ImageHeight x 4 bytes, blue, green, red, alpha for each pixel, top row first. Null without an image."),
    About(MethodRow<&ITavlen::LoadFromImageArray, T::Bool, T::ByteArrayRef, T::Int32, T::Int32>(119, "LoadFromImageArray", {"pArray", "Width", "Height"}),
          area::Files, "Starts a new history from pixels. pArray: at least Width x Height x 4 bytes laid out as GetImageArray gives them (@FILE reads them from a file). Width, Height: 2 and up. True when the image was created."),
};

const MemberInfo g_events[] = {
    About(EventRow(1, "OnDropFile", {{"FileName", T::String}}), nullptr,
          "Files were dropped on the control window; FileName is the full path of the first. Nothing is loaded."),
    About(EventRow(2, "OnTrackPointMouseDown", {{"X", T::Int32}, {"Y", T::Int32}}), nullptr,
          "The left button went down on the crosshair of the track point tool (21); X, Y in image pixels."),
    About(EventRow(3, "OnTrackPointMouseMove", {{"X", T::Int32}, {"Y", T::Int32}}), nullptr,
          "The crosshair of the track point tool moved; X, Y in image pixels."),
    About(EventRow(4, "OnTrackPointMouseUp", {{"X", T::Int32}, {"Y", T::Int32}}), nullptr,
          "The left button was released while the crosshair was held; X, Y in image pixels."),
    About(EventRow(5, "OnHitApplyRotate", {}), nullptr,
          "APPLY of the rotate controls was clicked; the rotation is already an edit."),
    About(EventRow(6, "OnHitCancelRotate", {}), nullptr,
          "CANCEL of the rotate controls was clicked."),
    About(EventRow(7, "OnHitCloseScrollWindow", {}), nullptr,
          "The close box of the navigator was pressed."),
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
std::span<const char* const> MemberAreas() { return area::All; }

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
