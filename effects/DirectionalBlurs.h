#pragma once
// Directional blurs: motion, zoom and radial.
#include <cstdint>

namespace orv {
class CImageEngine;
}

namespace orv::fx {

// The effects as the control calls them: each makes one history step on
// the engine's current image (none when there is no image or a parameter
// is out of range).
void BlurMotion(CImageEngine& e, std::int32_t nVal, std::int32_t direction);
void BlurZoom(CImageEngine& e, std::int32_t cx, std::int32_t cy, std::int32_t strength);
void BlurRadial(CImageEngine& e, std::int32_t cx, std::int32_t cy, std::int32_t angle);

}  // namespace orv::fx
