/*
 * Checks the reference to a preset, which holds a kind, a group and a file name and has a text
 * form such as "User: Warm Tones". The fixture writes three small presets once and points the
 * process-wide folder function at them. Parsing a text sets the kind and file name from its
 * prefix, and the header of the file then supplies the display name and category. If the file is
 * missing or its header names another group, the reference counts as custom. The last test follows
 * the prior state kept across changes.
 */
#include "presets/preset_ref.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "params/four_char_code.h"
#include "preset_test_support.h"
#include "presets/preset_file.h"

namespace {

// Group preset folders under a temporary factory and user folder.
class PresetRefTest : public testing::Test {
 protected:
  // Runs once for the whole suite, so the tests share these files and must not change them.
  static void SetUpTestSuite() {
    root_ = new QTemporaryDir;
    PresetRefFolderFunction = [](bool user) {
      return root_->filePath(user ? QStringLiteral("user") : QStringLiteral("factory"));
    };
    // The readers use the process-wide registry.
    EnsureRegistered();
    WriteGroupPreset("factory/Colors/Default.f1s", "Colors", "Default", "Standard");
    // Folder and header disagree on purpose; Resolution needs a file that exists but belongs to
    // another group.
    WriteGroupPreset("factory/Canvas/Default.f1s", "Other group", "Default", "");
    WriteGroupPreset("user/Colors/Warm Tones.f1s", "Colors", "Warm Tones", "Mine");
  }
  static void TearDownTestSuite() {
    // Cleared before the folder is deleted, because the function dereferences root_.
    PresetRefFolderFunction = nullptr;
    delete root_;
    root_ = nullptr;
  }

  static void WriteGroupPreset(const char* file, const char* group, const char* name,
                               const char* category) {
    ParameterMap preset;
    QVariantMap names, categories;
    // Stored under the current interface language, so the texts are found whatever that language
    // is.
    names.insert(UILanguage(), QString::fromUtf8(name));
    categories.insert(UILanguage(), QString::fromUtf8(category));
    preset.insert(Code::SEls, names);
    preset.insert(Code::SElc, categories);
    preset.insert(Code::COsb, 40);
    ASSERT_TRUE(WritePresetFile(root_->filePath(QString::fromUtf8(file)), preset, QString::fromUtf8(group)));
  }

  static QTemporaryDir* root_;
};

QTemporaryDir* PresetRefTest::root_ = nullptr;

TEST_F(PresetRefTest, TextFormRoundTrips) {
  // The text holds the escaped file name. Escaping leaves escaped names alone, so parsing and
  // printing again gives the same text. Parsing needs no existing file: there is no "Detail"
  // preset here.
  const struct { int kind; const char* name; const char* text; } cases[] = {
      {PresetRef::kFactory, "Detail", "Factory: Detail"},
      {PresetRef::kUser, "Warm Tones", "User: Warm Tones"},
      {PresetRef::kChangedFactory, "Default", "Custom_Factory: Default"},
      {PresetRef::kCustom, "Custom", "Custom: Custom"},
      {PresetRef::kFactory, "Sketch: fast", "Factory: Sketch-2- fast"},
      {PresetRef::kUser, "a  b", "User: a_b"},
  };
  for (const auto& c : cases) {
    const PresetRef ref(c.kind, "Colors", QString::fromUtf8(c.name));
    EXPECT_EQ(ref.ToText(), c.text);
    PresetRef back;
    back.FromText("Colors", ref.ToText());
    EXPECT_EQ(back.kind, c.kind) << c.text;
    EXPECT_EQ(back.fileName, ref.fileName) << c.text;
    EXPECT_EQ(back.ToText(), c.text);
  }
  EXPECT_EQ(PresetRef().ToText(), "Custom: Custom");
  // A kind outside the known ones prints without a prefix and has no path.
  PresetRef odd(7, "Colors", "X");
  EXPECT_EQ(odd.ToText(), "X");
  EXPECT_EQ(odd.FilePath(), "");
}

TEST_F(PresetRefTest, Reading) {
  // The prefix must match in case and be followed by a blank or the end of the text. Runs of
  // blanks shrink to one before escaping, so "two    words  " gets no underscore. A text of blanks
  // becomes custom, but an empty one becomes a factory reference without a file name.
  const struct { const char* text; int kind; const char* fileName; } cases[] = {
      {"User:   two    words  ", PresetRef::kUser, "two words "},
      {"  Factory: Default", PresetRef::kFactory, "Default"},
      {"User:", PresetRef::kUser, ""},
      {"User:   ", PresetRef::kUser, ""},
      {"Factory:Detail", PresetRef::kCustom, "Custom"},
      {"factory: Detail", PresetRef::kCustom, "Custom"},
      {"   ", PresetRef::kCustom, "Custom"},
      {"", PresetRef::kFactory, ""},
      // A hand-written name cannot leave the group folder.
      {"User: ../../../etc/passwd", PresetRef::kUser, "-11-.-5-..-5-..-5-etc-5-passwd"},
  };
  for (const auto& c : cases) {
    PresetRef ref;
    ref.FromText("Colors", QString::fromUtf8(c.text));
    EXPECT_EQ(ref.kind, c.kind) << c.text;
    EXPECT_EQ(ref.fileName, c.fileName) << c.text;
    EXPECT_EQ(ref.group, "Colors");
    // Later ".." parts stay in the name, but with the slashes escaped they are no longer steps in
    // a path.
    EXPECT_FALSE(ref.FilePath().contains("/../")) << c.text;
  }
  PresetRef empty;
  empty.FromText("Colors", "");
  EXPECT_TRUE(empty.displayName.isEmpty());
  EXPECT_EQ(empty.DisplayName(), PresetRef::CustomText());

  PresetRef alone;
  alone.FromText("Colors", "User:");
  // An empty name still yields a path. No such file exists, so the display name falls back to the
  // custom text.
  EXPECT_TRUE(alone.FilePath().endsWith("/user/Colors/.f1s")) << alone.FilePath().toStdString();
  EXPECT_EQ(alone.DisplayName(), "Custom");
}

TEST_F(PresetRefTest, Resolution) {
  PresetRef factory;
  factory.FromText("Colors", "Factory: Default");
  EXPECT_EQ(factory.displayName, "Default");
  EXPECT_EQ(factory.category, "Standard");
  EXPECT_FALSE(factory.IsCustom());
  EXPECT_TRUE(factory.FilePath().endsWith("/factory/Colors/Default.f1s"));

  PresetRef user;
  user.FromText("Colors", "User: Warm Tones");
  EXPECT_EQ(user.DisplayName(), "Warm Tones");
  EXPECT_EQ(user.Category(), "Mine");
  EXPECT_FALSE(user.IsCustom());

  // A file whose header names another group, and a missing file.
  for (const char* text : {"Factory: Default", "Factory: Missing"}) {
    PresetRef ref;
    // "Missing" is looked up in Colors, where no such file exists, and "Default" in Canvas, where
    // the header does not match.
    ref.FromText(QString::fromLatin1(text).endsWith("Missing") ? "Colors" : "Canvas", text);
    EXPECT_EQ(ref.DisplayName(), PresetRef::CustomText()) << text;
    EXPECT_TRUE(ref.IsCustom()) << text;
  }

  PresetRef changed;
  changed.FromText("Colors", "Custom_Factory: Default");
  EXPECT_EQ(changed.DisplayName(), "Default");
  // A changed factory preset shows the factory name and yet counts as custom.
  EXPECT_TRUE(changed.IsCustom());
}

TEST_F(PresetRefTest, PriorState) {
  PresetRef ref(PresetRef::kUser, "Colors", "Warm Tones");
  EXPECT_EQ(ref.DisplayName(), "Warm Tones");
  ref.Set(PresetRef::kCustom, "Custom", "", "Custom");
  // Going from custom to custom must not overwrite the prior state, or the user preset it came
  // from would be lost.
  ref.Set(PresetRef::kCustom, "Custom again", "", "Custom");
  EXPECT_EQ(ref.priorKind, PresetRef::kUser);
  EXPECT_EQ(ref.priorDisplayName, "Warm Tones");
  EXPECT_EQ(ref.displayName, "Custom again");

  // Parsing a prefixed text keeps the prior state.
  ref.FromText("Colors", "Factory: Default");
  EXPECT_EQ(ref.kind, PresetRef::kFactory);
  EXPECT_EQ(ref.priorKind, PresetRef::kUser);
  EXPECT_EQ(ref.priorDisplayName, "Warm Tones");

  // A text without prefix makes it custom with prior kind 0.
  ref.FromText("Colors", "nonsense here");
  EXPECT_EQ(ref.kind, PresetRef::kCustom);
  EXPECT_EQ(ref.priorKind, PresetRef::kFactory);
  // This is a reset and not a save: the reference showed "Default" just before, and that name is
  // not kept.
  EXPECT_EQ(ref.priorDisplayName, "");
  EXPECT_EQ(ref.displayName, PresetRef::CustomText());
  EXPECT_EQ(ref.fileName, "Custom");

  ref.Set(PresetRef::kFactory, "Shown", "Cat", "A/B");
  // Set() escapes the file name itself, so callers pass the plain name.
  EXPECT_EQ(ref.fileName, "A-5-B");
}

}  // namespace
