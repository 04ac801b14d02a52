// Saves that fail part way: a file-size limit (EFBIG, as a full disk gives
// ENOSPC) at every stage of the encoding and the metadata rewrite, a step
// that fails, a temporary file cut short behind the encoder's back. The
// original stays byte for byte, no temporary file stays, and the message
// says why.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

#include "image_fixtures.h"
#include "process/child_process.h"
#include "imageio/image_io.h"
#include "imageio/safe_replace.h"

namespace {

struct FormatCase {
  const char* name;
  const char* suffix;
  int bits;  // of the source; 0 for a JPEG
};

const FormatCase kFormats[] = {{"Jpeg", "jpg", 0}, {"Tiff8", "tif", 8}, {"Tiff16", "tif", 16}};

void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

// Runs `body` in a child process whose files may not grow past `limit`
// bytes; returns what the child wrote to its pipe.
QString UnderFileSizeLimit(rlim_t limit, const std::function<QString()>& body) {
  return InChildProcess(
      [limit] {
        ::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit r = {limit, limit};
        return ::setrlimit(RLIMIT_FSIZE, &r) == 0;
      },
      body);
}

class SaveFailureTest : public ::testing::TestWithParam<FormatCase> {
 protected:
  void SetUp() override {
    const FormatCase& c = GetParam();
    source = Path(QStringLiteral("source.%1").arg(c.suffix));
    target = Path(QStringLiteral("target.%1").arg(c.suffix));
    if (c.bits == 0) {
      ASSERT_TRUE(WriteSamplePictureJpeg(source, 96, 64));
      ASSERT_TRUE(WriteSamplePictureJpeg(target, 40, 30, 60));
    } else {
      TiffFixture f;
      f.width = 96;
      f.height = 64;
      f.bits = c.bits;
      ASSERT_TRUE(WriteTiffFixture(source, f, PatternSamples(f)));
      f.width = 40;
      ASSERT_TRUE(WriteTiffFixture(target, f, PatternSamples(f)));
    }
    // EXIF makes the TIFF metadata rewrite grow the file.
    bool ok = false;
    RunExiftool({"-q", "-overwrite_original", "-EXIF:Artist=Anna Lindqvist",
                 "-EXIF:ImageDescription=" + QString(400, 'h'), source},
                &ok);
    ASSERT_TRUE(ok);
    io.Load(source);
    original = FileBytes(target);
    entries = Entries();
  }
  void TearDown() override { SetSaveStepHookForTesting(nullptr); }

  QString Path(const QString& name) const { return dir.filePath(name); }
  QStringList Entries() const {
    return QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden);
  }
  QString Save(const QString& from, const QString& to) {
    try {
      io.Save(from, to, ParameterMap(), io.image, 0.8f);
    } catch (const ImageIOException& e) {
      return e.message;
    }
    return "saved";
  }
  qint64 SizeOfSave(const QString& from, const QString& name) {
    const QString path = Path(name);
    if (Save(from, path) != "saved") return -1;
    const qint64 size = QFileInfo(path).size();
    QFile::remove(path);
    return size;
  }

  QTemporaryDir dir;
  ImageIO io;
  QString source, target;
  QByteArray original;
  QStringList entries;
};

TEST_P(SaveFailureTest, FileSizeLimitAtEveryStageKeepsTheOriginal) {
  const QString suffix = QLatin1String(GetParam().suffix);
  const qint64 complete = SizeOfSave(source, "complete." + suffix);
  // Without a source there is no metadata rewrite: the encoder's own size.
  const qint64 encoded = SizeOfSave(QString(), "encoded." + suffix);
  ASSERT_GT(complete, 0);
  ASSERT_GT(encoded, 0);
  std::vector<qint64> limits = {1, encoded / 3, encoded - 1, complete - 1};
  if (suffix == "tif") {
    // Past the pixels, inside the metadata rewrite.
    ASSERT_GT(complete, encoded + 16);
    limits.push_back((encoded + complete) / 2);
  }
  for (qint64 limit : limits) {
    const QString message = UnderFileSizeLimit(rlim_t(limit), [&] { return Save(source, target); });
    EXPECT_TRUE(message.contains("File too large")) << limit << ": " << message.toStdString();
    EXPECT_EQ(FileBytes(target), original) << limit;
    EXPECT_EQ(Entries(), entries) << limit;
  }
  EXPECT_EQ(UnderFileSizeLimit(rlim_t(complete), [&] { return Save(source, target); }), "saved");
}

TEST_P(SaveFailureTest, FailureAtEveryStepKeepsTheOriginal) {
  for (SaveStep failAt : {SaveStep::TemporaryCreated, SaveStep::MetadataUpdated,
                          SaveStep::Encoded, SaveStep::Synced}) {
    SetSaveStepHookForTesting([&](SaveStep step, const QString&) {
      if (step == failAt) throw ImageIOException(WriteFailed, "injected");
    });
    EXPECT_TRUE(Save(source, target).endsWith("injected")) << int(failAt);
    EXPECT_EQ(FileBytes(target), original) << int(failAt);
    EXPECT_EQ(Entries(), entries) << int(failAt);
  }
}

// A write lost without an error (as exiv2's own file writing may lose one):
// the file read back decides.
TEST_P(SaveFailureTest, TemporaryCutShortNeverReplacesTheOriginal) {
  for (double kept : {0.0, 0.5, 0.98}) {
    SetSaveStepHookForTesting([&](SaveStep step, const QString& temporary) {
      if (step != SaveStep::Encoded) return;
      const QByteArray path = QFile::encodeName(temporary);
      ASSERT_EQ(::truncate(path.constData(), off_t(QFileInfo(temporary).size() * kept)), 0);
    });
    const QString message = Save(source, target);
    EXPECT_TRUE(message.contains("incomplete") && message.contains(target))
        << kept << ": " << message.toStdString();
    EXPECT_EQ(FileBytes(target), original) << kept;
    EXPECT_EQ(Entries(), entries) << kept;
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, SaveFailureTest, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<FormatCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
