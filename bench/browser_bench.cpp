// The preset browser's scene with 1,000 presets in 40 categories of 25, laid
// out for a 300-pixel pane with 80 x 60 pictures, every category expanded:
// one LayOutCategories (what every frame of a category's animation runs) and
// one search keystroke (filterTextChanged, alternating "fin" and "fine").
// Goal: each under 16 ms. Pictures come from a source that renders nothing.
//
// On a shared machine the figures are indicative only.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGraphicsView>
#include <memory>

#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "services/settings_sandbox.h"
#include "services/test_clock.h"
#include "ui/artwork/artwork_resources.h"
#include "ui/presets/browser_thumbnail_source.h"
#include "ui/presets/category_object.h"
#include "ui/presets/settings_graphics_scene.h"

namespace {

class StillSource : public BrowserThumbnailSource {
 public:
  QPixmap RequestThumbnail(FactoryClient*, const QString&, const QSize& size) override {
    if (placeholder_.size() != size) SetThumbnailSize(size);
    return placeholder_;
  }
  void SetThumbnailSize(const QSize& size) override {
    placeholder_ = QPixmap(size);
    placeholder_.fill(Qt::lightGray);
  }
  QPixmap PlaceholderPixmap() const override { return placeholder_; }

 private:
  QPixmap placeholder_;
};

struct Browser {
  Browser() {
    host.AddImage(Image<unsigned char>(PixelFormat::RGB(), Rect(0, 0, 400, 300)));
    general = CreateGeneralFilter(&host, 0);
    scene = std::make_unique<SettingsGraphicsScene>(&source);
    view = std::make_unique<QGraphicsView>(scene.get());
    view->resize(320, 800);
    scene->SetViewWidth(300);
    scene->RefreshAllThumbnails();
    for (int c = 0; c < 40; ++c)
      for (int p = 0; p < 25; ++p)
        scene->AddSetting(QString("c%1p%2").arg(c).arg(p), QString("Category %1").arg(c),
                          QString(p % 2 ? "Fine %1" : "Bold %1").arg(p),
                          QString("Strokes of medium %1 and paper %2").arg(c).arg(p));
    for (CategoryObject* category : scene->categories) category->expand();
    clock.Advance(300);
  }
  ~Browser() {
    view.reset();
    scene.reset();
    DestroyGeneralFilter(general);
  }

  SettingsSandbox sandbox;
  TestClock clock;
  InMemoryHostAdapter host;
  IGeneralFilter* general = nullptr;
  StillSource source;
  std::unique_ptr<SettingsGraphicsScene> scene;
  std::unique_ptr<QGraphicsView> view;
};

void BM_LayOutCategories(benchmark::State& state) {
  Browser browser;
  for (auto _ : state) browser.scene->LayOutCategories();
  state.SetLabel("goal < 16 ms");
}
BENCHMARK(BM_LayOutCategories)->Unit(benchmark::kMillisecond);

void BM_SearchKeystroke(benchmark::State& state) {
  Browser browser;
  bool longer = false;
  for (auto _ : state) {
    browser.scene->filterTextChanged(longer ? QStringLiteral("fine") : QStringLiteral("fin"));
    longer = !longer;
  }
  state.SetLabel("goal < 16 ms");
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  InitArtworkResources();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
