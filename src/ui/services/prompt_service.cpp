/*
 * Turns request structs into modal Qt dialogs and hands the user's answer back as a button, an
 * index or a list of paths. The free Prompt functions build or forward a request and send it to
 * CurrentPrompts(), which picks the installed service or, while the atomic pointer is null, the
 * one DialogPrompts object. File choosers share one path through Choose, and the single-path
 * shorthands unwrap its list with FirstOf. Calls into the dialogs block until the user has
 * answered.
 */
#include "ui/services/prompt_service.h"

#include <QMenu>
#include <QPushButton>
#include <atomic>

namespace {

class DialogPrompts : public IPromptService {
 public:
  QMessageBox::StandardButton ShowMessage(const MessageRequest& request) override {
    QMessageBox box(request.icon, request.title, request.text, request.buttons, request.parent);
    // NoButton leaves the choice of the default to QMessageBox.
    if (request.defaultButton != QMessageBox::NoButton) box.setDefaultButton(request.defaultButton);
    box.setTextFormat(request.textFormat);
    // With standard buttons only, exec returns the value of the clicked button, so the cast is
    // enough here, unlike in ShowChoice.
    return QMessageBox::StandardButton(box.exec());
  }

  // Collects the added buttons in request order and looks the clicked one up by pointer, so the
  // position in the list is the answer. A clicked button that is not in the list, or none at all,
  // gives -1 from indexOf.
  int ShowChoice(const ChoiceRequest& request) override {
    QMessageBox box(request.icon, request.title, request.text, QMessageBox::NoButton,
                    request.parent);
    box.setTextFormat(request.textFormat);
    QVector<QAbstractButton*> added;
    for (const ChoiceButton& button : request.buttons) {
      QPushButton* pushButton = box.addButton(button.text, button.role);
      pushButton->setStyleSheet(request.buttonStyleSheet);
      added << pushButton;
    }
    // exec's number is not the button's for boxes with buttons of their own.
    box.exec();
    return int(added.indexOf(box.clickedButton()));
  }

  int ShowMenu(const MenuRequest& request) override {
    // On the stack: one menu per call, gone when it closes.
    QMenu menu(request.parent);
    // Separators are stored too, so that positions here match those in request.entries: with the
    // entries "Open", an empty text and "Close", choosing "Close" answers 2, not 1.
    QVector<QAction*> actions;
    for (const QString& entry : request.entries) {
      if (entry.isEmpty())
        actions << menu.addSeparator();
      else
        actions << menu.addAction(entry);
    }
    QAction* chosen = menu.exec(request.screenPos);
    // exec answers null when the menu closes without a choice.
    return chosen ? int(actions.indexOf(chosen)) : -1;
  }

  // The chooser calls for one file or folder answer an empty path on cancel, which NonEmpty turns
  // into an empty list; the call for several files already answers a list. Callers can therefore
  // test for cancel the same way for each kind.
  QStringList ChooseFiles(const FileRequest& request) override {
    switch (request.kind) {
      case FileChooserKind::kOpenFile:
        return NonEmpty(QFileDialog::getOpenFileName(request.parent, request.caption,
                                                     request.folder, request.filter, nullptr,
                                                     request.options));
      case FileChooserKind::kOpenFiles:
        return QFileDialog::getOpenFileNames(request.parent, request.caption, request.folder,
                                             request.filter, nullptr, request.options);
      case FileChooserKind::kSaveFile:
        return NonEmpty(QFileDialog::getSaveFileName(request.parent, request.caption,
                                                     request.folder, request.filter, nullptr,
                                                     request.options));
      // ShowDirsOnly is added to the caller's options because passing options replaces Qt's
      // default, which holds that flag. The request's filter plays no part here.
      case FileChooserKind::kFolder:
        return NonEmpty(QFileDialog::getExistingDirectory(
            request.parent, request.caption, request.folder,
            request.options | QFileDialog::ShowDirsOnly));
    }
    // Reached only when kind holds a value outside the four enumerators.
    return {};
  }

 private:
  static QStringList NonEmpty(const QString& path) {
    return path.isEmpty() ? QStringList() : QStringList{path};
  }
};

// Built on first use, so no widget code runs during static initialisation.
DialogPrompts& TheDialogPrompts() {
  static DialogPrompts service;
  return service;
}

// The acquire load in CurrentPrompts pairs with the exchange in SetCurrentPrompts: whoever sees
// the new pointer also sees the object as it was before it was installed.
std::atomic<IPromptService*> installedService{nullptr};

QString FirstOf(const QStringList& paths) { return paths.isEmpty() ? QString() : paths.first(); }

// Leaves request.options at its default, so a caller that needs dialog options must fill a
// FileRequest and call ChooseFiles itself.
QStringList Choose(FileChooserKind kind, QWidget* parent, const QString& caption,
                   const QString& folder, const QString& filter) {
  FileRequest request;
  request.kind = kind;
  request.parent = parent;
  request.caption = caption;
  request.folder = folder;
  request.filter = filter;
  return CurrentPrompts().ChooseFiles(request);
}

}  // namespace

// The defaults of ShowChoice and ShowMenu let a service implement just the two pure virtual calls;
// -1 reads as "nothing chosen", so callers must check it before using it as an index.
int IPromptService::ShowChoice(const ChoiceRequest&) { return -1; }

int IPromptService::ShowMenu(const MenuRequest&) { return -1; }

IPromptService& CurrentPrompts() {
  IPromptService* service = installedService.load(std::memory_order_acquire);
  return service ? *service : TheDialogPrompts();
}

IPromptService* SetCurrentPrompts(IPromptService* service) {
  return installedService.exchange(service, std::memory_order_acq_rel);
}

QMessageBox::StandardButton PromptMessage(QMessageBox::Icon icon, const QString& title,
                                          const QString& text,
                                          QMessageBox::StandardButtons buttons,
                                          QMessageBox::StandardButton defaultButton,
                                          QWidget* parent) {
  // The values fill MessageRequest in the order its fields are declared, so reordering the struct
  // changes their meaning here. The text format is not given and stays AutoText.
  return CurrentPrompts().ShowMessage({icon, title, text, buttons, defaultButton, parent});
}

QMessageBox::StandardButton PromptPlainMessage(QMessageBox::Icon icon, const QString& title,
                                               const QString& text,
                                               QMessageBox::StandardButtons buttons,
                                               QMessageBox::StandardButton defaultButton,
                                               QWidget* parent) {
  MessageRequest request{icon, title, text, buttons, defaultButton, parent};
  // Set before the request is sent, so a file name such as "<b>x</b>" shows its characters instead
  // of turning bold.
  request.textFormat = Qt::PlainText;
  return CurrentPrompts().ShowMessage(request);
}

int PromptChoice(const ChoiceRequest& request) { return CurrentPrompts().ShowChoice(request); }

int PromptMenu(const MenuRequest& request) { return CurrentPrompts().ShowMenu(request); }

QString PromptOpenFile(QWidget* parent, const QString& caption, const QString& folder,
                       const QString& filter) {
  return FirstOf(Choose(FileChooserKind::kOpenFile, parent, caption, folder, filter));
}

QStringList PromptOpenFiles(QWidget* parent, const QString& caption, const QString& folder,
                            const QString& filter) {
  return Choose(FileChooserKind::kOpenFiles, parent, caption, folder, filter);
}

QString PromptSaveFile(QWidget* parent, const QString& caption, const QString& folder,
                       const QString& filter) {
  return FirstOf(Choose(FileChooserKind::kSaveFile, parent, caption, folder, filter));
}

QString PromptFolder(QWidget* parent, const QString& caption, const QString& folder) {
  return FirstOf(Choose(FileChooserKind::kFolder, parent, caption, folder, QString()));
}
