// The window check's helper (scripts/window-check): writes the pictures the
// check opens, and reads and writes the program's settings the way the
// program itself does, so the script never edits the settings file by hand.
//
//   windowcheck pictures <folder>
//   windowcheck set <group/key> <text>
//   windowcheck set-file <group/key> <file>   (the file's text as the value)
//   windowcheck get <group/key>               (exit status 1 when absent)
//   windowcheck widgets <name or process id>  (the running program's widgets)
//   windowcheck text-size <points> <text>     (ink width and height in pixels)
//   windowcheck user-preset <group> <category> <name> [<code>=<value>...]
//
// The settings commands use the store of the user given by XDG_CONFIG_HOME.
// "widgets" reads what the accessibility bus of the session shows to
// assistive tools: one line a widget with depth, role, screen box, states,
// value (a slider's position, a text field's text), name and description,
// tab-separated. "text-size" draws the text
// in the default font at that size on the display, for telling type sizes
// apart in a capture. "user-preset" saves a preset of a preset box's group
// into the user's data folder, as the box's Save As would: the group's
// defaults with the values given by four-character code, English texts.
#include <cstddef>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QSettings>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "accessible_tree.h"
#include "filter/factory_presets.h"
#include "image/sample_picture.h"
#include "imageio/image_io.h"
#include "params/data_folders.h"
#include "params/four_char_code.h"
#include "params/settings_keys.h"
#include "presets/preset_file.h"
#include "presets/preset_file_name.h"

namespace {

bool SaveBuffer(const std::shared_ptr<KWImageBuffer>& pixels, const QString& path) {
  try {
    ImageIO().Save(QString(), path, ParameterMap(), pixels, 0.92f);
  } catch (const ImageIOException& e) {
    std::fprintf(stderr, "could not write %s: %s\n", qPrintable(path), qPrintable(e.message));
    return false;
  }
  return true;
}

template <typename T>
bool SavePicture(const std::shared_ptr<Image<T>>& picture, const QString& path) {
  // The picture's own buffer, kept alive by the picture.
  return SaveBuffer(std::shared_ptr<KWImageBuffer>(picture, &picture->buffer), path);
}

// The sample mirrored left to right in evening light, so its painting and
// its thumbnail are told apart from the sample's at a glance.
bool SaveSecondPicture(const QString& path) {
  constexpr int kWidth = 1500, kHeight = 1000;
  const auto sample = MakeSamplePicture8(kWidth, kHeight);
  auto pixels = std::make_shared<KWImageBuffer>(Rect(0, 0, kWidth, kHeight), 1, 3);
  constexpr float kTint[3] = {1.15f, 0.85f, 0.6f};
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const unsigned char* from = sample->buffer.ByteAddress(kWidth - 1 - x, y);
      unsigned char* to = pixels->ByteAddress(x, y);
      for (int c = 0; c < 3; ++c) to[c] = (unsigned char)std::min(255.0f, from[c] * kTint[c]);
    }
  }
  return SaveBuffer(pixels, path);
}

// The 16-bit sample with a transparent round hole in the middle and alpha
// fading out towards the left edge.
bool SaveAlphaTiff(const QString& path) {
  constexpr int kWidth = 1200, kHeight = 900;
  constexpr int kFull = 32768;
  const auto sample = MakeSamplePicture16(kWidth, kHeight);
  auto pixels = std::make_shared<KWImageBuffer>(Rect(0, 0, kWidth, kHeight), 2, 4);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const auto* from = reinterpret_cast<const unsigned short*>(sample->buffer.ByteAddress(x, y));
      auto* to = reinterpret_cast<unsigned short*>(pixels->ByteAddress(x, y));
      std::copy(from, from + 3, to);
      const double dx = x - kWidth / 2.0, dy = y - kHeight / 2.0;
      const bool hole = dx * dx + dy * dy < 200.0 * 200.0;
      const double fade = std::min(1.0, x / (kWidth / 4.0));
      to[3] = hole ? 0 : (unsigned short)std::lround(kFull * fade);
    }
  }
  return SaveBuffer(pixels, path);
}

// An Adobe-style CMYK JPEG (inverted inks) of the sample; the program reads
// only RGB JPEGs, so opening it must give a clear message.
bool SaveCmykJpeg(const QString& path) {
  constexpr int kWidth = 800, kHeight = 600;
  const auto sample = MakeSamplePicture8(kWidth, kHeight);
  std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
  if (!file) {
    std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    return false;
  }
  jpeg_compress_struct cinfo;
  jpeg_error_mgr error;
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, file);
  cinfo.image_width = kWidth;
  cinfo.image_height = kHeight;
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 92, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<unsigned char> row(kWidth * 4);
  while (cinfo.next_scanline < cinfo.image_height) {
    const int y = int(cinfo.next_scanline);
    for (int x = 0; x < kWidth; ++x) {
      const unsigned char* rgb = sample->buffer.ByteAddress(x, y);
      const unsigned char black = 255 - std::max({rgb[0], rgb[1], rgb[2]});
      for (int c = 0; c < 3; ++c) row[x * 4 + c] = (unsigned char)(rgb[c] + black);  // 255 - ink
      row[x * 4 + 3] = 255 - black;
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return std::fclose(file) == 0;
}

int WritePictures(const QString& folder) {
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "could not create %s\n", qPrintable(folder));
    return 1;
  }
  const QDir out(folder);
  const bool written = SavePicture(MakeSamplePicture8(1600, 1200), out.filePath("photo.jpg")) &&
                       SaveSecondPicture(out.filePath("second.jpg")) &&
                       SaveCmykJpeg(out.filePath("cmyk.jpg")) &&
                       SaveAlphaTiff(out.filePath("alpha16.tif")) &&
                       SavePicture(MakeSamplePicture8(1, 1), out.filePath("tiny.jpg")) &&
                       SavePicture(MakeSamplePicture8(20000, 200), out.filePath("panorama.jpg"));
  return written ? 0 : 1;
}

int Usage() {
  std::fprintf(stderr,
               "usage: windowcheck pictures <folder>\n"
               "       windowcheck set <group/key> <text>\n"
               "       windowcheck set-file <group/key> <file>\n"
               "       windowcheck get <group/key>\n"
               "       windowcheck widgets <name or process id>\n"
               "       windowcheck text-size <points> <text>\n"
               "       windowcheck user-preset <group> <category> <name> [<code>=<value>...]\n");
  return 2;
}

// The text's ink, as the program's default font draws it on this display.
int PrintTextSize(const QString& points, const QString& text) {
  bool ok = false;
  const double size = points.toDouble(&ok);
  if (!ok || size <= 0) return Usage();
  QFont font;
  font.setPointSizeF(size);
  const QRect ink = QFontMetrics(font).tightBoundingRect(text);
  std::printf("%d %d\n", ink.width(), ink.height());
  return 0;
}

// The values are typed as the group's defaults: the file is then what the
// box itself would have written.
int WriteUserPreset(const QStringList& args) {
  FactoryGroupPreset preset;
  preset.group = args[0];
  preset.category = args[1];
  preset.name = args[2];
  const ParameterMap defaults = FactoryGroupPresetParameters(preset);
  for (const QString& assignment : args.mid(3)) {
    const QString code = assignment.section(QLatin1Char('='), 0, 0);
    const QByteArray latin = code.toLatin1();
    const int key = latin.size() == 4 ? FourCC(latin[0], latin[1], latin[2], latin[3]) : 0;
    QVariant value(assignment.section(QLatin1Char('='), 1));
    if (!defaults.contains(key) || !value.convert(defaults.value(key).userType())) {
      std::fprintf(stderr, "%s is not a value of the group %s\n", qPrintable(assignment),
                   qPrintable(preset.group));
      return 2;
    }
    preset.values.insert(key, value);
  }
  // The user folder setting is read from the program's own store.
  QCoreApplication::setOrganizationName(ProductConstants::CompanyName());
  QCoreApplication::setApplicationName(ProductConstants::FullProductName());
  const QString folder = UserDataFolder();
  QString error;
  const QString path = folder.isEmpty() ? QString()
                                        : MakePresetFilePath(preset.category, preset.name, folder,
                                                             preset.group, QString(), false, &error);
  if (path.isEmpty() ||
      !WritePresetFile(path, FactoryGroupPresetParameters(preset), preset.group)) {
    std::fprintf(stderr, "could not write the preset %s %s\n", qPrintable(path), qPrintable(error));
    return 1;
  }
  std::printf("%s\n", qPrintable(path));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && QByteArray(argv[1]) == "text-size") {
    QGuiApplication app(argc, argv);
    return PrintTextSize(app.arguments().at(2), app.arguments().at(3));
  }
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.size() == 2 && args[0] == QLatin1String("pictures")) return WritePictures(args[1]);
  if (args.size() == 2 && args[0] == QLatin1String("widgets")) return PrintAccessibleTree(args[1]);
  if (args.size() >= 4 && args[0] == QLatin1String("user-preset")) return WriteUserPreset(args.mid(1));

  // The program's own store: organisation and application as it names them.
  QSettings settings(ProductConstants::CompanyName(), ProductConstants::FullProductName());
  if (args.size() == 2 && args[0] == QLatin1String("get")) {
    if (!settings.contains(args[1])) return 1;
    const QVariant value = settings.value(args[1]);
    std::printf("%s\n", value.type() == QVariant::ByteArray ? value.toByteArray().toHex().constData()
                                                           : qPrintable(value.toString()));
    return 0;
  }
  if (args.size() == 3 && args[0] == QLatin1String("set")) {
    settings.setValue(args[1], args[2]);
  } else if (args.size() == 3 && args[0] == QLatin1String("set-file")) {
    QFile file(args[2]);
    if (!file.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "could not read %s\n", qPrintable(args[2]));
      return 1;
    }
    settings.setValue(args[1], QString::fromUtf8(file.readAll()));
  } else {
    return Usage();
  }
  settings.sync();
  if (settings.status() != QSettings::NoError) {
    std::fprintf(stderr, "could not write %s\n", qPrintable(settings.fileName()));
    return 1;
  }
  return 0;
}
