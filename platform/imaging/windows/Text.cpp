// Fonts and text on GDI+: the installed families come from the system's font
// collection, text is laid out by GDI+ as glyph outlines (GdipAddPathString)
// in world units, and the outlines are rasterised here into a grey coverage
// mask, which the common compositor blends with the brush.
//
// Why outlines and not GdipDrawString: the outlines follow any world
// transform exactly (a stretch, a mirror, a shear), they need no text
// rendering hint that differs between systems and desktops, and the grey
// levels come from our own sampling, the same wherever GDI+ runs. (Wine's
// GDI+ also leaves out underlines and mirrored transforms in DrawString and
// fills paths without antialiasing.) The underline and the strikeout are
// drawn from the font's own metrics, since the outlines have neither.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/imaging/Graphics.h"
#include "platform/imaging/Raster.h"
#include "platform/imaging/TextLimits.h"
#include "platform/imaging/windows/Gdiplus.h"

namespace orv::img {

namespace {

namespace gp = Gdiplus::DllExports;


// GDI+ objects are not to be used by two threads at once (a busy object
// fails); every use of the fonts and of the layout runs under this lock.
std::mutex& TextLock() {
    static std::mutex* lock = new std::mutex();
    return *lock;
}

std::vector<std::string> ListFamilies() {
    std::vector<std::string> names;
    if (!win::EnsureGdiplus()) return names;
    std::lock_guard<std::mutex> hold(TextLock());
    Gdiplus::GpFontCollection* collection = nullptr;
    if (gp::GdipNewInstalledFontCollection(&collection) != Gdiplus::Ok || !collection) return names;
    INT count = 0;
    if (gp::GdipGetFontCollectionFamilyCount(collection, &count) != Gdiplus::Ok || count <= 0) return names;
    std::vector<Gdiplus::GpFontFamily*> families(static_cast<std::size_t>(count), nullptr);
    INT found = 0;
    if (gp::GdipGetFontCollectionFamilyList(collection, count, families.data(), &found) != Gdiplus::Ok) return names;
    // The families belong to the system's collection, which lives as long
    // as GDI+ does.
    for (INT i = 0; i < found && i < count; ++i) {
        WCHAR name[LF_FACESIZE] = {};
        if (!families[static_cast<std::size_t>(i)]) continue;
        if (gp::GdipGetFamilyName(families[static_cast<std::size_t>(i)], name, LANG_NEUTRAL) != Gdiplus::Ok) continue;
        names.push_back(win::Utf8(name));
    }
    names.erase(std::remove(names.begin(), names.end(), std::string()), names.end());
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

bool IsInstalled(const std::string& family) {
    const std::vector<std::string>& all = InstalledFontFamilies();
    return std::binary_search(all.begin(), all.end(), family);
}

// Families that stand in for one another with the same metrics (the same
// advance for every character), in order of preference. GDI+ has no
// substitution rules of its own beyond the generic families.
struct MetricAlias {
    const char* name;
    const char* stand[3];
};
constexpr MetricAlias MetricAliases[] = {
    {"Arial", {"Liberation Sans", "Arimo", "Albany AMT"}},
    {"Helvetica", {"Arial", "Liberation Sans", "Arimo"}},
    {"Liberation Sans", {"Arial", "Arimo", nullptr}},
    {"Arimo", {"Liberation Sans", "Arial", nullptr}},
    {"Arial Narrow", {"Liberation Sans Narrow", nullptr, nullptr}},
    {"Liberation Sans Narrow", {"Arial Narrow", nullptr, nullptr}},
    {"Times New Roman", {"Liberation Serif", "Tinos", "Thorndale AMT"}},
    {"Times", {"Times New Roman", "Liberation Serif", "Tinos"}},
    {"Liberation Serif", {"Times New Roman", "Tinos", nullptr}},
    {"Tinos", {"Liberation Serif", "Times New Roman", nullptr}},
    {"Courier New", {"Liberation Mono", "Cousine", "Cumberland AMT"}},
    {"Courier", {"Courier New", "Liberation Mono", "Cousine"}},
    {"Liberation Mono", {"Courier New", "Cousine", nullptr}},
    {"Cousine", {"Liberation Mono", "Courier New", nullptr}},
    {"Calibri", {"Carlito", nullptr, nullptr}},
    {"Carlito", {"Calibri", nullptr, nullptr}},
    {"Cambria", {"Caladea", nullptr, nullptr}},
    {"Caladea", {"Cambria", nullptr, nullptr}},
    {"Bitstream Vera Sans", {"DejaVu Sans", nullptr, nullptr}},
    {"Bitstream Vera Serif", {"DejaVu Serif", nullptr, nullptr}},
    {"Bitstream Vera Sans Mono", {"DejaVu Sans Mono", nullptr, nullptr}},
};

// The installed family that the generic sans-serif family stands for: the
// one GDI+ names, else the first installed of the usual sans-serif families
// (Wine's GDI+, say, finds no generic family without Microsoft's fonts), else
// the first installed family; empty when there are no fonts at all.
std::string ResolveGenericSans() {
    std::string named;
    if (win::EnsureGdiplus()) {
        std::lock_guard<std::mutex> hold(TextLock());
        Gdiplus::GpFontFamily* generic = nullptr;
        if (gp::GdipGetGenericFontFamilySansSerif(&generic) == Gdiplus::Ok && generic) {
            WCHAR name[LF_FACESIZE] = {};
            if (gp::GdipGetFamilyName(generic, name, LANG_NEUTRAL) == Gdiplus::Ok) named = win::Utf8(name);
            gp::GdipDeleteFontFamily(generic);
        }
    }
    // Looked up without the lock: the first look-up lists the families under it.
    if (!named.empty() && IsInstalled(named)) return named;
    for (const char* name : {"Microsoft Sans Serif", "Arial", "Liberation Sans", "Arimo", "DejaVu Sans", "Tahoma",
                             "Segoe UI", "Verdana"})
        if (IsInstalled(name)) return name;
    const std::vector<std::string>& all = InstalledFontFamilies();
    return all.empty() ? std::string() : all.front();
}

}  // namespace

const std::vector<std::string>& InstalledFontFamilies() {
    static const std::vector<std::string> families = ListFamilies();
    return families;
}

std::string SubstituteFontFamily(const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos) return {};
    if (IsInstalled(name)) return name;
    // Only a family with the same metrics is a substitute: a generic
    // fallback would set the text differently.
    for (const MetricAlias& alias : MetricAliases) {
        if (name != alias.name) continue;
        for (const char* stand : alias.stand)
            if (stand && IsInstalled(stand)) return stand;
    }
    return {};
}

// ---------------------------------------------------------------- fonts

namespace {

// What a Font holds on this backend: the GDI+ family and font, and the
// metrics the decorations are drawn with (world units, from the top of a
// line; positive downwards).
struct FontData {
    Gdiplus::GpFontFamily* family = nullptr;
    Gdiplus::GpFont* font = nullptr;  // at the design em, for measuring
    INT outlineStyle = 0;    // the style bits the family has faces for (bold, italic)
    UINT16 designEm = 0;     // the em in the family's design units
    double lineSpacing = 0;  // from one line's top to the next
    double ascent = 0;       // from a line's top to its baseline
    double underTop = 0, underBottom = 0;    // the underline, relative to the baseline
    double strikeTop = 0, strikeBottom = 0;  // the strikeout, relative to the baseline
};


// The underline and strikeout of the face, from its outline metrics in
// design units; a common proportion of the em when the system has none.
void DecorationMetrics(const std::wstring& family, INT style, UINT16 designEm, double scale, FontData* d) {
    double underPos = -0.1 * designEm, underSize = designEm / 14.0;  // centre below the baseline
    double strikePos = 0.3 * designEm, strikeSize = designEm / 14.0;  // top above the baseline
    if (HDC dc = CreateCompatibleDC(nullptr)) {
        LOGFONTW lf{};
        lf.lfHeight = -static_cast<LONG>(designEm);
        lf.lfWeight = (style & Gdiplus::FontStyleBold) ? FW_BOLD : FW_NORMAL;
        lf.lfItalic = (style & Gdiplus::FontStyleItalic) ? TRUE : FALSE;
        lf.lfCharSet = DEFAULT_CHARSET;
        lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
        lstrcpynW(lf.lfFaceName, family.c_str(), LF_FACESIZE);
        if (HFONT hf = CreateFontIndirectW(&lf)) {
            HGDIOBJ old = SelectObject(dc, hf);
            const UINT size = GetOutlineTextMetricsW(dc, 0, nullptr);
            if (size >= sizeof(OUTLINETEXTMETRICW)) {
                std::vector<std::uint8_t> buffer(size);
                auto* otm = reinterpret_cast<OUTLINETEXTMETRICW*>(buffer.data());
                if (GetOutlineTextMetricsW(dc, size, otm) >= sizeof(OUTLINETEXTMETRICW)) {
                    if (otm->otmsUnderscoreSize > 0) {
                        underPos = otm->otmsUnderscorePosition;
                        underSize = static_cast<double>(otm->otmsUnderscoreSize);
                    }
                    if (otm->otmsStrikeoutSize > 0) {
                        strikePos = otm->otmsStrikeoutPosition;
                        strikeSize = otm->otmsStrikeoutSize;
                    }
                }
            }
            SelectObject(dc, old);
            DeleteObject(hf);
        }
        DeleteDC(dc);
    }
    // At least a world pixel thick, as a hairline would vanish.
    underSize = std::max(underSize * scale, 1.0);
    strikeSize = std::max(strikeSize * scale, 1.0);
    d->underTop = -underPos * scale - underSize / 2;
    d->underBottom = d->underTop + underSize;
    d->strikeTop = -strikePos * scale;
    d->strikeBottom = d->strikeTop + strikeSize;
}

// Builds the backend data of a font of an installed family; null when GDI+
// has no such family or cannot make the font.
FontData* MakeFontData(const std::string& family, float emPixels, int style) {
    if (!win::EnsureGdiplus()) return nullptr;
    const std::wstring name = win::Wide(family);
    std::lock_guard<std::mutex> hold(TextLock());
    auto* d = new FontData();
    auto fail = [d] {
        if (d->font) gp::GdipDeleteFont(d->font);
        if (d->family) gp::GdipDeleteFontFamily(d->family);
        delete d;
        return nullptr;
    };
    if (gp::GdipCreateFontFamilyFromName(name.c_str(), nullptr, &d->family) != Gdiplus::Ok || !d->family) return fail();
    // A family without a bold or italic face gets the nearest face it has.
    const INT wanted = style & (FontBold | FontItalic);
    for (const INT s : {wanted, wanted & FontBold, wanted & FontItalic, 0}) {
        BOOL available = FALSE;
        if (gp::GdipIsStyleAvailable(d->family, s, &available) == Gdiplus::Ok && available) {
            d->outlineStyle = s;
            break;
        }
    }
    UINT16 em = 0, spacing = 0, ascent = 0;
    if (gp::GdipGetEmHeight(d->family, d->outlineStyle, &em) != Gdiplus::Ok || em == 0 ||
        gp::GdipGetLineSpacing(d->family, d->outlineStyle, &spacing) != Gdiplus::Ok ||
        gp::GdipGetCellAscent(d->family, d->outlineStyle, &ascent) != Gdiplus::Ok)
        return fail();
    // The font text is measured with: at the design em, like the outlines.
    if (gp::GdipCreateFont(d->family, em, d->outlineStyle, Gdiplus::UnitPixel, &d->font) != Gdiplus::Ok) return fail();
    const double scale = double(emPixels) / em;
    d->designEm = em;
    d->lineSpacing = spacing * scale;
    d->ascent = ascent * scale;
    DecorationMetrics(name, d->outlineStyle, em, scale, d);
    return d;
}

}  // namespace

std::unique_ptr<Font> Font::Create(const std::string& family, float emPixels, int style) {
    if (!SizeAllowed(emPixels) || family.empty() || !IsInstalled(family)) return nullptr;
    style &= FontBold | FontItalic | FontUnderline | FontStrikeout;
    FontData* d = MakeFontData(family, emPixels, style);
    if (!d) return nullptr;
    return std::unique_ptr<Font>(new Font(family, emPixels, style, d));
}

std::unique_ptr<Font> Font::GenericSansSerif(float emPixels, int style) {
    if (!SizeAllowed(emPixels)) return nullptr;
    style &= FontBold | FontItalic | FontUnderline | FontStrikeout;
    std::string resolved = ResolveGenericSans();
    if (resolved.empty()) return nullptr;
    FontData* d = MakeFontData(resolved, emPixels, style);
    if (!d) return nullptr;
    return std::unique_ptr<Font>(new Font(std::move(resolved), emPixels, style, d));
}

Font::~Font() {
    auto* d = static_cast<FontData*>(m_handle);
    if (!d) return;
    {
        std::lock_guard<std::mutex> hold(TextLock());
        if (d->font) gp::GdipDeleteFont(d->font);
        if (d->family) gp::GdipDeleteFontFamily(d->family);
    }
    delete d;
}

}  // namespace orv::img

// ---------------------------------------------------------------- text

namespace orv::img {

namespace {

// Text whose device bounds span more pixels than this is refused: every
// coordinate relative to a mask tile, times the sampling factor, stays well
// inside what GDI+'s float and GDI's integer coordinates hold exactly.
constexpr double MaxTextSpan = 4194304.0;
// Each device pixel is sampled Samples x Samples times; the coverage is the
// share of samples inside the glyphs.
constexpr int Samples = 4;
// Masks are rendered in tiles of at most this many device pixels a side (the
// sampled bitmap of a tile is Samples times as large each way).
constexpr int MaxTile = 256;




// Valid UTF-8 without NUL characters, converted to UTF-16; false otherwise.
bool ToWide(const std::string& text, std::wstring* out) {
    out->clear();
    if (text.empty()) return true;
    if (text.find('\0') != std::string::npos) return false;
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0) return false;
    out->assign(static_cast<std::size_t>(n), L'\0');
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), out->data(), n) == n;
}

Status CheckText(const std::string& text, PointF origin, std::wstring* wide) {
    if (!std::isfinite(origin.X) || !std::isfinite(origin.Y)) return Status::InvalidParameter;
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) return Status::InvalidParameter;
    if (!ToWide(text, wide)) return Status::InvalidParameter;
    return Status::Ok;
}

// Width and height of the layout box of the outlines, in design units: a
// line of half a million ems. Wine's GDI+ leaves out the glyphs beyond the
// box (whatever the format says about clipping), and sets nothing at all in
// a box beyond 2^31.
constexpr Gdiplus::REAL DesignExtent = 1.0e9f;

// A graphics of its own for measuring: a 1 x 1 bitmap with the identity
// transform and unhinted glyphs, so that the box is in world units and does
// not depend on the target. Made once, used under the text lock.
struct Measurer {
    Gdiplus::GpBitmap* bitmap = nullptr;
    Gdiplus::GpGraphics* graphics = nullptr;
    Gdiplus::GpStringFormat* typographic = nullptr;
    bool ok = false;
    Measurer() {
        if (!win::EnsureGdiplus()) return;
        if (gp::GdipCreateBitmapFromScan0(1, 1, 0, PixelFormat32bppARGB, nullptr, &bitmap) != Gdiplus::Ok) return;
        if (gp::GdipGetImageGraphicsContext(bitmap, &graphics) != Gdiplus::Ok) return;
        if (gp::GdipSetTextRenderingHint(graphics, Gdiplus::TextRenderingHintAntiAlias) != Gdiplus::Ok) return;
        // The typographic format sets the outlines and measures the lines
        // without the side bearings of the plain layout; they are added here
        // by position. Lines never wrap: a line break alone starts a line.
        Gdiplus::GpStringFormat* generic = nullptr;
        if (gp::GdipStringFormatGetGenericTypographic(&generic) != Gdiplus::Ok) return;
        if (gp::GdipCloneStringFormat(generic, &typographic) != Gdiplus::Ok) return;
        INT flags = 0;
        if (gp::GdipGetStringFormatFlags(typographic, &flags) != Gdiplus::Ok) return;
        if (gp::GdipSetStringFormatFlags(typographic, flags | Gdiplus::StringFormatFlagsNoWrap) != Gdiplus::Ok) return;
        ok = true;
    }
};

Measurer& TheMeasurer() {
    static Measurer* m = new Measurer();
    return *m;
}

// A laid-out text in world units, relative to the point it is drawn at: the
// glyph outlines with the layout's top-left corner at (pad, 0), pad being the
// side bearing of a sixth of the em that the box keeps on the left and right,
// the decorations as rectangles, the ink and the measured box.
struct Layout {
    Gdiplus::GpPath* glyphs = nullptr;
    Gdiplus::GpPath* lines = nullptr;  // underline and strikeout
    double pad = 0;
    bool inked = false;
    double inkL = 0, inkT = 0, inkR = 0, inkB = 0;
    double boxL = 0, boxT = 0, boxR = 0, boxB = 0;
    Layout() = default;
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;
    ~Layout() {
        if (glyphs) gp::GdipDeletePath(glyphs);
        if (lines) gp::GdipDeletePath(lines);
    }
};

bool AddInk(Gdiplus::GpPath* path, Layout* out) {
    INT count = 0;
    if (gp::GdipGetPointCount(path, &count) != Gdiplus::Ok) return false;
    if (count == 0) return true;
    Gdiplus::GpRectF r;
    if (gp::GdipGetPathWorldBounds(path, &r, nullptr, nullptr) != Gdiplus::Ok) return false;
    if (!out->inked) {
        out->inkL = r.X;
        out->inkT = r.Y;
        out->inkR = double(r.X) + r.Width;
        out->inkB = double(r.Y) + r.Height;
        out->inked = true;
    } else {
        out->inkL = std::min<double>(out->inkL, r.X);
        out->inkT = std::min<double>(out->inkT, r.Y);
        out->inkR = std::max(out->inkR, double(r.X) + r.Width);
        out->inkB = std::max(out->inkB, double(r.Y) + r.Height);
    }
    return true;
}

// Lays the text out. Call with the text lock held.
bool MakeLayout(const std::wstring& text, const Font& font, Layout* out) {
    Measurer& m = TheMeasurer();
    const auto* d = static_cast<const FontData*>(font.Handle());
    if (!m.ok || !d) return false;
    out->pad = font.EmPixels() / 6.0;

    if (gp::GdipCreatePath(Gdiplus::FillModeWinding, &out->glyphs) != Gdiplus::Ok) return false;
    if (gp::GdipCreatePath(Gdiplus::FillModeWinding, &out->lines) != Gdiplus::Ok) return false;
    // Line by line, each at its multiple of the line spacing (Wine's GDI+
    // cuts the later lines of one string short at the first one's width),
    // with the underline and strikeout across the line's advance.
    const double unit = font.EmPixels() / d->designEm;  // world units of a design unit
    Gdiplus::GpPath* outlines = nullptr;
    if (gp::GdipCreatePath(Gdiplus::FillModeWinding, &outlines) != Gdiplus::Ok) return false;
    struct Release {
        void operator()(Gdiplus::GpPath* p) const { gp::GdipDeletePath(p); }
    };
    std::unique_ptr<Gdiplus::GpPath, Release> owned(outlines);
    double widest = 0;
    int lines = 1;
    std::size_t start = 0;
    for (int line = 0; start <= text.size(); ++line) {
        std::size_t stop = text.find_first_of(L"\r\n", start);
        if (stop == std::wstring::npos) stop = text.size();
        if (stop > start) {
            const INT length = static_cast<INT>(stop - start);
            const double top = line * d->lineSpacing;
            // The outlines are set at the family's design em and scaled
            // down: Wine's GDI+ takes them from the font rendered at the em
            // size, which quantises small sizes to whole pixels.
            const Gdiplus::RectF design(static_cast<Gdiplus::REAL>(out->pad / unit), static_cast<Gdiplus::REAL>(top / unit),
                                        DesignExtent, DesignExtent);
            if (gp::GdipAddPathString(outlines, text.c_str() + start, length, d->family, d->outlineStyle, d->designEm,
                                      &design, m.typographic) != Gdiplus::Ok)
                return false;
            // The line's advance, measured at the design em as the outlines are set.
            Gdiplus::RectF advance;
            INT fitted = 0, filled = 0;
            if (gp::GdipMeasureString(m.graphics, text.c_str() + start, length, d->font, &design, m.typographic, &advance,
                                      &fitted, &filled) != Gdiplus::Ok)
                return false;
            widest = std::max(widest, advance.Width * unit);
            if (font.Style() & (FontUnderline | FontStrikeout)) {
                const double left = out->pad, right = out->pad + advance.Width * unit;
                const double baseline = top + d->ascent;
                auto bar = [&](double from, double to) {
                    return right <= left ||
                           gp::GdipAddPathRectangle(out->lines, static_cast<Gdiplus::REAL>(left),
                                                    static_cast<Gdiplus::REAL>(baseline + from),
                                                    static_cast<Gdiplus::REAL>(right - left),
                                                    static_cast<Gdiplus::REAL>(to - from)) == Gdiplus::Ok;
                };
                if ((font.Style() & FontUnderline) && !bar(d->underTop, d->underBottom)) return false;
                if ((font.Style() & FontStrikeout) && !bar(d->strikeTop, d->strikeBottom)) return false;
            }
        }
        lines = line + 1;
        if (stop == text.size()) break;
        // A line ends at CR, LF or CR LF.
        start = stop + (text[stop] == L'\r' && stop + 1 < text.size() && text[stop + 1] == L'\n' ? 2 : 1);
    }
    // The box: the widest line with the side bearings, the lines at the
    // font's line spacing (as GDI+ measures text without a string format,
    // but from the outlines' own layout: Wine's GDI+ measures small sizes
    // with advances rounded to whole pixels).
    out->boxL = 0;
    out->boxT = 0;
    out->boxR = 2 * out->pad + widest;
    out->boxB = lines * d->lineSpacing;

    Gdiplus::GpMatrix* toWorld = nullptr;
    if (gp::GdipCreateMatrix2(static_cast<Gdiplus::REAL>(unit), 0, 0, static_cast<Gdiplus::REAL>(unit), 0, 0, &toWorld) !=
        Gdiplus::Ok)
        return false;
    const bool scaled = gp::GdipTransformPath(outlines, toWorld) == Gdiplus::Ok &&
                        gp::GdipAddPathPath(out->glyphs, outlines, FALSE) == Gdiplus::Ok;
    gp::GdipDeleteMatrix(toWorld);
    if (!scaled) return false;
    if (!AddInk(out->glyphs, out) || !AddInk(out->lines, out)) return false;
    // The box holds every pixel the text touches: half a pixel around the
    // ink, as pixel centres lie on integer coordinates.
    if (out->inked) {
        out->boxL = std::min(out->boxL, out->inkL - 0.5);
        out->boxT = std::min(out->boxT, out->inkT - 0.5);
        out->boxR = std::max(out->boxR, out->inkR + 0.5);
        out->boxB = std::max(out->boxB, out->inkB + 0.5);
    } else {
        out->inkL = out->inkR = out->boxL;
        out->inkT = out->inkB = out->boxT;
    }
    return true;
}

// Owners of the GDI+ objects of one rendering.
struct Tile {
    Gdiplus::GpBitmap* bitmap = nullptr;
    Gdiplus::GpGraphics* graphics = nullptr;
    Gdiplus::GpSolidFill* brush = nullptr;
    Tile() = default;
    Tile(const Tile&) = delete;
    Tile& operator=(const Tile&) = delete;
    ~Tile() {
        if (brush) gp::GdipDeleteBrush(brush);
        if (graphics) gp::GdipDeleteGraphics(graphics);
        if (bitmap) gp::GdipDisposeImage(bitmap);
    }
};

// The outlines of a layout as plain polygons in sampled coordinates of the
// drawn area, so that the tiles only shift them.
//
// Each device pixel is sampled at Samples x Samples points, and the sampled
// bitmaps have their pixel centres (GDI+'s, on integer coordinates) at
// x - 1/2 + (k + 1/2) / Samples for the device pixel x:
// sampled = Samples (device - area) + (Samples - 1) / 2. The curves are
// flattened in that space, a quarter of a sample from the true curve; the
// polygons are rebuilt from the flattened points because Wine's GDI+ fills
// the flattened path of a text only up to some glyph.
struct Polygon {
    std::vector<Gdiplus::PointF> pts;
    float left = 0, top = 0, right = 0, bottom = 0;
};

struct Outlines {
    std::vector<Polygon> sets[2];  // glyphs, decorations
};

Status Flatten(Gdiplus::GpPath* source, Gdiplus::GpMatrix* toSamples, std::vector<Polygon>* out) {
    INT count = 0;
    if (gp::GdipGetPointCount(source, &count) != Gdiplus::Ok) return Status::GenericError;
    if (count == 0) return Status::Ok;
    Gdiplus::GpPath* flat = nullptr;
    if (gp::GdipClonePath(source, &flat) != Gdiplus::Ok) return Status::OutOfMemory;
    Status result = Status::GenericError;
    if (gp::GdipFlattenPath(flat, toSamples, 0.25f) == Gdiplus::Ok && gp::GdipGetPointCount(flat, &count) == Gdiplus::Ok) {
        std::vector<Gdiplus::PointF> points(static_cast<std::size_t>(std::max(count, 1)));
        std::vector<BYTE> types(points.size());
        if (count == 0) {
            result = Status::Ok;
        } else if (gp::GdipGetPathPoints(flat, points.data(), count) == Gdiplus::Ok &&
                   gp::GdipGetPathTypes(flat, types.data(), count) == Gdiplus::Ok) {
            result = Status::Ok;
            std::size_t first = 0;
            for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
                const bool last = i + 1 == static_cast<std::size_t>(count) ||
                                  (types[i + 1] & Gdiplus::PathPointTypePathTypeMask) == Gdiplus::PathPointTypeStart;
                if (!last) continue;
                if (i - first + 1 >= 3) {
                    Polygon poly;
                    poly.pts.assign(points.begin() + static_cast<std::ptrdiff_t>(first),
                                    points.begin() + static_cast<std::ptrdiff_t>(i + 1));
                    poly.left = poly.right = poly.pts[0].X;
                    poly.top = poly.bottom = poly.pts[0].Y;
                    for (const Gdiplus::PointF& q : poly.pts) {
                        poly.left = std::min(poly.left, q.X);
                        poly.right = std::max(poly.right, q.X);
                        poly.top = std::min(poly.top, q.Y);
                        poly.bottom = std::max(poly.bottom, q.Y);
                    }
                    out->push_back(std::move(poly));
                }
                first = i + 1;
            }
        }
    }
    gp::GdipDeletePath(flat);
    return result;
}

Status MakeOutlines(const Layout& l, const Matrix& world, PointF origin, const Rect& area, Outlines* out) {
    const double s = Samples, c = (Samples - 1) / 2.0;
    const double ox = origin.X, oy = origin.Y;
    const double dx = world.M11 * ox + world.M21 * oy + world.Dx - area.X;
    const double dy = world.M12 * ox + world.M22 * oy + world.Dy - area.Y;
    Gdiplus::GpMatrix* toSamples = nullptr;
    if (gp::GdipCreateMatrix2(static_cast<Gdiplus::REAL>(s * world.M11), static_cast<Gdiplus::REAL>(s * world.M12),
                              static_cast<Gdiplus::REAL>(s * world.M21), static_cast<Gdiplus::REAL>(s * world.M22),
                              static_cast<Gdiplus::REAL>(s * dx + c), static_cast<Gdiplus::REAL>(s * dy + c),
                              &toSamples) != Gdiplus::Ok)
        return Status::OutOfMemory;
    Status result = Flatten(l.glyphs, toSamples, &out->sets[0]);
    if (result == Status::Ok) result = Flatten(l.lines, toSamples, &out->sets[1]);
    gp::GdipDeleteMatrix(toSamples);
    return result;
}

// Renders the outlines into the mask over the tile (device pixels inside the
// area the outlines were placed in): each device pixel's coverage is the
// share of its samples inside the outlines. Call with the text lock held.
Status RenderTile(const Outlines& o, const Rect& area, const Rect& tile, CoverageMask& mask) {
    mask.X = tile.X;
    mask.Y = tile.Y;
    mask.Width = tile.Width;
    mask.Height = tile.Height;
    mask.Alpha.assign(static_cast<std::size_t>(tile.Width) * static_cast<std::size_t>(tile.Height), 0);
    const int sw = tile.Width * Samples, sh = tile.Height * Samples;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(sw) * static_cast<std::size_t>(sh), 0);
    Tile t;
    if (gp::GdipCreateBitmapFromScan0(sw, sh, sw * 4, PixelFormat32bppARGB, reinterpret_cast<BYTE*>(pixels.data()),
                                      &t.bitmap) != Gdiplus::Ok)
        return Status::OutOfMemory;
    if (gp::GdipGetImageGraphicsContext(t.bitmap, &t.graphics) != Gdiplus::Ok ||
        gp::GdipSetSmoothingMode(t.graphics, Gdiplus::SmoothingModeNone) != Gdiplus::Ok ||
        gp::GdipSetPixelOffsetMode(t.graphics, Gdiplus::PixelOffsetModeNone) != Gdiplus::Ok ||
        gp::GdipCreateSolidFill(0xFFFFFFFFu, &t.brush) != Gdiplus::Ok)
        return Status::GenericError;
    // The polygons that reach the tile, shifted to it (Wine's GDI+ fills
    // nothing of a path reaching far beyond the bitmap). Glyphs and
    // decorations are filled one after the other: their outlines may run
    // either way round, and a winding fill of both at once could cancel
    // where an underline crosses a descender.
    const double sx = double(tile.X - area.X) * Samples, sy = double(tile.Y - area.Y) * Samples;
    std::vector<Gdiplus::PointF> shifted;
    for (const std::vector<Polygon>& set : o.sets) {
        Gdiplus::GpPath* path = nullptr;
        if (gp::GdipCreatePath(Gdiplus::FillModeWinding, &path) != Gdiplus::Ok) return Status::OutOfMemory;
        bool ok = true, any = false;
        for (const Polygon& poly : set) {
            if (poly.right < sx - 1 || poly.left > sx + sw || poly.bottom < sy - 1 || poly.top > sy + sh) continue;
            shifted.clear();
            for (const Gdiplus::PointF& q : poly.pts)
                shifted.emplace_back(static_cast<Gdiplus::REAL>(q.X - sx), static_cast<Gdiplus::REAL>(q.Y - sy));
            ok = ok && gp::GdipAddPathPolygon(path, shifted.data(), static_cast<INT>(shifted.size())) == Gdiplus::Ok;
            any = true;
        }
        ok = ok && (!any || gp::GdipFillPath(t.graphics, t.brush, path) == Gdiplus::Ok);
        gp::GdipDeletePath(path);
        if (!ok) return Status::GenericError;
    }
    if (gp::GdipFlush(t.graphics, Gdiplus::FlushIntentionSync) != Gdiplus::Ok) return Status::GenericError;

    Gdiplus::BitmapData data{};
    Gdiplus::GpRect whole(0, 0, sw, sh);
    if (gp::GdipBitmapLockBits(t.bitmap, &whole, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        return Status::GenericError;
    std::vector<int> counts(static_cast<std::size_t>(tile.Width));
    for (int y = 0; y < tile.Height; ++y) {
        std::fill(counts.begin(), counts.end(), 0);
        for (int k = 0; k < Samples; ++k) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(
                static_cast<const BYTE*>(data.Scan0) + static_cast<std::ptrdiff_t>(y * Samples + k) * data.Stride);
            for (int x = 0; x < sw; ++x) counts[static_cast<std::size_t>(x / Samples)] += (row[x] >> 24) >= 128;
        }
        std::uint8_t* out = mask.Row(y);
        constexpr int All = Samples * Samples;
        for (int x = 0; x < tile.Width; ++x)
            out[x] = static_cast<std::uint8_t>((counts[static_cast<std::size_t>(x)] * 255 + All / 2) / All);
    }
    gp::GdipBitmapUnlockBits(t.bitmap, &data);
    return Status::Ok;
}

}  // namespace

Status Graphics::MeasureString(const std::string& text, const Font& font, PointF origin, RectF* box) {
    if (!box) return Record(Status::InvalidParameter);
    *box = RectF{};
    std::wstring wide;
    if (const Status s = CheckText(text, origin, &wide); s != Status::Ok) return Record(s);
    // The box is in world units and does not depend on the transform.
    if (!LayoutFits(text, font.EmPixels(), Matrix{})) return Record(Status::InvalidParameter);
    box->X = origin.X;
    box->Y = origin.Y;
    if (text.empty()) return Status::Ok;
    std::lock_guard<std::mutex> hold(TextLock());
    Layout l;
    if (!MakeLayout(wide, font, &l)) return Record(Status::GenericError);
    *box = RectF{static_cast<float>(origin.X + l.boxL), static_cast<float>(origin.Y + l.boxT),
                 static_cast<float>(l.boxR - l.boxL), static_cast<float>(l.boxB - l.boxT)};
    return Status::Ok;
}

Status Graphics::DrawString(const std::string& text, const Font& font, const Brush& brush, PointF origin) {
    if (!m_target) return Record(Status::InvalidParameter);
    if (m_target->Locked()) return Record(Status::WrongState);
    std::wstring wide;
    if (const Status s = CheckText(text, origin, &wide); s != Status::Ok) return Record(s);
    if (text.empty()) return Status::Ok;
    // A transform that flattens the plane leaves nothing to see.
    if (!Finite(m_transform) || !m_transform.IsInvertible()) return Status::Ok;
    const Rect clip = ClipBounds();
    if (clip.Width <= 0 || clip.Height <= 0) return Status::Ok;

    if (!LayoutFits(text, font.EmPixels(), m_transform)) return Record(Status::InvalidParameter);

    // Held whenever GDI+ runs and when the layout and the outlines go (they
    // are declared after the lock, so they are released first); the
    // blending runs without it.
    std::unique_lock<std::mutex> hold(TextLock());
    Layout l;
    if (!MakeLayout(wide, font, &l)) return Record(Status::GenericError);
    if (!l.inked) return Status::Ok;  // only spaces and line breaks

    // Device bounds of the ink, a pixel wider for the grey edges.
    const double wl = origin.X + l.inkL - 1, wr = origin.X + l.inkR + 1;
    const double wt = origin.Y + l.inkT - 1, wb = origin.Y + l.inkB + 1;
    Rect area;
    Point corner;
    if (const Status s = TextDeviceArea(m_transform, clip, wl, wt, wr, wb, MaxTextSpan, &area, &corner); s != Status::Ok)
        return Record(s);
    if (area.Width <= 0 || area.Height <= 0) return Status::Ok;

    const Matrix deviceToWorld = m_transform.Inverted();
    // The outlines are placed relative to the whole text's device bounds,
    // not to the clipped area, so that a clip changes no sample inside it.
    const Rect anchor{corner.X, corner.Y, 0, 0};
    Outlines outlines;
    if (const Status s = MakeOutlines(l, m_transform, origin, anchor, &outlines); s != Status::Ok) return Record(s);
    CoverageMask mask;
    for (int ty = area.Y; ty < area.Y + area.Height; ty += MaxTile) {
        for (int tx = area.X; tx < area.X + area.Width; tx += MaxTile) {
            const Rect tile{tx, ty, std::min(MaxTile, area.X + area.Width - tx), std::min(MaxTile, area.Y + area.Height - ty)};
            if (!hold.owns_lock()) hold.lock();
            if (const Status s = RenderTile(outlines, anchor, tile, mask); s != Status::Ok) return Record(s);
            hold.unlock();
            Composite(*m_target, mask, brush, deviceToWorld, area);
        }
    }
    hold.lock();
    return Status::Ok;
}

}  // namespace orv::img
