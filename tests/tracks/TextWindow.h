#pragma once
// A control in a 400 x 300 headless window showing a white 322 x 242 image at
// zoom 1, so that the image is shown from window point (40, 30); the text
// track and small readers of the glyph pixels of the window and the image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/tracks/TrackWindow.h"
#include "tracks/TextTrack.h"

namespace orv::test {

// The smallest rectangle of pixels that pass the test; width 0 when none does.
template <class Test>
img::Rect Extent(int width, int height, const Test& test) {
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (!test(x, y)) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    if (right < 0) return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

class TextWindow : public TrackWindow {
protected:
    static constexpr std::uint32_t White = 0xFFFFFFFFu;
    // The brush's default colour 1, brown, as the window shows it.
    static constexpr std::uint32_t Brown = 0xA52A2Au;

    void SetUp() override {
        TrackWindow::SetUp();
        LoadPixels(control.Engine(), 322, 242, [](int, int) { return White; });
        control.Engine().CentreView();
        control.WindowProc(ui::WM_SIZE, 0, ui::MakeLParam(400, 300));
        text = dynamic_cast<CTextTrack*>(control.Track(14));
        ASSERT_NE(text, nullptr);
    }

    void Place(const std::string& s) {
        const Bstr b(s);
        ASSERT_EQ(c->DrawString(b.Get()), S_OK);
    }
    void FontSize(BYTE size) { ASSERT_EQ(c->put_FontSize(size), S_OK); }

    // The glyph pixels of a window frame: those inside the text's box, less
    // the two pixels of the striped frame along its edges, that are not the
    // white of the image.
    img::Rect WindowInk(const std::vector<std::uint32_t>& frame) const {
        const img::Rect inner{text->X + 2, text->Y + 2, text->W - 4, text->H - 4};
        return Extent(400, 300, [&](int x, int y) {
            return Inside(inner, x, y) && frame[static_cast<std::size_t>(y) * 400 + x] != 0xFFFFFFu;
        });
    }
    // The pixels of the current image that are not white.
    img::Rect ImageInk() const {
        const std::vector<std::uint32_t> px = AllPixels(control.Engine());
        const int w = control.Engine().CurrentWidth(), h = control.Engine().CurrentHeight();
        return Extent(w, h, [&](int x, int y) { return px[static_cast<std::size_t>(y) * w + x] != White; });
    }
    std::int32_t Steps() const { return control.Engine().Current + 1; }

    CTextTrack* text = nullptr;
};

}  // namespace orv::test
