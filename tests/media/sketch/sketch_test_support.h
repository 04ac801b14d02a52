// Fixtures of the pencil-sketch tests: factory parameters, painted-area
// texts and the set-up task run by hand on a working image.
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
#include "media/common/medium_stroke_settings.h"
#include "media/common/render_driver.h"
#include "media/sketch/sketch_setup_task.h"
#include "media/sketch/sketch_stroke_renderer.h"
#include "render/stages/media_pipeline_data.h"

namespace sketch_test {

// The build's generated brushes and papers.
inline QString FactoryData() { return QStringLiteral(DAUBERY_TEXTURE_DATA_DIR); }

// The schema is registered first: the defaults come from its table.
inline ParameterMap SketchDefaults(int seed = 5) {
  EnsureRegistered();
  return media_test::MediumDefaults(Code::FiPS, seed);
}

// One painted stroke across the middle of the picture (normalised points).
inline QString OneStroke() { return QStringLiteral("1 60 0.5 1 2 0.2 0.3 0.8 0.6"); }

// The parameters with one painted area of these values (stroke in PBm1).
inline ParameterMap WithArea(ParameterMap params, std::initializer_list<std::pair<int, QVariant>> values,
                             const QString& strokes = OneStroke()) {
  QMap<int, QVariant> map;
  for (const auto& v : values) map.insert(v.first, v.second);
  MaskLayerSet set;
  set.AddLayer(map);
  params.insert(Code::PBco, set.ToText());
  params.insert(Code::PBm1, strokes);
  params.insert(Code::PBm2, QStringLiteral("-1"));
  params.insert(Code::PBm3, QStringLiteral("-1"));
  return params;
}

class SetupTask : public SketchSetupTask<unsigned char> {
 public:
  using SketchSetupTask<unsigned char>::SketchSetupTask;
  using SketchSetupTask<unsigned char>::RunOneOff;
};

// The sketch set-up's one-off work on the 8-bit pipeline data, over a
// document of the given size whose working image is the sample picture.
class SetupRun {
 public:
  explicit SetupRun(const Rect& document = Rect(0, 0, 600, 400)) {
    SetFactoryDataFolder(FactoryData());
    context.filterRect = context.renderRect = document;
    context.scale = 1.0;
    params = SketchDefaults();
    context.parameters = &params;
    StrokeSettings s;
    SetupSketchStrokeSettings(s, params, context, true, 1.0);
    data.canvasEnabled = true;
    data.workingImage = MakeSamplePicture8(s.workRect.Width(), s.workRect.Height());
  }
  ~SetupRun() { SetFactoryDataFolder(QString()); }

  // The mask areas as the stage parses them, then the medium's work.
  void Run() {
    data.maskLayers.FromText(params.value(Code::PBco).toString());
    const int keys[] = {Code::PBm1, Code::PBm2, Code::PBm3};
    for (int i = 0; i < 3; ++i) data.maskLayers.ParseLayerStrokes(i, params.value(keys[i]).toString());
    SetupTask task(nullptr, &context);
    task.RunOneOff(data);
  }

  RenderContext<unsigned char> context;
  ParameterMap params;
  PencilSketchPipelineData<unsigned char> data;
};

}  // namespace sketch_test
