/*
 * Pins the answers a filter gives to the rest of the program and the parameter handling built on
 * them. Daubery is tested through a fixture that registers its parameters; the base class is
 * tested through PlainFilter, whose layer mode and intensity answers are fields a test can change.
 * Those answers decide which parameters get registered, and the registered set in turn decides
 * what initialising and stripping a map leave in it.
 */
#include "filter/filter.h"

#include <gtest/gtest.h>

#include "filter/daubery_filter.h"
#include "params/filter_parameter_table.h"
#include "params/four_char_code.h"
#include "params/parameter_schema.h"
#include "params/qt_printers.h"
#include "params/ui_language.h"

namespace {

using namespace Code;

class DauberyTest : public ::testing::Test {
 protected:
  // Runs again for each test in the same process, so registering repeatedly has to leave the same
  // result.
  void SetUp() override { filter_.RegisterParameters(); }
  Daubery filter_;
};

TEST_F(DauberyTest, KnowsItsTenMediaAndTheirFolderNames) {
  EXPECT_EQ(filter_.GetModeCount(), 10);
  EXPECT_EQ(filter_.Media(),
            (QList<int>{FiCO, FiCP, FiIM, FiIN, FiOP, FiPA, FiPO, FiPS, FiST, FiWA}));
  // Values that name no medium, here 0, FMAF and -1, get the filter's own name instead of a folder
  // name.
  const struct {
    int mode;
    const char* name;
  } cases[] = {
      {FiCO, "Comics"},  {FiCP, "ColorPencil"}, {FiIM, "Impasto"},     {FiIN, "Ink"},
      {FiOP, "Paint"},   {FiPA, "Pastel"},      {FiPO, "Pointillism"}, {FiPS, "PencilSketch"},
      {FiST, "Stylize"}, {FiWA, "Watercolor"},  {0, "Daubery"},        {FMAF, "Daubery"},
      {-1, "Daubery"},
  };
  for (const auto& c : cases) EXPECT_EQ(filter_.GetModeName(c.mode), c.name) << c.mode;
  EXPECT_EQ(filter_.GetFilterNames(), QStringList{"Daubery"});
}

TEST_F(DauberyTest, AnswersThatSteerTheRestOfTheProgram) {
  EXPECT_EQ(filter_.GetNewLayerMode(0, ParameterMap()), 4);
  EXPECT_EQ(filter_.GetNewLayerMode(FiST, DefaultParameters()), 4);
  // The schema registers NLnl and leaves out Intn by these answers.
  EXPECT_EQ(filter_.GetNewLayerMode(0, ParameterMap()), kDauberyNewLayerMode);
  EXPECT_EQ(filter_.HasOutputIntensity(), kDauberyHasOutputIntensity);
  EXPECT_TRUE(filter_.PrefersInPreviewTool());
  EXPECT_TRUE(filter_.IsFlag1());
  EXPECT_EQ(filter_.GetInitialPreviewZoom(), 3);
  EXPECT_STREQ(filter_.GetSettingsRecordTitle(), "Daubery 4 Velquor ");

  Rect input;
  filter_.GetRequiredInputRect(Rect(0, 0, 512, 512), Rect(0, 0, 10, 10), 0.25, ParameterMap(),
                               input);
  // The first rectangle grown by 1000000 on each side: 0 becomes -1000000 and 512 becomes 1000512.
  // The smaller second rectangle and the factor 0.25 leave no trace in the result.
  EXPECT_EQ(input, Rect(-1000000, -1000000, 1000512, 1000512));
}

TEST_F(DauberyTest, LayerNamesKeepTheirOrder) {
  const QStringList names = filter_.GetLayerNames();
  ASSERT_EQ(names.size(), 27);
  EXPECT_EQ(names.first(), "Canvas");
  EXPECT_EQ(names.last(), "Watercolor-LayerEffect");
  // The order is not alphabetical and follows no common pattern: ColorPencil has its effect before
  // its background, Comics the other way round. Sorting the list would break this.
  EXPECT_LT(names.indexOf("ColorPencil-LayerEffect"), names.indexOf("ColorPencil-Background"));
  EXPECT_LT(names.indexOf("Comics-Background"), names.indexOf("Comics-LayerEffect"));
}

TEST_F(DauberyTest, InitParameterMapHoldsExactlyTheRegisteredDefaults) {
  // Starts with an unknown key and a value of its own for PTbs. Both must be gone afterwards, so
  // the map is replaced and not merged; the base class behaves differently, as BaseAnswers shows.
  ParameterMap map{{FourCC("zzzz"), 5}, {PTbs, 99}};
  filter_.InitParameterMap(map);
  EXPECT_EQ(map.size(), 86);
  EXPECT_FALSE(map.contains(FourCC("zzzz")));
  EXPECT_EQ(map, DefaultParameters());
  EXPECT_EQ(map.value(FiMO), FiOP);
  EXPECT_EQ(map.value(BEbs), -20);
}

TEST_F(DauberyTest, PipelinesBelongToTheirFilterAndOutliveItThroughTheirData) {
  EXPECT_EQ(&filter_.GetPipeline8(), &filter_.GetPipeline8());
  // The two pipelines have different types, so their addresses are compared as plain pointers.
  EXPECT_NE(static_cast<void*>(&filter_.GetPipeline8()),
            static_cast<void*>(&filter_.GetPipeline16()));
  EXPECT_EQ(filter_.GetPipeline8().GetFilter(), &filter_);
  EXPECT_TRUE(filter_.GetPipeline16().Stages().empty());

  auto filter = std::make_unique<Daubery>();
  auto& pipeline = static_cast<DauberyRenderPipeline<unsigned char>&>(filter->GetPipeline8());
  EXPECT_EQ(pipeline.BuiltMedium(), 0);
  EXPECT_EQ(pipeline.PipelineData(), nullptr);
  auto data = std::make_shared<SharedPipelineData<unsigned char>>();
  pipeline.SetPipelineData(data);
  // Watches the data without owning it. The owners are now the pipeline and the local pointer,
  // which plays the part of a running task.
  const std::weak_ptr<SharedPipelineData<unsigned char>> watch = data;
  // Destroys the pipeline with its filter, so the reference named pipeline must not be used from
  // here on.
  filter.reset();
  EXPECT_FALSE(watch.expired());  // a task still holds it
  data.reset();
  // Dropping the local pointer frees the data, which shows that the pipeline gave up its own share
  // when it was destroyed.
  EXPECT_TRUE(watch.expired());
}

// A filter that asks for no new layer.
class PlainFilter : public Filter {
 public:
  // Tests set these two fields before registering; the overrides below hand them back unchanged,
  // whatever medium or map is passed.
  int newLayerMode = 0;
  bool outputIntensity = true;
  int GetNewLayerMode(int, const ParameterMap&) const override { return newLayerMode; }
  bool HasOutputIntensity() const override { return outputIntensity; }
  const char* GetSettingsRecordTitle() const override { return nullptr; }
  void RegisterParameters() override {}
  QString GetName() const override { return QStringLiteral("Plain"); }
  RenderPipeline<unsigned char>& GetPipeline8() override { return pipeline8; }
  RenderPipeline<unsigned short>& GetPipeline16() override { return pipeline16; }
  QStringList GetPreviousVersionFolders(const QString&) const override { return {}; }
  int GetModeCount() const override { return 0; }
  RenderPipeline<unsigned char> pipeline8{this};
  RenderPipeline<unsigned short> pipeline16{this};
};

TEST(FilterTest, BaseRegistrationFollowsTheFiltersAnswers) {
  // A layer mode of 0 leaves out both NLnl and Intn, even when the filter has an output intensity,
  // as the first case shows. With another mode NLnl is registered, and Intn then follows
  // HasOutputIntensity().
  const struct {
    int newLayerMode;
    bool outputIntensity;
    bool expectNewLayer;
    bool expectIntensity;
  } cases[] = {{0, true, false, false}, {4, false, true, false}, {1, true, true, true}};
  for (const auto& c : cases) {
    PlainFilter filter;
    filter.newLayerMode = c.newLayerMode;
    filter.outputIntensity = c.outputIntensity;
    // A table of its own for each case, so that nothing registered for one case shows up in the
    // next.
    FilterParameterTable table;
    filter.RegisterBaseParameters(table);
    EXPECT_EQ(table.Contains(NLnl), c.expectNewLayer) << c.newLayerMode;
    EXPECT_EQ(table.Contains(Intn), c.expectIntensity) << c.newLayerMode;
    EXPECT_TRUE(table.Contains(SEna));
  }
}

TEST(FilterTest, BaseAnswers) {
  PlainFilter filter;
  EXPECT_EQ(filter.GetModeName(FiOP), "Plain");
  EXPECT_EQ(filter.GetFilterNames(), QStringList{"Plain"});
  EXPECT_TRUE(filter.GetLayerNames().isEmpty());
  EXPECT_EQ(filter.GetParameterMap(), NewParameterMap());
  Rect input;
  filter.GetRequiredInputRect(Rect(3, 4, 5, 6), Rect(), 2.0, ParameterMap(), input);
  // The base asks for just the rectangle it was given and does not scale it by the factor 2.0.
  EXPECT_EQ(input, Rect(3, 4, 5, 6));
  QSize output;
  filter.GetOutputSize(2, ParameterMap(), QSize(640, 480), output);
  EXPECT_EQ(output, QSize(640, 480));
  ParameterMap map{{FourCC("zzzz"), 5}};
  EnsureRegistered();
  filter.InitParameterMap(map);  // the base keeps unknown keys
  EXPECT_TRUE(map.contains(FourCC("zzzz")));
  // The 86 registered parameters plus the unknown key that was kept. EnsureRegistered() has to run
  // before the map is filled, or there would be no defaults to add.
  EXPECT_EQ(map.size(), 87);
}

QVariantMap Texts(const QString& locale, const QString& text) { return {{locale, text}}; }

TEST(FilterTest, SettingDisplayNames) {
  EnsureRegistered();
  PlainFilter filter;
  const QString modified = QObject::tr(" (modified)");
  // Read at run time, so the case with localised texts works in whatever language the test runs.
  const QString ui = UILanguage();
  // The category appears only when the map holds FiMO and the category is not empty. Without a
  // name the result is empty, even if the setting is marked as modified. Localised texts replace
  // the plain ones one by one, and only those stored under the UI language count.
  const struct {
    const char* what;
    ParameterMap map;
    QString expected;
  } cases[] = {
      {"category and name",
       {{FiMO, FiOP}, {SEca, "Landscapes"}, {SEna, "Soft Oil"}, {SEmo, true}},
       "Daubery 4 - Landscapes - Soft Oil" + modified},
      {"no category", {{FiMO, FiOP}, {SEca, ""}, {SEna, "Soft Oil"}}, "Daubery 4 - Soft Oil"},
      {"without FiMO only the name",
       {{SEca, "Landscapes"}, {SEna, "Soft Oil"}, {SEmo, true}},
       "Daubery 4 - Soft Oil" + modified},
      {"nothing to name", {{FiMO, FiOP}, {SEmo, true}}, ""},
      {"the UI language's texts win",
       {{FiMO, FiOP},
        {SEca, "Landscapes"},
        {SEna, "Soft Oil"},
        {SElc, Texts(ui, "Landschaft")},
        {SEls, Texts(ui, "Weich")}},
       "Daubery 4 - Landschaft - Weich"},
      {"other locales do not count",
       {{FiMO, FiOP}, {SEca, "Landscapes"}, {SEna, "Soft Oil"}, {SElc, Texts("xx-zz", "X")}},
       "Daubery 4 - Landscapes - Soft Oil"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(filter.GetSettingDisplayName("-", c.map), c.expected) << c.what;
  EXPECT_EQ(filter.GetSettingDisplayNameDash(cases[0].map), cases[0].expected);
  EXPECT_EQ(filter.GetSettingDisplayName("|", cases[1].map), "Daubery 4 | Soft Oil");
}

TEST(FilterTest, StripParametersForMode) {
  EnsureRegistered();
  PlainFilter filter;
  ParameterMap withoutMedium{{PRco, "x"}, {FUsC, true}};
  ParameterMap unchanged = withoutMedium;
  // Without FiMO there is no medium to strip for, so even PRco and FUsC stay, which the ink map
  // below loses.
  filter.StripParametersForMode(unchanged);
  EXPECT_EQ(unchanged, withoutMedium);

  ParameterMap ink = DefaultParameters();
  ink.insert(FiMO, FiIN);
  ink.insert(SEls, Texts("en-us", "Ink"));
  ink.insert(SEna, "Ink");
  ink.insert(SEus, true);
  filter.StripParametersForMode(ink);
  EXPECT_FALSE(ink.contains(PRco));
  EXPECT_FALSE(ink.contains(FUsC));
  EXPECT_TRUE(ink.contains(PSau));
  EXPECT_EQ(ink.value(SEna), "Ink");
  EXPECT_EQ(ink.value(SEus), true);
  // The key stays but its localised texts are emptied, while the plain name in SEna is kept.
  EXPECT_EQ(ink.value(SEls), QVariantMap());
  EXPECT_TRUE(ink.contains(SEca) && ink.contains(SEde) && ink.contains(SEmo));
}

}  // namespace
