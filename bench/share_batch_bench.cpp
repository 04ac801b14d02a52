// The upload of three 12-megapixel photographs at "Original" through a local
// fake photo service, against the same three renders saved to disk alone,
// with the factory default medium. The dialog uploads each picture while the
// next one renders, so the batch should take at most a tenth longer than the
// renders (goal <= 1.1x); the summary prints both and their ratio.
//
// Offscreen; settings in a temporary folder; the service runs in this
// process, on 127.0.0.1.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <cstdio>
#include <functional>
#include <memory>

#include "filter/filter.h"
#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "host/standalone/file_list_render.h"
#include "host/standalone/render_delegates.h"
#include "image/image.h"
#include "media/media_registry.h"
#include "net/fake_http_server.h"
#include "services/scripted_prompts.h"
#include "services/test_clock.h"
#include "share/memory_secret_store.h"
#include "ui/share/to_flickr_dialog.h"

namespace {

// Times the same three renders twice, once through the save-to-disk delegate and once through the
// real upload dialog, and sets the second time against the first. Both benchmarks draw on one
// lazily built set of pictures. The dialog is driven from this thread by clicking its button and
// pumping events until its label appears. Each run leaves its seconds in a function-local static,
// and main reads the two once the benchmarks have returned.
constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kImages = 3;

// Zero means that no run has stored a time; main prints the ratio only when both values are above
// zero.
double& RendersSeconds() {
  static double seconds = 0.0;
  return seconds;
}
double& BatchSeconds() {
  static double seconds = 0.0;
  return seconds;
}

// Runs the GUI thread's events until done() or the bound passes.
bool RunUntil(const std::function<bool()>& done, int boundMs) {
  const QDeadlineTimer bound(boundMs);
  while (!done()) {
    // The bound is tested between event passes only, so a handler that runs long can overshoot it.
    // A condition that is already true succeeds even with a bound of zero.
    if (bound.hasExpired()) return false;
    // Without WaitForMoreEvents the call returns once nothing is pending, so this loop polls
    // instead of sleeping.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Three photo-like JPEGs on an in-memory host, each with the factory
// default parameters.
struct Pictures {
  // Declared first and so destroyed last: the files stay on disk for as long as the host that
  // holds their paths.
  QTemporaryDir folder;
  InMemoryHostAdapter host;
  IGeneralFilter* general = nullptr;
  QList<int> ids;

  Pictures() {
    general = CreateGeneralFilter(&host, 0);
    ParameterMap params;
    CreateFilter(0)->InitParameterMap(params);
    for (int i = 0; i < kImages; ++i) {
      const QString path = folder.filePath(QStringLiteral("photo%1.jpg").arg(i + 1));
      QImage picture(kWidth, kHeight, QImage::Format_RGB888);
      QLinearGradient sky(0, 0, kWidth, kHeight);
      // The index shifts the colours so that the three files differ: the red here is 40, 100 and
      // 160, and the green of the far corner 200, 160 and 120.
      sky.setColorAt(0, QColor(40 + 60 * i, 90, 160));
      sky.setColorAt(1, QColor(230, 200 - 40 * i, 120));
      QPainter painter(&picture);
      painter.fillRect(picture.rect(), sky);
      painter.setPen(QPen(QColor(30, 30, 30), 25));
      for (int k = 0; k < 40; ++k) {
        // The factors scatter the ellipses over the picture by wrapping at its edges: k = 5 gives
        // 4985 % 4000 = 985 and 3065 % 3000 = 65. The radii grow from 150 x 90 to 423 x 285.
        painter.drawEllipse(QPoint((k * 997) % kWidth, (k * 613) % kHeight), 150 + k * 7,
                            90 + k * 5);
      }
      painter.end();
      picture.save(path, "JPG", 92);
      // Only the size of this buffer matches the photograph. The drawing is never copied into it
      // and exists only in the file named by options.path.
      Image<unsigned char> pixels(PixelFormat::RGB(), Rect(0, 0, kWidth, kHeight));
      InMemoryImageOptions options;
      options.path = path;
      const int id = host.AddImage(pixels, options);
      host.SetImageParameters(id, params);
      ids << id;
    }
  }
  // The destructor body runs before the members are destroyed, so the general filter goes while
  // the host it was created with still exists.
  ~Pictures() { DestroyGeneralFilter(general); }
};

// The dialog with the time of its last render's end.
class TimedDialog : public ToFlickrDialog {
 public:
  using ToFlickrDialog::ToFlickrDialog;
  // The time is taken after the base class has handled the result, so that work counts as part of
  // the render. Every call overwrites the last value, which leaves the end of the final render.
  // While clock is null nothing is recorded.
  void FinishImage(const std::shared_ptr<KWImageBuffer>& result, int resultCode,
                   QString& errors) override {
    ToFlickrDialog::FinishImage(result, resultCode, errors);
    if (clock) lastRenderEnd = clock->nsecsElapsed();
  }
  const QElapsedTimer* clock = nullptr;
  qint64 lastRenderEnd = 0;
};

// Built on the first call, by whichever benchmark runs first. That call must come after main has
// created the application and registered the media; with manual timing the cost stays out of the
// figures.
Pictures& Shared() {
  static Pictures pictures;
  return pictures;
}

// The renders alone: the save-to-folder delegate writes each beside the others.
void BM_RendersAlone(benchmark::State& state) {
  Pictures& pictures = Shared();
  for (auto _ : state) {
    // A new folder for each iteration, so no render meets the files of an earlier one; it is
    // removed when the iteration ends.
    QTemporaryDir out;
    RenderAndSaveToDiskDelegate delegate(nullptr, out.path(), QString());
    Renderer renderer;
    QElapsedTimer timer;
    timer.start();
    renderer.RenderFileList(&delegate, pictures.ids);
    const double seconds = double(timer.nsecsElapsed()) * 1e-9;
    state.SetIterationTime(seconds);
    RendersSeconds() = seconds;
  }
}
BENCHMARK(BM_RendersAlone)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// The upload dialog's whole batch: renders, uploads, and "All done!".
void BM_UploadBatch(benchmark::State& state) {
  Pictures& pictures = Shared();
  FakeHttpServer::Limits limits;
  // An uncompressed 4000 x 3000 RGB picture is 36 million bytes, so a JPEG at full size stays far
  // below this limit.
  limits.maxRequestBytes = 256 * 1024 * 1024;
  FakeHttpServer server(limits);
  int photoId = 100;
  server.SetReplyRule([&](const FakeHttpRequest& request) {
    const QByteArray ok = "<rsp stat=\"ok\">";
    // Tested before the method, on the whole target including its query, so a call with "upload"
    // anywhere in its address gets a photo id. The first id is 101, because the counter is raised
    // before use.
    if (request.target.contains("upload")) {
      return FakeHttpReply::Status(
          200, ok + "<photoid>" + QByteArray::number(++photoId) + "</photoid></rsp>");
    }
    const QString method = QUrlQuery(QUrl::fromEncoded(request.target).query())
                               .queryItemValue(QStringLiteral("method"));
    if (method == QLatin1String("flickr.auth.checkToken")) {
      return FakeHttpReply::Status(200, ok + "<auth><perms>write</perms><user username=\"b\"/>"
                                             "</auth></rsp>");
    }
    return FakeHttpReply::Status(200, ok + "</rsp>");
  });
  if (!server.Start()) {
    state.SkipWithError("the fake service does not listen");
    return;
  }
  TestClock clock;
  ScriptedPrompts prompts;
  for (auto _ : state) {
    ToFlickrDeps deps;
    deps.apiKey = QStringLiteral("0123456789abcdef0123456789abcdef");
    deps.apiSecret = QStringLiteral("fedcba9876543210");
    deps.endpoints.authUrl = server.Url(QStringLiteral("/services/auth/"));
    deps.endpoints.restUrl = server.Url(QStringLiteral("/services/rest/"));
    deps.endpoints.uploadUrl = server.Url(QStringLiteral("/services/"));
    deps.endpoints.uploadHost = QStringLiteral("up.photos.velquor.example");
    deps.endpoints.webUrl = server.Url(QStringLiteral("/"));
    deps.tokenStore = std::make_shared<MemorySecretStore>(QStringLiteral("72157-bench"));
    deps.host = &pictures.host;
    deps.clock = &clock;
    deps.prompts = &prompts;
    deps.openUrl = [](const QUrl&) { return true; };
    TimedDialog dialog(nullptr, pictures.ids, deps);
    dialog.show();
    clock.Advance(0);
    // Signing in happens before the timer starts and so is not part of the batch time.
    if (!RunUntil([&] { return dialog.UploadButton()->isEnabled(); }, 20000)) {
      state.SkipWithError("never signed in");
      return;
    }
    dialog.SizeCombo()->setCurrentIndex(0);  // "Original"
    dialog.PhotosetCombo()->setEditText(QString());
    QElapsedTimer timer;
    timer.start();
    // Set just before the click, so that the end of each render is measured from the same start as
    // the batch.
    dialog.clock = &timer;
    dialog.UploadButton()->click();
    // isVisibleTo asks about the label relative to the dialog, so the answer does not depend on
    // the dialog's own window being shown.
    if (!RunUntil([&] { return dialog.DoneLabel()->isVisibleTo(&dialog); }, 600000)) {
      state.SkipWithError("the batch did not finish");
      return;
    }
    const double seconds = double(timer.nsecsElapsed()) * 1e-9;
    state.SetIterationTime(seconds);
    BatchSeconds() = seconds;
    // What the last upload adds after the last render, unhidden.
    state.counters["tail_ms"] = double(timer.nsecsElapsed() - dialog.lastRenderEnd) * 1e-6;
    if (!dialog.UploadErrors().isEmpty()) state.SkipWithError("an upload failed");
  }
  state.counters["uploads"] = double(server.RequestsOf("POST").size());
}
BENCHMARK(BM_UploadBatch)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  // The platform is chosen when QApplication is constructed, so this must come first; a value
  // already set by the caller is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QTemporaryDir settingsHome;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(settingsHome.path()));
  QApplication app(argc, argv);
  RegisterMedia();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (RendersSeconds() > 0.0 && BatchSeconds() > 0.0) {
    std::printf("renders alone %.2f s, upload batch %.2f s: %.3fx (goal <= 1.1x)\n",
                RendersSeconds(), BatchSeconds(), BatchSeconds() / RendersSeconds());
  }
  return 0;
}
