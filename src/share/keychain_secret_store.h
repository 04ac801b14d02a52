// The secret in the desktop keyring, through QtKeychain.
//
// QtKeychain's insecure fall-back (plain text in QSettings) stays off. Each
// job is awaited in a local event loop that excludes user input: painting,
// timers and network replies go on, so the window does not freeze, while no
// click can start a second store operation meanwhile. The loop ends when the
// job does or after the bound (at most 10 s), whichever is first. A keyring
// that let a job run out is not asked again by this store, since its jobs
// run one after another and the next would wait behind the stuck one.
//
// "No backend" and "other error" count as no keyring (kUnavailable), as
// does a job that ran out; a denied access is kFailed.
#pragma once

#include <QString>

#include "share/secret_store.h"

class KeychainSecretStore : public SecretStore {
 public:
  static constexpr int kMaximumWaitMs = 10000;

  // waitMs is clamped to 0..kMaximumWaitMs.
  KeychainSecretStore(const QString& service, const QString& key, int waitMs = kMaximumWaitMs);

  SecretRead Read() override;
  SecretStatus Write(const QString& secret) override;
  SecretStatus Remove() override;

 private:
  QString service_;
  QString key_;
  int waitMs_;
  bool gaveUp_ = false;
};
