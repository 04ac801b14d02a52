// Where the photo-sharing sign-in token is kept: one secret per store.
//
// Every operation returns within a bound (a keyring that does not answer is
// given up on) and reports its outcome as a status; none throws. A secret is
// never logged, printed or put in a status text. GUI thread; the keyring
// store runs a local event loop while it waits.
#pragma once

#include <QString>

enum class SecretStatus {
  kOk,
  // Read found no secret; Write and Remove never answer it.
  kNotFound,
  // No store of this kind answers here (no keyring service, or it timed
  // out): the caller may try another kind.
  kUnavailable,
  // The store is there but its content is not to be trusted (another owner,
  // permissions open to others, not a plain file): nothing was read or written.
  kRefused,
  // The store answered and failed (access denied, a write that broke off).
  kFailed,
};

struct SecretRead {
  SecretStatus status = SecretStatus::kNotFound;
  QString secret;  // empty unless status is kOk
};

class SecretStore {
 public:
  virtual ~SecretStore() = default;

  virtual SecretRead Read() = 0;
  // Replaces the stored secret as a whole: a failed write leaves the old one.
  virtual SecretStatus Write(const QString& secret) = 0;
  // kOk when no secret is stored afterwards, also when there was none.
  virtual SecretStatus Remove() = 0;
};

// For messages and test output: the status's name, never the secret.
const char* SecretStatusName(SecretStatus status);
