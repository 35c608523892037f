// The OpenCV side of the peer benchmark: each call on a Mat that wraps the
// photo's bytes, writing into a Mat the contender keeps (OpenCV reuses it
// when size and type match, so no run after the first allocates).
#include <cmath>
#include <cstring>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

#include "bench/peers/Peers.h"

namespace orv::peers {

namespace {

// Reads the Mat's own header after the call, so the size and channel count are those the call
// really produced. Three or four 8-bit channels are taken as BGR or BGRA, OpenCV's usual order.
// For other depths or channel counts Data becomes null, which Compare reports in words instead of
// reading pixels. An empty Mat has one channel and ends there too.
View ViewOf(const cv::Mat& m) {
    View v;
    v.Width = m.cols;
    v.Height = m.rows;
    v.Channels = m.channels();
    v.Layout = v.Channels == 4 ? Order::Bgra : Order::Bgr;
    v.Stride = m.step[0];
    v.Data = m.data;
    if (m.depth() != CV_8U || (v.Channels != 3 && v.Channels != 4)) v.Data = nullptr;  // not comparable
    return v;
}

template <class Op>
Contender Make(const Photo& p, std::string name, Op op) {
    // The Mat wraps p.Bgra without copying or owning it, so the photo must outlive the contender
    // and its vector must not reallocate. The const_cast is needed because the constructor takes a
    // mutable pointer; op receives the source as a const Mat.
    auto src = std::make_shared<cv::Mat>(p.Height, p.Width, CV_8UC4, const_cast<std::uint8_t*>(p.Bgra.data()));
    auto dst = std::make_shared<cv::Mat>();
    Contender c;
    c.Library = Side::OpenCv;
    c.Name = std::move(name);
    // Run and Result share dst through the shared_ptr, so copies of the contender still see the
    // same output image.
    c.Run = [src, dst, op] { op(*src, *dst); };
    c.Result = [dst] { return ViewOf(*dst); };
    return c;
}

cv::Mat FloatKernel(const Kernel& k) {
    cv::Mat m(k.Height, k.Width, CV_32F);
    // Weights are divided in double before narrowing to float, so the divisor is already in the
    // kernel and filter2D needs no scale: weight 1 with divisor 4 becomes 0.25.
    for (int y = 0; y < k.Height; ++y)
        for (int x = 0; x < k.Width; ++x)
            m.at<float>(y, x) = static_cast<float>(static_cast<double>(k.Weights[y * k.Width + x]) / k.Divisor);
    return m;
}

std::string Size(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

}  // namespace

void CvSetThreads(int threads) { cv::setNumThreads(threads); }

std::string CvDescription() {
    // The build information names the thread framework on a line of its own.
    const std::string info = cv::getBuildInformation();
    std::string framework = "unknown";
    const std::size_t at = info.find("Parallel framework:");
    if (at != std::string::npos) {
        // The label is 19 characters long, so the search for the value starts right after its
        // colon and skips the padding spaces; the value runs to the end of that line.
        std::size_t begin = info.find_first_not_of(' ', at + 19);
        framework = info.substr(begin, info.find('\n', begin) - begin);
    }
    return "OpenCV " + cv::getVersionString() + " (threads: " + framework + "; CPU: " + cv::getCPUFeaturesLine() + ")";
}

Contender CvMedianBlur(const Photo& p, int ksize) {
    return Make(p, "medianBlur " + std::to_string(ksize),
                [ksize](const cv::Mat& s, cv::Mat& d) { cv::medianBlur(s, d, ksize); });
}

Contender CvResize(const Photo& p, double scale, Resample how) {
    // The target size is truncated to whole pixels: 0.5 of 4000 x 3000 gives 2000 x 1500. If our
    // side arrives at another size, Compare reports the size instead of pixel differences.
    const int w = static_cast<int>(p.Width * scale), h = static_cast<int>(p.Height * scale);
    const int flag = how == Resample::Area ? cv::INTER_AREA : cv::INTER_LINEAR;
    return Make(p, how == Resample::Area ? "resize INTER_AREA" : "resize INTER_LINEAR",
                [w, h, flag](const cv::Mat& s, cv::Mat& d) { cv::resize(s, d, cv::Size(w, h), 0, 0, flag); });
}

Contender CvErode(const Photo& p, int radius) {
    const int n = 2 * radius + 1;
    // A radius r means a square of 2r + 1 pixels, so radius 4 gives 9 x 9. The element is built
    // here, outside the timed call.
    auto element = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(n, n));
    return Make(p, "erode " + Size(n, n), [element](const cv::Mat& s, cv::Mat& d) { cv::erode(s, d, element); });
}

Contender CvDilate(const Photo& p, int radius) {
    const int n = 2 * radius + 1;
    auto element = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(n, n));
    return Make(p, "dilate " + Size(n, n), [element](const cv::Mat& s, cv::Mat& d) { cv::dilate(s, d, element); });
}

Contender CvGrayAndBack(const Photo& p) {
    // The intermediate grey Mat is kept between runs, like the destination, so that its allocation
    // is not timed again.
    auto gray = std::make_shared<cv::Mat>();
    return Make(p, "cvtColor BGRA>GRAY>BGRA", [gray](const cv::Mat& s, cv::Mat& d) {
        cv::cvtColor(s, *gray, cv::COLOR_BGRA2GRAY);
        cv::cvtColor(*gray, d, cv::COLOR_GRAY2BGRA);
    });
}

Contender CvLut(const Photo& p, const Lut& lut) {
    cv::Mat table(1, 256, CV_8UC4);
    // Copies the 1024 bytes, so the lambda does not depend on the caller's vector; lut must hold
    // all 256 entries of four bytes.
    std::memcpy(table.data, lut.data(), 256 * 4);
    return Make(p, "LUT", [table](const cv::Mat& s, cv::Mat& d) { cv::LUT(s, table, d); });
}

Contender CvFilter2D(const Photo& p, const Kernel& k, const std::string& what) {
    cv::Mat kernel = FloatKernel(k);
    return Make(p, "filter2D " + what, [kernel](const cv::Mat& s, cv::Mat& d) {
        cv::filter2D(s, d, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
    });
}

Contender CvSobelX(const Photo& p) {
    return Make(p, "Sobel dx 3x3", [](const cv::Mat& s, cv::Mat& d) {
        // The 8-bit destination saturates, so negative slopes become 0 and those above 255 become
        // 255.
        cv::Sobel(s, d, CV_8U, 1, 0, 3, 1, 0, cv::BORDER_REPLICATE);
    });
}

Contender CvBlur(const Photo& p, int ksize) {
    return Make(p, "blur " + Size(ksize, ksize), [ksize](const cv::Mat& s, cv::Mat& d) {
        cv::blur(s, d, cv::Size(ksize, ksize), cv::Point(-1, -1), cv::BORDER_REPLICATE);
    });
}

Contender CvGaussianBlur(const Photo& p, int ksize) {
    return Make(p, "GaussianBlur " + Size(ksize, ksize), [ksize](const cv::Mat& s, cv::Mat& d) {
        cv::GaussianBlur(s, d, cv::Size(ksize, ksize), 0, 0, cv::BORDER_REPLICATE);
    });
}

Contender CvDecodePng(const Photo& p) {
    auto bytes = std::make_shared<cv::Mat>(1, static_cast<int>(p.Png.size()), CV_8U,
                                           const_cast<std::uint8_t*>(p.Png.data()));
    auto dst = std::make_shared<cv::Mat>();
    Contender c;
    c.Library = Side::OpenCv;
    c.Name = "imdecode";
    // Here the decoder returns a new Mat on every run, so its allocation is part of the timing.
    // IMREAD_UNCHANGED keeps an alpha channel if the PNG has one.
    c.Run = [bytes, dst] { *dst = cv::imdecode(*bytes, cv::IMREAD_UNCHANGED); };
    c.Result = [dst] { return ViewOf(*dst); };
    return c;
}

// The formula OpenCV applies when GaussianBlur gets sigma 0, as CvGaussianBlur passes it: size 9
// gives 0.3 * 3 + 0.8 = 1.7.
double GaussianSigma(int ksize) { return 0.3 * ((ksize - 1) * 0.5 - 1) + 0.8; }

}  // namespace orv::peers
