// One usage report of 1,000 entries (the size of a long session's usage
// counters): the JSON text and its Base64 form built in memory, and the
// reporter's whole path, 1,000 AddEntry calls and WriteSessionReport, which
// writes the file (deleted again outside the timing). Settings, data home
// and client id lie in a temporary folder.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "net/client_id_sandbox.h"
#include "reports/analytics.h"
#include "reports/report_format.h"
#include "services/settings_sandbox.h"

namespace {

constexpr int kEntries = 1000;

struct Entry {
  QString kind;
  QString field;
  QString value;
};

QVector<Entry> MakeEntries() {
  const QString kinds[] = {"FinalRender", "Session", "UIState", "UIUsage"};
  QVector<Entry> entries;
  for (int i = 0; i < kEntries; ++i) {
    // Mostly counters, now and then a text that needs escaping.
    const QString value = i % 50 == 0 ? QStringLiteral("line \"%1\"\\\n\ttab").arg(i)
                                      : QString::number(i * 7);
    entries.append({kinds[i % 4], QStringLiteral("Field%1").arg(i % 250), value});
  }
  return entries;
}

void BM_ReportTextOf1000Entries(benchmark::State& state) {
  const QVector<Entry> entries = MakeEntries();
  AnalyticsEntries map;
  for (const Entry& e : entries) map[e.kind][e.field].append(JsonString(e.value));
  const QUuid client = QUuid::createUuid();
  const QDateTime start = QDateTime::currentDateTimeUtc();
  qint64 bytes = 0;
  for (auto _ : state) {
    const QByteArray report =
        EncodeSessionReport(SessionReportJson(client, start, "Daubery 4", "4.1.2", map));
    bytes = report.size();
    benchmark::DoNotOptimize(report.constData());
  }
  state.counters["report_bytes"] = double(bytes);
}
BENCHMARK(BM_ReportTextOf1000Entries)->Unit(benchmark::kMillisecond);

void BM_WriteReportOf1000Entries(benchmark::State& state) {
  SettingsSandbox settings;
  ClientIdSandbox clientId;
  Analytics& analytics = Analytics::Instance();
  analytics.Reset();
  if (!analytics.CanWriteReports()) {
    state.SkipWithError("the reporter cannot write in the sandbox");
    return;
  }
  const QVector<Entry> entries = MakeEntries();
  const QDir folder(analytics.ReportsFolder());
  for (auto _ : state) {
    for (const Entry& e : entries) analytics.AddEntry(e.kind, e.field, e.value);
    analytics.WriteSessionReport();
    state.PauseTiming();
    const QStringList written = folder.entryList({"*.txt"}, QDir::Files);
    if (written.size() != 1) state.SkipWithError("no report file was written");
    for (const QString& name : written) QFile::remove(folder.filePath(name));
    // The test views keep every entry; a long run would measure their growth.
    analytics.Reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WriteReportOf1000Entries)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  QCoreApplication::setOrganizationName("Velquor");
  QCoreApplication::setApplicationName("Daubery 4");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
