// Per-stroke colour variation, so neighbouring strokes taken from one source
// colour do not look flat. Both forms work in place on an RGB pixel and draw
// exactly three numbers from the generator whenever the pixel is RGB, in a
// fixed order and whatever the strength, so a seed reproduces its colours.
// Other colour models are left alone without drawing.
//
// A premultiplied pixel is varied straight and leaves premultiplied again,
// with its alpha unchanged. Strength is a fraction (0 none, 1 full) and is
// used as given; NaN or infinite strengths end in valid, clamped colours.
#pragma once

#include "image/image.h"
#include "image/random_generator.h"

// One of the forms below, for stroke generators that let a medium choose.
using ColorJitter = void (*)(Pixel<unsigned char>&, float, RandomGenerator&);

// The numbers each form draws for a pixel of format f.
inline int JitterDraws(const PixelFormat& f) { return f.colorModel == kColorModelRGB ? 3 : 0; }

// Hue and brightness by strength squared, saturation linearly and lopsided
// towards more saturation; a grey stays grey.
void JitterColor(Pixel<unsigned char>& pixel, float strength, RandomGenerator& rng);
// Hue and brightness by strength squared (the hue by half of JitterColor's
// turn, the brightness by half as much again), and saturation in proportion to the colour's own either way: the
// stroke keeps its colour's family (olive hair does not turn lime, nor skin
// yellow) and varies in warmth and value.
void JitterColorInFamily(Pixel<unsigned char>& pixel, float strength, RandomGenerator& rng);
// Lightness and the two opponent axes of CIE Lab, for pointillist dots; the
// opponent shifts fade out toward grey, so a grey stays grey.
void JitterDotColor(Pixel<unsigned char>& pixel, float strength, RandomGenerator& rng);
