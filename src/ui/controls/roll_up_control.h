// KWRollUpControl: the collapsible, titled panel in which the effect window
// groups the controls of one topic. The title row holds an arrow, the title,
// an indicator, an empty clickable stretch and a tool bar for extra title
// widgets; clicking the arrow, the title or the stretch rolls the body up or
// down.
//
// The open state lives in the settings store, not in the panel: group
// "FilterDialog", key "<product>::<title>::visible" with the translated
// title, written only on a toggle; panels with the same title share it.
// Toggles count "<name> RollUp hidden"/"shown" in UsageCounters() and a new
// panel sets "<name> RollUp state" to "On" or "Off" in UsageUIState().
//
// The body (and the line shown while closed) carry the frame object name,
// the body's inner widget that name + "Widget": the style sheet's handles.
// GUI thread only.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QWidget>

class QFrame;
class QLabel;
class QLayout;
class QToolBar;
class QToolButton;
class QVBoxLayout;

class KWRollUpControl : public QWidget {
  Q_OBJECT

 public:
  // name is the untranslated title the usage report knows the panel by;
  // titleSize the title font's pixel size. A panel that is not collapsible
  // has no arrow and its body never hides. initiallyOpen holds until the
  // first toggle is stored.
  KWRollUpControl(const QString& title, const QString& name, int titleSize, bool collapsible,
                  QWidget* parent, bool rightAligned, bool initiallyOpen);
  KWRollUpControl(const QString& title, const QString& name, int titleSize, bool collapsible,
                  QWidget* parent, bool rightAligned, bool initiallyOpen,
                  const QString& frameObjectName);

  // Appends to the body, then applies the stored state, so a panel stored
  // closed stays closed however its contents grow.
  void AddWidget(QWidget* widget);
  void AddCenteredWidget(QWidget* widget);
  void AddTitleWidget(QWidget* widget);
  // The frame that rolls up; the pane scrolls it into view when it opens.
  QFrame* Body() const { return body_; }

  // Grey restores the title's look exactly when greying ends.
  void SetTitleGrayed(bool grey);

  void SetIndicatorPixmap(const QPixmap& pixmap);
  void ShowIndicator(bool show);
  void SetIndicatorToolTip(const QString& toolTip);

  // The stored state, else the initial one.
  bool SavedOpenState();
  void ApplyOpenState(bool open);

 public slots:
  // Flips the stored state, counts it and reports it; the body of a panel
  // that is not collapsible stays shown.
  void ShowHideChildren();

 signals:
  void VisibilityToggled(bool visible, KWRollUpControl* control);

 private:
  static QString MakeSettingsKey(const QString& title);
  void BuildUi(const QString& title, int titleSize, bool collapsible);

  QToolButton* arrowButton_ = nullptr;
  QIcon openIcon_;
  QIcon closedIcon_;
  QString settingsKey_;
  QToolBar* titleToolBar_ = nullptr;
  QFrame* body_ = nullptr;
  QFrame* closedLine_ = nullptr;
  QVBoxLayout* bodyLayout_ = nullptr;
  bool rightAligned_;
  bool initiallyOpen_;
  QString frameObjectName_;
  QString name_;
  QToolButton* titleButton_ = nullptr;
  QString keptTitleStyleSheet_;
  bool titleGrayed_ = false;
  int titleSize_ = 0;
  QLabel* indicatorLabel_ = nullptr;
  QPixmap indicatorPixmap_;
};

// The framed body of a roll-up panel for widgets outside one: a frame named
// name holding a widget named name + "Widget" with 3 px margins, whose
// layout is the given one (its own margins set to 0). No parent; the caller
// places it.
QFrame* CreateControlFrame(const QString& name, QLayout* layout);
