#include "papers.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "image/random_generator.h"
#include "texture_canvas.h"

namespace texturegen {
namespace {

constexpr int N = kPaperSize;

// Removes most of the large-scale drift, keeping `keep` of it, so that every
// window spans the paper's full range while some mottling stays.
void Flatten(Plane& p, int radius, double keep) {
  Plane mean = p;
  BlurWrapped(mean, radius);
  Plane var(p.width, p.height);
  for (size_t i = 0; i < p.v.size(); ++i) var.v[i] = (p.v[i] - mean.v[i]) * (p.v[i] - mean.v[i]);
  BlurWrapped(var, radius);
  for (size_t i = 0; i < p.v.size(); ++i)
    p.v[i] = float((p.v[i] - mean.v[i]) / std::sqrt(var.v[i] + 1e-6) + keep * mean.v[i]);
}

// Thread edges across the sheet: n spacings that vary by up to `jitter` of
// the mean and add up to the sheet, so the weave wraps without a seam.
std::vector<double> ThreadEdges(int n, double jitter, RandomGenerator& random) {
  std::vector<double> spacing(static_cast<size_t>(n));
  double sum = 0.0;
  for (double& s : spacing) sum += (s = 1.0 + jitter * random.NextDouble(-1.0, 1.0));
  std::vector<double> edges(size_t(n) + 1, 0.0);
  for (int i = 0; i < n; ++i) edges[size_t(i) + 1] = edges[size_t(i)] + spacing[size_t(i)] * N / sum;
  edges[size_t(n)] = N;
  return edges;
}

// The threads of one direction: their edges and a quick lookup from a
// position to the thread that holds it.
class ThreadSet {
 public:
  ThreadSet(int n, double jitter, RandomGenerator& random) : edges_(ThreadEdges(n, jitter, random)) {
    // Half a thread of phase puts the wrap in mid-thread, not on a gap.
    offset_ = 0.5 * edges_[1];
    first_.resize(size_t(kSteps) * N);
    int i = 0;
    for (size_t k = 0; k < first_.size(); ++k) {
      while (edges_[size_t(i) + 1] <= double(k) / kSteps) ++i;
      first_[k] = i;
    }
  }
  int Count() const { return int(edges_.size()) - 1; }
  // The thread at g (any real position, wrapped into the sheet) and where
  // across it g lies, 0..1.
  int Find(double g, double& across) const {
    g += offset_;
    g -= N * std::floor(g / N);
    int i = first_[std::min(first_.size() - 1, size_t(g * kSteps))];
    while (i + 1 < Count() && edges_[size_t(i) + 1] <= g) ++i;
    across = (g - edges_[size_t(i)]) / (edges_[size_t(i) + 1] - edges_[size_t(i)]);
    return i;
  }

 private:
  static constexpr int kSteps = 4;
  std::vector<double> edges_;
  std::vector<int> first_;
  double offset_;
};

// Plain (over 1 under 1) or twill (over 2 under 2) weave. The threads are
// irregularly spaced, wander, vary in thickness and swell in slubs along
// their length; their fibres run along them. Warp and weft counts differ,
// as in woven cloth, so the crossings never form a square grid. Each thread
// rises and sinks smoothly as it passes over and under, so no crossing is a
// block of its own, and the ground fills the weave unevenly, as the priming
// of a canvas does: the lattice never stands out at one contrast.
struct Weave {
  int warps;
  int wefts;
  bool twill;
  double width;      // thread width as a share of its spacing
  double spacing;    // spacing jitter as a share of the mean pitch
  double wander;     // displacement in pitches
  double thickness;  // per-thread width variation
  double slubs;      // strength of local swellings along threads
  double soften;     // share of a slightly blurred copy mixed in
  int seed;
  double wobble = 0.15;  // short bends of the threads, in pitches
  double priming = 0.0;  // how far the ground fills the gaps, unevenly from gap to gap
  int softPasses = 1;    // blurs of the soft copy; more round the thread tops
  double rise = 1.0;     // how far a thread climbs over a crossing
};

Plane WeavePlane(const Weave& w) {
  RandomGenerator random(w.seed);
  const ThreadSet warps(w.warps, w.spacing, random), wefts(w.wefts, w.spacing, random);
  const double pitchX = double(N) / w.warps, pitchY = double(N) / w.wefts;
  Fractal wanderX(w.seed, N, N, 64, 48, 3), wanderY(w.seed + 1, N, N, 48, 64, 3);
  // A short wobble on top of the long drift: no thread runs straight for long.
  Fractal wobbleX(w.seed + 7, N, N, 3.3 * pitchX, 2.7 * pitchY, 2), wobbleY(w.seed + 8, N, N, 2.7 * pitchX, 3.3 * pitchY, 2);
  Fractal primed(w.seed + 11, N, N, 1.3 * pitchX, 1.2 * pitchY, 2);
  // One value per thread along its length: cells one thread wide.
  Fractal slubWarp(w.seed + 2, w.warps, N, 1, 36, 2), slubWeft(w.seed + 3, N, w.wefts, 36, 1, 2);
  Fractal fibreWarp(w.seed + 4, N, N, 1.5, 9, 2), fibreWeft(w.seed + 5, N, N, 9, 1.5, 2);
  Fractal ground(w.seed + 6, N, N, 48, 48, 3);
  // Where the weave stands proud and where the priming has filled it.
  Fractal relief(w.seed + 9, N, N, 5.3 * pitchX, 4.7 * pitchY, 3);
  Fractal fill(w.seed + 10, N, N, 1.6 * pitchX, 1.7 * pitchY, 2);
  std::vector<double> warpWidth(size_t(w.warps)), weftWidth(size_t(w.wefts));
  for (double& t : warpWidth) t = w.width * (1.0 + w.thickness * random.NextDouble(-1.0, 1.0));
  for (double& t : weftWidth) t = w.width * (1.0 + w.thickness * random.NextDouble(-1.0, 1.0));
  std::vector<double> crossing(size_t(w.warps) * size_t(w.wefts));
  for (double& c : crossing) c = random.NextDouble(0.35, 1.0);
  const int period = w.twill ? 4 : 2;
  Plane p(N, N);
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      double u, v;
      const int i = warps.Find(x + pitchX * (w.wander * wanderX.At(x, y) + w.wobble * wobbleX.At(x, y)), u);
      const int j = wefts.Find(y + pitchY * (w.wander * wanderY.At(x, y) + w.wobble * wobbleY.At(x, y)), v);
      const double sw = 1.0 + w.slubs * std::max(0.0, slubWarp.At(i + 0.5, y) * 3.0 - 0.5);
      const double sf = 1.0 + w.slubs * std::max(0.0, slubWeft.At(x, j + 0.5) * 3.0 - 0.5);
      const double halfWarp = 0.5 * std::min(0.99, warpWidth[size_t(i)] * sw);
      const double halfWeft = 0.5 * std::min(0.99, weftWidth[size_t(j)] * sf);
      // Rounded thread profiles with soft shoulders.
      const double du = std::fabs(u - 0.5) / halfWarp, dv = std::fabs(v - 0.5) / halfWeft;
      // How high each thread lies along its length, 0 under to 1 over: a
      // smooth wave through the crossings, so over and under meet without a step.
      const int k = (i + j) % period;
      const double warpRise = 0.5 + 0.5 * std::cos(2 * kPi * (k + v - 0.25 * period) / period);
      const double weftRise = 0.5 - 0.5 * std::cos(2 * kPi * (k + u - 0.25 * period) / period);
      const double proud = std::clamp(0.6 + 0.7 * relief.At(x, y), 0.15, 1.0) * crossing[size_t(j) * size_t(w.warps) + size_t(i)];
      double h = -0.25 * proud + 0.25 * fill.At(x, y);  // the ground between threads
      // Gaps filled unevenly: an open pit at every crossing read as a printed screen.
      if (w.priming > 0) h += w.priming * std::clamp(0.5 + 1.5 * primed.At(x, y), 0.0, 1.0) * (0.6 - h);
      if (du < 1)
        h = std::max(h, (1 - 0.6 * du * du) * (0.4 + 0.25 * fibreWarp.At(x, y)) + w.rise * proud * (warpRise - 0.5));
      if (dv < 1)
        h = std::max(h, (1 - 0.6 * dv * dv) * (0.4 + 0.25 * fibreWeft.At(x, y)) + w.rise * proud * (weftRise - 0.5));
      p.at(x, y) = float(0.85 * h + 0.3 * fill.At(y, x) + 0.08 * fibreWarp.At(y, x) + 0.45 * ground.At(x, y));
    }
  // Soft shoulders: sharp thread edges lit as a grid of bright dashes.
  Plane soft = p;
  for (int pass = 0; pass < w.softPasses; ++pass) BlurWrapped(soft, 1);
  for (size_t k = 0; k < p.v.size(); ++k) p.v[k] += float(w.soften * (soft.v[k] - p.v[k]));
  // Every window keeps the full range, so tiles normalised alone look alike.
  Flatten(p, 24, 0.4);
  return p;
}

// Rounded mounds of random size at jittered places, summed: the irregular
// bumps that a felt leaves in a sheet of paper. cell is the mean spacing.
Plane Bumps(int seed, double cell, double minRadius, double maxRadius) {
  const int cells = std::max(1, int(std::lround(N / cell)));
  const double size = double(N) / cells;
  RandomGenerator random(seed);
  struct Mound {
    double x, y, r, h;
  };
  std::vector<Mound> mounds(size_t(cells) * size_t(cells));
  for (int cy = 0; cy < cells; ++cy)
    for (int cx = 0; cx < cells; ++cx) {
      Mound& m = mounds[size_t(cy) * size_t(cells) + size_t(cx)];
      m.x = (cx + random.NextDouble(0.0, 1.0)) * size;
      m.y = (cy + random.NextDouble(0.0, 1.0)) * size;
      m.r = random.NextDouble(minRadius, maxRadius) * size;
      m.h = random.NextDouble(0.4, 1.0);
    }
  const int reach = int(std::ceil(maxRadius)) + 1;
  Fractal warp(seed + 1, N, N, size * 2.5, size * 2.5, 2);
  Plane p(N, N);
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      // A warped position bends the mounds out of round.
      const double px = x + 0.6 * size * warp.At(x, y), py = y + 0.6 * size * warp.At(y + 311, x + 173);
      const int cx = int(std::floor(px / size)), cy = int(std::floor(py / size));
      double sum = 0.0;
      for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
          const int ix = ((cx + dx) % cells + cells) % cells, iy = ((cy + dy) % cells + cells) % cells;
          const Mound& m = mounds[size_t(iy) * size_t(cells) + size_t(ix)];
          // The mound's copy nearest to this cell, across the wrap.
          const double mx = m.x + std::floor(double(cx + dx) / cells) * N;
          const double my = m.y + std::floor(double(cy + dy) / cells) * N;
          const double t = ((px - mx) * (px - mx) + (py - my) * (py - my)) / (m.r * m.r);
          if (t < 1.0) sum += m.h * (1.0 - t) * (1.0 - t);
        }
      p.at(x, y) = float(sum);
    }
  return p;
}

Plane Grain(int seed, double cell, int octaves, double gain) {
  Fractal f(seed, N, N, cell, cell, octaves, gain);
  Plane p(N, N);
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) p.at(x, y) = float(f.At(x, y));
  return p;
}

// a x weightA + b x weightB + ..., pixel by pixel.
Plane Sum(std::initializer_list<std::pair<const Plane*, double>> parts) {
  Plane p(N, N);
  for (const auto& part : parts)
    for (size_t i = 0; i < p.v.size(); ++i) p.v[i] += float(part.second * part.first->v[i]);
  return p;
}

// Cold-pressed watercolour paper: felt bumps of three sizes over a gentle
// mottle, with a fine tooth on top. The bumps are small in the sheet, as
// the media enlarge the paper several times on large pictures.
Plane ColdPress() {
  const Plane large = Bumps(91, 7, 0.7, 1.5), small = Bumps(92, 4.4, 0.6, 1.4), smaller = Bumps(95, 3.3, 0.6, 1.4);
  const Plane mottle = Grain(93, 64, 3, 0.5), tooth = Grain(94, 1.7, 2, 0.5);
  // Two fine sizes: one felt cell alone left a trace of its spacing.
  Plane p = Sum({{&large, 0.7}, {&small, 0.6}, {&smaller, 0.5}, {&mottle, 0.5}, {&tooth, 0.12}});
  Flatten(p, 40, 0.3);
  return p;
}

// Hot-pressed paper: nearly smooth, a soft cloud and faint fibres.
Plane HotPress() {
  const Plane cloud = Grain(21, 40, 3, 0.5), bumps = Bumps(22, 16, 0.8, 1.6), fibre = Grain(23, 3, 2, 0.5);
  Plane p = Sum({{&cloud, 1.0}, {&bumps, 0.12}, {&fibre, 0.05}});
  Flatten(p, 24, 0.2);
  return p;
}

// Rough paper for pastel and pencil: coarse bumps, a sharp tooth between
// them and scattered pits that the chalk skips.
Plane RoughPaper() {
  const Plane large = Bumps(31, 17, 0.7, 1.6), small = Bumps(32, 8, 0.6, 1.3);
  const Plane tooth = Grain(33, 2.5, 2, 0.5);
  Fractal hole(34, N, N, 10, 10, 2);
  Plane p = Sum({{&large, 0.8}, {&small, 0.8}, {&tooth, 0.3}});
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      const double pit = std::max(0.0, -hole.At(x, y) * 3.0 - 0.9);
      p.at(x, y) -= float(0.8 * pit * pit);
    }
  Flatten(p, 40, 0.4);
  return p;
}

Plane Parchment() {
  Fractal mottle(41, N, N, 256, 256, 4, 0.6);
  Fractal fibresX(42, N, N, 64, 3, 3), fibresY(43, N, N, 3, 64, 3);
  Fractal grain(44, N, N, 3, 3, 2);
  Plane p(N, N);
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      const double f = std::fabs(fibresX.At(x, y)) + 0.7 * std::fabs(fibresY.At(x, y));
      p.at(x, y) = float(1.6 * mottle.At(x, y) - 1.2 * f + 0.35 * grain.At(x, y));
    }
  Flatten(p, 48, 0.6);
  return p;
}

Plane Cardboard() {
  Fractal fibres(51, N, N, 40, 2.5, 3), coarse(52, N, N, 120, 12, 3), grain(53, N, N, 3, 3, 2);
  const double flutes = 1024.0 / 40.0;  // faint corrugation, 40 flutes down the sheet
  Plane p(N, N);
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      const double corrugation = 0.25 * std::sin(2 * kPi * y / flutes);
      p.at(x, y) = float(fibres.At(x, y) + 0.6 * coarse.At(x, y) + 0.3 * grain.At(x, y) + corrugation);
    }
  Flatten(p, 40, 0.3);
  return p;
}

Plane BrickWall() {
  const int rows = 16, perRow = 8;
  const double brickH = double(N) / rows, brickW = double(N) / perRow;
  Fractal edge(61, N, N, 16, 16, 2), face(62, N, N, 24, 24, 4), pits(63, N, N, 6, 6, 2);
  RandomGenerator random(64);
  std::vector<double> tone(size_t(rows * perRow));
  for (double& t : tone) t = random.NextDouble(-0.08, 0.08);
  Plane p(N, N);
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      const double ey = y + 3.0 * edge.At(x, y), ex = x + 3.0 * edge.At(y, x);
      const int r = int(std::floor(ey / brickH));
      const double shift = (((r % rows) + rows) % 2) * 0.5 * brickW;
      const int c = int(std::floor((ex + shift) / brickW));
      const double v = ey - r * brickH, u = ex + shift - c * brickW;
      const double mortar = std::min({v, brickH - v, u, brickW - u});  // distance to the joint
      const int id = (((r % rows) + rows) % rows) * perRow + (((c % perRow) + perRow) % perRow);
      const double brick = 0.6 + tone[size_t(id)] + 0.35 * face.At(x, y) -
                           0.6 * std::max(0.0, -pits.At(x, y) * 3 - 0.6);
      const double joint = Smoothstep(2.0, 5.0, mortar);
      p.at(x, y) = float(Mix(-0.6 + 0.1 * face.At(x, y), brick, joint));
    }
  return p;
}

Plane Leather() {
  const int cells = 40;
  const double cell = double(N) / cells;
  RandomGenerator random(71);
  std::vector<PointD> points(size_t(cells * cells));
  for (auto& q : points) {
    q.x = random.NextDouble(0.0, 1.0);
    q.y = random.NextDouble(0.0, 1.0);
  }
  Fractal crease(72, N, N, 180, 180, 3), grain(73, N, N, 3, 3, 2), warp(74, N, N, 64, 64, 2);
  Plane p(N, N);
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      // Half a cell of phase keeps the wrap away from where the pebble lattice is busiest.
      const double gx = x / cell + 0.5 + 0.3 * warp.At(x, y), gy = y / cell + 0.5 + 0.3 * warp.At(y, x);
      const int cx = int(std::floor(gx)), cy = int(std::floor(gy));
      double f1 = 9, f2 = 9;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int ix = ((cx + dx) % cells + cells) % cells, iy = ((cy + dy) % cells + cells) % cells;
          const PointD& q = points[size_t(iy * cells + ix)];
          const double d = std::hypot(cx + dx + q.x - gx, cy + dy + q.y - gy);
          if (d < f1) {
            f2 = f1;
            f1 = d;
          } else if (d < f2) {
            f2 = d;
          }
        }
      const double pebble = std::sqrt(std::max(0.0, 1.0 - f1 * f1 * 1.4));
      const double between = Smoothstep(0.0, 0.18, f2 - f1);
      const double line = Smoothstep(0.0, 0.05, std::fabs(crease.At(x, y)));
      p.at(x, y) = float(pebble * between * (0.55 + 0.45 * line) + 0.12 * grain.At(x, y));
    }
  return p;
}

Plane Wood() {
  Fractal bend(81, N, N, 512, 96, 3), streak(82, N, N, 96, 2, 3), knot(83, N, N, 256, 256, 2);
  const double rings = 22;  // whole rings down the sheet keep it seamless
  Plane p(N, N);
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      const double phase = y * rings / N + 2.5 * bend.At(x, y) + 1.5 * knot.At(x, y);
      const double f = phase - std::floor(phase);
      // Pale early wood rising slowly, then a sharp dark late-wood band.
      const double ring = f < 0.8 ? f / 0.8 : (1.0 - f) / 0.2;
      p.at(x, y) = float(0.8 * ring + 0.45 * streak.At(x, y));
    }
  return p;
}

}  // namespace

// The grey of the woven papers by rank: a low power flattened the thread
// tops and left the crossings' pits as dark dots, a grid of tiles and grout.
constexpr double kWeaveTone = 0.6;

std::vector<Paper> MakePapers() {
  std::vector<Paper> papers;
  papers.push_back({"Canvas.png", ToGreyByRank(WeavePlane({244, 268, false, 0.92, 0.3, 0.25, 0.15, 0.35, 0.8, 11}), kWeaveTone)});
  papers.push_back({"CloseWeave.png", ToGreyByRank(WeavePlane({340, 316, false, 0.9, 0.2, 0.15, 0.08, 0.15, 0.7, 12}), kWeaveTone)});
  papers.push_back({"Parchment.png", ToGreyByRank(Parchment(), 0.55)});
  papers.push_back({"RoughPaper.png", ToGreyByRank(RoughPaper(), 0.6)});
  papers.push_back({"PSCanvas.png", ToGreyByRank(WeavePlane({296, 320, true, 0.88, 0.3, 0.25, 0.08, 0.1, 0.8, 13}), kWeaveTone)});
  papers.push_back({"Cardboard.png", ToGreyByRank(Cardboard(), 0.55)});
  // The coarsest weave shows most through thick paint: its threads bend more, climb less over each other,
  // its gaps are primed unevenly and its tops are rounder, or the crossings read as a screen of dots.
  papers.push_back({"RoughWeave.png", ToGreyByRank(WeavePlane({176, 160, false, 0.95, 0.5, 0.3, 0.45, 0.9, 0.7, 14, 0.7, 0.8, 2, 0.6}), kWeaveTone)});
  papers.push_back({"BrickWall.png", ToGreyByRank(BrickWall(), 0.5)});
  papers.push_back({"CanvasCloth.png", ToGreyByRank(WeavePlane({212, 196, false, 0.8, 0.35, 0.3, 0.2, 0.9, 1.0, 15}), kWeaveTone)});
  papers.push_back({"HotPress.png", ToGreyByRank(HotPress(), 0.5)});
  {
    Plane p = Leather();
    Flatten(p, 40, 0.2);
    papers.push_back({"Leather.png", ToGreyByRank(p, 0.6)});
  }
  {
    Plane p = Wood();
    Flatten(p, 64, 0.3);
    papers.push_back({"Wood.png", ToGreyByRank(p, 0.6)});
  }
  papers.push_back({"ColdPress.png", ToGreyByRank(ColdPress(), 0.55)});
  return papers;
}

}  // namespace texturegen
