// orvanta-effect-times [THREADS]: the time of a set of members on the
// 4000 x 3000 photo, built for both systems from the same source, so the
// Windows build under Wine can be set beside the Linux build on one
// machine. Each member runs through ITavlen with its history step; the best
// of five runs is printed, in milliseconds. THREADS caps the row loops (0,
// the default, uses every core).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/Photo.h"
#include "control/Tavlen.h"
#include "platform/com/ComPtr.h"
#include "platform/imaging/Parallel.h"

using namespace orv;

int main(int argc, char** argv) {
    const int threads = argc > 1 ? std::atoi(argv[1]) : 0;
    img::ScopedMaxThreads cap(threads);
    ComPtr<ITavlen> c = ComPtr<ITavlen>::Adopt(CTavlen::Create());
    if (!c) return 1;
    CTavlen& control = *static_cast<CTavlen*>(c.Get());
    bench::LoadPhoto(control.Engine());

    const std::vector<std::pair<const char*, std::function<void()>>> members = {
        {"Invert", [&] { c->Invert(); }},
        {"Brightness 20 20 20", [&] { c->Brightness(20, 20, 20); }},
        {"Gamma 1.4", [&] { c->Gamma(1.4); }},
        {"Desaturate", [&] { c->Desaturate(); }},
        {"Autolevels", [&] { c->Autolevels(); }},
        {"Blur 4", [&] { c->Blur(4); }},
        {"GaussianBlur 4 1", [&] { c->GaussianBlur(4, 1); }},
        {"Median 1", [&] { c->Median(1); }},
        {"Median 2", [&] { c->Median(2); }},
        {"Minimal 2", [&] { c->Minimal(2); }},
        {"Sharpen", [&] { c->Sharpen(); }},
        {"Sobel 0", [&] { c->Sobel(0); }},
        {"BlurMotion 8 45", [&] { c->BlurMotion(8, 45); }},
        {"Twirl 90", [&] { c->Twirl(90); }},
        {"Glow 200 8 5", [&] { c->Glow(200, 8, 5); }},
        {"ScaleImage 0.5 0.5", [&] { c->ScaleImage(0.5, 0.5); }},
    };
    std::printf("%-22s %10s\n", "member", "best ms");
    for (const auto& [name, run] : members) {
        double best = 1e300;
        for (int i = 0; i < 5; ++i) {
            const auto start = std::chrono::steady_clock::now();
            run();
            const auto end = std::chrono::steady_clock::now();
            best = std::min(best, std::chrono::duration<double, std::milli>(end - start).count());
            c->Undo();  // the same photo for every run
        }
        std::printf("%-22s %10.1f\n", name, best);
    }
    return 0;
}
