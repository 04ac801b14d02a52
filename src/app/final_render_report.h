// The usage report's entry for one image's final render: kind
// "FinalRender", written as a report file of its own (the entries collected
// before it go into one more file first). Whatever the render did, it never
// fails and shows nothing; Analytics decides whether anything is written.
//
// GUI thread: the render loops call it between images.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <cstdint>
#include <memory>

#include "params/parameter_map.h"

class Filter;
class IHostAdapter;
class KWImageBuffer;
class QSettings;

using ReportFields = QList<QPair<QString, QString>>;

// The fields in report order: "Result" alone unless the result is 0. The
// preset's names prefer their "en-us" texts, escaped as file names; the
// size and depth are the source's, or the host's filter rectangle and
// channel width without one. filter and host may be null (their fields
// then read as the filter's absence: an empty medium name, no mask, 0 x 0).
ReportFields FinalRenderReportFields(int result, int64_t elapsedMs, const KWImageBuffer* source,
                                     const ParameterMap& parameters, const Filter* filter,
                                     IHostAdapter* host, const QSettings& settings);

// Seconds in the general format with six significant digits ("1.5",
// "12.3457").
QString TimeTakenText(double seconds);

// Writes what was collected, then the entry of this render as a report of
// its own, through the process-wide Analytics, filter and host adapter.
void RecordFinalRenderReport(int result, int64_t elapsedMs, std::shared_ptr<KWImageBuffer> source,
                             ParameterMap parameters);
