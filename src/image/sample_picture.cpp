/*
 * Evaluates a procedural scene once per pixel, at the pixel's centre, in floating-point RGB, and
 * stores the result as 16-bit samples. Scene paints from back to front: each block overwrites or
 * tints the colour left by the blocks before it, so their order decides what hides what. Its
 * textures come from value noise over an integer hash with fixed seeds. No state is kept between
 * pixels, so each one can be computed alone from its position and the picture's size.
 */
#include "image/sample_picture.h"

#include "image/bit_depth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

struct Rgb {
  float r, g, b;
};

// t = 0 gives a and t = 1 gives b. t is not clamped here; the callers keep it within 0..1.
Rgb Mix(Rgb a, Rgb b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb Scale(Rgb a, float s) { return {a.r * s, a.g * s, a.b * s}; }

// The edges may be given in falling order, which turns the rising step into a falling one, but
// they must differ or the quotient divides by zero.
float Smooth(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.f, 1.f);
  return t * t * (3 - 2 * t);
}

// Unsigned arithmetic wraps, so negative lattice coordinates hash like any others. The shifts fold
// high bits into the low ones, which the callers pick out with masks.
uint32_t Hash(int32_t x, int32_t y, uint32_t seed) {
  uint32_t h = uint32_t(x) * 0x8da6b343u ^ uint32_t(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return h;
}

// Keeps 24 bits, as many as a float holds exactly, so the result spans 0 to 1 with both ends
// included.
float Hash01(int32_t x, int32_t y, uint32_t seed) { return float(Hash(x, y, seed) & 0xffffff) / 16777215.f; }

// Value noise on a unit lattice, smoothly interpolated.
float ValueNoise(float x, float y, uint32_t seed) {
  // floor, not a plain cast, which would truncate towards zero: -0.3 must fall in cell -1 at
  // offset 0.7, not in cell 0 at offset -0.3.
  const float fx = std::floor(x), fy = std::floor(y);
  const int ix = int(fx), iy = int(fy);
  const float tx = x - fx, ty = y - fy;
  const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
  const float a = Hash01(ix, iy, seed), b = Hash01(ix + 1, iy, seed);
  const float c = Hash01(ix, iy + 1, seed), d = Hash01(ix + 1, iy + 1, seed);
  return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}

float Fbm(float x, float y, uint32_t seed, int octaves) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amp * ValueNoise(x, y, seed + uint32_t(i) * 17u);
    norm += amp;
    // With a factor of exactly 2, every lattice point of one octave would fall on a lattice point
    // of the next, and the grid would show through the sum.
    x *= 2.03f;
    y *= 2.03f;
    amp *= 0.5f;
  }
  // Dividing by the summed amplitudes (0.875 for three octaves) brings the result back to 0..1. At
  // least one octave is needed, or this is 0 / 0.
  return sum / norm;
}

// The scene at normalised position (u, v), v growing downward; aspect = w / h.
Rgb Scene(float u, float v, float aspect, float pixel) {
  const float horizon = 0.56f;
  // Sky with sun glow and clouds.
  Rgb sky = Mix(Rgb{0.10f, 0.28f, 0.70f}, Rgb{0.96f, 0.84f, 0.66f}, Smooth(0.0f, horizon, v));
  // Multiplying by the aspect measures both axes in picture heights, so the sun stays round in a
  // picture of any shape.
  const float du = (u - 0.74f) * aspect, dv = v - 0.18f;
  const float sunDist = std::sqrt(du * du + dv * dv);
  sky = Mix(sky, Rgb{1.0f, 0.93f, 0.75f}, 0.55f * std::exp(-sunDist * 9.f));
  if (sunDist < 0.045f) sky = Rgb{1.0f, 0.99f, 0.93f};
  // The second step has falling edges: clouds have full strength down to v = 0.05, half at 0.25
  // and none from 0.45 on.
  const float cloud = Smooth(0.52f, 0.72f, Fbm(u * 5.f * aspect, v * 11.f, 3, 6)) * Smooth(0.45f, 0.05f, v);
  sky = Mix(sky, Rgb{0.93f, 0.93f, 0.96f}, cloud * 0.85f);

  Rgb color = sky;
  // Far mountains, bluish with rock texture.
  const float ridge = 0.36f + 0.12f * Fbm(u * 3.f * aspect, 0.5f, 11, 7);
  // The ridge depends on u alone, so each column has one skyline height, between 0.36 and 0.48.
  // That stays above the horizon at 0.56, which keeps the two edges of Smooth apart.
  if (v > ridge) {
    const float rock = Fbm(u * 40.f * aspect, v * 40.f, 23, 4);
    color = Mix(Rgb{0.42f, 0.47f, 0.60f}, Rgb{0.25f, 0.30f, 0.40f}, Smooth(ridge, horizon, v));
    color = Scale(color, 0.8f + 0.4f * rock);
    // Snow on the highest ridges.
    if (ridge < 0.39f && v < ridge + 0.03f * rock) color = Rgb{0.92f, 0.94f, 0.98f};
  }
  // Nearer green hills.
  const float hill = 0.47f + 0.05f * Fbm(u * 2.f * aspect + 7.f, 1.5f, 31, 5);
  if (v > hill) {
    const float tex = Fbm(u * 90.f * aspect, v * 90.f, 41, 3);
    color = Scale(Mix(Rgb{0.20f, 0.36f, 0.16f}, Rgb{0.10f, 0.22f, 0.08f}, Smooth(hill, horizon, v)),
                  0.85f + 0.3f * tex);
  }
  if (v > horizon) {
    const float depth = (v - horizon) / (1.f - horizon);
    // Lake on the left reflects the sky, broken by ripples.
    const float shore = 0.55f + 0.04f * std::sin(v * 40.f);
    if (u < shore && depth < 0.28f) {
      const float ripple = 0.012f * std::sin(v * 600.f + 8.f * ValueNoise(u * 30.f, v * 200.f, 5));
      // Mirrors the row about the horizon: v = 0.60 looks up the sky at 0.52, plus the ripple.
      // Just under the horizon a ripple could push the lookup past it, hence the clamp.
      const float mirrorV = std::clamp(2 * horizon - v + ripple, 0.f, horizon);
      Rgb reflected = Mix(Rgb{0.10f, 0.28f, 0.70f}, Rgb{0.96f, 0.84f, 0.66f}, Smooth(0.f, horizon, mirrorV));
      const float glint = Smooth(0.62f, 0.8f, ValueNoise(u * 25.f * aspect, v * 400.f, 7));
      color = Mix(Mix(reflected, Rgb{0.04f, 0.16f, 0.34f}, 0.45f + depth), Rgb{0.85f, 0.88f, 0.92f}, 0.5f * glint);
    } else {
      // Grass: fine blades, yellow-green far, deep green near.
      const float blades = ValueNoise(u * 900.f * aspect, v * 160.f, 53);
      const float patches = Fbm(u * 6.f * aspect, v * 6.f, 61, 4);
      Rgb grass = Mix(Rgb{0.55f, 0.62f, 0.20f}, Rgb{0.12f, 0.32f, 0.08f}, Smooth(0.f, 1.f, depth));
      color = Scale(Mix(grass, Rgb{0.30f, 0.40f, 0.10f}, patches * 0.5f), 0.65f + 0.55f * blades);
      // Saturated flowers in hashed cells.
      const float cell = 0.02f;
      const int cx = int(std::floor(u * aspect / cell)), cy = int(std::floor(v / cell));
      const uint32_t h = Hash(cx, cy, 71);
      // One cell in eight bears a flower. Its low three hash bits are then zero, so the petal
      // colour is drawn from the bits above them.
      if (depth > 0.25f && (h & 7u) == 0) {
        const float fx = (u * aspect / cell - cx) - 0.5f, fy = (v / cell - cy) - 0.5f;
        // The disc's radius is 0.3 of a cell about the cell's centre, so a flower stays inside its
        // own cell and no neighbour has to be looked up.
        if (fx * fx + fy * fy < 0.09f) {
          const Rgb petals[3] = {{0.90f, 0.05f, 0.08f}, {0.98f, 0.85f, 0.05f}, {0.80f, 0.10f, 0.75f}};
          color = petals[(h >> 3) % 3];
        }
      }
    }
  }
  // Red barn with a dark roof, a white door frame and hard edges.
  const float bl = 0.60f, br = 0.80f, bt = 0.50f, bb = 0.66f;
  if (u >= bl && u < br && v >= bt && v < bb) {
    const float planks = 0.85f + 0.15f * float(int(u * 400.f) & 1);
    color = Scale(Rgb{0.70f, 0.08f, 0.06f}, planks);
    const bool frame = std::fabs(u - 0.70f) < 0.03f && v > 0.56f &&
                       (std::fabs(std::fabs(u - 0.70f) - 0.03f) < 0.004f || std::fabs(v - 0.56f) < 0.006f);
    if (frame) color = Rgb{0.95f, 0.95f, 0.92f};
    // The dark opening begins where the white frame ends: 0.026 from the door's middle and at v =
    // 0.566.
    if (std::fabs(u - 0.70f) < 0.026f && v > 0.566f) color = Rgb{0.18f, 0.04f, 0.03f};
  }
  // Height of the gable above the wall top: 0.06 at the middle, u = 0.70, falling to 0 at both
  // walls and slightly below 0 under the overhang.
  const float roofRise = (0.5f * (br - bl) - std::fabs(u - 0.5f * (bl + br))) * 0.6f;
  if (u >= bl - 0.01f && u < br + 0.01f && v < bt && v >= bt - roofRise - 0.01f) color = Rgb{0.16f, 0.15f, 0.17f};
  // Fence posts: thin dark verticals, one pixel wide or more.
  const float fenceTop = 0.70f, fenceBottom = 0.76f;
  if (v > fenceTop && v < fenceBottom && u > 0.58f) {
    const float post = std::fmod(u * aspect, 0.035f);
    // One pixel step in u * aspect equals `pixel`, so in pictures under 250 rows, where 0.004 is
    // less than a pixel, a post widens instead of slipping between pixel centres.
    if (post < std::max(0.004f, pixel)) color = Rgb{0.22f, 0.16f, 0.10f};
    if (std::fabs(v - 0.72f) < std::max(0.003f, pixel)) color = Rgb{0.30f, 0.22f, 0.14f};
  }
  // A dark tree on the left with its shadow.
  const float tx = (u - 0.14f) * aspect, ty = v - 0.40f;
  const float canopy = tx * tx + ty * ty * 1.3f - 0.018f * (1.f + 0.5f * Fbm(u * 30.f * aspect, v * 30.f, 83, 4));
  if (canopy < 0.f) color = Scale(Rgb{0.05f, 0.14f, 0.05f}, 0.5f + 0.9f * Fbm(u * 60.f * aspect, v * 60.f, 89, 3));
  if (std::fabs(tx) < 0.012f && v > 0.45f && v < 0.62f) color = Rgb{0.08f, 0.05f, 0.03f};
  const float sx = (u - 0.20f) * aspect, sy = (v - 0.63f) * 4.f;
  // Darkens whatever colour is already there, so it has to come after the ground layers.
  if (sx * sx + sy * sy < 0.012f && v > 0.6f) color = Scale(color, 0.25f);
  return color;
}

}  // namespace

std::shared_ptr<Image<unsigned short>> MakeSamplePicture16(int width, int height) {
  auto image = std::make_shared<Image<unsigned short>>(PixelFormat::RGB(), Rect(0, 0, width, height));
  const float aspect = float(width) / float(height);
  const float pixel = 1.f / float(height);
  for (int y = 0; y < height; ++y) {
    unsigned short* p = image->PixelAddress(0, y);
    for (int x = 0; x < width; ++x, p += 3) {
      const Rgb c = Scene((float(x) + 0.5f) / float(width), (float(y) + 0.5f) / float(height), aspect, pixel);
      // Full scale is 32768, not 65535: 0.5 becomes 16384.
      p[0] = (unsigned short)std::lround(std::clamp(c.r, 0.f, 1.f) * 32768.f);
      p[1] = (unsigned short)std::lround(std::clamp(c.g, 0.f, 1.f) * 32768.f);
      p[2] = (unsigned short)std::lround(std::clamp(c.b, 0.f, 1.f) * 32768.f);
    }
  }
  return image;
}

std::shared_ptr<Image<unsigned char>> MakeSamplePicture8(int width, int height) {
  auto deep = MakeSamplePicture16(width, height);
  auto image = std::make_shared<Image<unsigned char>>(PixelFormat::RGB(), deep->GetRect());
  deep->CopyTo8Bit(*image);
  return image;
}
