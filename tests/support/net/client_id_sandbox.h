// A client-id file for tests of the usage reports: a temporary factory data
// folder "<tmp>/Velquor/Daubery 4" becomes the program's, with
// "<tmp>/Velquor/EntityResolver.guid" beside it holding the given text.
// The previous factory folder is restored when it is destroyed. Make the
// reporter afresh (Analytics::Reset) after making or changing one.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class ClientIdSandbox {
 public:
  static constexpr const char* kDefaultId = "{6F9619FF-8B86-D011-B42D-00C04FC964FF}";

  explicit ClientIdSandbox(const QByteArray& idText = kDefaultId);
  ~ClientIdSandbox();
  ClientIdSandbox(const ClientIdSandbox&) = delete;
  ClientIdSandbox& operator=(const ClientIdSandbox&) = delete;

  bool IsValid() const { return folder_.isValid(); }
  // Replaces the file's text; a null text removes the file.
  void SetIdText(const QByteArray& idText);
  QString IdFilePath() const;
  QString FactoryDataFolder() const;

 private:
  QTemporaryDir folder_;
  QString previousFactoryFolder_;
};
