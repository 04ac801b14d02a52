/*
 * Builds a modal form and keeps its note within the length limit while the user types. Each edit
 * of the document first records where its insertion ended, then the limit check cuts the excess
 * there, updates the count and switches the Send button. The dialog only closes with accept or
 * reject; the caller reads the text afterwards.
 */
#include "ui/batch/beta_feedback_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>

#include "app/base/base_graphics_application.h"

BetaFeedbackDialog::BetaFeedbackDialog(QWidget* parent) : QDialog(parent) {
  setModal(true);
  setWindowTitle(tr("%1 Beta Feedback").arg(BaseGraphicsApplication::FullProductName()));

  name_ = new QLineEdit(this);
  name_->setMaxLength(kMaximumNameLength);

  feedback_ = new QPlainTextEdit(this);
  feedback_->setTabChangesFocus(true);
  feedback_->setMinimumSize(420, 200);
  charactersLeft_ = new QLabel(this);
  charactersLeft_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  auto* form = new QFormLayout;
  form->addRow(tr("Name:"), name_);
  form->addRow(tr("Feedback:"), feedback_);
  form->addRow(QString(), charactersLeft_);

  auto* buttons = new QDialogButtonBox(this);
  sendButton_ = buttons->addButton(tr("Send"), QDialogButtonBox::AcceptRole);
  buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);

  // The document emits contentsChange ahead of the edit's textChanged, so lastInsertEnd_ is
  // current when EnforceFeedbackLimit uses it.
  connect(feedback_->document(), &QTextDocument::contentsChange, this,
          &BetaFeedbackDialog::NoteChange);
  connect(feedback_, &QPlainTextEdit::textChanged, this,
          &BetaFeedbackDialog::EnforceFeedbackLimit);
  // No edit has happened yet; this shows the full 4000 and disables Send for the empty note.
  EnforceFeedbackLimit();
}

QString BetaFeedbackDialog::FeedbackText() const {
  return name_->text() + QStringLiteral("::") + feedback_->toPlainText();
}

void BetaFeedbackDialog::NoteChange(int position, int /*charsRemoved*/, int charsAdded) {
  lastInsertEnd_ = position + charsAdded;
}

void BetaFeedbackDialog::EnforceFeedbackLimit() {
  // The edit has no length limit of its own: what a paste or a keystroke
  // adds past the limit is cut from the end of what it inserted.
  QString text = feedback_->toPlainText();
  const int excess = text.size() - kMaximumFeedbackLength;
  if (excess > 0) {
    int end = std::min(lastInsertEnd_, int(text.size()));
    // With 3998 characters, pasting 5 at position 10 gives an excess of 3 and an insert end of 15,
    // so 12 to 15 is cut.
    int start = std::max(0, end - excess);
    // Never split a surrogate pair.
    if (start > 0 && text.at(start).isLowSurrogate()) --start;
    // The insertion ended too near the start to hold the whole excess, so the tail past the limit
    // goes instead.
    if (end - start < excess) {
      end = text.size();
      start = kMaximumFeedbackLength;
      if (text.at(start).isLowSurrogate()) --start;
    }
    QTextCursor cursor(feedback_->document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    // This removal re-enters through textChanged; the nested call finds the text within the limit
    // and cuts nothing.
    cursor.removeSelectedText();
    feedback_->setTextCursor(cursor);
    text = feedback_->toPlainText();
  }
  charactersLeft_->setText(tr("%1 characters left").arg(kMaximumFeedbackLength - text.size()));
  sendButton_->setEnabled(!text.trimmed().isEmpty());
}
