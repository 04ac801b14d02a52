/*
 * Exercises writing presets to files and to text, reading them back in full, and reading just the
 * header. The tests start from the sample oil-paint preset or from a small document built here,
 * pass it through a writer or reader, and inspect the resulting map, texts or bytes. A false
 * result from the full reader can mean different things for the caller's map: a refused version or
 * an unreadable file leaves it alone, malformed XML empties it, and a preset without names still
 * fills in its parameters.
 */
#include "presets/preset_file.h"

#include <gtest/gtest.h>

#include <limits>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "preset_test_support.h"

namespace {

const QString kGolden = QStringLiteral(DAUBERY_PRESETS_TEST_DATA "/oil_paint_user_preset.f1s");

// A file that cannot be opened gives empty bytes, so callers check that the reference content is
// not empty before they compare with it.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  // A failed assertion leaves just this helper. The calling test is marked as failed but carries
  // on.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// A document around the given "parameters" content.
QString Document(const QString& parameters, const QString& version = QStringLiteral("kwxml_version=\"1\"")) {
  // The version text goes in as a raw attribute, so a test can pass another value, or an empty
  // string to leave the attribute out.
  return QStringLiteral("<?xml version=\"1.0\"?><setting set=\"Daubery 4\" filter=\"Daubery\" ") +
         version +
         QStringLiteral("><languages><lang locale=\"en_us\" name=\"N\" category=\"C\" desc=\"D\"/>"
                        "</languages><parameters>") +
         parameters + QStringLiteral("</parameters></setting>");
}

// The map is not cleared first, so tests can seed it and see what a read keeps.
bool Read(const QString& text, ParameterMap& params, const QString& language = QStringLiteral("en-us")) {
  return ReadPresetXmlText(text, params, SchemaTable(), language);
}

TEST(PresetFileTest, WorkedExampleIsByteExact) {
  QTemporaryDir dir;
  // The Daubery and Paint folders do not exist in the fresh temporary folder; the writer has to
  // create them.
  const QString path = dir.filePath(QStringLiteral("Daubery/Paint/Portraits__Soft Light.f1s"));
  ASSERT_TRUE(WritePresetFile(path, OilPaintUserPreset(), QStringLiteral("Daubery"), SchemaTable()));
  const QByteArray written = ReadAll(path);
  const QByteArray golden = ReadAll(kGolden);
  // Without this check a missing golden file would show up as a puzzling difference in content.
  ASSERT_FALSE(golden.isEmpty()) << kGolden.toStdString();
  EXPECT_EQ(written.toStdString(), golden.toStdString());
}

TEST(PresetFileTest, GoldenReadsBackToTheStoredKeys) {
  ParameterMap read;
  ASSERT_TRUE(ReadPresetFile(kGolden, read, SchemaTable(), QStringLiteral("en-us")));
  ParameterMap expected = OilPaintUserPreset();
  for (int key : {Code::SEmo, Code::SEus, Code::PSau, Code::BEla, FourCC("Zzzz")}) expected.remove(key);
  // The reader adds these two by resolving the category and description for en-us. The resolved
  // name is already in the sample.
  expected.insert(Code::SEca, QStringLiteral("Portraits"));
  expected.insert(Code::SEde, QStringLiteral("Light & \"soft\" <edges>"));
  // The German description was never given: it reads back empty.
  QVariantMap descriptions = expected.value(Code::SEld).toMap();
  descriptions.insert(QStringLiteral("de-de"), QString());
  expected.insert(Code::SEld, descriptions);
  EXPECT_EQ(read.keys(), expected.keys());
  for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
    EXPECT_EQ(read.value(it.key()), it.value()) << FourCCToText(it.key()).c_str();
    // QVariant equality can convert between types, for example bool and int, so the type needs its
    // own check.
    EXPECT_EQ(read.value(it.key()).userType(), it.value().userType()) << FourCCToText(it.key()).c_str();
  }
}

TEST(PresetFileTest, TextFormCarriesTheFlags) {
  QString text;
  ASSERT_TRUE(PresetToXmlText(text, OilPaintUserPreset(), QStringLiteral("Daubery"), SchemaTable()));
  ParameterMap read;
  ASSERT_TRUE(Read(text, read));
  // The two flags travel in the text form but not in the file form, which is why the golden file
  // must not yield them below.
  EXPECT_EQ(read.value(Code::SEmo), QVariant(false));
  EXPECT_EQ(read.value(Code::SEus), QVariant(true));
  EXPECT_TRUE(text.contains(QStringLiteral("<!--Is a User Setting-->")));

  ParameterMap fromFile;
  ASSERT_TRUE(ReadPresetFile(kGolden, fromFile, SchemaTable(), QStringLiteral("en-us")));
  EXPECT_FALSE(fromFile.contains(Code::SEmo));
  EXPECT_FALSE(fromFile.contains(Code::SEus));
}

TEST(PresetFileTest, Versions) {
  // The version counts as a number, so "1.0" and "1e0" pass as 1. A missing attribute is refused
  // just like a wrong one.
  const struct { const char* attribute; bool accepted; } cases[] = {
      {"kwxml_version=\"1\"", true},   {"kwxml_version=\"1.0\"", true},
      {"kwxml_version=\"1e0\"", true}, {"kwxml_version=\"2\"", false},
      {"kwxml_version=\"0.9\"", false}, {"kwxml_version=\"\"", false},
      {"", false},                      {"kwxml_version=\"one\"", false},
  };
  QTemporaryDir dir;
  for (const auto& c : cases) {
    const QString doc = Document(QStringLiteral("<param keyid=\"1347707507\">40</param>"),
                                 QString::fromLatin1(c.attribute));
    ParameterMap params;
    params.insert(Code::RndS, 7);
    EXPECT_EQ(Read(doc, params), c.accepted) << c.attribute;
    // A refused version keeps what the caller had.
    EXPECT_EQ(params.value(Code::RndS), QVariant(7)) << c.attribute;
    EXPECT_EQ(params.contains(Code::PTbs), c.accepted) << c.attribute;

    const QString path = dir.filePath(QStringLiteral("v.f1s"));
    WriteAll(path, doc.toUtf8());
    // A refused version leaves the caller's texts as they were, whereas a filter mismatch clears
    // them, as HeaderReader shows.
    QString name = QStringLiteral("old"), category, description;
    EXPECT_EQ(ReadPresetInfo(path, QString(), name, category, description, nullptr,
                             QStringLiteral("en-us")),
              c.accepted)
        << c.attribute;
    EXPECT_EQ(name, c.accepted ? QStringLiteral("N") : QStringLiteral("old"));
  }
}

TEST(PresetFileTest, ParameterValues) {
  // Seeded under the key before each read. Finding it afterwards means the text was ignored, not
  // read as 0.
  const int kInitial = -77;
  // Numbers are cut toward zero and clamped to the int range: -3.9 gives -3 and 1e300 gives the
  // largest int. Text that is no number, "nan" included, leaves the old value. For a boolean just
  // the exact text "true" is true, so "True" and "1" give false. Strings keep their trailing
  // blank, and CDATA sections are joined to the text around them.
  const struct { int key; const char* text; QVariant expected; } cases[] = {
      {Code::PTbs, "12.9", 12},
      {Code::PTbs, "-3.9", -3},
      {Code::PTbs, "-0.5", 0},
      {Code::PTbs, "1e300", std::numeric_limits<int>::max()},
      {Code::PTbs, "-1e300", std::numeric_limits<int>::min()},
      {Code::PTbs, "x", kInitial},
      {Code::PTbs, "nan", kInitial},
      {Code::PTbs, " 4 ", 4},
      {Code::CVpr, "true", true},
      {Code::CVpr, "True", false},
      {Code::CVpr, "1", false},
      {Code::CVct, "RGB: 1 2 3 ", QStringLiteral("RGB: 1 2 3 ")},
      {Code::CVct, "a &amp; b<![CDATA[ <c> ]]>d", QStringLiteral("a & b <c> d")},
  };
  for (const auto& c : cases) {
    ParameterMap params;
    params.insert(c.key, kInitial);
    const QString doc =
        Document(QStringLiteral("<param keyid=\"%1\">%2</param>").arg(c.key).arg(QString::fromLatin1(c.text)));
    EXPECT_TRUE(Read(doc, params)) << c.text;
    EXPECT_EQ(params.value(c.key), c.expected) << c.text;
    // The seed is an int even for boolean and string keys, so this also shows that the value was
    // replaced by one of the right type.
    EXPECT_EQ(params.value(c.key).userType(), c.expected.userType()) << c.text;
  }
}

TEST(PresetFileTest, IgnoredParameters) {
  ParameterMap params;
  params.insert(Code::PTbs, 5);
  // None of these spoils the document: the read succeeds and passes over them, unlike a bad keyid,
  // which fails the whole read.
  const QString doc = Document(QStringLiteral(
      "<param keyid=\"1347707507\"/>"          // empty: PTbs untouched
      "<param keyid=\"1347707507\"></param>"
      "<param keyid=\"1515870810\">9</param>"  // unknown key
      "<param keyid=\"1397058675\">x</param>"  // SEls, a map
      "<param keyid=\"1129735028\"><!--c-->x</param>"));  // CVct: a comment first
  EXPECT_TRUE(Read(doc, params));
  EXPECT_EQ(params.value(Code::PTbs), QVariant(5));
  EXPECT_FALSE(params.contains(1515870810));
  EXPECT_FALSE(params.contains(Code::CVct));
  // The names still come from the languages element; the parameter with the same key did not
  // overwrite them.
  EXPECT_EQ(params.value(Code::SEls).toMap().value(QStringLiteral("en-us")), QVariant("N"));
}

// A declared encoding may decode to characters no XML document can hold; a
// preset read must stay a preset that can be written back.
TEST(PresetFileTest, TextXmlCannotCarryIsLeftOut) {
  // In UTF-7, "+2E4-" is a lone high surrogate.
  const QByteArray doc =
      "<?xml version=\"1.0\" encoding=\"UTF-7\"?><setting set=\"Daubery 4\" filter=\"Daubery\" "
      "kwxml_version=\"1\"><languages><lang locale=\"en_us\" name=\"N\" category=\"C\" desc=\"D\"/>"
      "<lang locale=\"de_de\" name=\"a+2E4-b\" category=\"C\" desc=\"\"/></languages><parameters>"
      "<param keyid=\"1129735028\">x+2E4-y</param><param keyid=\"1347707507\">7</param>"
      "</parameters></setting>";
  ParameterMap params;
  // The reader gets the raw bytes, because the declared encoding matters here and the QString
  // taken by Read() is already decoded.
  QXmlStreamReader reader(doc);
  ASSERT_TRUE(ReadPresetXml(reader, params, SchemaTable(), QStringLiteral("en-us")));
  EXPECT_FALSE(params.contains(Code::CVct));
  EXPECT_EQ(params.value(Code::PTbs), QVariant(7));
  // The whole German name is dropped, not shortened to the valid characters around the surrogate.
  EXPECT_FALSE(params.value(Code::SEls).toMap().contains(QStringLiteral("de-de")));
  QString text;
  // Writing fails on text that XML cannot carry, so success shows that no such text stayed in the
  // map.
  EXPECT_TRUE(PresetToXmlText(text, params, DefaultPresetFilterName(), SchemaTable()));
}

TEST(PresetFileTest, MalformedDocumentsEmptyTheMap) {
  // A keyid has to be a non-negative number in range; 4294967296 is 2^32, one past the largest
  // unsigned 32-bit value. Cutting at 120 characters ends inside the name attribute of the lang
  // tag. The version attribute is complete by then, so the document counts as malformed and not as
  // a refused version.
  const QString cases[] = {
      Document(QStringLiteral("<param keyid=\"-5\">1</param>")),
      Document(QStringLiteral("<param keyid=\"abc\">1</param>")),
      Document(QStringLiteral("<param keyid=\"\">1</param>")),
      Document(QStringLiteral("<param>1</param>")),
      Document(QStringLiteral("<param keyid=\"4294967296\">1</param>")),
      Document(QStringLiteral("<param keyid=\"1347707507\">40</param>")).left(120),
      QStringLiteral("<setting kwxml_version=\"1\"><languages></setting>"),
      QStringLiteral(""),
      QStringLiteral("not xml at all"),
  };
  for (const QString& doc : cases) {
    ParameterMap params;
    // This entry has to go as well, so a failed parse never leaves a mix of old and new values.
    params.insert(Code::RndS, 7);
    EXPECT_FALSE(Read(doc, params)) << doc.toStdString();
    EXPECT_TRUE(params.isEmpty()) << doc.toStdString();
  }
}

TEST(PresetFileTest, Languages) {
  ParameterMap params;
  // Locales are brought to lower case with a dash, so "EN_us" becomes "en-us". An entry with an
  // empty locale or name is skipped. When a locale comes twice the later entry wins, here "Dann"
  // over "Erst". The document needs no parameters element.
  const QString doc = QStringLiteral(
      "<setting set=\"x\" kwxml_version=\"1\"><languages>"
      "<lang locale=\"EN_us\" name=\"Name\" category=\"Cat\" desc=\"Desc\"/>"
      "<lang locale=\"fr_fr\" name=\"\" category=\"Ignored\" desc=\"Ignored\"/>"
      "<lang locale=\"\" name=\"Nobody\"/>"
      "<lang locale=\"de_de\" name=\"Erst\"/><lang locale=\"de_de\" name=\"Dann\" category=\"K\"/>"
      "</languages></setting>");
  EXPECT_TRUE(Read(doc, params, QStringLiteral("de-de")));
  const QVariantMap names = params.value(Code::SEls).toMap();
  EXPECT_EQ(names.keys(), (QStringList{"de-de", "en-us"}));
  EXPECT_EQ(params.value(Code::SElc).toMap().value("en-us"), QVariant("Cat"));
  EXPECT_EQ(params.value(Code::SEna), QVariant("Dann"));
  EXPECT_EQ(params.value(Code::SEca), QVariant("K"));
  EXPECT_EQ(params.value(Code::SEde), QVariant(""));
}

TEST(PresetFileTest, ResolvingTexts) {
  // The requested language comes first, then en-us, then the first locale in key order.
  // QVariantMap sorts its keys, so in the last row de-de wins although fr-fr is listed before it.
  const struct {
    QVariantMap names;
    const char* language;
    const char* name;
  } cases[] = {
      {{{"de-de", "Deutsch"}, {"en-us", "English"}}, "de-de", "Deutsch"},
      {{{"en-us", "English"}, {"fr-fr", "Français"}}, "ja-jp", "English"},
      {{{"fr-fr", "Français"}, {"de-de", "Deutsch"}}, "ja-jp", "Deutsch"},
  };
  for (const auto& c : cases) {
    ParameterMap params;
    params.insert(Code::SEls, c.names);
    QVariantMap categories;
    for (const QString& locale : c.names.keys()) categories.insert(locale, "Cat " + locale);
    params.insert(Code::SElc, categories);
    EXPECT_TRUE(ResolvePresetTexts(params, QString::fromLatin1(c.language)));
    EXPECT_EQ(params.value(Code::SEna).toString(), QString::fromUtf8(c.name));
    EXPECT_TRUE(params.value(Code::SEca).toString().startsWith("Cat "));
    // No descriptions were given, so a successful call sets an empty one.
    EXPECT_EQ(params.value(Code::SEde), QVariant(QString()));
  }
  ParameterMap none;
  none.insert(Code::SEna, "old");
  none.insert(Code::SEde, "kept");
  // Without names the call fails and blanks the resolved name, but leaves the description alone.
  EXPECT_FALSE(ResolvePresetTexts(none, "en-us"));
  EXPECT_EQ(none.value(Code::SEna), QVariant(QString()));
  EXPECT_EQ(none.value(Code::SEde), QVariant("kept"));
}

TEST(PresetFileTest, PresetWithoutNamesIsRefusedByBothReaders) {
  ParameterMap preset = OilPaintUserPreset();
  // The names decide which languages are written. The category and description maps are still
  // there, yet the element comes out empty.
  preset.remove(Code::SEls);
  QString text;
  ASSERT_TRUE(PresetToXmlText(text, preset, QStringLiteral("Daubery"), SchemaTable()));
  EXPECT_TRUE(text.contains(QStringLiteral("<languages/>")));
  ParameterMap read;
  EXPECT_FALSE(Read(text, read));
  // The parameters stay, with empty resolved texts.
  EXPECT_EQ(read.value(Code::PTbs), QVariant(30));
  EXPECT_EQ(read.value(Code::SEna), QVariant(QString()));

  QXmlStreamReader reader(text);
  QString name, category, description;
  EXPECT_FALSE(ReadPresetHeaderXml(reader, QString(), name, category, description, nullptr, "en-us"));
}

TEST(PresetFileTest, HeaderReader) {
  QTemporaryDir dir;
  const QString path = dir.filePath("p.f1s");
  ASSERT_TRUE(WritePresetFile(path, OilPaintUserPreset(), "Daubery", SchemaTable()));

  QString name, category, description;
  int medium = -1;
  EXPECT_TRUE(ReadPresetInfo(path, QString(), name, category, description, &medium, "de-de"));
  EXPECT_EQ(name, "Weiches Licht");
  EXPECT_EQ(category, QStringLiteral("Porträts"));
  // The German entry has no description, and the English one is not used in its place.
  EXPECT_EQ(description, "");
  EXPECT_EQ(medium, Code::FiOP);

  // Non-empty start values show that a filter mismatch clears the texts.
  name = category = "x";
  EXPECT_FALSE(ReadPresetInfo(path, "Colors", name, category, description, nullptr, "en-us"));
  EXPECT_EQ(name, "");
  EXPECT_EQ(category, "");
  EXPECT_TRUE(ReadPresetInfo(path, "Daubery", name, category, description, nullptr, "en-us"));
  EXPECT_EQ(name, "Soft Light");

  // Another product's file: the header reader refuses it, the full reader reads it.
  QByteArray foreign = ReadAll(path);
  // The filter attribute stays as it was; the set attribute alone makes the header reader refuse
  // the file.
  foreign.replace("set=\"Daubery 4\"", "set=\"Other 2\"");
  WriteAll(path, foreign);
  EXPECT_FALSE(ReadPresetInfo(path, QString(), name, category, description, nullptr, "en-us"));
  ParameterMap params;
  EXPECT_TRUE(ReadPresetFile(path, params, SchemaTable(), "en-us"));

  // The medium may be absent: the read succeeds and the caller's 99 stays, so callers have to
  // initialise it. A medium that is empty or not a number fails the read, and so does a bad keyid.
  // 1181306704.7 is cut to Code::FiOP. The last row shows that the value of another parameter is
  // not checked.
  const struct { const char* parameters; bool ok; int medium; } cases[] = {
      {"", true, 99},
      {"<param keyid=\"1181306191\">1181306704.7</param>", true, Code::FiOP},
      {"<param keyid=\"1181306191\"/>", false, 99},
      {"<param keyid=\"1181306191\">x</param>", false, 99},
      {"<param keyid=\"x\">1</param>", false, 99},
      {"<param keyid=\"1347707507\">x</param>", true, 99},
  };
  for (const auto& c : cases) {
    QXmlStreamReader reader(Document(QString::fromLatin1(c.parameters)));
    int m = 99;
    EXPECT_EQ(ReadPresetHeaderXml(reader, QString(), name, category, description, &m, "en-us"), c.ok)
        << c.parameters;
    EXPECT_EQ(m, c.medium) << c.parameters;
    // Without a medium output parameters are not looked at.
    QXmlStreamReader again(Document(QString::fromLatin1(c.parameters)));
    EXPECT_TRUE(ReadPresetHeaderXml(again, QString(), name, category, description, nullptr, "en-us"));
  }
}

TEST(PresetFileTest, WritingCreatesFoldersAndKeepsOldFilesOnFailure) {
  QTemporaryDir dir;
  const QString path = dir.filePath("a/b/c/p.f1s");
  ASSERT_TRUE(WritePresetFile(path, OilPaintUserPreset(), "Daubery", SchemaTable()));
  const QByteArray good = ReadAll(path);
  ASSERT_FALSE(good.isEmpty());

  // A text XML cannot carry fails the write; the old file stays.
  ParameterMap bad = OilPaintUserPreset();
  // XML 1.0 has no way to hold the character U+0001, not even as a character reference.
  bad.insert(Code::CVct, QStringLiteral("RGB: 1\x01 2 3 "));
  EXPECT_FALSE(WritePresetFile(path, bad, "Daubery", SchemaTable()));
  EXPECT_EQ(ReadAll(path), good);
  QString text = "old";
  EXPECT_FALSE(PresetToXmlText(text, bad, "Daubery", SchemaTable()));
  // A failed call clears the output, so the caller gets neither the old text nor half a document.
  EXPECT_TRUE(text.isEmpty());

  // A folder where the file should be, and a file where a folder should be.
  ASSERT_TRUE(QDir(dir.path()).mkpath("taken.f1s"));
  EXPECT_FALSE(WritePresetFile(dir.filePath("taken.f1s"), OilPaintUserPreset(), "Daubery", SchemaTable()));
  // Here p.f1s is a file, so the folder for q.f1s cannot be made.
  EXPECT_FALSE(WritePresetFile(dir.filePath("a/b/c/p.f1s/q.f1s"), OilPaintUserPreset(), "Daubery",
                               SchemaTable()));
  EXPECT_EQ(ReadAll(path), good);
  // No temporary files are left behind.
  EXPECT_EQ(QDir(dir.filePath("a/b/c")).entryList(QDir::Files), QStringList{"p.f1s"});
}

TEST(PresetFileTest, UnreadableFiles) {
  QTemporaryDir dir;
  ParameterMap params;
  params.insert(Code::RndS, 7);
  EXPECT_FALSE(ReadPresetFile(dir.filePath("missing.f1s"), params, SchemaTable(), "en-us"));
  const QString huge = dir.filePath("huge.f1s");
  {
    QFile f(huge);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Resizing gives the file one byte more than the limit without having to write any content.
    ASSERT_TRUE(f.resize(kMaxPresetFileBytes + 1));
  }
  EXPECT_FALSE(ReadPresetFile(huge, params, SchemaTable(), "en-us"));
  QString name, category, description;
  EXPECT_FALSE(ReadPresetInfo(huge, QString(), name, category, description, nullptr, "en-us"));
  // Malformed content would have emptied the map, so the surviving entry shows that the size was
  // refused before parsing.
  EXPECT_EQ(params.value(Code::RndS), QVariant(7));
  EXPECT_EQ(params.size(), 1);
}

TEST(PresetFileTest, RoundTripKeepsTypes) {
  ParameterMap preset = OilPaintUserPreset();
  // The key is left out because of the medium, whatever its value.
  preset.insert(Code::PSau, false);  // still not stored for oil paint
  preset.insert(Code::CVpr, true);
  preset.insert(Code::RndS, -12345);
  // The double blank shows that string parameters are not collapsed or escaped the way preset
  // names are.
  preset.insert(Code::PBco, QStringLiteral("1 0 1 1111847785 2 a  b"));
  QString text;
  ASSERT_TRUE(PresetToXmlText(text, preset, "Daubery", SchemaTable()));
  ParameterMap read;
  ASSERT_TRUE(Read(text, read));
  for (int key : {Code::CVpr, Code::RndS, Code::PBco, Code::FiMO, Code::CVct, Code::SEus}) {
    EXPECT_EQ(read.value(key), preset.value(key)) << FourCCToText(key).c_str();
    EXPECT_EQ(read.value(key).userType(), preset.value(key).userType()) << FourCCToText(key).c_str();
  }
  EXPECT_FALSE(read.contains(Code::PSau));
}

}  // namespace
