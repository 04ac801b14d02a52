// Fixtures of the pointillism tests: factory parameters, painted-area texts,
// pictures and the set-up task run by hand on a working image.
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
#include "media/common/render_driver.h"
#include "media/pointillism/pointillism_setup_task.h"
#include "media/pointillism/pointillism_stroke_renderer.h"
#include "render/stages/media_pipeline_data.h"

namespace pointillism_test {

template <typename T>
constexpr int kFull = sizeof(T) == 1 ? 255 : 32768;

// The build's generated brushes and papers.
inline QString FactoryData() { return QStringLiteral(DAUBERY_TEXTURE_DATA_DIR); }

// The schema is registered first: the defaults come from its table.
inline ParameterMap Defaults(int seed = 5) {
  EnsureRegistered();
  return media_test::MediumDefaults(Code::FiPO, seed);
}

// One painted stroke across the middle of the picture (normalised points).
inline QString OneStroke() { return QStringLiteral("1 60 0.5 1 2 0.2 0.3 0.8 0.6"); }

// PBco of `count` painted areas with these values; the others are 0.
inline QString AreasText(std::initializer_list<std::pair<int, QVariant>> values, int count = 1) {
  QMap<int, QVariant> map;
  for (const auto& v : values) map.insert(v.first, v.second);
  MaskLayerSet set;
  for (int i = 0; i < count; ++i) set.AddLayer(map);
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

inline ParameterMap With(ParameterMap params, int key, const QVariant& value) {
  params.insert(key, value);
  return params;
}

template <typename T>
std::shared_ptr<Image<T>> Picture(int width = 600, int height = 400) {
  if constexpr (sizeof(T) == 1)
    return MakeSamplePicture8(width, height);
  else
    return MakeSamplePicture16(width, height);
}

template <typename T>
class SetupTask : public PointillismSetupTask<T> {
 public:
  using PointillismSetupTask<T>::PointillismSetupTask;
  using PointillismSetupTask<T>::RunOneOff;
};

// The set-up's one-off work on the pipeline data of depth T, over a
// document of the given size whose working image is the sample picture.
template <typename T = unsigned char>
class SetupRun {
 public:
  explicit SetupRun(const Rect& document = Rect(0, 0, 600, 400)) {
    SetFactoryDataFolder(FactoryData());
    context.filterRect = context.renderRect = document;
    context.scale = 1.0;
    params = Defaults();
    context.parameters = &params;
    StrokeSettings s;
    PointillismStrokeSetup(s, params, context, true, 1.0);
    data.canvasEnabled = true;
    data.workingImage = MakeSamplePicture8(s.workRect.Width(), s.workRect.Height());
  }
  ~SetupRun() { SetFactoryDataFolder(QString()); }

  // The mask areas as the stage parses them, then the medium's work.
  void Run() {
    data.maskLayers.FromText(params.value(Code::PBco).toString());
    const int keys[] = {Code::PBm1, Code::PBm2, Code::PBm3};
    for (int i = 0; i < 3; ++i) data.maskLayers.ParseLayerStrokes(i, params.value(keys[i]).toString());
    SetupTask<T> task(nullptr, &context);
    task.RunOneOff(data);
  }

  RenderContext<T> context;
  ParameterMap params;
  PointillismPipelineData<T> data;
};

class SilentProgress : public ProgressUpdateSink {
 public:
  void SetProgress(double) override {}
};

}  // namespace pointillism_test
