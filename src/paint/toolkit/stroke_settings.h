// StrokeSettings: a medium's stroke geometry for one render (brush size in
// rendered and in working pixels, the working rectangle, the seed), computed
// by the one routine StrokeSettings::Setup from the medium's constants.
//
// Every caller builds its own record on its stack; nothing is shared. Part
// of the toolkit the media share; depends on parameter maps and rectangles
// only (the render context overload just reads its filterRect).
#pragma once

#include <cstdint>

#include "image/rect.h"
#include "paint/toolkit/work_to_image_transform.h"
#include "params/parameter_map.h"

struct StrokeSettings {
  bool valid = false;
  ParameterMap parameters;  // the caller's copy; getters read it
  Rect documentRect;
  Rect workRect;            // where strokes are placed; the document's origin
  float brushSize = 10.0f;  // pixels of the rendered image
  float workBrushSize = 0.0f;
  float brushFraction = 0.0f;
  int32_t seed = 0;
  double smoothingFactor = 0.15;  // set per medium after Setup
  float minBrushSize = 5.0f;
  bool firstMediumFlag = false;
  bool secondMediumFlag = false;
  bool canvasEnabled = true;

  StrokeSettings();

  // Parameter getters over `parameters`; a missing or unconvertible key
  // reads as 0 (false). Percentages come back as fractions.
  float Photorealism() const;
  float Coverage() const;
  float Brightness() const;
  float Contrast() const;
  bool AutomaticColorConversion() const;
  float BlueChannelStrength() const;
  float GreenChannelStrength() const;
  float RedChannelStrength() const;
  // Unit vector of PIsd, degrees clockwise from the +y axis toward +x.
  PointD StrokeDirection() const;
  // Readings of PTsc ("Stroke Curvature", an integer percent held to
  // 0..100) that differ by medium and by their single-precision rounding:
  // impasto's x 0.01 held to 0..1 times 0.8, the pencil sketch's x 0.01
  // squared, and colour pencil's / 100 held to 0..1 squared.
  float ImpastoCurvature() const;
  float StrokeCurvature() const;
  float CurvatureSquared() const;

  // documentRect is the render's filterRect; scale its full-resolution
  // pixels per rendered pixel. An empty document or a scale <= 0 gives the
  // document itself as working rectangle, never a NaN turned into int.
  static void Setup(StrokeSettings& s, const ParameterMap& params, double minFraction, double maxFraction,
                    int workSize, const Rect& documentRect, float minBrushSize, bool canvasEnabled,
                    double scale);

  // Places working-area strokes on the document divided outward by scale
  // (the render's document pixels per rendered pixel).
  struct WorkToImageTransform WorkToImageTransform(double scale) const;
  struct WorkToImageTransformF WorkToImageTransformF(double scale) const;
};
