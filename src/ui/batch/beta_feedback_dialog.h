// The beta feedback dialog: the tester's name and a plain-text note. It
// sends nothing; the window puts FeedbackText into the usage report.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class BetaFeedbackDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kMaximumNameLength = 100;
  static constexpr int kMaximumFeedbackLength = 4000;

  explicit BetaFeedbackDialog(QWidget* parent = nullptr);

  // The name, "::" and the feedback, as typed.
  QString FeedbackText() const;

 private:
  void NoteChange(int position, int charsRemoved, int charsAdded);
  void EnforceFeedbackLimit();

  QLineEdit* name_ = nullptr;
  QPlainTextEdit* feedback_ = nullptr;
  QLabel* charactersLeft_ = nullptr;
  QPushButton* sendButton_ = nullptr;
  // The span the last edit inserted, where text past the limit is cut.
  int lastInsertEnd_ = 0;
};
