// The preset-details dialog ("Preset Properties") as the store runs it: the
// store hands in the texts and the user categories and reads back what was
// chosen, so tests script the dialog and the store needs no widgets. The
// window code installs the real dialog; until then every run is rejected.
// GUI thread.
#pragma once

#include <QString>
#include <QStringList>

#include "params/parameter_map.h"

class QWidget;

struct SettingDetailsRequest {
  QWidget* parent = nullptr;  // the main window
  QString name;
  QString category;
  QStringList categories;  // the user categories, offered under "Existing"
  QString description;
  bool force = false;  // for the options the dialog loads from the map
  QString title;       // empty: the dialog's own title
};

struct SettingDetailsAnswer {
  // Which of the category choices is selected: "Existing", "New" or neither.
  enum class Category { kNone, kExisting, kNew };
  Category choice = Category::kNone;
  QString existingCategory;  // the list's current text
  QString newCategory;       // the new-category field
  QString name;              // the name field, as typed
  QString description;       // the description's plain text, as typed
};

class ISettingDetailsDialog {
 public:
  virtual ~ISettingDetailsDialog() = default;
  // Runs the dialog modally; true when accepted, with *answer filled. The
  // dialog loads its options from parameters (with request.force) before
  // the run and stores them back only when accepted.
  virtual bool Run(const SettingDetailsRequest& request, ParameterMap& parameters,
                   SettingDetailsAnswer* answer) = 0;
};

// The installed dialog; one that rejects every run by default.
ISettingDetailsDialog& CurrentSettingDetailsDialog();
// Installs dialog (not owned); null returns to the default. Answers the one
// installed before (null for the default).
ISettingDetailsDialog* SetCurrentSettingDetailsDialog(ISettingDetailsDialog* dialog);
