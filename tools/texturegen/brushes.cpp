#include "brushes.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include <QSet>

#include "image/random_generator.h"
#include "media/colorpencil/color_pencil_brush_files.h"
#include "media/comics/comics_brush_files.h"
#include "media/impasto/impasto_brush_files.h"
#include "media/ink/ink_brush_files.h"
#include "media/paint/paint_brush_files.h"
#include "media/pastel/pastel_brush_files.h"
#include "media/pointillism/pointillism_brush_files.h"
#include "media/sketch/sketch_brush_files.h"
#include "media/watercolor/watercolor_brush_files.h"
#include "texture_canvas.h"

namespace texturegen {
namespace {

// A mark drawn on a W x H picture, s along the stroke (0..1), c across it
// (-1 at the left-hand edge .. 1).
struct Mark {
  int width = 256, height = 128;
  double start = 0.08, end = 0.92;  // where the mark begins and ends along s
  double head = 0.10;               // fade-in length at the start
  double tail = 0.18;               // spread of the bristle ends (dry end)
  double halfWidth = 0.72;          // across, as a share of the half height
  double taper = 0.0;               // 1: width goes to 0 at both ends (lines)
  double edgeSoft = 0.18;           // soft side edge, across units
  double edgeRagged = 0.06;         // side wobble
  double streaks = 0.35;            // grey bristle streak contrast
  double streakRows = 3.0;          // rows per bristle streak
  double ridges = 0.0;              // impasto: sharp ridges with dark grooves
  double ridgeRows = 0.6;           // ridges per bristle streak across (fewer: wider ridges)
  double grain = 0.0;               // alpha broken by paper tooth
  double grainCell = 2.5;
  double grainStretch = 1.0;        // grain cells drawn out along the stroke (chalk drags)
  double greyGrain = 0.0;           // granulation in grey
  double breakup = 0.0;             // dry brush: streaks where no paint lands
  double fill = 1.0;                // peak alpha
  double greyBase = 0.78;
  double rim = 0.0;                 // watercolour: darker pooled rim in grey
  double rimWidth = 0.06;           // the rim band, as a share of the height
  double mottle = 0.0;              // watercolour: uneven pigment density inside
  double blob = 0.0;                // watercolour: irregular outline
  double bristleEnds = 1.0;         // 0: the end is one soft edge, not single bristles
  double endSoft = 0.0;             // length of the fade at the end
  double cap = 0.0;                 // rounded ends: how far the sides fall behind the middle, along s
  double dryTail = 0.0;             // paint running out: bristle gaps open towards the end
  int lines = 1;                    // parallel strokes across (pencil, hatches)
  double lineWidth = 0.0;           // share of the half height per line (0: solid)
  double wobble = 0.0;              // line wander across, in half heights
  int seed = 1;
};

NoiseField<double> Noise(int seed, double cx, double cy) {
  return NoiseField<double>(PointD{cx, cy}, 1.0, seed, 1.0, false, 0, 0, true);
}

// Alpha 0 on the outer ring and nearly so in the outer few percent.
double Window(double s, double t) {
  return Smoothstep(0.035, 0.13, std::min(s, 1 - s)) * Smoothstep(0.035, 0.13, std::min(t, 1 - t));
}

QImage DrawMark(const Mark& m) {
  const int W = m.width, H = m.height;
  Plane grey(W, H), alpha(W, H);
  const double rowScale = H / 2.0;
  const auto bristle = Noise(m.seed, 90.0, m.streakRows);       // along x long, across short
  const auto bristleFine = Noise(m.seed + 1, 30.0, 1.3);
  const auto ends = Noise(m.seed + 2, 1e6, 1.2);  // per-row end offsets: bristles end apart
  const auto endsCoarse = Noise(m.seed + 9, 1e6, H * 0.3);
  const auto side = Noise(m.seed + 3, 14.0, 14.0);
  const auto grainField = Noise(m.seed + 4, m.grainCell * m.grainStretch, m.grainCell);
  const auto grainCoarse = Noise(m.seed + 5, m.grainCell * 3 * m.grainStretch, m.grainCell * 3);
  const auto outline = Noise(m.seed + 6, W * 0.35, H * 0.35);
  const auto pool = Noise(m.seed + 7, W * 0.2, H * 0.2);
  const auto wander = Noise(m.seed + 8, W * 0.4, 1e6);
  const auto rimBreaks = Noise(m.seed + 10, W * 0.16, H * 0.5);
  RandomGenerator random(m.seed);
  std::vector<double> lineOffset(size_t(std::max(1, m.lines)));
  for (size_t i = 0; i < lineOffset.size(); ++i)
    lineOffset[i] = m.lines == 1 ? 0.0 : -0.7 + 1.4 * (double(i) + 0.5 + random.NextDouble(-0.2, 0.2)) / m.lines;

  Plane body(W, H), rimDepth(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const double s = x / double(W - 1), t = y / double(H - 1), c = 2 * t - 1;
      const double len = m.end - m.start;
      const double along = (s - m.start) / len;  // 0..1 inside the mark
      // Width profile: tapered lines narrow to a point at both ends.
      const double taper = m.taper > 0 ? std::pow(std::max(0.0, std::sin(kPi * std::clamp(along, 0.0, 1.0))), 0.6) : 1.0;
      double w = m.halfWidth * Mix(1.0, taper, m.taper);
      double cc = std::fabs(c + m.wobble * wander.ValueAt(PointD{double(x), 0.0}));
      // Irregular outline for washes: the edge moves in and out.
      const double shape = m.blob * outline.ValueAt(PointD{double(x), double(y)});
      double across;
      if (m.lineWidth > 0) {
        across = 0;
        for (double o : lineOffset) {
          const double d = std::fabs(c + m.wobble * wander.ValueAt(PointD{double(x), o * 50}) - o * m.halfWidth);
          const double lw = m.lineWidth * Mix(1.0, taper, m.taper);
          across = std::max(across, 1.0 - Smoothstep(lw - 1.0 / rowScale, lw + 1.0 / rowScale, d));
        }
        across *= 1.0 - Smoothstep(w, w + m.edgeSoft, cc);
      } else {
        const double edge = w + m.edgeRagged * side.ValueAt(PointD{double(x), double(y)}) + shape;
        across = 1.0 - Smoothstep(edge - m.edgeSoft, edge, cc);
      }
      // Start fades in; bristles end at their own points (ragged dry end).
      const double rowEnd = m.end - m.tail * (0.5 + 0.35 * m.bristleEnds * ends.ValueAt(PointD{0.0, double(y)}) +
                                             0.25 * endsCoarse.ValueAt(PointD{0.0, double(y)})) - 0.02 +
                            m.blob * 0.3 * shape;
      // A loaded tip is round: towards the sides the mark starts later, and
      // it ends in a taper as the brush lifts, so neither end is a straight
      // cut across the width.
      const double q = std::min(1.0, cc / std::max(w, 1e-6));
      const double capBack = m.cap * (1.0 - std::sqrt(1.0 - q * q));
      const double end = rowEnd - 1.3 * m.cap * q * std::sqrt(q);
      const double headIn = Smoothstep(m.start + capBack, m.start + capBack + m.head + m.blob * 0.1 * shape, s);
      const double tailOut = 1.0 - Smoothstep(end - std::max({0.03, m.tail * 0.25, m.endSoft}), end, s);
      double a = m.fill * across * headIn * tailOut;

      const double streak = bristle.ValueAt(PointD{double(x), double(y)}) + 0.5 * bristleFine.ValueAt(PointD{double(x), double(y)});
      if (m.breakup > 0) a *= Smoothstep(-0.25, 0.15, streak + 0.6 - m.breakup);
      // The paint runs out: towards the end more and more bristles leave gaps,
      // with crisp edges as dry paint drags over the canvas.
      const double dry = m.dryTail > 0 ? Smoothstep(end - 0.25 * len, end, s) : 0.0;
      if (dry > 0) a *= Smoothstep(-0.05, 0.05, streak + 0.6 - m.dryTail * dry);
      if (m.grain > 0) {
        const double g = grainField.ValueAt(PointD{double(x), double(y)}) + 0.5 * grainCoarse.ValueAt(PointD{double(x), double(y)});
        a *= Mix(1.0, Smoothstep(-0.35, 0.25, g + 0.9 - 1.6 * m.grain), std::min(1.0, m.grain * 1.5));
      }
      // A round tip shapes its own ends: the window only clears the outer ring.
      a *= m.cap > 0 ? Smoothstep(0.01, 0.04, std::min(s, 1 - s)) * Smoothstep(0.035, 0.13, std::min(t, 1 - t))
                     : Window(s, t);

      double g = m.greyBase + m.streaks * streak;
      if (m.ridges > 0) {
        // Ridges: thin sharp crests, dark grooves between them.
        const double r = std::fabs(bristle.ValueAt(PointD{double(x) * 0.7, double(y) * m.ridgeRows}));
        g = Mix(g, 0.25 + 1.4 * Smoothstep(0.0, 0.5, r), m.ridges);
      }
      if (m.greyGrain > 0) g += m.greyGrain * grainField.ValueAt(PointD{double(x) + 333, double(y)});
      if (m.rim > 0) {
        body.at(x, y) = float(across * headIn * tailOut);
        // The pooled pigment comes and goes along the edge: a rim of even
        // depth round every dab repeats as scales across a flat wash.
        const double pooled = Smoothstep(-0.55, 0.65, rimBreaks.ValueAt(PointD{double(x), double(y)}));
        rimDepth.at(x, y) = float(m.rim * pooled * (0.7 + 0.3 * pool.ValueAt(PointD{double(x), double(y)})));
      }
      grey.at(x, y) = float(std::clamp(g, 0.0, 1.0));
      alpha.at(x, y) = float(std::clamp(a, 0.0, 1.0));
    }
  if (m.rim > 0) {
    // Pigment pools where the wash dries: a band just inside the edge, as wide
    // as the blur reaches in, however crisp the edge itself is.
    Plane inside = body;
    BlurClamped(inside, std::max(1, int(m.rimWidth * H)));
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const double zone = Smoothstep(0.02, 0.3, body.at(x, y)) * (1.0 - Smoothstep(0.45, 0.97, inside.at(x, y)));
        grey.at(x, y) = float(std::clamp(grey.at(x, y) - rimDepth.at(x, y) * zone, 0.0, 1.0));
        const double inner = 1.0 - m.mottle * (0.5 + 0.5 * pool.ValueAt(PointD{double(x) + 97, double(y) + 41}));
        alpha.at(x, y) = float(std::clamp(alpha.at(x, y) * Mix(inner, 1.0, zone), 0.0, 1.0));
      }
  }
  return ToBrush(grey, alpha);
}

// Stipple: soft ink dots scattered in a round cluster.
QImage DrawDots(int size, int count, double dotRadius, int seed) {
  Plane grey(size, size, 0.1f), alpha(size, size);
  RandomGenerator random(seed);
  const auto dry = Noise(seed + 1, 2.0, 2.0);
  const double centre = (size - 1) / 2.0, spread = size * 0.34;
  for (int i = 0; i < count; ++i) {
    const double angle = random.NextDouble(2 * kPi), radius = spread * std::sqrt(random.NextDouble(1.0));
    const double cx = centre + radius * std::cos(angle), cy = centre + radius * std::sin(angle);
    const double r = dotRadius * random.NextDouble(0.6, 1.3);
    for (int y = std::max(0, int(cy - r - 2)); y <= std::min(size - 1, int(cy + r + 2)); ++y)
      for (int x = std::max(0, int(cx - r - 2)); x <= std::min(size - 1, int(cx + r + 2)); ++x) {
        const double d = std::hypot(x - cx, y - cy);
        const double cover = 1.0 - Smoothstep(r - 1.0, r + 0.6, d);
        alpha.at(x, y) = std::max(alpha.at(x, y), float(cover * (0.85 + 0.15 * dry.ValueAt(PointD{double(x), double(y)}))));
      }
  }
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) alpha.at(x, y) *= float(Window(x / double(size - 1), y / double(size - 1)));
  return ToBrush(grey, alpha);
}

// Round to oval dab with a soft edge and bristle variation in grey.
QImage DrawPoint(double aspect, double irregular, int seed) {
  const int S = 256;
  Plane grey(S, S), alpha(S, S);
  const auto bristle = Noise(seed, 30.0, 3.0), outline = Noise(seed + 1, 60.0, 60.0);
  const double c = (S - 1) / 2.0;
  for (int y = 0; y < S; ++y)
    for (int x = 0; x < S; ++x) {
      // The dot fills nearly its whole quad: the renderer spaces dots by the
      // quad's width, so a smaller disc leaves the canvas showing between them.
      const double dx = (x - c) / (S * 0.47), dy = (y - c) / (S * 0.47 * aspect);
      const double d = std::hypot(dx, dy) + irregular * outline.ValueAt(PointD{double(x), double(y)});
      const double a = (1.0 - Smoothstep(0.72, 1.0, d)) * Window(x / double(S - 1), y / double(S - 1));
      alpha.at(x, y) = float(a);
      grey.at(x, y) = float(std::clamp(0.75 + 0.3 * bristle.ValueAt(PointD{double(x), double(y)}) - 0.1 * d, 0.0, 1.0));
    }
  return ToBrush(grey, alpha);
}

// Comics tone cells: opaque, grey only. Every image of one slot shares the
// size and the line lattice, so cells join whichever variants meet; variants
// differ only inside, where a bump that vanishes at the edges thickens the
// lines.
enum class Tone { Hatch, Diagonal, CrossHatch, Weave };

QImage DrawTone(Tone tone, int size, int period, double lineWidth, int variant) {
  QImage image(size, size, QImage::Format_ARGB32);
  const double inside = variant == 0 ? 0.0 : 0.35 * (variant == 1 ? 1.0 : -0.6);
  auto lineInk = [&](double d, double w) { return Smoothstep(w + 0.7, w - 0.7, d); };
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const double bump = std::pow(std::sin(kPi * x / size) * std::sin(kPi * y / size), 2.0);
      const double w = lineWidth * (1.0 + inside * bump);
      auto distance = [&](double v) {  // to the nearest line v = k period
        const double f = std::fmod(v, double(period));
        const double r = f < 0 ? f + period : f;
        return std::min(r, period - r);
      };
      double ink = 0;
      switch (tone) {
        case Tone::Hatch:  // rising to the right; the other diagonal is Diagonal's
          ink = lineInk(distance(double(x - y + size)) / std::sqrt(2.0), w);
          break;
        case Tone::Diagonal:
          ink = lineInk(distance(double(x + y)) / std::sqrt(2.0), w);
          break;
        case Tone::CrossHatch:
          ink = std::max(lineInk(distance(double(x + y)) / std::sqrt(2.0), w),
                         lineInk(distance(double(x - y + size)) / std::sqrt(2.0), w));
          break;
        case Tone::Weave: {
          // Over-under bands: horizontal bands in even squares, vertical in odd.
          // Squares start half a square in, so the edges cut bands, not gaps.
          const int cell = period * 2, sx = x + period, sy = y + period;
          const bool horizontal = ((sx / cell) + (sy / cell)) % 2 == 0;
          const double across = horizontal ? distance(double(y)) : distance(double(x));
          const double along = horizontal ? std::fmod(double(sx), cell) : std::fmod(double(sy), cell);
          const double gap = std::min(along, cell - along);
          ink = std::max(lineInk(across, w), lineInk(gap, w * 0.8));
          break;
        }
      }
      const int g = int(std::lround(255.0 * (1.0 - std::clamp(ink, 0.0, 1.0))));
      reinterpret_cast<QRgb*>(image.scanLine(y))[x] = qRgba(g, g, g, 255);
    }
  return image;
}

// Media and their groups. A group's slot 0 images are short dabs and the
// later slots long marks spanning the whole stroke.
Mark LongMark(Mark m) {
  m.start = 0.05;
  m.end = 0.95;
  m.head = 0.05;
  m.tail = std::min(m.tail, 0.08);
  if (m.cap > 0) {
    // A long mark is often drawn only a few widths long: its round ends
    // take a larger share of it, while the middle still reaches the ends so
    // that strokes of one chain overlap.
    m.cap = 0.12;
    m.head = 0.04;
    m.endSoft = std::max(m.endSoft, 0.06);
  }
  return m;
}

Mark Variant(Mark m, int variant) {
  m.seed += 101 * variant;
  m.halfWidth *= 1.0 - 0.06 * (variant % 3);
  m.tail *= 1.0 + 0.25 * (variant % 2);
  return m;
}

// A slot file "-<slot><variant>" of a group: the dab for slot 0, the
// longer mark otherwise.
QImage SlotMark(const Mark& dab, const QString& suffix, const std::function<Mark(Mark)>& longer) {
  const int slot = suffix[0].digitValue(), variant = suffix[1].digitValue();
  Mark m = slot == 0 ? dab : longer(dab);
  m.seed += 1000 * slot;
  return DrawMark(Variant(m, variant));
}

Mark Oil(int group) {
  Mark m;
  m.seed = 100 + group;
  // Round-tipped and running dry at the end; the impasto brushes build on these.
  m.cap = 0.24;
  m.dryTail = 0.45;
  switch (group) {
    case 1: break;  // default flat brush
    case 2: m.streaks = 0.15; m.edgeSoft = 0.35; m.tail = 0.10; m.edgeRagged = 0.03; break;       // soft
    case 3: m.breakup = 0.45; m.tail = 0.30; m.edgeRagged = 0.12; m.streaks = 0.45; break;         // rough
    case 4: m.streaks = 0.6; m.streakRows = 2.0; m.breakup = 0.1; m.tail = 0.25; break;            // bristle
  }
  return m;
}

Mark Impasto(int group) {
  Mark m = Oil(group == 2 ? 4 : (group == 4 ? 3 : 1));
  m.seed = 200 + group;
  m.ridges = 0.7;
  // A stroke is drawn 2 to 5 dozen pixels wide: ridges of a few rows came
  // out a pixel or two apart, a fine hatching that a picture seen whole
  // averages away. Wider ridges read as paste at that size.
  m.ridgeRows = 0.25;
  switch (group) {
    case 2: m.streakRows = 4.5; m.ridges = 0.9; break;  // thick bristles
    case 3: m.streakRows = 1.6; break;                   // fine bristles
    case 4: m.greyGrain = 0.25; m.grain = 0.15; break;  // texture
  }
  return m;
}

Mark Pastel(int group) {
  Mark m;
  m.seed = 300 + group;
  m.bristleEnds = 0.3;  // chalk crumbles at the end, it does not split into bristles
  m.endSoft = 0.08;
  m.streaks = 0.12;
  m.tail = 0.12;
  // The side of a stick leaves a crisp-edged band broken into drag lines:
  // the brushes are scaled down to the dab, so the breaks are drawn coarse
  // and long enough to survive it.
  m.edgeSoft = 0.07;
  m.edgeRagged = 0.1;
  m.grainCell = 5.0;
  m.grainStretch = 4.0;
  m.breakup = 0.15;
  switch (group) {
    case 1: m.grain = 0.55; break;                                        // soft pastel
    case 2: m.grain = 0.62; m.halfWidth = 0.55; m.edgeSoft = 0.05; break;  // hard pastel
    case 3: m.grain = 0.3; m.streaks = 0.25; m.breakup = 0.1; break;     // oil pastel
    case 4: m.grain = 0.35; m.grainCell = 6; m.grainStretch = 2.5; m.edgeSoft = 0.05; break;  // wax crayon
  }
  return m;
}

Mark Pencil(int group) {
  Mark m;
  m.seed = 400 + group;
  m.bristleEnds = 0.2;
  m.grain = 0.4;
  m.grainCell = 1.8;
  m.lines = 5;
  m.lineWidth = 0.13;
  m.halfWidth = 0.7;
  m.edgeSoft = 0.15;
  m.wobble = 0.04;
  m.tail = 0.12;
  m.head = 0.12;
  switch (group) {
    case 2: m.lines = 7; m.lineWidth = 0.05; m.fill = 0.75; m.grain = 0.4; break;  // hard pencil
    case 3: m.lines = 1; m.lineWidth = 0; m.grain = 0.75; m.grainCell = 2.5; m.edgeSoft = 0.3; break;  // charcoal
    case 4: m.lines = 4; m.lineWidth = 0.08; m.wobble = 0.12; break;  // sketch
  }
  return m;
}

Mark Outline(Mark m) {
  m = LongMark(m);
  m.lines = 1;
  m.lineWidth = m.lineWidth > 0 ? 0.35 : 0;
  m.halfWidth = 0.45;
  m.taper = 1.0;
  m.wobble = 0.05;
  return m;
}

Mark Watercolour(int group) {
  Mark m;
  m.seed = 600 + group;
  // A wash dries with a soft edge and some of its pigment pooled in a thin,
  // broken rim just inside it, thinner and uneven in the middle. The rim is
  // light: hundreds of dabs overlap in a flat area, and a dark rim round
  // each of them reads as cells, not as one wash.
  m.streaks = 0.05;
  m.edgeSoft = 0.14;
  m.blob = 0.24;
  m.cap = 0.2;
  m.rim = 0.4;
  m.rimWidth = 0.12;
  m.mottle = 0.4;
  m.greyBase = 0.9;
  m.greyGrain = 0.2;
  m.grainCell = 2.0;
  m.tail = 0.06;
  m.head = 0.06;
  m.halfWidth = 0.5;
  m.fill = 1.0;
  m.bristleEnds = 0.0;
  m.endSoft = 0.05;
  switch (group) {
    case 2:  // dry brush
      m.breakup = 0.55; m.bristleEnds = 1.0; m.blob = 0.08; m.rim = 0.2; m.mottle = 0.2; m.streaks = 0.2; m.tail = 0.2;
      break;
    case 3: m.blob = 0.34; m.rim = 0.5; m.mottle = 0.55; break;   // wet brush
    case 4: m.edgeSoft = 0.2; m.blob = 0.14; m.rim = 0.35; m.halfWidth = 0.58; m.fill = 0.9; break;  // wash
  }
  return m;
}

QImage ImpastoBrush(int group, const QString& suffix) {
  auto edge = [](Mark m) {  // slot 2: the thin edge stroke
    m = LongMark(m);
    m.halfWidth = 0.5;
    m.taper = 0.6;
    return m;
  };
  if (suffix[0] == QLatin1Char('2')) return SlotMark(Impasto(group), suffix, edge);
  return SlotMark(Impasto(group), suffix, LongMark);
}

// Slot 0: three tone brushes, lines for groups 1 and 2, dots for 3 and 4;
// slot 1: the contour.
QImage InkBrush(int g, const QString& suffix) {
  if (suffix == QLatin1String("10")) {
    Mark contour;
    contour.width = 128;
    contour.height = 32;
    contour.seed = 790 + g;
    contour.lineWidth = 0.1;
    contour.halfWidth = 0.6;
    contour = LongMark(contour);
    contour.taper = 1.0;
    contour.wobble = 0.08;
    contour.grain = 0.2;
    contour.grainCell = 1.6;
    contour.streaks = 0.0;
    contour.greyBase = 0.1;
    return DrawMark(contour);
  }
  if (suffix[0] != QLatin1Char('0')) return QImage();
  const int v = suffix[1].digitValue();
  if (g > 2) return DrawDots(96, g == 3 ? 70 + 10 * v : 22 + 4 * v, g == 3 ? 3.2 : 3.8, 750 + 10 * g + v);
  Mark m;
  m.width = 128;
  m.height = 40;
  m.seed = 700 + 10 * g + v;
  m.lines = g == 1 ? 1 : 2;
  m.lineWidth = g == 1 ? 0.07 : 0.055;
  m.halfWidth = 0.55;
  m.taper = 0.85;
  m.wobble = 0.04;
  m.tail = 0.1;
  m.head = 0.06;
  m.grain = 0.2;
  m.grainCell = 1.6;
  m.streaks = 0.0;
  m.greyBase = 0.1;
  return DrawMark(m);
}

QImage ColourPencilBrush(int, const QString& suffix) {
  // A hatch of a few pencil lines side by side, laid with an even pressure:
  // the pigment is one flat, matte tone (a grey that varies little, so no
  // dash reads lit or bevelled), the tooth breaks it finely, and the ends
  // thin out and fade as the point comes on and lifts off the paper, so the
  // hatches do not end in hard cuts.
  Mark hatch;
  hatch.seed = 800;
  hatch.start = 0.04;
  hatch.end = 0.96;
  hatch.bristleEnds = 0.3;
  hatch.head = 0.2;
  hatch.endSoft = 0.22;
  hatch.tail = 0.12;
  hatch.taper = 0.35;
  hatch.lines = 4;
  hatch.lineWidth = 0.1;
  hatch.edgeSoft = 0.1;
  hatch.grain = 0.3;
  hatch.grainCell = 1.6;
  hatch.greyGrain = 0.06;
  hatch.greyBase = 0.88;
  hatch.streaks = 0.04;
  hatch.wobble = 0.03;
  if (suffix == QLatin1String("00")) return DrawMark(hatch);
  if (suffix == QLatin1String("01")) return DrawMark(Variant(hatch, 1));
  if (suffix == QLatin1String("10")) return DrawMark(Outline(hatch));
  return QImage();
}

// Three variants of the dark tone, then the light one.
QImage ComicsTone(int g, const QString& suffix) {
  // A cell shows the 64-texel tone shrunk to 15..40 pixels by nearest
  // sampling: lines a few texels apart would alias into uneven scan lines, so
  // the lines lie a quarter or a half cell apart and are several texels wide.
  const struct { Tone dark, light; int darkPeriod, lightPeriod; double darkWidth, lightWidth; } tones[] = {
      {Tone::Hatch, Tone::Hatch, 16, 16, 3.6, 1.8},
      {Tone::Diagonal, Tone::Diagonal, 16, 16, 3.6, 1.8},
      {Tone::CrossHatch, Tone::CrossHatch, 16, 32, 2.4, 2.0},
      {Tone::Weave, Tone::Weave, 16, 16, 3.0, 1.8},
  };
  if (g < 1 || g > 4) return QImage();
  const auto& t = tones[g - 1];
  if (suffix == QLatin1String("00")) return DrawTone(t.dark, 64, t.darkPeriod, t.darkWidth, 0);
  if (suffix == QLatin1String("01")) return DrawTone(t.dark, 64, t.darkPeriod, t.darkWidth, 1);
  if (suffix == QLatin1String("10")) return DrawTone(t.dark, 64, t.darkPeriod, t.darkWidth, 2);
  if (suffix == QLatin1String("11")) return DrawTone(t.light, 64, t.lightPeriod, t.lightWidth, 0);
  return QImage();
}

QImage WatercolourBrush(int group, const QString& suffix) {
  auto thinEdge = [](Mark m) {
    m = LongMark(m);
    m.halfWidth = 0.35;
    m.taper = 0.5;
    m.edgeSoft = 0.2;
    m.blob = 0.05;
    return m;
  };
  return SlotMark(Watercolour(group), suffix, thinEdge);
}

QImage PointillismBrush(int, const QString& suffix) {
  if (suffix == QLatin1String("1")) return DrawPoint(1.0, 0.02, 900);
  if (suffix == QLatin1String("2")) return DrawPoint(0.86, 0.04, 901);
  if (suffix == QLatin1String("3")) return DrawPoint(0.93, 0.09, 902);
  return QImage();
}

// How one medium's files are drawn: from the group and the part of the name
// after the last '-' ("PaintBrush1-10.png": group 1, "10").
struct MediumBrushes {
  const char* medium;  // the contact sheet's title
  const std::vector<BrushFileEntry>& files;
  QImage (*draw)(int group, const QString& suffix);
};

}  // namespace

std::vector<Brush> MakeBrushes() {
  const MediumBrushes media[] = {
      {"Oil paint", PaintBrushFiles(), [](int g, const QString& s) { return SlotMark(Oil(g), s, LongMark); }},
      {"Pastel", PastelBrushFiles(), [](int g, const QString& s) { return SlotMark(Pastel(g), s, LongMark); }},
      {"Impasto", ImpastoBrushFiles(), ImpastoBrush},
      {"Pencil sketch", SketchBrushFiles(), [](int g, const QString& s) { return SlotMark(Pencil(g), s, Outline); }},
      {"Pen and ink", InkBrushFiles(), InkBrush},
      {"Colour pencil", ColorPencilBrushFiles(), ColourPencilBrush},
      {"Comics", ComicsBrushFiles(), ComicsTone},
      {"Watercolour", WatercolorBrushFiles(), WatercolourBrush},
      {"Pointillism", PointillismBrushFiles(), PointillismBrush},
  };
  std::vector<Brush> out;
  QSet<QString> made;
  for (const MediumBrushes& medium : media)
    for (const BrushFileEntry& entry : medium.files) {
      const QString file = QString::fromLatin1(entry.file);
      if (made.contains(file)) continue;  // a group that borrows another group's file
      made.insert(file);
      const int dash = file.lastIndexOf(QLatin1Char('-'));
      const QString suffix = file.mid(dash + 1).chopped(4);  // without ".png"
      // The group the name gives wins over the entry's: a borrowed file is
      // drawn as its own group's.
      const QChar named = dash > 0 ? file[dash - 1] : QChar();
      const int group = named.isDigit() ? named.digitValue() : entry.group;
      out.push_back({file, QString::fromLatin1(medium.medium), medium.draw(group, suffix)});
    }
  return out;
}

}  // namespace texturegen
