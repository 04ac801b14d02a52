// DisclosureLayout: a preset row over a body of controls. Each widget of
// the body records whether it stays visible while the layout is closed.
// The layout starts open and the program only ever opens it: the flags are
// kept for a saved state that says closed. GUI thread only.
#pragma once

#include <QList>
#include <QVBoxLayout>

class QHBoxLayout;
class QLayout;
class QWidget;

class DisclosureLayout : public QVBoxLayout {
  Q_OBJECT

 public:
  // key: the four-character code that keys the saved open state.
  explicit DisclosureLayout(int key);

  // A new header row takes layout; the header row stacks above the body.
  void SetHeaderLayout(QLayout* layout);
  // Appends widget to the body with its shown-when-closed flag.
  void AddWidget(QWidget* widget, bool shownWhenClosed);
  // Appends a layout to the body; each widget in it is recorded with the flag.
  void AddBodyLayout(QLayout* layout, bool shownWhenClosed);
  // Sets the open state, without a signal; the program passes true only.
  void SetOpenFlag(bool open);

  int Key() const { return key_; }
  bool IsOpen() const { return open_; }
  QHBoxLayout* HeaderRow() const { return headerRow_; }
  QVBoxLayout* Body() const { return body_; }
  const QList<QWidget*>& Widgets() const { return widgets_; }
  const QList<bool>& ShownWhenClosed() const { return shownWhenClosed_; }

 public slots:
  // Opens the layout and says so.
  void OpenControlsButtonClicked();

 signals:
  void disclosureClicked(bool open);

 private:
  void Record(QWidget* widget, bool shownWhenClosed);

  int key_;
  QHBoxLayout* headerRow_ = nullptr;
  QVBoxLayout* body_ = nullptr;
  bool open_ = true;
  QList<QWidget*> widgets_;
  QList<bool> shownWhenClosed_;
};
