// A process killed while it rewrites the manifest never leaves a file that
// reads as anything but the old or the new catalogue.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "presets/store/manifest_file.h"
#include "presets/store/manifest_rewrite_child.h"

namespace {

constexpr int kKills = 50;
constexpr int kBoundMs = 30000;

TEST(ManifestKillTest, AKilledWriterLeavesTheOldOrTheNewManifest) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString path = folder.filePath(QStringLiteral("manifest.xml"));
  const QStringList a = Describe(RewriteCatalogueA());
  const QStringList b = Describe(RewriteCatalogueB());
  // Fixed seed: a failure repeats.
  QRandomGenerator random(24);
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE(kill);
    QProcess child;
    child.start(QStringLiteral(DAUBERY_MANIFEST_REWRITE_CHILD), {path});
    ASSERT_TRUE(child.waitForStarted(kBoundMs));
    // Let it finish a random number of writes; it is already in the next one.
    const int writes = random.bounded(1, 6);
    int seen = 0;
    while (seen < writes && child.state() == QProcess::Running) {
      if (!child.canReadLine() && !child.waitForReadyRead(kBoundMs)) break;
      while (child.canReadLine()) {
        child.readLine();
        ++seen;
      }
    }
    ASSERT_GE(seen, writes) << child.readAllStandardError().toStdString();
    child.kill();
    ASSERT_TRUE(child.waitForFinished(kBoundMs));

    const ManifestReading reading = ReadManifestFile(path, kRewriteLanguage);
    EXPECT_TRUE(reading.usable);
    const QStringList read = Describe(Registered(reading));
    EXPECT_TRUE(read == a || read == b) << "entries read: " << reading.entries.size();
  }
}

}  // namespace
