#include "platform/imaging/Bitmap.h"

#include "platform/imaging/Parallel.h"
#include "platform/imaging/PixelMemory.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace orv::img {

namespace {

std::atomic<std::uint64_t> g_pixelLimit{std::uint64_t{1} << 28};
// Creations (locks) left until the armed failure; 0 when none is armed.
std::atomic<std::uint64_t> g_creationCountdown{0};
std::atomic<std::uint64_t> g_lockCountdown{0};

// Counts one operation against an armed failure; true when this one must fail.
bool CountdownFails(std::atomic<std::uint64_t>& countdown) {
    std::uint64_t left = countdown.load();
    while (left != 0)
        if (countdown.compare_exchange_weak(left, left - 1)) return left == 1;
    return false;
}

int StrideFor(int width, PixelFormat format) {
    return format == PixelFormat::Argb32 ? 4 * width : ((width * 3 + 3) / 4) * 4;
}

// Converts between the two layouts row by row; RGB24 -> ARGB32 makes alpha 255.
void ConvertRows(const std::uint8_t* src, int srcStride, PixelFormat srcFormat, std::uint8_t* dst, int dstStride,
                 PixelFormat dstFormat, int width, int height) {
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* s = src + static_cast<std::size_t>(y) * srcStride;
        std::uint8_t* d = dst + static_cast<std::size_t>(y) * dstStride;
        if (srcFormat == dstFormat) {
            std::memcpy(d, s, static_cast<std::size_t>(width) * (srcFormat == PixelFormat::Argb32 ? 4 : 3));
        } else if (srcFormat == PixelFormat::Rgb24) {
            for (int x = 0; x < width; ++x, s += 3, d += 4) {
                d[0] = s[0]; d[1] = s[1]; d[2] = s[2]; d[3] = 255;
            }
        } else {
            for (int x = 0; x < width; ++x, s += 4, d += 3) {
                d[0] = s[0]; d[1] = s[1]; d[2] = s[2];
            }
        }
    }
}

// Version numbers of bitmap contents, never handed out twice.
std::atomic<std::uint64_t> g_nextVersion{1};

}  // namespace

std::uint64_t Bitmap::ContentVersion() const {
    if (m_touched.exchange(false, std::memory_order_relaxed) || m_version == 0)
        m_version = g_nextVersion.fetch_add(1, std::memory_order_relaxed);
    return m_version;
}

void Bitmap::SetPixelLimit(std::uint64_t pixels) { g_pixelLimit = pixels; }
std::uint64_t Bitmap::PixelLimit() { return g_pixelLimit; }

void Bitmap::FailCreation(std::uint64_t nth) { g_creationCountdown = nth; }
bool Bitmap::CreationFailurePending() { return g_creationCountdown != 0; }
void Bitmap::FailLock(std::uint64_t nth) { g_lockCountdown = nth; }
bool Bitmap::LockFailurePending() { return g_lockCountdown != 0; }

bool Bitmap::SizeAllowed(std::int64_t width, std::int64_t height) {
    if (width < 1 || height < 1) return false;
    if (width > 0x3FFFFFFF / 4 || height > 0x7FFFFFFF) return false;  // stride and offsets stay in int
    return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) <= g_pixelLimit;
}

std::unique_ptr<Bitmap> Bitmap::Create(int width, int height, PixelFormat format) {
    if (!SizeAllowed(width, height) || CountdownFails(g_creationCountdown)) return nullptr;
    std::unique_ptr<Bitmap> b(new (std::nothrow) Bitmap());
    if (!b) return nullptr;
    b->m_width = width;
    b->m_height = height;
    b->m_format = format;
    b->m_stride = StrideFor(width, format);
    // Fresh zero pages: a new bitmap costs nothing until it is written.
    b->m_bits = static_cast<std::uint8_t*>(AllocatePixels(b->ByteSize()));
    if (!b->m_bits) return nullptr;
    return b;
}

Bitmap::~Bitmap() {
    std::free(m_lockBuffer);
    FreePixels(m_bits);
}

Status Bitmap::LockBits(LockMode mode, PixelFormat format, BitmapData* data) {
    if (!data) return Status::InvalidParameter;
    if (m_locked) return Status::WrongState;
    if (CountdownFails(g_lockCountdown)) {
        data->Scan0 = nullptr;
        return Status::OutOfMemory;
    }
    data->Width = m_width;
    data->Height = m_height;
    data->Format = format;
    if (format == m_format) {
        data->Stride = m_stride;
        data->Scan0 = m_bits;
    } else {
        const int stride = StrideFor(m_width, format);
        m_lockBuffer = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(stride) * m_height));
        if (!m_lockBuffer) {
            data->Scan0 = nullptr;
            return Status::OutOfMemory;
        }
        ConvertRows(m_bits, m_stride, m_format, m_lockBuffer, stride, format, m_width, m_height);
        data->Stride = stride;
        data->Scan0 = m_lockBuffer;
    }
    m_locked = true;
    m_lockMode = mode;
    m_lockFormat = format;
    if (static_cast<int>(mode) & static_cast<int>(LockMode::Write)) Touch();
    return Status::Ok;
}

Status Bitmap::UnlockBits(BitmapData* data) {
    if (!m_locked || !data) return Status::WrongState;
    // What was written through the lock counts, however long it was held.
    if (static_cast<int>(m_lockMode) & static_cast<int>(LockMode::Write)) Touch();
    if (m_lockBuffer) {
        if (static_cast<int>(m_lockMode) & static_cast<int>(LockMode::Write))
            ConvertRows(m_lockBuffer, data->Stride, m_lockFormat, m_bits, m_stride, m_format, m_width, m_height);
        std::free(m_lockBuffer);
        m_lockBuffer = nullptr;
    }
    m_locked = false;
    return Status::Ok;
}

Status Bitmap::GetPixel(int x, int y, std::uint32_t* argb) const {
    if (!argb || x < 0 || y < 0 || x >= m_width || y >= m_height) return Status::InvalidParameter;
    const std::uint8_t* p = m_bits + static_cast<std::size_t>(y) * m_stride;
    if (m_format == PixelFormat::Argb32) {
        std::memcpy(argb, p + 4 * static_cast<std::size_t>(x), 4);
    } else {
        p += 3 * static_cast<std::size_t>(x);
        *argb = 0xFF000000u | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
    }
    return Status::Ok;
}

Status Bitmap::SetPixel(int x, int y, std::uint32_t argb) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return Status::InvalidParameter;
    Touch();
    std::uint8_t* p = m_bits + static_cast<std::size_t>(y) * m_stride;
    if (m_format == PixelFormat::Argb32) {
        std::memcpy(p + 4 * static_cast<std::size_t>(x), &argb, 4);
    } else {
        p += 3 * static_cast<std::size_t>(x);
        p[0] = static_cast<std::uint8_t>(argb);
        p[1] = static_cast<std::uint8_t>(argb >> 8);
        p[2] = static_cast<std::uint8_t>(argb >> 16);
    }
    return Status::Ok;
}

namespace {

// Walks the destination in tiles so that reads down source columns stay in
// cache; each destination pixel (dx, dy) reads its source directly.
template <class Pixel>
void TurnPixels(const std::uint8_t* src, int srcStride, int w, int h, int type, std::uint8_t* dst, int dstStride,
                int nw, int nh) {
    const int turns = type & 3;
    const bool flip = type >= 4;
    constexpr int Tile = 64;
    const int tileRows = (nh + Tile - 1) / Tile;
    const auto tiles = [&](int r0, int r1) {
        for (int ty = r0 * Tile; ty < std::min(nh, r1 * Tile); ty += Tile) {
            for (int tx = 0; tx < nw; tx += Tile) {
                const int yEnd = std::min(nh, ty + Tile), xEnd = std::min(nw, tx + Tile);
                for (int dy = ty; dy < yEnd; ++dy) {
                    auto* d = reinterpret_cast<Pixel*>(dst + static_cast<std::size_t>(dy) * dstStride);
                    for (int dx = tx; dx < xEnd; ++dx) {
                        const int fx = flip ? nw - 1 - dx : dx;  // position before the mirror
                        int sx, sy;
                        // A clockwise quarter turn puts source (x, y) at (h - 1 - y, x).
                        switch (turns) {
                            case 0: sx = fx; sy = dy; break;
                            case 1: sx = dy; sy = h - 1 - fx; break;
                            case 2: sx = w - 1 - fx; sy = h - 1 - dy; break;
                            default: sx = w - 1 - dy; sy = fx; break;
                        }
                        d[dx] = reinterpret_cast<const Pixel*>(src + static_cast<std::size_t>(sy) * srcStride)[sx];
                    }
                }
            }
        }
    };
    // The tiles themselves cannot fail; only spreading them over the cores
    // needs memory. Without it this thread turns every tile (again), so the
    // turn always completes: each pixel is read from the untouched source.
    try {
        ParallelRows(tileRows, tiles, 1);
    } catch (...) {
        tiles(0, tileRows);
    }
}

struct Rgb {
    std::uint8_t c[3];
};

}  // namespace

Status Bitmap::RotateFlipInto(const Bitmap& src, int type, Bitmap& dst) {
    if (type < 0 || type > 7 || &src == &dst) return Status::InvalidParameter;
    if (src.m_locked || dst.m_locked) return Status::WrongState;
    int nw = 0, nh = 0;
    RotatedSize(type, src.m_width, src.m_height, &nw, &nh);
    if (dst.m_width != nw || dst.m_height != nh || dst.m_format != src.m_format) return Status::InvalidParameter;
    dst.Touch();
    if (src.m_format == PixelFormat::Argb32)
        TurnPixels<std::uint32_t>(src.m_bits, src.m_stride, src.m_width, src.m_height, type, dst.m_bits, dst.m_stride, nw, nh);
    else
        TurnPixels<Rgb>(src.m_bits, src.m_stride, src.m_width, src.m_height, type, dst.m_bits, dst.m_stride, nw, nh);
    return Status::Ok;
}

Status Bitmap::RotateFlip(int type) {
    if (type < 0 || type > 7) return Status::InvalidParameter;
    if (m_locked) return Status::WrongState;
    if (type == 0) return Status::Ok;
    int nw = 0, nh = 0;
    RotatedSize(type, m_width, m_height, &nw, &nh);
    std::unique_ptr<Bitmap> turned = Create(nw, nh, m_format);
    if (!turned) return Status::OutOfMemory;
    RotateFlipInto(*this, type, *turned);
    std::swap(m_bits, turned->m_bits);
    Touch();
    m_width = nw;
    m_height = nh;
    m_stride = turned->m_stride;
    return Status::Ok;
}

bool Bitmap::SwapBits(Bitmap& a, Bitmap& b) {
    if (a.m_width != b.m_width || a.m_height != b.m_height || a.m_format != b.m_format || a.m_locked || b.m_locked)
        return false;
    std::swap(a.m_bits, b.m_bits);
    a.Touch();
    b.Touch();
    return true;
}

}  // namespace orv::img
