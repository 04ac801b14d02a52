// K-means colour segmenter of the comics and stylize media.
//
// A set-up task trains one segmenter on the 8-bit working image (k-means of
// its colours in Lab); tile tasks then call Segment on their own tiles at the
// same time: every pixel takes the lightness of its nearest cluster centre
// (or black below blackLevel) and keeps its own hue and chroma.
//
// Conventions:
// - T is the tile's sample type (unsigned char 0..255, unsigned short
//   0..32768); the training image is always 8-bit (TrainT = unsigned char).
// - Images need at least three colour samples (RenderException otherwise),
//   read as R, G, B from the first colour sample, which follows alpha when
//   alpha comes first. A pixel of alpha 0 gets label 0 and is never counted.
// - Labels are 8-bit, so clusterCount is held to 2..256.
// - Never starts threads; Train runs its passes in bands on the pool
//   (ForEachRowBand) with the results of one walk. Abort and progress may be
//   null. Abort leaves by RenderAbortException, out of memory by std::bad_alloc.
#pragma once

#include <vector>

#include "image/image.h"
#include "image/kw_result.h"

template <typename T, typename TrainT>
class Segmenter {
 public:
  static constexpr int kMinClusters = 2;
  static constexpr int kMaxClusters = 256;

  Segmenter(int iterationLimit, int changeThreshold, const Rect& sampleRect)
      : iterationLimit(iterationLimit), changeThreshold(changeThreshold), sampleRect(sampleRect) {}

  // Stores blackLevel (amount clamped to 0..1, times full scale), seed and
  // the clamped clusterCount, then clusters the image's colours afresh.
  // Progress goes into [0.2, 0.4].
  KWResult Train(const Image<TrainT>& image, int clusterCount, double amount, int seed, AbortTester* abort,
                 ProgressUpdateSink* progress);

  // Rewrites the tile's lightness in place; reads the segmenter only, so
  // tiles may call it at once. Progress goes into [0.7, 1.0]. Without
  // centres (untrained, or trained on an empty image) the tile is left alone.
  KWResult Segment(Image<T>& tile, AbortTester* abort, ProgressUpdateSink* progress) const;

  // The steps of Segment, for callers that need the labels themselves.
  // Label: the nearest centre of every tile pixel, on samples reduced to 8 bits.
  SingleChannelImage<unsigned char> Label(const Image<T>& tile, AbortTester* abort) const;
  // In place, inside the outer ring: a label shared by at most 2 of its 8
  // neighbours takes the last differing neighbour (up-left .. down-right).
  static void CleanUpLabels(SingleChannelImage<unsigned char>& labels, AbortTester* abort);

  int32_t iterationLimit;             // most clustering passes
  int32_t changeThreshold;            // another pass only while a pass changed more labels than this
  Rect sampleRect;                    // where the initial centres are drawn; empty means the training image
  std::vector<Pixel<float>> centres;  // (L, a, b)
  T blackLevel = 0;                   // grey level below which a pixel turns black
  int32_t clusterCount = kMinClusters;
  int32_t seed = 0;

 private:
  struct LabPlanes;

  void Cluster(const Image<TrainT>& image, const LabPlanes& lab, SingleChannelImage<unsigned char>& labels,
               AbortTester* abort, ProgressUpdateSink* progress);
  void ApplyLightness(Image<T>& tile, const SingleChannelImage<unsigned char>& labels, AbortTester* abort,
                      ProgressUpdateSink* progress) const;
};

extern template class Segmenter<unsigned char, unsigned char>;
extern template class Segmenter<unsigned short, unsigned char>;
