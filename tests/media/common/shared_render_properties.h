// The render properties every medium shares, as one row per medium: which
// parameters each property renders, on what picture and with which bounds.
// shared_render_properties_test.cpp runs the properties over the rows; each
// medium's folder fills its own row (<medium>_render_row.cpp).
#pragma once

#include <QVariant>
#include <string>
#include <utility>
#include <vector>

#include "media/common/media_test_helpers.h"
#include "params/four_char_code.h"
#include "params/parameter_map.h"

namespace media_test {

struct NamedParameters {
  std::string name;
  ParameterMap params;
};

struct PictureSize {
  int width = 600;
  int height = 400;
};

// A cut of the work: tile tasks per block and the side of the blocks (0:
// one block), as in RenderOptions.
struct Cut {
  int pieces = 0;
  int blockSide = 0;
};

// Renders repeat to the byte through the same driver and a fresh one, they
// change the picture, and with `pieces` tasks they paint the same bytes on
// every pool size of `threadCounts` as on the first.
struct RepeatProperty {
  std::vector<NamedParameters> cases;
  PictureSize picture;
  int pieces = 8;
  std::vector<int> threadCounts;
  // Each pool size through a driver of its own, so the set-up runs on it too.
  bool freshDriverPerThreadCount = false;
};

// With the canvas off, every cut paints the bytes of the whole picture in
// one piece.
struct SeamProperty {
  std::vector<NamedParameters> cases;
  PictureSize picture;
  std::vector<Cut> cuts;
  // Each cut through a driver of its own; else later cuts reuse the set-up
  // of the first render.
  bool freshDriverPerCut = false;
};

// The 8-bit render against the 16-bit one reduced to 8 bits: a mean
// absolute difference at most maxMean, and at least the given share of
// samples within each tolerance.
struct DepthBound {
  int tolerance = 0;
  double minShare = 0.0;
};
struct DepthCase {
  NamedParameters parameters;
  double maxMean = 0.0;
  std::vector<DepthBound> shares;
};

// Values outside the controls' ranges end in one of the accepted codes at
// either depth, never a crash; a finished render keeps every sample within
// full scale.
struct HostileCase {
  std::string name;
  ParameterMap params;
  std::vector<int> acceptedCodes;
};
struct HostileProperty {
  std::vector<HostileCase> cases;
  PictureSize picture;
  bool freshDriverPerCase = false;
};

struct MediumRenderRow {
  RepeatProperty repeat;
  SeamProperty seams;
  std::vector<DepthCase> depths;
  HostileProperty hostile;
};

// The codes a hostile case may end in.
inline std::vector<int> MustRender() { return {0}; }
inline std::vector<int> RendersOrRunsOutOfMemory() { return {0, -108}; }
inline std::vector<int> RendersOrFails() { return {0, -1, -108}; }

// The case of `base` with one value changed, named after it.
inline HostileCase HostileValue(ParameterMap base, int key, const QVariant& value, std::vector<int> acceptedCodes) {
  base.insert(key, value);
  return {std::string(FourCCToText(key).c_str()) + " " + value.toString().toStdString(), std::move(base),
          std::move(acceptedCodes)};
}

// The case of `base` with one painted area that has one value, named after it.
inline HostileCase HostileArea(const ParameterMap& base, int key, const QVariant& value,
                               std::vector<int> acceptedCodes) {
  return {"area " + std::string(FourCCToText(key).c_str()) + " " + value.toString().toStdString(),
          WithArea(base, {{key, value}}), std::move(acceptedCodes)};
}

// The rows, one per medium. Built after the media and the schema are
// registered (they read the factory defaults).
MediumRenderRow PaintRenderRow();
MediumRenderRow ImpastoRenderRow();
MediumRenderRow PastelRenderRow();
MediumRenderRow SketchRenderRow();
MediumRenderRow InkRenderRow();
MediumRenderRow ColorPencilRenderRow();
MediumRenderRow ComicsRenderRow();
MediumRenderRow WatercolorRenderRow();
MediumRenderRow PointillismRenderRow();
MediumRenderRow StylizeRenderRow();

}  // namespace media_test
