/*
 * Points the program's factory data folder into a temporary directory and writes a client-id file
 * there, undoing the redirection on destruction.
 */
#include "net/client_id_sandbox.h"

#include <QDir>
#include <QFile>

#include "params/data_folders.h"

ClientIdSandbox::ClientIdSandbox(const QByteArray& idText)
    : previousFactoryFolder_(FactoryDataFolderOverride()) {
  // This also makes the parent folder the id file needs, since QFile creates none.
  QDir().mkpath(FactoryDataFolder());
  SetFactoryDataFolder(FactoryDataFolder());
  SetIdText(idText);
}

ClientIdSandbox::~ClientIdSandbox() { SetFactoryDataFolder(previousFactoryFolder_); }

void ClientIdSandbox::SetIdText(const QByteArray& idText) {
  QFile::remove(IdFilePath());
  // An empty but non-null text goes on and leaves an empty file.
  if (idText.isNull()) return;
  QFile file(IdFilePath());
  if (file.open(QIODevice::WriteOnly)) file.write(idText);
}

QString ClientIdSandbox::IdFilePath() const {
  return folder_.path() + QStringLiteral("/Velquor/EntityResolver.guid");
}

QString ClientIdSandbox::FactoryDataFolder() const {
  return folder_.path() + QLatin1Char('/') + ProductFolderName();
}
