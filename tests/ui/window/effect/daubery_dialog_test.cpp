// The effect window itself: the "Artistic Style:" list, the medium switch,
// the automatic grey conversion, the pane width by screen resolution and
// the neutral setting.
#include <QComboBox>
#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <QShortcut>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVariantMap>

#include "effect_window_fixture.h"
#include "params/filter_parameter_table.h"
#include "params/four_char_code.h"
#include "services/scoped_ui_language.h"
#include "ui/controls/list_box_control.h"
#include "ui/controls/radio_group_control.h"
#include "ui/controls/slider_control.h"
#include "ui/masks/in_preview_paint_control.h"
#include "ui/presets/preset_groupbox.h"

namespace {

using namespace Code;

const int DSco = FourCC("DSco");

// The widgets a medium's background panel shows.
const struct MediumCase {
  int code;
  // ShownMedia() and the real pane are both held to this count, so a widget added to or taken from
  // a medium's background panel needs its row changed here. The ten rows add up to 63 widgets.
  int widgets;
} kMediumCases[] = {
    {FiOP, 6}, {FiIM, 7}, {FiWA, 6}, {FiPO, 6}, {FiPA, 6},
    {FiPS, 8}, {FiIN, 6}, {FiCP, 7}, {FiCO, 7}, {FiST, 4},
};

// Per-medium panels, mode groups and colour groups made by hand, as many
// widgets per medium as the real panels have, so the switch is seen apart
// from the pane that builds them.
struct HandPanels {
  // Swaps the entries Build() left in the window for hand-made ones. Clearing the map drops
  // pointers, not widgets. Each new widget ends up a child of holder, which is never shown, so a
  // fresh one counts as not hidden until a switch hides it.
  explicit HandPanels(TestDauberyDialog& window) : window(window) {
    window.backgroundControlsByMedium.clear();
    for (const MediumCase& c : kMediumCases)
      for (int i = 0; i < c.widgets; ++i)
        window.backgroundControlsByMedium.insert(c.code, new QWidget(&holder));
    // Made without a parent, so setParent() on the next line is what gives holder ownership. The
    // other groups below go the same way.
    window.comicsModeGroup = new RadioGroupControl(COsm, QString(), QString(), 2, 1);
    window.comicsModeGroup->setParent(&holder);
    window.stylizeModeGroup = new RadioGroupControl(STsm, QString(), QString(), 1, 2);
    window.stylizeModeGroup->setParent(&holder);
    window.colorsPresetGroup = new PresetGroupbox(PRco, DSco, &window, QString(), QString(),
                                                  QStringLiteral("Colors"), true, false);
    window.colorsPresetGroup->setParent(&holder);
    window.tonePresetGroup = new PresetGroupbox(PRto, DSco, &window, QString(), QString(),
                                                QStringLiteral("Tone"), true, false);
    window.tonePresetGroup->setParent(&holder);
    window.maskEffectGroupsByMedium.clear();
    window.maskPaintControl = new InPreviewPaintControl(PBco, {PBm1, PBm2, PBm3}, &window,
                                                        &window.maskEffectGroupsByMedium, &holder);
    // No medium has the code -1, so the first FiMO value a test sets counts as a change, whatever
    // medium Build() ended on.
    window.currentMedium = -1;
    window.controlsBuilt = true;
  }
  // The body runs before the member holder is destroyed, and holder then deletes the widgets. The
  // window lives on in the fixture until TearDown(), so its pointers to them have to be dropped
  // here first.
  ~HandPanels() {
    window.backgroundControlsByMedium.clear();
    window.comicsModeGroup = nullptr;
    window.stylizeModeGroup = nullptr;
    window.colorsPresetGroup = nullptr;
    window.tonePresetGroup = nullptr;
    window.maskPaintControl = nullptr;
  }
  // The media whose widgets are all shown; a medium half shown counts as a
  // failure of its own.
  QList<int> ShownMedia() const {
    // Asks isHidden() and not isVisible(): holder is never shown, so isVisible() would be false
    // for every widget. isHidden() tells only whether the widget itself was hidden. For FiPS, 8
    // unhidden widgets list the medium, 0 leave it out, and 3 would fail the test.
    QList<int> shown;
    for (const MediumCase& c : kMediumCases) {
      int count = 0;
      for (QWidget* widget : window.backgroundControlsByMedium.values(c.code))
        count += widget->isHidden() ? 0 : 1;
      if (count == c.widgets) shown << c.code;
      EXPECT_TRUE(count == 0 || count == c.widgets) << FourCCToText(c.code).c_str();
    }
    return shown;
  }

  // The window must outlive this object, since the destructor still writes to it. Tests get that
  // by declaring the panels as a local and leaving the window to the fixture.
  TestDauberyDialog& window;
  QWidget holder;
};

using EffectWindowStyleTest = EffectWindowTest;

// The rows below are in the order of the English names, not of the codes, and each row pairs a
// text with the code stored as the entry's data. A new medium shifts the indexes after it,
// including the 5 used at the end.
TEST_F(EffectWindowStyleTest, TheStyleListHasTheTenMediaInEnglishOrderAndIsTheOnlyFiMOControl) {
  TestDauberyDialog& window = Build();
  ASSERT_EQ(window.parameterControls.count(FiMO), 1);
  auto* list = qobject_cast<ListBoxControl*>(window.parameterControls.value(FiMO));
  ASSERT_NE(list, nullptr);
  auto* combo = list->findChild<QComboBox*>();
  ASSERT_NE(combo, nullptr);
  const struct {
    const char* text;
    int code;
  } expected[] = {
      {"Color Pencil", FiCP}, {"Comics", FiCO},        {"Impasto", FiIM},     {"Oil Paint", FiOP},
      {"Pastel", FiPA},       {"Pen & Ink", FiIN},     {"Pencil Sketch", FiPS},
      {"Pointillism", FiPO},  {"Stylize", FiST},       {"Watercolor", FiWA},
  };
  ASSERT_EQ(combo->count(), 10);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(combo->itemText(i), QString::fromUtf8(expected[i].text)) << i;
    EXPECT_EQ(combo->itemData(i).toInt(), expected[i].code) << i;
  }
  EXPECT_EQ(list->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
  EXPECT_EQ(list->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);

  // A combo box reports no change when it is set to the index it already has. Going to 0 first
  // makes the step to 5 a real change whatever was selected before. Index 5 is "Pen & Ink", so
  // FiIN must reach both the parameters and the window.
  combo->setCurrentIndex(0);
  combo->setCurrentIndex(5);
  EXPECT_EQ(GetIntParameter(Parameters(), FiMO), FiIN);
  EXPECT_EQ(window.currentMedium, FiIN);
}

// The pane as built: after each switch the medium's own background widgets
// are the ones on screen, with its mode group and colour group.
TEST_F(EffectWindowStyleTest, EachMediumShowsExactlyItsOwnPanelsAndGroups) {
  // The window has to be on screen here, because isVisible() is true only when all the parents are
  // shown too.
  TestDauberyDialog& window = BuildShown();
  ASSERT_NE(window.maskPaintControl, nullptr);
  for (const MediumCase& c : kMediumCases) {
    SCOPED_TRACE(FourCCToText(c.code).c_str());
    window.SetControlsValue(FiMO, c.code);
    int shown = 0;
    for (auto it = window.backgroundControlsByMedium.cbegin();
         it != window.backgroundControlsByMedium.cend(); ++it) {
      // Two checks together make the match exact: every visible widget must belong to this medium,
      // and their number must equal the medium's count. For FiPS that means its 8 widgets are
      // visible and the other 55 are not.
      if (!it.value()->isVisible()) continue;
      ++shown;
      EXPECT_EQ(it.key(), c.code) << FourCCToText(it.key()).c_str();
    }
    EXPECT_EQ(shown, c.widgets);
    EXPECT_EQ(window.comicsModeGroup->isVisible(), c.code == FiCO);
    EXPECT_EQ(window.stylizeModeGroup->isVisible(), c.code == FiST);
    // Pen and ink and the pencil sketch show the tone group in place of the colour group, and the
    // other eight media do the reverse. The two groups are never visible together.
    const bool tone = c.code == FiIN || c.code == FiPS;
    EXPECT_EQ(window.tonePresetGroup->isVisible(), tone);
    EXPECT_EQ(window.colorsPresetGroup->isVisible(), !tone);
    EXPECT_EQ(window.maskPaintControl->CurrentFilterMode(), c.code);
    EXPECT_EQ(window.currentMedium, c.code);
  }
}

// The switch is skipped when the medium is already the current one. The first value hides the
// comics widgets and the tone group; if the second ran the switch again, it would hide the two
// shown by hand in between.
TEST_F(EffectWindowStyleTest, TheSameMediumTwiceChangesNoVisibility) {
  TestDauberyDialog& window = Build();
  HandPanels panels(window);
  window.SetControlsValue(FiMO, FiOP);
  // Shown by hand: a second oil-paint value must leave it so.
  window.backgroundControlsByMedium.values(FiCO).first()->show();
  window.tonePresetGroup->show();
  window.SetControlsValue(FiMO, FiOP);
  EXPECT_FALSE(window.backgroundControlsByMedium.values(FiCO).first()->isHidden());
  EXPECT_FALSE(window.tonePresetGroup->isHidden());
}

TEST_F(EffectWindowStyleTest, AMediumBeforeThePaneIsBuiltSwitchesNothingAndTheNextOneSwitches) {
  TestDauberyDialog& window = Build();
  HandPanels panels(window);
  // With the flag off the value must not even be recorded as the current medium. Were FiIN stored
  // now, the same value sent again below would pass for a repeat and the panels would never be
  // switched.
  window.controlsBuilt = false;
  window.SetControlsValue(FiMO, FiIN);
  EXPECT_EQ(window.currentMedium, -1);
  EXPECT_EQ(panels.ShownMedia().size(), 10) << "every panel stays as built";
  EXPECT_FALSE(window.colorsPresetGroup->isHidden());

  window.controlsBuilt = true;
  window.SetControlsValue(FiMO, FiIN);
  EXPECT_EQ(window.currentMedium, FiIN);
  EXPECT_EQ(panels.ShownMedia(), QList<int>{FiIN});
}

TEST_F(EffectWindowStyleTest, AnUnknownMediumHidesEveryPanelAndShowsColors) {
  TestDauberyDialog& window = Build();
  HandPanels panels(window);
  // Starts from a medium that shows the tone group and hides the colour group, so the unknown code
  // has to turn both round. From oil paint the last two group checks would hold without a switch.
  window.SetControlsValue(FiMO, FiPS);
  const int unknown = FourCC("FiXX");
  window.SetControlsValue(FiMO, unknown);
  EXPECT_TRUE(panels.ShownMedia().isEmpty());
  EXPECT_TRUE(window.comicsModeGroup->isHidden());
  EXPECT_TRUE(window.stylizeModeGroup->isHidden());
  EXPECT_TRUE(window.tonePresetGroup->isHidden());
  EXPECT_FALSE(window.colorsPresetGroup->isHidden());
  EXPECT_EQ(window.maskPaintControl->CurrentFilterMode(), unknown);
}

// The three sliders get 20, 30 and 40, so a value lost or swapped between them would show. The
// flag goes on, off and on again to check that the sliders come back enabled and can be disabled a
// second time.
TEST_F(EffectWindowStyleTest, AutomaticGreyConversionDisablesTheChannelSlidersKeepingTheirValues) {
  TestDauberyDialog& window = Build();
  QWidget holder;
  QList<IntSliderControl*> sliders;
  int value = 20;
  for (int key : {PSrc, PSgc, PSbc}) {
    auto* slider = new IntSliderControl(key, QString(), QString(), 0, 100, 0);
    slider->setParent(&holder);
    // Registering is what lets the window reach a slider by its key when PSau changes; the
    // slider's parent is only the local holder.
    window.RegisterControl(slider, true);
    slider->SetValueWithKey(key, value);
    sliders << slider;
    value += 10;
  }
  for (bool automatic : {true, false, true}) {
    SCOPED_TRACE(automatic);
    window.SetControlsValue(PSau, automatic);
    int expected = 20;
    for (IntSliderControl* slider : sliders) {
      EXPECT_EQ(slider->isEnabled(), !automatic);
      EXPECT_EQ(slider->Value(), expected);
      expected += 10;
    }
  }
}

// ---- Pane width ---------------------------------------------------------

TEST_F(EffectWindowTest, ThePaneWidthFollowsTheScreensResolutionAndNeverDipsAbove120Dpi) {
  TestDauberyDialog& window = Build();
  // Three bands meet here: 290 up to 96 dpi, 310 up to 120, and above that the larger of 310 and 5
  // x dpi - 350. At 132 the formula gives exactly 310, at 133 it gives 315 and takes over, and at
  // 192 it gives 610.
  const struct {
    qreal dpi;
    int width;
  } cases[] = {
      {72, 290},  {96, 290},
      {97, 310},  {120, 310},
      // 5 x dpi - 350 alone gives 255 and 305 here.
      {121, 310}, {131, 310},
      {132, 310}, {133, 315},
      {144, 370}, {192, 610},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dpi);
    // The same window is asked again after each change of screen, so the width must be worked out
    // on every call and not kept from the first.
    screens_.SetScreens({FakeScreenInfo::Screen(QRect(0, 0, 1920, 1080), c.dpi, 1)});
    EXPECT_EQ(window.RightPaneWidth(), c.width);
  }
  screens_.SetScreens({});
  EXPECT_EQ(window.RightPaneWidth(), 290) << "no screen";
}

TEST_F(EffectWindowTest, AShownWindowTakesTheResolutionOfItsOwnScreen) {
  screens_.SetScreens(FakeScreenInfo::TwoScreens());
  TestDauberyDialog& window = Build();
  EXPECT_EQ(window.RightPaneWidth(), 290) << "the primary screen before showing";
  // Placed before it is shown, so that it opens on the second screen. The 370 expected afterwards
  // is the width the table above gives for 144 dpi.
  window.setGeometry(QRect(2100, 100, 800, 600));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 2000));
  EXPECT_EQ(window.RightPaneWidth(), 370);
}

// ---- Neutral setting ----------------------------------------------------

// The current setting made a user's, modified, in pastel with a changed
// slider, before the neutral setting replaces it.
void MakeUserSetting(ParameterMap& parameters, const QVariantMap& categories) {
  // Writes straight into the map it is given and calls nothing on the window, so it adds no undo
  // step. Callers count on that when they compare the number of steps before and after the load.
  parameters[FiMO] = FiPA;
  parameters[PTbs] = 77;
  parameters[SEna] = QStringLiteral("Mine");
  parameters[SEca] = QStringLiteral("Mine too");
  parameters[SEus] = true;
  parameters[SEmo] = true;
  parameters[SElc] = categories;
}

TEST_F(EffectWindowTest, TheNeutralSettingKeepsTheMediumAndTakesEveryOtherDefault) {
  // The category is looked up by interface language: "de" finds its own entry, while "fr" has none
  // and falls back to "Default". The names always hold the English entry, plus one for the
  // interface language when that is not English.
  const QString defaultName = FilterParameterTable::Instance().DefaultValue(SEna).toString();
  const QVariantMap categories{{QStringLiteral("en-us"), QStringLiteral("My Cat")},
                               {QStringLiteral("de"), QStringLiteral("Meine Katze")}};
  const struct {
    const char* language;
    const char* category;  // empty: the translated "Default"
    QVariantMap names;
  } cases[] = {
      {"en-us", "My Cat", {{QStringLiteral("en-us"), QStringLiteral("Factory Default")}}},
      {"de", "Meine Katze",
       {{QStringLiteral("de"), defaultName},
        {QStringLiteral("en-us"), QStringLiteral("Factory Default")}}},
      {"fr", "",
       {{QStringLiteral("fr"), defaultName},
        {QStringLiteral("en-us"), QStringLiteral("Factory Default")}}},
  };
  TestDauberyDialog& window = Build();
  const FilterParameterTable& table = FilterParameterTable::Instance();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    ScopedUILanguage language(QString::fromLatin1(c.language));
    MakeUserSetting(Parameters(), categories);
    // Has to be a copy. Parameters() returns a reference to the live map, which the load is about
    // to change.
    const ParameterMap before = Parameters();
    const int steps = window.undoSteps.size();
    window.browserFake.Clear();
    // A new spy for each case, made before the load, so the count of 1 below belongs to this load
    // alone.
    QSignalSpy neutral(&window, &FilterWindow::NeutralSettingLoaded);

    window.LoadNeutralSettings();

    const ParameterMap& after = Parameters();
    EXPECT_EQ(GetIntParameter(after, FiMO), FiPA);
    // These keys do not simply take the table's default: the medium and SElc are kept, and the
    // rest have their expected values checked one by one further down.
    const QList<int> own = {FiMO, SEna, SEca, SEus, SEmo, SEls, SElc};
    // The mask painter writes back the area set and its current area's
    // effect values, as it shows them.
    const QVector<int> areaKeys = window.maskPaintControl->EffectKeys();
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
      if (own.contains(it.key()) || !table.Contains(it.key())) continue;
      if (it.key() == PBco || areaKeys.contains(it.key())) continue;
      EXPECT_EQ(after.value(it.key()), table.DefaultValue(it.key()))
          << FourCCToText(it.key()).c_str();
    }
    EXPECT_EQ(GetIntParameter(after, PTbs), table.DefaultValue(PTbs).toInt());
    EXPECT_EQ(GetStringParameter(after, SEna), defaultName);
    const QString category = QString::fromUtf8(c.category);
    EXPECT_EQ(GetStringParameter(after, SEca),
              category.isEmpty() ? QStringLiteral("Default") : category);
    EXPECT_FALSE(GetBoolParameter(after, SEus));
    EXPECT_FALSE(GetBoolParameter(after, SEmo));
    EXPECT_EQ(GetVariantMapParameter(after, SEls), c.names);
    EXPECT_EQ(GetVariantMapParameter(after, SElc), categories);

    // Stops the test before last() is called on an empty list, which Qt does not allow. The log
    // was cleared just before the load, so the entry comes from this case.
    ASSERT_FALSE(window.browserFake.calls.isEmpty());
    EXPECT_EQ(window.browserFake.calls.last(), QStringLiteral("ClearSelection"));
    EXPECT_EQ(neutral.count(), 1);
    // The whole load is one undo step, however many parameters it changes.
    EXPECT_EQ(window.undoSteps.size(), steps + 1);
  }
}

TEST_F(EffectWindowTest, TheNeutralShortcutAndTheBrowsersRequestBothBuildTheNeutralMap) {
  // Build() is not used because the fake browser has to hold its widget before BuildUI() runs,
  // which is when the window takes it over. The widget is a child of the window and is deleted
  // with it.
  windows_.push_back(std::make_unique<TestDauberyDialog>());
  TestDauberyDialog& window = *windows_.back();
  auto* browser = new FakePresetBrowserPane(&window);
  window.browserFake.widget = browser;
  window.BuildUI();
  ASSERT_NE(window.neutralShortcut, nullptr);
  ASSERT_EQ(window.presetBrowserWidget, browser);
  ASSERT_NE(window.maskPaintControl, nullptr);
  InPreviewPaintControl& mask = *window.maskPaintControl;
  const int defaultSize = FilterParameterTable::Instance().DefaultValue(PTbs).toInt();
  // Round 0 goes through the keyboard shortcut and round 1 through the browser's signal. Both must
  // end in the same state.
  for (int source = 0; source < 2; ++source) {
    SCOPED_TRACE(source);
    // The last used brush reaches the mask control first.
    {
      // The number put into each key is the code as a decimal integer, not its four letters. The
      // values 11, 22 and 33 differ from the neutral 40, 50 and 100, so the reset can be told from
      // a brush that never changed.
      QSettings settings;
      settings.beginGroup(QStringLiteral("FilterDialog"));
      settings.setValue(QStringLiteral("Brush Control (%1)").arg(FourCC("PBsi")), 11);
      settings.setValue(QStringLiteral("Brush Control (%1)").arg(FourCC("PBfe")), 22);
      settings.setValue(QStringLiteral("Brush Control (%1)").arg(FourCC("PBfl")), 33);
    }
    // Sent in each round, since the round before has left the brush at its neutral values.
    emit window.LastUsedLoaded();
    EXPECT_EQ(mask.BrushSize(), 11);
    EXPECT_EQ(mask.BrushFeather(), 22);
    EXPECT_EQ(mask.BrushAmount(), 33);

    MakeUserSetting(Parameters(), QVariantMap());
    if (source == 0)
      emit window.neutralShortcut->activated();
    else
      emit browser->LoadNeutralSetting();
    EXPECT_EQ(GetIntParameter(Parameters(), FiMO), FiPA) << "the store's preset is not loaded";
    EXPECT_EQ(GetIntParameter(Parameters(), PTbs), defaultSize);
    EXPECT_FALSE(GetBoolParameter(Parameters(), SEus));
    EXPECT_EQ(mask.BrushSize(), 40);
    EXPECT_EQ(mask.BrushFeather(), 50);
    EXPECT_EQ(mask.BrushAmount(), 100);
  }
}

// ---- User folder ----------------------------------------------------------

TEST_F(EffectWindowTest, AMovedUserFolderRepointsEveryPresetGroup) {
  TestDauberyDialog& window = Build();
  QList<PresetGroupbox*> groups = {window.colorsPresetGroup,   window.tonePresetGroup,
                                   window.lightingPresetGroup, window.vignettePresetGroup,
                                   window.canvasPresetGroup,   window.stylizePenGroup};
  groups += window.maskEffectGroupsByMedium.values();
  // Six groups named above and ten from the mask effects. The two checks after this rule out a
  // missing group, which the loop would dereference, and one group listed twice in place of
  // another.
  ASSERT_EQ(groups.size(), 16);
  ASSERT_FALSE(groups.contains(nullptr));
  ASSERT_EQ(QSet<PresetGroupbox*>(groups.begin(), groups.end()).size(), 16);

  QTemporaryDir moved;
  ASSERT_TRUE(moved.isValid());
  // UserFolderPathChanged() takes no path, so the new one must be in the settings before the call.
  QSettings().setValue(QStringLiteral("User Folder"), moved.path());
  window.UserFolderPathChanged();
  for (PresetGroupbox* group : groups) {
    SCOPED_TRACE(group->GroupName().toStdString());
    // The slash keeps out a neighbour with a longer name: for "/tmp/a", the folder "/tmp/ab/x"
    // would pass without it.
    EXPECT_TRUE(group->UserFolder().startsWith(moved.path() + QLatin1Char('/')));
    // The temporary folder starts out empty, so a folder found here was made by the move.
    EXPECT_TRUE(QFileInfo(group->UserFolder() + QLatin1Char('/') + group->GroupName()).isDir());
  }
}

}  // namespace
