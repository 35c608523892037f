// Fonts and text: the installed families come from fontconfig, text is laid
// out by pango and rasterised by pangocairo into a grey coverage mask, which
// the common compositor blends with the brush.
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/imaging/Graphics.h"
#include "platform/imaging/Raster.h"
#include "platform/imaging/TextLimits.h"

#if defined(__SANITIZE_ADDRESS__)
#define ORVANTA_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVANTA_LEAK_CHECKED 1
#endif
#endif
#ifdef ORVANTA_LEAK_CHECKED
// fontconfig links parts of its configuration and font caches through
// encoded offsets rather than pointers, so the leak checker takes them for
// leaks although FcFini frees every byte. Only that library's allocations are
// exempt. The sanitizer runtime looks this list up by name in the process, so
// every program on this library (tests, the scripting host, the fuzz targets)
// gets it; it is weak, so a program that links the layers itself can give a
// longer list of its own.
extern "C" __attribute__((weak, visibility("default"))) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

namespace orv::img {

namespace {


bool IsEnglishOrUntagged(FcPattern* pattern, int index) {
    FcChar8* lang = nullptr;
    if (FcPatternGetString(pattern, FC_FAMILYLANG, index, &lang) != FcResultMatch) return true;
    return std::strcmp(reinterpret_cast<const char*>(lang), "en") == 0;
}

std::vector<std::string> ListFamilies() {
    std::vector<std::string> names;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, nullptr);
    if (!pattern || !objects) {
        if (pattern) FcPatternDestroy(pattern);
        if (objects) FcObjectSetDestroy(objects);
        return names;
    }
    // Outline fonts only: bitmap fonts come in a few fixed sizes, and the
    // families a font dialog offers are the scalable ones.
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    if (FcFontSet* set = FcFontList(nullptr, pattern, objects)) {
        for (int i = 0; i < set->nfont; ++i) {
            FcPattern* font = set->fonts[i];
            // A face may carry several family names: its typographic family
            // ("DejaVu Sans") and the legacy family of its width or weight
            // ("DejaVu Sans Condensed"), sometimes translations too. Every
            // English (or untagged) name is listed, because each one is a
            // family of its own to choose by name and fontconfig matches any
            // of a face's names; translated names would only repeat a family.
            bool any = false;
            FcChar8* family = nullptr;
            for (int k = 0; FcPatternGetString(font, FC_FAMILY, k, &family) == FcResultMatch; ++k) {
                if (!IsEnglishOrUntagged(font, k)) continue;
                names.emplace_back(reinterpret_cast<const char*>(family));
                any = true;
            }
            if (!any && FcPatternGetString(font, FC_FAMILY, 0, &family) == FcResultMatch)
                names.emplace_back(reinterpret_cast<const char*>(family));
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    names.erase(std::remove(names.begin(), names.end(), std::string()), names.end());
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

bool IsInstalled(const std::string& family) {
    const std::vector<std::string>& all = InstalledFontFamilies();
    return std::binary_search(all.begin(), all.end(), family);
}

// The installed family fontconfig picks for a family name, and whether the
// configuration bound it strongly to the name (an alias that stands in for
// it, such as a metric-compatible font) rather than as a generic fallback.
std::string MatchFamily(const std::string& name, bool requireStrong) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return {};
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    std::string found;
    if (FcConfigSubstitute(nullptr, pattern, FcMatchPattern)) {
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
            FcChar8* family = nullptr;
            for (int k = 0; found.empty() && FcPatternGetString(match, FC_FAMILY, k, &family) == FcResultMatch; ++k) {
                const std::string candidate = reinterpret_cast<const char*>(family);
                if (!IsInstalled(candidate)) continue;
                if (!requireStrong) {
                    found = candidate;
                    break;
                }
                FcValue value;
                FcValueBinding binding;
                for (int j = 0; FcPatternGetWithBinding(pattern, FC_FAMILY, j, &value, &binding) == FcResultMatch; ++j) {
                    if (value.type != FcTypeString || binding != FcValueBindingStrong) continue;
                    if (candidate == reinterpret_cast<const char*>(value.u.s)) {
                        found = candidate;
                        break;
                    }
                }
            }
            FcPatternDestroy(match);
        }
    }
    FcPatternDestroy(pattern);
    return found;
}

}  // namespace

const std::vector<std::string>& InstalledFontFamilies() {
    static const std::vector<std::string> families = ListFamilies();
    return families;
}

std::string SubstituteFontFamily(const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos) return {};
    if (IsInstalled(name)) return name;
    return MatchFamily(name, true);
}

// ---------------------------------------------------------------- fonts

namespace {

PangoFontDescription* Describe(const std::string& family, float emPixels, int style) {
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, family.c_str());
    pango_font_description_set_absolute_size(desc, static_cast<double>(emPixels) * PANGO_SCALE);
    pango_font_description_set_weight(desc, (style & FontBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(desc, (style & FontItalic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return desc;
}


}  // namespace

std::unique_ptr<Font> Font::Create(const std::string& family, float emPixels, int style) {
    if (!SizeAllowed(emPixels) || family.empty() || !IsInstalled(family)) return nullptr;
    style &= FontBold | FontItalic | FontUnderline | FontStrikeout;
    return std::unique_ptr<Font>(new Font(family, emPixels, style, Describe(family, emPixels, style)));
}

std::unique_ptr<Font> Font::GenericSansSerif(float emPixels, int style) {
    if (!SizeAllowed(emPixels)) return nullptr;
    style &= FontBold | FontItalic | FontUnderline | FontStrikeout;
    // The family reported is the installed one that the generic name stands
    // for; the description keeps the generic name so pango's fallback list
    // is that of "sans-serif".
    std::string resolved = MatchFamily("sans-serif", false);
    if (resolved.empty()) resolved = "sans-serif";
    return std::unique_ptr<Font>(new Font(std::move(resolved), emPixels, style, Describe("sans-serif", emPixels, style)));
}

Font::~Font() { pango_font_description_free(static_cast<PangoFontDescription*>(m_handle)); }

}  // namespace orv::img

// ---------------------------------------------------------------- text

namespace orv::img {

namespace {

// Text whose device bounds span more pixels than this is refused: cairo keeps
// device coordinates in 24.8 fixed point, and every coordinate relative to a
// mask tile stays below the span.
constexpr double MaxTextSpan = 4194304.0;
// Masks are rendered in tiles of at most this many pixels a side (cairo's
// image surfaces are limited to 32767, and a tile bounds the memory).
constexpr int MaxTile = 2048;
// Above this em size in device pixels glyphs are filled as outlines: cairo
// would otherwise cache an image of every glyph at its full size.
constexpr double MaxCachedGlyphEm = 256.0;

// pango objects are not thread-safe; every layout and rendering runs under
// one lock with one font map and context of our own, whose font options are
// fixed so that the pixels do not depend on the desktop's settings.
struct TextEngine {
    std::mutex lock;
    PangoFontMap* fontMap = nullptr;
    PangoContext* context = nullptr;

    TextEngine() {
        fontMap = pango_cairo_font_map_new();
        if (!fontMap) return;
        context = pango_font_map_create_context(fontMap);
        if (!context) return;
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_subpixel_order(options, CAIRO_SUBPIXEL_ORDER_DEFAULT);
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        pango_context_set_base_gravity(context, PANGO_GRAVITY_SOUTH);
        // Glyph positions stay fractional: the layout is made in world units,
        // and whole world pixels would space the glyphs of a zoomed text
        // unevenly.
        pango_context_set_round_glyph_positions(context, FALSE);
    }
};

TextEngine& Engine() {
    // Built on first use and kept for the life of the process.
    static TextEngine* engine = new TextEngine();
    return *engine;
}

// A laid-out text and its extents in world units, relative to the point it
// is drawn at: the layout's top-left corner sits at (pad, 0), pad being the
// side bearing of a sixth of the em that the box keeps on the left and right.
struct Layout {
    PangoLayout* layout = nullptr;
    double pad = 0;
    double inkL = 0, inkT = 0, inkR = 0, inkB = 0;  // the glyphs' ink
    double boxL = 0, boxT = 0, boxR = 0, boxB = 0;  // the measured box
    Layout() = default;
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;
    ~Layout() {
        if (layout) g_object_unref(layout);
    }
};




// Lays the text out in world units. The layout never sees the transform:
// pango sizes fonts by a single scale factor and would space the glyphs of a
// stretched or sheared text wrongly, while cairo draws glyphs under any
// matrix; without hinting the layout does not depend on the device size.
// Call with the engine's lock held.
bool MakeLayout(TextEngine& engine, const std::string& text, const Font& font, Layout* out) {
    if (!engine.context) return false;
    out->layout = pango_layout_new(engine.context);
    if (!out->layout) return false;
    pango_layout_set_font_description(out->layout, static_cast<const PangoFontDescription*>(font.Handle()));
    if (font.Style() & (FontUnderline | FontStrikeout)) {
        PangoAttrList* attrs = pango_attr_list_new();
        if (font.Style() & FontUnderline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        if (font.Style() & FontStrikeout) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
        pango_layout_set_attributes(out->layout, attrs);
        pango_attr_list_unref(attrs);
    }
    pango_layout_set_text(out->layout, text.data(), static_cast<int>(text.size()));

    PangoRectangle ink, logical;
    pango_layout_get_extents(out->layout, &ink, &logical);
    const double u = 1.0 / PANGO_SCALE;
    out->pad = font.EmPixels() / 6.0;
    out->inkL = out->pad + ink.x * u;
    out->inkT = ink.y * u;
    out->inkR = out->inkL + ink.width * u;
    out->inkB = out->inkT + ink.height * u;
    // The box is the logical extent with the side bearings, widened where a
    // glyph reaches beyond it (italic overhangs) so that it holds every pixel
    // the text touches: half a pixel around the ink, as pixel centres lie on
    // integer coordinates.
    out->boxL = 0;
    out->boxT = 0;
    out->boxR = out->pad + (logical.x + logical.width) * u + out->pad;
    out->boxB = (logical.y + logical.height) * u;
    if (ink.width > 0 && ink.height > 0) {
        out->boxL = std::min(out->boxL, out->inkL - 0.5);
        out->boxT = std::min(out->boxT, out->inkT - 0.5);
        out->boxR = std::max(out->boxR, out->inkR + 0.5);
        out->boxB = std::max(out->boxB, out->inkB + 0.5);
    }
    return true;
}

Status CheckText(const std::string& text, PointF origin) {
    if (!std::isfinite(origin.X) || !std::isfinite(origin.Y)) return Status::InvalidParameter;
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) return Status::InvalidParameter;
    // Also refuses embedded NUL characters.
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return Status::InvalidParameter;
    return Status::Ok;
}

}  // namespace

Status Graphics::MeasureString(const std::string& text, const Font& font, PointF origin, RectF* box) {
    if (!box) return Record(Status::InvalidParameter);
    *box = RectF{};
    if (const Status s = CheckText(text, origin); s != Status::Ok) return Record(s);
    // The box is in world units and does not depend on the transform.
    if (!LayoutFits(text, font.EmPixels(), Matrix{})) return Record(Status::InvalidParameter);
    box->X = origin.X;
    box->Y = origin.Y;
    if (text.empty()) return Status::Ok;
    TextEngine& engine = Engine();
    std::lock_guard<std::mutex> hold(engine.lock);
    Layout l;
    if (!MakeLayout(engine, text, font, &l)) return Record(Status::GenericError);
    *box = RectF{static_cast<float>(origin.X + l.boxL), static_cast<float>(origin.Y + l.boxT),
                 static_cast<float>(l.boxR - l.boxL), static_cast<float>(l.boxB - l.boxT)};
    return Status::Ok;
}

Status Graphics::DrawString(const std::string& text, const Font& font, const Brush& brush, PointF origin) {
    if (!m_target) return Record(Status::InvalidParameter);
    if (m_target->Locked()) return Record(Status::WrongState);
    if (const Status s = CheckText(text, origin); s != Status::Ok) return Record(s);
    if (text.empty()) return Status::Ok;
    // A transform that flattens the plane leaves nothing to see.
    if (!Finite(m_transform) || !m_transform.IsInvertible()) return Status::Ok;
    const Rect clip = ClipBounds();
    if (clip.Width <= 0 || clip.Height <= 0) return Status::Ok;

    if (!LayoutFits(text, font.EmPixels(), m_transform)) return Record(Status::InvalidParameter);

    TextEngine& engine = Engine();
    // Held whenever pango or cairo run and when the layout goes (it is
    // declared after the lock, so it is released first); the blending runs
    // without it.
    std::unique_lock<std::mutex> hold(engine.lock);
    Layout l;
    if (!MakeLayout(engine, text, font, &l)) return Record(Status::GenericError);

    // Device bounds of the ink and the box, a pixel wider for the
    // antialiased edges.
    const double wl = origin.X + std::min(l.inkL, l.boxL) - 1, wr = origin.X + std::max(l.inkR, l.boxR) + 1;
    const double wt = origin.Y + std::min(l.inkT, l.boxT) - 1, wb = origin.Y + std::max(l.inkB, l.boxB) + 1;
    Rect area;
    if (const Status s = TextDeviceArea(m_transform, clip, wl, wt, wr, wb, MaxTextSpan, &area); s != Status::Ok)
        return Record(s);
    if (area.Width <= 0 || area.Height <= 0) return Status::Ok;

    const Matrix deviceToWorld = m_transform.Inverted();
    const bool outlines = font.EmPixels() * ScaleOf(m_transform) > MaxCachedGlyphEm;
    CoverageMask mask;
    for (int ty = area.Y; ty < area.Y + area.Height; ty += MaxTile) {
        for (int tx = area.X; tx < area.X + area.Width; tx += MaxTile) {
            const int tw = std::min(MaxTile, area.X + area.Width - tx);
            const int th = std::min(MaxTile, area.Y + area.Height - ty);
            if (!hold.owns_lock()) hold.lock();
            // Rows of whole 32-bit words, as cairo's A8 surfaces want them;
            // the extra columns fall outside the clip and are never blended.
            const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, tw);
            mask.X = tx;
            mask.Y = ty;
            mask.Width = stride;
            mask.Height = th;
            mask.Alpha.assign(static_cast<std::size_t>(stride) * static_cast<std::size_t>(th), 0);
            cairo_surface_t* surface =
                cairo_image_surface_create_for_data(mask.Alpha.data(), CAIRO_FORMAT_A8, tw, th, stride);
            cairo_t* cr = cairo_create(surface);
            if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
                cairo_destroy(cr);
                cairo_surface_destroy(surface);
                return Record(Status::OutOfMemory);
            }
            // World -> device -> tile; pixel centres lie on integer
            // coordinates, cairo's on half-integers.
            cairo_matrix_t cm;
            cairo_matrix_init(&cm, m_transform.M11, m_transform.M12, m_transform.M21, m_transform.M22,
                              double(m_transform.Dx) - tx + 0.5, double(m_transform.Dy) - ty + 0.5);
            cairo_set_matrix(cr, &cm);
            cairo_set_source_rgba(cr, 0, 0, 0, 1);
            cairo_move_to(cr, origin.X + l.pad, origin.Y);
            if (outlines) {
                pango_cairo_layout_path(cr, l.layout);
                cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
                cairo_fill(cr);
            } else {
                pango_cairo_show_layout(cr, l.layout);
            }
            cairo_surface_flush(surface);
            const cairo_status_t drawn = cairo_status(cr);
            cairo_destroy(cr);
            cairo_surface_destroy(surface);
            if (drawn != CAIRO_STATUS_SUCCESS) return Record(Status::GenericError);
            hold.unlock();
            Composite(*m_target, mask, brush, deviceToWorld, area);
        }
    }
    hold.lock();
    return Status::Ok;
}

}  // namespace orv::img
