/*
 * Writes the measures as text in three forms: tab-separated files, a fixed-width summary for each
 * photo, and a one-line note for a sheet's tile. All take their marks from OutsideBounds and
 * NearestMarked, so a value flagged in one is flagged in the others. Marks are decided on the full
 * values, before rounding for display.
 */
#include "measures_table.h"

#include <QFile>
#include <QTextStream>
#include <cmath>

namespace looksheet {
namespace {

// NaN becomes an empty field, so a reader of the table sees a missing value and not a number.
QString Number(double v, int decimals) { return std::isnan(v) ? QString() : QString::number(v, 'f', decimals); }

// A fixed-width cell: the value, "!" when marked, "-" when there is none.
QString Cell(double v, int decimals, bool marked, int width, bool sign = false) {
  // The sign and the mark count towards the width: 5.26 with one decimal, a sign, a mark and width
  // 7 gives "+5.3!" after two spaces. Longer text is not cut and pushes the rest of the line to
  // the right.
  QString text = std::isnan(v) ? QStringLiteral("-") : QString::number(v, 'f', decimals);
  if (sign && !std::isnan(v) && v >= 0) text.prepend(QLatin1Char('+'));
  if (marked) text += QLatin1Char('!');
  return text.rightJustified(width);
}

// A preset alone in its medium has no neighbour, and its nearestRmse is still 0; the name is
// tested first so that this 0 is not marked.
bool NearestMarked(const MeasureRow& row) {
  return !row.nearestPreset.isEmpty() && row.nearestRmse < kMinPresetRmse;
}

bool WriteText(const QString& path, const QString& text) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  file.write(text.toUtf8());
  return file.error() == QFile::NoError;
}

}  // namespace

bool WriteMeasuresTsv(const QString& path, const QList<MeasureRow>& rows) {
  QString text;
  QTextStream out(&text);
  // The 17 names must stay in the order of the fields streamed below; nothing else ties the two
  // together.
  out << "photo\tcategory\tpreset\tmedium\tgroup\tmean_L_difference\tchroma_ratio\tfleck_share\t"
         "photo_dark_share\tdark_mean_L\tdark_share_above_bound\tdark_bound\ttonal_correlation\t"
         "rmse_photo\tnearest_preset\trmse_nearest\toutside_bounds\n";
  for (const MeasureRow& r : rows) {
    const RenderMeasures& m = r.measures;
    const GroupBounds& bounds = BoundsOf(r.group);
    const Marks marks = OutsideBounds(m, bounds);
    // The names of the failed checks share the last column, joined by commas; it stays empty when
    // every value is within its bounds.
    QStringList outside;
    if (marks.lightness) outside << QStringLiteral("L");
    if (marks.chroma) outside << QStringLiteral("chroma");
    if (marks.flecks) outside << QStringLiteral("flecks");
    if (marks.darks) outside << QStringLiteral("darks");
    if (marks.correlation) outside << QStringLiteral("correlation");
    if (marks.rmseToPhoto) outside << QStringLiteral("rmse_photo");
    if (NearestMarked(r)) outside << QStringLiteral("rmse_nearest");
    // Shares are written as fractions here, 0.0312 for instance, while the summary and the tile
    // notes show them as per cent.
    out << r.photo << '\t' << r.category << '\t' << r.name << '\t' << r.medium << '\t' << bounds.name << '\t'
        << Number(m.lightnessDifference, 2) << '\t' << Number(m.chromaRatio, 3) << '\t'
        << Number(m.fleckShare, 4) << '\t' << Number(r.photoDarkShare, 4) << '\t'
        << Number(m.darkMeanLightness, 2) << '\t' << Number(m.darkShareAbove, 4) << '\t'
        << Number(bounds.darkBound, 0) << '\t' << Number(m.tonalCorrelation, 3) << '\t'
        << Number(m.rmseToPhoto, 4) << '\t' << r.nearestPreset << '\t'
        << (r.nearestPreset.isEmpty() ? QString() : Number(r.nearestRmse, 4)) << '\t' << outside.join(',')
        << '\n';
  }
  out.flush();
  return WriteText(path, text);
}

// Each pair appears once, because LookAtPhoto records it only for a < b.
bool WritePairsTsv(const QString& path, const QList<PairRow>& rows) {
  QString text;
  QTextStream out(&text);
  out << "photo\tmedium\tpreset_a\tpreset_b\trmse\n";
  for (const PairRow& r : rows)
    out << r.photo << '\t' << r.medium << '\t' << r.first << '\t' << r.second << '\t' << Number(r.rmse, 4)
        << '\n';
  out.flush();
  return WriteText(path, text);
}

// The limits are typed out in the text and not read from kBounds or kMinPresetRmse, so a change
// there has to be repeated here.
QString SummaryLegend() {
  return QStringLiteral(
      "dL: mean L* render - photo; C: mean C* render / photo; flecks: share > 30 L* above the photo "
      "blurred by 6 px;\n"
      "dark L*: mean render L* where the photo is below 20 (its share above the group's bound in "
      "brackets; marked when the mean reaches the bound);\n"
      "r: Pearson of L* blurred by 1/60 of the long side; rmse: against the photo; nearest: against the "
      "closest preset of the medium.\n"
      "Bounds: colour dL +-4, C 0.8..1.25, flecks 3 %, darks < 30; watercolour dL 0..+8; colour pencil "
      "dL <= +8, C >= 0.75, flecks 6 %, darks < 40;\n"
      "drawing r >= 0.85, darks < 50; every preset rmse >= 0.05. \"!\": outside its bound.\n");
}

QString SummaryText(const QList<MeasureRow>& rows) {
  // The heading reads the first row, so an empty list has to leave before it. The photo's name and
  // dark share are the same in all rows of one photo.
  if (rows.isEmpty()) return QString();
  QString text;
  QTextStream out(&text);
  out << rows.first().photo << " (photo darks below L* 20: "
      << QString::number(rows.first().photoDarkShare * 100.0, 'f', 1) << " %)\n";
  // Negative widths align to the left. 34 and 14 match the label and group columns of the rows
  // below, and the spacing of the headings follows the cell widths there.
  out << QStringLiteral("  %1 %2").arg(QStringLiteral("preset"), -34).arg(QStringLiteral("group"), -14)
      << "     dL      C  flecks%   dark L* (above%)       r    rmse  nearest\n";
  for (const MeasureRow& r : rows) {
    const RenderMeasures& m = r.measures;
    const Marks marks = OutsideBounds(m, BoundsOf(r.group));
    const QString label = r.category + QStringLiteral(" / ") + r.name;
    // `true` cuts a label longer than 34 characters, so the columns stay in line. A missing dark
    // share is replaced by eight spaces, the width of " (" plus five digits and ")".
    out << "  " << label.leftJustified(34, QLatin1Char(' '), true) << ' '
        << QString::fromLatin1(BoundsOf(r.group).name).leftJustified(14) << Cell(m.lightnessDifference, 1, marks.lightness, 7, true)
        << Cell(m.chromaRatio, 2, marks.chroma, 7) << Cell(m.fleckShare * 100.0, 1, marks.flecks, 9)
        << Cell(m.darkMeanLightness, 1, marks.darks, 10)
        << (std::isnan(m.darkShareAbove) ? QStringLiteral("        ")
                                         : QStringLiteral(" (%1)").arg(m.darkShareAbove * 100.0, 5, 'f', 1))
        << Cell(m.tonalCorrelation, 3, marks.correlation, 9) << Cell(m.rmseToPhoto, 3, marks.rmseToPhoto, 8)
        << (r.nearestPreset.isEmpty() ? QString()
                                      : Cell(r.nearestRmse, 3, NearestMarked(r), 8) + QStringLiteral(" ") +
                                            r.nearestPreset)
        << '\n';
  }
  out.flush();
  return text;
}

// A colour preset may read "dL +5.2!  C 1.01  fl% 1.2  dark 18  rmse 0.12/0.04!", and *marked is
// then true. Drawings are shown by correlation first, and their dL is never marked because that
// group has no lightness limits.
QString TileNote(const MeasureRow& row, bool* marked) {
  const RenderMeasures& m = row.measures;
  const Marks marks = OutsideBounds(m, BoundsOf(row.group));
  auto item = [](const char* name, double v, int decimals, bool mark, bool sign = false) {
    // A measure without a value is left out of the note altogether, to save room; the summary
    // shows "-" instead.
    if (std::isnan(v)) return QString();
    QString text = QString::number(v, 'f', decimals);
    if (sign && v >= 0) text.prepend(QLatin1Char('+'));
    return QStringLiteral("%1 %2%3  ").arg(QLatin1String(name), text, mark ? QStringLiteral("!") : QString());
  };
  QString note;
  if (row.group == MediumGroup::kDrawing) {
    note = item("r", m.tonalCorrelation, 2, marks.correlation) + item("dark", m.darkMeanLightness, 0, marks.darks) +
           item("dL", m.lightnessDifference, 1, false, true);
  } else {
    note = item("dL", m.lightnessDifference, 1, marks.lightness, true) + item("C", m.chromaRatio, 2, marks.chroma) +
           item("fl%", m.fleckShare * 100.0, 1, marks.flecks) + item("dark", m.darkMeanLightness, 0, marks.darks);
  }
  // Against the photo, then against the nearest preset of the medium.
  note += QStringLiteral("rmse %1%2").arg(m.rmseToPhoto, 0, 'f', 2).arg(marks.rmseToPhoto ? "!" : "");
  // Two decimals can hide why a value is marked: 0.046 is below the limit of 0.05 and reads
  // "0.05!".
  if (!row.nearestPreset.isEmpty())
    note += QStringLiteral("/%1%2").arg(row.nearestRmse, 0, 'f', 2).arg(NearestMarked(row) ? "!" : "");
  *marked = marks.Any() || NearestMarked(row);
  return note.trimmed();
}

}  // namespace looksheet
