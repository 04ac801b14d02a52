/*
 * Calls the save delegate and the remote delegate directly, step by step, without a renderer, to
 * pin down what each call loads, saves, counts and reports. The usual path is BeginBatch,
 * BeginImage, LoadSourceImage, FinishImage and EndBatch; errors collect in a string that the
 * caller passes along and that EndBatch hands to the notifier. Loading depends on the general
 * filter the fixture creates, and the JPEG quality on a stored setting, so both are set up afresh
 * around each test.
 */
#include "host/standalone/render_delegates.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPair>
#include <QSettings>
#include <QTemporaryDir>
#include <tiffio.h>

#include "filter/general_filter.h"
#include "host/standalone/delegate_test_support.h"
#include "imageio/image_fixtures.h"
#include "imageio/image_io.h"
#include "params/four_char_code.h"
#include "params/settings_keys.h"

namespace {

using delegate_test::EnsureApplication;
using delegate_test::FormatHost;
using delegate_test::RecordingNotifier;
using delegate_test::RecordingProgress;

// Gives each test its own folder, host and recorders. The filter and the notifier setting point at
// members, so TearDown lets go of them before the fixture is destroyed.
class RenderDelegateTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureApplication(); }
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    general = CreateGeneralFilter(&host, 0);
    ASSERT_NE(general, nullptr);
    SetNotifier(&notifier);
    // QSettings outlives the process, so a quality stored earlier could change what a test saves.
    // TearDown removes it again for the tests that follow.
    QSettings().remove(SettingsKeys::kJpegCompressionLevel);
  }
  void TearDown() override {
    SetNotifier(nullptr);
    DestroyGeneralFilter(general);
    QSettings().remove(SettingsKeys::kJpegCompressionLevel);
  }

  QString Path(const QString& name) const { return dir.filePath(name); }
  QString Tiff(const QString& name, int bits = 8, int samples = 3) const {
    return delegate_test::PatternTiff(Path(name), 12, 9, bits, samples);
  }

  QTemporaryDir dir;
  FormatHost host;
  IGeneralFilter* general = nullptr;
  RecordingNotifier notifier;
  RecordingProgress progress;
};

TEST(MakeOutputFilePathTest, NamesTheOutputByFolderAndSuffix) {
  struct Case {
    const char* folder;
    const char* suffix;
    const char* source;
    const char* output;
  };
  // The suffix goes before the last dot, so "a.b.jpg" becomes "a.b_art.jpg". A folder is used with
  // or without its closing separator, backslash included, and an empty one keeps the source's
  // folder. A name without an extension gets no suffix: "/in/scan" stays as it is.
  const Case cases[] = {
      {"/out", "_art", "/in/a.b.jpg", "/out/a.b_art.jpg"},
      {"/out/", "_art", "/in/a.b.jpg", "/out/a.b_art.jpg"},
      {"D:\\out\\", "_art", "/in/a.jpg", "D:\\out\\a_art.jpg"},
      {"", "_art", "/in/x.tif", "/in/x_art.tif"},
      {"", "_art", "/x.jpg", "/x_art.jpg"},
      {"", "_art", "/in/scan", "/in/scan"},
      {"", "", "/in/x.tif", "/in/x.tif"},
      {"/out", "", "/in/x.tif", "/out/x.tif"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const QString folder = QString::fromUtf8(c.folder);
    const QString suffix = QString::fromUtf8(c.suffix);
    EXPECT_EQ(MakeOutputFilePath(QString::fromUtf8(c.source), folder, suffix), QString::fromUtf8(c.output));
    // The delegate's form, with the folder changed after construction.
    RenderAndSaveToDiskDelegate delegate(nullptr, QStringLiteral("/elsewhere"), suffix);
    // The folder is read at the time of the call, so the "/elsewhere" given to the constructor
    // must leave no trace.
    delegate.outputFolder = folder;
    EXPECT_EQ(delegate.MakeOutputFilePath(QString::fromUtf8(c.source)), QString::fromUtf8(c.output));
  }
}

TEST_F(RenderDelegateTest, ForwardsProgressAndCancelToTheWrappedDelegate) {
  RenderAndSaveToDiskDelegate delegate(&progress, QString(), QString());
  ParameterMap params = NewParameterMap();
  params.insert(Code::FiMO, 7);
  EXPECT_TRUE(delegate.BeginBatch({QStringLiteral("/in/a.jpg"), QStringLiteral("/in/b.jpg")}));
  // Begins at index 1 without finishing image 0, which separates the index from the count of
  // finished images.
  delegate.BeginImage(1, QStringLiteral("/in/b.jpg"), params);
  EXPECT_EQ(delegate.imageIndex, 1);
  EXPECT_EQ(delegate.parameters, params);

  delegate.SetProgress(0.25, QStringLiteral("from the render"));
  delegate.SetImageProgress(4, 7);
  // The text passed to SetProgress is dropped while its fraction goes through; what the user sees
  // is the path from BeginImage.
  EXPECT_EQ(progress.texts, QStringList{QStringLiteral("/in/b.jpg")});
  EXPECT_EQ(progress.fractions, QList<double>{0.25});
  // {0, 2} comes from BeginImage: none finished yet, of two, although the index is 1. The second
  // pair is passed on unchanged.
  const QList<QPair<int, int>> positions{{0, 2}, {4, 7}};
  EXPECT_EQ(progress.positions, positions);

  EXPECT_FALSE(delegate.IsAborted());
  // The flag is asked for on each call, so a cancel made after the batch began is still seen.
  progress.cancel = true;
  EXPECT_TRUE(delegate.IsAborted());
}

TEST_F(RenderDelegateTest, WithoutAWrappedDelegateNothingShowsAndNothingCancels) {
  RenderAndSaveToDiskDelegate delegate(nullptr, QString(), QString());
  QString errors;
  delegate.BeginBatch({QStringLiteral("/in/a.jpg")});
  delegate.BeginImage(0, QStringLiteral("/in/a.jpg"), NewParameterMap());
  delegate.SetProgress(0.5, QString());
  delegate.FinishImage(nullptr, KWResult::kAborted, errors);
  EXPECT_FALSE(delegate.IsAborted());
  // An aborted image counts as done, and the abort adds no line.
  EXPECT_EQ(delegate.doneCount, 1);
  EXPECT_EQ(errors, QString());
}

TEST_F(RenderDelegateTest, LoadsTheSourceWithTheHostsFormatAndItsRectangle) {
  RenderAndSaveToDiskDelegate delegate(&progress, QString(), QString());
  // The load needs only BeginImage, which supplies the path; no batch has been opened here.
  delegate.BeginImage(0, Tiff(QStringLiteral("rgba16.tif"), 16, 4), NewParameterMap());
  QString errors;
  PixelFormat format;
  Rect filterRect, imageBounds, maskBounds;
  const auto source = delegate.LoadSourceImage(errors, format, filterRect, imageBounds, maskBounds);
  ASSERT_NE(source, nullptr);
  // The delegate's ImageIO shares the very buffer it returned, so a change to one is seen through
  // the other.
  EXPECT_EQ(source, delegate.imageIO->image);
  EXPECT_EQ(source->bytesPerSample, 2);
  EXPECT_TRUE(format.hasAlpha);
  EXPECT_EQ(format.totalChannels, 4);
  EXPECT_EQ(filterRect, Rect(0, 0, 12, 9));
  // Without a selection or mask in a plain file, the three rectangles all cover the whole image.
  EXPECT_EQ(imageBounds, filterRect);
  EXPECT_EQ(maskBounds, filterRect);
  EXPECT_EQ(errors, QString());
}

TEST_F(RenderDelegateTest, AFailedLoadAddsOneLineAndReportsNothingLoaded) {
  // Markup in a name is shown as it stands.
  const QString markup = Path(QStringLiteral("<b>x<br>&amp;.png"));
  QFile markupFile(markup);
  // Opening for writing creates an empty file, so this case fails on content that cannot be
  // recognised, while the missing "100%2.png" below fails with the same line.
  ASSERT_TRUE(markupFile.open(QIODevice::WriteOnly));
  markupFile.close();
  const QString gray = Path(QStringLiteral("gray.jpg"));
  // One channel of 8 x 6 pixels takes 48 bytes; the file is a valid JPEG and is turned down for
  // its channel count.
  ASSERT_TRUE(WriteJpegFixture(gray, 8, 6, 1, std::vector<unsigned char>(48, 90)));
  // A valid small TIFF whose header claims more pixels than may be decoded.
  const QString huge = Tiff(QStringLiteral("huge.tif"));
  TIFF* tif = TIFFOpen(QFile::encodeName(huge).constData(), "r+");
  ASSERT_NE(tif, nullptr);
  // 60000 x 60000 claims 3.6 billion pixels while the data is still that of 12 x 9, so the size
  // has to be judged from the header, before the pixels are read.
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(60000));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(60000));
  TIFFRewriteDirectory(tif);
  TIFFClose(tif);

  struct Case {
    QString source;
    QString line;
  };
  // The name "100%2.png" holds what QString::arg takes for a place marker, so it would come out
  // changed if the message were built by chaining arg calls over the inserted path.
  const Case cases[] = {
      {markup, QStringLiteral("Unable to load '%1': Unsupported image format.\n")},
      {Path(QStringLiteral("100%2.png")), QStringLiteral("Unable to load '%1': Unsupported image format.\n")},
      {gray, QStringLiteral("Unable to load '%1': Only 3 channel RGB images are supported.\n")},
      {huge, QStringLiteral("Unable to load '%1': Ran out of memory.\n")},
  };
  const QString good = Tiff(QStringLiteral("good.tif"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source.toStdString());
    RenderAndSaveToDiskDelegate delegate(&progress, QString(), QString());
    // Errors of a batch pile up in one string, so a failed load must append to it and not replace
    // it.
    QString errors = QStringLiteral("earlier line\n");
    PixelFormat format;
    Rect filterRect, imageBounds, maskBounds;
    // A good load first: nothing of it may show through the failure.
    delegate.BeginImage(0, good, NewParameterMap());
    ASSERT_NE(delegate.LoadSourceImage(errors, format, filterRect, imageBounds, maskBounds), nullptr);
    delegate.BeginImage(1, c.source, NewParameterMap());
    EXPECT_EQ(delegate.LoadSourceImage(errors, format, filterRect, imageBounds, maskBounds), nullptr);
    EXPECT_EQ(errors, QStringLiteral("earlier line\n") + c.line.arg(c.source));
    // The good load filled these same variables, so the empty values show that the failing load
    // resets them.
    EXPECT_EQ(format.colorModel, kColorModelNone);
    EXPECT_EQ(format.totalChannels, 0);
    EXPECT_EQ(filterRect, Rect());
    EXPECT_EQ(imageBounds, Rect());
    EXPECT_EQ(maskBounds, Rect());
  }
}

TEST_F(RenderDelegateTest, WithoutAHostAdapterALoadFailsWithTheGeneralLine) {
  DestroyGeneralFilter(general);
  // TearDown passes this pointer to DestroyGeneralFilter, so it must no longer refer to the filter
  // destroyed here.
  general = nullptr;
  RenderAndSaveToDiskDelegate delegate(&progress, QString(), QString());
  // The file itself is valid; the load fails for want of a host alone, and then the general line
  // is used instead of a specific reason.
  const QString source = Tiff(QStringLiteral("a.tif"));
  delegate.BeginImage(0, source, NewParameterMap());
  QString errors;
  PixelFormat format;
  Rect filterRect, imageBounds, maskBounds;
  EXPECT_EQ(delegate.LoadSourceImage(errors, format, filterRect, imageBounds, maskBounds), nullptr);
  EXPECT_EQ(errors, QStringLiteral("Unable to load '%1'. Please verify that it is a valid TIFF image.\n").arg(source));
}

TEST_F(RenderDelegateTest, FinishImageSavesOnlyASuccessfulRender) {
  struct Case {
    int code;
    bool written;
    const char* line;  // %1 is the source
  };
  // An abort is the one unsuccessful code without a line, since the user asked for it.
  const Case cases[] = {
      {KWResult::kDone, true, ""},
      {KWResult::kAborted, false, ""},
      {KWResult::kFailed, false, "Unable to render '%1'.\n"},
      {KWResult::kOutOfMemory, false, "Unable to render '%1': Ran out of memory.\n"},
  };
  const QString source = Tiff(QStringLiteral("src.tif"));
  const QString output = Path(QStringLiteral("src_art.tif"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    QFile::remove(output);
    // The recorder belongs to the fixture and would carry the positions of earlier cases into this
    // one.
    progress.positions.clear();
    RenderAndSaveToDiskDelegate delegate(&progress, QString(), QStringLiteral("_art"));
    // The id differs from the index 0, so the check below can tell which of the two is recorded as
    // written.
    delegate.imageIds = {41};
    delegate.BeginBatch({source});
    delegate.BeginImage(0, source, NewParameterMap());
    QString errors;
    PixelFormat format;
    Rect filterRect, imageBounds, maskBounds;
    // A real buffer is passed for the failing codes too, so it is the code, not a missing result,
    // that keeps the file from being written.
    const auto loaded = delegate.LoadSourceImage(errors, format, filterRect, imageBounds, maskBounds);
    ASSERT_NE(loaded, nullptr);
    delegate.FinishImage(loaded, c.code, errors);
    // An empty line is not sent through arg, which warns when the string has no place marker.
    EXPECT_EQ(errors, c.line[0] ? QString::fromUtf8(c.line).arg(source) : QString());
    EXPECT_EQ(QFile::exists(output), c.written);
    EXPECT_EQ(delegate.outputPath, c.written ? output : QString());
    EXPECT_EQ(delegate.writtenImageIds, c.written ? QList<int>{41} : QList<int>());
    // The count rises for failed and aborted images too, so the progress still reaches its end.
    EXPECT_EQ(delegate.doneCount, 1);
    const QList<QPair<int, int>> positions{{0, 1}, {1, 1}};
    EXPECT_EQ(progress.positions, positions);
  }
}

TEST_F(RenderDelegateTest, AFailedSaveNamesTheSourceNotTheOutput) {
  const QString source = Tiff(QStringLiteral("src.tif"));
  // The folder is never made, which is what makes the save fail; the delegate must not create it
  // either.
  const QString missingFolder = Path(QStringLiteral("missing"));
  RenderAndSaveToDiskDelegate delegate(&progress, missingFolder, QString());
  delegate.imageIds = {41};
  delegate.BeginImage(0, source, NewParameterMap());
  QString errors;
  PixelFormat format;
  Rect filterRect, imageBounds, maskBounds;
  const auto loaded = delegate.LoadSourceImage(errors, format, filterRect, imageBounds, maskBounds);
  ASSERT_NE(loaded, nullptr);
  delegate.FinishImage(loaded, KWResult::kDone, errors);
  // Just the beginning is compared, as more detail may follow the general text.
  EXPECT_TRUE(errors.startsWith(QStringLiteral("Unable to save '%1': Unable to write image.").arg(source)))
      << errors.toStdString();
  EXPECT_TRUE(errors.endsWith(QLatin1Char('\n')));
  EXPECT_EQ(errors.count(QLatin1Char('\n')), 1);
  // The path is set although the save failed, so a filled outputPath does not prove a file exists;
  // writtenImageIds does.
  EXPECT_EQ(delegate.outputPath, missingFolder + QStringLiteral("/src.tif"));
  EXPECT_FALSE(QDir(missingFolder).exists());
  EXPECT_TRUE(delegate.writtenImageIds.isEmpty());
}

TEST_F(RenderDelegateTest, JpegQualityComesFromTheSettings) {
  struct Case {
    QVariant stored;  // invalid: absent
    float quality;
  };
  // The setting is a percentage: a stored 35 becomes 0.35. Without a stored value the quality is
  // 0.8.
  const Case cases[] = {{QVariant(), 0.8f}, {QVariant(100), 1.0f}, {QVariant(35), 0.35f}};
  const QString source = Path(QStringLiteral("q.jpg"));
  ASSERT_TRUE(WriteSamplePictureJpeg(source, 64, 48));
  // Delegate and reference both write a file called q.jpg, so they need separate folders, made
  // beforehand because saving does not create them.
  QDir(dir.path()).mkpath(QStringLiteral("out"));
  QDir(dir.path()).mkpath(QStringLiteral("ref"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quality);
    if (c.stored.isValid()) QSettings().setValue(SettingsKeys::kJpegCompressionLevel, c.stored);
    else QSettings().remove(SettingsKeys::kJpegCompressionLevel);
    RenderAndSaveToDiskDelegate delegate(&progress, Path(QStringLiteral("out")), QString());
    delegate.BeginImage(0, source, NewParameterMap());
    QString errors;
    PixelFormat format;
    Rect filterRect, imageBounds, maskBounds;
    const auto loaded = delegate.LoadSourceImage(errors, format, filterRect, imageBounds, maskBounds);
    ASSERT_NE(loaded, nullptr);
    delegate.FinishImage(loaded, KWResult::kDone, errors);
    ASSERT_EQ(errors, QString());

    ImageIO reference;
    reference.Load(source);
    const QString expected = Path(QStringLiteral("ref/q.jpg"));
    // Encodes the same source at the expected quality by hand. Equal bytes then mean the delegate
    // used that quality, which a look at the pixels could not show as plainly.
    reference.Save(source, expected, NewParameterMap(), reference.image, c.quality);
    EXPECT_EQ(FileBytes(delegate.outputPath), FileBytes(expected));
  }
}

TEST_F(RenderDelegateTest, EndBatchShowsEveryLineOnceAndNothingWithoutErrors) {
  RenderAndSaveToDiskDelegate delegate(&progress, QString(), QString());
  delegate.EndBatch(QString());
  EXPECT_TRUE(notifier.lists.isEmpty());
  const QString lines = QStringLiteral("Unable to load '/in/<i>a</i>.png': Unsupported image format.\n"
                                       "Unable to render '/in/b.jpg'.\n");
  // Both lines arrive in one notifier call, with the markup in the file name left as it is.
  delegate.EndBatch(lines);
  EXPECT_EQ(notifier.lists, QStringList{lines});
}

TEST_F(RenderDelegateTest, TheRemoteDelegateOnlyCounts) {
  RemoteRenderDelegate delegate(&progress, QString(), QString());
  EXPECT_TRUE(delegate.BeginBatch({QStringLiteral("/in/a.tif"), QStringLiteral("/in/b.tif")}));
  // The file exists and could be loaded, yet sourcePath must stay empty: the remote delegate does
  // not take the path.
  delegate.BeginImage(0, Tiff(QStringLiteral("a.tif")), NewParameterMap());
  QString errors;
  delegate.FinishImage(nullptr, KWResult::kDone, errors);
  // A failed render is counted like a good one and adds no line.
  delegate.FinishImage(nullptr, KWResult::kFailed, errors);
  // Even a text that is not empty must not reach the notifier from this delegate.
  delegate.EndBatch(QStringLiteral("a line\n"));
  EXPECT_EQ(delegate.imageCount, 0);
  EXPECT_EQ(delegate.sourcePath, QString());
  EXPECT_EQ(delegate.outputPath, QString());
  // No pair comes from BeginImage, and the total stays 0 because BeginBatch does not keep the
  // number of files.
  const QList<QPair<int, int>> positions{{1, 0}, {2, 0}};
  EXPECT_EQ(progress.positions, positions);
  EXPECT_EQ(errors, QString());
  EXPECT_TRUE(notifier.lists.isEmpty());
}

}  // namespace
