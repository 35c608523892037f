#pragma once
// Bitmaps of the imaging platform: ARGB32 (non-premultiplied, bytes B,G,R,A,
// stride 4 x width, rows top first) and RGB24 (bytes B,G,R, rows padded to a
// multiple of 4 bytes, as a bottom-up DIB needs them).
#include <atomic>
#include <cstdint>
#include <memory>

namespace orv::img {

enum class Status { Ok = 0, GenericError, InvalidParameter, OutOfMemory, WrongState, Win32Error, FileNotFound,
                    UnknownImageFormat, NotImplemented };

enum class PixelFormat { Argb32, Rgb24 };

enum class LockMode { Read = 1, Write = 2, ReadWrite = 3 };

// The record a lock fills.
struct BitmapData {
    int Width = 0;
    int Height = 0;
    int Stride = 0;
    PixelFormat Format = PixelFormat::Argb32;
    std::uint8_t* Scan0 = nullptr;
    std::uintptr_t Reserved = 0;
};

class Bitmap {
public:
    // A new bitmap with every byte 0, or null when the size is not positive,
    // exceeds the pixel limit or the memory cannot be had.
    static std::unique_ptr<Bitmap> Create(int width, int height, PixelFormat format = PixelFormat::Argb32);

    // Largest number of pixels one bitmap may hold (default 2^28).
    static void SetPixelLimit(std::uint64_t pixels);
    static std::uint64_t PixelLimit();
    // True when a width x height bitmap would pass the size checks of Create.
    static bool SizeAllowed(std::int64_t width, std::int64_t height);

    // Test hook for running out of memory: the nth creation from now on fails
    // as if its pixel memory could not be had; 0 turns the hook off.
    static void FailCreation(std::uint64_t nth);
    // True while an armed failure has not happened yet.
    static bool CreationFailurePending();
    // The same for locks: the nth LockBits from now on fails with OutOfMemory.
    static void FailLock(std::uint64_t nth);
    static bool LockFailurePending();

    ~Bitmap();
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Stride() const { return m_stride; }
    PixelFormat Format() const { return m_format; }
    std::size_t ByteSize() const { return static_cast<std::size_t>(m_stride) * static_cast<std::size_t>(m_height); }

    // Locks the whole image in the requested format. A lock in the bitmap's own
    // format hands out the bitmap's bytes; another format hands out a converted
    // copy that is written back on unlock when the mode includes writing.
    Status LockBits(LockMode mode, PixelFormat format, BitmapData* data);
    Status UnlockBits(BitmapData* data);
    bool Locked() const { return m_locked; }

    // One pixel as A << 24 | R << 16 | G << 8 | B; fails outside the image.
    Status GetPixel(int x, int y, std::uint32_t* argb) const;
    Status SetPixel(int x, int y, std::uint32_t argb);

    // Rotations clockwise in quarter turns (0..3), 4..7 the same followed by a
    // left-right mirror.
    Status RotateFlip(int type);
    // The same turn written into another bitmap of the same format whose size
    // is the turned size (dst must not be src).
    static Status RotateFlipInto(const Bitmap& src, int type, Bitmap& dst);
    // Width and height after turning a w x h image by the type.
    static void RotatedSize(int type, int w, int h, int* rw, int* rh) {
        const bool quarter = (type & 1) != 0;
        *rw = quarter ? h : w;
        *rh = quarter ? w : h;
    }

    // Direct access for the platform's own operations (graphics, codecs).
    // Writable access counts as a change of the pixels (ContentVersion).
    std::uint8_t* Bits() {
        Touch();
        return m_bits;
    }
    const std::uint8_t* Bits() const { return m_bits; }

    // A number that stays the same while the pixels stay the same, for
    // caches of what was drawn from a bitmap: it moves on once the pixels
    // may have changed since it was last read (writable access to the bits,
    // a lock for writing, SetPixel, a turn, a swap). No two bitmaps share one.
    std::uint64_t ContentVersion() const;

    // Swaps the pixel memory of two bitmaps of identical size and format.
    static bool SwapBits(Bitmap& a, Bitmap& b);

private:
    Bitmap() = default;
    void Touch() { m_touched.store(true, std::memory_order_relaxed); }
    int m_width = 0;
    int m_height = 0;
    int m_stride = 0;
    PixelFormat m_format = PixelFormat::Argb32;
    std::uint8_t* m_bits = nullptr;
    bool m_locked = false;
    std::uint8_t* m_lockBuffer = nullptr;  // converted copy during a foreign-format lock
    LockMode m_lockMode = LockMode::Read;
    PixelFormat m_lockFormat = PixelFormat::Argb32;
    // Set by every writable access (from any thread of a parallel draw);
    // ContentVersion then draws a new version number.
    mutable std::atomic<bool> m_touched{true};
    mutable std::uint64_t m_version = 0;
};

}  // namespace orv::img
