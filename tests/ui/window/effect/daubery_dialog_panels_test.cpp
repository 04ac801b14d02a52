// The per-medium background panels and the per-medium mask-effect groups,
// built on an effect window whose pane is not laid out: the builders are
// called for every medium as the control pane calls them, into one
// "Background" roll-up, and the mask groups are kept by the test.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QToolButton>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "params/filter_parameter_table.h"
#include "params/four_char_code.h"
#include "services/settings_sandbox.h"
#include "test_daubery_dialog.h"
#include "ui/controls/color_control.h"
#include "ui/controls/custom_slider.h"
#include "ui/controls/list_box_control.h"
#include "ui/controls/roll_up_control.h"
#include "ui/controls/rotation_control.h"
#include "ui/controls/slider_control.h"
#include "ui/controls/slider_edit_box.h"
#include "ui/presets/disclosure_layout.h"
#include "ui/presets/preset_groupbox.h"
#include "window/window_test_application.h"

namespace {

using namespace Code;

// The orders the control pane builds them in.
const int kBackgroundOrder[] = {FiOP, FiIM, FiWA, FiPO, FiPA, FiPS, FiIN, FiCP, FiCO, FiST};
// Holds the same ten media as kBackgroundOrder in another sequence: FiPA comes second and FiCP
// before FiIN. The tests look groups up by medium, so this order affects only how they are built.
const int kMaskOrder[] = {FiOP, FiPA, FiIM, FiWA, FiPO, FiPS, FiCP, FiIN, FiCO, FiST};
// The union of the keys listed per medium in TenMaskGroupsOfferTheirMediumsAreaSettings. A key
// added to a mask group has to be added here too, or the check that it stays unregistered with the
// window skips it.
const int kMaskKeys[] = {BEsi, BEpr, BEco, BEbt, BEbl, BEcv, BEcu, BEsd, BEbs, BEps};
constexpr int kUnknownMedium = FourCC("FiXX");

QString CodeText(int code) { return QString::fromLatin1(FourCCToText(code).c_str()); }

// Searches the control's children recursively and yields null when it has no combo box.
// offeredSpan relies on that null to tell a list from a colour.
QComboBox* ListOf(ParameterControl* control) { return control->findChild<QComboBox*>(); }

QStringList EntryTexts(QComboBox* list) {
  QStringList texts;
  for (int i = 0; i < list->count(); ++i) texts << list->itemText(i);
  return texts;
}

// Its edit box commits a typed value, as leaving the box does.
void TypeValue(IntSliderControl* slider, int value) {
  // Filling in the text is only the typing half; the value counts as entered once CommitText runs,
  // so both calls are needed in this order.
  slider->EditBox()->setText(QString::number(value));
  slider->EditBox()->CommitText();
}

// Reads the value stored with each entry, which need not equal its index. An entry without stored
// data would read as 0.
QList<int> EntryValues(QComboBox* list) {
  QList<int> values;
  for (int i = 0; i < list->count(); ++i) values << list->itemData(i).toInt();
  return values;
}

// Builds all ten background panels and all ten mask groups before each test, so a test can compare
// media with one another. The background widgets sit in the window's roll-up, while the mask
// groups belong to the fixture and are reached through the window's table.
class DauberyDialogPanelsTest : public ::testing::Test {
 protected:
  // Qt needs its application object before the first widget is constructed, so it is obtained once
  // for the suite, ahead of every SetUp.
  static void SetUpTestSuite() { WindowTestApp(); }

  void SetUp() override {
    // The host gets an image before the filter is created on it, and the filter exists before the
    // window does. TearDown undoes these steps in reverse.
    host_.AddImage(Image<unsigned char>(PixelFormat::RGB(), Rect(0, 0, 8, 8)),
                   InMemoryImageOptions());
    general_ = CreateGeneralFilter(&host_, 0);
    // A fatal failure here keeps the test body from running. That matters because
    // FilterParameters() dereferences Instance() without a check of its own.
    ASSERT_NE(GeneralFilter::Instance(), nullptr);
    window_ = std::make_unique<TestDauberyDialog>(false);
    rollUp_ = new KWRollUpControl(QStringLiteral("Background"), QStringLiteral("Background"), 17,
                                  true, window_.get(), true, true);
    // Called exactly once per medium. The widgets collect in a multi-map, so a second call for a
    // medium would add to its entries and upset the counts the tests expect.
    for (int medium : kBackgroundOrder) window_->BuildBackgroundControls(medium, rollUp_);
    // Until the mask painting control lays them out, the groups have no
    // parent; the test owns them.
    for (int medium : kMaskOrder) maskGroups_.emplace_back(window_->BuildMaskEffectGroup(medium));
  }
  void TearDown() override {
    // The parentless groups are not deleted along with the window, so they are released
    // explicitly, and while the window that built them is still alive. The filter goes last
    // because the window works on its parameters.
    maskGroups_.clear();
    window_.reset();
    DestroyGeneralFilter(general_);
  }

  // The medium's widgets in screen order (the multi-map lists the newest
  // first).
  QList<QWidget*> Panel(int medium) const {
    QList<QWidget*> widgets = window_->backgroundControlsByMedium.values(medium);
    // Reversing makes positions usable as screen positions: value(0) is the widget built first,
    // the size slider, and value(3) of the stylize panel is its last, the pen group.
    std::reverse(widgets.begin(), widgets.end());
    return widgets;
  }

  // Every background control, the pen group's included.
  QList<ParameterControl*> BackgroundControls() const {
    QList<ParameterControl*> controls;
    // Iterating the multi-map visits the widgets of all media. The cast drops whatever is not a
    // ParameterControl.
    for (QWidget* widget : window_->backgroundControlsByMedium) {
      if (auto* control = qobject_cast<ParameterControl*>(widget)) controls << control;
    }
    // The panel lists the pen group as a single widget, so the controls inside it have to be
    // fetched from the group.
    if (window_->stylizePenGroup != nullptr) controls << window_->stylizePenGroup->Controls();
    return controls;
  }

  QList<ParameterControl*> MaskControls() const {
    QList<ParameterControl*> controls;
    for (PresetGroupbox* group : window_->maskEffectGroupsByMedium) controls << group->Controls();
    return controls;
  }

  // The control of key in the medium's background panel or mask group.
  ParameterControl* BackgroundControl(int medium, int key) const {
    // Returns the first match in screen order. A miss records a non-fatal failure naming both
    // codes and returns null, so callers assert on the pointer before using it.
    for (QWidget* widget : Panel(medium)) {
      auto* control = qobject_cast<ParameterControl*>(widget);
      if (control != nullptr && control->Key() == key) return control;
    }
    ADD_FAILURE() << "no control " << CodeText(key).toStdString() << " for "
                  << CodeText(medium).toStdString();
    return nullptr;
  }
  ParameterControl* MaskControl(int medium, int key) const {
    // value() gives a null pointer for a medium that has no group, which then ends in the same
    // failure report as a missing key.
    PresetGroupbox* group = window_->maskEffectGroupsByMedium.value(medium);
    if (group != nullptr) {
      for (ParameterControl* control : group->Controls())
        if (control->Key() == key) return control;
    }
    ADD_FAILURE() << "no mask control " << CodeText(key).toStdString() << " for "
                  << CodeText(medium).toStdString();
    return nullptr;
  }

  // Asks the filter on every call, so a value read after a change is the changed one. A test that
  // needs the earlier value has to copy it first.
  const ParameterMap& FilterParameters() const {
    return GeneralFilter::Instance()->CurrentParameters();
  }

  // Declared first, so it is constructed before the other members and destroyed after them; the
  // host and the window never outlive it.
  SettingsSandbox sandbox_;
  InMemoryHostAdapter host_;
  IGeneralFilter* general_ = nullptr;
  std::unique_ptr<TestDauberyDialog> window_;
  KWRollUpControl* rollUp_ = nullptr;
  std::vector<std::unique_ptr<PresetGroupbox>> maskGroups_;
};

TEST_F(DauberyDialogPanelsTest, EachMediumListsItsOwnWidgetsInTheBackgroundRollUp) {
  struct Case {
    int medium;
    int widgets;  // the stylize pen group counts as one
  };
  const Case cases[] = {{FiOP, 6}, {FiIM, 7}, {FiWA, 6}, {FiPO, 6}, {FiPA, 6},
                        {FiPS, 8}, {FiIN, 6}, {FiCP, 7}, {FiCO, 7}, {FiST, 4}};
  int total = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(CodeText(c.medium).toStdString());
    EXPECT_EQ(window_->backgroundControlsByMedium.count(c.medium), c.widgets);
    // The size slider heads every panel; each panel has its own.
    auto* first = qobject_cast<IntSliderControl*>(Panel(c.medium).value(0));
    // The pointer is null both for an empty panel and for one headed by something other than an
    // integer slider. The assertion ends the whole test, not just this medium's round.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Key(), PTbs);
    for (QWidget* widget : Panel(c.medium)) {
      EXPECT_TRUE(rollUp_->isAncestorOf(widget));
      EXPECT_EQ(widget->maximumWidth(), window_->RightPaneInnerWidth());
    }
    total += c.widgets;
  }
  // The counts add up to 6+7+6+6+6+8+6+7+7+4 = 63. Matching the full size shows that no widget was
  // filed under a code outside the table.
  EXPECT_EQ(window_->backgroundControlsByMedium.size(), total);
  // The pen group closes the stylize panel.
  EXPECT_EQ(Panel(FiST).value(3), window_->stylizePenGroup);

  // A code that is none of the ten builds nothing.
  window_->BuildBackgroundControls(kUnknownMedium, rollUp_);
  EXPECT_EQ(window_->backgroundControlsByMedium.size(), total);
  EXPECT_FALSE(window_->backgroundControlsByMedium.contains(kUnknownMedium));
}

TEST_F(DauberyDialogPanelsTest, AWindowValueReachesEveryMediumsControlOfItsKey) {
  QList<IntSliderControl*> sizeSliders;
  for (ParameterControl* control : BackgroundControls()) {
    if (control->Key() == PTbs) sizeSliders << qobject_cast<IntSliderControl*>(control);
  }
  // Two separate sources must agree: the sliders found in the panels, and the window's own
  // register of controls by key. One size slider per medium makes ten in each.
  ASSERT_EQ(sizeSliders.size(), 10);
  EXPECT_EQ(window_->parameterControls.count(PTbs), 10);

  // The signal is emitted directly, so the sliders can only follow through their connection to the
  // window. 63 lies within their 0 to 100 span and should arrive unchanged.
  emit window_->CurrentParametersChanged(PTbs, 63);
  for (IntSliderControl* slider : sizeSliders) {
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->Value(), 63);
  }
}

// Covers both directions of the link: a value sent by the window reaches all ten mask sliders,
// whereas a value typed into one of them must change neither the filter's parameters nor the undo
// list.
TEST_F(DauberyDialogPanelsTest, MaskSlidersHearTheWindowButTheirChangesStayOutOfItsMap) {
  QList<IntSliderControl*> sizeSliders;
  for (ParameterControl* control : MaskControls()) {
    if (control->Key() == BEsi) sizeSliders << qobject_cast<IntSliderControl*>(control);
  }
  ASSERT_EQ(sizeSliders.size(), 10);

  // A negative value fits the mask span of -100 to 100 but would fall outside the 0 to 100 of the
  // background sliders.
  emit window_->CurrentParametersChanged(BEsi, -40);
  for (IntSliderControl* slider : sizeSliders) {
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->Value(), -40);
  }

  // None is registered with the window: its map and undo list stay.
  for (int key : kMaskKeys)
    EXPECT_FALSE(window_->parameterControls.contains(key)) << CodeText(key).toStdString();
  // Taken as a copy before typing. If the map has no entry for the key, this is an invalid
  // QVariant, and the later comparison then demands that still no entry has appeared.
  const QVariant before = FilterParameters().value(BEsi);
  const int undoSteps = window_->undoSteps.size();
  PresetGroupbox* group = window_->maskEffectGroupsByMedium.value(FiOP);
  QSignalSpy groupChanges(group, &PresetGroupbox::ValueChanged);
  // The slider stands at -40 from the signal above, so 25 is a real change and not a repeat of the
  // current value.
  TypeValue(qobject_cast<IntSliderControl*>(MaskControl(FiOP, BEsi)), 25);
  EXPECT_EQ(FilterParameters().value(BEsi), before);
  EXPECT_EQ(window_->undoSteps.size(), undoSteps);
  // The group passes no control's value on (the mask painting control hears
  // the controls itself), and with no preset chosen it has no changed
  // reference to report either.
  EXPECT_TRUE(groupChanges.isEmpty());
}


// Entry position and value differ here: index 0 is "Dense" with value 1, and index 1 is "Sparse"
// with value 0. Code that took the index for the value would swap the two.
TEST_F(DauberyDialogPanelsTest, InkShadingListsShowDenseFirstThoughItsValueIsOne) {
  struct Case {
    const char* name;
    bool mask;
    int key;
  };
  const Case cases[] = {{"background", false, PTbp}, {"mask group", true, BEbs}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParameterControl* control = c.mask ? MaskControl(FiIN, c.key) : BackgroundControl(FiIN, c.key);
    ASSERT_NE(control, nullptr);
    QComboBox* list = ListOf(control);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(EntryTexts(list),
              (QStringList{"Dense", "Sparse", "Dense Stipple", "Sparse Stipple"}));
    EXPECT_EQ(EntryValues(list), (QList<int>{1, 0, 2, 3}));

    // Value 0 must select "Sparse" by its stored data; taken as an index it would give "Dense". It
    // also leaves the list off "Dense", so that choosing "Dense" next is a change and gets
    // signalled.
    emit window_->CurrentParametersChanged(c.key, 0);
    EXPECT_EQ(list->currentText(), "Sparse");

    QSignalSpy changes(control, &ParameterControl::ValueChanged);
    list->setCurrentIndex(list->findText("Dense"));
    ASSERT_EQ(changes.size(), 1);
    // The signal's second argument carries the value. It is 1 for "Dense", although the chosen
    // index is 0.
    EXPECT_EQ(changes.at(0).at(1).toInt(), 1);
    // Only the background list is the window's; the mask list's value
    // belongs to the current mask area.
    if (c.mask) {
      // Also holds when the map has no entry for the key, since an invalid QVariant differs from
      // 1.
      EXPECT_NE(FilterParameters().value(c.key), QVariant(1));
    } else {
      EXPECT_EQ(FilterParameters().value(c.key).toInt(), 1);
    }
  }
}

TEST_F(DauberyDialogPanelsTest, SlidersAndDialsSpanTheirParametersRanges) {
  struct Span {
    int minimum;
    int maximum;
  };
  auto expectedSpan = [](int key, bool mask) -> Span {
    if (mask) return {-100, 100};
    if (key == STcl) return {3, 12};  // posterization: colour levels
    return {0, 100};
  };
  // These counters keep the loop from passing emptily: controls that match neither cast are
  // skipped without a check, so the totals prove the expected sliders and dials were really met.
  int posterization = 0;
  int fullDials = 0;
  int quarterDials = 0;
  const std::pair<bool, QList<ParameterControl*>> sets[] = {{false, BackgroundControls()},
                                                            {true, MaskControls()}};
  for (const auto& [mask, controls] : sets) {
    for (ParameterControl* control : controls) {
      SCOPED_TRACE(CodeText(control->Key()).toStdString() + (mask ? " (mask)" : ""));
      if (auto* slider = qobject_cast<IntSliderControl*>(control)) {
        const Span span = expectedSpan(control->Key(), mask);
        EXPECT_EQ(slider->Slider()->minimum(), span.minimum);
        EXPECT_EQ(slider->Slider()->maximum(), span.maximum);
        if (control->Key() == STcl) ++posterization;
      } else if (qobject_cast<RotationControl*>(control) != nullptr) {
        // Stroke Direction turns the whole way round; Stroke Offset is a
        // quarter dial.
        const bool quarter = control->findChild<InclinationCanvas*>() != nullptr;
        // The inclination canvas must be present in mask groups and absent from background panels,
        // so the kind of dial follows directly from the set it came from.
        EXPECT_EQ(quarter, mask);
        EXPECT_EQ(control->Key(), mask ? BEsd : PIsd);
        ++(quarter ? quarterDials : fullDials);
      }
    }
  }
  EXPECT_EQ(posterization, 2);
  EXPECT_EQ(fullDials, 3);
  // One BEsd dial each in the mask groups of FiPS, FiCP and FiIN.
  EXPECT_EQ(quarterDials, 3);
}

TEST_F(DauberyDialogPanelsTest, EveryPanelKeyIsRegisteredWithTheSpanItsControlOffers) {
  const FilterParameterTable& registry = FilterParameterTable::Instance();
  // Derives the span from the widget itself, so the registry is compared with what a user can
  // actually set. The kinds are tried in turn: slider, dial, list.
  auto offeredSpan = [](ParameterControl* control) -> std::optional<ParameterRange> {
    if (auto* slider = qobject_cast<IntSliderControl*>(control))
      return ParameterRange{slider->Slider()->minimum(), slider->Slider()->maximum()};
    if (qobject_cast<RotationControl*>(control) != nullptr)
      return ParameterRange{0, control->findChild<InclinationCanvas*>() != nullptr ? 90 : 360};
    if (QComboBox* list = ListOf(control)) {
      // Uses the smallest and largest stored value, not the first and last: the ink shading list
      // 1, 0, 2, 3 gives 0 to 3. The list must have at least one entry, as both results are
      // dereferenced.
      const QList<int> values = EntryValues(list);
      return ParameterRange{*std::min_element(values.begin(), values.end()),
                            *std::max_element(values.begin(), values.end())};
    }
    return std::nullopt;  // a colour has no span
  };
  auto check = [&](ParameterControl* control, const char* where) {
    SCOPED_TRACE(CodeText(control->Key()).toStdString() + " in " + where);
    EXPECT_TRUE(registry.Contains(control->Key()));
    const std::optional<ParameterRange> offered = offeredSpan(control);
    if (offered.has_value()) {
      EXPECT_EQ(registry.Range(control->Key()), offered);
    }
  };
  for (int medium : kBackgroundOrder) {
    const std::string name = CodeText(medium).toStdString();
    QList<ParameterControl*> controls;
    for (QWidget* widget : Panel(medium)) {
      if (auto* control = qobject_cast<ParameterControl*>(widget)) controls << control;
    }
    if (medium == FiST) controls << window_->stylizePenGroup->Controls();
    for (ParameterControl* control : controls) {
      check(control, name.c_str());
      // A background key belongs to the media whose panels edit it.
      const QList<int> groups = registry.GroupsOfKey(control->Key());
      // A key registered under FMAF is accepted for whichever medium is being checked; otherwise
      // it must be registered for this very medium.
      EXPECT_TRUE(groups.contains(medium) || groups.contains(FMAF))
          << CodeText(control->Key()).toStdString() << " is not registered for " << name;
    }
  }
  // Mask keys are checked for registration and span only, not for the media they are registered
  // under.
  for (ParameterControl* control : MaskControls()) check(control, "a mask group");
}

TEST_F(DauberyDialogPanelsTest, StylizePenGroupIsFramedAndKeepsOnlyTheNumberOfLinesWhenClosed) {
  PresetGroupbox* pen = window_->stylizePenGroup;
  ASSERT_NE(pen, nullptr);
  EXPECT_TRUE(rollUp_->isAncestorOf(pen));
  EXPECT_EQ(pen->GroupKey(), BEpe);
  EXPECT_EQ(pen->GroupName(), "Stylize-Pen");
  EXPECT_EQ(pen->Disclosure()->Key(), FourCC("DSpe"));
  ASSERT_NE(pen->TitleBox(), nullptr);
  EXPECT_EQ(pen->TitleBox()->title(), "Pen");
  EXPECT_EQ(pen->PresetCombo()->toolTip(), "Select the preset for the pen layer");
  EXPECT_EQ(pen->PresetLabel()->text(), "Preset: ");
  EXPECT_EQ(pen->maximumWidth(), window_->RightPaneInnerWidth());
  // The group itself is no control of the window; its six controls are,
  // each the only one of its key.
  EXPECT_FALSE(window_->parameterControls.values().contains(pen));

  QList<int> keys;
  for (ParameterControl* control : pen->Controls()) {
    keys << control->Key();
    // Comparing with a one-element list proves two things at once: the control is registered, and
    // no other control shares its key.
    EXPECT_EQ(window_->parameterControls.values(control->Key()),
              (QList<QObject*>{control}));
    EXPECT_EQ(control->minimumWidth(), window_->RightPaneMinimumWidth());
  }
  EXPECT_EQ(keys, (QList<int>{STnl, STpw, STec, PTst, STss, STpa}));
  // The flags follow the order of the controls, so the single true belongs to STnl, the first key
  // above.
  EXPECT_EQ(pen->Disclosure()->ShownWhenClosed(),
            (QList<bool>{true, false, false, false, false, false}));

  // The pen colour offers the eyedropper first.
  auto* color = qobject_cast<ColorControl*>(pen->Controls().value(2));
  // Position 2 is STec in the key order checked above; a change of that order would surface here
  // as a null cast.
  ASSERT_NE(color, nullptr);
  QToolButton* menuButton = color->findChild<QToolButton*>();
  ASSERT_NE(menuButton, nullptr);
  ASSERT_NE(menuButton->menu(), nullptr);
  ASSERT_FALSE(menuButton->menu()->actions().isEmpty());
  EXPECT_EQ(menuButton->menu()->actions().first()->text(), "Eyedropper");

  // A value for a pen key reaches its control through the window.
  auto* lines = qobject_cast<IntSliderControl*>(pen->Controls().value(0));
  ASSERT_NE(lines, nullptr);
  emit window_->CurrentParametersChanged(STnl, 33);
  EXPECT_EQ(lines->Value(), 33);
}


TEST_F(DauberyDialogPanelsTest, TenMaskGroupsOfferTheirMediumsAreaSettings) {
  struct Case {
    int medium;
    const char* groupName;
    QList<int> keys;
    int shownWhenClosed;  // the leading controls that stay when closed
  };
  const Case cases[] = {
      {FiOP, "Paint-LayerEffect", {BEsi, BEpr, BEbt, BEbl, BEcv, BEbs}, 2},
      {FiPA, "Pastel-LayerEffect", {BEsi, BEpr, BEbt, BEbl, BEcv, BEbs}, 2},
      {FiIM, "Impasto-LayerEffect", {BEsi, BEpr, BEcu, BEbl, BEco, BEcv, BEbs}, 2},
      {FiWA, "Watercolor-LayerEffect", {BEsi, BEpr, BEco, BEbl, BEcv, BEbs}, 2},
      {FiPO, "Pointillism-LayerEffect", {BEsi, BEpr, BEco, BEbt, BEbl, BEcv}, 2},
      {FiPS, "PencilSketch-LayerEffect", {BEsi, BEpr, BEcu, BEco, BEbt, BEbl, BEbs, BEsd}, 2},
      {FiCP, "ColorPencil-LayerEffect", {BEsi, BEpr, BEcu, BEco, BEbt, BEcv, BEsd}, 2},
      {FiIN, "Ink-LayerEffect", {BEsi, BEco, BEpr, BEbl, BEbs, BEsd}, 2},
      {FiCO, "Comics-LayerEffect", {BEsi, BEpr, BEco, BEbt, BEbs}, 2},
      // Stylize keeps only its "Number of Lines".
      {FiST, "Stylize-LayerEffect", {BEco, BEsi, BEps, BEbt, BEcu}, 1},
  };
  EXPECT_EQ(window_->maskEffectGroupsByMedium.size(), 10);
  for (const Case& c : cases) {
    SCOPED_TRACE(CodeText(c.medium).toStdString());
    PresetGroupbox* group = window_->maskEffectGroupsByMedium.value(c.medium);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GroupName(), c.groupName);
    EXPECT_EQ(group->GroupKey(), BEse);
    EXPECT_EQ(group->Disclosure()->Key(), FourCC("DSse"));
    EXPECT_EQ(group->TitleBox(), nullptr);
    // Having no parent is what lets the fixture own the group through a unique_ptr; a Qt parent
    // would delete it as well.
    EXPECT_EQ(group->parentWidget(), nullptr);
    EXPECT_EQ(group->maximumWidth(), window_->RightPaneInnerWidth());
    ASSERT_NE(group->PresetLabel(), nullptr);
    EXPECT_EQ(group->PresetLabel()->text(), "Effect: ");
    EXPECT_EQ(group->PresetLabel()->toolTip(), "Preset for the currently selected mask");
    EXPECT_EQ(group->PresetCombo()->toolTip(),
              "Select the preset for the currently selected mask");

    QList<int> keys;
    QList<bool> expectedFlags;
    for (ParameterControl* control : group->Controls()) {
      keys << control->Key();
      // The size is read before the flag is appended, so it equals the control's index. With two
      // controls shown when closed, indexes 0 and 1 give true and the rest false.
      expectedFlags << (expectedFlags.size() < c.shownWhenClosed);
      // One pixel narrower than the minimum width expected of the pen group's controls.
      EXPECT_EQ(control->minimumWidth(), window_->RightPaneMinimumWidth() - 1);
    }
    // Compares order as well as content: the ink group, for example, has BEco ahead of BEpr,
    // unlike the other groups that start with BEsi and hold both.
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(group->Disclosure()->ShownWhenClosed(), expectedFlags);
  }
  // The pastel group's list is the brush list by label, with pastel kinds.
  ParameterControl* pastelList = MaskControl(FiPA, BEbs);
  ASSERT_NE(pastelList, nullptr);
  EXPECT_EQ(pastelList->findChild<QLabel*>()->text(), "Brush Style");
  EXPECT_EQ(EntryTexts(ListOf(pastelList)),
            (QStringList{"Soft Pastel", "Hard Pastel", "Oil Pastel", "Wax Crayon"}));

  // A code that is none of the ten yields no group and leaves the table.
  EXPECT_EQ(window_->BuildMaskEffectGroup(kUnknownMedium), nullptr);
  // The size must still be ten, so asking for an unknown medium must not leave even a null entry
  // behind.
  EXPECT_EQ(window_->maskEffectGroupsByMedium.size(), 10);
}

}  // namespace
