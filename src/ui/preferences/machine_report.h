// The machine report: one "PCSpecs" entry describing the user's computer
// (system, memory, processor, graphics drivers, OpenCL, screens, threads,
// interface language), recorded for a consenting user at most every six
// months and written as a report file of its own.
//
// The probes read Linux's /proc and /sys under roots a test may replace;
// memory and OpenCL come from the C library, screens from the screen-info
// provider. A probe that fails leaves out its field or gives its fixed
// fall-back; nothing is shown to the user. GUI thread.
#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <cstdint>
#include <functional>

class Analytics;
class QSettings;

using MachineReportFields = QList<QPair<QString, QString>>;

// Where and how the report looks at the machine.
struct MachineProbes {
  QString procRoot = QStringLiteral("/proc");
  QString sysRoot = QStringLiteral("/sys");
  // Total memory in bytes; 0 when it cannot be read.
  std::function<uint64_t()> totalMemoryBytes;
  // Whether the OpenCL loader library loads.
  std::function<bool()> openClAvailable;

  // The machine's own: sysinfo and dlopen.
  static MachineProbes System();
};

// The first "model name" of <procRoot>/cpuinfo; empty without one.
QString ProcessorName(const QString& procRoot);
// The kernel driver of each <sysRoot>/class/drm/card<N>/device, in card
// order, run together; "UnableToCapture" when none is found.
QString GraphicsDriverNames(const QString& sysRoot);
// floor(g + 1) whole gibibytes for g = bytes / 2^30 in single precision;
// empty for 0 bytes.
QString MemoryGibibytesText(uint64_t bytes);

// The fields in report order, the screens' sizes as the provider gives
// them.
MachineReportFields MachineSpecFields(const MachineProbes& probes);

// Never recorded, recorded by an older report version, or more than six
// calendar months before now.
bool ShouldRecordMachineSpecs(const QSettings& settings, const QDateTime& now);

// Writes what was collected, stores now as the report's date (before the
// probes, so a report failing half-way waits six months too), then writes
// the "PCSpecs" entry as a report of its own.
void RecordMachineSpecs(Analytics& analytics, QSettings& settings, const QDateTime& now,
                        const MachineProbes& probes);
