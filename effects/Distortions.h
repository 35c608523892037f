#pragma once
// Distortions: twirl, mosaic and diffuse.
#include <cstdint>

namespace orv {
class CImageEngine;
}

namespace orv::fx {

// The effects as the control calls them: each makes one history step on
// the engine's current image (none when there is no image or a parameter
// is out of range).
void Twirl(CImageEngine& e, std::int32_t nVal);
void Mosaic(CImageEngine& e, std::int32_t nType, std::int32_t nVal);
void Diffuse(CImageEngine& e, std::int32_t nVal);

}  // namespace orv::fx
