// PresetComboBox: the selector of a preset box. It shows the current
// preset's name as its one item and pops up the box's preset menu in place
// of its own list, at its bottom-left corner. Up and Down step through the
// menu's entries (category submenus one level deep); every other key is
// swallowed, so neither typing nor the space bar opens or changes anything.
// GUI thread only.
#pragma once

#include <QComboBox>
#include <QList>
#include <cstdint>
#include <limits>

class QAction;
class QMenu;

class PresetComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit PresetComboBox(QWidget* parent = nullptr);

  // The menu showPopup pops up; the combo filters its hide event and the
  // tooltip events of it and every menu below it.
  void SetMenu(QMenu* menu);
  QMenu* Menu() const { return menu_; }

  // The menu entry of the current preset, where Up and Down start; null
  // when no entry is current.
  void SetCurrentAction(QAction* action) { currentAction_ = action; }
  QAction* CurrentAction() const { return currentAction_; }
  bool MenuShown() const { return menuShown_; }

  // Entries in the order Up and Down walk them: top-level entries that are
  // no separators, a submenu's entries in place of its own entry.
  QList<QAction*> SteppableActions() const;

  void showPopup() override;

 signals:
  void menuExpanded();
  void menuCollapsed();
  void movetoItem(QAction* action);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // A click that closes the menu would otherwise open it again at once.
  static constexpr int kReopenDelayMs = 50;

  QMenu* menu_ = nullptr;
  QAction* currentAction_ = nullptr;
  bool menuShown_ = false;
  // Clock-service milliseconds; the menu opens only after this deadline.
  int64_t reopenTime_ = std::numeric_limits<int64_t>::min();
};
