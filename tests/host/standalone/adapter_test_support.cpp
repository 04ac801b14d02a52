/*
 * Gives the stand-alone adapter tests a common process set-up and small helpers. A global test
 * environment, registered during static initialisation, creates the application object and points
 * user settings at a temporary folder before the first test runs. The helpers record ID signals
 * into lists of the caller and write TIFF files; a uniform picture is expanded to samples and goes
 * through the same writer as an explicit one.
 */
#include "adapter_test_support.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "imageio/image_fixtures.h"

namespace {

class AdapterTestEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // Static, because QCoreApplication keeps references to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "standalone_host_tests";
    static char* argv[] = {name, nullptr};
    // Qt allows one application object per process, so an existing one is kept.
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    settingsRoot = new QTemporaryDir;
    ASSERT_TRUE(settingsRoot->isValid());
    // Must come before a QSettings object is made, as the path does not affect existing ones.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsRoot->path());
    QCoreApplication::setOrganizationName(QStringLiteral("Velquor"));
    QCoreApplication::setApplicationName(QStringLiteral("Daubery 4"));
  }
  void TearDown() override {
    // Deleting the QTemporaryDir also removes the folder and the settings in it.
    delete settingsRoot;
    settingsRoot = nullptr;
  }

 private:
  QTemporaryDir* settingsRoot = nullptr;
};

// The variable only gives the registration a place at namespace scope; the test framework owns and
// deletes the environment.
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new AdapterTestEnvironment);

}  // namespace

void RecordIdSignals(IHostAdapter& host, QList<QList<int>>& added, QList<QList<int>>& removed,
                     QList<QList<int>>& render) {
  // The lambdas hold references, so the three lists must live as long as the host can emit.
  QObject::connect(&host, &IHostAdapter::FilesAdded, [&added](QList<int> ids) { added.append(ids); });
  QObject::connect(&host, &IHostAdapter::FilesRemoved, [&removed](QList<int> ids) { removed.append(ids); });
  QObject::connect(&host, &IHostAdapter::RenderFiles, [&render](QList<int> ids) { render.append(ids); });
}

bool WriteTiff(const QString& path, int width, int height, int bits, int channels,
               const std::vector<uint32_t>& samples) {
  TiffFixture f;
  f.width = width;
  f.height = height;
  f.bits = bits;
  f.samples = channels;
  return WriteTiffFixture(path, f, samples);
}

bool WriteUniformTiff(const QString& path, int width, int height, int bits, int channels,
                      const std::array<uint32_t, 4>& color) {
  std::vector<uint32_t> samples;
  samples.reserve(size_t(width) * size_t(height) * size_t(channels));
  // Two RGB pixels of colour 1, 2, 3 become 1, 2, 3, 1, 2, 3. channels may not exceed 4, the size
  // of color.
  for (int i = 0; i < width * height; ++i)
    for (int c = 0; c < channels; ++c) samples.push_back(color[size_t(c)]);
  return WriteTiff(path, width, height, bits, channels, samples);
}

bool WriteOversizedTiff(const QString& path) {
  TiffFixture f;
  if (!WriteTiffFixture(path, f, PatternSamples(f))) return false;
  // Opened for update, so only the directory changes and the few real pixels stay. The header then
  // claims 60000 x 60000 = 3.6 billion pixels, more than a signed 32-bit count can hold.
  TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r+");
  if (!tif) return false;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(60000));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(60000));
  TIFFRewriteDirectory(tif);
  TIFFClose(tif);
  return true;
}
