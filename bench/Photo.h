#pragma once
// The 12-megapixel photo-like image every benchmark edits.
#include "engine/ImageEngine.h"

namespace orv::bench {

constexpr int Width = 4000, Height = 3000;

// Smooth colour gradients, fine grain, hard-edged blocks and a few bright
// highlights (about 8 % of the pixels have every channel at 200 or more), so
// tables, branches and Glow's bright-pixel test see photograph-like data.
// Every history slot is filled, as in a long editing session.
void LoadPhoto(CImageEngine& e);

}  // namespace orv::bench
