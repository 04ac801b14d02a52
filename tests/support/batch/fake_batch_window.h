// The filter window as the batch parts see it: the batch entries kept per
// image ID with the real window's rules (a store to an ID without an entry
// is ignored; only CreateEntry makes one), counted, and the preview-done
// flag of IFilterWindow set by hand.
#pragma once

#include <QMap>

#include "app/base/filter_window_interface.h"

class FakeBatchWindow : public IFilterWindow {
  Q_OBJECT

 public:
  using IFilterWindow::IFilterWindow;

  void PrepareFilterWindow() override {}

  BatchImageEntry GetImageEntry(int imageId) const override;
  void SetImageEntry(int imageId, const BatchImageEntry& entry) override;

  // A default entry for imageId, as the window makes for an added image.
  void CreateEntry(int imageId) { entries_.insert(imageId, BatchImageEntry()); }
  void RemoveEntry(int imageId) { entries_.remove(imageId); }
  bool HasEntry(int imageId) const { return entries_.contains(imageId); }
  int EntryStores() const { return entryStores_; }

 public slots:
  void showFileOpen() override {}

 private:
  QMap<int, BatchImageEntry> entries_;
  int entryStores_ = 0;
};
