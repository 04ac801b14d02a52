#include "ui/preferences/consent_dialog.h"

#include <QCoreApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QShortcut>
#include <QTextStream>
#include <QUrl>
#include <QVBoxLayout>

#include "params/ui_language.h"
#include "ui/services/url_opener.h"

// Resources of a static library must be registered by name, once.
static void RegisterConsentPages() { Q_INIT_RESOURCE(consent_pages); }

namespace {

constexpr int kDialogWidth = 400;
constexpr int kDialogHeight = 300;

void InitConsentPages() {
  static const bool registered = (RegisterConsentPages(), true);
  (void)registered;
}

// The page's lines joined without separators; null when it does not open.
QString ReadPage(const QString& resource) {
  QFile file(resource);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return QString();
  QTextStream stream(&file);
  // The Japanese page starts with a byte-order mark, which must not show.
  stream.setCodec("UTF-8");
  stream.setAutoDetectUnicode(true);
  QString text(QLatin1String(""));
  QString line;
  while (stream.readLineInto(&line)) text += line;
  return text;
}

}  // namespace

QString ConsentPageFor(const QStringList& languages) {
  InitConsentPages();
  for (const QString& language : languages) {
    const QString page = ReadPage(QStringLiteral(":/analyticsDisclaimer_%1.htm")
                                      .arg(NormalizeLanguageCode(language)));
    if (!page.isNull()) return page;
  }
  return QString();
}

QStringList ConsentDialog::DefaultLanguages() {
  QStringList languages = QLocale().uiLanguages();
  // The C locale names no language; the program's own texts are English.
  for (QString& language : languages)
    if (language == QLatin1String("C") || language == QLatin1String("POSIX")) language = QStringLiteral("en-us");
  return languages;
}

ConsentDialog::ConsentDialog(QWidget* parent, const QStringList& languages)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("ConsentDialog"));
  setFixedSize(kDialogWidth, kDialogHeight);

  page_ = new QLabel(this);
  page_->setWordWrap(true);
  // The heading at the top, not floating in the middle of the box.
  page_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  page_->setTextFormat(Qt::RichText);
  page_->setTextInteractionFlags(Qt::TextBrowserInteraction);
  // Links go through the URL opener, like every link of the program.
  page_->setOpenExternalLinks(false);
  page_->setText(ConsentPageFor(languages));
  connect(page_, &QLabel::linkActivated, this, &ConsentDialog::OpenLink);

  acceptButton_ = new QPushButton(QCoreApplication::translate("FilterWindow", "Accept"), this);
  declineButton_ = new QPushButton(QCoreApplication::translate("FilterWindow", "Decline"), this);
  connect(acceptButton_, &QPushButton::clicked, this, &QDialog::accept);
  connect(declineButton_, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(acceptButton_);
  buttons->addWidget(declineButton_);
  auto* column = new QVBoxLayout(this);
  column->addWidget(page_);
  column->addLayout(buttons);

  // Neither key may close the dialog: the user has to choose.
  for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(QKeySequence::Close)}) {
    auto* shortcut = new QShortcut(keys, this);
    connect(shortcut, &QShortcut::activated, this, qOverload<>(&QWidget::update));
  }
}

void ConsentDialog::keyPressEvent(QKeyEvent* event) {
  // QDialog would reject on Escape when no shortcut took the key first.
  if (event->key() == Qt::Key_Escape || event->matches(QKeySequence::Close)) {
    event->accept();
    update();
    return;
  }
  QDialog::keyPressEvent(event);
}

void ConsentDialog::OpenLink(const QString& link) {
  const QUrl url(link);
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) OpenUrl(url);
}
