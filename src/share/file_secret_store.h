// The secret in a file of its own, for machines without a keyring.
//
// The folder is kept 0700 and the file 0600, both the user's own. A write
// goes to a new file created exclusively beside the target (never through a
// link) and is synced and renamed over it, so the file holds the old secret
// or the whole new one, never part of either. Reading refuses a file that is
// not a plain file of the user's with no group or other permission bit;
// writing refuses a folder of another user's.
#pragma once

#include <QString>

#include "share/secret_store.h"

class FileSecretStore : public SecretStore {
 public:
  // The secret lives in folder/fileName; the folder and its missing parents
  // are made on the first write.
  FileSecretStore(const QString& folder, const QString& fileName);

  SecretRead Read() override;
  SecretStatus Write(const QString& secret) override;
  // Also removes what writes that broke off left beside the file.
  SecretStatus Remove() override;

  QString FilePath() const;

  // Tokens are short; anything bigger is no file of ours.
  static constexpr qint64 kMaximumSize = 64 * 1024;

 private:
  QString folder_;
  QString fileName_;
};
