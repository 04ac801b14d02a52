// The preview gallery: a program (not a test) that shows the preview pieces
// together on a real display, built from the program's own libraries with
// the stand-alone host, the real filter and the factory presets, read through
// the program's preset catalogue as the preset browser reads them. The
// screenshot script shoots it; under --quit-after-idle it also runs the bad
// inputs to their end.
//
//   preview_gallery [--zoom fit|100] [--sample WxH] [--view WxH] [--presets DIR]
//                   [--memory-host [--filter-rect L,T,R,B] [--fail-reads]]
//                   [--quit-after-idle [--bound-ms N]] [photo]
//
// Without a photo it paints the generated sample picture (4000 x 3000 unless
// --sample says otherwise), written to a temporary JPEG and opened through
// the stand-alone host as a file would be. --memory-host uses the tests'
// in-memory host instead, which can place the filter rectangle off the
// origin and fail every read.
//
// Exit status: 0 when everything finished with a picture or one reported
// error; 1 when the picture or the preset cannot be opened; 2 for a bad
// command line; 3 when --quit-after-idle's bound ran out first.
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/base/base_graphics_application.h"
#include "filter/general_filter.h"
#include "gallery_window.h"
#include "host/in_memory_host_adapter.h"
#include "host/standalone/standalone_host_adapter.h"
#include "image/sample_picture.h"
#include "imageio/image_io.h"
#include "media/media_registry.h"
#include "presets/store/settings_manager.h"
#include "ui/preview/catalogue_preset_source.h"
#include "ui/preview/preset_source.h"
#include "ui/preview/thumbnail_factory.h"

namespace {

constexpr int kExitOpenFailed = 1;
constexpr int kExitBadCommandLine = 2;
constexpr int kExitNotDone = 3;

// Twelve factory presets over the ten media, by category and name.
const char* const kFactoryPresets[][2] = {
    {"Oil Paint", "Heavy Canvas"},   {"Watercolor", "Loose Wash"},       {"Ink", "Fine Pen"},
    {"Pencil Sketch", "Loose Hatching"}, {"Color Pencil", "Textured Paper"}, {"Pastel", "Broad Chalk"},
    {"Impasto", "Thick Paste"},      {"Pointillism", "Large Dots"},      {"Comics", "Clean Color"},
    {"Stylize", "Line Art"},         {"Comics", "Black and White"},      {"Watercolor", "Cold-Press Paper"},
};

// The application object the factory and the window ask for the main window.
class GalleryApplication : public BaseGraphicsApplication {
 public:
  using BaseGraphicsApplication::BaseGraphicsApplication;
  IFilterWindow* MainWindow() override { return window.get(); }
  std::shared_ptr<IFilterWindow> MainWindowShared() override { return window; }

  std::shared_ptr<GalleryWindow> window;
};

// "Category__Name.f1s" shown as the category over the name.
QString PresetDisplayName(const QString& fileName) {
  QString base = QFileInfo(fileName).completeBaseName();
  base.replace(QLatin1String("__"), QLatin1String("\n"));
  return base;
}

bool ParseSize(const QString& text, QSize* size, bool allowEmpty) {
  const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)$")).match(text);
  if (!m.hasMatch()) return false;
  *size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
  return allowEmpty || !size->isEmpty();
}

bool ParseRect(const QString& text, Rect* rect) {
  const QStringList parts = text.split(QLatin1Char(','));
  if (parts.size() != 4) return false;
  int values[4];
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    values[i] = parts[i].toInt(&ok);
    if (!ok) return false;
  }
  *rect = Rect(values[0], values[1], values[2], values[3]);
  return !rect->IsEmpty();
}

std::vector<GalleryPreset> FolderPresets(const QString& folder) {
  std::vector<GalleryPreset> presets;
  const QStringList files = QDir(folder).entryList({QStringLiteral("*.f1s")}, QDir::Files, QDir::Name);
  for (const QString& file : files) presets.push_back({QStringLiteral(">/") + file, PresetDisplayName(file)});
  return presets;
}

// The twelve as the catalogue files them; one it lacks is left out.
std::vector<GalleryPreset> FactoryPresets(const SettingsManager& catalogue) {
  std::vector<GalleryPreset> presets;
  for (const auto& preset : kFactoryPresets) {
    const QString category = QString::fromUtf8(preset[0]);
    const QString name = QString::fromUtf8(preset[1]);
    const QString key = catalogue.FindSetting(category, name, false);
    if (key.isEmpty()) {
      std::fprintf(stderr, "preview_gallery: the catalogue holds no %s|%s\n", preset[0], preset[1]);
      continue;
    }
    presets.push_back({key, category + QLatin1Char('\n') + name});
  }
  return presets;
}

bool WriteSample(const QSize& size, const QString& path) {
  try {
    const std::shared_ptr<Image<unsigned char>> picture = MakeSamplePicture8(size.width(), size.height());
    const std::shared_ptr<KWImageBuffer> pixels(picture, &picture->buffer);
    ImageIO().Save(QString(), path, ParameterMap(), pixels, 0.92f);
    return true;
  } catch (const ImageIOException& e) {
    std::fprintf(stderr, "preview_gallery: cannot write the sample: %s\n", qUtf8Printable(e.message));
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "preview_gallery: no memory for the sample\n");
  }
  return false;
}

int Fail(int code, const QString& text) {
  std::fprintf(stderr, "preview_gallery: %s\n", qUtf8Printable(text));
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  RegisterMedia();
  PrepareHighDpiAttributes();
  GalleryApplication application(argc, argv);
  // The window's "@2X" state: pixmaps at the screen's device pixel ratio.
  application.SetHighDpiEnabled(true);

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("The preview, the navigator and preset thumbnails together."));
  parser.addHelpOption();
  const QCommandLineOption zoomOption(QStringLiteral("zoom"), QStringLiteral("fit, or 100 (centred)."),
                                      QStringLiteral("fit|100"), QStringLiteral("fit"));
  const QCommandLineOption sampleOption(QStringLiteral("sample"), QStringLiteral("Size of the generated sample."),
                                        QStringLiteral("WxH"), QStringLiteral("4000x3000"));
  const QCommandLineOption viewOption(QStringLiteral("view"), QStringLiteral("Size of the preview area."),
                                      QStringLiteral("WxH"), QStringLiteral("1200x800"));
  const QCommandLineOption presetsOption(QStringLiteral("presets"),
                                         QStringLiteral("Folder whose .f1s files the thumbnails show."),
                                         QStringLiteral("DIR"));
  const QCommandLineOption memoryOption(QStringLiteral("memory-host"),
                                        QStringLiteral("The in-memory host instead of the stand-alone one."));
  const QCommandLineOption rectOption(QStringLiteral("filter-rect"),
                                      QStringLiteral("The in-memory host's filter rectangle."),
                                      QStringLiteral("L,T,R,B"));
  const QCommandLineOption failOption(QStringLiteral("fail-reads"),
                                      QStringLiteral("The in-memory host fails every read."));
  const QCommandLineOption quitOption(QStringLiteral("quit-after-idle"),
                                      QStringLiteral("Quit once everything is done or on the first error."));
  const QCommandLineOption boundOption(QStringLiteral("bound-ms"), QStringLiteral("The bound of the wait."),
                                       QStringLiteral("N"), QStringLiteral("120000"));
  parser.addOptions({zoomOption, sampleOption, viewOption, presetsOption, memoryOption, rectOption, failOption,
                     quitOption, boundOption});
  parser.addPositionalArgument(QStringLiteral("photo"), QStringLiteral("A JPEG or TIFF file; else the sample."));
  parser.process(application);

  GalleryLayout layout;
  const QString zoom = parser.value(zoomOption);
  if (zoom != QLatin1String("fit") && zoom != QLatin1String("100"))
    return Fail(kExitBadCommandLine, QStringLiteral("--zoom wants fit or 100"));
  layout.fit = zoom == QLatin1String("fit");
  QSize sampleSize;
  if (!ParseSize(parser.value(sampleOption), &sampleSize, false))
    return Fail(kExitBadCommandLine, QStringLiteral("--sample wants WxH"));
  if (!ParseSize(parser.value(viewOption), &layout.viewSize, true))
    return Fail(kExitBadCommandLine, QStringLiteral("--view wants WxH"));
  Rect filterRect;
  if (parser.isSet(rectOption) && !ParseRect(parser.value(rectOption), &filterRect))
    return Fail(kExitBadCommandLine, QStringLiteral("--filter-rect wants L,T,R,B"));
  layout.quitAfterIdle = parser.isSet(quitOption);
  layout.quitBoundMs = parser.value(boundOption).toInt();
  if (layout.quitBoundMs <= 0) return Fail(kExitBadCommandLine, QStringLiteral("--bound-ms wants a count"));
  const QStringList photos = parser.positionalArguments();
  if (photos.size() > 1) return Fail(kExitBadCommandLine, QStringLiteral("one photo at most"));
  const bool memoryHost = parser.isSet(memoryOption);
  if (memoryHost && !photos.isEmpty())
    return Fail(kExitBadCommandLine, QStringLiteral("--memory-host paints the sample only"));

  // The host: the program's own stand-alone adapter over a file, or the
  // tests' in-memory one over the sample's pixels.
  QTemporaryDir scratch;
  std::unique_ptr<IHostAdapter> host;
  if (memoryHost) {
    auto memory = std::make_unique<InMemoryHostAdapter>();
    InMemoryImageOptions options;
    options.filterRect = filterRect;
    options.title = QStringLiteral("sample");
    memory->AddImage(*MakeSamplePicture8(sampleSize.width(), sampleSize.height()), options);
    memory->BuildPyramid();
    if (parser.isSet(failOption)) memory->ScriptAllReads(KWResult::kFailed);
    host = std::move(memory);
  } else {
    QString photo = photos.isEmpty() ? QString() : photos.first();
    if (photo.isEmpty()) {
      if (!scratch.isValid()) return Fail(kExitOpenFailed, QStringLiteral("no temporary folder"));
      photo = scratch.filePath(QStringLiteral("sample.jpg"));
      if (!WriteSample(sampleSize, photo)) return kExitOpenFailed;
    }
    auto standalone = std::make_unique<StandaloneHostAdapter>();
    standalone->AddFiles({photo});
    const QList<int> ids = standalone->GetImageIDs();
    // Interactive: the program's own selection, which also builds the pyramid.
    if (ids.isEmpty() || !standalone->SelectImage(ids.first(), true))
      return Fail(kExitOpenFailed, QStringLiteral("cannot open %1").arg(photo));
    host = std::move(standalone);
  }

  IGeneralFilter* filter = CreateGeneralFilter(host.get(), 0);
  if (!filter) return Fail(kExitOpenFailed, QStringLiteral("no filter"));
  int exitCode = 0;
  if (filter->LoadSettingByName(true, QStringLiteral("Oil Paint"), QStringLiteral("Bold Strokes")) !=
      KWResult::kDone) {
    exitCode = Fail(kExitOpenFailed, QStringLiteral("cannot read the preset Oil Paint|Bold Strokes"));
  } else {
    // The factory presets through the catalogue; a --presets folder (bad
    // files the catalogue would not list) straight from its files.
    const QString presetFolder = parser.value(presetsOption);
    SettingsManager catalogue(SettingsManager::Start::kEmpty);
    std::unique_ptr<PresetSource> presets;
    if (presetFolder.isEmpty()) {
      catalogue.ScanPresetFolder(SettingsManager::FactoryPresetFolder(), false);
      presets = std::make_unique<CataloguePresetSource>(catalogue);
    } else {
      presets = std::make_unique<FolderPresetSource>(presetFolder);
    }
    application.window = std::make_shared<GalleryWindow>(
        layout, presetFolder.isEmpty() ? FactoryPresets(catalogue) : FolderPresets(presetFolder), presets.get());
    GalleryWindow& window = *application.window;
    QObject::connect(&window, &GalleryWindow::idle, &application, [&application, &window, &exitCode] {
      const bool bounded = window.FirstError() == QLatin1String("not done within the bound");
      std::printf("preview_gallery: %s; thumbnails delivered: %d; error: %s\n", bounded ? "not done" : "done",
                  window.ThumbnailsDelivered(),
                  window.FirstError().isEmpty() ? "none" : qUtf8Printable(window.FirstError()));
      std::fflush(stdout);
      exitCode = bounded ? kExitNotDone : 0;
      application.quit();
    });
    window.PrepareFilterWindow();
    window.show();
    application.exec();
    // The window and the factory hold pixmaps: both go before the application.
    application.window.reset();
    ThumbnailFactory::Destroy();
  }
  DestroyGeneralFilter(filter);
  return exitCode;
}
