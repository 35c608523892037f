// The image in the view at zooms other than 1, against the reference
// stretched draw into a buffer cleared with the same colour: the pixels of
// ImageViewRect that lie in the window, byte for byte, at each instruction
// set and with one thread and many.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/crt/Simd.h"
#include "platform/imaging/Parallel.h"
#include "tests/TestSupport.h"
#include "tests/platform/StretchedDrawReference.h"
#include "view/ViewRender.h"

namespace orv {
namespace {

constexpr std::uint32_t Background = 0xFF00008Bu;

std::unique_ptr<img::Bitmap> Cleared(int w, int h) {
    std::unique_ptr<img::Bitmap> b = img::Bitmap::Create(w, h, img::PixelFormat::Rgb24);
    img::Graphics(b.get()).Clear(Background);
    return b;
}

// The bytes of the part of r inside the buffer, row by row.
std::vector<std::uint8_t> Region(const img::Bitmap& b, const ViewRect& r) {
    std::vector<std::uint8_t> out;
    const int x0 = std::max(r.Left, 0), x1 = std::min(r.Left + r.Width, b.Width());
    const int y0 = std::max(r.Top, 0), y1 = std::min(r.Top + r.Height, b.Height());
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* row = b.Bits() + static_cast<std::size_t>(y) * b.Stride();
        out.insert(out.end(), row + 3 * x0, row + 3 * x1);
    }
    return out;
}

TEST(ZoomedView, TheImageIsTheReferenceStretchedDraw) {
    const int w = 301, h = 203, cw = 240, ch = 160;
    std::mt19937 rng(7);
    std::vector<std::uint32_t> photo(static_cast<std::size_t>(w) * h), cutout(photo.size());
    for (std::uint32_t& p : photo) p = rng() | 0xFF000000u;
    for (std::uint32_t& p : cutout) p = rng() & (rng() % 5 ? 0xFFFFFFFFu : 0x00FFFFFFu);  // some pixels not there at all
    for (const auto& pixels : {photo, cutout})
    for (const double zoom : {0.5, 2.0, 0.37, 1.1, 0.7513148009015777, 8.0}) {
        CImageEngine e;
        e.SetViewSize(cw, ch);
        test::LoadAnySize(e, w, h, pixels);
        e.SetZoom(zoom);
        const ViewRect r = e.ImageViewRect();
        const std::unique_ptr<img::Bitmap> want = Cleared(cw, ch);
        test::ReferenceStretchedDraw(*e.CurrentImage(), img::Rect{r.Left, r.Top, r.Width, r.Height}, *want,
                                     img::Rect{0, 0, cw, ch});
        for (const simd::Level level : {simd::Level::Base, simd::Level::Avx2, simd::Level::Avx512})
            for (const int threads : {1, 0}) {
                const simd::ScopedLevel cap(level);
                const img::ScopedMaxThreads threadCap(threads);
                const std::unique_ptr<img::Bitmap> got = Cleared(cw, ch);
                img::Graphics g(got.get());
                view::RenderImage(e, g);
                ASSERT_EQ(Region(*got, r), Region(*want, r))
                    << "zoom " << zoom << ", level " << static_cast<int>(level) << ", threads " << threads;
            }
    }
}

}  // namespace
}  // namespace orv
