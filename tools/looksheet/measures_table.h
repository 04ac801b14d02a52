// The measures as people read them: measures.tsv and pairs.tsv for tools,
// and a fixed-width summary with a "!" after every value outside its bound.
#pragma once

#include <QList>
#include <QString>

#include "measure_bounds.h"
#include "render_measures.h"

namespace looksheet {

struct MeasureRow {
  QString photo;
  QString category, name, medium;
  MediumGroup group = MediumGroup::kColour;
  RenderMeasures measures;
  double photoDarkShare = 0.0;
  QString nearestPreset;  // the closest other preset of the medium; empty alone
  double nearestRmse = 0.0;
};

struct PairRow {
  QString photo, medium, first, second;
  double rmse = 0.0;
};

bool WriteMeasuresTsv(const QString& path, const QList<MeasureRow>& rows);
bool WritePairsTsv(const QString& path, const QList<PairRow>& rows);

// The rows of one photo as a table, with the legend of the marks first.
QString SummaryText(const QList<MeasureRow>& rows);
QString SummaryLegend();
// The few measures of the row's group on one line, for a contact sheet;
// "rmse a/b" is against the photo and against the nearest preset.
QString TileNote(const MeasureRow& row, bool* marked);

}  // namespace looksheet
