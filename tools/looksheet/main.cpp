// looksheet: renders every factory preset on photos, the way the program's
// "-no-ui" command line does, and writes what people need to judge the
// looks: per photo a contact sheet of all presets, a larger sheet per
// medium and 100 % crops of a face, edges and a flat area, photo beside
// render; for all photos measures.tsv, pairs.tsv and summary.txt.
//
//   looksheet [--presets REGEX] <out folder> <photo or folder>...
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "crop_centres.h"
#include "measures_table.h"
#include "media/media_registry.h"
#include "preset_renderer.h"
#include "render/pipeline/full_resolution_render.h"
#include "render_measures.h"
#include "sheets.h"

namespace looksheet {
namespace {

constexpr int kThumbWidth = 400;   // contact sheet tiles
constexpr int kMediumWidth = 1100;  // medium sheet tiles
// 100 % crops: half the short side, within these.
constexpr int kMinCropSide = 128;
constexpr int kMaxCropSide = 320;

// Lower case, because PhotosOf lowers a file's suffix before it looks here.
const QStringList kPhotoSuffixes = {"jpg", "jpeg", "png", "tif", "tiff"};

// Takes the renderer's debug lines and discards them; main installs it unless KW_DEBUG is set to
// something.
void DropTimingLine(const QByteArray&) {}

// Folders are read one level deep, in name order, and filtered by suffix. Other arguments pass
// through unchecked, so a mistyped path shows up only when OpenPhoto fails on it.
QStringList PhotosOf(const QStringList& arguments) {
  QStringList photos;
  for (const QString& argument : arguments) {
    const QFileInfo info(argument);
    if (info.isDir()) {
      const QFileInfoList entries = QDir(argument).entryInfoList(QDir::Files, QDir::Name);
      for (const QFileInfo& entry : entries)
        if (kPhotoSuffixes.contains(entry.suffix().toLower())) photos << entry.filePath();
    } else {
      photos << argument;
    }
  }
  return photos;
}

// Makes a name fit for a file: "Oil & Chalk" becomes "oil-chalk". Each run of other characters,
// accented letters included, becomes one hyphen.
QString FileStem(const QString& text) {
  QString stem = text.toLower();
  stem.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
  return stem;
}

// Only shrinks; a narrower image keeps its own size, so small photos are not blown up on the
// sheets.
QImage ScaledToWidth(const QImage& image, int width) {
  return image.width() <= width ? image : image.scaledToWidth(width, Qt::SmoothTransformation);
}

bool Save(const QImage& image, const QString& path) {
  if (image.save(path, "PNG")) return true;
  std::fprintf(stderr, "looksheet: could not write %s\n", qPrintable(path));
  return false;
}

// What one preset left for the sheets of its photo.
struct Rendered {
  // Scaled copies and crops are all that stays of a render until the sheets are drawn; the full
  // picture is dropped at the end of its medium.
  QImage thumb, large;
  QList<QImage> crops;  // in the order of the crop windows
  MeasureRow row;
};

// Renders and measures every look on one photo and writes its sheets;
// the rows go to `rows` and `pairs`. False when the photo could not be read.
bool LookAtPhoto(PresetRenderer& renderer, const QList<FactoryLook>& looks, const QString& path,
                 const QString& outFolder, QList<MeasureRow>* rows, QList<PairRow>* pairs) {
  RgbPicture photo;
  QString error;
  if (!renderer.OpenPhoto(path, &photo, &error)) {
    std::fprintf(stderr, "looksheet: %s: %s\n", qPrintable(path), qPrintable(error));
    return false;
  }
  const QString photoName = QFileInfo(path).fileName();
  const QString folder = QDir(outFolder).filePath(FileStem(QFileInfo(path).completeBaseName()));
  QDir().mkpath(folder);
  std::printf("%s: %d x %d\n", qPrintable(photoName), photo.width, photo.height);
  std::fflush(stdout);

  // Made once per photo and used for every look; its Lab planes also serve to choose the crops.
  const PhotoReference reference = MakePhotoReference(photo);
  // A photo of 6000 x 4000 gives 2000, cut to 320; one of 400 x 300 gives 150. A short side below
  // 128 makes the side larger than the photo, which PickCropWindows handles by using the photo's
  // own width or height.
  const int cropSide = std::clamp(std::min(photo.width, photo.height) / 2, kMinCropSide, kMaxCropSide);
  const std::vector<CropWindow> windows = PickCropWindows(photo, reference.lab, cropSide);
  QList<QRect> cropRects;
  QStringList cropNames;
  for (const CropWindow& w : windows) {
    cropRects << QRect(w.left, w.top, w.width, w.height);
    cropNames << QString::fromLatin1(CropKindName(w.kind));
  }

  const QImage photoImage = ToQImage(photo);
  QList<QImage> photoCrops;
  // photoCrops, cropRects and every Rendered::crops share the order of `windows`, so one index
  // finds the same crop in all of them.
  for (const QRect& r : cropRects) photoCrops << Crop(photo, r);

  QList<Rendered> rendered;
  // Full renders of the current medium only, for the RMSE between its presets.
  std::vector<RgbPicture> mediumRenders;
  // Index in `looks` of the first preset of the current medium: mediumRenders[k] belongs to
  // looks[mediumStart + k].
  int mediumStart = 0;
  for (int i = 0; i < looks.size(); ++i) {
    const FactoryLook& look = looks[i];
    QElapsedTimer clock;
    clock.start();
    RgbPicture render;
    // The sizes must agree because the photo's crop rectangles are applied to the render
    // unchanged. A failure ends this photo before any sheet is written.
    if (!renderer.Render(look, &render, &error) || render.width != photo.width || render.height != photo.height) {
      std::fprintf(stderr, "looksheet: %s, %s: %s\n", qPrintable(photoName), qPrintable(look.Label()),
                   error.isEmpty() ? "the render has another size" : qPrintable(error));
      return false;
    }
    const double seconds = double(clock.elapsed()) / 1000.0;
    Rendered r;
    r.row.photo = photoName;
    r.row.category = look.choice.category;
    r.row.name = look.choice.name;
    r.row.medium = look.mediumName;
    r.row.group = look.group;
    r.row.photoDarkShare = reference.darkShare;
    // The dark bound depends on the medium's group, so the same render could give another share
    // above it in another group.
    r.row.measures = MeasureRender(reference, render, BoundsOf(look.group).darkBound);
    const QImage image = ToQImage(render);
    r.thumb = ScaledToWidth(image, kThumbWidth);
    r.large = ScaledToWidth(image, kMediumWidth);
    for (const QRect& rect : cropRects) r.crops << Crop(render, rect);
    rendered << r;
    // The render is moved away here, so whatever reads it has to come before this line.
    mediumRenders.push_back(std::move(render));
    std::printf("  %-40s %6.1f s\n", qPrintable(look.Label()), seconds);
    std::fflush(stdout);

    // At the end of a medium: how far apart its presets are.
    if (i + 1 == looks.size() || looks[i + 1].medium != look.medium) {
      // Runs over ordered pairs so that each preset finds its own nearest neighbour, while a pair
      // is recorded only once, for a < b. Three presets make six comparisons and three pair rows.
      // A medium with a single preset makes none, and its nearestPreset stays empty.
      for (int a = mediumStart; a <= i; ++a) {
        for (int b = mediumStart; b <= i; ++b) {
          if (a == b) continue;
          const double rmse = RgbRmse(mediumRenders[size_t(a - mediumStart)], mediumRenders[size_t(b - mediumStart)]);
          MeasureRow& row = rendered[a].row;
          // An empty name means nothing was compared yet; without that test the initial
          // nearestRmse of 0 would beat every real distance. On a tie the earlier preset stays.
          if (row.nearestPreset.isEmpty() || rmse < row.nearestRmse) {
            row.nearestRmse = rmse;
            row.nearestPreset = looks[b].Label();
          }
          if (a < b) pairs->append({photoName, look.mediumName, looks[a].Label(), looks[b].Label(), rmse});
        }
      }
      // Frees the full-size renders before the next medium starts, so memory grows with the
      // largest medium and not with the number of presets.
      mediumRenders.clear();
      mediumStart = i + 1;
    }
  }

  bool written = true;
  const QString photoLabel = QStringLiteral("Photo: %1").arg(photoName);
  // All presets, small, with the measures under each label.
  QList<Tile> contact;
  // The outlines are given in photo pixels and need the thumb's scale: a 4000 pixel wide photo
  // shrinks to 400, a factor of 0.1, and a crop at left 1000 is drawn at 100.
  const QImage photoThumb = ScaledToWidth(photoImage, kThumbWidth);
  contact << Tile{photoLabel, QStringLiteral("crops outlined; rmse: photo / nearest preset"), false,
                  WithOutlines(photoThumb, double(photoThumb.width()) / photo.width, cropRects, cropNames)};
  for (const Rendered& r : rendered) {
    Tile t{r.row.category + QStringLiteral(" / ") + r.row.name, QString(), false, r.thumb};
    // TileNote also sets noteMarked, which tells the sheet that the note holds a value outside its
    // bound.
    t.note = TileNote(r.row, &t.noteMarked);
    contact << t;
  }
  // Save stands before `&& written`, so it runs even after an earlier sheet failed; one bad write
  // does not cost the others. The same order is used for the sheets below.
  written = Save(GridSheet(photoName + QStringLiteral(": every factory preset"), contact, 6, 14),
                 QDir(folder).filePath(QStringLiteral("contact.png"))) && written;

  // Each medium larger, beside the photo.
  const QImage photoLarge = ScaledToWidth(photoImage, kMediumWidth);
  // Takes one run of equal media at a time. This relies on Run having put the presets of a medium
  // next to each other; a split medium would write its file twice, the second over the first.
  for (int first = 0; first < looks.size();) {
    int last = first;
    while (last < looks.size() && looks[last].medium == looks[first].medium) ++last;
    QList<Tile> tiles{Tile{photoLabel, QString(), false, photoLarge}};
    for (int i = first; i < last; ++i) {
      Tile t{looks[i].Label(), QString(), false, rendered[i].large};
      t.note = TileNote(rendered[i].row, &t.noteMarked);
      tiles << t;
    }
    const QString name = FileStem(looks[first].mediumName);
    written = Save(GridSheet(photoName + QStringLiteral(": ") + looks[first].mediumName, tiles, 2, 18),
                   QDir(folder).filePath(QStringLiteral("medium-%1.png").arg(name))) && written;
    first = last;
  }

  // 100 % crops, photo left, render right.
  for (size_t c = 0; c < windows.size(); ++c) {
    QList<Tile> tiles;
    for (const Rendered& r : rendered)
      tiles << Tile{r.row.category + QStringLiteral(" / ") + r.row.name, QString(), false,
                    SideBySide(photoCrops[int(c)], r.crops[int(c)])};
    const CropWindow& w = windows[c];
    const QString title = QStringLiteral("%1: %2 crop at %3, %4 (%5), 100 %, photo | render")
                              .arg(photoName, QLatin1String(CropKindName(w.kind)))
                              .arg(w.left)
                              .arg(w.top)
                              .arg(QLatin1String(w.reason));
    written = Save(GridSheet(title, tiles, 4, 14),
                   QDir(folder).filePath(QStringLiteral("crop-%1.png").arg(CropKindName(w.kind)))) && written;
  }
  // Rows are handed over only here, with nearestPreset filled in, so a photo whose render failed
  // adds none.
  for (const Rendered& r : rendered) rows->append(r.row);
  return written;
}

// Returns 2 when the arguments give nothing to do, 1 when loading, rendering or writing failed,
// and 0 when everything was written.
int Run(const QStringList& arguments) {
  QStringList rest = arguments;
  QRegularExpression only;
  if (rest.size() >= 2 && rest.first() == QLatin1String("--presets")) {
    only.setPattern(rest[1]);
    rest = rest.mid(2);
  }
  // After the option is taken off, the output folder and at least one photo must remain. Without
  // --presets the pattern is empty, which is valid and later lets every preset through.
  if (rest.size() < 2 || !only.isValid()) {
    std::fprintf(stderr, "usage: looksheet [--presets REGEX] <out folder> <photo or folder>...\n");
    return 2;
  }
  const QString outFolder = rest.takeFirst();
  const QStringList photos = PhotosOf(rest);
  if (photos.isEmpty() || !QDir().mkpath(outFolder)) {
    std::fprintf(stderr, "looksheet: no photos, or %s cannot be made\n", qPrintable(outFolder));
    return 2;
  }

  // One renderer serves all photos, so the presets are loaded once.
  PresetRenderer renderer;
  QList<FactoryLook> all, looks;
  QString error;
  if (!renderer.LoadFactoryLooks(&all, &error)) {
    std::fprintf(stderr, "looksheet: %s\n", qPrintable(error));
    return 1;
  }
  // Each medium's presets together, media in the table's order.
  QList<int> mediumOrder;
  // Media are listed by first appearance, then the presets are gathered medium by medium in their
  // own order. LookAtPhoto needs this grouping for its nearest presets and its medium sheets.
  for (const FactoryLook& look : all)
    if (!mediumOrder.contains(look.medium)) mediumOrder << look.medium;
  for (int medium : mediumOrder)
    for (const FactoryLook& look : all)
      if (look.medium == medium && (only.pattern().isEmpty() || only.match(look.Label()).hasMatch()))
        looks << look;
  if (looks.isEmpty()) {
    std::fprintf(stderr, "looksheet: no factory preset matches %s\n", qPrintable(only.pattern()));
    return 2;
  }

  QList<MeasureRow> rows;
  QList<PairRow> pairs;
  bool ok = true;
  // The call comes before `&& ok`, so a photo that fails does not stop those after it; it only
  // changes the exit code.
  for (const QString& photo : photos) ok = LookAtPhoto(renderer, looks, photo, outFolder, &rows, &pairs) && ok;

  const QDir out(outFolder);
  ok = WriteMeasuresTsv(out.filePath(QStringLiteral("measures.tsv")), rows) && ok;
  ok = WritePairsTsv(out.filePath(QStringLiteral("pairs.tsv")), pairs) && ok;
  QString summary = SummaryLegend();
  // Rows of one photo follow each other because LookAtPhoto appends them together; each run
  // becomes one table.
  for (int first = 0; first < rows.size();) {
    int last = first;
    while (last < rows.size() && rows[last].photo == rows[first].photo) ++last;
    summary += QLatin1Char('\n') + SummaryText(rows.mid(first, last - first));
    first = last;
  }
  std::printf("\n%s", qUtf8Printable(summary));
  QFile file(out.filePath(QStringLiteral("summary.txt")));
  // write returns -1 on failure. `ok` comes last so that the summary is still written after an
  // earlier error.
  ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(summary.toUtf8()) >= 0 && ok;
  std::printf("\nThe sheets and measures are in %s/\n", qPrintable(QFileInfo(outFolder).absoluteFilePath()));
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace looksheet

// The order matters: the platform is chosen when the application object is built, so the variable
// is set before it, and the settings are redirected and the media registered before Run creates
// the renderer.
int main(int argc, char** argv) {
  // Labels need a font engine, not a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // Settings of its own, at their defaults, so a look never depends on the
  // user's choices in the program.
  QCoreApplication::setOrganizationName(QStringLiteral("DauberyLookSheet"));
  QCoreApplication::setApplicationName(QStringLiteral("looksheet"));
  // Lives until main returns, so the folder exists for the whole run and is removed afterwards.
  QTemporaryDir settings;
  // The path below applies to the INI format only; making that the default sends settings opened
  // without a format there too.
  QSettings::setDefaultFormat(QSettings::IniFormat);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
  if (qEnvironmentVariableIsEmpty("KW_DEBUG")) SetRenderDebugSink(&looksheet::DropTimingLine);
  RegisterMedia();
  return looksheet::Run(app.arguments().mid(1));
}
