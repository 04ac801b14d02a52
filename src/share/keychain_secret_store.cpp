#include "share/keychain_secret_store.h"

#include <qt5keychain/keychain.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>

namespace {

SecretStatus FromKeychain(QKeychain::Error error) {
  switch (error) {
    case QKeychain::NoError:
      return SecretStatus::kOk;
    case QKeychain::EntryNotFound:
      return SecretStatus::kNotFound;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    case QKeychain::OtherError:
      return SecretStatus::kUnavailable;
    case QKeychain::CouldNotDeleteEntry:
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied:
      break;
  }
  return SecretStatus::kFailed;
}

// Starts the job and waits for it; false when it ran out first. The job
// is deleted here, or by itself once a job that ran out finishes.
bool AwaitJob(QKeychain::Job* job, int waitMs) {
  job->setAutoDelete(false);
  job->setInsecureFallback(false);
  // A job answers only through this thread's event loop.
  QCoreApplication* application = QCoreApplication::instance();
  if (!application || application->thread() != QThread::currentThread()) {
    delete job;
    return false;
  }
  bool finished = false;
  {
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&finished, &loop] {
      finished = true;
      loop.quit();
    });
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    job->start();
    bound.start(waitMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  }
  if (!finished) job->setAutoDelete(true);
  return finished;
}

}  // namespace

KeychainSecretStore::KeychainSecretStore(const QString& service, const QString& key, int waitMs)
    : service_(service), key_(key), waitMs_(std::clamp(waitMs, 0, kMaximumWaitMs)) {}

SecretRead KeychainSecretStore::Read() {
  SecretRead result;
  result.status = SecretStatus::kUnavailable;
  if (gaveUp_) return result;
  auto* job = new QKeychain::ReadPasswordJob(service_);
  job->setKey(key_);
  if (!AwaitJob(job, waitMs_)) {
    gaveUp_ = true;
    return result;
  }
  result.status = FromKeychain(job->error());
  if (result.status == SecretStatus::kOk) result.secret = job->textData();
  if (result.status == SecretStatus::kOk && result.secret.isEmpty())
    result.status = SecretStatus::kNotFound;
  job->deleteLater();
  return result;
}

SecretStatus KeychainSecretStore::Write(const QString& secret) {
  if (gaveUp_) return SecretStatus::kUnavailable;
  auto* job = new QKeychain::WritePasswordJob(service_);
  job->setKey(key_);
  job->setTextData(secret);
  if (!AwaitJob(job, waitMs_)) {
    gaveUp_ = true;
    return SecretStatus::kUnavailable;
  }
  const SecretStatus status = FromKeychain(job->error());
  job->deleteLater();
  return status == SecretStatus::kNotFound ? SecretStatus::kFailed : status;
}

SecretStatus KeychainSecretStore::Remove() {
  if (gaveUp_) return SecretStatus::kUnavailable;
  auto* job = new QKeychain::DeletePasswordJob(service_);
  job->setKey(key_);
  if (!AwaitJob(job, waitMs_)) {
    gaveUp_ = true;
    return SecretStatus::kUnavailable;
  }
  const SecretStatus status = FromKeychain(job->error());
  job->deleteLater();
  return status == SecretStatus::kNotFound ? SecretStatus::kOk : status;
}
