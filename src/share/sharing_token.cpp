/*
 * Names the places where the sign-in token is kept, builds the store over them, and moves a clear
 * token from the settings into a store. The move writes to the store first and touches the
 * settings only after that succeeded, so a failure at either step leaves at least one copy.
 */
#include "share/sharing_token.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include "params/data_folders.h"
#include "share/fallback_secret_store.h"
#include "share/file_secret_store.h"
#include "share/keychain_secret_store.h"

QString SharingTokenService() { return ProductFolderName().replace(QLatin1Char('/'), QLatin1Char(' ')); }

QString SharingTokenFolder() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
      .filePath(ProductFolderName());
}

std::unique_ptr<SecretStore> CreateSharingTokenStore() {
  return std::make_unique<FallbackSecretStore>(
      std::make_unique<KeychainSecretStore>(SharingTokenService(), kSharingTokenKey),
      std::make_unique<FileSecretStore>(SharingTokenFolder(), kSharingTokenFileName));
}

ClearTokenMove MigrateLegacyToken(QSettings& settings, SecretStore& store) {
  if (!settings.contains(kClearTokenSetting)) return ClearTokenMove::kNoneFound;
  const QString token = settings.value(kClearTokenSetting).toString();
  if (!token.isEmpty() && store.Write(token) != SecretStatus::kOk) return ClearTokenMove::kStoreFailed;
  settings.remove(kClearTokenSetting);
  // QSettings writes lazily; without the sync, status() could not yet tell whether the removal
  // reached the file.
  settings.sync();
  if (settings.status() != QSettings::NoError) return ClearTokenMove::kClearCopyKept;
  return token.isEmpty() ? ClearTokenMove::kNoneFound : ClearTokenMove::kMoved;
}
