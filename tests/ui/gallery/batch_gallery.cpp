// The batch gallery: a program, not a test, that shows one window part of
// the filter window with the grey style sheet, so scripts/screenshot can
// shoot it at 1x and 2x.
//
// batch_gallery [--view strip|save|save-overwrite|notify|pane] [--quit-after-ms N]
//   strip           the batch strip with six generated images, the current
//                   one selected;
//   save            the save-to-folder dialog;
//   save-overwrite  the same after Save found existing pictures;
//   notify          a tip, a warning and an error notification;
//   pane            a floating bottom pane above its arrow strip.
// It quits N ms after the view is shown (default 20000), so an unattended
// run always ends.
#include <QCommandLineParser>
#include <QLabel>
#include <cstdio>
#include <memory>

#include "batch/batch_test_application.h"
#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "media/media_registry.h"
#include "ui/services/clock.h"
#include "ui/artwork/artwork_resources.h"
#include "ui/gallery/batch_gallery.h"

QWidget* PendingGalleryView(const QString& name) {
  auto* label = new QLabel(QStringLiteral("The %1 view is not built yet.").arg(name));
  label->setMargin(24);
  return label;
}

int main(int argc, char** argv) {
  RegisterMedia();
  PrepareHighDpiAttributes();
  BatchTestApplication application(argc, argv);
  InitArtworkResources();

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("The filter window's parts, for looking at."));
  parser.addHelpOption();
  const QCommandLineOption viewOption(QStringLiteral("view"),
                                      QStringLiteral("strip, save, save-overwrite, notify or pane."),
                                      QStringLiteral("view"), QStringLiteral("strip"));
  const QCommandLineOption quitOption(QStringLiteral("quit-after-ms"),
                                      QStringLiteral("Quit this long after the view is shown."),
                                      QStringLiteral("N"), QStringLiteral("20000"));
  parser.addOptions({viewOption, quitOption});
  parser.process(application);
  const QString view = parser.value(viewOption);
  bool quitValid = false;
  const int quitAfterMs = parser.value(quitOption).toInt(&quitValid);
  if (!quitValid || quitAfterMs <= 0) {
    std::fprintf(stderr, "--quit-after-ms wants a positive count\n");
    return 2;
  }

  InMemoryHostAdapter host;
  host.SetHostKind(IHostAdapter::Standalone);
  IGeneralFilter* filter = CreateGeneralFilter(&host, 0);
  if (!filter) {
    std::fprintf(stderr, "no filter\n");
    return 1;
  }
  auto window = std::make_shared<FakeBatchWindow>();
  application.window = window;
  BatchGalleryContext context{&host, window.get()};

  std::unique_ptr<QWidget> shown;
  if (view == QLatin1String("strip")) {
    shown.reset(StripGalleryView(context));
  } else if (view == QLatin1String("save") || view == QLatin1String("save-overwrite")) {
    shown.reset(SaveGalleryView(context, view == QLatin1String("save-overwrite")));
  } else if (view == QLatin1String("notify")) {
    shown.reset(NotifyGalleryView(context));
  } else if (view == QLatin1String("pane")) {
    shown.reset(PaneGalleryView(context));
  } else {
    std::fprintf(stderr, "unknown view \"%s\"\n", qPrintable(view));
    DestroyGeneralFilter(filter);
    return 2;
  }

  shown->show();
  CurrentClock().SingleShot(quitAfterMs, &application, [&application] { application.quit(); });
  const int result = application.exec();
  // The parts reach the window and the filter while they go.
  shown.reset();
  application.window.reset();
  DestroyGeneralFilter(filter);
  return result;
}
