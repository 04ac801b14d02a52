// How much narrower a stroke is drawn where the picture is busy, shared by
// the watercolour strokes and the fill strokes of the textured-brush media.
// Busy is where detail-map lines crowd about a seed (a summed-area count), or
// where the blur that steadies the strokes took a small feature away (the
// unblurred picture differs from the blurred colour image). A narrowed stroke
// takes the unblurred colour in proportion to its narrowing and is laid again
// as often as it fits into the full width, so a feature is not left as pale
// dabs. All images are 8-bit in both depths. Single-threaded, but for the
// count table, which is built on the pool.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "image/image.h"

// The narrowest a stroke gets, as a share of the brush size.
inline constexpr double kDetailSmallest = 0.5;

// The factor of the stroke size for detailPixels detail-map pixels in the
// square of half-side radius about the seed: 1 up to kDetailCrossings edge
// lines across it, then falling, never below kDetailSmallest.
inline constexpr double kDetailCrossings = 1.5;
float DetailCrowdScale(int64_t detailPixels, int radius);

// The factor of the stroke size for a colour distance (8-bit units, root of
// the mean square over the colours) between the unblurred picture and the
// colour image at the seed: 1 up to the range's from, then falling as its
// inverse, never below the range's smallest. A medium may narrow from less
// and further than the shared range.
inline constexpr double kLostDetailFrom = 20.0;
struct LostDetailRange {
  double from = kLostDetailFrom;
  double smallest = kDetailSmallest;
};
float LostDetailScale(double difference, const LostDetailRange& range = {});

// Colour distance as LostDetailScale takes it (up to three colours) between
// the two images at p, which both must hold.
double LostDetail(const Image<unsigned char>& colour, const Image<unsigned char>& sharp, Point p);

// Whether sharp can stand for colour's unblurred twin: same layout, covering
// colour's rectangle.
bool SharpMatches(const Image<unsigned char>* sharp, const Image<unsigned char>& colour);

// The working image premultiplied over colour's rectangle and in its format:
// the twin of a colour image that is the premultiplied working image blurred.
// Without alpha it is a view of working, so it must not outlive it.
Image<unsigned char> UnblurredTwin(const Image<unsigned char>& working, const Image<unsigned char>& colour);

// The share of the unblurred colour a stroke narrowed by scale takes: 0 at
// full width, 1 at kDetailSmallest.
double SharpColorShare(float scale);

// Moves the first colours colour channels of a stroke's colour toward the
// unblurred colour at sharp by the share of scale, never past it and, being
// premultiplied, never above the colour's alpha.
void TakeSharpColor(Pixel<unsigned char>& color, const unsigned char* sharp, float scale, int colours);

// How often a narrowed stroke of width is laid for a brush of size: as often
// as it fits into the size, one to three times.
int DetailLayers(double size, double width);

// Counts of detail-map pixels (any non-zero value) in every rectangle of the
// map, from a summed-area table with one extra row and column. Without a map
// every count is 0.
class DetailCounts {
 public:
  explicit DetailCounts(const SingleChannelImage<unsigned char>* map);
  // Detail pixels in the square of half-side radius about p, clipped to the
  // map.
  int64_t Around(Point p, int radius) const;

 private:
  Rect rect;
  int64_t stride = 0;
  std::unique_ptr<int32_t[]> sums;  // none without a map
};

// The narrowing of a stroke for a brush of size seeded at p: the smaller of
// the crowding within half the size and, when sharp is given, the lost
// detail between colour and sharp (over the lost detail's range). p must
// lie in colour (and sharp).
float DetailNarrowing(const DetailCounts& details, const Image<unsigned char>& colour,
                      const Image<unsigned char>* sharp, Point p, double size, const LostDetailRange& range = {});
