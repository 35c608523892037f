// Any bytes as a packed DIB, the form the clipboard hands over.
#include <cstddef>
#include <cstdint>

#include "platform/imaging/Bitmap.h"
#include "platform/imaging/Codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orv::img::Bitmap::SetPixelLimit(1u << 22);
    if (auto image = orv::img::DecodeDib(data, size)) {
        volatile std::uint8_t last = image->Bits()[image->ByteSize() - 1];
        (void)last;
    }
    return 0;
}
