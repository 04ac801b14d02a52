// PresetGroupbox: a preset selector over one group of parameter controls:
// the "Preset: " label, the combo showing the current preset, the "Manage
// Presets" button, and the controls below in a DisclosureLayout. The group
// relays values both ways between the window and its controls.
//
// This is the shell the effect window builds with: construction, the
// preset row, the control wiring and the user folder. The preset menus,
// the custom state and the actions come with the preset box proper, which
// keeps this interface. GUI thread only.
#pragma once

#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <map>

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

 public slots:
  // Does nothing until the box keeps a custom state.
  void VerifyPreset();
  void OpenControlsButtonClicked(bool open_state);
  // Hands the value to every control of the group; emits nothing.
  virtual void SetValueWithKey(int in_key, QVariant val);
  // A control's change, passed on as the box's ValueChanged.
  virtual void ParameterControlChanged(int in_key, QVariant val);

 protected slots:
  // Menu
  void menu_hover(QAction* action);
  void FactoryPresetSelected();
  void UserPresetSelected();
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
  CategoryMenus factoryCategoryMenus_;
  CategoryMenus userCategoryMenus_;
  friend class PresetMenuTestPeer;
};
