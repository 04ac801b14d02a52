// A secret store in memory for tests: it keeps one secret, counts its calls
// and answers a scripted status instead when one is set, so it also stands
// in for a keyring that is missing, denies access or breaks off.
#pragma once

#include <optional>

#include "share/secret_store.h"

class MemorySecretStore : public SecretStore {
 public:
  MemorySecretStore() = default;
  explicit MemorySecretStore(const QString& secret) : secret_(secret) {}

  SecretRead Read() override {
    ++reads;
    if (failWith) return {*failWith, QString()};
    if (secret_.isEmpty()) return {SecretStatus::kNotFound, QString()};
    return {SecretStatus::kOk, secret_};
  }
  SecretStatus Write(const QString& secret) override {
    ++writes;
    if (failWith) return *failWith;
    secret_ = secret;
    return SecretStatus::kOk;
  }
  SecretStatus Remove() override {
    ++removes;
    if (failWith) return *failWith;
    secret_.clear();
    return SecretStatus::kOk;
  }

  // What it holds, whatever it answers.
  QString Held() const { return secret_; }

  // Answered by every operation while set; nothing changes meanwhile.
  std::optional<SecretStatus> failWith;
  int reads = 0;
  int writes = 0;
  int removes = 0;

 private:
  QString secret_;
};
