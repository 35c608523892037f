#pragma once
// Automatic corrections: level stretches measured on the image itself.
#include <cstdint>

namespace orv {
class CImageEngine;
}

namespace orv::fx {

// The effects as the control calls them: each makes one history step on
// the engine's current image (none when there is no image or a parameter
// is out of range).
void Autocolor(CImageEngine& e);
void Autocontrast(CImageEngine& e);
void Autolevels(CImageEngine& e);

}  // namespace orv::fx
