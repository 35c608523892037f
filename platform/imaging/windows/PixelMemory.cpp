// Pixel memory on Windows: calloc, whose large blocks are fresh zero pages.
#include "platform/imaging/PixelMemory.h"

#include <cstdlib>

namespace orv::img {

void* AllocatePixels(std::size_t bytes) { return std::calloc(bytes ? bytes : 1, 1); }

void FreePixels(void* block) { std::free(block); }

}  // namespace orv::img
