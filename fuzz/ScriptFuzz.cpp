// Any text as a script statement against a control with a small image: the
// parser and the dispatch may reject it, never crash. Statements that would
// touch files are skipped, so the fuzzer cannot write around the machine.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "control/Tavlen.h"
#include "hosts/cli/Script.h"
#include "platform/com/ComPtr.h"
#include "platform/imaging/Bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    for (const char* risky : {"Save", "save", "SAVE", "@", ".render", "Load", "load", "LOAD"})
        if (text.find(risky) != std::string::npos) return 0;
    orv::img::Bitmap::SetPixelLimit(1u << 20);
    static std::FILE* sink = std::fopen("/dev/null", "w");
    auto control = orv::ComPtr<orv::ITavlen>::Adopt(orv::CTavlen::Create());
    control->NewImage(8, 8);
    orv::cli::ScriptRunner runner(control.Get(), sink);
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find('\n', start);
        runner.Run(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return 0;
}
