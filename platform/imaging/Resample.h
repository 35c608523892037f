#pragma once
// The stretched draw of an image over a rectangle: a triangle filter that
// interpolates when enlarging and, widened by the factor, averages the covered
// area when shrinking, on premultiplied colours, edges clamped; vertical pass
// first, then horizontal, in single precision.
//
// The work is separable and done once per output row and column: the taps of
// every output column and row are made once, each output row sums its source
// rows into one row of the visible source span, and that row is filtered
// across. When every weight is a small power-of-two fraction (factors such as
// 1/2, 2 and 4) and the rows are opaque, every single-precision step of the
// filter is exact, so the same sums are made in 16-bit integers instead; the
// bytes are the same either way. Rows are shared out over the cores and the
// inner loops are vector code (platform/crt/Simd.h).
#include "platform/imaging/Bitmap.h"
#include "platform/imaging/Drawing.h"

namespace orv::img {

// Draws image stretched over dest into the device rectangle area of target
// (area lies inside dest and inside target): source-over on ARGB32, over the
// opaque pixels of RGB24. Exhausted memory throws std::bad_alloc.
void DrawStretched(const Bitmap& image, const Rect& dest, const Rect& area, Bitmap& target);

// Writes every pixel of target (ARGB32) with image stretched over the whole of
// it: the pixels a stretched draw into a transparent bitmap gives, without
// clearing first, an image of the same size copied with its see-through
// pixels cleared. The memory for the work is taken before target is touched
// (std::bad_alloc then, target unchanged); once writing has begun it cannot
// fail, so target may hold pixels that must never be left half-made.
void ResampleInto(const Bitmap& image, Bitmap& target);

}  // namespace orv::img
