/*
 * Puts messages before the user in modal boxes and holds the caller until the box is closed, as
 * exec() returns only then. Both dialogs live on the stack, and the child widgets go with them.
 */
#include "ui/notify/widget_notifier.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "params/settings_keys.h"

void WidgetNotifier::Warn(const QString& title, const QString& text) {
  // QMessageBox::warning itself would guess rich text from a file name.
  QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void WidgetNotifier::ShowErrorList(const QString& text) {
  // The active window, null when the program has none, becomes the parent, so the dialog stays
  // above it.
  QDialog dialog(QApplication::activeWindow(), Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
  dialog.setModal(true);
  dialog.setWindowTitle(ProductConstants::ProductName());
  auto* layout = new QVBoxLayout(&dialog);
  auto* ok = new QPushButton(QObject::tr("OK"), &dialog);
  ok->setObjectName(QStringLiteral("OKButton"));
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  layout->addWidget(ok, 0, Qt::AlignRight);
  auto* errors = new QTextEdit(&dialog);
  errors->setReadOnly(true);
  errors->setPlainText(text);
  errors->setMinimumWidth(450);
  layout->addWidget(errors);
  dialog.exec();
}
