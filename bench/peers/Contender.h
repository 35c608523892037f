#pragma once
// One timed call of the peer benchmark: ours or a peer library's, with the
// image it made, so that the results of the same row can be set side by side.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orv::peers {

// The channel order of an image a contender hands back.
enum class Order { Bgra, Bgr, Rgba, Rgb };

// A read-only look at pixels of 8-bit channels, rows top first.
struct View {
    int Width = 0, Height = 0;
    int Channels = 4;
    Order Layout = Order::Bgra;
    std::size_t Stride = 0;  // bytes from one row to the next
    const std::uint8_t* Data = nullptr;
};

enum class Side { Ours, OpenCv, Vips };

struct Contender {
    Side Library = Side::Ours;
    std::string Name;                 // the call as the table names it
    std::function<void()> Run;        // the timed call
    std::function<View()> Result;     // the image of the last Run (valid until the next)
    std::function<void()> After = [] {};  // untimed, after every Run (our undo)
    std::string Failure;              // set when the call could not be made at all
    bool SameArithmetic = false;      // must give our pixels exactly (else it is another filter)
};

// The photo as the peers get it: BGRA, 8 bits a channel, packed rows.
struct Photo {
    int Width = 0, Height = 0;
    std::vector<std::uint8_t> Bgra;
    std::vector<std::uint8_t> Png;  // the same pixels, written once by our encoder
};

// A lookup table per channel: entry 4 v + c is what value v of channel c
// (B, G, R, A) becomes.
using Lut = std::vector<std::uint8_t>;

enum class Resample { Area, Linear };

// A kernel of Width x Height weights in row order (rows top to bottom, as the
// image sees it), and what the weighted sum is divided by (1: nothing).
struct Kernel {
    int Width = 0, Height = 0;
    std::vector<int> Weights;
    int Divisor = 1;
};

}  // namespace orv::peers
