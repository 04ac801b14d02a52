/*
 * Turns a medium's parameters into the stroke geometry of one render. Setup copies the parameter
 * map into the record, then derives the brush sizes and the working rectangle from the document's
 * sides. The getters read that copy on each call, so they reflect the medium's values only once
 * Setup has run.
 */
#include "paint/toolkit/stroke_settings.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "params/four_char_code.h"

namespace {

// Drops the fraction toward zero, so -3.7 gives -3, and holds the result to the int32 range. The
// comparisons are negated so that a NaN, which fails every comparison, leaves at the first line
// instead of reaching the cast.
int32_t TruncatedToInt(double v) {
  if (!(v > double(std::numeric_limits<int32_t>::min()))) return std::numeric_limits<int32_t>::min();
  if (!(v < double(std::numeric_limits<int32_t>::max()))) return std::numeric_limits<int32_t>::max();
  return int32_t(v);
}

}  // namespace

StrokeSettings::StrokeSettings() : parameters(NewParameterMap()) {}

namespace {
float Percent(const ParameterMap& p, int key) { return float(GetIntParameter(p, key)) * 0.01f; }
}  // namespace

float StrokeSettings::Photorealism() const { return Percent(parameters, Code::PTet); }
float StrokeSettings::Coverage() const { return Percent(parameters, Code::PTco); }
float StrokeSettings::Brightness() const { return Percent(parameters, Code::CObb); }
float StrokeSettings::Contrast() const { return Percent(parameters, Code::COcb); }
bool StrokeSettings::AutomaticColorConversion() const { return GetBoolParameter(parameters, Code::PSau); }
float StrokeSettings::BlueChannelStrength() const { return Percent(parameters, Code::PSbc); }
float StrokeSettings::GreenChannelStrength() const { return Percent(parameters, Code::PSgc); }
float StrokeSettings::RedChannelStrength() const { return Percent(parameters, Code::PSrc); }

// The stored angle is turned into the usual one by subtracting it from 90: 0 gives very nearly (0,
// 1) and 90 gives (1, 0).
PointD StrokeSettings::StrokeDirection() const {
  // The degrees-to-radians factor is the short one the stored directions use.
  const double theta = (90.0 - double(GetIntParameter(parameters, Code::PIsd))) * 0.017453292;
  PointD d{std::cos(theta), std::sin(theta)};
  const double length = std::sqrt(d.x * d.x + d.y * d.y);
  if (!(length >= 1e-10)) return PointD{1.0, 0.0};
  return PointD{d.x / length, d.y / length};
}

namespace {
int CurvaturePercent(const ParameterMap& p) { return std::clamp(GetIntParameter(p, Code::PTsc), 0, 100); }
}  // namespace

float StrokeSettings::ImpastoCurvature() const {
  const float k = std::clamp(float(CurvaturePercent(parameters)) * 0.01f, 0.0f, 1.0f);
  return k * 0.8f;
}

// 50 percent gives 0.25, so low settings bend strokes much less than a linear reading would.
float StrokeSettings::StrokeCurvature() const {
  const float x = float(CurvaturePercent(parameters)) * 0.01f;
  return x * x;
}

// Dividing by 100 can differ in the last bit from multiplying by 0.01, so this and StrokeCurvature
// are not interchangeable where results must match exactly.
float StrokeSettings::CurvatureSquared() const {
  const float v = std::clamp(float(GetIntParameter(parameters, Code::PTsc)) / 100.0f, 0.0f, 1.0f);
  return v * v;
}

// Fills every field except smoothingFactor and the two medium flags, which keep what they held
// before.
void StrokeSettings::Setup(StrokeSettings& s, const ParameterMap& params, double minFraction, double maxFraction,
                           int workSize, const Rect& document, float minBrushSize, bool canvasEnabled,
                           double scale) {
  s.parameters = params;
  s.seed = GetIntParameter(params, Code::RndS);
  s.minBrushSize = minBrushSize;
  s.canvasEnabled = canvasEnabled;
  // Held to the control's range: a preset is outside input, and the stages,
  // margins and tasks that size work from it must all see one brush.
  s.brushFraction = float(std::clamp(GetIntParameter(params, Code::PTbs), 0, 100)) * 0.01f;

  // 64 bits: a hostile rectangle's sides need not fit int.
  const int64_t W = int64_t(document.right) - document.left;
  const int64_t H = int64_t(document.bottom) - document.top;
  const int64_t L = std::max(W, H);
  const int64_t S = std::min(W, H);
  const int64_t M = (L + S) / 2;
  int64_t c = workSize;
  // The longer working side grows with large documents, up to twice workSize. With workSize 500, a
  // longer side of 2000 keeps 500, 4000 gives 800 and 6000 stops at 1000.
  if (L / 5 >= workSize) c = std::min<int64_t>(2 * int64_t(workSize), L / 5);
  s.documentRect = document;

  const float lo = float(minFraction * double(M));
  const float hi = float(maxFraction * double(M));
  // Brush size in document pixels, between two fractions of the mean side. With M = 1000,
  // fractions 0.01 and 0.05 and brushFraction 0.5, b is 30; at scale 2 the rendered brush is 15,
  // unless minBrushSize is larger.
  const float b = lo + s.brushFraction * (hi - lo);
  s.brushSize = scale > 0.0 ? std::max(s.minBrushSize, b / float(scale)) : s.minBrushSize;

  // Must come before the divisions by W and E below. The record still counts as valid.
  if (W <= 0 || H <= 0) {
    s.workRect = document;
    s.workBrushSize = 0.0f;
    s.valid = true;
    return;
  }
  const double E = double(H) / double(W);
  double left = document.left, top = document.top, right, bottom;
  if (W > H) {
    right = left + double(c);
    bottom = top + double(c) * E;
  } else {
    right = left + double(c) / E;
    bottom = top + double(c);
  }
  if (right - left < 10.0) {
    const double f = 10.0 / (right - left);
    left *= f, top *= f, right *= f, bottom *= f;
  }
  if (bottom - top < 10.0) {
    const double f = 10.0 / (bottom - top);
    left *= f, top *= f, right *= f, bottom *= f;
  }
  s.workRect = Rect(TruncatedToInt(left), TruncatedToInt(top), TruncatedToInt(right), TruncatedToInt(bottom));
  const int64_t workWidth = int64_t(s.workRect.right) - s.workRect.left;
  const int64_t workHeight = int64_t(s.workRect.bottom) - s.workRect.top;
  // Keeps a small document from being worked on enlarged. A 300 x 200 document at the origin with
  // c = 500 would get 500 x 333; 333 exceeds 200, so the document itself is used.
  if (std::min(workWidth, workHeight) > S) s.workRect = document;
  // Starts from b, before the division by scale and the minimum, so the working brush is the same
  // at every render scale.
  s.workBrushSize = float(int64_t(s.workRect.right) - s.workRect.left) / float(W) * b;
  s.valid = true;
}
