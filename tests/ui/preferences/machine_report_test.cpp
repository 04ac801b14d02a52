/*
 * Checks the machine report: the probes behind it, the ordered list of fields built from them, and
 * the rule for when a report is due. FakeMachine lays out small proc and sys trees in a temporary
 * folder and passes their roots, with fixed memory and OpenCL answers, to the code under test as
 * MachineProbes. Field tests compare the names in order and look values up by name. Schedule tests
 * use an ini file of their own and a fixed current time, so the result does not hang on the clock.
 */
#include "ui/preferences/machine_report.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include "reports/analytics.h"
#include "services/fake_screen_info.h"
#include "services/scoped_ui_language.h"

namespace {

// The shift is done in 64 bits, since multiples such as 16 * kGiB do not fit in 32.
constexpr uint64_t kGiB = uint64_t(1) << 30;

// A /proc and /sys of our own under a temporary folder.
class FakeMachine {
 public:
  // EXPECT, because the ASSERT macros return from the function and so cannot be used in a
  // constructor.
  FakeMachine() { EXPECT_TRUE(dir_.isValid()); }

  // Gives a path without making the folder. Unless WriteCpuInfo is called there is no proc folder,
  // which the "no file" case needs.
  QString Proc() const { return dir_.filePath(QStringLiteral("proc")); }
  QString Sys() const { return dir_.filePath(QStringLiteral("sys")); }

  void WriteCpuInfo(const QByteArray& text) {
    // Opening a file for writing does not make its parent folders.
    QDir().mkpath(Proc());
    QFile file(Proc() + QStringLiteral("/cpuinfo"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }
  // card<N>/device/driver linking to the driver's folder, as the kernel
  // lays it out; an empty driver makes a device without one.
  void AddCard(const QString& card, const QString& driver) {
    const QString device = Sys() + QStringLiteral("/class/drm/") + card + QStringLiteral("/device");
    ASSERT_TRUE(QDir().mkpath(device));
    if (driver.isEmpty()) return;
    const QString target = Sys() + QStringLiteral("/bus/pci/drivers/") + driver;
    // mkpath also succeeds on a folder that exists, so two cards may share a driver.
    ASSERT_TRUE(QDir().mkpath(target));
    ASSERT_TRUE(QFile::link(target, device + QStringLiteral("/driver")));
  }

  MachineProbes Probes(uint64_t memory = 16 * kGiB, bool openCl = false) const {
    MachineProbes probes;
    probes.procRoot = Proc();
    probes.sysRoot = Sys();
    // Both answers are captured by value and outlive this call. The roots point into dir_, so the
    // FakeMachine must live as long as its probes are used.
    probes.totalMemoryBytes = [memory] { return memory; };
    probes.openClAvailable = [openCl] { return openCl; };
    return probes;
  }

 private:
  // Removes its folder when destroyed, so a new FakeMachine in each loop pass starts with an empty
  // tree.
  QTemporaryDir dir_;
};

QString Value(const MachineReportFields& fields, const QString& name) {
  for (const auto& field : fields)
    if (field.first == name) return field.second;
  // Tells a missing field from one that is present with an empty value.
  return QStringLiteral("<absent>");
}

// Keeps order and duplicates, so comparing the result catches a moved or repeated field, which
// Value would not notice.
QStringList Names(const MachineReportFields& fields) {
  QStringList names;
  for (const auto& field : fields) names << field.first;
  return names;
}

TEST(MachineProbes, GraphicsDriversOfEveryCardRunTogetherInCardOrder) {
  struct Case {
    const char* label;
    QList<QPair<QString, QString>> cards;  // card, driver
    QString expected;
  };
  // Cards are ordered by number, not as text: card2 comes before card10, although "card10" sorts
  // first as a string. The names are joined without a separator, giving "i915amdgpu".
  const Case cases[] = {
      {"two cards, not in name order", {{"card10", "amdgpu"}, {"card2", "i915"}}, "i915amdgpu"},
      {"connectors and driverless devices skipped",
       {{"card0", "nouveau"}, {"card0-DP-1", "i915"}, {"card1", ""}, {"renderD128", "i915"}},
       "nouveau"},
      {"no card", {}, "UnableToCapture"},
      {"cards without drivers", {{"card0", ""}}, "UnableToCapture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FakeMachine machine;
    for (const auto& card : c.cards) machine.AddCard(card.first, card.second);
    EXPECT_EQ(GraphicsDriverNames(machine.Sys()), c.expected);
  }
}

TEST(MachineProbes, TheFirstModelNameOfCpuInfo) {
  struct Case {
    const char* label;
    QByteArray cpuinfo;  // null: no file
    QString expected;
  };
  // The text before the colon must be the whole key once blanks are trimmed: "model names" fails,
  // while "model name:" without a tab matches. The value is trimmed too, so the blank after
  // "3.00GHz" is dropped.
  const Case cases[] = {
      {"two processors",
       "processor\t: 0\nvendor_id\t: Fake\nmodel name\t: Fake CPU @ 3.00GHz \nflags\t: a b\n\n"
       "processor\t: 1\nmodel name\t: Other CPU\n",
       QStringLiteral("Fake CPU @ 3.00GHz")},
      {"no model name (some ARM kernels)", "processor\t: 0\nBogoMIPS\t: 48.00\n", QString()},
      {"a line that only starts like it", "model names\t: no\nmodel name: Yes\n", QStringLiteral("Yes")},
      {"no file", QByteArray(), QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FakeMachine machine;
    // A null QByteArray differs from an empty one; here it means that no file is written.
    if (!c.cpuinfo.isNull()) machine.WriteCpuInfo(c.cpuinfo);
    EXPECT_EQ(ProcessorName(machine.Proc()), c.expected);
  }
}

TEST(MachineProbes, MemoryInWholeGibibytesRoundedUpByOne) {
  struct Case {
    uint64_t bytes;
    const char* expected;
  };
  // floor(g + 1): a machine's total is a little short of its installed
  // memory, which this rounds up; an exact 8 GiB gives 9.
  for (const Case& c : {Case{16 * kGiB - 300 * 1024 * 1024, "16"}, Case{8 * kGiB, "9"},
                        Case{kGiB / 2, "1"}, Case{0, ""}}) {
    SCOPED_TRACE(c.bytes);
    // 16 GiB less 300 MiB is about 15.7, plus one is 16.7, which is cut to 16. Zero bytes stand
    // for a failed probe and give empty text, not "1".
    EXPECT_EQ(MemoryGibibytesText(c.bytes), QString::fromLatin1(c.expected));
  }
}

TEST(MachineSpecFields, EveryFieldInReportOrderWithThreeScreens) {
  FakeScreenInfo screens({FakeScreenInfo::Screen(QRect(0, 0, 1920, 1080), 96, 1),
                          FakeScreenInfo::Screen(QRect(1920, 0, 2560, 1440), 144, 2),
                          FakeScreenInfo::Screen(QRect(-1280, 0, 1280, 1024), 96, 1)});
  ScopedUILanguage language(QStringLiteral("ja-jp"));
  FakeMachine machine;
  machine.WriteCpuInfo("model name\t: Fake CPU\n");
  machine.AddCard(QStringLiteral("card0"), QStringLiteral("i915"));

  const MachineReportFields fields = MachineSpecFields(machine.Probes(16 * kGiB - 300 * 1024 * 1024, true));

  // The whole list is compared, so adding, dropping or moving a field shows up here.
  EXPECT_EQ(Names(fields), QStringList({"OS", "RAM", "CPU", "GPU", "Windows Version", "OpenCL Available",
                                        "Architecture", "Screen_0", "Screen_1", "Screen_2", "NumberOfCores",
                                        "NumberOfScreens", "Locale", "SpecVersion"}));
  EXPECT_EQ(Value(fields, "OS"), "Linux");
  EXPECT_EQ(Value(fields, "RAM"), "16");
  EXPECT_EQ(Value(fields, "CPU"), "Fake CPU");
  EXPECT_EQ(Value(fields, "GPU"), "i915");
  // The value depends on the machine running the test. That the field exists was proved by Names
  // above, since "<absent>" is not empty either.
  EXPECT_FALSE(Value(fields, "Windows Version").isEmpty());
  EXPECT_EQ(Value(fields, "OpenCL Available"), "YES");
  EXPECT_EQ(Value(fields, "Architecture"), "64");
  EXPECT_EQ(Value(fields, "Screen_0"), "1920x1080");
  EXPECT_EQ(Value(fields, "Screen_1"), "2560x1440");
  EXPECT_EQ(Value(fields, "Screen_2"), "1280x1024");
  EXPECT_EQ(Value(fields, "NumberOfCores"), QString::number(QThread::idealThreadCount()));
  EXPECT_EQ(Value(fields, "NumberOfScreens"), "3");
  EXPECT_EQ(Value(fields, "Locale"), "ja-jp");
  EXPECT_EQ(Value(fields, "SpecVersion"), "1");
}

TEST(MachineSpecFields, FailedProbesLeaveOutTheirFieldsOrGiveTheirFallBacks) {
  FakeScreenInfo screens(QVector<ScreenDescription>{});
  FakeMachine machine;
  // No cpuinfo, card, memory or screen: RAM, CPU and the Screen_ fields drop out, while GPU,
  // OpenCL Available and NumberOfScreens stay with fixed answers.
  const MachineReportFields fields = MachineSpecFields(machine.Probes(0, false));
  EXPECT_EQ(Names(fields), QStringList({"OS", "GPU", "Windows Version", "OpenCL Available", "Architecture",
                                        "NumberOfCores", "NumberOfScreens", "Locale", "SpecVersion"}));
  EXPECT_EQ(Value(fields, "GPU"), "UnableToCapture");
  EXPECT_EQ(Value(fields, "OpenCL Available"), "NO");
  EXPECT_EQ(Value(fields, "NumberOfScreens"), "0");
}

class MachineSpecScheduleTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }

  QTemporaryDir dir;
  // Declared after dir, because members are built in order and destroyed in reverse: the path
  // needs the folder, and the settings must be written back before it is removed.
  QSettings settings{dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
  const QDateTime now{QDate(2025, 9, 15), QTime(10, 0)};
};

TEST_F(MachineSpecScheduleTest, AtMostEverySixCalendarMonthsOfTheCurrentVersion) {
  struct Case {
    const char* label;
    int monthsAgo;  // -1: never recorded
    QVariant version;
    bool expected;
  };
  // The limit is strict: a report exactly six months old is not yet due. A version below 1, or
  // none, makes it due early; a higher one does not.
  const Case cases[] = {
      {"never recorded", -1, 1, true},
      {"five months, version 1", 5, 1, false},
      {"exactly six months", 6, 1, false},
      {"seven months", 7, 1, true},
      {"five months, version 0", 5, 0, true},
      {"five months, no version", 5, QVariant(), true},
      {"five months, a newer version", 5, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Rows that leave a key out would otherwise see the value of the row before.
    settings.clear();
    if (c.monthsAgo >= 0) settings.setValue("FilterDialog/LastTimeMachineSpecsSent", now.addMonths(-c.monthsAgo));
    if (c.version.isValid()) settings.setValue("FilterDialog/MachineSpecVersion", c.version);
    EXPECT_EQ(ShouldRecordMachineSpecs(settings, now), c.expected);
  }
}

TEST_F(MachineSpecScheduleTest, RecordingDatesTheReportAnewEvenWhenEveryProbeFails) {
  FakeScreenInfo screens(QVector<ScreenDescription>{});
  Analytics& analytics = Analytics::Instance();
  // Analytics has one instance for the process, so it is reset here and again at the end to keep
  // entries from crossing between tests.
  analytics.Reset();
  analytics.AddEntry("UIUsage", "HelpInvoked", "1");
  settings.setValue("FilterDialog/LastTimeMachineSpecsSent", now.addMonths(-7));
  settings.setValue("FilterDialog/MachineSpecVersion", 1);
  FakeMachine machine;

  RecordMachineSpecs(analytics, settings, now, machine.Probes(0, false));

  EXPECT_EQ(settings.value("FilterDialog/LastTimeMachineSpecsSent").toDateTime(), now);
  EXPECT_EQ(settings.value("FilterDialog/MachineSpecVersion").toInt(), 1);
  // Proves that the new date counts: measured from the old one, seven months back, this would be
  // twelve months and due.
  EXPECT_FALSE(ShouldRecordMachineSpecs(settings, now.addMonths(5)));
  // The earlier entry went into a report before the machine's, which is one
  // of its own.
  EXPECT_EQ(analytics.SessionReportCalls(), 2);
  EXPECT_TRUE(analytics.PendingEntries().isEmpty());
  // The inner quotation marks are part of the recorded value.
  EXPECT_EQ(analytics.Values("PCSpecs", "GPU"), QStringList{"\"UnableToCapture\""});
  analytics.Reset();
}

}  // namespace
