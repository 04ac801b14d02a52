// The box's preset menu and manage menu, rebuilt from the group's factory
// and user folders and the current preset reference.
#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QWidgetAction>
#include <algorithm>

#include "app/base/base_graphics_application.h"
#include "presets/preset_file.h"
#include "presets/preset_file_name.h"
#include "ui/presets/preset_groupbox.h"

namespace {

// Qt reads a single "&" as a mnemonic; preset names show it as written.
QString WithoutMnemonics(QString text) { return text.replace(QLatin1Char('&'), QLatin1String("&&")); }

// QMenu::clear, with the menu's own entries deleted later: a rebuild may
// run inside the triggered or hovered signal of one of them.
void ClearMenu(QMenu* menu) {
  for (QAction* action : menu->actions()) {
    menu->removeAction(action);
    if (action->parent() == menu && action->associatedWidgets().isEmpty()) action->deleteLater();
  }
}

// A heading over the entries after it. Not a menu section: styles that draw
// menus themselves (the style sheet's among them) show a section as a bare
// line and drop its text.
void AddMenuHeading(QMenu* menu, const QString& text) {
  auto* heading = new QWidgetAction(menu);
  heading->setText(text);
  auto* label = new QLabel(text);
  label->setObjectName(QStringLiteral("presetMenuHeading"));
  label->setTextFormat(Qt::PlainText);
  heading->setDefaultWidget(label);
  heading->setEnabled(false);
  menu->addAction(heading);
}

}  // namespace

QString PresetGroupbox::GroupFolder(const QString& dataFolder) const {
  // Without a data folder the join would name a folder at the root.
  if (dataFolder.isEmpty() || groupName_.isEmpty()) return QString();
  return dataFolder + QLatin1Char('/') + groupName_;
}

void PresetGroupbox::RebuildPresetMenu() {
  presetCombo_->hidePopup();
  // The entries go with the clear; the current one must not outlive them.
  presetCombo_->SetCurrentAction(nullptr);
  ClearMenu(presetMenu_);
  // Clearing leaves submenus alive.
  for (CategoryMenus* categories : {&factoryCategoryMenus_, &userCategoryMenus_}) {
    for (const auto& entry : *categories) entry.second->deleteLater();
    categories->clear();
  }

  if (currentPreset_.IsCustom()) {
    QAction* modified = presetMenu_->addAction(WithoutMnemonics(
        QCoreApplication::translate("QObject", "%1 (*modified)").arg(currentPreset_.DisplayName())));
    modified->setCheckable(true);
    modified->setChecked(true);
    presetMenu_->addSeparator();
  }

  // The factory folder is read-only data: listed when present, never made.
  bool factoryListed = false;
  const QString factoryGroup = GroupFolder(factoryFolder_);
  if (!factoryGroup.isEmpty() && QFileInfo(factoryGroup).isDir())
    factoryListed = AddPresetFolderToMenu(false, QDir(factoryGroup), presetMenu_, factoryCategoryMenus_);
  if (factoryListed) AddMenuHeading(presetMenu_, tr("User Settings"));

  const QString userGroup = GroupFolder(userFolder_);
  if (!userGroup.isEmpty()) {
    if (!QFileInfo(userGroup).isDir()) BaseGraphicsApplication::MakePath(userGroup);
    AddPresetFolderToMenu(true, QDir(userGroup), presetMenu_, userCategoryMenus_);
  }

  connect(presetMenu_, &QMenu::hovered, this, &PresetGroupbox::menu_hover, Qt::UniqueConnection);

  ClearMenu(manageMenu_);
  manageMenu_->addAction(tr("Save As Preset"), this, &PresetGroupbox::SavePresetSelected);
  QAction* remove = manageMenu_->addAction(tr("Delete"), this, &PresetGroupbox::DeletePresetSelected);
  QAction* rename = manageMenu_->addAction(tr("Rename"), this, &PresetGroupbox::RenamePresetSelected);
  // A reference without a file name names no file to act on.
  const bool userFile = currentPreset_.kind == PresetRef::kUser && !currentPreset_.fileName.isEmpty();
  remove->setEnabled(userFile);
  rename->setEnabled(userFile);

  QString text = currentPreset_.DisplayName();
  if (currentPreset_.IsCustom() && text != PresetRef::CustomText()) text += QLatin1Char('*');
  if (presetCombo_->count() == 0) presetCombo_->addItem(text);
  else presetCombo_->setItemText(0, text);

  presetCombo_->SetMenu(presetMenu_);
}

bool PresetGroupbox::AddPresetFolderToMenu(bool userPresets, const QDir& folder, QMenu* menu,
                                           CategoryMenus& categoryMenus) {
  // Case-sensitive: a reference adds ".f1s" to its name, nothing else.
  const QString suffix = QLatin1String(kPresetFileSuffix);
  QStringList files = folder.entryList({QLatin1Char('*') + suffix},
                                       QDir::Files | QDir::CaseSensitive, QDir::Name);
  const auto base = [&](const QString& file) { return file.left(file.size() - suffix.size()); };
  std::sort(files.begin(), files.end(),
            [&](const QString& a, const QString& b) { return base(a) < base(b); });

  const int kind = userPresets ? PresetRef::kUser : PresetRef::kFactory;
  const QString currentName = currentPreset_.DisplayName();
  const bool currentPart = currentPreset_.kind == kind;
  bool readable = false;
  for (const QString& file : files) {
    const QString fileName = base(file);
    // An entry's reference escapes its name; a file it could not reach
    // would give an entry that loads nothing.
    if (EscapePresetName(fileName) != fileName) continue;
    QString name, category, description;
    if (!ReadPresetInfo(folder.absoluteFilePath(file), groupName_, name, category, description,
                        nullptr))
      continue;
    readable = true;

    QMenu* parent = menu;
    if (!category.isEmpty()) {
      const QString key = WithoutMnemonics(category);
      auto found = categoryMenus.find(key);
      if (found == categoryMenus.end()) found = categoryMenus.emplace(key, menu->addMenu(key)).first;
      parent = found->second;
    }
    QAction* entry = parent->addAction(WithoutMnemonics(name));
    if (userPresets) connect(entry, &QAction::triggered, this, &PresetGroupbox::UserPresetSelected);
    else connect(entry, &QAction::triggered, this, &PresetGroupbox::FactoryPresetSelected);
    if (!description.isEmpty()) entry->setToolTip(description);
    entry->setCheckable(true);
    entry->setData(PresetRef(kind, groupName_, fileName).ToText());
    if (currentPart && name == currentName) {
      entry->setChecked(true);
      presetCombo_->SetCurrentAction(entry);
    }
  }
  return readable;
}

QStringList PresetGroupbox::UserCategories() const {
  QStringList categories;
  for (const auto& entry : userCategoryMenus_) {
    QString category = entry.first;
    categories.append(category.replace(QLatin1String("&&"), QLatin1String("&")));
  }
  return categories;
}

void PresetGroupbox::FactoryPresetSelected() {
  if (auto* entry = qobject_cast<QAction*>(sender())) ChoosePreset(PresetRef::kFactory, entry);
}

void PresetGroupbox::UserPresetSelected() {
  if (auto* entry = qobject_cast<QAction*>(sender())) ChoosePreset(PresetRef::kUser, entry);
}

void PresetGroupbox::PresetSelected(QAction* item) {
  if (item == nullptr) return;
  const QString text = item->data().toString();
  // The first word of the reference names its kind.
  const QString word = text.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
  int kind = PresetRef::kCustom;
  if (text.isEmpty() || word == QLatin1String("Factory:")) kind = PresetRef::kFactory;
  else if (word == QLatin1String("User:")) kind = PresetRef::kUser;
  else if (word == QLatin1String("Custom_Factory:")) kind = PresetRef::kChangedFactory;
  ChoosePreset(kind, item);
}

void PresetGroupbox::ChoosePreset(int kind, QAction* entry) {
  LoadPreset(kind, entry->data().toString(), false);
  RebuildPresetMenu();
}
