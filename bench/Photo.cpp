// The photo-like test image of the benchmarks.
#include "bench/Photo.h"

#include <cmath>
#include <cstdint>

namespace orv::bench {

void LoadPhoto(CImageEngine& e) {
    e.NewImage(Width, Height);
    e.LockPixels();
    auto* px = reinterpret_cast<std::uint32_t*>(e.Pixels);
    std::uint32_t noise = 12345;
    const double spots[][3] = {{800, 600, 450}, {2600, 900, 650}, {3400, 2300, 400}, {1500, 2200, 350}};
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int grain = static_cast<int>(noise >> 28) - 8;
            double r = 120 + 70 * std::sin(x / 410.0) * std::cos(y / 330.0);
            double g = 110 + 60 * std::cos(x / 270.0 + y / 520.0);
            double b = 100 + 80 * std::sin((x + y) / 640.0);
            if ((x / 400 + y / 300) % 5 == 0) r = 255 - r, b /= 2;
            for (const auto& s : spots) {
                const double d = std::hypot(x - s[0], y - s[1]);
                if (d < s[2]) {
                    const double k = 1.0 - d / s[2];
                    r += 330 * k;
                    g += 320 * k;
                    b += 310 * k;
                }
            }
            auto ch = [grain](double v) {
                const int c = static_cast<int>(v) + grain;
                return static_cast<std::uint32_t>(c < 0 ? 0 : c > 255 ? 255 : c);
            };
            px[static_cast<std::size_t>(y) * Width + x] = 0xFF000000u | ch(r) << 16 | ch(g) << 8 | ch(b);
        }
    e.UnlockPixels();
    for (int i = 0; i < CImageEngine::HistorySize; ++i) e.PushHistory();
}

}  // namespace orv::bench
