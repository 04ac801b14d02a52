// The one-time question whether the user takes part in the usage reports:
// a page of text in the user's language over "Accept" and "Decline". It
// has no close button and ignores Escape and the Close key, so the user
// has to choose; a close by the platform counts as a decline.
//
// The dialog only asks. The caller runs it (through the modal dialog
// runner, so tests answer it without a modal loop) and stores the answer.
// GUI thread.
#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;

// The consent page for the first of languages (in order, any spelling:
// "ja-JP", "en_US") that has one, its lines joined without separators;
// empty when none has.
QString ConsentPageFor(const QStringList& languages);

class ConsentDialog : public QDialog {
  Q_OBJECT

 public:
  // Shows the page for languages, by default the system's interface
  // languages in order (English for a locale that names none, "C").
  explicit ConsentDialog(QWidget* parent, const QStringList& languages = DefaultLanguages());

  static QStringList DefaultLanguages();

  QLabel* Page() const { return page_; }
  QPushButton* AcceptButton() const { return acceptButton_; }
  QPushButton* DeclineButton() const { return declineButton_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void OpenLink(const QString& link);

  QLabel* page_ = nullptr;
  QPushButton* acceptButton_ = nullptr;
  QPushButton* declineButton_ = nullptr;
};
