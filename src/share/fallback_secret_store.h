// The keyring first, a file when no keyring answers.
//
// Reading looks in the file too when the keyring holds nothing, so a
// secret kept while no keyring answered is still found once one does. A
// keyring that answers with a failure (access denied) is final: the file is
// not used behind the user's back. A write into the keyring removes the
// file's older copy; Remove empties both.
#pragma once

#include <memory>

#include "share/secret_store.h"

class FallbackSecretStore : public SecretStore {
 public:
  FallbackSecretStore(std::unique_ptr<SecretStore> keyring, std::unique_ptr<SecretStore> file);

  SecretRead Read() override;
  SecretStatus Write(const QString& secret) override;
  SecretStatus Remove() override;

 private:
  std::unique_ptr<SecretStore> keyring_;
  std::unique_ptr<SecretStore> file_;
};
