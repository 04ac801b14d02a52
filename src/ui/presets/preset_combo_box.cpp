/*
 * Stands a menu in for the combo's own list and reports what happens to it by signals. SetMenu
 * must run first: it installs the filter through which eventFilter learns that the menu has
 * hidden, which sets the deadline showPopup tests. Key presses look up the current action among
 * the steppable entries and emit the neighbour. The current action stays as it is until a caller
 * sets another.
 */
#include "ui/presets/preset_combo_box.h"

#include <QAction>
#include <QEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QTextDocument>
#include <QToolTip>
#include <QWidgetAction>

#include "ui/services/clock.h"

PresetComboBox::PresetComboBox(QWidget* parent) : QComboBox(parent) {}

void PresetComboBox::SetMenu(QMenu* menu) {
  menu_ = menu;
  if (!menu_) return;
  // Installing a filter twice keeps one, so every rebuild may do this.
  menu_->installEventFilter(this);
  // The search is recursive but covers only submenus that exist now, so one added later needs
  // another call.
  for (QMenu* submenu : menu_->findChildren<QMenu*>()) submenu->installEventFilter(this);
}

QList<QAction*> PresetComboBox::SteppableActions() const {
  QList<QAction*> entries;
  if (!menu_) return entries;
  for (QAction* action : menu_->actions()) {
    // Separators and headings are not entries.
    if (action->isSeparator() || qobject_cast<QWidgetAction*>(action)) continue;
    // Top-level A, a submenu holding B and C, then D give A, B, C, D.
    if (QMenu* submenu = action->menu()) {
      for (QAction* inner : submenu->actions()) {
        if (!inner->isSeparator() && !inner->menu()) entries.append(inner);
      }
    } else {
      entries.append(action);
    }
  }
  return entries;
}

void PresetComboBox::showPopup() {
  // The comparison is strict: a menu hidden at 1000 sets 1050, so a click at 1050 is refused and
  // one at 1051 opens it.
  if (menu_ && !menuShown_ && CurrentClock().ElapsedMs() > reopenTime_) {
    menu_->popup(mapToGlobal(QPoint(0, height())));
    emit menuExpanded();
    menuShown_ = true;
    return;
  }
  // Also reached without a menu or before the deadline, so a collapse may come with no expansion
  // before it.
  emit menuCollapsed();
  menuShown_ = false;
}

void PresetComboBox::keyPressEvent(QKeyEvent* event) {
  // Consumed either way: the combo's own keys would open its list or pick
  // an item by its initial.
  event->accept();
  const int key = event->key();
  if ((key != Qt::Key_Up && key != Qt::Key_Down) || !currentAction_) return;
  const QList<QAction*> entries = SteppableActions();
  const int at = entries.indexOf(currentAction_);
  if (at < 0) return;
  const int next = key == Qt::Key_Down ? at + 1 : at - 1;
  // The ends do not wrap: with three entries, Down at index 2 gives 3 and emits nothing.
  if (next < 0 || next >= entries.size()) return;
  emit movetoItem(entries[next]);
}

void PresetComboBox::paintEvent(QPaintEvent* event) {
  QComboBox::paintEvent(event);
  if (!hasFocus()) return;
  QStylePainter painter(this);
  QStyleOptionFocusRect option;
  option.initFrom(this);
  option.rect = rect().adjusted(2, 2, -2, -2);
  option.palette = palette();
  option.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
  painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}

bool PresetComboBox::eventFilter(QObject* watched, QEvent* event) {
  // A submenu hiding does not count, as the top menu may still be open.
  if (event->type() == QEvent::Hide && watched == menu_) {
    reopenTime_ = CurrentClock().ElapsedMs() + kReopenDelayMs;
    menuShown_ = false;
    emit menuCollapsed();
    return false;
  }
  if (event->type() == QEvent::ToolTip) {
    auto* menu = qobject_cast<QMenu*>(watched);
    auto* help = static_cast<QHelpEvent*>(event);
    QAction* action = menu ? menu->actionAt(help->pos()) : nullptr;
    if (action) {
      // Descriptions come from preset files: shown as written, never as markup.
      // Without a tooltip of its own an action answers its text.
      const QString tip = action->toolTip();
      const bool own = !tip.isEmpty() && tip != action->iconText();
      QToolTip::showText(help->globalPos(),
                         own ? Qt::convertFromPlainText(tip, Qt::WhiteSpaceNormal) : QString(), menu);
      // Ends the event here, so the menu's own tooltip handling does not run.
      return true;
    }
  }
  return QComboBox::eventFilter(watched, event);
}
