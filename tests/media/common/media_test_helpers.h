// What the media's tests share besides the render driver: the sample
// picture at either depth, a render that must finish, painted-area
// parameters, and a medium's set-up task run by hand on a working image.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QString>
#include <QTemporaryDir>
#include <QThread>
#include <QVariant>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "image/image.h"
#include "image/sample_picture.h"
#include "masks/mask_layer_set.h"
#include "media/common/medium_stroke_settings.h"
#include "media/common/medium_tile_task.h"
#include "media/common/stroke_margin.h"
#include "paint/toolkit/bezier_stroke.h"
#include "paint/toolkit/brush_dab.h"
#include "params/data_folders.h"
#include "params/four_char_code.h"
#include "params/parameter_schema.h"
#include "render/pipeline/render_context.h"
#include "render/render_driver.h"

namespace media_test {

template <typename T>
std::shared_ptr<Image<T>> Picture(int width = 600, int height = 400) {
  if constexpr (sizeof(T) == 1)
    return MakeSamplePicture8(width, height);
  else
    return MakeSamplePicture16(width, height);
}

// A picture of one colour, given in 8-bit levels.
template <typename T>
std::shared_ptr<Image<T>> FlatPicture(int r, int g, int b, int width = 240, int height = 160) {
  constexpr int full = sizeof(T) == 1 ? 255 : 32768;
  auto image = std::make_shared<Image<T>>(PixelFormat::RGB(), Rect(0, 0, width, height));
  const int level[3] = {r, g, b};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) image->PixelAddress(x, y)[c] = T(level[c] * full / 255);
  return image;
}

// A small dark feature of a face fixture (an iris, a mouth): an ellipse of
// one 8-bit colour about (x, y) with radii rx and ry.
struct FaceFeature {
  int x, y, rx, ry;
  unsigned char r, g, b;

  bool Contains(int px, int py) const {
    const double u = double(px - x) / rx, v = double(py - y) / ry;
    return u * u + v * v <= 1.0;
  }
  template <typename F>
  void ForEachPixel(F&& f) const {
    for (int py = y - ry; py <= y + ry; ++py)
      for (int px = x - rx; px <= x + rx; ++px)
        if (Contains(px, py)) f(px, py);
  }
};

inline double Grey(const unsigned char* p) { return 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]; }

// A flat 8-bit skin patch with the features painted in.
inline std::shared_ptr<Image<unsigned char>> FacePicture(const unsigned char skin[3], int width, int height,
                                                         std::initializer_list<FaceFeature> features) {
  auto face = FlatPicture<unsigned char>(skin[0], skin[1], skin[2], width, height);
  for (const FaceFeature& f : features)
    f.ForEachPixel([&](int x, int y) {
      unsigned char* p = face->PixelAddress(x, y);
      p[0] = f.r, p[1] = f.g, p[2] = f.b;
    });
  return face;
}

// The mean grey of an 8-bit render over an area.
inline double MeanGrey(const Image<unsigned char>& image, const Rect& area) {
  double sum = 0.0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) sum += Grey(image.PixelAddress(x, y));
  return sum / double(area.Area());
}

// The share of its contrast against the skin a feature keeps in a render
// whose skin came out at renderedSkin (grey).
inline double ContrastKept(const Image<unsigned char>& render, const FaceFeature& f, double renderedSkin,
                           const unsigned char skin[3]) {
  double sum = 0.0;
  int count = 0;
  f.ForEachPixel([&](int x, int y) { sum += Grey(render.PixelAddress(x, y)), ++count; });
  const unsigned char colour[3] = {f.r, f.g, f.b};
  return (renderedSkin - sum / count) / (Grey(skin) - Grey(colour));
}

// The mean of each colour sample of an RGB image, in 8-bit levels.
template <typename T>
std::array<double, 3> MeanLevels(const Image<T>& image) {
  constexpr double full = sizeof(T) == 1 ? 255.0 : 32768.0;
  std::array<double, 3> sum{0.0, 0.0, 0.0};
  const Rect& r = image.GetRect();
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      for (int c = 0; c < 3; ++c) sum[size_t(c)] += image.PixelAddress(x, y)[c];
  for (double& v : sum) v *= 255.0 / full / double(r.Area());
  return sum;
}

// The mean of every colour sample as a fraction of full scale.
template <typename T>
double MeanFraction(const Image<T>& image) {
  const std::array<double, 3> levels = MeanLevels(image);
  return (levels[0] + levels[1] + levels[2]) / (3.0 * 255.0);
}

// The output of a render that must finish.
template <typename T>
std::shared_ptr<Image<T>> Rendered(RenderDriver& driver, const ParameterMap& params, const Image<T>& picture,
                                   const RenderOptions& options = {}) {
  const RenderOutcome<T> outcome = driver.Render(params, picture, options);
  EXPECT_EQ(int(outcome.result), 0);
  return outcome.output;
}

// The medium's pipeline data the driver's last render of depth T left.
template <template <typename> class Data, typename T>
std::shared_ptr<Data<T>> MediumData(const RenderDriver& driver) {
  return std::dynamic_pointer_cast<Data<T>>(driver.PipelineData<T>());
}

// The share of samples that differ between two renders of one rectangle.
template <typename T>
double DifferingShare(const Image<T>& a, const Image<T>& b) {
  const Rect r = a.GetRect();
  int64_t differing = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      for (int c = 0; c < a.format.totalChannels; ++c) differing += a.PixelAddress(x, y)[c] != b.PixelAddress(x, y)[c];
  return double(differing) / (double(r.Area()) * a.format.totalChannels);
}

// Every byte of the image is 0 (no tile ran on it).
template <typename T>
bool AllZero(const Image<T>& image) {
  const KWImageBuffer& b = image.buffer;
  for (int y = b.rect.top; y < b.rect.bottom; ++y)
    for (int i = 0; i < b.rect.Width() * b.pixelBytes; ++i)
      if (b.ByteAddress(b.rect.left, y)[i] != 0) return false;
  return true;
}

// Equal lists of dabs: places, sizes and the first four colour samples.
inline bool SameDabs(const std::vector<BrushDab>& a, const std::vector<BrushDab>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].width != b[i].width || a[i].dx != b[i].dx || a[i].dy != b[i].dy ||
        std::memcmp(a[i].color.components, b[i].color.components, 4) != 0)
      return false;
  return true;
}

// Equal lists of curve strokes: widths, control points and the first four
// colour samples.
inline bool SameCurves(const std::vector<CurveStroke>& a, const std::vector<CurveStroke>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].width != b[i].width || a[i].points.size() != b[i].points.size() ||
        std::memcmp(a[i].color.components, b[i].color.components, 4) != 0)
      return false;
    for (size_t k = 0; k < a[i].points.size(); ++k)
      if (a[i].points[k].x != b[i].points[k].x || a[i].points[k].y != b[i].points[k].y) return false;
  }
  return true;
}

// MediumDefaults once the schema is registered: the defaults come from its
// table.
inline ParameterMap RegisteredDefaults(int medium, int seed) {
  EnsureRegistered();
  return MediumDefaults(medium, seed);
}

// The parameters with one value set.
inline ParameterMap With(ParameterMap params, int key, const QVariant& value) {
  params.insert(key, value);
  return params;
}

// One painted stroke across the middle of the picture (normalised points).
inline QString OneStroke() { return QStringLiteral("1 60 0.5 1 2 0.2 0.3 0.8 0.6"); }

// PBco of `count` painted areas with these values; the others are 0.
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

// A set-up task whose one-off work a test may call.
template <typename Task>
class OpenSetupTask : public Task {
 public:
  using Task::Task;
  using Task::RunOneOff;
};

// The build's generated brushes and papers: the folder the test target
// names, else the one the automatic search finds.
#ifdef DAUBERY_TEXTURE_DATA_DIR
inline QString FactoryData() { return QStringLiteral(DAUBERY_TEXTURE_DATA_DIR); }
#else
inline QString FactoryData() { return FactoryDataFolder(); }
#endif

// A copy of the factory brushes and papers in a temporary folder, so a test
// may take files away.
class DataCopy {
 public:
  explicit DataCopy(const QString& from = FactoryData()) {
    for (const char* folder : {"BrushTextures", "PaperTextures"}) {
      QDir(dir.path()).mkpath(folder);
      const QDir source(from + "/" + folder);
      for (const QString& file : source.entryList(QDir::Files))
        QFile::copy(source.filePath(file), dir.path() + "/" + folder + "/" + file);
    }
  }
  QString Folder() const { return dir.path(); }
  QString Path(const QString& file) const { return dir.path() + "/" + file; }
  QTemporaryDir dir;
};

// A medium's set-up one-off work on the pipeline data of depth T, with the
// medium's defaults (filter code Medium, seed Seed), over a document of the
// given size whose working image is the sample picture.
template <template <typename> class Task, template <typename> class Data, class M, int Medium, int Seed,
          typename T = unsigned char>
class SetupTaskRun {
 public:
  explicit SetupTaskRun(const Rect& document = Rect(0, 0, 600, 400)) {
    SetFactoryDataFolder(FactoryData());
    context.filterRect = context.renderRect = document;
    context.scale = 1.0;
    params = RegisteredDefaults(Medium, Seed);
    context.parameters = &params;
    StrokeSettings s;
    SetupMediumStrokeSettings<M>(s, BoundedSizeParameters(params), context, true, 1.0);
    data.canvasEnabled = true;
    data.workingImage = MakeSamplePicture8(s.workRect.Width(), s.workRect.Height());
  }
  ~SetupTaskRun() { SetFactoryDataFolder(QString()); }
  SetupTaskRun(const SetupTaskRun&) = delete;
  SetupTaskRun& operator=(const SetupTaskRun&) = delete;

  // The mask areas as the stage parses them, then the medium's work.
  void Run(AbortTester* abort = nullptr) {
    data.maskLayers.FromText(params.value(Code::PBco).toString());
    const int keys[] = {Code::PBm1, Code::PBm2, Code::PBm3};
    for (int i = 0; i < 3; ++i) data.maskLayers.ParseLayerStrokes(i, params.value(keys[i]).toString());
    context.abortTester = abort;
    OpenSetupTask<Task<T>> task(nullptr, &context);
    task.RunOneOff(data);
    context.abortTester = nullptr;
  }

  RenderContext<T> context;
  ParameterMap params;
  Data<T> data;
};

}  // namespace media_test
