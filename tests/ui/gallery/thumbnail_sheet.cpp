// A contact sheet of every factory preset: its full-resolution render of the
// sample picture reduced to the thumbnail size, next to the thumbnail the
// factory paints of the same picture. A thumbnail is what the user chooses a
// preset by, so each pair should look alike.
//
// thumbnail_sheet OUT_FOLDER [--sample WxH] [--thumb WxH] [--only TEXT]
// Writes OUT_FOLDER/sheet.png, and per preset full_<n>.png (kept and reused,
// since full renders are slow and the thumbnails are what changes) and
// thumb_<n>.png. Prints per preset the mean grey of both and their mean
// absolute difference.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdio>
#include <memory>

#include "app/base/application_main_window_info.h"
#include "app/base/filter_window_interface.h"
#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "image/sample_picture.h"
#include "media/media_registry.h"
#include "params/data_folders.h"
#include "presets/preset_file.h"
#include "render/render_driver.h"
#include "services/settings_sandbox.h"
#include "ui/preview/preset_source.h"
#include "ui/preview/thumbnail_factory.h"

namespace {

class SheetWindow : public IFilterWindow {
 public:
  void PrepareFilterWindow() override {}
  void showFileOpen() override {}
};

class SheetClient : public FactoryClient {
 public:
  void ReceiveThumbnail(QPixmap pixmap) override { picture = pixmap.toImage().convertToFormat(QImage::Format_RGB32); }
  QImage picture;
};

QSize ParseSize(const QString& text, const QSize& fallback) {
  const QStringList parts = text.split(QLatin1Char('x'));
  if (parts.size() != 2) return fallback;
  return QSize(parts[0].toInt(), parts[1].toInt());
}

QImage ToQImage(const Image<unsigned char>& image) {
  QImage out(image.Width(), image.Height(), QImage::Format_RGB32);
  const int c = image.format.colorChannels;
  for (int y = 0; y < image.Height(); ++y) {
    const unsigned char* row = image.buffer.ByteAddress(image.buffer.rect.left, image.buffer.rect.top + y);
    for (int x = 0; x < image.Width(); ++x) {
      const unsigned char* p = row + x * image.buffer.pixelBytes;
      out.setPixel(x, y, c >= 3 ? qRgb(p[0], p[1], p[2]) : qRgb(p[0], p[0], p[0]));
    }
  }
  return out;
}

double MeanGrey(const QImage& image) {
  double sum = 0.0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) sum += qGray(image.pixel(x, y));
  return sum / std::max(1, image.width() * image.height());
}

double MeanDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1.0;
  double sum = 0.0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
    }
  return sum / (3.0 * std::max(1, a.width() * a.height()));
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("DauberySheet"));
  QCoreApplication::setApplicationName(QStringLiteral("thumbnail_sheet"));
  QCommandLineParser parser;
  parser.addHelpOption();
  parser.addPositionalArgument(QStringLiteral("out"), QStringLiteral("Folder for the sheet and the pictures."));
  const QCommandLineOption sampleOption(QStringLiteral("sample"), QStringLiteral("Sample size."),
                                        QStringLiteral("WxH"), QStringLiteral("4000x3000"));
  const QCommandLineOption thumbOption(QStringLiteral("thumb"), QStringLiteral("Thumbnail size."),
                                       QStringLiteral("WxH"), QStringLiteral("160x120"));
  const QCommandLineOption onlyOption(QStringLiteral("only"), QStringLiteral("Presets whose file holds TEXT."),
                                      QStringLiteral("TEXT"));
  parser.addOptions({sampleOption, thumbOption, onlyOption});
  parser.process(app);
  if (parser.positionalArguments().size() != 1) parser.showHelp(2);
  const QString out = parser.positionalArguments().first();
  QDir().mkpath(out);
  const QSize sample = ParseSize(parser.value(sampleOption), QSize(4000, 3000));
  const QSize thumb = ParseSize(parser.value(thumbOption), QSize(160, 120));

  RegisterMedia();
  SettingsSandbox sandbox;
  auto window = std::make_shared<SheetWindow>();
  ApplicationMainWindowInfo windowInfo{[window] { return std::shared_ptr<IFilterWindow>(window); }};
  SetCurrentMainWindowInfo(&windowInfo);
  window->SetPreviewDone(true);
  CreateFilter(0);

  const std::shared_ptr<Image<unsigned char>> picture = MakeSamplePicture8(sample.width(), sample.height());
  InMemoryHostAdapter host;
  host.AddImage(*picture);
  bool pyramidDone = false;
  QObject::connect(&host, &IHostAdapter::ImagePyramidDone, [&pyramidDone] { pyramidDone = true; });
  host.BuildPyramid();
  QElapsedTimer bound;
  bound.start();
  while (!pyramidDone && bound.elapsed() < 120000)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  IGeneralFilter* general = CreateGeneralFilter(&host, 0);
  ParameterMap defaults = NewParameterMap();
  GeneralFilter::Instance()->GetFilter()->InitParameterMap(defaults);

  const QString factoryFolder = FactoryDataFolder() + QStringLiteral("/Daubery");
  QStringList files;
  QDirIterator it(factoryFolder, {QStringLiteral("*.f1s")}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) files.append(QDir(factoryFolder).relativeFilePath(it.next()));
  files.sort();
  if (parser.isSet(onlyOption)) files = files.filter(parser.value(onlyOption));
  FolderPresetSource presets(factoryFolder, sandbox.Folder());

  ThumbnailFactory& factory = ThumbnailFactory::Recreate(4);
  factory.SetPresetSource(&presets);
  factory.SetThumbnailSize(thumb);
  std::vector<std::unique_ptr<SheetClient>> clients;
  for (const QString& file : files) {
    clients.push_back(std::make_unique<SheetClient>());
    factory.RequestThumbnail(clients.back().get(), QStringLiteral(">/") + file, thumb);
  }

  // Full renders first (the factory renders on the pool meanwhile).
  media_test::RenderDriver driver;
  std::vector<QImage> fulls;
  for (int i = 0; i < files.size(); ++i) {
    const QString name = QFileInfo(files[i]).completeBaseName();
    const QString cached = out + QStringLiteral("/full_%1.png").arg(name);
    QImage reduced(cached);
    if (reduced.isNull()) {
      ParameterMap params = defaults;
      if (!ReadPresetFile(factoryFolder + QLatin1Char('/') + files[i], params)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(files[i]));
        return 1;
      }
      media_test::RenderOptions options;
      options.threads = 4;
      const auto outcome = driver.Render(params, *picture, options);
      if (!outcome.output) {
        std::fprintf(stderr, "render failed: %s\n", qPrintable(files[i]));
        return 1;
      }
      reduced = ToQImage(*outcome.output).scaled(thumb, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      reduced.save(cached);
    }
    fulls.push_back(reduced.convertToFormat(QImage::Format_RGB32));
  }

  bound.restart();
  auto allArrived = [&] {
    for (const auto& c : clients)
      if (c->picture.isNull()) return false;
    return true;
  };
  while (!allArrived() && bound.elapsed() < 600000)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);

  const int columns = 4;
  const int cellW = 2 * thumb.width() + 12, cellH = thumb.height() + 34;
  const int rows = (int(files.size()) + columns - 1) / columns;
  QImage sheet(columns * cellW + 8, rows * cellH + 8, QImage::Format_RGB32);
  sheet.fill(QColor(60, 60, 60));
  QPainter painter(&sheet);
  painter.setPen(Qt::white);
  for (int i = 0; i < files.size(); ++i) {
    const QString name = QFileInfo(files[i]).completeBaseName();
    const QImage& shown = clients[size_t(i)]->picture;
    if (!shown.isNull()) shown.save(out + QStringLiteral("/thumb_%1.png").arg(name));
    const int x = 8 + (i % columns) * cellW, y = 8 + (i / columns) * cellH;
    painter.drawImage(x, y, fulls[size_t(i)]);
    if (!shown.isNull()) painter.drawImage(x + thumb.width() + 2, y, shown);
    const double difference = MeanDifference(fulls[size_t(i)], shown);
    painter.drawText(QRect(x, y + thumb.height() + 2, 2 * thumb.width(), 28), Qt::AlignLeft | Qt::TextWordWrap,
                     QStringLiteral("%1  (full | thumb, diff %2)").arg(name).arg(difference, 0, 'f', 1));
    std::printf("%-36s full mean %6.1f  thumb mean %6.1f  mean abs diff %6.1f\n", qPrintable(name),
                MeanGrey(fulls[size_t(i)]), shown.isNull() ? -1.0 : MeanGrey(shown), difference);
  }
  painter.end();
  sheet.save(out + QStringLiteral("/sheet.png"));

  clients.clear();
  ThumbnailFactory::Destroy();
  DestroyGeneralFilter(general);
  SetCurrentMainWindowInfo(nullptr);
  return 0;
}
