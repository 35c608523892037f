// Members of the pen, the brush and the font of the drawing tools. Each put
// changes its setting, rebuilds the drawing object and refreshes by its own
// rule: always, only when the value was taken, only while a tool is active,
// or only while the text tool is.
#include <cstdint>
#include <new>

#include "control/Tavlen.h"

namespace orv {

namespace {

// The text tool's code.
constexpr std::int32_t TextTool = 14;

std::uint32_t AlphaOf(std::uint32_t argb) { return argb >> 24; }
std::uint32_t WithAlpha(std::uint32_t argb, std::uint32_t alpha) { return alpha << 24 | (argb & 0x00FFFFFFu); }

// A string result, copied for the caller; exhausted memory is the caller's
// E_OUTOFMEMORY through the guard.
void CopyOut(const std::string& text, BSTR* out) {
    *out = BstrFromUtf8(text);
    if (!*out) throw std::bad_alloc();
}

template <class Value>
HRESULT Read(CTavlen& control, Value* out, Value value) {
    return control.Guarded([&] {
        if (!out) return E_POINTER;
        *out = value;
        return S_OK;
    });
}

}  // namespace

// ---------------------------------------------------------------- pen

HRESULT ORV_STDCALL CTavlen::get_PenWidth(LONG* pVal) { return Read(*this, pVal, static_cast<LONG>(m_pen.Width)); }

HRESULT ORV_STDCALL CTavlen::put_PenWidth(LONG newVal) {
    return Guarded([&] {
        if (newVal < 1 || newVal > 8) return;
        m_pen.Width = static_cast<float>(newVal);
        m_pen.RebuildPen();
        UpdateView();
    });
}

HRESULT ORV_STDCALL CTavlen::get_PenStyle(LONG* pVal) { return Read(*this, pVal, static_cast<LONG>(m_pen.Style)); }

HRESULT ORV_STDCALL CTavlen::put_PenStyle(LONG newVal) {
    return Refreshed([&] {
        m_pen.Style = newVal;
        m_pen.RebuildPen();
    });
}

HRESULT ORV_STDCALL CTavlen::get_PenColor(OLE_COLOR* pVal) { return Read(*this, pVal, OleColorFromArgb(m_pen.Color)); }

HRESULT ORV_STDCALL CTavlen::put_PenColor(OLE_COLOR newVal) {
    return Refreshed([&] {
        m_pen.Color = ArgbFromOleColor(newVal, AlphaOf(m_pen.Color));
        m_pen.RebuildPen();
    });
}

HRESULT ORV_STDCALL CTavlen::get_PenTransparency(BYTE* pVal) { return Read(*this, pVal, static_cast<BYTE>(AlphaOf(m_pen.Color))); }

HRESULT ORV_STDCALL CTavlen::put_PenTransparency(BYTE newVal) {
    return Refreshed([&] {
        m_pen.Color = WithAlpha(m_pen.Color, newVal);
        m_pen.RebuildPen();
    });
}

// ---------------------------------------------------------------- brush

namespace {

// The fill kinds take a value in lo..hi (others are ignored) and refresh only
// while a tool is active, also when the value was out of range.
HRESULT PutFillKind(CTavlen& control, BrushSettings& brush, std::int32_t& field, LONG value, LONG lo, LONG hi,
                    std::int32_t paintStatus) {
    return control.Guarded([&] {
        control.Guarded([&] {
            if (value < lo || value > hi) return;
            field = value;
            brush.RebuildBrush();
        });
        if (paintStatus >= 1) control.UpdateView();
    });
}

}  // namespace

HRESULT ORV_STDCALL CTavlen::get_BrushStyle(LONG* pVal) { return Read(*this, pVal, static_cast<LONG>(m_brush.Style)); }

HRESULT ORV_STDCALL CTavlen::put_BrushStyle(LONG newVal) {
    return PutFillKind(*this, m_brush, m_brush.Style, newVal, 0, INT32_MAX, m_paintStatus);
}

HRESULT ORV_STDCALL CTavlen::get_BrushHatchStyle(LONG* pVal) { return Read(*this, pVal, static_cast<LONG>(m_brush.HatchStyle)); }

HRESULT ORV_STDCALL CTavlen::put_BrushHatchStyle(LONG newVal) {
    return PutFillKind(*this, m_brush, m_brush.HatchStyle, newVal, 0, img::HatchStyleCount - 1, m_paintStatus);
}

HRESULT ORV_STDCALL CTavlen::get_BrushGradientStyle(LONG* pVal) {
    return Read(*this, pVal, static_cast<LONG>(m_brush.GradientMode));
}

HRESULT ORV_STDCALL CTavlen::put_BrushGradientStyle(LONG newVal) {
    return PutFillKind(*this, m_brush, m_brush.GradientMode, newVal, 0, 3, m_paintStatus);
}

HRESULT ORV_STDCALL CTavlen::get_BrushTextureStyle(LONG* pVal) {
    return Read(*this, pVal, static_cast<LONG>(m_brush.TextureWrap));
}

HRESULT ORV_STDCALL CTavlen::put_BrushTextureStyle(LONG newVal) {
    return PutFillKind(*this, m_brush, m_brush.TextureWrap, newVal, 0, 3, m_paintStatus);
}

HRESULT ORV_STDCALL CTavlen::get_BrushColor1(OLE_COLOR* pVal) { return Read(*this, pVal, OleColorFromArgb(m_brush.Color1)); }

HRESULT ORV_STDCALL CTavlen::put_BrushColor1(OLE_COLOR newVal) {
    return Refreshed([&] {
        m_brush.Color1 = ArgbFromOleColor(newVal, AlphaOf(m_brush.Color1));
        m_brush.RebuildBrush();
    });
}

HRESULT ORV_STDCALL CTavlen::get_BrushColor2(OLE_COLOR* pVal) { return Read(*this, pVal, OleColorFromArgb(m_brush.Color2)); }

HRESULT ORV_STDCALL CTavlen::put_BrushColor2(OLE_COLOR newVal) {
    return Refreshed([&] {
        // Both colours always share the alpha of BrushTransparency.
        m_brush.Color2 = ArgbFromOleColor(newVal, AlphaOf(m_brush.Color1));
        m_brush.RebuildBrush();
    });
}

HRESULT ORV_STDCALL CTavlen::get_BrushTransparency(BYTE* pVal) {
    return Read(*this, pVal, static_cast<BYTE>(AlphaOf(m_brush.Color1)));
}

HRESULT ORV_STDCALL CTavlen::put_BrushTransparency(BYTE newVal) {
    return Refreshed([&] {
        m_brush.Color1 = WithAlpha(m_brush.Color1, newVal);
        m_brush.Color2 = WithAlpha(m_brush.Color2, newVal);
        if (m_brush.TextureReadable()) m_brush.LoadTexture(newVal);
        m_brush.RebuildBrush();
    });
}

HRESULT ORV_STDCALL CTavlen::get_TextureFileName(BSTR* pVal) {
    return Guarded(
        [&] {
            if (!pVal) return E_POINTER;
            *pVal = nullptr;
            CopyOut(m_brush.TextureFileName ? *m_brush.TextureFileName : std::string("No texture"), pVal);
            return S_OK;
        },
        E_OUTOFMEMORY);
}

HRESULT ORV_STDCALL CTavlen::put_TextureFileName(BSTR newVal) {
    return Refreshed([&] {
        m_brush.TextureBrush.reset();
        m_brush.TextureFileName = Utf8FromBstr(newVal);
        if (m_brush.TextureReadable()) m_brush.LoadTexture(static_cast<std::uint8_t>(AlphaOf(m_brush.Color1)));
    });
}

// ---------------------------------------------------------------- font

HRESULT ORV_STDCALL CTavlen::get_FontCount(LONG* pVal) { return Read(*this, pVal, static_cast<LONG>(m_fonts.Names.size())); }

HRESULT ORV_STDCALL CTavlen::get_FontIndex(LONG* pVal) { return Read(*this, pVal, static_cast<LONG>(m_fonts.Index)); }

HRESULT ORV_STDCALL CTavlen::put_FontIndex(LONG newVal) {
    return Refreshed([&] { m_fonts.Index = newVal; });
}

HRESULT ORV_STDCALL CTavlen::get_FontName(BSTR* pVal) {
    return Guarded(
        [&] {
            if (!pVal) return E_POINTER;
            *pVal = nullptr;
            // An index outside the list names no font: the empty (null) string.
            if (const std::string* name = m_fonts.CurrentName(); name && !name->empty()) CopyOut(*name, pVal);
            return S_OK;
        },
        E_OUTOFMEMORY);
}

HRESULT ORV_STDCALL CTavlen::SetupFontByName(BSTR FontName, VARIANT_BOOL* result) {
    return Guarded([&] {
        if (!result) return E_POINTER;
        *result = VARIANT_FALSE;
        const std::int32_t found = m_fonts.Find(Utf8FromBstr(FontName));
        if (found < 0) return S_OK;
        m_fonts.Index = found;
        *result = VARIANT_TRUE;
        return S_OK;
    });
}

namespace {

// Puts of the font refresh only while the text tool shows its text.
template <class Change>
HRESULT FontChange(CTavlen& control, std::int32_t paintStatus, const Change& change) {
    return control.Guarded([&] {
        change();
        if (paintStatus == TextTool) control.UpdateView();
    });
}

std::uint8_t WithBit(std::uint8_t style, int bit, VARIANT_BOOL on) {
    return static_cast<std::uint8_t>(on ? (style | bit) : (style & ~bit));
}

}  // namespace

HRESULT ORV_STDCALL CTavlen::get_FontStyleBold(VARIANT_BOOL* pVal) {
    return Read(*this, pVal, ToVariantBool(m_fonts.Style & img::FontBold));
}

HRESULT ORV_STDCALL CTavlen::put_FontStyleBold(VARIANT_BOOL newVal) {
    return FontChange(*this, m_paintStatus, [&] { m_fonts.Style = WithBit(m_fonts.Style, img::FontBold, newVal); });
}

HRESULT ORV_STDCALL CTavlen::get_FontStyleItalic(VARIANT_BOOL* pVal) {
    return Read(*this, pVal, ToVariantBool(m_fonts.Style & img::FontItalic));
}

HRESULT ORV_STDCALL CTavlen::put_FontStyleItalic(VARIANT_BOOL newVal) {
    return FontChange(*this, m_paintStatus, [&] { m_fonts.Style = WithBit(m_fonts.Style, img::FontItalic, newVal); });
}

HRESULT ORV_STDCALL CTavlen::get_FontStyleUnderline(VARIANT_BOOL* pVal) {
    return Read(*this, pVal, ToVariantBool(m_fonts.Style & img::FontUnderline));
}

HRESULT ORV_STDCALL CTavlen::put_FontStyleUnderline(VARIANT_BOOL newVal) {
    return FontChange(*this, m_paintStatus,
                      [&] { m_fonts.Style = WithBit(m_fonts.Style, img::FontUnderline, newVal); });
}

HRESULT ORV_STDCALL CTavlen::get_FontStyleStrikeout(VARIANT_BOOL* pVal) {
    return Read(*this, pVal, ToVariantBool(m_fonts.Style & img::FontStrikeout));
}

HRESULT ORV_STDCALL CTavlen::put_FontStyleStrikeout(VARIANT_BOOL newVal) {
    return FontChange(*this, m_paintStatus,
                      [&] { m_fonts.Style = WithBit(m_fonts.Style, img::FontStrikeout, newVal); });
}

HRESULT ORV_STDCALL CTavlen::get_FontSize(BYTE* pVal) { return Read(*this, pVal, static_cast<BYTE>(m_fonts.Size)); }

HRESULT ORV_STDCALL CTavlen::put_FontSize(BYTE newVal) {
    return FontChange(*this, m_paintStatus, [&] {
        if (newVal >= 8 && newVal <= 128) m_fonts.Size = newVal;
    });
}

}  // namespace orv
