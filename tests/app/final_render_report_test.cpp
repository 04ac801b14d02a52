/*
 * Checks the fields reported for a finished or failed final render, and how they end up in report
 * files. The fixture tests call FinalRenderReportFields directly with a preset, a source image or
 * host, and a private settings file, then compare the names and texts it returns. The last test
 * goes through RecordFinalRenderReport instead, which takes neither filter nor host as an argument
 * and works on the process-wide analytics object. That test therefore has to set up the general
 * filter and sandboxes first, and put the shared state back at the end.
 */
#include "app/final_render_report.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVariantMap>

#include "filter/filter.h"
#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "net/client_id_sandbox.h"
#include "reports/analytics.h"
#include "services/settings_sandbox.h"
#include "image/image.h"
#include "image/image_buffer.h"
#include "params/four_char_code.h"
#include "params/parameter_map.h"

namespace {

// An unchanged factory preset of the oil medium.
ParameterMap FactoryPreset() {
  // A new map for every call, so a test can change its copy without touching another's. With these
  // values the report reads "NO" for SEmo, "FactorySetting" for SEus and "Paint" for FiOP.
  ParameterMap params = NewParameterMap();
  params.insert(Code::SEna, QStringLiteral("Bold Strokes"));
  params.insert(Code::SEca, QStringLiteral("Oil"));
  params.insert(Code::SEmo, false);
  params.insert(Code::SEus, false);
  params.insert(Code::FiMO, Code::FiOP);
  return params;
}

// Gives each test its own filter and its own settings file in a temporary folder, so a stored
// layer choice cannot leak from one test into the next.
class FinalRenderReportFieldsTest : public testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests can use the filter without
  // checking it again.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    filter = CreateFilter(0);
    ASSERT_NE(filter, nullptr);
  }

  // The marker for a missing field differs from an empty text, so a comparison tells a field that
  // was left out from one that is blank.
  QString Value(const ReportFields& fields, const QString& name) const {
    for (const auto& field : fields)
      if (field.first == name) return field.second;
    return QStringLiteral("<absent>");
  }
  // Without a host the facts about the picture can come from `source` alone; only the test that
  // passes a null source supplies a host.
  ReportFields Fields(int result, int64_t ms, const KWImageBuffer* source, const ParameterMap& params,
                      IHostAdapter* host = nullptr) {
    return FinalRenderReportFields(result, ms, source, params, filter.get(), host, settings);
  }

  QTemporaryDir dir;
  // Must stay declared after `dir`: its initializer asks `dir` for the path, and being destroyed
  // first it writes its file while the folder still exists.
  QSettings settings{dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
  std::shared_ptr<Filter> filter;
};

TEST_F(FinalRenderReportFieldsTest, ARenderThatDidNotFinishRecordsItsResultAlone) {
  // A valid source and a full preset are passed on purpose: that the other fields are missing is
  // then due to the nonzero result, whether positive or negative.
  const KWImageBuffer source(Rect(0, 0, 4, 3), 1, 3);
  for (int result : {1, -1, -108}) {
    SCOPED_TRACE(result);
    const ReportFields expected{{QStringLiteral("Result"), QString::number(result)}};
    EXPECT_EQ(Fields(result, 1500, &source, FactoryPreset()), expected);
  }
}

TEST_F(FinalRenderReportFieldsTest, AnUnchangedFactoryPresetInEveryFieldInOrder) {
  // The 2 here gives a ColorDepth of 16, where 1 gives 8 in the tests below. The lists are
  // compared whole, so a field added, dropped or moved fails the test.
  const KWImageBuffer source(Rect(0, 0, 3000, 2000), 2, 3);
  const ReportFields expected{
      {QStringLiteral("Result"), QStringLiteral("0")},
      {QStringLiteral("Category"), QStringLiteral("Oil")},
      {QStringLiteral("Setting"), QStringLiteral("Bold Strokes")},
      {QStringLiteral("SettingModified"), QStringLiteral("NO")},
      {QStringLiteral("SettingType"), QStringLiteral("FactorySetting")},
      {QStringLiteral("FilterUsed"), QStringLiteral("Paint")},
      {QStringLiteral("TimeTaken"), QStringLiteral("1.5")},
      {QStringLiteral("HasMask"), QStringLiteral("NO")},
      {QStringLiteral("Area"), QStringLiteral("3000x2000")},
      {QStringLiteral("ColorDepth"), QStringLiteral("16")},
      // "Output On New Layer" absent.
      {QStringLiteral("OutputInNewLayer"), QStringLiteral("1")},
  };
  EXPECT_EQ(Fields(0, 1500, &source, FactoryPreset()), expected);
}

TEST_F(FinalRenderReportFieldsTest, NamesPreferTheirEnglishTextsAndAreEscaped) {
  struct Case {
    const char* label;
    QVariantMap names;       // SEls
    QVariantMap categories;  // SElc
    QString setting;
    QString category;
  };
  // An empty or missing "en-us" text falls back to the stored SEna and SEca names, and a text in
  // another language is not used in its place. The last row shows the escapes: "?" becomes "-9-"
  // and "/" becomes "-5-".
  const Case cases[] = {
      {"stored names", {}, {}, QStringLiteral("Bold Strokes"), QStringLiteral("Oil")},
      {"English wins", {{"en-us", "Soft Light"}, {"ja-jp", "x"}}, {{"en-us", "Oil Paint"}},
       QStringLiteral("Soft Light"), QStringLiteral("Oil Paint")},
      {"empty English falls back", {{"en-us", ""}}, {{"en-us", ""}}, QStringLiteral("Bold Strokes"),
       QStringLiteral("Oil")},
      {"only another language", {{"de-de", "Kräftig"}}, {}, QStringLiteral("Bold Strokes"),
       QStringLiteral("Oil")},
      {"file-name escapes", {{"en-us", "Why?"}}, {{"en-us", "a/b"}}, QStringLiteral("Why-9-"),
       QStringLiteral("a-5-b")},
  };
  const KWImageBuffer source(Rect(0, 0, 4, 3), 1, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ParameterMap params = FactoryPreset();
    params.insert(Code::SEls, c.names);
    params.insert(Code::SElc, c.categories);
    const ReportFields fields = Fields(0, 0, &source, params);
    EXPECT_EQ(Value(fields, QStringLiteral("Setting")), c.setting);
    EXPECT_EQ(Value(fields, QStringLiteral("Category")), c.category);
  }
}

TEST_F(FinalRenderReportFieldsTest, AModifiedUserPresetOfAnotherMediumAndTheStoredLayerChoice) {
  ParameterMap params = FactoryPreset();
  params.insert(Code::SEmo, true);
  params.insert(Code::SEus, true);
  params.insert(Code::FiMO, Code::FiWA);
  // Stored as 0, the choice is reported as "0"; with the key absent, as in the test above, the
  // field reads "1".
  settings.setValue(QStringLiteral("FilterDialog/Output On New Layer"), 0);
  const KWImageBuffer source(Rect(0, 0, 640, 427), 1, 4);
  const ReportFields fields = Fields(0, 12345, &source, params);
  EXPECT_EQ(Value(fields, QStringLiteral("SettingModified")), QStringLiteral("YES"));
  EXPECT_EQ(Value(fields, QStringLiteral("SettingType")), QStringLiteral("UserSetting"));
  EXPECT_EQ(Value(fields, QStringLiteral("FilterUsed")), QStringLiteral("Watercolor"));
  EXPECT_EQ(Value(fields, QStringLiteral("TimeTaken")), QStringLiteral("12.345"));
  EXPECT_EQ(Value(fields, QStringLiteral("Area")), QStringLiteral("640x427"));
  EXPECT_EQ(Value(fields, QStringLiteral("ColorDepth")), QStringLiteral("8"));
  EXPECT_EQ(Value(fields, QStringLiteral("OutputInNewLayer")), QStringLiteral("0"));
}

TEST_F(FinalRenderReportFieldsTest, WithoutASourceTheHostsFilterRectangleAndDepthAndMask) {
  InMemoryHostAdapter host;
  InMemoryImageOptions options;
  // Smaller than the 200x100 image, so Area shows which rectangle was used: 110 - 10 = 100 wide
  // and 70 - 20 = 50 high.
  options.filterRect = Rect(10, 20, 110, 70);
  options.mask = std::make_shared<Image<unsigned char>>(PixelFormat::OneChannel(), Rect(0, 0, 200, 100));
  // With no source buffer, the depth of 16 comes from the unsigned short samples of the host's
  // image.
  host.AddImage(Image<unsigned short>(PixelFormat::RGB(), Rect(0, 0, 200, 100)), options);
  const ReportFields fields = Fields(0, 0, nullptr, FactoryPreset(), &host);
  EXPECT_EQ(Value(fields, QStringLiteral("HasMask")), QStringLiteral("YES"));
  EXPECT_EQ(Value(fields, QStringLiteral("Area")), QStringLiteral("100x50"));
  EXPECT_EQ(Value(fields, QStringLiteral("ColorDepth")), QStringLiteral("16"));
}

TEST(TimeTakenText, SixSignificantDigitsInTheGeneralFormat) {
  struct Case {
    double seconds;
    const char* text;
  };
  // 12.345678 is rounded to six digits, 3600 gets no trailing zeros, and 1234567 needs seven
  // digits and so switches to an exponent.
  for (const Case& c : {Case{1.5, "1.5"}, Case{12.345678, "12.3457"}, Case{0, "0"},
                        Case{0.001, "0.001"}, Case{3600, "3600"}, Case{1234567.0, "1.23457e+06"}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TimeTakenText(c.seconds), QString::fromLatin1(c.text));
  }
}

// Through the process-wide reporter, filter and host: what was collected
// before the render goes into a report of its own, and so does the render.
TEST(RecordFinalRenderReport, EachRenderIsAReportFileOfItsOwn) {
  // The sandbox's data home, not the test mode's shared one.
  const bool testMode = QStandardPaths::isTestModeEnabled();
  // This flag is process-wide and changes the folders QStandardPaths returns, so it is cleared
  // before the reports folder is asked for and restored at the end.
  QStandardPaths::setTestModeEnabled(false);
  SettingsSandbox settings;
  ClientIdSandbox clientId;
  ASSERT_TRUE(settings.IsValid() && clientId.IsValid());
  InMemoryHostAdapter host;
  host.AddImage(Image<unsigned char>(PixelFormat::RGB(), Rect(0, 0, 8, 8)));
  IGeneralFilter* general = CreateGeneralFilter(&host, 0);
  ASSERT_NE(general, nullptr);
  Analytics& analytics = Analytics::Instance();
  // The analytics object is shared by the whole process; starting from empty makes the report
  // count below exact.
  analytics.Reset();
  ASSERT_TRUE(analytics.CanWriteReports());
  ASSERT_TRUE(analytics.ReportsFolder().startsWith(settings.Folder()));

  // Still pending when the first render is recorded, so it becomes reports[0] and does not mix
  // with the render's fields.
  analytics.AddEntry(QStringLiteral("Feedback"), QStringLiteral("Feedback"), QStringLiteral("nice"));
  // Its size differs from the host's 8x8 image, so "40x30" below shows that the source is
  // preferred.
  auto source = std::make_shared<KWImageBuffer>(Rect(0, 0, 40, 30), 1, 3);
  RecordFinalRenderReport(0, 1500, source, FactoryPreset());
  RecordFinalRenderReport(1, 700, source, FactoryPreset());

  const QList<QList<AnalyticsEntry>>& reports = analytics.SessionReports();
  // One report for the feedback and one for each of the two renders.
  ASSERT_EQ(reports.size(), 3);
  // Entry values are kept with their quotes, so nice is held as "nice" including the quote marks.
  EXPECT_EQ(reports[0], (QList<AnalyticsEntry>{{"Feedback", "Feedback", "\"nice\""}}));
  QStringList rendered;
  for (const AnalyticsEntry& entry : reports[1]) {
    EXPECT_EQ(entry.kind, QStringLiteral("FinalRender"));
    rendered << entry.field + QLatin1Char('=') + entry.value;
  }
  EXPECT_TRUE(rendered.contains(QStringLiteral("FilterUsed=\"Paint\"")));
  EXPECT_TRUE(rendered.contains(QStringLiteral("Area=\"40x30\"")));
  EXPECT_TRUE(rendered.contains(QStringLiteral("TimeTaken=\"1.5\"")));
  EXPECT_EQ(reports[2], (QList<AnalyticsEntry>{{"FinalRender", "Result", "\"1\""}}));
  EXPECT_EQ(QDir(analytics.ReportsFolder()).entryList({QStringLiteral("*.txt")}, QDir::Files).size(), 3);

  analytics.Reset();
  // `general` was created on the local `host`, so it is destroyed while that host still exists.
  DestroyGeneralFilter(general);
  QStandardPaths::setTestModeEnabled(testMode);
}

}  // namespace
