// The prompt service: every message box and file or folder chooser of the
// window code goes through it, so widget tests answer from a script and
// never enter a modal loop. The real service is QMessageBox and QFileDialog.
// GUI thread.
#pragma once

#include <QFileDialog>
#include <QMessageBox>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVector>

class QWidget;

struct MessageRequest {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString title;
  QString text;
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
  QWidget* parent = nullptr;
  // Plain for texts holding names from files, which must not read as markup.
  Qt::TextFormat textFormat = Qt::AutoText;
};

// A box whose buttons have texts of their own.
struct ChoiceButton {
  QString text;
  QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
};

struct ChoiceRequest {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString title;
  QString text;
  QVector<ChoiceButton> buttons;  // in the order added
  QString buttonStyleSheet;       // given to every button
  QWidget* parent = nullptr;
  // Plain for texts holding names from files, which must not read as markup.
  Qt::TextFormat textFormat = Qt::AutoText;
};

// A pop-up menu of plain entries at a screen position.
struct MenuRequest {
  QStringList entries;  // top to bottom; an empty text is a separator
  QPoint screenPos;
  QWidget* parent = nullptr;
};

enum class FileChooserKind { kOpenFile, kOpenFiles, kSaveFile, kFolder };

struct FileRequest {
  FileChooserKind kind = FileChooserKind::kOpenFile;
  QWidget* parent = nullptr;
  QString caption;
  QString folder;  // where the chooser starts; for a save, may name the file
  QString filter;  // "Images (*.jpg *.tif)"; unused for folders
  QFileDialog::Options options;
};

class IPromptService {
 public:
  virtual ~IPromptService() = default;

  // The button the user chose; the escape button when the box was closed.
  virtual QMessageBox::StandardButton ShowMessage(const MessageRequest& request) = 0;
  // The chosen paths: one for a single file or a folder, empty when cancelled.
  virtual QStringList ChooseFiles(const FileRequest& request) = 0;
  // The index of the clicked button. Escape or the close button answer the
  // reject-role button, -1 when there is none; this default answers -1.
  virtual int ShowChoice(const ChoiceRequest& request);
  // The index in request.entries of the chosen entry; -1 when the menu was
  // closed without a choice. This default answers -1.
  virtual int ShowMenu(const MenuRequest& request);
};

// The process-wide service; the real dialogs unless a test installed another.
IPromptService& CurrentPrompts();
// Installs service (not owned); null returns to the real dialogs.
// Answers the one installed before (null for the real one).
IPromptService* SetCurrentPrompts(IPromptService* service);

// Shorthands over CurrentPrompts().
QMessageBox::StandardButton PromptMessage(
    QMessageBox::Icon icon, const QString& title, const QString& text,
    QMessageBox::StandardButtons buttons = QMessageBox::Ok,
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton, QWidget* parent = nullptr);
// The same for a text holding names or paths from files: never read as markup.
QMessageBox::StandardButton PromptPlainMessage(
    QMessageBox::Icon icon, const QString& title, const QString& text,
    QMessageBox::StandardButtons buttons = QMessageBox::Ok,
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton, QWidget* parent = nullptr);
// The clicked button's index in request.buttons.
int PromptChoice(const ChoiceRequest& request);
// The chosen entry's index in request.entries; -1 for none.
int PromptMenu(const MenuRequest& request);
// Empty when cancelled.
QString PromptOpenFile(QWidget* parent, const QString& caption, const QString& folder,
                       const QString& filter);
QStringList PromptOpenFiles(QWidget* parent, const QString& caption, const QString& folder,
                            const QString& filter);
QString PromptSaveFile(QWidget* parent, const QString& caption, const QString& folder,
                       const QString& filter);
QString PromptFolder(QWidget* parent, const QString& caption, const QString& folder);
