// Draws a test card through the control (a new image, then pixel edits that
// each make a history step), walks undo and redo once, and writes the result
// as a binary PAM file with alpha.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "control/Tavlen.h"
#include "platform/com/ComPtr.h"

using namespace orv;

static void ColourBars(std::uint32_t* px, int w, int h) {
    static const std::uint32_t bars[] = {0xFFFFFFFF, 0xFFFFFF00, 0xFF00FFFF, 0xFF00FF00,
                                         0xFFFF00FF, 0xFFFF0000, 0xFF0000FF, 0xFF000000};
    for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < w; ++x) px[y * w + x] = bars[x * 8 / w];
}

static void Gradients(std::uint32_t* px, int w, int h) {
    for (int y = h / 2; y < h; ++y) {
        const int band = (y - h / 2) * 4 / (h - h / 2);  // grey, red, green, blue ramps
        for (int x = 0; x < w; ++x) {
            const std::uint32_t v = static_cast<std::uint32_t>(x * 255 / (w - 1));
            const std::uint32_t c = band == 0 ? (v << 16 | v << 8 | v) : v << (8 * (3 - band));
            px[y * w + x] = 0xFF000000u | c;
        }
    }
}

int main(int argc, char** argv) {
    const char* out = argc > 1 ? argv[1] : "testcard.pam";
    auto control = ComPtr<ITavlen>::Adopt(CTavlen::Create());
    auto* tavlen = static_cast<CTavlen*>(control.Get());
    control->NewImage(640, 480);
    CImageEngine& engine = tavlen->Engine();
    engine.RunInPlace(ColourBars);
    engine.RunInPlace(Gradients);

    VARIANT_BOOL canUndo = VARIANT_FALSE, canRedo = VARIANT_FALSE;
    control->Undo();
    control->get_RedoEnable(&canRedo);
    control->Redo();
    control->get_UndoEnable(&canUndo);
    if (!canUndo || !canRedo) {
        std::fprintf(stderr, "testcard: the history did not round-trip\n");
        return 1;
    }

    LONG w = 0, h = 0;
    control->get_ImageWidth(&w);
    control->get_ImageHeight(&h);
    const std::vector<std::uint8_t> bytes = engine.ImageBytes();
    if (bytes.size() != static_cast<std::size_t>(w) * h * 4) {
        std::fprintf(stderr, "testcard: no image\n");
        return 1;
    }
    FILE* f = std::fopen(out, "wb");
    if (!f) {
        std::perror(out);
        return 1;
    }
    std::fprintf(f, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n", w, h);
    std::vector<std::uint8_t> rgba(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        rgba[i] = bytes[i + 2];
        rgba[i + 1] = bytes[i + 1];
        rgba[i + 2] = bytes[i];
        rgba[i + 3] = bytes[i + 3];
    }
    const bool ok = std::fwrite(rgba.data(), 1, rgba.size(), f) == rgba.size();
    if (std::fclose(f) != 0 || !ok) {
        std::fprintf(stderr, "testcard: could not write %s\n", out);
        return 1;
    }
    std::printf("wrote %s (%d x %d)\n", out, w, h);
    return 0;
}
