// Curved edge strokes: the set-up tasks of the media that paint along edges
// walk the edge map of BuildStrokeDetailMaps with a generator derived from
// CurvedEdgeStrokes, which follows 8-connected chains of edge pixels, keeps
// points at least one step apart, cuts the chains at sharp turns and hands
// each piece to the derived class to turn into CurveStrokes.
//
// Everything is in working-area pixels with 8-bit colours (the 16-bit
// pipeline too). The edge map, luminance field (Q15 grey), limit field and
// source image are borrowed, only read, and must outlive the generator. A
// generator belongs to one thread (PaintEdgeStrokes traces its pieces on the
// pool's free threads); its random state carries over between the strokes of
// one call.
#pragma once

#include <memory>
#include <vector>

#include "image/image.h"
#include "image/progress.h"
#include "image/random_generator.h"
#include "image/render_exception.h"
#include "paint/toolkit/bezier_stroke.h"
#include "paint/toolkit/color_variation.h"

template <typename T>
class CurvedEdgeStrokes {
 public:
  // Replaces out with the strokes of the whole edge map, each at least
  // minimumWidth wide and coloured by ColorStroke; an edge map without an
  // interior leaves out as it is. On abort, out holds the strokes so far,
  // uncoloured (none while the pieces are collected to be traced apart).
  void GenerateStrokes(std::vector<CurveStroke>& out, float size, AbortTester* abort, ProgressUpdateSink* sink,
                       float minimumWidth, int minimumPoints);

  // Appends the strokes of one piece of a chain; status 0, or -1 when the
  // piece gave none for want of a source.
  virtual void TraceStroke(int& status, std::vector<CurveStroke>& out, float size,
                           const std::vector<PointD>& piece) = 0;
  virtual void ColorStroke(CurveStroke& stroke) = 0;

  double stepFactor = 0.75;
  double step = 0.0;          // least distance between chain points, set per call
  double splitCosine = 0.0;   // a chain is cut where its turn's cosine exceeds it
  // Also keeps the pixel where the walk bends more than two pixels
  // away from the line to the last point, so that a loop smaller than a step
  // (a pupil's rim on an eyelid) is followed instead of cut across.
  bool keepTightTurns = false;
  // How many points of the piece TraceStroke is given were kept only for
  // turns; they shape the stroke but do not make it longer.
  size_t pieceTurnPoints = 0;
  const SingleChannelImage<unsigned char>& edgeMap;
  const SingleChannelImage<unsigned short>& luminance;
  const Image<T>& source;

 protected:
  CurvedEdgeStrokes(const SingleChannelImage<unsigned char>& edgeMap,
                    const SingleChannelImage<unsigned short>& luminance, const Image<T>& source);
  // Not virtual: generators are locals of the set-up tasks, never deleted
  // through the base.
  ~CurvedEdgeStrokes() = default;

  // A generator whose TraceStroke depends on nothing but the piece may say
  // so: the walk then only collects the pieces, and TracePieces turns them
  // into strokes afterwards, in the same order.
  virtual bool TracesPiecesApart() const { return false; }
  // Appends the strokes TraceStroke gives the pieces one by one, in order
  // (pieceTurnPoints is not set for them).
  virtual void TracePieces(const std::vector<std::vector<PointD>>& pieces, std::vector<CurveStroke>& out,
                           float size, AbortTester* abort);

 private:
  void TraceEdgeChain(std::vector<PointD>& chain, Point start);
  void KeepTightTurn(std::vector<PointD>& chain, PointD p);
  bool NextChainPixel(Point p, Point& next);
  bool FindChainContinuation(Point p, Point& next) const;
  bool HasOpenNeighbour(Point q) const;
  bool IsOpen(Point p, const Rect& within) const;
  void SplitAndTrace(std::vector<CurveStroke>& out, float size, int minimumPoints);
  // TraceStroke of piece_, or piece_ collected when traced apart.
  void HandOnPiece(int& status, std::vector<CurveStroke>& out, float size);

  std::unique_ptr<SingleChannelImage<unsigned char>> visited_;
  std::vector<PointD> chain_;
  std::vector<PointD> piece_;
  std::vector<PointD> walked_;         // the walk's pixels since the chain's last point
  PointD stepAnchor_;                  // the last point kept for the step
  std::vector<unsigned char> isTurn_;  // per chain point: kept only for a turn
  std::vector<std::vector<PointD>>* collected_ = nullptr;  // where pieces go when traced apart
};

// The generator of paint, impasto, pastel, colour pencil and watercolour:
// two strokes along every piece, one on each side of the edge, cut where the
// picture's colour under them changes.
template <typename T>
class PaintEdgeStrokes final : public CurvedEdgeStrokes<T> {
 public:
  PaintEdgeStrokes(const Image<T>& source, const SingleChannelImage<unsigned short>& luminance,
                   const SingleChannelImage<unsigned char>& edgeMap, const SingleChannelImage<float>& limitField,
                   double colorTolerance, double deviationFraction, double splitCosine, double segmentLimit,
                   double offsetFactor, double stepFactor, float colorVariation, int seed);

  void TraceStroke(int& status, std::vector<CurveStroke>& out, float size, const std::vector<PointD>& piece) override;
  // The source colour under the second control point, then one jitter.
  void ColorStroke(CurveStroke& stroke) override;

  double colorTolerance;     // fraction of full scale
  double deviationFraction;  // cut when 0.1 x deviating samples of a segment reach it
  double offsetFactor;       // the strokes lie 0.5 x offsetFactor x size from the edge
  double segmentLimit;       // whole segments a stroke may hold before it is cut
  ColorJitter jitter = JitterColor;

 private:
  bool TracesPiecesApart() const override { return true; }
  // Bands of pieces on the pool, each with scratch of its own.
  void TracePieces(const std::vector<std::vector<PointD>>& pieces, std::vector<CurveStroke>& out, float size,
                   AbortTester* abort) override;

  // What one trace works in.
  struct TraceScratch {
    std::vector<PointD> controlPoints;
    std::vector<PointD> strokePoints;
    CurveStroke stroke;
    PointD segment[4];
    PointD offsetSegment[4];
    PointD subSegment[4];
    TraceScratch();
  };

  void Trace(TraceScratch& scratch, int& status, std::vector<CurveStroke>& out, float size,
             const std::vector<PointD>& piece) const;
  void Emit(TraceScratch& scratch, std::vector<CurveStroke>& out, double width, double factor) const;
  Pixel<T> SourcePixelNear(PointD p) const;

  TraceScratch scratch_;
  const SingleChannelImage<float>& limitField_;
  Pixel<T> color_;
  float colorVariation_;
  int seed_;
  RandomGenerator random_;
};

// A chain of cubic segments through the points (3k + 1 control points for k
// segments), replacing controlPoints. One point gives a segment of length
// size across the luminance gradient; two follow the gradient's tangents
// where the field has them; more meet with collinear handles, and the last
// segment is symmetric about its chord.
void FitBezierToPolyline(const SingleChannelImage<unsigned short>& luminance, const std::vector<PointD>& points,
                         double size, std::vector<PointD>& controlPoints);

// Moves both end points outward by distance along the end segments, clamped
// into bounds; fewer than two points stay.
void ExtendPolylineEnds(std::vector<PointD>& points, double distance, const Rect& bounds);

// The segment moved sideways by distance: side 0 towards (-t.y, t.x) of its
// end tangents, side 1 the other way.
void OffsetBezierSegment(const PointD segment[4], double distance, int side, PointD out[4]);

// The piece from t0 to t1, with handles a third of its chord long that lean
// towards the chord between the ends.
void SubdivideBezierSegment(const PointD segment[4], double t0, double t1, PointD out[4]);
