/*
 * Turns a call by member name into IDispatch::Invoke on the control and brings the result back as
 * a QVariant. Get and Put look up a row and pass it to Invoke, which converts the arguments with
 * ToVariant, picks the dispatch flag from the row's kind and converts the result with FromVariant.
 * The rest serves the user interface: MethodsOf lists the table's methods by area, RangeOf picks
 * limits and a start value for an editor, and small helpers convert colours and name tools.
 */
#include "hosts/qt/studio/MemberCalls.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/com/ComTypes.h"

namespace orv::studio {

const MemberInfo* Member(const char* name, MemberKind kind) { return FindMember(TavlenMembers(), name, kind); }

namespace {

// Fills v with a value of the parameter's declared type; false when the
// QVariant cannot be one.
bool ToVariant(ArgType type, const QVariant& in, VARIANT* v) {
    // Cases whose conversion cannot fail leave ok true. A text such as "abc" given for a number
    // makes it false, and Invoke then answers DISP_E_TYPEMISMATCH.
    bool ok = true;
    switch (type) {
    case ArgType::Int32: v->vt = VT_I4; v->lVal = in.toInt(&ok); break;
    // The number is clamped before the narrowing cast, which would otherwise wrap: 300 becomes 255
    // here, not 44.
    case ArgType::Byte: v->vt = VT_UI1; v->bVal = static_cast<BYTE>(std::clamp(in.toInt(&ok), 0, 255)); break;
    case ArgType::Double: v->vt = VT_R8; v->dblVal = in.toDouble(&ok); break;
    case ArgType::Bool: v->vt = VT_BOOL; v->boolVal = in.toBool() ? VARIANT_TRUE : VARIANT_FALSE; break;
    case ArgType::Color: v->vt = VT_UI4; v->ulVal = in.toUInt(&ok); break;
    case ArgType::String: {
        v->vt = VT_BSTR;
        v->bstrVal = BstrFromUtf8(in.toString().toStdString());
        break;
    }
    case ArgType::Int32ArrayRef: {
        const QList<int> values = in.value<QList<int>>();
        SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(values.size()));
        if (!array) return false;
        std::copy(values.begin(), values.end(), static_cast<LONG*>(array->pvData));
        v->vt = VT_ARRAY | VT_I4;
        v->parray = array;
        break;
    }
    case ArgType::ByteArrayRef: {
        const QByteArray bytes = in.toByteArray();
        SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
        if (!array) return false;
        if (!bytes.isEmpty()) std::memcpy(array->pvData, bytes.constData(), static_cast<std::size_t>(bytes.size()));
        v->vt = VT_ARRAY | VT_UI1;
        v->parray = array;
        break;
    }
    default: return false;
    }
    return ok;
}

// A type without a case, such as VT_EMPTY, gives an invalid QVariant, while a null array gives an
// empty list or byte array. Array contents are copied, so the QVariant does not depend on the
// VARIANT afterwards.
QVariant FromVariant(const VARIANT& v) {
    switch (v.vt) {
    case VT_I4: return static_cast<int>(v.lVal);
    case VT_UI1: return static_cast<int>(v.bVal);
    case VT_R8: return v.dblVal;
    case VT_BOOL: return v.boolVal != VARIANT_FALSE;
    case VT_UI4: return static_cast<uint>(v.ulVal);
    case VT_BSTR: return QString::fromStdString(Utf8FromBstr(v.bstrVal));
    case VT_ARRAY | VT_I4: {
        QList<int> values;
        if (!v.parray) return QVariant::fromValue(values);
        const auto* data = static_cast<const LONG*>(v.parray->pvData);
        const ULONG count = SafeArrayElementCount(v.parray);
        values.reserve(static_cast<qsizetype>(count));
        for (ULONG i = 0; i < count; ++i) values << static_cast<int>(data[i]);
        return QVariant::fromValue(values);
    }
    case VT_ARRAY | VT_UI1: {
        if (!v.parray) return QByteArray();
        return QByteArray(static_cast<const char*>(v.parray->pvData), static_cast<qsizetype>(SafeArrayElementCount(v.parray)));
    }
    default: return {};
    }
}

}  // namespace

CallResult Invoke(ITavlen* control, const MemberInfo& member, const QList<QVariant>& args) {
    CallResult out;
    if (!control) return {E_POINTER, {}};
    const int count = member.ParamCount;
    // There are no optional arguments: the list must match the row's parameter count exactly,
    // since the loop below indexes both together.
    if (args.size() != count) return {DISP_E_BADPARAMCOUNT, {}};
    // IDispatch takes the arguments last first.
    std::vector<Variant> values(static_cast<std::size_t>(count));
    // With three parameters, argument 0 goes to slot 2 and argument 2 to slot 0.
    for (int i = 0; i < count; ++i)
        if (!ToVariant(member.Params[i].Type, args[i], &values[static_cast<std::size_t>(count - 1 - i)]))
            return {DISP_E_TYPEMISMATCH, {}};
    // The raw copies share their strings and arrays with values, which must therefore live until
    // the call returns.
    std::vector<VARIANT> raw(values.begin(), values.end());
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{raw.data(), nullptr, static_cast<UINT>(count), 0};
    WORD flags = DISPATCH_METHOD;
    if (member.Kind == MemberKind::Get) flags = DISPATCH_PROPERTYGET;
    // A put has to name its value argument DISPID_PROPERTYPUT, as IDispatch requires, and it has
    // no result to receive.
    if (member.Kind == MemberKind::Put) {
        flags = DISPATCH_PROPERTYPUT;
        params.rgdispidNamedArgs = &named;
        params.cNamedArgs = 1;
    }
    Variant result;
    UINT argErr = 0;
    out.Status = control->Invoke(member.Id, IID_NULL, 0, flags, &params, member.Kind == MemberKind::Put ? nullptr : &result,
                                 nullptr, &argErr);
    // Any status but S_OK leaves Value invalid, so a caller can store it before looking at the
    // status.
    if (out.Status == S_OK) out.Value = FromVariant(result);
    return out;
}

// A property without a row of this kind is answered with DISP_E_UNKNOWNNAME, and the control is
// not called.
CallResult Get(ITavlen* control, const char* property) {
    const MemberInfo* m = Member(property, MemberKind::Get);
    return m ? Invoke(control, *m, {}) : CallResult{DISP_E_UNKNOWNNAME, {}};
}

CallResult Put(ITavlen* control, const char* property, const QVariant& value) {
    const MemberInfo* m = Member(property, MemberKind::Put);
    return m ? Invoke(control, *m, {value}) : CallResult{DISP_E_UNKNOWNNAME, {}};
}

// MethodsOf compares such a text with the Area of the table's rows, so a spelling that differs
// from the table's yields an empty list.
QList<const char*> EffectAreas() {
    return {"Colour adjustments", "Automatic corrections", "Neighbourhood filters", "Directional blurs",
            "Artistic effects", "Distortions"};
}

QList<const MemberInfo*> MethodsOf(const char* area) {
    QList<const MemberInfo*> list;
    // Area may be null and strcmp must not be given that, hence the order of the tests.
    for (const MemberInfo& m : TavlenMembers())
        if (m.Kind == MemberKind::Method && m.Area && std::strcmp(m.Area, area) == 0) list << &m;
    return list;
}

namespace {

// RangeOf takes the first entry that fits, so an entry with a null Param hides later ones for the
// same member. Range is written as minimum, maximum, start.
struct Hint {
    const char* Member;
    const char* Param;  // null: every parameter of the member
    ParamRange Range;
};

// What a person would try first, and how far the slider reaches. The
// members take wider ranges; these are the useful ones.
const Hint g_hints[] = {
    {"Saturate", nullptr, {-100, 300, 150}},
    {"Contrast", nullptr, {0, 300, 130}},
    {"Emboss", "nValue", {-10, 10, 2}},
    {"Emboss", "Direction", {0, 7, 0}},
    {"Brightness", nullptr, {-255, 255, 20}},
    {"Lightness", nullptr, {0, 300, 110}},
    {"Noise", "nType", {0, 1, 1}},
    {"Noise", "nVal", {0, 255, 30}},
    {"Diffuse", nullptr, {1, 50, 3}},
    {"Blur", nullptr, {1, 30, 2}},
    {"Mosaic", "nType", {0, 1, 1}},
    {"Mosaic", "nVal", {1, 50, 4}},
    {"Monochrome", "nLevel", {0, 255, 127}},
    {"Monochrome", "Color1", {0, 0xFFFFFF, 0xFFFFFF}},
    {"Monochrome", "Color2", {0, 0xFFFFFF, 0}},
    {"Average", "nAverage", {-20, 100, 1}},
    {"Average", "nVal", {-8, 10, 1}},
    {"BlurMotion", "nVal", {1, 50, 5}},
    {"BlurMotion", "Direction", {0, 3, 0}},
    {"Aquarelle", nullptr, {1, 10, 2}},
    {"Minimal", nullptr, {0, 10, 1}},
    {"Maximal", nullptr, {0, 10, 1}},
    {"Median", nullptr, {0, 10, 1}},
    {"BlurZoom", "nVal", {1, 100, 20}},
    {"GaussianBlur", "nVal", {1, 20, 3}},
    {"GaussianBlur", "B", {1, 20, 2}},
    {"Gamma", nullptr, {0.02, 5, 1.5}},
    {"BlurRadial", "Angle", {0, 360, 10}},
    {"Sobel", nullptr, {0, 3, 0}},
    {"Temperature", nullptr, {-100, 100, 30}},
    {"SmartBlur", "nVal", {1, 10, 3}},
    {"SmartBlur", "Level", {0, 255, 20}},
    {"SharpenEdge", nullptr, {0, 255, 30}},
    {"Glow", "Level", {1, 255, 200}},
    {"Glow", "Radius", {1, 50, 5}},
    {"Glow", "Intensity", {1, 100, 50}},
    {"GlowingEdge", "Level", {1, 255, 50}},
    {"GlowingEdge", "Radius", {1, 20, 3}},
    {"GlowingEdge", "Intensity", {1, 100, 50}},
    {"Hue", "R", {0, 255, 160}},
    {"Hue", "G", {0, 255, 133}},
    {"Hue", "B", {0, 255, 107}},
    {"SoftFocus", "nVal", {1, 10, 2}},
    {"Twirl", nullptr, {-360, 360, 45}},
    {"ScaleImage", nullptr, {0.01, 10, 0.5}},
    {"NewImage", nullptr, {4, 20000, 640}},
    {"RotateFlip", nullptr, {0, 7, 1}},
    {"JpegQuality", nullptr, {0, 100, 90}},
};

}  // namespace

// Position and radius names are tried first, then the hints, then the parameter's type. For an
// image of 640 x 480, X runs from 0 to 639 and starts at 320, while R1 and R2 run from 1 to 640
// and start at 80 and 120.
ParamRange RangeOf(const MemberInfo& member, int param, int imageWidth, int imageHeight) {
    const QString name = QString::fromLatin1(member.Params[param].Name);
    // A size of 0 counts as 1, so X and Y get the range 0 to 0 rather than a maximum of -1.
    const int w = std::max(imageWidth, 1), h = std::max(imageHeight, 1);
    if (name == QLatin1String("X")) return {0, double(w - 1), double(w / 2)};
    if (name == QLatin1String("Y")) return {0, double(h - 1), double(h / 2)};
    // The radii of the focus effects: the whole image, a sixth and a quarter of its smaller side to start.
    const int side = std::min(w, h);
    if (name == QLatin1String("R1")) return {1, double(std::max(w, h)), double(std::max(side / 6, 1))};
    if (name == QLatin1String("R2")) return {1, double(std::max(w, h)), double(std::max(side / 4, 1))};
    for (const Hint& hint : g_hints)
        if (SameName(hint.Member, member.Name) && (!hint.Param || name == QLatin1String(hint.Param))) return hint.Range;
    switch (member.Params[param].Type) {
    case ArgType::Byte: return {0, 255, 255};
    case ArgType::Color: return {0, 0xFFFFFF, 0};
    case ArgType::Double: return {-1000, 1000, 1};
    default: return {};
    }
}

// Swaps the lowest and the third byte, keeps the second and drops the top one: 0xFF112233 becomes
// 0x332211.
unsigned OleFromRgb(unsigned rgb) { return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16; }
// The swap is its own inverse for 24-bit colours, so one function serves both directions.
unsigned RgbFromOle(unsigned ole) { return OleFromRgb(ole); }

QString ToolName(int code) {
    // ToolCount fixes the length of the array and the check below, so raising it without adding a
    // name would leave a null entry within the accepted codes.
    static const char* const names[ToolCount] = {
        "Pan (no tool)", "Line", "Polyline", "Pencil", "Curve", "Closed curve", "Arc", "Spray",
        "Ellipse", "Pie", "Polygon", "Rectangle", "Brush", "Bezier curve", "Text", "Eraser",
        "Image stamp", "Crop", "Selection", "Red-eye", "Rotate", "Track point"};
    return code >= 0 && code < ToolCount ? QString::fromLatin1(names[code]) : QString::number(code);
}

}  // namespace orv::studio
