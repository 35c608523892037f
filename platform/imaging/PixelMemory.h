#pragma once
// The memory of bitmaps' pixels: zeroed blocks that cost nothing until they
// are written. Each backend decides how it asks the system for them.
#include <cstddef>

namespace orv::img {

// A zeroed block of bytes, or null when there is no memory for it.
void* AllocatePixels(std::size_t bytes);
// Frees a block of AllocatePixels (null is ignored).
void FreePixels(void* block);

}  // namespace orv::img
