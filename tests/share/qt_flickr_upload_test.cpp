// The upload's multipart body, byte for byte, its boundary and its progress.
// Signatures are MD5 sums worked out once by hand, not by the code under test.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>

#include "share/qt_flickr_private.h"

namespace {

// The api_sig values expected below were computed from these three strings, so changing one
// character of them means working the sums out again. The secret goes into the signature but has
// no part of its own in the body.
const QString kKey = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kSecret = QStringLiteral("fedcba9876543210");
const QString kToken = QStringLiteral("72157-0123456789abcdef");
// TextPart, kPhotoHeader, kClosing and several tests spell this boundary out again, so all of them
// have to change together.
const QByteArray kBoundary = QByteArrayLiteral("b2c3d4e5f6g7h8j");
// The length is given because the data contains a zero byte: without it the array would end after
// 22 of the 26 bytes. The line break followed by "--b2c3" imitates the start of a boundary line
// inside the photo.
const QByteArray kPhotoBytes = QByteArray("\xff\xd8\xff\xe0 painted \r\n--b2c3 \x00\x01\xff\xd9", 26);

// Ends every line with CR LF, the last one included, so a final empty string produces the blank
// line that closes a part's header.
QByteArray Crlf(std::initializer_list<const char*> lines) {
  QByteArray text;
  for (const char* line : lines) text += QByteArray(line) + "\r\n";
  return text;
}

QByteArray TextPart(const char* name, const QByteArray& value) {
  return "--b2c3d4e5f6g7h8j\r\nContent-Disposition: form-data; name=\"" + QByteArray(name) + "\"\r\n\r\n" + value +
         "\r\n";
}

// Takes the same two steps for each test: collect the parameters, then sign and frame them with
// the file's bytes. With the boundary fixed, the result can be compared byte for byte.
QByteArray Body(const QString& token, const QtfPhotoFile& photo) {
  return BuildUploadBody(UploadParameters(photo, kKey, token), kSecret, photo.path, kBoundary);
}

// Each test gets a fresh temporary folder, which is removed together with the fixture.
class UploadBodyTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running without a folder.
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  QString WritePhoto(const QString& relative, const QByteArray& bytes) {
    const QString path = dir_.filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // EXPECT is used because ASSERT cannot be used in a function that returns a value. The file is
    // closed on return, so the bytes are on disk before Body reads them.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }

  // The arguments are inserted as title, tags, is_public, while the bodies expected below list
  // them by name. The space in front of the quoted tag has to survive.
  QtfPhotoFile Photo(const QString& path) {
    QtfPhotoFile photo;
    photo.path = path;
    photo.args.insert(QStringLiteral("title"), QStringLiteral("Harbour at dusk"));
    photo.args.insert(QStringLiteral("tags"), QStringLiteral(" \"Daubery\""));
    photo.args.insert(QStringLiteral("is_public"), QStringLiteral("1"));
    return photo;
  }

  QTemporaryDir dir_;
};

const QByteArray kPhotoHeader =
    Crlf({"--b2c3d4e5f6g7h8j", "Content-Disposition: form-data; name=\"photo\"; filename=\"Harbour at dusk.jpg\"",
          "Content-Type: image/jpeg", ""});
// The leading CR LF belongs to the boundary line and not to the photo, so it is there even after a
// photo of zero bytes.
const QByteArray kClosing = "\r\n--b2c3d4e5f6g7h8j--\r\n\r\n";

// The parts come sorted by name, then the signature, then the photo last.
TEST_F(UploadBodyTest, NewPhotoWithTokenMatchesTheGoldenBody) {
  const QtfPhotoFile photo = Photo(WritePhoto(QStringLiteral("out/1/Harbour at dusk.jpg"), kPhotoBytes));
  const QByteArray expected = TextPart("api_key", kKey.toUtf8()) + TextPart("auth_token", kToken.toUtf8()) +
                              TextPart("is_public", "1") + TextPart("tags", " \"Daubery\"") +
                              TextPart("title", "Harbour at dusk") +
                              TextPart("api_sig", "49ed84ec27fd25357d17329fecdfcd34") + kPhotoHeader + kPhotoBytes +
                              kClosing;
  EXPECT_EQ(Body(kToken, photo), expected);
}

// photo_id is part of what is signed, so the signature differs from that of the same photo sent as
// new.
TEST_F(UploadBodyTest, ReplacementSignsAndSendsThePhotoIdBetweenIsPublicAndTags) {
  QtfPhotoFile photo = Photo(WritePhoto(QStringLiteral("Harbour at dusk.jpg"), kPhotoBytes));
  photo.photoId = QStringLiteral("5555");
  const QByteArray expected = TextPart("api_key", kKey.toUtf8()) + TextPart("auth_token", kToken.toUtf8()) +
                              TextPart("is_public", "1") + TextPart("photo_id", "5555") +
                              TextPart("tags", " \"Daubery\"") + TextPart("title", "Harbour at dusk") +
                              TextPart("api_sig", "aec4691b41302260f331a46d7f3674c4") + kPhotoHeader + kPhotoBytes +
                              kClosing;
  EXPECT_EQ(Body(kToken, photo), expected);
}

TEST_F(UploadBodyTest, WithoutATokenThereIsNoAuthTokenPart) {
  const QtfPhotoFile photo = Photo(WritePhoto(QStringLiteral("Harbour at dusk.jpg"), kPhotoBytes));
  const QByteArray expected = TextPart("api_key", kKey.toUtf8()) + TextPart("is_public", "1") +
                              TextPart("tags", " \"Daubery\"") + TextPart("title", "Harbour at dusk") +
                              TextPart("api_sig", "051536c803aaa05afb4ef087e5f944c6") + kPhotoHeader + kPhotoBytes +
                              kClosing;
  EXPECT_EQ(Body(QString(), photo), expected);
}

// The body must hold a single api_key part with the client's key, and the signature is computed
// over that key, not over the caller's.
TEST_F(UploadBodyTest, TheClientsKeyReplacesACallersKey) {
  QtfPhotoFile photo;
  photo.path = WritePhoto(QStringLiteral("Harbour at dusk.jpg"), kPhotoBytes);
  photo.args.insert(QStringLiteral("api_key"), QStringLiteral("ffffffffffffffffffffffffffffffff"));
  photo.args.insert(QStringLiteral("title"), QStringLiteral("Harbour at dusk"));
  const QByteArray expected = TextPart("api_key", kKey.toUtf8()) + TextPart("title", "Harbour at dusk") +
                              TextPart("api_sig", "9fd84205a0cd3fe9af34b3bf431a75a1") + kPhotoHeader + kPhotoBytes +
                              kClosing;
  EXPECT_EQ(Body(QString(), photo), expected);
}

// Names the dialog can meet: the folders never leave the machine, and a
// quote or line break cannot end the header early.
TEST_F(UploadBodyTest, TheFilePartNamesTheBaseNameWithItsContentType) {
  struct Case {
    const char* relative;
    const char* disposition;
    const char* contentType;
  };
  // The dot in the folder b.c must not be taken for the file's suffix, and suffixes match whatever
  // their case. A percent sign is escaped as well, so a name that really contains "%22" stays
  // distinct from one with a quote. The rows with quotes and line breaks need a file system that
  // accepts such names; elsewhere the open check in WritePhoto fails.
  const Case cases[] = {
      {"a/b.c/1/a.jpg", "filename=\"a.jpg\"", "image/jpeg"},
      {"2/Scan.JPEG", "filename=\"Scan.JPEG\"", "image/jpeg"},
      {"3/a.tif", "filename=\"a.tif\"", "image/tiff"},
      {"4/B.TIFF", "filename=\"B.TIFF\"", "image/tiff"},
      {"5/Caf\xc3\xa9.jpg", "filename=\"Caf\xc3\xa9.jpg\"", "image/jpeg"},
      {"6/say \"hi\".jpg", "filename=\"say %22hi%22.jpg\"", "image/jpeg"},
      {"7/two\nlines\r.jpg", "filename=\"two%0Alines%0D.jpg\"", "image/jpeg"},
      {"8/100%.jpg", "filename=\"100%25.jpg\"", "image/jpeg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relative);
    QtfPhotoFile photo;
    photo.path = WritePhoto(QString::fromUtf8(c.relative), kPhotoBytes);
    const QByteArray body = Body(QString(), photo);
    const QByteArray header = "--b2c3d4e5f6g7h8j\r\nContent-Disposition: form-data; name=\"photo\"; " +
                              QByteArray(c.disposition) + "\r\nContent-Type: " + c.contentType + "\r\n\r\n";
    EXPECT_TRUE(body.endsWith(header + kPhotoBytes + kClosing)) << body.toStdString();
    EXPECT_FALSE(body.contains(dir_.path().toUtf8()));
  }
}

TEST_F(UploadBodyTest, ValuesTravelAsTheyAreQuotesAndLineBreaksIncluded) {
  QtfPhotoFile photo;
  photo.path = WritePhoto(QStringLiteral("a.jpg"), kPhotoBytes);
  // Unlike the file name, a value is not escaped: quotes and line breaks go out unchanged, and
  // each accented letter becomes two UTF-8 bytes.
  photo.args.insert(QStringLiteral("tags"), QStringLiteral("\"two words\"\r\nnext \u00e9t\u00e9"));
  const QByteArray body = Body(QString(), photo);
  EXPECT_TRUE(body.contains(TextPart("tags", "\"two words\"\r\nnext \xc3\xa9t\xc3\xa9")));
}

// Sizes around the read chunk of one mebibyte, and no file at all: the bytes
// arrive whole and the closing line follows the last of them at once.
TEST_F(UploadBodyTest, ThePhotosBytesArriveWholeWhateverTheirSize) {
  const int sizes[] = {0, 1, (1 << 20) - 1, 1 << 20, (1 << 20) + 3, 3 * (1 << 20) + 17};
  for (int size : sizes) {
    SCOPED_TRACE(size);
    QByteArray bytes(size, '\0');
    // The step 131 is odd, so any 256 bytes in a row contain each byte value once, zero, CR and LF
    // included. For the size (1 << 20) + 3 the photo starts 3, 134, 9. The largest product is
    // about 412 million, which fits an int.
    for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + size) & 0xff);
    QtfPhotoFile photo;
    photo.path = WritePhoto(QStringLiteral("sized/%1.jpg").arg(size), bytes);
    const QByteArray body = Body(QString(), photo);
    // The temporary behind constData() lives until the end of this statement, so the pointer is
    // still valid while Crlf copies it.
    const QByteArray header = Crlf({"--b2c3d4e5f6g7h8j",
                                    QStringLiteral("Content-Disposition: form-data; name=\"photo\"; filename=\"%1.jpg\"")
                                        .arg(size).toUtf8().constData(),
                                    "Content-Type: image/jpeg", ""});
    const int at = body.indexOf(header);
    // indexOf gives -1 when the header is missing, and mid() would then compare from a meaningless
    // offset.
    ASSERT_GE(at, 0);
    EXPECT_EQ(body.mid(at + header.size()), bytes + kClosing);
  }
}

TEST_F(UploadBodyTest, AnUnreadablePhotoGoesOutAsAnEmptyFilePart) {
  QtfPhotoFile photo;
  photo.path = dir_.filePath(QStringLiteral("gone/missing.jpg"));
  const QByteArray body = Body(QString(), photo);
  // The closing line follows the header directly: a file that cannot be opened leaves the framing
  // of the body intact.
  EXPECT_TRUE(body.endsWith("filename=\"missing.jpg\"\r\nContent-Type: image/jpeg\r\n\r\n" + kClosing));
}

// The alphabet is the nine digits from 1 and the 23 letters from b to x, 32 characters in all. The
// seed is fixed, so each run draws the same boundaries and the counts at the end do not depend on
// luck.
TEST(UploadBoundaryTest, EachOfAThousandIsFifteenCharactersOfTheAlphabet) {
  const QString alphabet = QStringLiteral("123456789bcdefghijklmnopqrstuvwx");
  QRandomGenerator generator(20261228u);
  QSet<char> seen;
  QSet<QByteArray> distinct;
  for (int i = 0; i < 1000; ++i) {
    const QByteArray boundary = DrawBoundary(generator);
    ASSERT_EQ(boundary.size(), 15) << boundary.toStdString();
    for (char c : boundary) {
      ASSERT_TRUE(alphabet.contains(QLatin1Char(c))) << boundary.toStdString();
      seen.insert(c);
    }
    distinct.insert(boundary);
  }
  // 15,000 draws reach every one of the 32 characters, the ends of both ranges included.
  EXPECT_EQ(seen.size(), alphabet.size());
  EXPECT_EQ(distinct.size(), 1000);
}

TEST(UploadProgressTest, PercentRoundsHalvesUpAndUnknownTotalsGiveMinusOne) {
  struct Case {
    qint64 sent;
    qint64 total;
    int percent;
  };
  // In the last row the low 32 bits of the total are all zero, so cutting it to an int would mean
  // dividing by zero. The true share is a hair under 50 and rounds to 50. A result of 0 means
  // nothing sent yet, which is different from the -1 for a total that gives no percentage.
  const Case cases[] = {
      {1, 3, 33},     // 33.3
      {2, 3, 67},     // 66.7
      {1, 8, 13},     // 12.5, half up
      {1, 200, 1},    // 0.5, half up
      {0, 5, 0},      {5, 5, 100},
      {3, -1, -1},    // size unknown
      {0, 0, -1},     // nothing to send: no percentage either
      {(qint64(5) << 32) - 1, qint64(10) << 32, 50},  // beyond 32 bits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgressPercent(c.sent, c.total), c.percent) << c.sent << " of " << c.total;
  }
}

}  // namespace
