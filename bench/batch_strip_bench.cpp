// The batch strip filling its effect thumbnails: 20 generated 12-megapixel
// JPEGs (4000 x 3000) opened through the stand-alone adapter, each set to
// oil paint, in a strip built as the window builds it (item size 75) inside
// a 100 px high window, with the preview done.
//
// Reports the wall time from the first AddImage until all 20 items show
// their painting, and the longest stall of the GUI thread seen by a 5 ms
// probe timer on the real clock, less its period (goal: at most 100 ms).
// The strip decodes and reduces each photograph inside its job, off the
// GUI thread; one LoadBatchImage (decode and 8-bit copy on the calling
// thread) is timed apart, as what each image would stall the GUI thread
// for if the load ran there.
//
// Not run by ctest; on a shared machine the figures are indicative.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "batch/batch_test_application.h"
#include "batch/batch_test_images.h"
#include "filter/general_filter.h"
#include "host/standalone/standalone_host_adapter.h"
#include "image/sample_picture.h"
#include "imageio/image_io_error.h"
#include "imageio/jpeg_codec.h"
#include "media/media_registry.h"
#include "params/four_char_code.h"
#include "services/settings_sandbox.h"
#include "ui/batch/multiple_thumbnails_widget.h"
#include "ui/services/clock.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kImages = 20;
constexpr int kProbeMs = 5;
constexpr int kStallGoalMs = 100;
constexpr int kBoundMs = 600000;

bool WriteJpegFile(const QString& path, const Image<unsigned char>& picture) {
  std::FILE* file = std::fopen(path.toLocal8Bit().constData(), "wb");
  if (!file) return false;
  try {
    WriteJpeg(file, picture.buffer, 92, 72, 72, {});
  } catch (const ImageIOException&) {
    std::fclose(file);
    return false;
  }
  return std::fclose(file) == 0;
}

// The photographs: one generated picture, written once and copied, so that
// every image is decoded from a file of its own.
struct Photographs {
  QTemporaryDir dir;
  QStringList paths;
  QString error;

  Photographs() {
    const QString first = dir.filePath(QStringLiteral("photo00.jpg"));
    if (!dir.isValid() || !WriteJpegFile(first, *MakeSamplePicture8(kWidth, kHeight))) {
      error = QStringLiteral("cannot write the photographs");
      return;
    }
    paths.append(first);
    for (int i = 1; i < kImages; ++i) {
      const QString path = dir.filePath(QStringLiteral("photo%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
      if (!QFile::copy(first, path)) {
        error = QStringLiteral("cannot copy the photographs");
        return;
      }
      paths.append(path);
    }
  }
};

void BM_BatchStripFill(benchmark::State& state) {
  static Photographs photographs;
  if (!photographs.error.isEmpty()) {
    state.SkipWithError(qPrintable(photographs.error));
    return;
  }
  for (auto _ : state) {
    SettingsSandbox sandbox;
    StandaloneHostAdapter host(nullptr);
    host.AddFiles(photographs.paths);
    IGeneralFilter* general = CreateGeneralFilter(&host, 0);
    ParameterMap oil = NewParameterMap();
    GeneralFilter::Instance()->GetFilter()->InitParameterMap(oil);
    oil.insert(Code::FiMO, Code::FiOP);
    const QList<int> ids = host.GetImageIDs();
    ScopedFakeBatchWindow window;
    window->SetPreviewDone(true);
    for (int id : ids) {
      host.SetImageParameters(id, oil);
      window->CreateEntry(id);
    }

    QWidget frame;
    frame.resize(1600, 100);
    auto* strip = new MultipleThumbnailsWidget(&frame, 75, 0.0f, 1, false, 0, false);
    strip->setGeometry(0, 0, 1600, 100);
    frame.show();
    const int itemSize = strip->MaximumItemSize();
    const std::shared_ptr<Image<unsigned char>> placeholder =
        SolidBatchImage(itemSize * 3 / 4, itemSize * 9 / 16, PixelFormat::RGB(), 90, 90, 90);

    // The probe: the longest gap between its ticks.
    QObject probeContext;
    int64_t lastTick = CurrentClock().ElapsedMs();
    int64_t longestGap = 0;
    std::unique_ptr<ClockTimer> probe = CurrentClock().CreateTimer(&probeContext, IClock::Repeat::kRepeating, [&] {
      const int64_t now = CurrentClock().ElapsedMs();
      longestGap = std::max(longestGap, now - lastTick);
      lastTick = now;
    });

    QElapsedTimer wall;
    wall.start();
    probe->Start(kProbeMs);
    lastTick = CurrentClock().ElapsedMs();
    for (int id : ids) strip->AddImage(id, *placeholder, QStringLiteral("photo"), QString());
    std::vector<qint64> placeholderKeys;
    for (int row = 0; row < strip->count(); ++row) placeholderKeys.push_back(strip->item(row)->icon().cacheKey());
    auto painted = [&] {
      int n = 0;
      for (int row = 0; row < strip->count(); ++row)
        if (strip->item(row)->icon().cacheKey() != placeholderKeys[size_t(row)]) ++n;
      return n;
    };
    while (painted() < kImages && wall.elapsed() < kBoundMs)
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, kProbeMs);
    const double wallMs = double(wall.nsecsElapsed()) / 1e6;
    probe->Stop();
    const int paintedCount = painted();
    const int64_t stall = std::max<int64_t>(0, longestGap - kProbeMs);

    QElapsedTimer loadTimer;
    loadTimer.start();
    std::shared_ptr<Image<unsigned char>> loaded;
    const bool loadedOk = strip->LoadBatchImage(ids.front(), loaded);
    const double loadMs = double(loadTimer.nsecsElapsed()) / 1e6;
    loaded.reset();

    delete strip;
    DestroyGeneralFilter(general);
    if (paintedCount < kImages || !loadedOk) {
      state.SkipWithError("not every thumbnail was painted");
      break;
    }
    state.SetIterationTime(wallMs / 1000.0);
    state.counters["stall_ms"] = double(stall);
    state.counters["item_size"] = itemSize;
    state.counters["load_ms"] = loadMs;
    std::printf("batch strip: %d x %d MP JPEGs, maximum item size %d: %8.1f ms until all painted, "
                "%.0f ms per image, longest GUI stall %lld ms (goal %d); one LoadBatchImage %.1f ms\n",
                kImages, kWidth * kHeight / 1000000, itemSize, wallMs, wallMs / kImages, (long long)stall,
                kStallGoalMs, loadMs);
  }
}

}  // namespace

BENCHMARK(BM_BatchStripFill)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  BatchTestApp();
  RegisterMedia();
  CreateFilter(0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
