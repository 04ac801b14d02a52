// Shared by the tests of what the user does with a box's presets: over the
// preset box ground (preset_box_fixture.h), group presets written by the
// program's own writer, scripted prompts, the test clock, and boxes over
// recording controls wired to a filter window the way the effect window
// wires them.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <memory>
#include <vector>

#include "filter/general_filter.h"
#include "params/four_char_code.h"
#include "params/ui_language.h"
#include "presets/preset_file.h"
#include "presets/preset_ref.h"
#include "preset_box_fixture.h"
#include "services/scripted_prompts.h"
#include "services/test_clock.h"
#include "ui/controls/parameter_control.h"
#include "ui/presets/preset_groupbox.h"
#include "window/test_filter_window.h"

// The box's state as the tests read it.
class PresetActionsTestPeer {
 public:
  static PresetRef& Current(PresetGroupbox& box) { return box.currentPreset_; }
};

// Shows the values of its key; Change plays the user.
class ActionsTestControl : public ParameterControl {
 public:
  explicit ActionsTestControl(int key) : ParameterControl(key) {}
  QVector<int> Keys() override { return {key_}; }
  void SetValueWithKey(int key, QVariant val) override {
    if (key == key_) shown = val;
  }
  void Change(const QVariant& value) { emit ValueChanged(key_, value); }
  QVariant shown;
};

struct GroupPreset {
  QString name;
  QString category;
  ParameterMap values;
  QString description;
};

class PresetActionsFixture : public PresetBoxFixture {
 protected:
  static constexpr int kGroupKey = Code::PRco;
  static QString Group() { return QStringLiteral("Colors"); }

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PresetBoxFixture::SetUp());
    window_ = std::make_unique<TestFilterWindow>(false);
  }
  void TearDown() override {
    boxes_.clear();
    window_.reset();
    PresetBoxFixture::TearDown();
  }

  ParameterMap& Current() { return GeneralFilter::Instance()->CurrentParameters(); }
  QString FactoryGroup() const { return general_->GetDataFolder() + QLatin1Char('/') + Group(); }
  QString UserGroup() const { return general_->GetUserDataFolder() + QLatin1Char('/') + Group(); }

  // A group preset file as the program writes them; answers its path.
  QString WritePreset(bool user, const QString& fileName, const GroupPreset& preset,
                      const QString& group = Group()) {
    ParameterMap map = NewParameterMap();
    map.insert(Code::SEls, QVariantMap{{UILanguage(), preset.name}});
    if (!preset.category.isEmpty())
      map.insert(Code::SElc, QVariantMap{{UILanguage(), preset.category}});
    if (!preset.description.isEmpty())
      map.insert(Code::SEld, QVariantMap{{UILanguage(), preset.description}});
    for (auto it = preset.values.cbegin(); it != preset.values.cend(); ++it)
      map.insert(it.key(), it.value());
    const QString folder = user ? general_->GetUserDataFolder() : general_->GetDataFolder();
    const QString path = folder + QLatin1Char('/') + group + QLatin1Char('/') + fileName + ".f1s";
    EXPECT_TRUE(WritePresetFile(path, map, group)) << path.toStdString();
    return path;
  }

  // A shown Colors box over controls of CObb and COcb, its values and undo
  // steps going through the window, on the reference text start.
  PresetGroupbox* MakeBox(const QString& start) {
    boxes_.push_back(std::make_unique<PresetGroupbox>(kGroupKey, FourCC("DSco"), window_.get(),
                                                      QString(), QString(), Group(), true, false));
    PresetGroupbox* box = boxes_.back().get();
    for (int key : {Code::CObb, Code::COcb}) box->AddControl(new ActionsTestControl(key), true);
    QObject::connect(box, &PresetGroupbox::ValueChanged, window_.get(),
                     &FilterWindow::OnUIParameterChanged);
    QObject::connect(box, &PresetGroupbox::AddUndoStep, window_.get(),
                     &FilterWindow::AddStepToUndoStack);
    Current().insert(kGroupKey, start);
    box->SetValueWithKey(kGroupKey, start);
    box->show();
    return box;
  }

  static PresetRef& Reference(PresetGroupbox* box) { return PresetActionsTestPeer::Current(*box); }

  // The entry whose data is the reference text, at any depth.
  static QAction* Entry(const QMenu* menu, const QString& data) {
    for (QAction* action : menu->actions()) {
      if (QMenu* submenu = action->menu()) {
        if (QAction* inner = Entry(submenu, data)) return inner;
      } else if (action->data().toString() == data) {
        return action;
      }
    }
    return nullptr;
  }

  ScriptedPrompts prompts_;
  // The combo waits a moment before it reopens its menu.
  TestClock clock_;
  std::unique_ptr<TestFilterWindow> window_;
  std::vector<std::unique_ptr<PresetGroupbox>> boxes_;
};
