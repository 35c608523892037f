#pragma once
// The font of the navigator's and the rotate controls' captions: Arial bold
// at a pixel size, or where Arial is not installed its metric-compatible
// stand-in, else the system's sans-serif.
#include <memory>

#include "platform/imaging/Drawing.h"

namespace orv::view {

std::unique_ptr<img::Font> WidgetFont(float emPixels);

}  // namespace orv::view
