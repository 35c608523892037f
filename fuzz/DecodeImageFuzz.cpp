// Any bytes through the image decoders: a decoder may refuse them, never crash,
// hang or leak. Declared sizes are capped low so the fuzzer spends its time on
// the parsers, not on allocating.
#include <cstddef>
#include <cstdint>

#include "platform/imaging/Bitmap.h"
#include "platform/imaging/Codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orv::img::Bitmap::SetPixelLimit(1u << 22);
    if (auto image = orv::img::DecodeImage(data, size)) {
        // A decoded image is a whole ARGB32 bitmap.
        volatile std::uint8_t last = image->Bits()[image->ByteSize() - 1];
        (void)last;
    }
    return 0;
}
