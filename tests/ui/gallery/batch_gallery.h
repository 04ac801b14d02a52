// The batch gallery's views: each window part in its own file, built over
// the shared context, for scripts/screenshot to shoot at 1x and 2x.
#pragma once

#include <QWidget>

class FakeBatchWindow;
class InMemoryHostAdapter;

// What every view may use: the in-memory host (stand-alone kind) behind the
// process-wide filter and the fake window answered as the main window.
struct BatchGalleryContext {
  InMemoryHostAdapter* host = nullptr;
  FakeBatchWindow* window = nullptr;
};

// Each returns the top-level widget to show (owned by the caller).
QWidget* StripGalleryView(BatchGalleryContext& context);            // "strip"
QWidget* SaveGalleryView(BatchGalleryContext& context, bool overwrite);  // "save", "save-overwrite"
QWidget* NotifyGalleryView(BatchGalleryContext& context);           // "notify"
QWidget* PaneGalleryView(BatchGalleryContext& context);             // "pane"

// A stand-in for a view that is not built yet.
QWidget* PendingGalleryView(const QString& name);
