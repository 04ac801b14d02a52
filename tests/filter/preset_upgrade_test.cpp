/*
 * Checks how version 3 preset XML becomes a parameter map, first by reading alone and then by the
 * whole upgrade, which also marks the category. The reader tests fill a map with
 * InitParameterMap(), read XML into it and look at single values, texts and messages. The upgrade
 * tests cover full presets, which end up with the complete set of parameters, and component
 * presets, which keep just the keys found in their file. The last test covers the folders in which
 * old presets are looked for. The XML is built in memory, without preset files.
 */
#include "filter/preset_upgrade.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QObject>

#include "filter/daubery_filter.h"
#include "params/four_char_code.h"
#include "params/parameter_schema.h"
#include "params/qt_printers.h"
#include "params/ui_language.h"

namespace {

using namespace Code;

QString Param(int key, const QString& text) {
  return QStringLiteral("<param keyid=\"%1\">%2</param>").arg(uint(key)).arg(text);
}

// The version attribute is there by default, which selects the layout with "lang" elements: texts
// on the setting element itself would be ignored.
QString Setting(const QString& body, const QString& settingAttributes = "kwxml_version=\"1\"") {
  return "<setting " + settingAttributes + "><parameters>" + body + "</parameters></setting>";
}

// One reader run with its expected result, one value and the exact messages. Where reading fails,
// expectedValue is what stays in the map: the default, or a value read before the failure.
struct ReadCase {
  const char* what;
  QString xml;
  bool expectedResult;
  int key;  // checked after reading; 0 for none
  QVariant expectedValue;
  QString expectedMessages;
};

TEST(PreviousVersionReaderTest, ConvertsEachParameterByItsType) {
  EnsureRegistered();
  const QString xA = QString::number(uint(PTbs));
  // Text that is no number, a bad keyid and an element with a child but no characters make the
  // read fail. An unknown key only adds a message, and an empty element keeps the default without
  // one. Numbers are cut toward zero, so 12.7 gives 12 and -3.9 gives -3. A bool is false for
  // "FALSE" and "0" and true for "yes". PTbs is 25 by default, hence the 25 in rows that do not
  // set it.
  const ReadCase cases[] = {
      {"int", Setting(Param(PTbs, "12")), true, PTbs, 12, ""},
      {"int from a fraction", Setting(Param(PTbs, "12.7")), true, PTbs, 12, ""},
      {"negative fraction toward zero", Setting(Param(BEsi, "-3.9")), true, BEsi, -3, ""},
      {"int that is no number", Setting(Param(PTbs, "twelve")), false, PTbs, 25,
       QString("could not convert \"twelve\" to int for key %1\n").arg(PTbs)},
      {"bool FALSE", Setting(Param(PSau, "FALSE")), true, PSau, false, ""},
      {"bool 0", Setting(Param(PSau, "0")), true, PSau, false, ""},
      {"bool yes", Setting(Param(PSau, "yes")), true, PSau, true, ""},
      {"string unchanged", Setting(Param(CVct, " RGB: 1 2 3 ")), true, CVct, " RGB: 1 2 3 ", ""},
      {"empty element", Setting("<param keyid=\"" + xA + "\"/>"), true, PTbs, 25, ""},
      {"keyid not a number",
       Setting("<param keyid=\"12ab\">5</param>"),
       false,
       0,
       {},
       "keyid \"12ab\" was not a number\n"},
      {"unknown key goes on", Setting("<param keyid=\"1\">5</param>" + Param(PTbs, "40")), true,
       PTbs, 40, "keyid 1 does not exist in the new settings\n"},
      {"no characters", Setting("<param keyid=\"" + xA + "\"><x/></param>"), false, PTbs, 25,
       "There were no characters for keyid \"" + xA + "\" \n"},
      {"not well formed", "<setting><parameters>" + Param(PTbs, "40"), false, PTbs, 40,
       "Error found while trying to read setting\n"},
      {"nested far too deep", Setting(Param(PTbs, "40") + QString("<a>").repeated(100000) +
                                      QString("</a>").repeated(100000)),
       false, PTbs, 40, "Error found while trying to read setting\n"},
      {"a few levels are fine",
       Setting("<x><y><z>" + Param(PTbs, "41") + "</z></y></x>" + Param(PTth, "3")), true, PTbs,
       41, ""},
  };
  const Daubery filter;
  for (const ReadCase& c : cases) {
    ParameterMap params;
    // The defaults are filled in anew for each row, so no row sees values from the one before.
    filter.InitParameterMap(params);
    QString messages;
    // This is the reader without the canvas colour copy that ReadSettingXml() makes. In the rows
    // with unclosed or too deeply nested XML, PTbs is 40 although the call returns false, because
    // it was read before the error.
    EXPECT_EQ(filter.ReadSettingXmlBase(c.xml, "Daubery", &params, &messages), c.expectedResult)
        << c.what;
    if (c.key) {
      EXPECT_EQ(params.value(c.key), c.expectedValue) << c.what;
    }
    EXPECT_EQ(messages, c.expectedMessages) << c.what;
  }
}

TEST(PreviousVersionReaderTest, ReadsTheTextsOfBothLayouts) {
  EnsureRegistered();
  const Daubery filter;
  const QString ui = UILanguage();
  // With kwxml_version present, the texts come from the lang elements, and the locale en_US is
  // stored as en-us. Without it, the texts on the setting element are stored under the UI
  // language.
  const struct {
    const char* what;
    QString xml;
    QString locale;
    QString name, category, description;
  } cases[] = {
      {"present layout with lang",
       "<setting kwxml_version=\"1\" name=\"Ignored\" category=\"Ignored\"><languages>"
       "<lang locale=\"en_US\" name=\"Soft\" category=\"Oil\" "
       "desc=\"Calm\"/></languages></setting>",
       "en-us", "Soft", "Oil", "Calm"},
      {"old layout: setting carries the UI-language texts",
       "<setting name=\"Soft\" category=\"Oil\"/>", ui, "Soft", "Oil", ""},
  };
  for (const auto& c : cases) {
    ParameterMap params;
    filter.InitParameterMap(params);
    ASSERT_TRUE(filter.ReadSettingXml(c.xml, "Daubery", &params, nullptr)) << c.what;
    EXPECT_EQ(GetVariantMapParameter(params, SEls).value(c.locale), c.name) << c.what;
    EXPECT_EQ(GetVariantMapParameter(params, SElc).value(c.locale), c.category) << c.what;
    // toString() makes a missing entry and an empty text compare alike, which suits the second
    // case with no desc attribute. The name and the category have to be present.
    EXPECT_EQ(GetVariantMapParameter(params, SEld).value(c.locale).toString(), c.description)
        << c.what;
  }

  ParameterMap params;
  filter.InitParameterMap(params);
  // An empty SElc shows that the whole element was passed over, since its category X would
  // otherwise be in the map. The lang element may stand directly under setting, as the Portraits
  // row further down shows.
  ASSERT_TRUE(filter.ReadSettingXml(
      "<setting kwxml_version=\"1\"><lang locale=\"de_DE\" name=\"\" category=\"X\"/></setting>",
      "Daubery", &params, nullptr));
  EXPECT_TRUE(GetVariantMapParameter(params, SElc).isEmpty());  // a nameless lang is ignored
}

TEST(PreviousVersionReaderTest, VignetteTakesTheCanvasColourOnlyInThePaintingFiltersReader) {
  EnsureRegistered();
  const Daubery filter;
  // PTbs comes last, so both colours have been read when its bad text ends the run.
  const QString xml =
      Setting(Param(CVct, "RGB: 10 20 30 ") + Param(BKvc, "RGB: 200 0 0 ") + Param(PTbs, "x"));
  ParameterMap derived;
  filter.InitParameterMap(derived);
  EXPECT_FALSE(filter.ReadSettingXml(xml, "Daubery", &derived, nullptr));  // stops at PTbs
  EXPECT_EQ(derived.value(BKvc), "RGB: 10 20 30 ");                        // copied anyway

  ParameterMap base;
  filter.InitParameterMap(base);
  // The same XML keeps its own BKvc here, so the copy belongs to ReadSettingXml() and not to the
  // base reader.
  filter.ReadSettingXmlBase(xml, "Paint", &base, nullptr);
  EXPECT_EQ(base.value(BKvc), "RGB: 200 0 0 ");
}

TEST(PresetUpgradeTest, PreviousMajorVersionPresetsAreMarkedAsUpgraded) {
  EnsureRegistered();
  const Daubery filter;
  const QString ui = UILanguage();
  // The word is taken through tr(), so the expected categories follow an installed translation.
  const QString upgraded = QObject::tr("Upgraded");
  // An existing category gets " - Upgraded" appended, while a missing one becomes "Upgraded"
  // alone. The last row shows that the entry is created even if the XML has no texts.
  const struct {
    const char* what;
    QString xml;
    QString expectedCategory;
  } cases[] = {
      {"old layout with a category", "<setting name=\"Soft Oil\" category=\"Landscapes\"/>",
       "Landscapes - " + upgraded},
      {"old layout without a category", "<setting name=\"Soft Oil\"/>", upgraded},
      {"lang of the UI language",
       "<setting kwxml_version=\"1\"><lang locale=\"" + ui +
           "\" name=\"N\" category=\"Portraits\"/>"
           "</setting>",
       "Portraits - " + upgraded},
      {"no text at all", "<setting kwxml_version=\"1\"/>", upgraded},
  };
  for (const auto& c : cases) {
    ParameterMap params;
    QString messages;
    EXPECT_TRUE(
        UpgradePreviousVersionPreset(filter, c.xml + "", "Daubery", &params, &messages))
        << c.what;
    EXPECT_EQ(GetVariantMapParameter(params, SElc).value(ui), c.expectedCategory) << c.what;
    EXPECT_EQ(params.size(), 86) << c.what;  // the full parameter set
    // The mark goes into the per-locale map SElc; the plain SEca keeps its default.
    EXPECT_EQ(params.value(SEca), DefaultParameters().value(SEca)) << c.what;
  }

  // Other locales keep their category.
  ParameterMap params{{SElc, QVariantMap{{"xx-zz", "Andere"}}}};
  // The map holds a single entry for a locale that is not the UI language, and its text must come
  // through without the suffix.
  MarkSettingUpgraded(&params);
  EXPECT_EQ(GetVariantMapParameter(params, SElc).value("xx-zz"), "Andere");
}

TEST(PresetUpgradeTest, ValuesOfAnOldPresetSurviveTheUpgrade) {
  EnsureRegistered();
  const Daubery filter;
  const QString xml = "<setting name=\"Bold\" category=\"Oil\"><parameters>" +
                      Param(FiMO, QString::number(FiIM)) + Param(PTbs, "70") +
                      Param(CVct, "RGB: 1 2 3 ") + "</parameters></setting>";
  ParameterMap params;
  ASSERT_TRUE(UpgradePreviousVersionPreset(filter, xml, "Daubery", &params, nullptr));
  EXPECT_EQ(params.value(FiMO), FiIM);
  EXPECT_EQ(params.value(PTbs), 70);
  // The file carries no BKvc; the value is the canvas colour, copied while reading a full preset.
  EXPECT_EQ(params.value(BKvc), "RGB: 1 2 3 ");
  EXPECT_EQ(params.value(PTth), DefaultParameters().value(PTth));
}

TEST(PresetUpgradeTest, ComponentPresetsKeepExactlyTheKeysTheirFileCarries) {
  EnsureRegistered();
  const Daubery filter;
  const QString ui = UILanguage();
  const QString upgraded = QObject::tr("Upgraded");
  // These three keys are in the result even when the file has no texts, so each expected list
  // starts with them.
  const QList<int> texts{SEls, SElc, SEld};
  const struct {
    const char* what;
    QString xml;
    bool expectedResult;
    QList<int> expectedKeys;
    QString expectedName;
  } cases[] = {
      {"old layout, two parameters",
       "<setting name=\"Rough\" category=\"Canvas\"><parameters>" + Param(CVct, "RGB: 1 2 3 ") +
           Param(PTbs, "70") + "</parameters></setting>",
       true, texts + QList<int>{CVct, PTbs}, "Rough"},
      {"a key no longer registered is left out",
       Setting("<lang locale=\"" + ui + "\" name=\"Old\"/>" + Param(PTbs, "70") +
               "<param keyid=\"1\">5</param>"),
       true, texts + QList<int>{PTbs}, "Old"},
      {"empty element: the key is kept at its default", Setting(Param(PTbs, "")), true,
       texts + QList<int>{PTbs}, ""},
      {"bad keyid", Setting(Param(PTbs, "70") + "<param keyid=\"x\">1</param>"), false,
       texts + QList<int>{PTbs}, ""},
      {"no parameters at all", "<setting name=\"Bare\"/>", true, texts, "Bare"},
  };
  for (const auto& c : cases) {
    ParameterMap params{{PTth, 99}};  // anything the caller left is replaced
    // The row with the bad keyid returns false, yet PTbs, read before it, stays in the map.
    EXPECT_EQ(UpgradePreviousVersionLayerPreset(filter, c.xml, "Canvas", &params, nullptr),
              c.expectedResult)
        << c.what;
    QList<int> expected = c.expectedKeys;
    // keys() comes in ascending order, while the rows put the text keys first.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(params.keys(), expected) << c.what;
    EXPECT_EQ(GetVariantMapParameter(params, SEls).value(ui).toString(), c.expectedName)
        << c.what;
    // The mark is set in the failed row too, so success has to be judged by the return value and
    // not by the category.
    EXPECT_TRUE(GetVariantMapParameter(params, SElc).value(ui).toString().endsWith(upgraded))
        << c.what;
  }

  ParameterMap params;
  ASSERT_TRUE(UpgradePreviousVersionLayerPreset(
      filter, Setting(Param(CVct, "RGB: 1 2 3 ") + Param(PTbs, "70.9")), "Canvas", &params,
      nullptr));
  // Numbers are converted as for full presets: 70.9 is cut to 70.
  EXPECT_EQ(params.value(PTbs), 70);
  EXPECT_EQ(params.value(CVct), "RGB: 1 2 3 ");
  EXPECT_FALSE(params.contains(BKvc));  // the full presets' colour copy is not made
}

TEST(PresetUpgradeTest, PreviousVersionFolders) {
  // The roaming folder comes first. Equal paths give one entry, so the same presets are not listed
  // twice. Empty paths are not refused: they give a single folder that starts at the root. Each
  // result ends in a slash, so a file name can be appended directly.
  const struct {
    QString roaming, user;
    QStringList expected;
  } cases[] = {
      {"/home/a/.local/share",
       "/home/a/.local/share",
       {"/home/a/.local/share/Velquor/Daubery 3/Daubery/"}},
      {"/home/a/.local/share",
       "/data/moved",
       {"/home/a/.local/share/Velquor/Daubery 3/Daubery/",
        "/data/moved/Velquor/Daubery 3/Daubery/"}},
      {"", "", {"/Velquor/Daubery 3/Daubery/"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PreviousVersionPresetFolders("Daubery", c.roaming, c.user), c.expected)
        << c.user.toStdString();
}

}  // namespace
