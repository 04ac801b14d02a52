// Small shell services several windows and the quit routine share: the
// unsaved-changes query, the font-size style sheet text and the product
// version.
#pragma once

#include <QString>

class GeneralFilter;
class IHostAdapter;

// True when any open image's parameters hold FUsC ("Unsaved Changes") true;
// false with no filter object, no host adapter or no open image. GUI thread.
bool HasUnsavedChanges(const GeneralFilter* filter);
bool HasUnsavedChanges(IHostAdapter* host);

// The product version built into the program; "?.?.?" when it has none.
QString GetProductVersion();
// versionText itself, or "?.?.?" when it is empty.
QString ProductVersionOrUnknown(const QString& versionText);
