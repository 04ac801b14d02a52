/*
 * Runs the preset import and shows its HTML account. The short RunPresetImport() finds a filter
 * and the product folder and passes them to the longer one, which does the import under a wait
 * cursor, adds to the usage counter and opens the result window if there is text to show. The
 * return value tells whether presets were written, not whether a window appeared.
 */
#include "ui/preferences/preset_import_window.h"

#include <QApplication>
#include <QPushButton>
#include <QTextEdit>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>

#include "app/base/usage_maps.h"
#include "filter/filter.h"
#include "filter/general_filter.h"
#include "filter/preset_import.h"
#include "params/data_folders.h"
#include "params/settings_keys.h"
#include "ui/window/modal_dialog_runner.h"

namespace {

constexpr int kResultMinimumWidth = 450;
// The account's field at most this high at first; a longer one scrolls.
constexpr int kResultMaximumHeight = 560;

// Restores the cursor however the import ends.
class WaitCursor {
 public:
  // Override cursors form a stack in Qt, so each push here needs exactly one pop in the
  // destructor; a copy of the object would pop twice.
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

PresetImportResultWindow::PresetImportResultWindow(const QString& html, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setWindowTitle(ProductConstants::ProductName());
  auto* layout = new QVBoxLayout(this);
  auto* ok = new QPushButton(tr("OK"), this);
  ok->setObjectName(QStringLiteral("OKButton"));
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(ok, 0, Qt::AlignRight);
  auto* text = new QTextEdit(this);
  text->setReadOnly(true);
  text->setMinimumWidth(kResultMinimumWidth);
  text->setHtml(html);
  layout->addWidget(text);

  // High enough for a short account to read without scrolling.
  text->document()->setTextWidth(kResultMinimumWidth - 2 * text->frameWidth());
  // With a frame of 1 pixel the text is wrapped at 448; a document 200.3 high then wants 201 + 2 +
  // 2 = 205 pixels.
  const int wanted = int(std::ceil(text->document()->size().height())) + 2 * text->frameWidth() + 2;
  // What the layout needs besides the text field: margins, spacing and the button. Adding the
  // wanted text height to it gives the window height.
  const int others = layout->sizeHint().height() - text->sizeHint().height();
  resize(sizeHint().width(), others + std::min(wanted, kResultMaximumHeight));
}

bool RunPresetImport(QWidget* parent, const Filter& filter, const QString& productFolder) {
  PresetImportResult result;
  {
    // The inner block restores the normal cursor before the result window opens and waits for the
    // user.
    WaitCursor cursor;
    result = ImportAllPreviousVersionPresets(filter, productFolder);
  }
  UsageCounters()[QStringLiteral("ImportedSettings")] += result.fullPresetsProcessed;
  if (!result.html.isEmpty()) {
    PresetImportResultWindow window(result.html, parent);
    CurrentModalDialogRunner().Run(window);
  }
  return result.wroteAny;
}

bool RunPresetImport(QWidget* parent) {
  // The shared pointer keeps the filter alive for the whole run, including the time the result
  // window is open.
  std::shared_ptr<Filter> filter;
  if (GeneralFilter* general = GeneralFilter::Instance()) filter = general->GetFilter();
  // Without the window's filter (a run on its own) the painting filter serves.
  if (!filter) filter = CreateFilter(0);
  if (!filter) return false;
  return RunPresetImport(parent, *filter, UserDataFolder());
}
