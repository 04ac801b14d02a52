/*
 * Gives the whole test run one temporary directory, points the XDG config and data folders into it
 * before the first test, and deletes it after the last; NewTestFolder() hands out subfolders of
 * it.
 */
#include "test_folders.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QUuid>

namespace {

QTemporaryDir* gRoot = nullptr;

class TestFoldersEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    gRoot = new QTemporaryDir;
    ASSERT_TRUE(gRoot->isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(gRoot->filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(gRoot->filePath(QStringLiteral("roaming"))));
    qunsetenv("DAUBERY_DATA_DIR");
    QCoreApplication::setOrganizationName(QStringLiteral("Velquor"));
    QCoreApplication::setApplicationName(QStringLiteral("Daubery 4"));
  }
  void TearDown() override {
    delete gRoot;
    gRoot = nullptr;
  }
};

// googletest takes ownership of the environment and deletes it, so it must not be freed here.
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new TestFoldersEnvironment);

}  // namespace

// Call this only between SetUp() and TearDown(), as gRoot is null otherwise.
QString TestRoot() { return gRoot->path(); }

QString NewTestFolder(const QString& name) {
  const QString folder = TestRoot() + QLatin1Char('/') + name + QLatin1Char('-') +
                         QUuid::createUuid().toString(QUuid::WithoutBraces);
  QDir().mkpath(folder);
  return folder;
}
