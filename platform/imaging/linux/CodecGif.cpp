// GIF through giflib. Decoding shows the first frame on the logical screen,
// with the frame's transparent index as alpha 0. Encoding keeps the exact
// colours of an image with at most 256 of them (fully transparent pixels share
// one transparent index); richer images get a median-cut palette and
// Floyd-Steinberg error diffusion.
#include <gif_lib.h>

#include <algorithm>
#include <array>

#include "platform/imaging/CodecFormats.h"

namespace orv::img::codec {

namespace {

// ---------------------------------------------------------------- decoding

struct GifSource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;
};

int GifRead(GifFileType* gif, GifByteType* out, int count) {
    auto* s = static_cast<GifSource*>(gif->UserData);
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count < 0 ? 0 : count), s->size - s->pos);
    std::memcpy(out, s->data + s->pos, n);
    s->pos += n;
    return static_cast<int>(n);
}

// Closes the decoder on every path; giflib frees its own allocations there.
struct GifDecoder {
    GifFileType* gif = nullptr;
    ~GifDecoder() {
        int error = 0;
        if (gif) DGifCloseFile(gif, &error);
    }
};

// Reads past the remaining sub-blocks of an extension.
bool SkipExtension(GifFileType* gif, GifByteType* block) {
    while (block) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
    }
    return true;
}

// The most pixels one byte of LZW data can stand for: with a full code table
// a 12-bit code repeats a string of up to about 4090 pixels.
constexpr std::uint64_t LzwPixelsPerByte = 4096;

std::unique_ptr<Bitmap> ReadFirstFrame(GifFileType* gif, const GifSource& source, const DecodeLimits& limits) {
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) return nullptr;
        if (type == TERMINATE_RECORD_TYPE) return nullptr;  // no image at all
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return nullptr;
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
                GraphicsControlBlock gcb{};
                if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
            }
            if (!SkipExtension(gif, block)) return nullptr;
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) return nullptr;
        if (DGifGetImageDesc(gif) == GIF_ERROR) return nullptr;
        const GifImageDesc& frame = gif->Image;
        if (frame.Width < 1 || frame.Height < 1 || frame.Left < 0 || frame.Top < 0) return nullptr;
        // The canvas is the logical screen, grown when a broken file puts the
        // frame beyond it.
        const std::int64_t cw = std::max<std::int64_t>(gif->SWidth, std::int64_t{frame.Left} + frame.Width);
        const std::int64_t ch = std::max<std::int64_t>(gif->SHeight, std::int64_t{frame.Top} + frame.Height);
        // The frame is coded in the data that follows; the screen around it
        // is free (new bitmaps are zero pages until written), so only the
        // pixel limit bounds it.
        if (!ClaimAllowed(frame.Width, frame.Height, DecodeLimits{}, source.size - source.pos, LzwPixelsPerByte) ||
            !ClaimAllowed(cw, ch, limits, UINT64_MAX, 1))
            return nullptr;
        std::unique_ptr<Bitmap> bitmap = NewBitmap(static_cast<int>(cw), static_cast<int>(ch));
        if (!bitmap) return nullptr;

        std::array<std::uint32_t, 256> colours;
        colours.fill(0xFF000000u);  // indices beyond the colour map show black
        const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
        if (map) {
            for (int i = 0; i < std::min(map->ColorCount, 256); ++i) {
                const GifColorType& c = map->Colors[i];
                colours[static_cast<std::size_t>(i)] = 0xFF000000u | std::uint32_t{c.Red} << 16 | std::uint32_t{c.Green} << 8 | c.Blue;
            }
        } else {
            for (int i = 0; i < 256; ++i) colours[static_cast<std::size_t>(i)] = 0xFF000000u | static_cast<std::uint32_t>(i) * 0x010101u;
        }
        if (transparent >= 0 && transparent < 256) colours[static_cast<std::size_t>(transparent)] = 0;

        std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
        auto putRow = [&](int row) {
            auto* d = reinterpret_cast<std::uint32_t*>(bitmap->Bits() + static_cast<std::size_t>(frame.Top + row) * bitmap->Stride()) + frame.Left;
            for (int x = 0; x < frame.Width; ++x) d[x] = colours[line[static_cast<std::size_t>(x)]];
        };
        if (frame.Interlace) {
            static constexpr int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int row = start[pass]; row < frame.Height; row += step[pass]) {
                    if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return nullptr;
                    putRow(row);
                }
        } else {
            for (int row = 0; row < frame.Height; ++row) {
                if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return nullptr;
                putRow(row);
            }
        }
        return bitmap;
    }
}

// ---------------------------------------------------------------- palette

struct Rgb {
    int r, g, b;
};

// Exact colour table: open addressing over at most 257 keys.
class ColourIndex {
public:
    ColourIndex() { m_keys.fill(Empty); }
    // Index of an opaque colour (alpha forced to 255), inserting it; -1 when
    // the table already holds limit colours.
    int Find(std::uint32_t key, int limit) {
        std::size_t slot = Hash(key);
        for (;;) {
            if (m_keys[slot] == key) return m_values[slot];
            if (m_keys[slot] == Empty) {
                if (m_count >= limit) return -1;
                m_keys[slot] = key;
                m_values[slot] = static_cast<std::int16_t>(m_count);
                m_colours[static_cast<std::size_t>(m_count)] = key;
                return m_count++;
            }
            slot = (slot + 1) & (Slots - 1);
        }
    }
    int Count() const { return m_count; }
    std::uint32_t Colour(int i) const { return m_colours[static_cast<std::size_t>(i)]; }

private:
    static constexpr std::size_t Slots = 1024;
    static constexpr std::uint32_t Empty = 0;  // keys always carry alpha 255, so 0 is free
    static std::size_t Hash(std::uint32_t key) { return (key * 2654435761u) >> 22; }
    std::array<std::uint32_t, Slots> m_keys;
    std::array<std::int16_t, Slots> m_values{};
    std::array<std::uint32_t, 256> m_colours{};
    int m_count = 0;
};

// Median cut over a histogram of 5 bits per channel.
std::vector<Rgb> MedianCutPalette(const Bitmap& image, int colours) {
    struct Cell {
        std::uint16_t key;
        std::uint32_t count;
        std::uint64_t r, g, b;
    };
    std::vector<Cell> cells(1 << 15);
    for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = {static_cast<std::uint16_t>(i), 0, 0, 0, 0};
    ArgbRows rows(image);
    for (int y = 0; y < image.Height(); ++y) {
        const std::uint32_t* p = rows.Row(y);
        for (int x = 0; x < image.Width(); ++x) {
            const std::uint32_t v = p[x];
            if ((v >> 24) == 0) continue;
            const std::uint32_t r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
            Cell& c = cells[(r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)];
            ++c.count;
            c.r += r;
            c.g += g;
            c.b += b;
        }
    }
    cells.erase(std::remove_if(cells.begin(), cells.end(), [](const Cell& c) { return c.count == 0; }), cells.end());
    if (cells.empty()) return {};

    struct Box {
        std::size_t begin, end;
        std::uint64_t count;
        int axis, range;  // longest side (0 r, 1 g, 2 b) and its length in cells
    };
    auto component = [](const Cell& c, int axis) { return (c.key >> (10 - 5 * axis)) & 31; };
    auto measure = [&](Box& box) {
        int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
        box.count = 0;
        for (std::size_t i = box.begin; i < box.end; ++i) {
            box.count += cells[i].count;
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], component(cells[i], a));
                hi[a] = std::max(hi[a], component(cells[i], a));
            }
        }
        box.axis = 0;
        box.range = -1;
        // Green weighs most in what the eye sees, blue least.
        static constexpr int weight[3] = {3, 4, 2};
        for (int a = 0; a < 3; ++a)
            if ((hi[a] - lo[a]) * weight[a] > box.range * (box.range < 0 ? 1 : weight[box.axis])) {
                box.axis = a;
                box.range = hi[a] - lo[a];
            }
    };
    std::vector<Box> boxes{{0, cells.size(), 0, 0, 0}};
    measure(boxes[0]);
    while (static_cast<int>(boxes.size()) < colours) {
        // Split the box whose pixels lie spread the most.
        int best = -1;
        double bestScore = 0;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            if (boxes[i].end - boxes[i].begin < 2) continue;
            const double score = static_cast<double>(boxes[i].count) * (boxes[i].range + 1);
            if (score > bestScore) {
                bestScore = score;
                best = static_cast<int>(i);
            }
        }
        if (best < 0) break;
        Box box = boxes[static_cast<std::size_t>(best)];
        const int axis = box.axis;
        std::sort(cells.begin() + static_cast<std::ptrdiff_t>(box.begin), cells.begin() + static_cast<std::ptrdiff_t>(box.end),
                  [&](const Cell& a, const Cell& b) { return component(a, axis) < component(b, axis); });
        // Cut at the median pixel, keeping at least one cell on each side.
        std::uint64_t seen = 0;
        std::size_t cut = box.begin + 1;
        for (std::size_t i = box.begin; i < box.end - 1; ++i) {
            seen += cells[i].count;
            cut = i + 1;
            if (seen * 2 >= box.count) break;
        }
        Box a{box.begin, cut, 0, 0, 0}, b{cut, box.end, 0, 0, 0};
        measure(a);
        measure(b);
        boxes[static_cast<std::size_t>(best)] = a;
        boxes.push_back(b);
    }
    std::vector<Rgb> palette;
    for (const Box& box : boxes) {
        std::uint64_t n = 0, r = 0, g = 0, b = 0;
        for (std::size_t i = box.begin; i < box.end; ++i) {
            n += cells[i].count;
            r += cells[i].r;
            g += cells[i].g;
            b += cells[i].b;
        }
        palette.push_back({static_cast<int>((r + n / 2) / n), static_cast<int>((g + n / 2) / n), static_cast<int>((b + n / 2) / n)});
    }
    return palette;
}

// Nearest palette entry, remembered per cell of 6 bits per channel.
class NearestColour {
public:
    explicit NearestColour(const std::vector<Rgb>& palette) : m_palette(palette), m_cache(1 << 18, -1) {}
    int Find(int r, int g, int b) {
        const std::size_t key = static_cast<std::size_t>((r >> 2) << 12 | (g >> 2) << 6 | (b >> 2));
        std::int16_t& hit = m_cache[key];
        if (hit < 0) {
            const int cr = (r & ~3) + 2, cg = (g & ~3) + 2, cb = (b & ~3) + 2;
            int best = 0, bestDistance = 1 << 30;
            for (std::size_t i = 0; i < m_palette.size(); ++i) {
                const int dr = m_palette[i].r - cr, dg = m_palette[i].g - cg, db = m_palette[i].b - cb;
                const int d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
                if (d < bestDistance) {
                    bestDistance = d;
                    best = static_cast<int>(i);
                }
            }
            hit = static_cast<std::int16_t>(best);
        }
        return hit;
    }

private:
    const std::vector<Rgb>& m_palette;
    std::vector<std::int16_t> m_cache;
};

// ---------------------------------------------------------------- encoding

struct GifSink {
    std::vector<std::uint8_t>* out;
};

int GifWrite(GifFileType* gif, const GifByteType* data, int count) {
    auto* sink = static_cast<GifSink*>(gif->UserData);
    try {
        sink->out->insert(sink->out->end(), data, data + count);
    } catch (...) {
        return 0;
    }
    return count;
}

struct GifEncoder {
    GifFileType* gif = nullptr;
    ColorMapObject* map = nullptr;
    ~GifEncoder() {
        int error = 0;
        if (gif) EGifCloseFile(gif, &error);
        if (map) GifFreeMapObject(map);
    }
    // Writes the trailer and releases the encoder; false when a write failed.
    bool Finish() {
        int error = 0;
        GifFileType* g = gif;
        gif = nullptr;
        return EGifCloseFile(g, &error) == GIF_OK;
    }
};

}  // namespace

std::unique_ptr<Bitmap> DecodeGif(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits) {
    GifSource source{data, size, 0};
    GifDecoder decoder;
    int error = 0;
    decoder.gif = DGifOpen(&source, GifRead, &error);
    if (!decoder.gif) return nullptr;
    return ReadFirstFrame(decoder.gif, source, limits);
}

bool EncodeGif(const Bitmap& image, std::vector<std::uint8_t>& out) {
    out.clear();
    const int w = image.Width(), h = image.Height();
    if (w > 0xFFFF || h > 0xFFFF) return false;  // the format's 16-bit sizes

    // Try the exact palette first.
    ColourIndex exact;
    bool hasTransparent = false, fits = true;
    {
        ArgbRows rows(image);
        for (int y = 0; y < h && fits; ++y) {
            const std::uint32_t* p = rows.Row(y);
            std::uint32_t last = 0;
            for (int x = 0; x < w; ++x) {
                const std::uint32_t v = p[x];
                if ((v >> 24) == 0) {
                    hasTransparent = true;
                    continue;
                }
                const std::uint32_t key = v | 0xFF000000u;
                if (key == last) continue;
                last = key;
                if (exact.Find(key, 256) < 0) {
                    fits = false;
                    break;
                }
            }
        }
        if (fits && exact.Count() + (hasTransparent ? 1 : 0) > 256) fits = false;
    }
    if (!fits) {
        // The quantized path must know about transparency over the whole image.
        hasTransparent = false;
        ArgbRows rows(image);
        for (int y = 0; y < h && !hasTransparent; ++y) {
            const std::uint32_t* p = rows.Row(y);
            for (int x = 0; x < w; ++x)
                if ((p[x] >> 24) == 0) {
                    hasTransparent = true;
                    break;
                }
        }
    }

    std::vector<Rgb> palette;
    if (fits) {
        for (int i = 0; i < exact.Count(); ++i) {
            const std::uint32_t c = exact.Colour(i);
            palette.push_back({static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>(c & 0xFF)});
        }
    } else {
        palette = MedianCutPalette(image, hasTransparent ? 255 : 256);
    }
    const int transparentIndex = hasTransparent ? static_cast<int>(palette.size()) : -1;
    const int used = static_cast<int>(palette.size()) + (hasTransparent ? 1 : 0);
    int mapSize = 2;
    while (mapSize < used) mapSize *= 2;
    std::vector<GifColorType> colours(static_cast<std::size_t>(mapSize), GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < palette.size(); ++i)
        colours[i] = {static_cast<GifByteType>(palette[i].r), static_cast<GifByteType>(palette[i].g), static_cast<GifByteType>(palette[i].b)};

    GifSink sink{&out};
    GifEncoder encoder;
    int error = 0;
    encoder.gif = EGifOpen(&sink, GifWrite, &error);
    if (!encoder.gif) return false;
    encoder.map = GifMakeMapObject(mapSize, colours.data());
    if (!encoder.map) return false;
    EGifSetGifVersion(encoder.gif, true);
    if (EGifPutScreenDesc(encoder.gif, w, h, 8, 0, encoder.map) == GIF_ERROR) return false;
    if (hasTransparent) {
        GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, transparentIndex};
        GifByteType extension[4];
        EGifGCBToExtension(&gcb, extension);
        if (EGifPutExtension(encoder.gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_ERROR) return false;
    }
    if (EGifPutImageDesc(encoder.gif, 0, 0, w, h, false, nullptr) == GIF_ERROR) return false;

    std::vector<GifPixelType> line(static_cast<std::size_t>(w));
    ArgbRows rows(image);
    if (fits) {
        for (int y = 0; y < h; ++y) {
            const std::uint32_t* p = rows.Row(y);
            for (int x = 0; x < w; ++x) {
                const std::uint32_t v = p[x];
                line[static_cast<std::size_t>(x)] = static_cast<GifPixelType>((v >> 24) == 0 ? transparentIndex : exact.Find(v | 0xFF000000u, 256));
            }
            if (EGifPutLine(encoder.gif, line.data(), w) == GIF_ERROR) return false;
        }
    } else {
        // Floyd-Steinberg: 7/16 right, 3/16 below left, 5/16 below, 1/16 below
        // right, in sixteenths held as integers. Two error rows with a pixel
        // of margin on each side.
        NearestColour nearest(palette);
        std::vector<int> errors[2] = {std::vector<int>(static_cast<std::size_t>(w + 2) * 3, 0),
                                      std::vector<int>(static_cast<std::size_t>(w + 2) * 3, 0)};
        for (int y = 0; y < h; ++y) {
            std::vector<int>& here = errors[y & 1];
            std::vector<int>& below = errors[(y + 1) & 1];
            std::fill(below.begin(), below.end(), 0);
            const std::uint32_t* p = rows.Row(y);
            for (int x = 0; x < w; ++x) {
                const std::uint32_t v = p[x];
                if ((v >> 24) == 0) {
                    line[static_cast<std::size_t>(x)] = static_cast<GifPixelType>(transparentIndex);
                    continue;
                }
                int* e = &here[static_cast<std::size_t>(x + 1) * 3];
                const int want[3] = {static_cast<int>((v >> 16) & 0xFF) + e[0] / 16, static_cast<int>((v >> 8) & 0xFF) + e[1] / 16,
                                     static_cast<int>(v & 0xFF) + e[2] / 16};
                const int r = std::clamp(want[0], 0, 255), g = std::clamp(want[1], 0, 255), b = std::clamp(want[2], 0, 255);
                const int index = nearest.Find(r, g, b);
                line[static_cast<std::size_t>(x)] = static_cast<GifPixelType>(index);
                const Rgb& got = palette[static_cast<std::size_t>(index)];
                const int diff[3] = {r - got.r, g - got.g, b - got.b};
                int* right = e + 3;
                int* under = &below[static_cast<std::size_t>(x) * 3];  // below left
                for (int c = 0; c < 3; ++c) {
                    right[c] += diff[c] * 7;
                    under[c] += diff[c] * 3;
                    under[c + 3] += diff[c] * 5;
                    under[c + 6] += diff[c];
                }
            }
            if (EGifPutLine(encoder.gif, line.data(), w) == GIF_ERROR) return false;
        }
    }
    if (!encoder.Finish()) {
        out.clear();
        return false;
    }
    return true;
}

}  // namespace orv::img::codec
