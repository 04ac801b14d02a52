// How values and the custom state move through a preset box: a control's
// first change after a preset, undo steps, the explicit state changes, the
// check after a whole-effect preset, the match against the preset's file,
// loading and previewing a preset, and the copy saved when the menu opens.
// The group presets lie in temporary factory and user folders, written by
// the program's own writer.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStringList>
#include <iterator>
#include <memory>
#include <vector>

#include "filter/general_filter.h"
#include "params/filter_parameter_table.h"
#include "params/four_char_code.h"
#include "params/ui_language.h"
#include "presets/preset_file.h"
#include "presets/preset_ref.h"
#include "preset_box_fixture.h"
#include "ui/controls/parameter_control.h"
#include "ui/presets/preset_groupbox.h"
#include "window/test_filter_window.h"

// The box's state as the tests read and set it.
class PresetValuesTestPeer {
 public:
  // This is the box's own object and not a copy, so a reference taken from it also sees what the
  // box does to it later.
  static PresetRef& Current(PresetGroupbox& box) { return box.currentPreset_; }
  static const PresetRef& Saved(PresetGroupbox& box) { return box.savedPreset_; }
  static const ParameterMap& SavedValues(PresetGroupbox& box) { return box.savedParameters_; }
};

namespace {

using namespace Code;

// Shows the values of its key that it is handed; Change plays the user.
// An echoing control reports every value it is shown, as a careless
// control would.
class RecordingControl : public ParameterControl {
 public:
  explicit RecordingControl(int key, bool echoes = false) : ParameterControl(key), echoes_(echoes) {}
  QVector<int> Keys() override { return {key_}; }
  void SetValueWithKey(int key, QVariant val) override {
    if (key != key_) return;
    shown = val;
    // The echo goes out from inside the call that delivers the value, so the box receives it while
    // it is still handing out a preset. It has to tell such reports from edits by the user.
    if (echoes_) emit ValueChanged(key_, val);
  }
  void Change(const QVariant& value) { emit ValueChanged(key_, value); }

  QVariant shown;

 private:
  bool echoes_;
};

// The name is what the user reads and is separate from the file name WritePreset is given. An
// empty category leaves the category entry out of the file.
struct PresetFile {
  QString name;
  QString category;
  ParameterMap values;
};

// "<key>=<value>" per emission, maps as their sorted entries.
QString EmissionText(int key, const QVariant& value) {
  QString text = QString::fromLatin1(FourCCToText(key).c_str()) + QLatin1Char('=');
  if (value.userType() == QMetaType::QVariantMap) {
    QStringList entries;
    const QVariantMap map = value.toMap();
    // A QVariantMap runs in ascending key order, so equal maps give equal text. An int 7 under a
    // becomes "a:int:7"; an invalid value has no type name and no text, so under c it becomes
    // "c::".
    for (auto it = map.cbegin(); it != map.cend(); ++it)
      entries << it.key() + QLatin1Char(':') + QString::fromLatin1(it.value().typeName()) +
                     QLatin1Char(':') + it.value().toString();
    return text + QLatin1Char('{') + entries.join(QLatin1Char(',')) + QLatin1Char('}');
  }
  return text + value.toString();
}

QStringList Emissions(const QSignalSpy& spy) {
  QStringList texts;
  for (const QList<QVariant>& args : spy) texts << EmissionText(args[0].toInt(), args[1]);
  return texts;
}

class PresetGroupboxValuesTest : public PresetBoxFixture {
 protected:
  // The order matters: a box may hold a plain pointer to the window, and both depend on the
  // process-wide filter, which the base class destroys last.
  void TearDown() override {
    boxes_.clear();
    window_.reset();
    PresetBoxFixture::TearDown();
  }

  // This is the filter's live map. Tests that insert into it set a value without going through a
  // control or a box, so no box is told of it.
  ParameterMap& Current() { return GeneralFilter::Instance()->CurrentParameters(); }

  // A group preset file, as the program writes them.
  void WritePreset(bool user, const QString& group, const QString& fileName,
                   const PresetFile& preset) {
    // Names are stored by UI language. Writing them under the current one makes the boxes find
    // them whatever language the tests run in.
    ParameterMap map = NewParameterMap();
    map.insert(SEls, QVariantMap{{UILanguage(), preset.name}});
    if (!preset.category.isEmpty())
      map.insert(SElc, QVariantMap{{UILanguage(), preset.category}});
    for (auto it = preset.values.cbegin(); it != preset.values.cend(); ++it)
      map.insert(it.key(), it.value());
    const QString folder = user ? general_->GetUserDataFolder() : general_->GetDataFolder();
    // A failed ASSERT in a helper returns from the helper alone. The test is marked failed but its
    // body carries on.
    ASSERT_TRUE(WritePresetFile(folder + '/' + group + '/' + fileName + ".f1s", map, group));
  }

  // The Colors presets most tests use: "Soft" in the factory folder,
  // "Mine" in the user folder.
  void WriteColorPresets() {
    // The two presets differ in both values, so the emitted numbers alone show which file was
    // read: 10 and 20 for the factory one, -5 and 30 for the user's.
    WritePreset(false, "Colors", "Soft", {"Soft", "Gentle", {{CObb, 10}, {COcb, 20}}});
    WritePreset(true, "Colors", "Mine", {"Mine", QString(), {{CObb, -5}, {COcb, 30}}});
  }

  FilterWindow* Window() {
    // The window is made on first use and shared by all boxes of a test, so its undo flag is
    // shared as well. Tests that pass no owner never create it.
    if (!window_) window_ = std::make_unique<TestFilterWindow>(false);
    return window_.get();
  }

  // A shown box of the group with one recording control per key.
  PresetGroupbox* MakeBox(int groupKey, const QString& group, const std::vector<int>& keys,
                          FilterWindow* owner = nullptr, bool echoes = false) {
    // The fixture owns the boxes until TearDown, so the plain pointers handed out stay valid and
    // boxes of earlier cases in a loop live on beside the new one. Growing the vector moves the
    // owners, not the boxes.
    boxes_.push_back(std::make_unique<PresetGroupbox>(groupKey, FourCC("DSco"), owner, QString(),
                                                      QString(), group, true, false));
    PresetGroupbox* box = boxes_.back().get();
    // Controls are added in the order of the keys, so an index into keys is also the index
    // ControlOf takes. A key listed twice gets two controls.
    for (int key : keys) box->AddControl(new RecordingControl(key, echoes), true);
    box->show();
    return box;
  }
  PresetGroupbox* MakeColorsBox(FilterWindow* owner = nullptr, bool echoes = false) {
    return MakeBox(PRco, "Colors", {CObb, COcb}, owner, echoes);
  }

  static RecordingControl* ControlOf(PresetGroupbox* box, int index) {
    // The cast holds because MakeBox adds no other type of control. An index past the end gives
    // null.
    return static_cast<RecordingControl*>(box->Controls().value(index));
  }

  std::unique_ptr<TestFilterWindow> window_;
  std::vector<std::unique_ptr<PresetGroupbox>> boxes_;
};

enum class Step { kChange, kUndoOn, kUndoOff, kCustom, kCustomNamed, kNotCustom, kNotCustomNamed };

TEST_F(PresetGroupboxValuesTest, CustomStateFollowsTheEventsAndReportsOnlyTheFirstChange) {
  WriteColorPresets();
  // A change leaves a factory preset as kChangedFactory and a user preset as kCustom with kUser as
  // its prior kind; that prior kind is what MakeModeNotCustom returns to. The renamed case shows
  // that a new display name leaves the reference text alone: it still reads "User: Mine".
  const struct Case {
    const char* name;
    QString start;  // the group's parameter as the window hands it
    std::vector<Step> steps;
    QStringList emitted;  // the box's ValueChanged, in order
    int kind;
    int priorKind;
    QString displayName;
    QString text;  // ToText at the end
  } cases[] = {
      {"factory, moved twice", "Factory: Soft", {Step::kChange, Step::kChange},
       {"PRco=Custom_Factory: Soft"}, PresetRef::kChangedFactory, PresetRef::kCustom, "Soft",
       "Custom_Factory: Soft"},
      {"user, moved", "User: Mine", {Step::kChange}, {"PRco=Custom: Mine"}, PresetRef::kCustom,
       PresetRef::kUser, "Mine", "Custom: Mine"},
      {"user, moved, made not custom", "User: Mine", {Step::kChange, Step::kNotCustom},
       {"PRco=Custom: Mine"}, PresetRef::kUser, PresetRef::kUser, "Mine", "User: Mine"},
      {"during undo the kind stays, the text is reported each time", "Factory: Soft",
       {Step::kUndoOn, Step::kChange, Step::kChange, Step::kUndoOff, Step::kChange},
       {"PRco=Factory: Soft", "PRco=Factory: Soft", "PRco=Custom_Factory: Soft"},
       PresetRef::kChangedFactory, PresetRef::kCustom, "Soft", "Custom_Factory: Soft"},
      {"custom twice keeps the first prior state", "User: Mine",
       {Step::kCustom, Step::kCustomNamed, Step::kNotCustom}, {}, PresetRef::kUser,
       PresetRef::kUser, "Mine", "User: Mine"},
      {"not custom under a new name", "User: Mine", {Step::kCustom, Step::kNotCustomNamed}, {},
       PresetRef::kUser, PresetRef::kUser, "Renamed", "User: Mine"},
      {"a change while custom", "User: Mine", {Step::kCustom, Step::kChange}, {},
       PresetRef::kCustom, PresetRef::kUser, PresetRef::CustomText(), "Custom: Mine"},
      {"a changed reference from the window", "Custom_Factory: Soft", {Step::kChange}, {},
       PresetRef::kChangedFactory, PresetRef::kCustom, "Soft", "Custom_Factory: Soft"},
      {"a preset whose file is missing", "Factory: Gone", {Step::kChange}, {},
       PresetRef::kFactory, PresetRef::kCustom, PresetRef::CustomText(), "Factory: Gone"},
      {"no preset at all", "Custom", {Step::kChange, Step::kUndoOn, Step::kChange}, {},
       PresetRef::kCustom, PresetRef::kFactory, PresetRef::CustomText(), "Custom: Custom"},
  };
  auto* window = static_cast<TestFilterWindow*>(Window());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The window is shared by all cases and a case may end with the flag on, so each one starts by
    // clearing it.
    window->undoRedoInProgress = false;
    PresetGroupbox* box = MakeColorsBox(window);
    box->SetValueWithKey(PRco, c.start);
    // The spy is made once the starting reference is in place, so the list holds only what the
    // steps cause.
    QSignalSpy changes(box, &PresetGroupbox::ValueChanged);
    int value = 0;
    // In the undo case the two changes made with the flag on each report "Factory: Soft" and keep
    // the kind. The change after it goes off is then the first real one, turns the kind to
    // kChangedFactory and reports "Custom_Factory: Soft", which makes three emissions from three
    // changes.
    for (Step step : c.steps) {
      switch (step) {
        case Step::kChange: ControlOf(box, 0)->Change(++value); break;
        case Step::kUndoOn: window->undoRedoInProgress = true; break;
        case Step::kUndoOff: window->undoRedoInProgress = false; break;
        case Step::kCustom: box->MakeModeCustom(); break;
        case Step::kCustomNamed: box->MakeModeCustomWithName("Other"); break;
        case Step::kNotCustom: box->MakeModeNotCustom(); break;
        case Step::kNotCustomNamed: box->MakeModeNotCustomWithName("Renamed"); break;
      }
    }
    // The control's own key and value never leave through the box.
    EXPECT_EQ(Emissions(changes), c.emitted);
    PresetRef& preset = PresetValuesTestPeer::Current(*box);
    EXPECT_EQ(preset.kind, c.kind);
    // The prior kind is checked apart from the kind because going custom twice must not overwrite
    // it: after kCustom and kCustomNamed it is still kUser, and the way back to "User: Mine" stays
    // open.
    EXPECT_EQ(preset.priorKind, c.priorKind);
    EXPECT_EQ(preset.DisplayName(), c.displayName);
    EXPECT_EQ(preset.ToText(), c.text);
  }
}

TEST_F(PresetGroupboxValuesTest, GroupReferenceFromTheWindowIsShownAndNothingElseIsTaken) {
  WriteColorPresets();
  PresetGroupbox* box = MakeColorsBox();
  QSignalSpy changes(box, &PresetGroupbox::ValueChanged);

  box->SetValueWithKey(PRco, "Factory: Soft");
  // The reference is resolved through its file: the name and the category both come from what the
  // preset stores.
  EXPECT_EQ(box->PresetCombo()->itemText(0), "Soft");
  EXPECT_EQ(PresetValuesTestPeer::Current(*box).Category(), "Gentle");
  // Values of the controls' keys reach them from the window itself.
  box->SetValueWithKey(CObb, 40);
  EXPECT_FALSE(ControlOf(box, 0)->shown.isValid());
  EXPECT_EQ(PresetValuesTestPeer::Current(*box).ToText(), "Factory: Soft");
  // The reference is well formed but no file answers to it, so the combo shows the custom text in
  // place of the name "Gone".
  box->SetValueWithKey(PRco, "User: Gone");
  EXPECT_EQ(box->PresetCombo()->itemText(0), PresetRef::CustomText());
  // Values the window hands down are not sent back up, which would otherwise turn a plain refresh
  // into an edit.
  EXPECT_TRUE(changes.isEmpty());
}

TEST_F(PresetGroupboxValuesTest, WholeEffectPresetMarksOnlyVisibleBoxesThatDepartFromTheirPreset) {
  // Canvas and Lighting keep their factory presets; the whole-effect preset
  // sets canvas and lighting values that neither file holds.
  WritePreset(false, "Canvas", "Default", {"Default", QString(), {{CVpa, 25}, {CVcs, 0}}});
  WritePreset(false, "Lighting", "Soft Light", {"Soft Light", "Studio", {{Brgh, 30}, {Shrp, 40}}});
  WritePreset(false, "Colors", "Soft", {"Soft", QString(), {{CObb, 10}}});
  PresetGroupbox* canvas = MakeBox(PRca, "Canvas", {CVpa, CVcs});
  PresetGroupbox* lighting = MakeBox(PRli, "Lighting", {Brgh, Shrp});
  PresetGroupbox* hidden = MakeBox(PRca, "Canvas", {CVpa, CVcs});
  PresetGroupbox* matching = MakeBox(PRco, "Colors", {CObb});
  // MakeBox shows every box, so this one is hidden by hand. It has the same group and reference as
  // the canvas box, which leaves visibility as the one difference between them.
  hidden->hide();
  // Canvas departs with 70 against the stored 25 and lighting with 90 against 30, while 10 equals
  // the Colors file. Both departing boxes become custom, but canvas shows the custom text and
  // lighting keeps its preset's name.
  const struct {
    PresetGroupbox* box;
    QString text;
    int kind;
    QString displayName;
    QString fileName;
  } expected[] = {
      {canvas, "Factory: Default", PresetRef::kCustom, PresetRef::CustomText(), "Default"},
      {lighting, "Factory: Soft Light", PresetRef::kCustom, "Soft Light", "Soft Light"},
      {hidden, "Factory: Default", PresetRef::kFactory, "Default", "Default"},
      {matching, "Factory: Soft", PresetRef::kFactory, "Soft", "Soft"},
  };
  std::vector<std::unique_ptr<QSignalSpy>> spies;
  // The reference is set before the check is connected and before the spy is made, so the spies
  // see nothing but the effect of the load. LoadSetting then runs VerifyPreset on all four boxes.
  for (const auto& e : expected) {
    e.box->SetValueWithKey(e.box->GroupKey(), e.text);
    QObject::connect(GeneralFilter::Instance(), &GeneralFilter::newSettingLoaded, e.box,
                     &PresetGroupbox::VerifyPreset);
    spies.push_back(std::make_unique<QSignalSpy>(e.box, &PresetGroupbox::ValueChanged));
  }

  ParameterMap wholeEffect{{CVpa, 70}, {Brgh, 90}, {CObb, 10}, {PRca, "Factory: Default"},
                           {PRli, "Factory: Soft Light"}};
  ASSERT_EQ(general_->LoadSetting(wholeEffect), KWResult::kDone);

  // The spies were pushed in the order of the expected rows, so one index serves both.
  for (size_t i = 0; i < std::size(expected); ++i) {
    const auto& e = expected[i];
    SCOPED_TRACE(e.text.toStdString());
    PresetRef& preset = PresetValuesTestPeer::Current(*e.box);
    EXPECT_EQ(preset.kind, e.kind);
    EXPECT_EQ(preset.DisplayName(), e.displayName);
    // The reference names its preset still, and nothing is reported.
    EXPECT_EQ(preset.fileName, e.fileName);
    EXPECT_TRUE(spies[i]->isEmpty());
  }
  // The filter's own parameter still names the preset as well; the custom state lives in the box
  // alone.
  EXPECT_EQ(Current().value(PRca), "Factory: Default");
}

TEST_F(PresetGroupboxValuesTest, VerifyPresetWaitsForTheUndoStepToFinish) {
  WritePreset(false, "Canvas", "Default", {"Default", QString(), {{CVpa, 25}}});
  auto* window = static_cast<TestFilterWindow*>(Window());
  PresetGroupbox* box = MakeBox(PRca, "Canvas", {CVpa}, window);
  box->SetValueWithKey(PRca, "Factory: Default");
  // The live value is now 80 against 25 in the file, so the box already departs from its preset
  // before either check runs.
  Current().insert(CVpa, 80);

  window->undoRedoInProgress = true;
  // Halfway through an undo step the values may still be on their way, so a check at this point
  // leaves the box as it is. The test calls it again once the flag is off.
  box->VerifyPreset();
  EXPECT_EQ(PresetValuesTestPeer::Current(*box).kind, PresetRef::kFactory);
  window->undoRedoInProgress = false;
  box->VerifyPreset();
  EXPECT_EQ(PresetValuesTestPeer::Current(*box).kind, PresetRef::kCustom);
}

TEST_F(PresetGroupboxValuesTest, PresetMatchesControlsComparesOnlyTheGroupKeysTheFileStores) {
  // The case where the file stores none of the group's keys matches although the live value is 99:
  // with nothing to compare, nothing differs. The custom case fails with equal values, because the
  // state is looked at as well as the numbers.
  const struct Case {
    const char* name;
    ParameterMap stored;      // the group preset's values
    ParameterMap current;     // set in the filter before the check
    bool makeCustom;          // the box is marked custom first
    bool removeAfterChoosing; // the file vanishes once the reference is resolved
    bool matches;
  } cases[] = {
      {"equal values", {{CObb, 10}, {COcb, 20}}, {{CObb, 10}, {COcb, 20}}, false, false, true},
      {"one value differs", {{CObb, 10}, {COcb, 20}}, {{CObb, 10}, {COcb, 21}}, false, false,
       false},
      {"keys of other groups are ignored", {{CObb, 10}, {CVpa, 3}}, {{CObb, 10}, {CVpa, 4}},
       false, false, true},
      {"the file stores none of the group's keys", {{CVpa, 3}}, {{CObb, 99}}, false, false, true},
      {"custom", {{CObb, 10}}, {{CObb, 10}}, true, false, false},
      {"the file is missing", {{CObb, 10}}, {{CObb, 10}}, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case writes over the same file and then makes a new box, so the box resolves its
    // reference against the current content.
    WritePreset(false, "Colors", "Soft", {"Soft", QString(), c.stored});
    PresetGroupbox* box = MakeColorsBox();
    box->SetValueWithKey(PRco, "Factory: Soft");
    // Values set by earlier cases stay in the filter's map. COcb, for instance, is still 21 after
    // the second case, which does not matter later because those files no longer store that key.
    for (auto it = c.current.cbegin(); it != c.current.cend(); ++it)
      Current().insert(it.key(), it.value());
    if (c.makeCustom) box->MakeModeCustom();
    if (c.removeAfterChoosing) {
      // The reference was resolved while the file was there, so the failed match shows that the
      // file must still exist at the moment of the check.
      ASSERT_TRUE(QFile::remove(PresetValuesTestPeer::Current(*box).FilePath()));
    }
    EXPECT_EQ(box->PresetMatchesControls(), c.matches);
  }
}

TEST_F(PresetGroupboxValuesTest, PresetValuesGoOutOncePerControlOfTheirKey) {
  // Brightness sits in two controls, as in the Colors and Tone rows; the
  // map parameter arrives in its text form.
  PresetGroupbox* box = MakeBox(PRco, "Colors", {CObb, COcb, CObb, SEls});
  QSignalSpy changes(box, &PresetGroupbox::ValueChanged);
  // The text form is a run of key, type and value joined by the separator. The eleven parts here
  // make three whole entries, a, b and c, and leave d with a type but no value.
  box->ApplyPresetParameters({
      {CObb, 12},
      {COsb, 5},  // no control of the group edits it
      {SEls, "a -=- int -=- 7 -=- b -=- QColor -=- #ff0000 -=- c -=- QObject* -=- 1 -=- d -=- int"},
      {COcb, 30},
  });
  // Ascending key order; an entry of a type outside the plain value types
  // is empty, and the incomplete last entry is dropped.
  EXPECT_EQ(Emissions(changes), (QStringList{"CObb=12", "CObb=12", "COcb=30",
                                             "SEls={a:int:7,b:QColor:#ff0000,c::}"}));
  // Index 2 is the second control for CObb. Each of the two is shown the value, which is why the
  // emission for that key appears twice.
  EXPECT_EQ(ControlOf(box, 2)->shown, QVariant(12));
  // The color comes out of the text as a real QColor, so a control can use it without parsing
  // anything.
  EXPECT_EQ(ControlOf(box, 3)->shown.toMap().value("b").value<QColor>(), QColor(Qt::red));
}

TEST_F(PresetGroupboxValuesTest, ChoosingAndPreviewingAPresetSendItsValues) {
  WriteColorPresets();
  // Choosing sends the values first and the group's reference last, with one undo step. A preview
  // sends the values alone, adds no undo step and leaves the saved reference as it was. A missing
  // file and a changed reference are both turned down before anything is sent, the latter even
  // though Soft itself exists.
  const struct Case {
    const char* name;
    int kind;
    QString text;
    bool previewOnly;
    QStringList emitted;
    int undoSteps;
    QList<bool> finished;  // PresetFinishedLoading's user flags
    QString savedText;     // the reference kept for the menu's restore
  } cases[] = {
      {"factory chosen", 0, "Factory: Soft", false,
       {"CObb=10", "COcb=20", "PRco=Factory: Soft"}, 1, {false}, "Factory: Soft"},
      {"user chosen", 1, "User: Mine", false, {"CObb=-5", "COcb=30", "PRco=User: Mine"}, 1,
       {true}, "User: Mine"},
      {"factory previewed", 0, "Factory: Soft", true, {"CObb=10", "COcb=20"}, 0, {false},
       "Custom: Custom"},
      {"a missing file", 1, "User: Gone", false, {}, 0, {}, "Custom: Custom"},
      {"a changed reference", 0, "Custom_Factory: Soft", false, {}, 0, {}, "Custom: Custom"},
  };
  // Both rounds expect the same emissions. If an echo counted as an edit, the factory case would
  // gain a "PRco=Custom_Factory: Soft" between its values.
  for (bool echoes : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(echoes ? "controls echo" : "quiet controls");
      PresetGroupbox* box = MakeColorsBox(nullptr, echoes);
      QSignalSpy changes(box, &PresetGroupbox::ValueChanged);
      QSignalSpy undo(box, &PresetGroupbox::AddUndoStep);
      QSignalSpy finished(box, &PresetGroupbox::PresetFinishedLoading);

      box->LoadPreset(c.kind, c.text, c.previewOnly);
      // The controls' echoes of the preset's values are no edits.
      EXPECT_EQ(Emissions(changes), c.emitted);
      EXPECT_EQ(undo.size(), c.undoSteps);
      QList<bool> flags;
      for (const QList<QVariant>& args : finished) {
        EXPECT_EQ(args[0].toInt(), PRco);
        flags << args[1].toBool();
      }
      // The flag is true for a user preset and false for a factory one. Presets that were turned
      // down leave the list empty, so a listener is not told of a load that did not happen.
      EXPECT_EQ(flags, c.finished);
      EXPECT_EQ(PresetValuesTestPeer::Saved(*box).ToText(), c.savedText);
      // An empty list stands for a load that was turned down. After the others, previews included,
      // the box's reference names the preset and is not custom.
      if (!c.emitted.isEmpty()) {
        EXPECT_FALSE(PresetValuesTestPeer::Current(*box).IsCustom());
        EXPECT_EQ(PresetValuesTestPeer::Current(*box).ToText(), c.text);
      }
    }
  }
}

TEST_F(PresetGroupboxValuesTest, OpeningTheMenuSavesTheGroupsValuesAndReference) {
  WriteColorPresets();
  // Two controls share CObb, yet the saved map holds one entry for it, since a map keeps one value
  // per key.
  PresetGroupbox* box = MakeBox(PRco, "Colors", {CObb, COcb, CObb});
  box->SetValueWithKey(PRco, "User: Mine");
  Current().insert(CObb, 44);
  Current().insert(COcb, 55);
  // No control of this box edits SEmo, but the saved copy holds it all the same, so restoring
  // brings back more than the group's own keys.
  Current().insert(SEmo, true);
  // Taken out here for the second box further down, whose only control has this key.
  Current().remove(COsb);

  // The signal is emitted by hand, which runs the box's saving step without putting a popup on the
  // screen.
  emit box->PresetCombo()->menuExpanded();
  const ParameterMap expected{{CObb, 44}, {COcb, 55}, {SEmo, true}};
  EXPECT_EQ(PresetValuesTestPeer::SavedValues(*box), expected);
  EXPECT_EQ(PresetValuesTestPeer::Saved(*box).ToText(), "User: Mine");

  // A key the filter lacks is kept as an empty value.
  PresetGroupbox* other = MakeBox(PRco, "Colors", {COsb});
  // COsb is saved with an invalid QVariant and not left out, so the copy still shows that the
  // group has the key and that it had no value.
  emit other->PresetCombo()->menuExpanded();
  EXPECT_EQ(PresetValuesTestPeer::SavedValues(*other),
            (ParameterMap{{COsb, QVariant()}, {SEmo, true}}));
}

TEST_F(PresetGroupboxValuesTest, ParameterKeysListEveryControlsKeysInOrder) {
  PresetGroupbox* box = MakeBox(PRco, "Colors", {COcb, CObb, COcb});
  // A key shared by two controls is listed twice, in the order the controls were added, with no
  // sorting or merging. Callers that need distinct keys have to reduce the list themselves.
  EXPECT_EQ(box->ParameterKeys(), (std::vector<int>{COcb, CObb, COcb}));
  EXPECT_TRUE(MakeBox(PRco, "Colors", {})->ParameterKeys().empty());
}

}  // namespace
