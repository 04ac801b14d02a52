// The upload dialog's widget-free rules: temporary paths and the delete
// guard, the size asked of the render, the bar's arithmetic, the reply
// routing and the error lines.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "ui/share/to_flickr_steps.h"

namespace {

// The folder below the root is the zero-based index plus one: index 0 gives /1/ and index 1 gives
// /2/. That number alone keeps the two files named a.jpg apart, so the second cannot overwrite the
// first.
TEST(UploadTempPaths, SameNamedSourcesGetFilesOfTheirOwn) {
  const QString root = QStringLiteral("/tmp/up-XXXX");
  const QString first = UploadImageFilePath(root, 0, QStringLiteral("/photos/one/a.jpg"), 1);
  const QString second = UploadImageFilePath(root, 1, QStringLiteral("/photos/two/a.jpg"), 1);
  EXPECT_EQ(first, QStringLiteral("/tmp/up-XXXX/1/a.jpg"));
  EXPECT_EQ(second, QStringLiteral("/tmp/up-XXXX/2/a.jpg"));
}

TEST(UploadTempPaths, NameFollowsHostKind) {
  struct Case {
    int hostKind;
    const char* source;
    const char* expected;
  };
  // Kinds 1 and 2 keep the source's file name as it is, including inner dots and the case of JPG.
  // Kind 3 cuts the name at its first dot and adds .jpg, so photo.final.tif becomes photo.jpg, not
  // photo.final.jpg. A source without a dot, such as a layer name, just gains the extension.
  const Case cases[] = {
      {1, "/p/b.tif", "/r/1/b.tif"},
      {2, "/p/photo.final.JPG", "/r/1/photo.final.JPG"},
      {3, "/p/photo.final.tif", "/r/1/photo.jpg"},
      {3, "Layer 1", "/r/1/Layer 1.jpg"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UploadImageFilePath(QStringLiteral("/r"), 0, QString::fromUtf8(c.source), c.hostKind),
              QString::fromUtf8(c.expected))
        << c.source << " kind " << c.hostKind;
  }
}

TEST(UploadTempPaths, DeleteGuardAcceptsOnlyPathsBelowTheRoot) {
  QTemporaryDir outside;
  ASSERT_TRUE(outside.isValid());
  QTemporaryDir rootDir;
  ASSERT_TRUE(rootDir.isValid());
  const QString root = rootDir.path();
  const QString original = outside.filePath(QStringLiteral("a.jpg"));
  // Opening for writing creates an empty file, and the temporary QFile closes it at the end of the
  // statement. The link made below therefore has a target that exists and can be resolved.
  QFile(original).open(QIODevice::WriteOnly);
  // A link inside the root that points at an original outside it.
  ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("1")));
  ASSERT_TRUE(QFile::link(original, root + QStringLiteral("/1/link.jpg")));

  struct Case {
    QString root;
    QString path;
    bool inside;
  };
  // Neither accepted file exists, so the guard must decide without finding it on disk, and doubled
  // slashes and single dots do no harm. A plain prefix comparison would wrongly accept the
  // /1/../../ path, the sibling folder that begins with the root's name, and the link, whose
  // target lies outside. The root itself is refused, and so is everything tried below an empty
  // root or "/".
  const Case cases[] = {
      {root, root + QStringLiteral("/1/a.jpg"), true},
      {root, root + QStringLiteral("//2/./b.tif"), true},
      {root, root, false},
      {root, root + QStringLiteral("/"), false},
      {root, root + QStringLiteral("/1/../../a.jpg"), false},
      {root, root + QStringLiteral("-other/a.jpg"), false},
      {root, original, false},
      {root, root + QStringLiteral("/1/link.jpg"), false},
      {root, QString(), false},
      {QString(), QStringLiteral("a.jpg"), false},
      {QStringLiteral("/"), QStringLiteral("/home/a.jpg"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsInsideTempRoot(c.root, c.path), c.inside) << c.root.toStdString() << " | "
                                                          << c.path.toStdString();
  }
}

// The first argument is the chosen index and the second is that item's data. With an item chosen
// its number is passed on, -1 included; no choice (-1) gives 0 even when the data says 640, and
// data that is not a number gives 0 as well.
TEST(UploadOutputSize, CurrentItemDataOrNoScaling) {
  EXPECT_EQ(MaximumOutputSizeFor(0, -1), -1);
  EXPECT_EQ(MaximumOutputSizeFor(2, 640), 640);
  EXPECT_EQ(MaximumOutputSizeFor(-1, QVariant()), 0);
  EXPECT_EQ(MaximumOutputSizeFor(-1, 640), 0);
  EXPECT_EQ(MaximumOutputSizeFor(1, QStringLiteral("large")), 0);
}

TEST(UploadProgress, BarValueIsCompletedStepsPlusTheRunningShare) {
  struct Case {
    int rendered, uploaded;
    double fraction;
    int value;
  };
  // Each finished step counts 100 and the running one adds its share: 1 rendered, 0 uploaded and
  // 0.5 give 100 + 50 = 150. The share must not round up to a finished step, so 0.999 gives 199.
  // In double arithmetic 0.29 * 100 falls just below 29, so truncating that product alone would
  // show 128 instead of 129.
  const Case cases[] = {
      {1, 0, 0.0, 100}, {1, 0, 0.5, 150}, {1, 1, 0.0, 200}, {2, 1, 0.0, 300},
      {2, 2, 0.0, 400}, {1, 0, 0.999, 199}, {1, 0, 0.29, 129},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UploadBarValue(c.rendered, c.uploaded, c.fraction), c.value)
        << c.rendered << "+" << c.uploaded << " f " << c.fraction;
  }
}

// A negative percentage gives no value instead of 0, so a caller can tell an unknown size from a
// transfer that has just begun.
TEST(UploadProgress, UnknownSizeReportsAreDropped) {
  EXPECT_FALSE(UploadStepFraction(-1).has_value());
  EXPECT_DOUBLE_EQ(UploadStepFraction(0).value(), 0.0);
  EXPECT_DOUBLE_EQ(UploadStepFraction(67).value(), 0.67);
  EXPECT_DOUBLE_EQ(UploadStepFraction(100).value(), 1.0);
}

TEST(ShareReplyRouting, FirstFieldHoldingTheIdDecides) {
  ShareRequestIds ids;
  ids.upload = 4;
  ids.createPhotoset = 5;
  ids.addPhoto = 6;
  ids.checkToken = 1;
  ids.photosetList = 2;
  ids.groupList = 3;
  ids.groupAdd = 7;
  struct Case {
    int reqId;
    ShareReply route;
  };
  // The ids are distinct and out of field order, so a route can be right only by matching the
  // field's value. Id 8 belongs to no request, while 0 and -2 are values that idle fields hold.
  const Case cases[] = {
      {4, ShareReply::kUpload},       {5, ShareReply::kCreatePhotoset},
      {6, ShareReply::kAddPhoto},     {1, ShareReply::kCheckToken},
      {2, ShareReply::kPhotosetList}, {3, ShareReply::kGroupList},
      {7, ShareReply::kGroupAdd},     {8, ShareReply::kDropped},
      {0, ShareReply::kDropped},      {-2, ShareReply::kDropped},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RouteReply(ids, c.reqId), c.route) << c.reqId;
  }
}

TEST(ShareReplyRouting, ClearedAndPresetFieldsMatchNothing) {
  // A fresh dialog: frob and token at -2, the rest 0; an existing photoset
  // chosen sets the create field to -1.
  ShareRequestIds ids;
  ids.createPhotoset = -1;
  // Each of these three numbers is held by some field here, so a bare equality test would route
  // them. Ids that are not positive must be dropped before or during the comparison.
  for (int reqId : {-2, -1, 0}) EXPECT_EQ(RouteReply(ids, reqId), ShareReply::kDropped) << reqId;
  // Two fields hold 9, which makes the order of comparison visible: frob is matched before
  // groupList.
  ids.frob = 9;
  ids.groupList = 9;
  EXPECT_EQ(RouteReply(ids, 9), ShareReply::kFrob);
}

QtfResponse PhotoIdReply(const QString& value) {
  QtfResponse data;
  data.insert(QStringLiteral("photoid"), QtfElement{value, {}});
  return data;
}

TEST(UploadReplyLines, EachOutcomeGivesAnIdOrOneLine) {
  const QString path = QStringLiteral("/tmp/root/3/a.jpg");
  struct Case {
    const char* name;
    QtfError err;
    QtfResponse data;
    QString photoId;
    QString line;
  };
  // The id is trimmed, and an id left empty by trimming counts as missing. An error takes
  // precedence over the data: the service error comes with id 5, yet no id is returned. The line
  // names a.jpg without its temporary folder and ends in a newline.
  const Case cases[] = {
      {"ok", {0, {}}, PhotoIdReply(QStringLiteral("1234")), QStringLiteral("1234"), {}},
      {"ok padded", {0, {}}, PhotoIdReply(QStringLiteral("\n 77 \n")), QStringLiteral("77"), {}},
      {"service error", {98, QStringLiteral("Invalid auth token")},
       PhotoIdReply(QStringLiteral("5")),
       {}, QStringLiteral("Failed to upload photo a.jpg. Invalid auth token\n")},
      {"network", {1001, QStringLiteral("Connection refused")}, {}, {},
       QStringLiteral("Failed to upload photo a.jpg. Connection refused\n")},
      {"ok without id", {0, {}}, {}, {},
       QStringLiteral("Failed to upload photo a.jpg. No photo id was returned.\n")},
      {"ok blank id", {0, {}}, PhotoIdReply(QStringLiteral("  ")), {},
       QStringLiteral("Failed to upload photo a.jpg. No photo id was returned.\n")},
  };
  for (const Case& c : cases) {
    const UploadOutcome outcome = ReadUploadReply(path, c.err, c.data);
    EXPECT_EQ(outcome.photoId, c.photoId) << c.name;
    EXPECT_EQ(outcome.errorLine, c.line) << c.name;
  }
}

TEST(OrganiseReplyLines, FailuresAreReportedSuccessesAreSilent) {
  // A default-constructed error means success, like the explicit code 0 in the upload cases.
  const QtfError ok;
  const QtfError failed{3, QStringLiteral("Photo already in set")};
  EXPECT_EQ(AddToPhotosetErrorLine(QStringLiteral("11"), ok), QString());
  EXPECT_EQ(AddToPhotosetErrorLine(QStringLiteral("11"), failed),
            QStringLiteral("Failed to add photo 11 to the photoset. Photo already in set\n"));
  EXPECT_EQ(AddToGroupErrorLine(QStringLiteral("12"), ok), QString());
  EXPECT_EQ(AddToGroupErrorLine(QStringLiteral("12"), failed),
            QStringLiteral("Failed to add photo 12 to the group pool. Photo already in set\n"));
  EXPECT_EQ(CreatePhotosetErrorLine(QStringLiteral("Trip"), ok), QString());
  EXPECT_EQ(CreatePhotosetErrorLine(QStringLiteral("Trip"), failed),
            QStringLiteral("Error creating Trip Photoset. Photo already in set\n"));
}

TEST(OrganiseReplyLines, CreatedPhotosetIdIsTheFirstYielded) {
  QtfResponse data;
  EXPECT_EQ(CreatedPhotosetId(data), QString());
  const QString tag = QStringLiteral("photoset");
  const QString id = QStringLiteral("id");
  data.insert(tag, QtfElement{{}, {{id, QStringLiteral("1")}}});
  // The second insert under the same tag is the first one yielded on reading, so the result is 2
  // although 1 was inserted earlier.
  data.insert(tag, QtfElement{{}, {{id, QStringLiteral("2")}}});
  EXPECT_EQ(CreatedPhotosetId(data), QStringLiteral("2"));
}

TEST(PhotosetChoice, OnlyAListedSetWithAnIdIsReused) {
  // Typed has an invalid variant and Blank an empty string as its id; both must count as having no
  // id.
  const QList<PhotosetItem> items = {
      {QStringLiteral("Holiday"), QStringLiteral("72157")},
      {QStringLiteral("Typed"), QVariant()},
      {QStringLiteral("Blank"), QString()},
  };
  struct Case {
    const char* title;
    const char* id;
  };
  // Titles are matched with their case, so "holiday" does not find Holiday. An empty result means
  // there is no set to reuse; QString treats null and empty as equal, so either form passes.
  const Case cases[] = {
      {"Holiday", "72157"}, {"holiday", ""}, {"Typed", ""}, {"Blank", ""}, {"", ""}, {"Other", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExistingPhotosetId(items, QString::fromUtf8(c.title)), QString::fromUtf8(c.id))
        << c.title;
  }
}

}  // namespace
