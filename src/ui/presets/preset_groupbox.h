// PresetGroupbox: a preset selector over one group of parameter controls:
// the "Preset: " label, the combo showing the current preset, the "Manage
// Presets" button, and the controls below in a DisclosureLayout. The box
// keeps the group's preset reference (the value of its own key) in step
// with the controls: a chosen preset's values go out as ValueChanged, and
// the first change of a control marks the reference changed.
//
// Construction, the preset row and the control wiring are in
// preset_groupbox.cpp, values and the custom state in _values.cpp, the
// menus in _menu.cpp and what the user does with presets (preview,
// restore, save, delete, rename) in _actions.cpp. GUI thread only.
#pragma once

#include <QDir>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <map>
#include <vector>

#include "params/parameter_map.h"
#include "presets/preset_ref.h"
#include "ui/presets/preset_combo_box.h"

class DisclosureLayout;
class FilterWindow;
class ParameterControl;
class QAction;
class QGroupBox;
class QLabel;
class QLayout;
class QMenu;
class QToolButton;
class QVBoxLayout;

class PresetGroupbox : public QWidget {
  Q_OBJECT

 public:
  // groupKey: the parameter holding the group's preset reference;
  // disclosureKey keys its saved open state; title empty gives no frame;
  // groupName names the user preset folder (user folder + "/" + groupName),
  // created here. controlsInDisclosure puts the controls in the body;
  // autoRotate offers "Auto-rotate size" in the save dialog.
  PresetGroupbox(int groupKey, int disclosureKey, FilterWindow* window, const QString& title,
                 const QString& comboToolTip, const QString& groupName, bool controlsInDisclosure,
                 bool autoRotate);
  ~PresetGroupbox() override;

  void SetLabel(const QString& text, const QString& toolTip);
  // The combo and the label together.
  void SetSelectorEnabled(bool enabled);
  // Connects control both ways; with addToLayout appends it to the body
  // with its shown-when-closed flag.
  void AddControl(ParameterControl* control, bool shownWhenClosed, bool addToLayout = true);
  // A layout whose items are parameter controls, each treated as AddControl.
  void AddControlLayout(QLayout* layout, bool shownWhenClosed);
  // Re-reads the user folder and creates the group's folder in it.
  void UpdateUserFolder();

  int GroupKey() const { return groupKey_; }
  QString GroupName() const { return groupName_; }
  QString UserFolder() const { return userFolder_; }
  const QList<ParameterControl*>& Controls() const { return controls_; }
  DisclosureLayout* Disclosure() const { return disclosure_; }
  QGroupBox* TitleBox() const { return titleBox_; }
  QLabel* PresetLabel() const { return presetLabel_; }
  PresetComboBox* PresetCombo() const { return presetCombo_; }
  QToolButton* ManageButton() const { return manageButton_; }

  // Menu
  // Rebuilds the preset menu from the group's factory and user folders, the
  // manage menu's enables and the combo's text, from currentPreset_.
  void RebuildPresetMenu();
  // The categories of the user part, as written (a single "&").
  QStringList UserCategories() const;
  QMenu* PresetMenu() const { return presetMenu_; }
  QMenu* ManageMenu() const { return manageMenu_; }

  // Values and custom state
  // The keys of every control in order; a key two controls edit occurs twice.
  std::vector<int> ParameterKeys() const;
  // The group's current values equal those its preset's file stores; keys
  // the file does not store are not compared.
  bool PresetMatchesControls();
  // Loads the preset a reference text names. A preview shows its values but
  // records no undo step and leaves the group's parameter and saved copy.
  void LoadPreset(int kind, const QString& text, bool previewOnly);
  // Sends the map's values of the group's keys, once per control of the key.
  void ApplyPresetParameters(const ParameterMap& params);

 public slots:
  void OpenControlsButtonClicked(bool open_state);

  // Values and custom state
  // After a whole-effect preset: marks the group custom when its values no
  // longer match its preset. The parameter keeps its text.
  void VerifyPreset();
  // Only the group's own key: the reference the combo shows. Emits nothing.
  virtual void SetValueWithKey(int in_key, QVariant val);
  // The first change after a preset was chosen marks the group changed and
  // reports the changed reference; the control's own value is not passed on.
  virtual void ParameterControlChanged(int in_key, QVariant val);
  void MakeModeCustom();
  void MakeModeCustomWithName(QString name);
  void MakeModeNotCustom();
  void MakeModeNotCustomWithName(QString name);

  // Actions
  // Previews the hovered entry's preset; a repeat of the last entry is none.
  void menu_hover(QAction* action);
  // Previews the preset a reference text names.
  void HoverThisSetting(QString preset_name);

 protected slots:
  // Values and custom state
  // Keeps the group's values, SEmo and the reference for a restore.
  void SaveParameters();

  // Menu
  void FactoryPresetSelected();
  void UserPresetSelected();
  // The entry the closed combo's Up or Down keys reached.
  void PresetSelected(QAction* item);

  // Actions
  // Puts back the values, SEmo and reference saved when the menu opened.
  void RestoreParameters();
  void SavePresetSelected();
  void DeletePresetSelected();
  void RenamePresetSelected();

 signals:
  void ValueChanged(int key, QVariant value);
  void disclosureClicked(bool open);
  void AddUndoStep();
  void PresetFinishedLoading(int key, bool user_setting);

 private:
  // Takes the user folder from the filter object and makes the group's
  // folder in it.
  void TakeUserFolder();

  int groupKey_;
  DisclosureLayout* disclosure_ = nullptr;
  QToolButton* manageButton_ = nullptr;
  PresetComboBox* presetCombo_ = nullptr;
  QLabel* presetLabel_ = nullptr;
  QString factoryFolder_;
  QString userFolder_;
  QString groupName_;
  QMenu* presetMenu_ = nullptr;
  QMenu* manageMenu_ = nullptr;
  FilterWindow* owner_ = nullptr;
  PresetRef currentPreset_;
  QList<ParameterControl*> controls_;
  QGroupBox* titleBox_ = nullptr;
  QVBoxLayout* controlsLayout_ = nullptr;
  QString comboToolTip_;
  bool controlsInDisclosure_;
  bool autoRotate_;

  // Menu
  // Category text with "&" doubled, to its submenu in that part of the menu.
  using CategoryMenus = std::map<QString, QMenu*>;
  // Adds the folder's presets of this group; true when any file was readable.
  bool AddPresetFolderToMenu(bool userPresets, const QDir& folder, QMenu* menu,
                             CategoryMenus& categoryMenus);
  // The group's folder under a data folder; empty without the data folder.
  QString GroupFolder(const QString& dataFolder) const;
  // Loads the entry's preset and shows it ticked.
  void ChoosePreset(int kind, QAction* entry);
  CategoryMenus factoryCategoryMenus_;
  CategoryMenus userCategoryMenus_;
  friend class PresetMenuTestPeer;

  // Values and custom state
  // An undo or redo step is being applied by the owner window.
  bool UndoRedoRunning() const;
  // Back to the prior kind (1 when that was custom), with name as shown.
  void RestorePriorKind(const QString* name);
  // True while the box sends a preset's values: the controls' echoes are
  // no edits.
  bool applyingPreset_ = false;
  ParameterMap savedParameters_;
  PresetRef savedPreset_;
  friend class PresetValuesTestPeer;

  // Actions
  // Guarded: a rebuild deletes the entries, and a new one may take the
  // address of the last one hovered.
  QPointer<QAction> lastHoveredAction_;
  // A preview changed the group since the state was saved.
  bool previewShown_ = false;
  // The current reference names a user preset file.
  bool NamesUserFile() const;
  // The cleaned path lies directly in the group's user folder.
  bool InUserGroupFolder(const QString& path) const;
  // The user preset file of a category and name; empty, after telling the
  // user why, when no such file can be written.
  QString UserPresetPath(const QString& category, const QString& name);
  void ShowWriteFailure();
  friend class PresetActionsTestPeer;
};
