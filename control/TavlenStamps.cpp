// The image stamp: DrawImage places a picture from a file as the stamp of
// tool 16, the five style properties restyle it, Accept draws it into the
// image. The puts refresh only while the stamp tool is active.
#include <algorithm>
#include <cmath>

#include "control/Tavlen.h"
#include "platform/crt/Convert.h"
#include "tracks/StampTrack.h"

namespace orv {

namespace {

constexpr std::int32_t StampTool = 16;

template <class Value>
HRESULT Read(CTavlen& control, Value* out, Value value) {
    return control.Guarded([&] {
        if (!out) return E_POINTER;
        *out = value;
        return S_OK;
    });
}

}  // namespace

CImageTrack* CTavlen::StampTrack() const { return dynamic_cast<CImageTrack*>(Track(StampTool)); }

void CTavlen::PlaceStamp() {
    CImageTrack* stamp = StampTrack();
    if (!stamp) return;
    const double zoom = m_engine.Zoom;
    if (std::abs(zoom - 1.0) < 0.01) {
        const IntPoint at = ImageToWindow(zoom, 0, 0);
        stamp->X = std::max(at.X, 1);
        stamp->Y = std::max(at.Y, 1);
        return;
    }
    // The box read as an image rectangle: its window size is the size the
    // stamp will have once committed.
    const IntPoint first = ImageToWindow(zoom, 0, 0);
    const IntPoint last = ImageToWindow(zoom, stamp->W, stamp->H);
    stamp->X = std::max(first.X, 1);
    stamp->Y = std::max(first.Y, 1);
    stamp->W = ClampToInt32(std::int64_t{last.X} - stamp->X);
    stamp->H = ClampToInt32(std::int64_t{last.Y} - stamp->Y);
}

void CTavlen::CommitStamp(CTrack& track) {
    auto* stamp = dynamic_cast<CImageTrack*>(&track);
    if (!stamp || !stamp->Stamp()) return;
    const IntPoint at = ToImage(stamp->X, stamp->Y);
    const std::int32_t x = ClampToInt32(std::int64_t{at.X} + CImageTrack::StampInset);
    const std::int32_t y = ClampToInt32(std::int64_t{at.Y} + CImageTrack::StampInset);
    // A failed history step leaves the stamp out but still empties the track.
    Guarded([&] { m_engine.ImageDrawImage(stamp->Stamp(), x, y); });
    stamp->Reset();
}

HRESULT ORV_STDCALL CTavlen::DrawImage(BSTR FileName) {
    return Guarded([&] {
        if (m_engine.Count < 1) return;
        CImageTrack* stamp = StampTrack();
        // A file that is not read leaves the tool, the track and its stamp as they were.
        if (!stamp || !stamp->LoadStampImage(Utf8FromBstr(FileName))) return;
        SetPaintStatus(StampTool);
        PlaceStamp();
        UpdateView();
    });
}

// ---------------------------------------------------------------- style properties

namespace {

// The style a control without a stamp track reads.
const StampStyle& StyleOf(const CImageTrack* stamp) {
    static const StampStyle defaults;
    return stamp ? stamp->Style : defaults;
}

}  // namespace

template <class Change>
HRESULT CTavlen::PutStampStyle(const Change& change) {
    return Guarded([&] {
        if (CImageTrack* stamp = StampTrack()) {
            change(stamp->Style);
            stamp->ApplyImageStyle();
        }
        // Also when the value was refused.
        if (m_paintStatus == StampTool) UpdateView();
    });
}

HRESULT ORV_STDCALL CTavlen::get_ImageStyle(LONG* pVal) {
    return Read(*this, pVal, static_cast<LONG>(StyleOf(StampTrack()).Style));
}

HRESULT ORV_STDCALL CTavlen::put_ImageStyle(LONG newVal) {
    return PutStampStyle([&](StampStyle& style) {
        if (StampStyleValid(newVal)) style.Style = newVal;
    });
}

HRESULT ORV_STDCALL CTavlen::get_ImageTransparency1(BYTE* pVal) {
    return Read(*this, pVal, static_cast<BYTE>(StyleOf(StampTrack()).Transparency1));
}

HRESULT ORV_STDCALL CTavlen::put_ImageTransparency1(BYTE newVal) {
    return PutStampStyle([&](StampStyle& style) { style.Transparency1 = newVal; });
}

HRESULT ORV_STDCALL CTavlen::get_ImageTransparency2(BYTE* pVal) {
    return Read(*this, pVal, static_cast<BYTE>(StyleOf(StampTrack()).Transparency2));
}

HRESULT ORV_STDCALL CTavlen::put_ImageTransparency2(BYTE newVal) {
    return PutStampStyle([&](StampStyle& style) { style.Transparency2 = newVal; });
}

HRESULT ORV_STDCALL CTavlen::get_ImageMaskColor(OLE_COLOR* pVal) {
    return Read(*this, pVal, OleColorFromArgb(StyleOf(StampTrack()).MaskColor));
}

HRESULT ORV_STDCALL CTavlen::put_ImageMaskColor(OLE_COLOR newVal) {
    return PutStampStyle([&](StampStyle& style) { style.MaskColor = ArgbFromOleColor(newVal); });
}

HRESULT ORV_STDCALL CTavlen::get_UseImageMaskColor(VARIANT_BOOL* pVal) {
    return Read(*this, pVal, ToVariantBool(StyleOf(StampTrack()).UseMaskColor));
}

HRESULT ORV_STDCALL CTavlen::put_UseImageMaskColor(VARIANT_BOOL newVal) {
    return PutStampStyle([&](StampStyle& style) { style.UseMaskColor = newVal != VARIANT_FALSE; });
}

}  // namespace orv
