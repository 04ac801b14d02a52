// Fixtures of the ink tests: factory parameters, painted-area texts, the
// sample picture with and without alpha, and the set-up task run by hand.
#pragma once

#include <QString>
#include <initializer_list>
#include <memory>
#include <utility>

#include "filter/data_folders.h"
#include "filter/four_char_code.h"
#include "filter/parameter_schema.h"
#include "image/image.h"
#include "image/sample_picture.h"
#include "masks/mask_layer_set.h"
#include "media/common/drawing_stroke_setup.h"
#include "media/common/medium_tile_task.h"
#include "media/common/render_driver.h"
#include "media/ink/ink_setup_task.h"
#include "media/ink/ink_stroke_renderer.h"
#include "render/stages/media_pipeline_data.h"

namespace ink_test {

// The build's generated brushes and papers.
inline QString FactoryData() { return QStringLiteral(DAUBERY_TEXTURE_DATA_DIR); }

inline ParameterMap InkDefaults(int seed = 7) {
  EnsureRegistered();
  return media_test::MediumDefaults(Code::FiIN, seed);
}

// One painted stroke across the middle of the picture (normalised points).
inline QString OneStroke() { return QStringLiteral("1 60 0.5 1 2 0.2 0.3 0.8 0.6"); }

// PBco of count painted areas with these values; the others are 0.
inline QString AreasText(std::initializer_list<std::pair<int, QVariant>> values, int count = 1) {
  QMap<int, QVariant> map;
  for (const auto& v : values) map.insert(v.first, v.second);
  MaskLayerSet set;
  for (int i = 0; i < count && i < MaskLayerSet::kSlotCount; ++i) set.AddLayer(map);
  return set.ToText();
}

// The parameters with one painted area (stroke text in PBm1).
inline ParameterMap WithArea(ParameterMap params, std::initializer_list<std::pair<int, QVariant>> values,
                             const QString& strokes = OneStroke()) {
  params.insert(Code::PBco, AreasText(values));
  params.insert(Code::PBm1, strokes);
  params.insert(Code::PBm2, QStringLiteral("-1"));
  params.insert(Code::PBm3, QStringLiteral("-1"));
  return params;
}

template <typename T>
std::shared_ptr<Image<T>> Picture(int width = 600, int height = 400) {
  if constexpr (sizeof(T) == 1) return MakeSamplePicture8(width, height);
  else return MakeSamplePicture16(width, height);
}

// The sample picture with alpha falling from full on the left to 0 on the
// right.
template <typename T>
std::shared_ptr<Image<T>> PictureWithAlpha(int width = 600, int height = 400) {
  return media_test::WithAlphaRamp(*Picture<T>(width, height));
}

class SetupTask : public InkSetupTask<unsigned char> {
 public:
  using InkSetupTask<unsigned char>::InkSetupTask;
  using InkSetupTask<unsigned char>::RunOneOff;
};

// The ink set-up's one-off work on the 8-bit pipeline data, over a document
// of the given size whose working image is the sample picture.
class SetupRun {
 public:
  explicit SetupRun(const Rect& document = Rect(0, 0, 600, 400)) {
    SetFactoryDataFolder(FactoryData());
    context.filterRect = context.renderRect = document;
    context.scale = 1.0;
    params = InkDefaults();
    context.parameters = &params;
    StrokeSettings s;
    InkStrokeSetup(s, BoundedSizeParameters(params), context, true, 1.0);
    data.canvasEnabled = true;
    data.workingImage = MakeSamplePicture8(s.workRect.Width(), s.workRect.Height());
  }
  ~SetupRun() { SetFactoryDataFolder(QString()); }

  // The mask areas as the stage parses them, then the medium's work.
  void Run(AbortTester* abort = nullptr) {
    data.maskLayers.FromText(params.value(Code::PBco).toString());
    const int keys[] = {Code::PBm1, Code::PBm2, Code::PBm3};
    for (int i = 0; i < 3; ++i) data.maskLayers.ParseLayerStrokes(i, params.value(keys[i]).toString());
    context.abortTester = abort;
    SetupTask task(nullptr, &context);
    task.RunOneOff(data);
    context.abortTester = nullptr;
  }

  RenderContext<unsigned char> context;
  ParameterMap params;
  InkPipelineData<unsigned char> data;
};

inline bool SameDab(const BrushDab& a, const BrushDab& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.dx == b.dx && a.dy == b.dy;
}

inline bool SameDabs(const std::vector<BrushDab>& a, const std::vector<BrushDab>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!SameDab(a[i], b[i])) return false;
  return true;
}

}  // namespace ink_test
