// The regions are held to the rectangle the image occupies in the window:
// every member that can change the image's size or the zoom hands them the
// new one.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/tracks/TrackWindow.h"
#include "tracks/RegionTracks.h"

namespace orv {
namespace {

class ImageFrame : public test::TrackWindow {
protected:
    ViewRect Held(LONG code) { return dynamic_cast<CRegionTrack&>(*control.Track(code)).Frame; }
};

TEST_F(ImageFrame, FollowsEveryChangeOfSizeOrZoom) {
    // A 200 x 100 image, so that turns and scales change the frame.
    test::LoadPixels(control.Engine(), 200, 100, [](int, int) { return 0xFF808080u; });
    std::vector<std::uint8_t> pixels(60 * 40 * 4, 0xFF);
    const std::vector<std::pair<std::string, std::function<HRESULT()>>> members = {
        {"NewImage", [&] { return c->NewImage(300, 120); }},
        {"RotateFlip", [&] { return c->RotateFlip(1); }},
        {"ScaleImage", [&] { return c->ScaleImage(0.5, 0.5); }},
        {"Undo", [&] { return c->Undo(); }},
        {"Redo", [&] { return c->Redo(); }},
        {"ZoomIn", [&] { return c->ZoomIn(); }},
        {"ZoomToFit", [&] { return c->ZoomToFit(); }},
        {"LoadFromImageArray",
         [&] {
             SafeArrayPtr a(SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(pixels.size())));
             std::memcpy(a.Get()->pvData, pixels.data(), pixels.size());
             SAFEARRAY* raw = a.Get();
             VARIANT_BOOL ok = VARIANT_FALSE;
             const HRESULT hr = c->LoadFromImageArray(&raw, 60, 40, &ok);
             return ok ? hr : E_FAIL;
         }},
    };
    for (const auto& [name, member] : members) {
        SCOPED_TRACE(name);
        const ViewRect before = control.Engine().ImageViewRect();
        ASSERT_EQ(member(), S_OK);
        const ViewRect now = control.Engine().ImageViewRect();
        EXPECT_NE(now, before) << "the member should change the frame";
        for (const LONG code : {17L, 18L, 19L}) EXPECT_EQ(Held(code), now) << code;
    }
}

}  // namespace
}  // namespace orv
