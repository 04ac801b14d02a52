// The import of the previous major version's presets as the preferences
// dialog's "Import" button and the first start run it: the whole import with
// the wait cursor, then the HTML account in a window of its own. The import
// itself is filter/preset_import.h, which needs no widgets.
#pragma once

#include <QDialog>
#include <QString>

class Filter;
class QWidget;

// The account of one run: "OK" (object name "OKButton") over a read-only
// rich-text field at least 450 pixels wide; titled with the product name,
// with only a close button in its title bar.
class PresetImportResultWindow : public QDialog {
  Q_OBJECT

 public:
  PresetImportResultWindow(const QString& html, QWidget* parent = nullptr);
};

// One complete run over the process-wide filter's folder and layer names
// into the user folder's product folder; sets "User Settings Imported" and
// counts "ImportedSettings". Shows the result window modally (through the
// modal dialog runner) when there is anything to report. True when at least
// one preset was written: the caller then emits newUserSettingsAdded.
bool RunPresetImport(QWidget* parent);
// The same with the filter and product folder given.
bool RunPresetImport(QWidget* parent, const Filter& filter, const QString& productFolder);
