// GaussianBlur: an in-place Gaussian filter over an 8-bit image, for the
// soft shadows the preview and the batch strip draw round their pictures.
//
// Every one of the image's total channels is filtered on its own. Sigmas
// below 0.01 change nothing; below 0.5 a direct 5 x 5 kernel runs, which
// leaves transparent pixels and every alpha value as they are; from 0.5 on
// a recursive Young-van Vliet filter runs rows then columns, at a fixed cost
// per sample whatever the sigma, and skips images under 4 pixels on a side.
// extendEdges pads each line with its own edge samples; otherwise the image
// fades towards zero at its borders. No shared state and no Qt: any thread,
// one image at a time.
#pragma once

#include <cstddef>
#include <vector>

#include "image/image.h"
#include "image/kw_result.h"

enum class GaussianBlurPath { kUnchanged, kDirect, kRecursive };

// Which of the filters GaussianBlur runs for this sigma.
GaussianBlurPath GaussianBlurPathFor(double sigma);

// The recursive filter's coefficients for one sigma (the 1995 published
// fit: q from sigma, then the polynomial b's and the gain B).
struct RecursiveGaussianCoefficients {
  double q = 0.0;
  double b0 = 0.0;
  double b1 = 0.0;
  double b2 = 0.0;
  double b3 = 0.0;
  double B = 0.0;

  static RecursiveGaussianCoefficients ForSigma(double sigma);
};

// Pad samples on each side of a line: wider with extendEdges, so the padding
// settles to the edge value before the line starts.
int RecursiveGaussianMargin(double sigma, bool extendEdges);

// One line of the recursive filter at a time, over strided 8-bit samples.
// Holds the two working lines, allocated once (std::bad_alloc) and reused.
class RecursiveGaussianLine {
 public:
  RecursiveGaussianLine(double sigma, bool extendEdges, int longestLine);

  // Filters count samples from first, step samples apart; the result is
  // rounded and clamped to 0..255.
  void Filter(unsigned char* first, ptrdiff_t step, int count);

  const RecursiveGaussianCoefficients& Coefficients() const { return coefficients_; }
  int Margin() const { return margin_; }

 private:
  RecursiveGaussianCoefficients coefficients_;
  int margin_;
  bool extendEdges_;
  std::vector<double> forward_;
  std::vector<double> backward_;
};

// Filters the image in place and reports progress over [progressFrom,
// progressTo] of the sink (may be null). 0 when done or when nothing had to
// be done, 1 when the direct path was aborted; the recursive path throws
// RenderAbortException instead. abort may be null (never aborts).
KWResult GaussianBlur(Image<unsigned char>& image, double sigma, AbortTester* abort,
                      bool extendEdges, ProgressUpdateSink* progress, double progressFrom,
                      double progressTo);

// The 5 x 5 kernel path GaussianBlur takes below sigma 0.5; any image size.
KWResult GaussianBlurDirect(Image<unsigned char>& image, double sigma, AbortTester* abort,
                            bool extendEdges, ProgressUpdateSink* progress, double progressFrom,
                            double progressTo);
