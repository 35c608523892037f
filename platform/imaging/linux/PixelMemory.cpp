// Pixel memory on Linux. Blocks of a few megabytes and more are mapped on
// their own and asked to be backed by transparent huge pages: writing a new
// 48 MB image then takes a few hundred page faults instead of some twelve
// thousand, which makes a first write into it about five times faster.
// Smaller blocks come from calloc. Under AddressSanitizer everything comes
// from calloc, so the sanitizer sees every block's bounds.
#include "platform/imaging/PixelMemory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace orv::img {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool MapLargeBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool MapLargeBlocks = false;
#else
constexpr bool MapLargeBlocks = true;
#endif
#else
constexpr bool MapLargeBlocks = true;
#endif

constexpr std::size_t MappedFrom = std::size_t{4} << 20;

// Before each block, 64 bytes (so the pixels keep the alignment of what is
// under them) whose first holds its whole length when it was mapped, 0 when it
// came from calloc.
constexpr std::size_t HeaderBytes = 64;

}  // namespace

void* AllocatePixels(std::size_t bytes) {
    if (bytes > SIZE_MAX - HeaderBytes) return nullptr;
    std::size_t length = bytes + HeaderBytes;
    char* block = nullptr;
    if (MapLargeBlocks && length >= MappedFrom) {
        void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return nullptr;
        madvise(p, length, MADV_HUGEPAGE);  // a hint: without huge pages the block still works
        block = static_cast<char*>(p);
    } else {
        block = static_cast<char*>(std::calloc(length, 1));
        if (!block) return nullptr;
        length = 0;
    }
    std::memcpy(block, &length, sizeof length);
    return block + HeaderBytes;
}

void FreePixels(void* pixels) {
    if (!pixels) return;
    char* block = static_cast<char*>(pixels) - HeaderBytes;
    std::size_t length = 0;
    std::memcpy(&length, block, sizeof length);
    if (length) munmap(block, length);
    else std::free(block);
}

}  // namespace orv::img
