#pragma once
// The turn of the rotate tool: the transform that shows the image turned by
// an angle inside its own rectangle, enlarged just enough to cover it again,
// used both by the preview on screen and by the rotation for good.
#include "engine/ImageEngine.h"
#include "platform/imaging/Drawing.h"

namespace orv {

// The world transform for the image rectangle r and the angle in degrees
// (clockwise on screen): the rotation about the centre of r, then the scaling
// about that centre that makes the turned image cover r again.
img::Matrix RotatedPreviewTransform(const ViewRect& r, float angle);

}  // namespace orv
