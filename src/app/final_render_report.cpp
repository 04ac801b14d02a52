/*
 * Describes one final render as an ordered list of name and text pairs and hands them to the
 * shared Analytics object under a single kind. RecordFinalRenderReport gathers the process-wide
 * filter, host adapter and settings; FinalRenderReportFields builds the pairs from what it is
 * passed, without touching Analytics. A session report is written both before and after the pairs
 * are added.
 */
#include "app/final_render_report.h"

#include <QSettings>
#include <QVariantMap>

#include "filter/filter.h"
#include "filter/general_filter.h"
#include "host/host_adapter.h"
#include "image/image_buffer.h"
#include "params/four_char_code.h"
#include "params/settings_keys.h"
#include "presets/preset_file_name.h"
#include "reports/analytics.h"

namespace {

const QString kKind = QStringLiteral("FinalRender");
const QString kEnglish = QStringLiteral("en-us");

// The stored text, unless the language map holds a non-empty English one.
QString EnglishText(const ParameterMap& parameters, int textKey, int languagesKey) {
  // A map without the English key yields an invalid QVariant, whose text is empty, so it falls
  // back just as an empty entry does.
  const QString english = GetVariantMapParameter(parameters, languagesKey).value(kEnglish).toString();
  return english.isEmpty() ? GetStringParameter(parameters, textKey) : english;
}

QString YesNo(bool yes) { return yes ? QStringLiteral("YES") : QStringLiteral("NO"); }

QString AreaText(const Rect& rect) {
  // The right and bottom edges count as exclusive: left 10, right 110, top 0, bottom 50 gives
  // "100x50".
  return QStringLiteral("%1x%2").arg(rect.right - rect.left).arg(rect.bottom - rect.top);
}

}  // namespace

// Trailing zeros are dropped, and large values turn to exponent form: 1234567 seconds reads
// "1.23457e+06".
QString TimeTakenText(double seconds) { return QString::number(seconds, 'g', 6); }

ReportFields FinalRenderReportFields(int result, int64_t elapsedMs, const KWImageBuffer* source,
                                     const ParameterMap& parameters, const Filter* filter,
                                     IHostAdapter* host, const QSettings& settings) {
  ReportFields fields;
  fields.append({QStringLiteral("Result"), QString::number(result)});
  // Returns before the parameters, filter, host or source are looked at.
  if (result != 0) return fields;

  const QString name = EnglishText(parameters, Code::SEna, Code::SEls);
  const QString category = EnglishText(parameters, Code::SEca, Code::SElc);
  fields.append({QStringLiteral("Category"), EscapePresetName(category)});
  fields.append({QStringLiteral("Setting"), EscapePresetName(name)});
  fields.append({QStringLiteral("SettingModified"), YesNo(GetBoolParameter(parameters, Code::SEmo))});
  fields.append({QStringLiteral("SettingType"), GetBoolParameter(parameters, Code::SEus)
                                                    ? QStringLiteral("UserSetting")
                                                    : QStringLiteral("FactorySetting")});
  // The mode number comes from the parameters passed in; the filter is asked only for that mode's
  // name.
  fields.append({QStringLiteral("FilterUsed"),
                 filter ? filter->GetModeName(GetIntParameter(parameters, Code::FiMO)) : QString()});
  // Dividing by a double keeps the fraction: 2345 ms becomes "2.345".
  fields.append({QStringLiteral("TimeTaken"), TimeTakenText(double(elapsedMs) / 1000.0)});
  fields.append({QStringLiteral("HasMask"), YesNo(host && host->HasMask())});
  // The source wins over the host for both fields, so size and depth describe the same picture.
  // Depth is bytes times 8: 2 bytes per sample gives 16.
  if (source) {
    fields.append({QStringLiteral("Area"), AreaText(source->rect)});
    fields.append({QStringLiteral("ColorDepth"), QString::number(source->bytesPerSample * 8)});
  } else {
    fields.append({QStringLiteral("Area"), AreaText(host ? host->GetFilterRect() : Rect())});
    fields.append({QStringLiteral("ColorDepth"), QString::number(host ? host->GetBytesPerChannel() * 8 : 0)});
  }
  fields.append({QStringLiteral("OutputInNewLayer"),
                 QString::number(ReadIntSetting(settings, SharedSettings::kOutputOnNewLayer))});
  return fields;
}

void RecordFinalRenderReport(int result, int64_t elapsedMs, std::shared_ptr<KWImageBuffer> source,
                             ParameterMap parameters) {
  Analytics& analytics = Analytics::Instance();
  // Has to run before the entries are added, or earlier ones would share this render's report.
  analytics.WriteSessionReport();
  GeneralFilter* general = GeneralFilter::Instance();
  // The local shared pointer keeps the filter alive while the field builder uses its raw pointer.
  const std::shared_ptr<Filter> filter = general ? general->GetFilter() : nullptr;
  IHostAdapter* host = general ? general->GetHostAdapter() : nullptr;
  // Opened by the application's organization and application names, which must be set before this
  // runs.
  const QSettings settings;
  const ReportFields fields =
      FinalRenderReportFields(result, elapsedMs, source.get(), parameters, filter.get(), host, settings);
  for (const auto& field : fields) analytics.AddEntry(kKind, field.first, field.second);
  analytics.WriteSessionReport();
}
