#include "share/fallback_secret_store.h"

#include <utility>

FallbackSecretStore::FallbackSecretStore(std::unique_ptr<SecretStore> keyring,
                                         std::unique_ptr<SecretStore> file)
    : keyring_(std::move(keyring)), file_(std::move(file)) {}

SecretRead FallbackSecretStore::Read() {
  SecretRead fromKeyring = keyring_->Read();
  if (fromKeyring.status != SecretStatus::kNotFound && fromKeyring.status != SecretStatus::kUnavailable)
    return fromKeyring;
  return file_->Read();
}

SecretStatus FallbackSecretStore::Write(const QString& secret) {
  const SecretStatus status = keyring_->Write(secret);
  if (status == SecretStatus::kUnavailable) return file_->Write(secret);
  // A copy left in the file is older; the keyring's wins on reading anyway.
  if (status == SecretStatus::kOk) file_->Remove();
  return status;
}

SecretStatus FallbackSecretStore::Remove() {
  const SecretStatus fromKeyring = keyring_->Remove();
  const SecretStatus fromFile = file_->Remove();
  if (fromKeyring != SecretStatus::kOk && fromKeyring != SecretStatus::kUnavailable) return fromKeyring;
  return fromFile;
}
