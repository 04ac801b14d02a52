#include "papers.h"

#include <algorithm>
#include <cmath>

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

// Plain (over 1 under 1) or twill (over 2 under 2) weave of n threads each
// way. The threads wander by a tileable displacement, vary in thickness and
// leave dark holes where neither crosses.
struct Weave {
  int threads;
  bool twill;
  double width;      // thread width as a share of the pitch
  double wander;     // displacement in pitches
  double thickness;  // per-thread width variation
  double slubs;      // strength of local swellings along threads
  int seed;
};

Plane WeavePlane(const Weave& w) {
  const double pitch = double(N) / w.threads;
  Fractal wanderX(w.seed, N, N, 128, 128, 3), wanderY(w.seed + 1, N, N, 128, 128, 3);
  // Along-thread variation: long cells along the thread, one pitch across.
  Fractal slubWarp(w.seed + 2, N, N, pitch, 48, 2), slubWeft(w.seed + 3, N, N, 48, pitch, 2);
  Fractal fibre(w.seed + 4, N, N, 4, 4, 2);
  RandomGenerator random(w.seed);
  std::vector<double> warpWidth(size_t(w.threads)), weftWidth(size_t(w.threads));
  for (int i = 0; i < w.threads; ++i) {
    warpWidth[size_t(i)] = w.width * (1.0 + w.thickness * random.NextDouble(-1.0, 1.0));
    weftWidth[size_t(i)] = w.width * (1.0 + w.thickness * random.NextDouble(-1.0, 1.0));
  }
  Plane p(N, N);
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      // Half a pitch of phase puts the wrap in mid-thread, not on a gap.
      const double gx = (x + 0.5 * pitch) / pitch + w.wander * wanderX.At(x, y);
      const double gy = (y + 0.5 * pitch) / pitch + w.wander * wanderY.At(x, y);
      const int i = int(std::floor(gx)), j = int(std::floor(gy));
      const double u = gx - i, v = gy - j;
      const int wi = ((i % w.threads) + w.threads) % w.threads;
      const int wj = ((j % w.threads) + w.threads) % w.threads;
      const bool warpOver = w.twill ? ((wi + wj) % 4) < 2 : ((wi + wj) % 2) == 0;
      const double sw = 1.0 + w.slubs * std::max(0.0, slubWarp.At(x, y) * 3.0 - 0.4);
      const double sf = 1.0 + w.slubs * std::max(0.0, slubWeft.At(x, y) * 3.0 - 0.4);
      const double halfWarp = 0.5 * std::min(0.98, warpWidth[size_t(wi)] * sw);
      const double halfWeft = 0.5 * std::min(0.98, weftWidth[size_t(wj)] * sf);
      // Round thread profiles; the thread on top arches over the crossing.
      const double du = std::fabs(u - 0.5) / halfWarp, dv = std::fabs(v - 0.5) / halfWeft;
      const double warpH = du < 1 ? std::sqrt(1 - du * du) : -1;
      const double weftH = dv < 1 ? std::sqrt(1 - dv * dv) : -1;
      double h;
      if (warpOver)
        h = warpH >= 0 ? 0.45 + 0.55 * warpH * (0.75 + 0.25 * std::sin(kPi * v)) : (weftH >= 0 ? 0.3 * weftH : -0.4);
      else
        h = weftH >= 0 ? 0.45 + 0.55 * weftH * (0.75 + 0.25 * std::sin(kPi * u)) : (warpH >= 0 ? 0.3 * warpH : -0.4);
      p.at(x, y) = float(h + 0.12 * fibre.At(x, y));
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

// Paper tooth: grain with sharp pits where the surface dips.
Plane Tooth(int seed, double cell, double pits) {
  Fractal f(seed, N, N, cell, cell, 4, 0.55);
  Fractal hole(seed + 9, N, N, cell * 0.6, cell * 0.6, 2);
  Plane p(N, N);
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      const double h = f.At(x, y);
      const double pit = std::max(0.0, -hole.At(x, y) * 3.0 - 0.5);
      p.at(x, y) = float(h - pits * pit * pit);
    }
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
    q.x = random.NextDouble(0.15, 0.85);
    q.y = random.NextDouble(0.15, 0.85);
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

std::vector<Paper> MakePapers() {
  std::vector<Paper> papers;
  papers.push_back({"Canvas.png", ToGreyByRank(WeavePlane({96, false, 0.82, 0.06, 0.10, 0.25, 11}), 0.6)});
  papers.push_back({"CloseWeave.png", ToGreyByRank(WeavePlane({150, false, 0.9, 0.04, 0.06, 0.1, 12}), 0.55)});
  papers.push_back({"Parchment.png", ToGreyByRank(Parchment(), 0.55)});
  {
    Plane p = Tooth(31, 40, 1.4);
    Flatten(p, 40, 0.4);
    papers.push_back({"RoughPaper.png", ToGreyByRank(p, 0.6)});
  }
  papers.push_back({"PSCanvas.png", ToGreyByRank(WeavePlane({170, true, 0.88, 0.03, 0.05, 0.0, 13}), 0.6)});
  papers.push_back({"Cardboard.png", ToGreyByRank(Cardboard(), 0.55)});
  papers.push_back({"RoughWeave.png", ToGreyByRank(WeavePlane({56, false, 0.68, 0.10, 0.25, 0.4, 14}), 0.75)});
  papers.push_back({"BrickWall.png", ToGreyByRank(BrickWall(), 0.5)});
  papers.push_back({"CanvasCloth.png", ToGreyByRank(WeavePlane({110, false, 0.8, 0.06, 0.12, 0.9, 15}), 0.6)});
  {
    Plane p = Grain(21, 5, 3, 0.5);
    Flatten(p, 24, 0.2);
    papers.push_back({"HotPress.png", ToGreyByRank(p, 0.5)});
  }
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
  {
    Plane p = Tooth(33, 18, 0.9);
    Flatten(p, 32, 0.3);
    papers.push_back({"ColdPress.png", ToGreyByRank(p, 0.55)});
  }
  return papers;
}

}  // namespace texturegen
