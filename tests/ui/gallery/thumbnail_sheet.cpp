// A contact sheet of every factory preset: its full-resolution render of the
// sample picture reduced to the thumbnail size, next to the thumbnail the
// factory paints of the same picture. A thumbnail is what the user chooses a
// preset by, so each pair should look alike.
//
// thumbnail_sheet OUT_FOLDER [--sample WxH | --photo FILE] [--thumb WxH[,WxH...]]
//                 [--only EXPRESSION]
// Writes per thumbnail size OUT_FOLDER/sheet_<WxH>.png, and per preset
// full_<WxH>_<n>.png (kept and reused, since full renders are slow and the
// thumbnails are what changes) and thumb_<WxH>_<n>.png. Prints, and writes
// to tones_<WxH>.txt, per preset the mean grey of both, the thumbnail's
// tone error (thumbnail mean less full mean) and their mean absolute
// difference.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <cmath>
#include <cstdio>
#include <cstring>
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

// Stands in for the main window in a program that shows none: both overrides do nothing, and main
// hands out its one instance through the callback in ApplicationMainWindowInfo.
class SheetWindow : public IFilterWindow {
 public:
  void PrepareFilterWindow() override {}
  void showFileOpen() override {}
};

// Takes the thumbnail of one request. A null picture means nothing has arrived yet, which is what
// main's wait loop polls for.
class SheetClient : public FactoryClient {
 public:
  // A null pixmap converts to a null image, so it still counts as not arrived.
  void ReceiveThumbnail(QPixmap pixmap) override { picture = pixmap.toImage().convertToFormat(QImage::Format_RGB32); }
  QImage picture;
};

// The fallback serves a text that does not split into two parts at 'x', such as "160". The parts
// themselves are read by toInt, which gives 0 for what is no number.
QSize ParseSize(const QString& text, const QSize& fallback) {
  const QStringList parts = text.split(QLatin1Char('x'));
  if (parts.size() != 2) return fallback;
  return QSize(parts[0].toInt(), parts[1].toInt());
}

QImage ToQImage(const Image<unsigned char>& image) {
  QImage out(image.Width(), image.Height(), QImage::Format_RGB32);
  const int c = image.format.colorChannels;
  for (int y = 0; y < image.Height(); ++y) {
    // Rows are addressed from the buffer rectangle's own corner, so the image need not start at
    // 0,0. Pixels step by pixelBytes, which passes over channels beyond the colours.
    const unsigned char* row = image.buffer.ByteAddress(image.buffer.rect.left, image.buffer.rect.top + y);
    for (int x = 0; x < image.Width(); ++x) {
      const unsigned char* p = row + x * image.buffer.pixelBytes;
      // With fewer than three colour channels the first one fills red, green and blue, which shows
      // the image as grey.
      out.setPixel(x, y, c >= 3 ? qRgb(p[0], p[1], p[2]) : qRgb(p[0], p[0], p[0]));
    }
  }
  return out;
}

std::shared_ptr<Image<unsigned char>> FromQImage(const QImage& photo) {
  // RGB888 has the three packed bytes per pixel that the copy below expects. The copy goes row by
  // row because QImage pads its lines to four bytes: a row 5 pixels wide holds 15 bytes of data in
  // a line of 16.
  const QImage rgb = photo.convertToFormat(QImage::Format_RGB888);
  auto image = std::make_shared<Image<unsigned char>>(PixelFormat::RGB(), Rect(0, 0, rgb.width(), rgb.height()));
  for (int y = 0; y < rgb.height(); ++y)
    std::memcpy(image->buffer.ByteAddress(0, y), rgb.constScanLine(y), size_t(rgb.width()) * 3);
  return image;
}

QString SizeName(const QSize& size) { return QStringLiteral("%1x%2").arg(size.width()).arg(size.height()); }

// An image without pixels gives 0, since the divisor is kept at 1 or more.
double MeanGrey(const QImage& image) {
  double sum = 0.0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) sum += qGray(image.pixel(x, y));
  return sum / std::max(1, image.width() * image.height());
}

// Averages over pixels and channels: a single pixel that is off by 30 in red alone gives 10.
// Images of different sizes give -1, which is also the result for a thumbnail that never arrived,
// as a null image has size 0x0.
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
  // QApplication picks its platform plugin while it is constructed, so the variable has to be set
  // before that. A value already in the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("DauberySheet"));
  QCoreApplication::setApplicationName(QStringLiteral("thumbnail_sheet"));
  QCommandLineParser parser;
  parser.addHelpOption();
  parser.addPositionalArgument(QStringLiteral("out"), QStringLiteral("Folder for the sheet and the pictures."));
  const QCommandLineOption sampleOption(QStringLiteral("sample"), QStringLiteral("Sample size."),
                                        QStringLiteral("WxH"), QStringLiteral("4000x3000"));
  const QCommandLineOption photoOption(QStringLiteral("photo"), QStringLiteral("Photograph instead of the sample."),
                                       QStringLiteral("FILE"));
  const QCommandLineOption thumbOption(QStringLiteral("thumb"), QStringLiteral("Thumbnail sizes, comma-separated."),
                                       QStringLiteral("WxH"), QStringLiteral("160x120"));
  const QCommandLineOption onlyOption(QStringLiteral("only"), QStringLiteral("Presets whose file matches the expression TEXT."),
                                      QStringLiteral("TEXT"));
  parser.addOptions({sampleOption, photoOption, thumbOption, onlyOption});
  parser.process(app);
  // showHelp ends the program with exit code 2, so the first() below has an element to return.
  if (parser.positionalArguments().size() != 1) parser.showHelp(2);
  const QString out = parser.positionalArguments().first();
  QDir().mkpath(out);
  const QSize sample = ParseSize(parser.value(sampleOption), QSize(4000, 3000));
  std::vector<QSize> thumbs;
  for (const QString& text : parser.value(thumbOption).split(QLatin1Char(',')))
    thumbs.push_back(ParseSize(text, QSize(160, 120)));

  RegisterMedia();
  SettingsSandbox sandbox;
  auto window = std::make_shared<SheetWindow>();
  ApplicationMainWindowInfo windowInfo{[window] { return std::shared_ptr<IFilterWindow>(window); }};
  // Registers the address of a local variable, which is why the end of main sets the pointer back
  // to null.
  SetCurrentMainWindowInfo(&windowInfo);
  window->SetPreviewDone(true);
  CreateFilter(0);

  std::shared_ptr<Image<unsigned char>> picture;
  if (parser.isSet(photoOption)) {
    const QImage photo(parser.value(photoOption));
    if (photo.isNull()) {
      std::fprintf(stderr, "cannot read %s\n", qPrintable(parser.value(photoOption)));
      return 1;
    }
    // The factory maps a thumbnail by its width alone, so a photograph of
    // another shape would leave a band unpainted: cropped to the first size's.
    const QSize& shape = thumbs.front();
    // Tries the full width first, then the full height if that is too tall. For a 4000x2000
    // photograph and 160x120, the width asks for 3000 rows, so the height decides: 2666x2000, cut
    // out 667 pixels from the left.
    QSize kept(photo.width(), photo.width() * shape.height() / shape.width());
    if (kept.height() > photo.height()) kept = QSize(photo.height() * shape.width() / shape.height(), photo.height());
    picture = FromQImage(photo.copy(QRect(QPoint((photo.width() - kept.width()) / 2,
                                                 (photo.height() - kept.height()) / 2), kept)));
  } else {
    picture = MakeSamplePicture8(sample.width(), sample.height());
  }
  InMemoryHostAdapter host;
  host.AddImage(*picture);
  bool pyramidDone = false;
  // Connected before BuildPyramid, so the signal is caught even if it comes during that call.
  QObject::connect(&host, &IHostAdapter::ImagePyramidDone, [&pyramidDone] { pyramidDone = true; });
  host.BuildPyramid();
  QElapsedTimer bound;
  // Events are pumped until the signal has set the flag, for two minutes at most; the run goes on
  // in either case.
  bound.start();
  while (!pyramidDone && bound.elapsed() < 120000)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  IGeneralFilter* general = CreateGeneralFilter(&host, 0);
  ParameterMap defaults = NewParameterMap();
  GeneralFilter::Instance()->GetFilter()->InitParameterMap(defaults);

  const QString factoryFolder = FactoryDataFolder() + QStringLiteral("/Daubery");
  QStringList files;
  // Paths are kept relative to the factory folder. The same strings are matched by --only, joined
  // to the folder for reading, and put after ">/" in the thumbnail request.
  QDirIterator it(factoryFolder, {QStringLiteral("*.f1s")}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) files.append(QDir(factoryFolder).relativeFilePath(it.next()));
  // The directory iterator promises no order. Sorting gives each preset the same cell in every run
  // over the same files.
  files.sort();
  if (parser.isSet(onlyOption)) files = files.filter(QRegularExpression(parser.value(onlyOption)));
  FolderPresetSource presets(factoryFolder, sandbox.Folder());

  // Full renders first, each reduced to every thumbnail size.
  media_test::RenderDriver driver;
  // Indexed by thumbnail size, then by position in files. Each preset adds one image per size or
  // ends the program, so the sheet loop can use the same indices.
  std::vector<std::vector<QImage>> fulls(thumbs.size());
  for (int i = 0; i < files.size(); ++i) {
    const QString name = QFileInfo(files[i]).completeBaseName();
    auto cachedName = [&](const QSize& thumb) {
      return out + QStringLiteral("/full_%1_%2.png").arg(SizeName(thumb), name);
    };
    bool cached = true;
    // Reuse is all or nothing: one missing size renders the preset again and rewrites its picture
    // for every size. Only existence is checked, and the name holds just size and preset, so a
    // fresh OUT_FOLDER gives fresh renders.
    for (const QSize& thumb : thumbs) cached = cached && QFileInfo::exists(cachedName(thumb));
    QImage full;
    if (!cached) {
      // Each preset is read into its own copy of the defaults, so no value carries over from the
      // preset before.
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
      full = ToQImage(*outcome.output);
    }
    for (size_t t = 0; t < thumbs.size(); ++t) {
      // Ignoring the aspect ratio yields exactly the thumbnail size, without which MeanDifference
      // would return -1. When the files are cached, full is still null and is not touched.
      QImage reduced = cached ? QImage(cachedName(thumbs[t]))
                              : full.scaled(thumbs[t], Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      if (!cached) reduced.save(cachedName(thumbs[t]));
      fulls[t].push_back(reduced.convertToFormat(QImage::Format_RGB32));
    }
  }

  ThumbnailFactory& factory = ThumbnailFactory::Recreate(4);
  // The factory is given a pointer to a local object, so it is destroyed before main returns.
  factory.SetPresetSource(&presets);
  for (size_t t = 0; t < thumbs.size(); ++t) {
    const QSize thumb = thumbs[t];
    const QString size = SizeName(thumb);
    factory.SetThumbnailSize(thumb);
    // The factory receives raw client pointers. Holding the clients by unique_ptr keeps their
    // addresses fixed while the vector grows.
    std::vector<std::unique_ptr<SheetClient>> clients;
    for (const QString& file : files) {
      clients.push_back(std::make_unique<SheetClient>());
      factory.RequestThumbnail(clients.back().get(), QStringLiteral(">/") + file, thumb);
    }
    // The timer starts again for each size: ten minutes for all of its thumbnails together. Those
    // still missing then are left out of the drawing, and the sheet is written regardless.
    bound.restart();
    auto allArrived = [&] {
      for (const auto& c : clients)
        if (c->picture.isNull()) return false;
      return true;
    };
    while (!allArrived() && bound.elapsed() < 600000)
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);

    const int columns = 4;
    // A cell holds two pictures with 2 pixels between them and 10 after them, and below them 2
    // pixels of gap, 28 of caption and 4 of space. For 160x120 that is 332x154.
    const int cellW = 2 * thumb.width() + 12, cellH = thumb.height() + 34;
    // Rounds up, so a partly filled last row gets its space: 9 presets give (9 + 3) / 4 = 3 rows.
    const int rows = (int(files.size()) + columns - 1) / columns;
    QImage sheet(columns * cellW + 8, rows * cellH + 8, QImage::Format_RGB32);
    sheet.fill(QColor(60, 60, 60));
    QPainter painter(&sheet);
    painter.setPen(Qt::white);
    QFile tones(out + QStringLiteral("/tones_%1.txt").arg(size));
    tones.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
    for (int i = 0; i < files.size(); ++i) {
      const QString name = QFileInfo(files[i]).completeBaseName();
      const QImage& shown = clients[size_t(i)]->picture;
      const QImage& full = fulls[t][size_t(i)];
      if (!shown.isNull()) shown.save(out + QStringLiteral("/thumb_%1_%2.png").arg(size, name));
      // Fills row by row. At 160x120 the preset with index 5 is in column 1 of row 1, at x = 8 +
      // 332 = 340 and y = 8 + 154 = 162.
      const int x = 8 + (i % columns) * cellW, y = 8 + (i / columns) * cellH;
      painter.drawImage(x, y, full);
      if (!shown.isNull()) painter.drawImage(x + thumb.width() + 2, y, shown);
      const double difference = MeanDifference(full, shown);
      // A mean of -1 marks a missing thumbnail; the tone printed for it is then -1 less the full
      // mean.
      const double fullMean = MeanGrey(full), thumbMean = shown.isNull() ? -1.0 : MeanGrey(shown);
      painter.drawText(QRect(x, y + thumb.height() + 2, 2 * thumb.width(), 28), Qt::AlignLeft | Qt::TextWordWrap,
                       QStringLiteral("%1  (full | thumb, tone %2, diff %3)")
                           .arg(name)
                           .arg(thumbMean - fullMean, 0, 'f', 1)
                           .arg(difference, 0, 'f', 1));
      // The negative widths pad size and name on the right, the positive ones pad the numbers on
      // the left, so the lines form columns.
      const QByteArray line = QStringLiteral("%1 %2 full mean %3  thumb mean %4  tone %5  mean abs diff %6\n")
                                  .arg(size, -8)
                                  .arg(name, -36)
                                  .arg(fullMean, 6, 'f', 1)
                                  .arg(thumbMean, 6, 'f', 1)
                                  .arg(thumbMean - fullMean, 6, 'f', 1)
                                  .arg(difference, 6, 'f', 1)
                                  .toUtf8();
      std::fputs(line.constData(), stdout);
      tones.write(line);
    }
    // Ends the painting before the sheet is saved.
    painter.end();
    sheet.save(out + QStringLiteral("/sheet_%1.png").arg(size));
  }

  // The factory goes first, while the preset source, the general filter and the window info it was
  // set up with still exist.
  ThumbnailFactory::Destroy();
  DestroyGeneralFilter(general);
  SetCurrentMainWindowInfo(nullptr);
  return 0;
}
