/*
 * Runs the preset import against old preset folders that the tests lay out, and checks the account
 * window, the returned value and the usage count. The fixture's runner stands in for the modal
 * loop: it hands the window to a test's whileOpen function, which reads or clicks it, and then
 * returns the dialog's result. Old presets and whileOpen have to be in place before Run, since the
 * import and the window both happen inside that call.
 */
#include "ui/preferences/preset_import_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QVBoxLayout>
#include <functional>

#include "app/base/usage_maps.h"
#include "filter/general_filter.h"
#include "params/data_folders.h"
#include "params/settings_keys.h"
#include "services/scoped_ui_language.h"
#include "services/settings_sandbox.h"
#include "ui/window/modal_dialog_runner.h"
#include "widgets/widget_test_app.h"

namespace {

// Looks at each window while it is "open", then closes it as the test says.
class InspectingRunner : public IModalDialogRunner {
 public:
  // Installs itself and keeps the runner that was current, which the destructor puts back. Nested
  // runners therefore have to be destroyed in the reverse order of their creation.
  InspectingRunner() : previous_(SetCurrentModalDialogRunner(this)) {}
  ~InspectingRunner() override { SetCurrentModalDialogRunner(previous_); }

  int runs = 0;
  std::function<void(QDialog&)> whileOpen;

  int Run(QDialog& dialog) override {
    ++runs;
    if (whileOpen) whileOpen(dialog);
    return dialog.result();
  }

 private:
  IModalDialogRunner* previous_;
};

// The name is escaped so that a "<" or a quote in it cannot break the attribute; the file name is
// used as given. A failed open or a short write gives false.
bool WriteOldPreset(const QString& folder, const QString& file, const QString& name) {
  QDir().mkpath(folder);
  QFile out(folder + "/" + file);
  const QByteArray text =
      QStringLiteral("<setting name=\"%1\" category=\"Oil\"/>").arg(name.toHtmlEscaped()).toUtf8();
  return out.open(QIODevice::WriteOnly) && out.write(text) == text.size();
}

class PresetImportWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WidgetTestApp();
    ASSERT_TRUE(sandbox_.IsValid());
    filter_ = CreateFilter(0);
    ASSERT_TRUE(filter_);
    // A baseline: Counted subtracts it, so a test sees only what its own runs added.
    counted_ = UsageCounters().value("ImportedSettings");
  }

  QString OldFolder(const QString& name) const {
    return UserAppDataFolder() + "/Velquor/Daubery 3/" + name;
  }
  // True means that something was imported, not that a window was shown: a later run with nothing
  // new gives false and still opens one.
  bool Run(QWidget* parent = nullptr) {
    return RunPresetImport(parent, *filter_, UserDataFolder());
  }
  int Counted() const { return UsageCounters().value("ImportedSettings") - counted_; }

  SettingsSandbox sandbox_;
  ScopedUILanguage language_{"en-us"};
  std::shared_ptr<Filter> filter_;
  int counted_ = 0;
  InspectingRunner runner_;
};

TEST_F(PresetImportWindowTest, TheAccountShowsNamesAsTextUnderLargeHeadings) {
  ASSERT_TRUE(WriteOldPreset(OldFolder("Daubery"), "<b>Loud.f1s", "<b>Loud"));
  ASSERT_TRUE(WriteOldPreset(OldFolder("Daubery"), "Bold.f1s", "Bold"));
  QWidget parent;
  QString shown;
  runner_.whileOpen = [&](QDialog& window) {
    // The wait cursor is gone before the window shows.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(window.parentWidget(), &parent);
    EXPECT_EQ(window.windowTitle(), "Daubery");
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowContextHelpButtonHint));

    auto* layout = qobject_cast<QVBoxLayout*>(window.layout());
    // A failed ASSERT in here leaves only the lambda, not the test. The variable shown then stays
    // empty, so the name checks after Run fail as well.
    ASSERT_TRUE(layout);
    ASSERT_EQ(layout->count(), 2);
    auto* ok = qobject_cast<QPushButton*>(layout->itemAt(0)->widget());
    auto* text = qobject_cast<QTextEdit*>(layout->itemAt(1)->widget());
    ASSERT_TRUE(ok && text);
    EXPECT_EQ(ok->objectName(), "OKButton");
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_EQ(layout->itemAt(0)->alignment(), Qt::AlignRight);
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_GE(text->minimumWidth(), 450);
    shown = text->toPlainText();

    const QTextBlock heading = text->document()->firstBlock();
    EXPECT_EQ(heading.text(), "Results for folder \"Daubery\":");
    // FontSizeAdjustment counts steps from the normal size, so 1 is one step larger.
    EXPECT_EQ(heading.charFormat().property(QTextFormat::FontSizeAdjustment).toInt(), 1);

    // The runner starts no event loop, so the click itself has to set the result that the runner
    // then returns.
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(window.result(), QDialog::Accepted);
  };

  EXPECT_TRUE(Run(&parent));
  EXPECT_EQ(runner_.runs, 1);
  // The name, not markup.
  EXPECT_TRUE(shown.split('\n').contains("<b>Loud")) << shown.toStdString();
  EXPECT_TRUE(shown.split('\n').contains("Bold")) << shown.toStdString();
  EXPECT_EQ(Counted(), 2);
}

TEST_F(PresetImportWindowTest, NothingToReportShowsNoWindow) {
  EXPECT_FALSE(Run());
  EXPECT_EQ(runner_.runs, 0);
  EXPECT_EQ(Counted(), 0);
  // The import is marked as done even when it found nothing.
  EXPECT_TRUE(ReadBoolSetting(QSettings(), SharedSettings::kUserSettingsImported));
}

TEST_F(PresetImportWindowTest, ALaterRunWithNothingNewSaysSoForEveryFolder) {
  ASSERT_TRUE(WriteOldPreset(OldFolder("Canvas"), "Rough.f1s", "Rough"));
  // whileOpen is still empty here, so the runner returns at once and this run just imports Rough.
  EXPECT_TRUE(Run());
  ASSERT_EQ(runner_.runs, 1);

  QString shown;
  runner_.whileOpen = [&](QDialog& window) {
    shown = window.findChild<QTextEdit*>()->toPlainText();
  };
  EXPECT_FALSE(Run());
  EXPECT_EQ(runner_.runs, 2);
  EXPECT_EQ(shown.count("No new settings were found."), 28);
  EXPECT_EQ(Counted(), 0);  // component presets are not counted
}


// The window opens high enough for a short account to read whole; a long
// one scrolls in a window that still fits a small screen.
TEST_F(PresetImportWindowTest, AShortAccountShowsWholeAndALongOneScrolls) {
  const struct {
    int presets;
    bool scrolls;
  } cases[] = {{4, false}, {80, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.presets);
    // P0 to P3 occur in both cases. Without a sandbox of its own, the second case would find them
    // already imported.
    SettingsSandbox sandbox;
    for (int i = 0; i < c.presets; ++i)
      ASSERT_TRUE(WriteOldPreset(OldFolder("Daubery"), QStringLiteral("P%1.f1s").arg(i), QStringLiteral("P%1").arg(i)));
    ASSERT_TRUE(WriteOldPreset(OldFolder("Canvas"), "Rough.f1s", "Rough"));
    int maximum = -1, height = 0;
    // The lambda refers to locals of this pass; the next pass replaces it before the runner calls
    // it again.
    runner_.whileOpen = [&](QDialog& window) {
      // The runner does not show the dialog, and the scroll range is settled only once the window
      // has its real size.
      window.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 2000));
      maximum = window.findChild<QTextEdit*>()->verticalScrollBar()->maximum();
      height = window.height();
      window.close();
    };
    Run();
    // A maximum of 0 means the whole text fits without scrolling.
    EXPECT_EQ(maximum > 0, c.scrolls) << "scroll range " << maximum;
    EXPECT_LE(height, 700);
  }
}

}  // namespace
