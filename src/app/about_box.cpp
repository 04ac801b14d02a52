/*
 * Builds a frameless dialog from a column of clickable labels and supplies the credits and legal
 * text shown in it. Each label is wired to the dialog's accept when it is created, while clicks on
 * the bare background go through the dialog's own mouse handlers; both remember a left press and
 * act on the release. The library's resources have to be registered before a ":/" path is read, so
 * the constructor and the credits reader each see to that first.
 */
#include "app/about_box.h"

#include <QFile>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPixmap>
#include <QVBoxLayout>

#include "app/unsaved_changes.h"
#include "params/settings_keys.h"

// Resources of a static library must be registered by name, once.
static void RegisterShellDialogResources() { Q_INIT_RESOURCE(shell_dialogs); }

static void InitShellDialogResources() {
  // The static's initialiser runs once, on the first call; the comma expression turns the void
  // call into a value to store.
  static const bool registered = (RegisterShellDialogResources(), true);
  (void)registered;
}

namespace {

// Hands the label back so that creating, connecting and storing it fit in one expression.
AboutBoxLabel* AddClosingLabel(AboutBox* box, AboutBoxLabel* label) {
  QObject::connect(label, &AboutBoxLabel::clicked, box, &QDialog::accept);
  return label;
}

}  // namespace

AboutBoxLabel::AboutBoxLabel(QWidget* parent) : QLabel(parent) {}

AboutBoxLabel::AboutBoxLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

// The base handler is not called, so the event stays accepted and does not travel on to the dialog
// beneath.
void AboutBoxLabel::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) pressed_ = true;
}

void AboutBoxLabel::mouseReleaseEvent(QMouseEvent* event) {
  // A right-button release between a left press and its release leaves pressed_ set, so the click
  // still counts.
  if (event->button() != Qt::LeftButton || !pressed_) return;
  pressed_ = false;
  emit clicked();
}

AboutBox::AboutBox(QWidget* parent) : QDialog(parent, Qt::Window | Qt::FramelessWindowHint) {
  InitShellDialogResources();
  setStyleSheet(QStringLiteral("QLabel { padding: 0 0 0 0; }"));
  setObjectName(QStringLiteral("AboutBox"));

  productLogo_ = AddClosingLabel(this, new AboutBoxLabel(this));
  productLogo_->setObjectName(QStringLiteral("ProductLogo"));
  productLogo_->setAlignment(Qt::AlignHCenter);
  productLogo_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  productLogo_->setPixmap(QPixmap(QStringLiteral(":/product_logo.png")));

  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(2);
  layout->addWidget(productLogo_, 0, Qt::AlignHCenter);
  layout->addSpacing(20);

  const QString version = tr("Product Version: <b>") + GetProductVersion() + tr(" x64") +
                          tr(" Release") + QStringLiteral("</b>");
  auto* versionLabel = AddClosingLabel(this, new AboutBoxLabel(version, this));
  versionLabel->setObjectName(QStringLiteral("VersionLabel"));
  versionLabel->setTextFormat(Qt::RichText);
  layout->addWidget(versionLabel);

  auto* toolkitLabel = AddClosingLabel(
      this, new AboutBoxLabel(tr("Qt Version: <b>%1</b>").arg(QLatin1String(qVersion())), this));
  toolkitLabel->setObjectName(QStringLiteral("ToolkitLabel"));
  toolkitLabel->setTextFormat(Qt::RichText);
  layout->addWidget(toolkitLabel);

  auto* credits = AddClosingLabel(this, new AboutBoxLabel(AboutBoxCredits(), this));
  credits->setObjectName(QStringLiteral("CreditsLabel"));
  credits->setAlignment(Qt::AlignHCenter);
  layout->addWidget(credits);

  companyLogo_ = AddClosingLabel(this, new AboutBoxLabel(this));
  companyLogo_->setObjectName(QStringLiteral("CompanyLogo"));
  companyLogo_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  if (QFile::exists(QStringLiteral(":/company_logo.png")))
    companyLogo_->setPixmap(QPixmap(QStringLiteral(":/company_logo.png")));

  auto* notice = AddClosingLabel(this, new AboutBoxLabel(ProductConstants::LegalNotice(), this));
  notice->setObjectName(QStringLiteral("NoticeLabel"));
  notice->setWordWrap(true);
  notice->setMargin(20);

  auto* row = new QHBoxLayout;
  row->setSpacing(2);
  row->addWidget(companyLogo_);
  row->addWidget(notice, 0, Qt::AlignBottom);
  layout->addLayout(row);

  // Keeps the dialog at its layout's size hint, so it follows its contents and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  setSizeGripEnabled(false);
}

void AboutBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) pressed_ = true;
}

void AboutBox::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) return;
  pressed_ = false;
  accept();
}

QString CreditsFromBytes(const QByteArray& bytes) {
  // indexOf gives -1 when there is no zero byte, and then all bytes are used; "ab\0cd" yields
  // "ab", and a leading zero yields an empty text.
  const int end = bytes.indexOf('\0');
  return QString::fromLatin1(end < 0 ? bytes : bytes.left(end));
}

QString AboutBoxCredits() {
  InitShellDialogResources();
  // The first file that opens wins, even an empty one; the built-in text is tried only when the
  // first cannot be opened.
  for (const char* path : {"AppData:AboutBox/Credits.txt", ":/credits.txt"}) {
    QFile file{QLatin1String(path)};
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) return CreditsFromBytes(file.readAll());
  }
  return QString();
}

namespace ProductConstants {

QString LegalNotice() {
  const QString rights = QStringLiteral("\u00a9 2026 %1").arg(CompanyName());
  // One arg call fills all the places in a single pass, so a percent sign followed by a digit
  // inside a name is not replaced again.
  return QObject::tr("%1. All rights reserved. %3 and the %3 logo are trademarks of %2.")
      .arg(rights, CompanyName(), ProductName());
}

}  // namespace ProductConstants
