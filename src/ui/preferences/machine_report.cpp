/*
 * Collects facts about the computer as name and value pairs and hands them to the analytics as a
 * report of their own. ShouldRecordMachineSpecs decides from two stored settings, a date and a
 * version, whether a report is due. RecordMachineSpecs does not repeat that check; it updates both
 * settings and then runs the probes through MachineSpecFields. The probes come in as a parameter,
 * while screens, product name, thread count and language are read directly.
 */
#include "ui/preferences/machine_report.h"

#include <dlfcn.h>
#include <sys/sysinfo.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QSysInfo>
#include <QThread>
#include <algorithm>
#include <cmath>

#include "params/settings_keys.h"
#include "params/ui_language.h"
#include "reports/analytics.h"
#include "ui/services/screen_info.h"

namespace {

const QString kKind = QStringLiteral("PCSpecs");
// Raising this makes a report due at once on a machine that stored a lower version, whatever its
// date.
constexpr int kSpecVersion = 1;
constexpr int kMonthsBetweenReports = 6;
// cpuinfo of a large machine stays far below this.
constexpr qint64 kMaxCpuInfoBytes = 4 * 1024 * 1024;

constexpr SharedSetting kLastTimeMachineSpecsSent = SharedSetting::WithoutDefault(
    SharedSettings::kDialog, SharedSettings::kTop, Latin1Literal("LastTimeMachineSpecsSent"),
    QMetaType::QDateTime);
// The default 0 is below kSpecVersion, so a store that has the date but no version counts as
// outdated.
constexpr SharedSetting kMachineSpecVersion = SharedSetting::Int(
    SharedSettings::kDialog, SharedSettings::kTop, Latin1Literal("MachineSpecVersion"), 0);

uint64_t SystemTotalMemoryBytes() {
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return 0;
  // totalram counts units of mem_unit bytes. Both factors are widened before the product, and a
  // unit of 0 is taken as one byte.
  return uint64_t(info.totalram) * uint64_t(info.mem_unit ? info.mem_unit : 1);
}

bool OpenClLoaderLoads() {
  // The library is loaded just to see whether it can be, then released; this says nothing about
  // usable devices.
  void* handle = dlopen("libOpenCL.so.1", RTLD_LAZY | RTLD_LOCAL);
  if (!handle) return false;
  dlclose(handle);
  return true;
}

// The card's number, or -1 for the connectors beside it ("card0-DP-1").
int CardNumber(const QString& name) {
  static const QRegularExpression card(QStringLiteral("^card(\\d+)$"));
  const QRegularExpressionMatch match = card.match(name);
  return match.hasMatch() ? match.captured(1).toInt() : -1;
}

}  // namespace

MachineProbes MachineProbes::System() {
  MachineProbes probes;
  probes.totalMemoryBytes = &SystemTotalMemoryBytes;
  probes.openClAvailable = &OpenClLoaderLoads;
  return probes;
}

QString ProcessorName(const QString& procRoot) {
  QFile file(procRoot + QStringLiteral("/cpuinfo"));
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return QString();
  // Files under /proc report a size of 0, so a constant bounds the read, not the file's size.
  const QByteArray text = file.read(kMaxCpuInfoBytes);
  for (const QByteArray& line : text.split('\n')) {
    // The first colon splits the line, so later colons stay in the name.
    const int colon = line.indexOf(':');
    if (colon < 0 || line.left(colon).trimmed() != "model name") continue;
    return QString::fromUtf8(line.mid(colon + 1).trimmed());
  }
  return QString();
}

QString GraphicsDriverNames(const QString& sysRoot) {
  const QDir drm(sysRoot + QStringLiteral("/class/drm"));
  QList<QPair<int, QString>> cards;
  for (const QString& name : drm.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
    const int number = CardNumber(name);
    if (number >= 0) cards.append({number, name});
  }
  // Pairs compare by number first, so card2 comes before card10; by name alone it would come
  // after.
  std::sort(cards.begin(), cards.end());
  QString names;
  for (const auto& card : cards) {
    // device/driver links to the driver's folder, named after the driver.
    const QFileInfo driver(drm.filePath(card.second + QStringLiteral("/device/driver")));
    // Empty when the link leads nowhere, so a card without a driver adds nothing. Drivers i915 and
    // nvidia give "i915nvidia".
    const QString target = driver.canonicalFilePath();
    if (!target.isEmpty()) names += QFileInfo(target).fileName();
  }
  return names.isEmpty() ? QStringLiteral("UnableToCapture") : names;
}

QString MemoryGibibytesText(uint64_t bytes) {
  if (bytes == 0) return QString();
  const float gibibytes = float(bytes) * std::ldexp(1.0f, -30);
  // 15.5 GiB gives 16, and exactly 16 GiB gives 17.
  return QString::number(std::floor(double(gibibytes + 1.0f)), 'g', 6);
}

MachineReportFields MachineSpecFields(const MachineProbes& probes) {
  MachineReportFields fields;
  fields.append({QStringLiteral("OS"), QStringLiteral("Linux")});
  // A probe left unset counts as 0 bytes, so the field is left out.
  const QString memory = MemoryGibibytesText(probes.totalMemoryBytes ? probes.totalMemoryBytes() : 0);
  if (!memory.isEmpty()) fields.append({QStringLiteral("RAM"), memory});
  const QString processor = ProcessorName(probes.procRoot);
  if (!processor.isEmpty()) fields.append({QStringLiteral("CPU"), processor});
  fields.append({QStringLiteral("GPU"), GraphicsDriverNames(probes.sysRoot)});
  fields.append({QStringLiteral("Windows Version"), QSysInfo::prettyProductName()});
  const bool openCl = probes.openClAvailable && probes.openClAvailable();
  fields.append({QStringLiteral("OpenCL Available"), openCl ? QStringLiteral("YES") : QStringLiteral("NO")});
  fields.append({QStringLiteral("Architecture"), QStringLiteral("64")});
  const QVector<ScreenDescription> screens = CurrentScreenInfo().Screens();
  for (int i = 0; i < screens.size(); ++i) {
    const QRect& geometry = screens[i].geometry;
    fields.append({QStringLiteral("Screen_%1").arg(i),
                   QStringLiteral("%1x%2").arg(geometry.width()).arg(geometry.height())});
  }
  fields.append({QStringLiteral("NumberOfCores"), QString::number(QThread::idealThreadCount())});
  fields.append({QStringLiteral("NumberOfScreens"), QString::number(screens.size())});
  fields.append({QStringLiteral("Locale"), UILanguage()});
  fields.append({QStringLiteral("SpecVersion"), QString::number(kSpecVersion)});
  return fields;
}

bool ShouldRecordMachineSpecs(const QSettings& settings, const QDateTime& now) {
  if (!ContainsSetting(settings, kLastTimeMachineSpecsSent)) return true;
  if (ReadIntSetting(settings, kMachineSpecVersion) < kSpecVersion) return true;
  const QDateTime last = settings.value(kLastTimeMachineSpecsSent.Path()).toDateTime();
  // addMonths keeps to the calendar: after a report on 31 August the next is due once the same
  // time on the last day of February has passed.
  return last.addMonths(kMonthsBetweenReports) < now;
}

void RecordMachineSpecs(Analytics& analytics, QSettings& settings, const QDateTime& now,
                        const MachineProbes& probes) {
  // Anything still pending goes out first, so that it does not end up in the machine's report.
  analytics.WriteSessionReport();
  // The settings layer writes only ints, bools and texts.
  settings.setValue(kLastTimeMachineSpecsSent.Path(), now);
  WriteSetting(settings, kMachineSpecVersion, kSpecVersion);
  for (const auto& field : MachineSpecFields(probes)) analytics.AddEntry(kKind, field.first, field.second);
  analytics.WriteSessionReport();
}
