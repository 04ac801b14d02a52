/*
 * Asks the host adapter for each open image's parameters to tell whether changes are unsaved, and
 * supplies the version text that the session report carries.
 */
#include "app/unsaved_changes.h"

#include "filter/general_filter.h"
#include "host/host_adapter.h"
#include "params/four_char_code.h"
#include "params/parameter_map.h"

bool HasUnsavedChanges(const GeneralFilter* filter) {
  return filter != nullptr && HasUnsavedChanges(filter->GetHostAdapter());
}

bool HasUnsavedChanges(IHostAdapter* host) {
  if (host == nullptr) return false;
  const QList<int> ids = host->GetImageIDs();
  for (int id : ids) {
    // The first image whose flag is true settles the answer; later images are not queried.
    if (GetBoolParameter(host->GetImageParameters(id), Code::FUsC)) return true;
  }
  return false;
}

QString ProductVersionOrUnknown(const QString& versionText) {
  return versionText.isEmpty() ? QStringLiteral("?.?.?") : versionText;
}

QString GetProductVersion() {
#ifdef DAUBERY_PRODUCT_VERSION
  return ProductVersionOrUnknown(QStringLiteral(DAUBERY_PRODUCT_VERSION));
#else
  return ProductVersionOrUnknown(QString());
#endif
}
