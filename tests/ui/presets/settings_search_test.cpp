// The browser search's terms and its word-start match, as a person types
// them into the search field.
#include "ui/presets/settings_search.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct SplitCase {
  const char* text;
  QStringList terms;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class SplitSearchTermsTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitSearchTermsTest, GivesTheTerms) {
  EXPECT_EQ(SplitSearchTerms(QString::fromUtf8(GetParam().text)), GetParam().terms);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SplitSearchTermsTest,
    testing::Values(
        SplitCase{"oil paint", {"oil", "paint"}},
        SplitCase{"  oil   paint  ", {"oil", "paint"}},
        // A phrase keeps its blanks, inner and outer.
        SplitCase{"\"oil paint\"", {"oil paint"}},
        SplitCase{"\" oil \"", {" oil "}},
        // A full stop ends a word outside quotes only.
        SplitCase{"1.5", {"1", "5"}},
        SplitCase{"\"1.5\"", {"1.5"}},
        SplitCase{"...", {}},
        SplitCase{"\"\"", {}},
        SplitCase{"   ", {}},
        SplitCase{"", {}},
        // An opening quote does not end the word before it.
        SplitCase{"wet\"on wet\"", {"weton wet"}},
        // An unclosed quote still gives its phrase, trimmed at the end.
        SplitCase{"fine \"pen ink ", {"fine", "pen ink"}},
        SplitCase{"\"fine\" pen", {"fine", "pen"}}));

struct MatchCase {
  const char* text;
  const char* term;
  bool matches;
};

void PrintTo(const MatchCase& c, std::ostream* os) {
  *os << '"' << c.term << "\" in \"" << c.text << '"';
}

class MatchesSearchTermTest : public testing::TestWithParam<MatchCase> {};

TEST_P(MatchesSearchTermTest, FollowsTheWordStartRule) {
  EXPECT_EQ(MatchesSearchTerm(QString::fromUtf8(GetParam().text),
                              QString::fromUtf8(GetParam().term)),
            GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MatchesSearchTermTest,
    testing::Values(
        MatchCase{"Oil Paint Thick Oil", "Oil", true},
        MatchCase{"Oil Paint Thick Oil", "oil", true},
        MatchCase{"Oil Paint Thick Oil", "OIL", true},
        MatchCase{"Pastel OIL pastel", "oil", true},
        // Inside a word.
        MatchCase{"Oil Paint", "il", false},
        // Only the first occurrence counts, though a later one starts a word.
        MatchCase{"Soil Oil", "oil", false},
        // Any character that is no letter or digit starts a word.
        MatchCase{"Pen&Ink", "ink", true},
        MatchCase{"Pencil (fine)", "fine", true},
        MatchCase{"Pencil-fine", "fine", true},
        MatchCase{"Pencil2fine", "fine", false},
        MatchCase{"Ölfarbe dick", "öl", true},
        MatchCase{"Oil Paint", "oil paint", true},
        MatchCase{"Oil  Paint", "oil paint", false},
        MatchCase{"Oil Paint", "", false},
        MatchCase{"", "oil", false}));

TEST(MatchesAnySearchTermTest, OneMatchingTermIsEnough) {
  const QString fine = PresetSearchText("Pen & Ink", "Fine Lines", "Thin strokes");
  const QString oil = PresetSearchText("Oil Paint", "Thick", "Impasto\n\nHeavy oil");
  const QStringList eitherWord = SplitSearchTerms("oil fine");
  EXPECT_TRUE(MatchesAnySearchTerm(fine, eitherWord));
  EXPECT_TRUE(MatchesAnySearchTerm(oil, eitherWord));

  const QStringList phrase = SplitSearchTerms("\"oil paint\"");
  EXPECT_FALSE(MatchesAnySearchTerm(fine, phrase));
  EXPECT_TRUE(MatchesAnySearchTerm(oil, phrase));

  EXPECT_FALSE(MatchesAnySearchTerm(oil, {}));
}

TEST(PresetSearchTextTest, JoinsCategoryNameAndTooltipWithBlanks) {
  EXPECT_EQ(PresetSearchText("Oil Paint", "Thick", "Thick\n\nHeavy"),
            QStringLiteral("Oil Paint Thick Thick\n\nHeavy"));
  // The name starts a word after the category, so "thick" matches there.
  EXPECT_TRUE(MatchesSearchTerm(PresetSearchText("Oil", "Thick", ""), "thick"));
}

}  // namespace
