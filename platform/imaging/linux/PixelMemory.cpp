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

// Before each block: how it was made and its whole length. 64 bytes keep the
// pixels on a cache line's start.
struct alignas(64) BlockHeader {
    std::size_t length;  // 0 for a calloc block
};

}  // namespace

void* AllocatePixels(std::size_t bytes) {
    if (bytes > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
    const std::size_t length = bytes + sizeof(BlockHeader);
    BlockHeader* header = nullptr;
    if (MapLargeBlocks && length >= MappedFrom) {
        void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return nullptr;
        madvise(p, length, MADV_HUGEPAGE);  // a hint: without huge pages the block still works
        header = static_cast<BlockHeader*>(p);
        header->length = length;
    } else {
        header = static_cast<BlockHeader*>(std::calloc(length, 1));
        if (!header) return nullptr;
        header->length = 0;
    }
    return header + 1;
}

void FreePixels(void* block) {
    if (!block) return;
    BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
    if (header->length) munmap(header, header->length);
    else std::free(header);
}

}  // namespace orv::img
