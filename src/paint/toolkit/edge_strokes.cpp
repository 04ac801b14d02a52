/*
 * Turns the lines of an edge map into brush strokes running along both sides of them.
 * GenerateStrokes scans the map, walks each unvisited line into a chain of spaced points, cuts the
 * chain at sharp turns and hands the pieces to a tracer, either at once or gathered until the scan
 * is over. PaintEdgeStrokes fits a Bezier curve to a piece, offsets it to each side and cuts it
 * where the source colour drifts. Colours come last, in one pass over the strokes, because the
 * jitter draws from one random generator.
 */
#include "paint/toolkit/edge_strokes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <memory>

#include "image/parallel_rows.h"
#include "paint/toolkit/color_variation.h"

namespace {

// Pieces one trace list holds when they are traced apart: a piece costs a
// curve fit and some forty colour reads.
constexpr size_t kPiecesPerRun = 256;

PointD Sub(PointD a, PointD b) { return PointD{a.x - b.x, a.y - b.y}; }
PointD Add(PointD a, PointD b) { return PointD{a.x + b.x, a.y + b.y}; }
PointD Mul(PointD a, double s) { return PointD{a.x * s, a.y * s}; }
double Dot(PointD a, PointD b) { return a.x * b.x + a.y * b.y; }
double Cross(PointD a, PointD b) { return a.x * b.y - a.y * b.x; }
double Length(PointD a) { return std::sqrt(a.x * a.x + a.y * a.y); }

PointD UnitOrX(PointD a) {
  const double l = Length(a);
  return l >= 1e-10 ? PointD{a.x / l, a.y / l} : PointD{1.0, 0.0};
}

PointD Third(PointD from, PointD to) { return Add(from, Mul(Sub(to, from), 1.0 / 3.0)); }
PointD TwoThirds(PointD from, PointD to) { return Add(from, Mul(Sub(to, from), 2.0 / 3.0)); }

PointD Cubic(const PointD q[4], double s) {
  const double r = 1.0 - s;
  const double b0 = r * r * r, b1 = 3.0 * s * r * r, b2 = 3.0 * s * s * r, b3 = s * s * s;
  return PointD{b0 * q[0].x + b1 * q[1].x + b2 * q[2].x + b3 * q[3].x,
                b0 * q[0].y + b1 * q[1].y + b2 * q[2].y + b3 * q[3].y};
}

// A whole coordinate as int, held inside [lo, hi]; NaN goes to lo. Keeps
// far-off or broken geometry from an undefined conversion.
int HeldCoordinate(double v, int lo, int hi) {
  if (!(v >= double(lo))) return lo;
  if (v > double(hi)) return hi;
  return int(v);
}

// The nearest pixel (floor(v + 0.5)), with room for a neighbour on each side.
Point NearestPixel(PointD p) {
  return Point{HeldCoordinate(std::floor(p.x + 0.5), INT_MIN + 1, INT_MAX - 1),
               HeldCoordinate(std::floor(p.y + 0.5), INT_MIN + 1, INT_MAX - 1)};
}

// The nearest pixel clamped into a non-empty rectangle.
Point NearestPixelIn(PointD p, const Rect& r) {
  return Point{HeldCoordinate(std::floor(p.x + 0.5), r.left, r.right - 1),
               HeldCoordinate(std::floor(p.y + 0.5), r.top, r.bottom - 1)};
}

// The point truncated towards zero, when that pixel lies inside r.
bool TruncatedInside(PointD p, const Rect& r, Point& pixel) {
  // Truncation pulls -0.4 to 0, so with r.left = 0 such a point counts as inside. The bounds are
  // tested on the doubles before the cast, since converting NaN or a huge value to int is
  // undefined.
  const double x = std::trunc(p.x), y = std::trunc(p.y);
  if (!(x >= double(r.left) && x < double(r.right) && y >= double(r.top) && y < double(r.bottom))) return false;
  pixel = Point{int(x), int(y)};
  return true;
}

// How far p lies from the segment from a to b.
double DistanceToSegment(PointD p, PointD a, PointD b) {
  const PointD ab = Sub(b, a);
  const double l2 = Dot(ab, ab);
  const double t = l2 > 0.0 ? std::clamp(Dot(Sub(p, a), ab) / l2, 0.0, 1.0) : 0.0;
  return Length(Sub(p, Add(a, Mul(ab, t))));
}

// A walk that strays farther than this from the line to the last point has
// turned: more than the wobble of a traced straight edge.
constexpr double kTightTurnDistance = 2.0;

// The 8 neighbours in the order every chain walk examines them.
constexpr int kNeighbourX[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
// Paired by index with the x offsets: the row above, the two sides, then the row below. The first
// open neighbour wins, so another order would send walks down other branches and change the
// strokes.
constexpr int kNeighbourY[8] = {-1, -1, -1, 0, 0, 1, 1, 1};

}  // namespace

template <typename T>
CurvedEdgeStrokes<T>::CurvedEdgeStrokes(const SingleChannelImage<unsigned char>& edgeMap,
                                        const SingleChannelImage<unsigned short>& luminance, const Image<T>& source)
    : edgeMap(edgeMap), luminance(luminance), source(source) {}

template <typename T>
bool CurvedEdgeStrokes<T>::IsOpen(Point p, const Rect& within) const {
  return within.Contains(p) && *visited_->PixelAddress(p.x, p.y) == 0 && *edgeMap.PixelAddress(p.x, p.y) != 0;
}

template <typename T>
bool CurvedEdgeStrokes<T>::NextChainPixel(Point p, Point& next) {
  *visited_->PixelAddress(p.x, p.y) = 1;
  // Steps stay one pixel off the border, so a pixel the walk steps onto has all eight neighbours
  // inside the map.
  const Rect steps = visited_->GetRect().Inflated(-1);
  for (int k = 0; k < 8; ++k) {
    const Point q{p.x + kNeighbourX[k], p.y + kNeighbourY[k]};
    if (IsOpen(q, steps)) {
      next = q;
      return true;
    }
  }
  return false;
}

template <typename T>
bool CurvedEdgeStrokes<T>::HasOpenNeighbour(Point q) const {
  const Rect& all = visited_->GetRect();
  if (!all.Contains(q)) return false;
  for (int k = 0; k < 8; ++k)
    if (IsOpen(Point{q.x + kNeighbourX[k], q.y + kNeighbourY[k]}, all)) return true;
  return false;
}

// Looks for a second way out of the start once the first walk is over: from p itself when an open
// neighbour is left, otherwise from a neighbour that has one. That bridges a single visited or
// empty pixel next to the start. The result is where the next walk begins, not its first step, and
// may itself be visited already.
template <typename T>
bool CurvedEdgeStrokes<T>::FindChainContinuation(Point p, Point& next) const {
  const Rect& all = visited_->GetRect();
  if (!all.Contains(p)) return false;
  for (int k = 0; k < 8; ++k)
    if (IsOpen(Point{p.x + kNeighbourX[k], p.y + kNeighbourY[k]}, all)) {
      next = p;
      return true;
    }
  for (int k = 0; k < 8; ++k) {
    const Point q{p.x + kNeighbourX[k], p.y + kNeighbourY[k]};
    if (HasOpenNeighbour(q)) {
      next = q;
      return true;
    }
  }
  return false;
}

// Takes each pixel stepped onto and needs a chain that already holds a point. walked_ keeps the
// pixels since the last kept point; when one of them lies more than 2 pixels off the straight line
// to p, the walk has bent, and the pixel before p is kept as a flagged turn point. Without it a
// coarse step would cut across the bend.
template <typename T>
void CurvedEdgeStrokes<T>::KeepTightTurn(std::vector<PointD>& chain, PointD p) {
  const PointD last = chain.back();
  for (const PointD& q : walked_)
    if (DistanceToSegment(q, last, p) > kTightTurnDistance) {
      // The pixel before p is where the walk turned away.
      chain.push_back(walked_.back());
      isTurn_.push_back(1);
      walked_.clear();
      break;
    }
  walked_.push_back(p);
}

// Walks from start and appends a point each time the walk is at least step away from the last step
// point. With step 5, a straight line begun at x = 0 and ending at x = 14 gives 5 and 10, then 13,
// the pixel before the last, because 3 is more than half a step; ending at x = 13 it gets no such
// end point. A pixel stepped onto is marked in the next round, so the walk cannot run in circles.
template <typename T>
void CurvedEdgeStrokes<T>::TraceEdgeChain(std::vector<PointD>& chain, Point start) {
  walked_.clear();
  if (!chain.empty()) stepAnchor_ = chain.back();
  // The step is measured from the last step point, so turn points only add
  // to the points the step keeps.
  auto appendIfFar = [this, &chain](Point n) {
    const PointD p{double(n.x), double(n.y)};
    if (keepTightTurns) KeepTightTurn(chain, p);
    if (Length(Sub(p, stepAnchor_)) >= step) {
      chain.push_back(p);
      isTurn_.push_back(0);
      stepAnchor_ = p;
      walked_.clear();
    }
  };
  Point current = start, previous = start, next;
  for (;;) {
    if (NextChainPixel(current, next)) {
      previous = current;
      current = next;
      appendIfFar(next);
    } else if (NextChainPixel(previous, next)) {
      // A branch at the pixel before: step back; the next round steps onto it.
      current = previous;
      appendIfFar(next);
    } else {
      // The chain ends on the pixel before the final one, if far enough.
      const PointD p{double(previous.x), double(previous.y)};
      if (!chain.empty() && Length(Sub(p, stepAnchor_)) > 0.5 * step) {
        // Already there as a turn point, it now counts as the end.
        if (Length(Sub(p, chain.back())) > 0.0) {
          chain.push_back(p);
          isTurn_.push_back(0);
        } else {
          isTurn_.back() = 0;
        }
      }
      return;
    }
  }
}

// Cuts the chain into pieces that share their joint point. previousDirection points back along the
// last step, so its dot product with the step ahead is -1 on a straight run, 0 at a right angle
// and 1 at a reversal; a splitCosine of 0 thus cuts at turns sharper than a right angle. A piece
// is cut only once it has minimumPoints points, turn points not counted, and a remainder shorter
// than that is dropped.
template <typename T>
void CurvedEdgeStrokes<T>::SplitAndTrace(std::vector<CurveStroke>& out, float size, int minimumPoints) {
  int status = 0;
  piece_.assign(1, chain_[0]);
  pieceTurnPoints = isTurn_[0];
  PointD previousDirection{0.0, 0.0};
  for (size_t k = 1; k < chain_.size(); ++k) {
    if (int64_t(piece_.size() - pieceTurnPoints) >= minimumPoints) {
      const PointD d = UnitOrX(Sub(chain_[k], piece_.back()));
      if (Dot(previousDirection, d) > splitCosine) {
        HandOnPiece(status, out, size);
        const PointD last = piece_.back();
        piece_.assign(1, last);
        pieceTurnPoints = isTurn_[k - 1];
      }
    }
    piece_.push_back(chain_[k]);
    pieceTurnPoints += isTurn_[k];
    previousDirection = UnitOrX(Sub(chain_[k - 1], chain_[k]));
  }
  if (int64_t(piece_.size() - pieceTurnPoints) >= minimumPoints) HandOnPiece(status, out, size);
}

template <typename T>
void CurvedEdgeStrokes<T>::HandOnPiece(int& status, std::vector<CurveStroke>& out, float size) {
  if (collected_) collected_->push_back(piece_);
  else TraceStroke(status, out, size, piece_);
}

template <typename T>
void CurvedEdgeStrokes<T>::TracePieces(const std::vector<std::vector<PointD>>& pieces,
                                       std::vector<CurveStroke>& out, float size, AbortTester* abort) {
  int status = 0;
  for (const std::vector<PointD>& piece : pieces) {
    if (abort) abort->ThrowIfAborted();
    TraceStroke(status, out, size, piece);
  }
}

template <typename T>
void CurvedEdgeStrokes<T>::GenerateStrokes(std::vector<CurveStroke>& out, float size, AbortTester* abort,
                                           ProgressUpdateSink* sink, float minimumWidth, int minimumPoints) {
  const Rect interior = edgeMap.GetRect().Inflated(-1);
  if (interior.IsEmpty()) return;
  size = std::max(2.0f, size);
  step = std::max(3.0, double(size) * stepFactor);
  out.clear();
  visited_ = std::make_unique<SingleChannelImage<unsigned char>>(edgeMap.GetRect());
  visited_->Fill(0, edgeMap.GetRect());
  chain_.reserve(size_t(std::max(interior.Width(), interior.Height()) / 4 + 1));
  piece_.reserve(100);
  walked_.reserve(64);
  isTurn_.reserve(chain_.capacity());
  std::vector<std::vector<PointD>> pieces;
  collected_ = TracesPiecesApart() ? &pieces : nullptr;

  const double rows = double(interior.Height());
  for (int y = interior.top; y < interior.bottom; ++y) {
    if (abort) abort->ThrowIfAborted();
    for (int x = interior.left; x < interior.right; ++x) {
      unsigned char& seen = *visited_->PixelAddress(x, y);
      if (seen != 0 || *edgeMap.PixelAddress(x, y) == 0) {
        seen = 1;
        continue;
      }
      seen = 1;
      const Point p{x, y};
      chain_.assign(1, PointD{double(x), double(y)});
      isTurn_.assign(1, 0);
      TraceEdgeChain(chain_, p);
      Point c;
      // The first walk left the start at the front. Reversed, the chain ends on the start and the
      // second walk appends the other half: S A B becomes B A S, then B A S C D. The flags are
      // reversed along with it to stay matched by index.
      if (FindChainContinuation(p, c)) {
        std::reverse(chain_.begin(), chain_.end());
        std::reverse(isTurn_.begin(), isTurn_.end());
        TraceEdgeChain(chain_, c);
      }
      // The points kept for turns do not count towards the minimum.
      const size_t turns = size_t(std::count(isTurn_.begin(), isTurn_.end(), 1));
      if (int64_t(chain_.size() - turns) >= minimumPoints) SplitAndTrace(out, size, minimumPoints);
    }
    if (sink) sink->SetProgress(double(y - interior.top + 1) / rows);
  }
  visited_.reset();
  if (collected_) {
    collected_ = nullptr;
    TracePieces(pieces, out, size, abort);
  }

  // Runs after all tracing and in the order of the strokes: ColorStroke may draw random numbers,
  // so another order would give other colours for the same seed.
  for (CurveStroke& stroke : out) {
    stroke.width = double(std::max(minimumWidth, float(stroke.width)));
    ColorStroke(stroke);
  }
}

template class CurvedEdgeStrokes<unsigned char>;

// Writes 3 (n - 1) + 1 control points for two or more points, so the curve passes through each
// given point with two handles between neighbours. A single point becomes a segment of its own,
// and no points give none. Handles are a third of their chord long.
void FitBezierToPolyline(const SingleChannelImage<unsigned short>& luminance, const std::vector<PointD>& points,
                         double size, std::vector<PointD>& controlPoints) {
  controlPoints.clear();
  const size_t n = points.size();
  if (n == 0) return;
  auto grey = [&luminance](int x, int y) { return int(luminance.Get(x, y)); };
  if (n == 1) {
    const PointD p0 = points[0];
    const Point c = NearestPixel(p0);
    const float gx = float(grey(c.x + 1, c.y) - grey(c.x - 1, c.y)) / 2.0f;
    const float gy = float(grey(c.x, c.y + 1) - grey(c.x, c.y - 1)) / 2.0f;
    // The gradient turned by a right angle runs along the edge, so the lone point grows into a
    // segment of length size lying on it; a flat spot gets the x axis.
    const PointD t = std::sqrt(gx * gx + gy * gy) == 0.0f ? PointD{1.0, 0.0} : UnitOrX(PointD{gy, -gx});
    const PointD a = Sub(p0, Mul(t, 0.5 * size)), b = Add(p0, Mul(t, 0.5 * size));
    controlPoints = {a, Third(a, b), TwoThirds(a, b), b};
    return;
  }
  if (n == 2) {
    const PointD p0 = points[0], p1 = points[1];
    const Rect inner = luminance.GetRect().Inflated(-1);
    Point c0, c1;
    if (TruncatedInside(p0, inner, c0) && TruncatedInside(p1, inner, c1)) {
      // The tangent across each end's gradient, turned to point away from the other end.
      auto tangent = [&](Point c, PointD self, PointD other) {
        const double gx = grey(c.x + 1, c.y) - grey(c.x - 1, c.y);
        const double gy = grey(c.x, c.y + 1) - grey(c.x, c.y - 1);
        if (gx == 0.0 && gy == 0.0) return UnitOrX(Sub(self, other));
        const PointD t = UnitOrX(PointD{gy, -gx});
        return Dot(Sub(self, other), t) < 0.0 ? Mul(t, -1.0) : t;
      };
      const PointD t0 = tangent(c0, p0, p1), t1 = tangent(c1, p1, p0);
      const double l = Length(Sub(p1, p0)) / 3.0;
      controlPoints = {p0, Sub(p0, Mul(t0, l)), Sub(p1, Mul(t1, l)), p1};
    } else {
      controlPoints = {p0, Third(p0, p1), TwoThirds(p0, p1), p1};
    }
    return;
  }

  controlPoints.reserve(3 * (n - 1) + 1);
  // The first outgoing handle mirrors the tangent at p1 about the first chord.
  const PointD h = Mul(UnitOrX(Sub(points[2], points[0])), Length(Sub(points[0], points[1])) / 3.0);
  const PointD v = UnitOrX(Sub(points[1], points[0]));
  // m starts as an imagined incoming handle of the first point, so the loop can treat that point
  // like the others. For (0, 0), (3, 0), (3, 3) the tangent at the second point gives h = (0.71,
  // 0.71), m becomes (-0.71, 0.71) and the first handle e, opposite to it, (0.71, -0.71): the
  // first segment is a symmetric arc.
  PointD m = Sub(Add(points[0], h), Mul(v, 2.0 * Dot(v, h)));
  for (size_t i = 0; i + 1 < n; ++i) {
    const PointD pi = points[i], pj = points[i + 1];
    const double u = Length(Sub(pi, pj)) / 3.0;
    // The outgoing handle lies straight opposite the incoming one, which keeps the tangent
    // continuous at pi.
    const PointD e = Add(pi, Mul(UnitOrX(Sub(pi, m)), u));
    if (i + 2 < n) {
      m = Sub(pj, Mul(UnitOrX(Sub(points[i + 2], pi)), u));
    } else {
      // The last segment mirrors its first handle about the chord's normal.
      const PointD h1 = Mul(UnitOrX(Sub(e, pi)), u);
      const PointD chord = Sub(pj, pi);
      const double l = Length(chord);
      const PointD c = l >= 1e-10 ? PointD{chord.x / l, chord.y / l} : PointD{0.0, 1.0};
      const PointD mirrored = Sub(Mul(c, 2.0 * Dot(c, h1)), h1);
      m = Sub(pj, mirrored);
    }
    controlPoints.push_back(pi);
    controlPoints.push_back(e);
    controlPoints.push_back(m);
  }
  controlPoints.push_back(points[n - 1]);
}

// Given Bezier control points, the neighbours of the ends are handles, so the curve is lengthened
// along its end tangents. Fewer than two points have no direction and are left alone.
void ExtendPolylineEnds(std::vector<PointD>& points, double distance, const Rect& bounds) {
  const size_t m = points.size();
  if (m <= 1) return;
  points[0] = bounds.ClampPointD(Add(points[0], Mul(UnitOrX(Sub(points[0], points[1])), distance)));
  points[m - 1] = bounds.ClampPointD(Add(points[m - 1], Mul(UnitOrX(Sub(points[m - 1], points[m - 2])), distance)));
}

void OffsetBezierSegment(const PointD s[4], double distance, int side, PointD o[4]) {
  auto normal = [side](PointD tangent) {
    const double l = Length(tangent);
    if (!(l >= 1e-10)) return PointD{1.0, 0.0};
    const PointD t{tangent.x / l, tangent.y / l};
    return side == 0 ? PointD{-t.y, t.x} : PointD{t.y, -t.x};
  };
  o[0] = Add(s[0], Mul(normal(Sub(s[1], s[0])), distance));
  o[3] = Add(s[3], Mul(normal(Sub(s[3], s[2])), distance));
  const bool straight = std::fabs(Cross(Sub(s[1], s[2]), Sub(s[1], s[0]))) < 1e-5 &&
                        std::fabs(Cross(Sub(s[3], s[2]), Sub(s[1], s[2]))) < 1e-5;
  if (straight) {
    o[1] = Third(o[0], o[3]);
    o[2] = TwoThirds(o[0], o[3]);
    return;
  }
  // Only the ends are displaced by the full distance; the handles keep their old directions with a
  // third of the new chord as length, so the curve shrinks or widens with the offset.
  const double l = Length(Sub(o[0], o[3])) / 3.0;
  o[1] = Add(o[0], Mul(UnitOrX(Sub(s[1], s[0])), l));
  o[2] = Add(o[3], Mul(UnitOrX(Sub(s[2], s[3])), l));
}

void SubdivideBezierSegment(const PointD o[4], double t0, double t1, PointD q[4]) {
  // Not the plain derivative: it leans towards the chord between the ends.
  auto handle = [o](double t) {
    const PointD a = Sub(o[1], o[0]);
    const PointD b = Add(Mul(Sub(o[3], o[1]), 4.0), Mul(Sub(o[2], o[0]), 2.0));
    const PointD c = Sub(Add(o[0], o[1]), Add(o[2], o[3]));
    return Add(Add(a, Mul(b, t)), Mul(c, 3.0 * t * t));
  };
  // At t = 0 the expression above gives o[1] - o[0] and at t = 1 it sums to o[3] - o[2], so the
  // ends of the whole segment keep their tangents. The part from t0 to t1 meets the curve at both
  // its ends and only approximates it between them.
  q[0] = Cubic(o, t0);
  q[3] = Cubic(o, t1);
  const double l = Length(Sub(q[3], q[0])) / 3.0;
  q[1] = Add(q[0], Mul(UnitOrX(handle(t0)), l));
  q[2] = Sub(q[3], Mul(UnitOrX(handle(t1)), l));
}

template <typename T>
PaintEdgeStrokes<T>::PaintEdgeStrokes(const Image<T>& source, const SingleChannelImage<unsigned short>& luminance,
                                      const SingleChannelImage<unsigned char>& edgeMap,
                                      const SingleChannelImage<float>& limitField, double colorTolerance,
                                      double deviationFraction, double splitCosine, double segmentLimit,
                                      double offsetFactor, double stepFactor, float colorVariation, int seed)
    : CurvedEdgeStrokes<T>(edgeMap, luminance, source),
      colorTolerance(colorTolerance),
      deviationFraction(deviationFraction),
      offsetFactor(offsetFactor),
      segmentLimit(segmentLimit),
      limitField_(limitField),
      color_(source, source.format.hasAlpha),
      colorVariation_(colorVariation),
      seed_(seed) {
  this->splitCosine = splitCosine;
  this->stepFactor = stepFactor;
  random_.SetSeed(seed_);
}

template <typename T>
PaintEdgeStrokes<T>::TraceScratch::TraceScratch() {
  controlPoints.reserve(31);
  strokePoints.reserve(10);
  stroke.points.reserve(31);
}

template <typename T>
Pixel<T> PaintEdgeStrokes<T>::SourcePixelNear(PointD p) const {
  // Points off the picture take the colour of the nearest border pixel. The source must not be
  // empty; Trace and ColorStroke check that first.
  const Point c = NearestPixelIn(p, this->source.GetRect());
  Pixel<T> pixel(color_.format);
  const T* samples = this->source.PixelAddress(c.x, c.y);
  std::copy(samples, samples + std::min(pixel.format.totalChannels, 6), pixel.components);
  return pixel;
}

template <typename T>
void PaintEdgeStrokes<T>::Emit(TraceScratch& scratch, std::vector<CurveStroke>& out, double width,
                               double factor) const {
  CurveStroke& stroke = scratch.stroke;
  stroke.width = width;
  stroke.points = scratch.strokePoints;
  // Four points are a single segment, whose width is held to its length but not below half: width
  // 10 and length 7 give 7, length 3 gives 5. The extension below still uses the width passed in.
  if (stroke.points.size() == 4)
    stroke.width = std::max(width / 2.0, std::min(width, Length(Sub(stroke.points[0], stroke.points[3]))));
  ExtendPolylineEnds(stroke.points, width * factor, this->source.GetRect());
  out.push_back(stroke);
}

template <typename T>
void PaintEdgeStrokes<T>::TraceStroke(int& status, std::vector<CurveStroke>& out, float size,
                                      const std::vector<PointD>& piece) {
  Trace(scratch_, status, out, size, piece);
}

template <typename T>
void PaintEdgeStrokes<T>::TracePieces(const std::vector<std::vector<PointD>>& pieces,
                                      std::vector<CurveStroke>& out, float size, AbortTester* abort) {
  // Each run of pieces appends to a list of its own; the lists join in the
  // pieces' order, so the strokes come out as one walk would give them.
  const size_t runs = (pieces.size() + kPiecesPerRun - 1) / kPiecesPerRun;
  std::vector<std::vector<CurveStroke>> traced(runs);
  ForEachIndexBand(int(runs), [&](int begin, int end) {
    // Scratch and status belong to one band, since Trace overwrites both; Trace is const and draws
    // no random numbers, so it can run on several bands at once.
    TraceScratch scratch;
    int status = 0;
    for (int run = begin; run < end; ++run) {
      if (abort) abort->ThrowIfAborted();
      const size_t last = std::min(pieces.size(), size_t(run + 1) * kPiecesPerRun);
      for (size_t i = size_t(run) * kPiecesPerRun; i < last; ++i)
        Trace(scratch, status, traced[size_t(run)], size, pieces[i]);
    }
  }, 1);
  size_t total = out.size();
  for (const std::vector<CurveStroke>& strokes : traced) total += strokes.size();
  out.reserve(total);
  for (std::vector<CurveStroke>& strokes : traced)
    out.insert(out.end(), std::make_move_iterator(strokes.begin()), std::make_move_iterator(strokes.end()));
}

// Follows the fitted curve once per side, joining offset segments into scratch.strokePoints and
// handing a stroke on at each cut and at the end. strokePoints holds 3 k + 1 points for k joined
// segments: a start, then three per segment. status becomes -1 for an empty source and 0
// otherwise.
template <typename T>
void PaintEdgeStrokes<T>::Trace(TraceScratch& scratch, int& status, std::vector<CurveStroke>& out, float size,
                                const std::vector<PointD>& piece) const {
  const Rect& sourceRect = this->source.GetRect();
  // Nothing to take colours from.
  if (sourceRect.IsEmpty()) {
    status = -1;
    return;
  }
  status = 0;
  const double clampedTolerance = colorTolerance > 0.0 ? (colorTolerance < 1.0 ? colorTolerance : 1.0) : 0.0;
  const int tolerance = int(clampedTolerance * 255.0);
  const double offset = 0.5 * offsetFactor * size;
  FitBezierToPolyline(this->luminance, piece, size, scratch.controlPoints);
  if (scratch.controlPoints.empty()) return;
  const size_t segments = (scratch.controlPoints.size() - 1) / 3;
  const int colors = std::min(color_.format.colorChannels, 6);
  const Rect& limitRect = limitField_.GetRect();

  for (int side = 0; side < 2; ++side) {
    scratch.strokePoints.clear();
    bool touched = false;
    int joined = 0;
    double width = size;
    Pixel<T> reference = color_;
    for (size_t i = 0; i < segments; ++i) {
      const auto first = scratch.controlPoints.begin() + ptrdiff_t(3 * i);
      std::copy(first, first + 4, scratch.segment);
      double d = offset;
      // A piece whose ends lie closer than three quarters of the size is drawn straight at half
      // the offset: size 10 and offset factor 1 give 2.5 instead of 5 when the ends are less than
      // 7.5 apart.
      if (segments == 1 && Length(Sub(scratch.segment[0], scratch.segment[3])) < 0.75 * size) {
        scratch.segment[1] = Third(scratch.segment[0], scratch.segment[3]);
        scratch.segment[2] = TwoThirds(scratch.segment[0], scratch.segment[3]);
        d = offset / 2.0;
      }
      const PointD* o = scratch.offsetSegment;
      OffsetBezierSegment(scratch.segment, d, side, scratch.offsetSegment);
      if (i == 0) {
        reference = SourcePixelNear(o[0]);
        scratch.strokePoints.assign(1, sourceRect.ClampPointD(o[0]));
      }
      for (int j = 0; j < 4; ++j) {
        Point c;
        if (TruncatedInside(o[j], limitRect, c) && limitField_.At(c.x, c.y) > 1.0f) touched = true;
      }
      int deviating = 0;
      for (double t = 0.0; t < 1.0; t += 0.1) {
        const Pixel<T> sample = SourcePixelNear(Cubic(o, t));
        double sum = 0.0;
        for (int c = 0; c < colors; ++c) {
          const double diff = double(sample.components[c]) - double(reference.components[c]);
          sum += diff * diff;
        }
        if (std::sqrt(sum) / std::sqrt(3.0) > double(tolerance)) ++deviating;
      }
      const double chord = Length(Sub(o[0], o[3]));
      // Either the joined count exceeds the whole part of the limit, or enough samples stray: a
      // deviationFraction of 0.25 cuts from three deviating samples on, as 0.1 x 3 reaches it, and
      // a fraction of 0 cuts every segment.
      if (std::floor(segmentLimit) < double(joined) || deviationFraction <= 0.1 * deviating) {
        // Cut inside the segment: end at its middle, resume a little later.
        SubdivideBezierSegment(o, 0.0, 0.5, scratch.subSegment);
        scratch.strokePoints.insert(scratch.strokePoints.end(), scratch.subSegment + 1, scratch.subSegment + 4);
        Emit(scratch, out, width, segments > 1 ? 0.5 : 0.2);
        // The gap between 0.5 and 0.6 separates the two strokes. The rest of the segment starts a
        // new stroke with its own reference colour and the full width again, and counts as its
        // first joined segment.
        SubdivideBezierSegment(o, 0.6, 1.0, scratch.subSegment);
        scratch.strokePoints.assign(scratch.subSegment, scratch.subSegment + 4);
        joined = 1;
        width = size;
        reference = SourcePixelNear(scratch.subSegment[0]);
      } else if (chord > 2.0) {
        // o[0] is left out: the last point of the stroke stands in for it as the shared joint.
        scratch.strokePoints.insert(scratch.strokePoints.end(), o + 1, o + 4);
        ++joined;
        width = std::min(width, chord);
      } else {
        // A segment of two pixels or less adds no points; the stroke's last point moves to its end
        // instead.
        scratch.strokePoints.back() = o[3];
      }
    }
    if (scratch.strokePoints.size() >= 2 && !touched) Emit(scratch, out, width, 0.2);
  }
}

template <typename T>
void PaintEdgeStrokes<T>::ColorStroke(CurveStroke& stroke) {
  if (stroke.points.empty() || this->source.GetRect().IsEmpty()) return;
  // The second point is the first handle, which the extension of the ends in Emit leaves in place,
  // so the colour is not taken from the lengthened tip.
  stroke.color = SourcePixelNear(stroke.points.size() >= 2 ? stroke.points[1] : stroke.points[0]);
  jitter(stroke.color, colorVariation_, random_);
}

template class PaintEdgeStrokes<unsigned char>;
