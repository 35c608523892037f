#pragma once
// The peers' calls, each wrapped as a contender on the photo: OpenCV
// (OpenCvPeer.cpp) and libvips (VipsPeer.cpp). The photo must outlive them.
// Every contender writes into an output image of its own that it keeps from
// one run to the next, as a caller that repeats an operation would.
#include <string>

#include "bench/peers/Contender.h"

namespace orv::peers {

// ------------------------------------------------------------------ OpenCV
void CvSetThreads(int threads);
std::string CvDescription();

Contender CvMedianBlur(const Photo& p, int ksize);
Contender CvResize(const Photo& p, double scale, Resample how);
Contender CvErode(const Photo& p, int radius);   // (2 radius + 1)^2 rectangle
Contender CvDilate(const Photo& p, int radius);
Contender CvGrayAndBack(const Photo& p);         // cvtColor BGRA -> GRAY -> BGRA
Contender CvLut(const Photo& p, const Lut& lut);
Contender CvFilter2D(const Photo& p, const Kernel& k, const std::string& what);
Contender CvSobelX(const Photo& p);              // d/dx, 3 x 3, saturated to 0..255
Contender CvBlur(const Photo& p, int ksize);
Contender CvGaussianBlur(const Photo& p, int ksize);  // sigma from the window, as OpenCV picks it
Contender CvDecodePng(const Photo& p);

// ------------------------------------------------------------------ libvips
// Starts libvips (once, before any other call) with its operation cache off,
// so that every run computes.
bool VipsStart(const char* argv0);
void VipsStop();
void VipsSetThreads(int threads);
std::string VipsDescription();

Contender VipsMedian(const Photo& p, int size);
Contender VipsRank(const Photo& p, int size, bool maximum);  // index 0 or size^2 - 1
Contender VipsShrink(const Photo& p, double factor);
Contender VipsReduce(const Photo& p, double factor);            // linear kernel
Contender VipsResize(const Photo& p, double scale);          // its default kernel
Contender VipsRecomb(const Photo& p, const double (&weights)[3]);  // weights of B, G, R into all three
Contender VipsMapLut(const Photo& p, const Lut& lut);
Contender VipsConvi(const Photo& p, const Kernel& k, const std::string& what);
Contender VipsConvsep(const Photo& p, int size);             // a box of size taps, both ways
Contender VipsGaussBlur(const Photo& p, int ksize);          // the window OpenCV's has
Contender VipsDecodePng(const Photo& p);

// The sigma OpenCV gives a Gaussian of ksize taps when none is asked for.
double GaussianSigma(int ksize);

}  // namespace orv::peers
