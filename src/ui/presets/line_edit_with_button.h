// The preset browser's search field: a line edit with a borderless tool
// button inside its right edge, a magnifier while the field is empty and a
// clear button, which empties it, while it holds text. The field's right
// padding keeps the text clear of the button.
#pragma once

#include <QLineEdit>

class QToolButton;

class LineEditWithButton : public QLineEdit {
  Q_OBJECT

 public:
  explicit LineEditWithButton(QWidget* parent = nullptr);

  QToolButton* ClearButton() const { return clearButton; }

 protected:
  // Keeps the button inside the right edge, centred vertically.
  void resizeEvent(QResizeEvent* event) override;

 private slots:
  void updateCloseButton(const QString& text);

 private:
  QToolButton* clearButton = nullptr;
};
