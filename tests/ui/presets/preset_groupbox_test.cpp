// The preset box as the effect window builds it: the frame, the preset row,
// the wiring between the window and the group's controls, the recorded
// shown-when-closed flags and the group's user preset folder.
#include "ui/presets/preset_groupbox.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "params/four_char_code.h"
#include "params/settings_keys.h"
#include "params/ui_language.h"
#include "presets/preset_file.h"
#include "presets/preset_ref.h"
#include "services/settings_sandbox.h"
#include "ui/controls/parameter_control.h"
#include "ui/presets/disclosure_layout.h"
#include "widgets/widget_test_app.h"

namespace {

// Three distinct keys. The tests give the first two to several controls at once, since one
// parameter may be edited in more than one place.
const int kA = FourCC("CObb");
const int kB = FourCC("COcb");
const int kC = FourCC("COsb");

// Shows the values of its key that it is handed; Change plays the user.
class RecordingControl : public ParameterControl {
 public:
  explicit RecordingControl(int key) : ParameterControl(key) {}
  QVector<int> Keys() override { return {key_}; }
  // Values for other keys are ignored, so a control that is handed the whole set keeps just its
  // own, and shown stays invalid until that one arrives.
  void SetValueWithKey(int key, QVariant val) override {
    if (key == key_) shown = val;
  }
  // Only the signal goes out; shown is left alone, so it can change through SetValueWithKey and
  // nothing else.
  void Change(const QVariant& value) { emit ValueChanged(key_, value); }

  QVariant shown;
};

// A box in a sandboxed user folder beside the process-wide filter, which
// answers its data folders.
class PresetGroupboxTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { WidgetTestApp(); }

  void SetUp() override {
    ASSERT_TRUE(sandbox_.IsValid());
    // The filter must exist before a box is built, because the box's folders come from it. The
    // tests keep their boxes in local variables, which are gone before TearDown destroys the
    // filter.
    general_ = CreateGeneralFilter(&host_, 0);
    ASSERT_NE(GeneralFilter::Instance(), nullptr);
  }
  void TearDown() override { DestroyGeneralFilter(general_); }

  // The defaults give an untitled box of the Colors group with no owner window. The caller owns
  // the box and must let it go before the filter is destroyed.
  static std::unique_ptr<PresetGroupbox> MakeBox(const QString& title = QString(),
                                                 const QString& group = QStringLiteral("Colors")) {
    return std::make_unique<PresetGroupbox>(FourCC("PRco"), FourCC("DSco"), nullptr, title,
                                            QStringLiteral("Select the preset for the image colors"),
                                            group, true, false);
  }

  // The filter answers with the new folder at its next GetUserDataFolder call. A box that is
  // already built has to be told through UpdateUserFolder.
  static void SetUserFolder(const QString& folder) {
    QSettings settings;
    WriteSetting(settings, SharedSettings::kUserFolder, folder);
  }

  SettingsSandbox sandbox_;
  InMemoryHostAdapter host_;
  IGeneralFilter* general_ = nullptr;
};

TEST_F(PresetGroupboxTest, IsFramedOnlyWhenTitled) {
  for (const QString& title : {QStringLiteral("Lighting"), QString()}) {
    SCOPED_TRACE(title.toStdString());
    const auto box = MakeBox(title);
    EXPECT_EQ(box->objectName(), QStringLiteral("presetGroupBox"));
    EXPECT_EQ(box->focusProxy(), box->PresetCombo());
    // findChildren searches the whole tree below the box, so this list also shows that no second
    // frame is nested further down.
    const QList<QGroupBox*> frames = box->findChildren<QGroupBox*>();
    if (title.isEmpty()) {
      EXPECT_EQ(box->TitleBox(), nullptr);
      EXPECT_TRUE(frames.isEmpty());
    } else {
      ASSERT_NE(box->TitleBox(), nullptr);
      EXPECT_EQ(frames, QList<QGroupBox*>{box->TitleBox()});
      EXPECT_EQ(box->TitleBox()->title(), title);
      // The whole group sits in the frame, preset row and controls alike.
      EXPECT_TRUE(box->TitleBox()->isAncestorOf(box->PresetCombo()));
    }
  }
}

TEST_F(PresetGroupboxTest, PresetRowShowsCustomAboveTheControls) {
  const auto box = MakeBox();
  auto* control = new RecordingControl(kA);
  box->AddControl(control, true);
  // Showing the box runs its layouts. The positions compared below mean nothing before that.
  box->show();

  EXPECT_EQ(box->PresetLabel()->text(), QStringLiteral("Preset: "));
  EXPECT_EQ(box->PresetLabel()->toolTip(), QStringLiteral("Preset for the controls below"));
  const PresetComboBox* combo = box->PresetCombo();
  // The combo carries the current name as its single item; the presets to choose from are in its
  // menu.
  ASSERT_EQ(combo->count(), 1);
  EXPECT_EQ(combo->currentText(), PresetRef::CustomText());
  EXPECT_EQ(combo->toolTip(), QStringLiteral("Select the preset for the image colors"));

  const QToolButton* manage = box->ManageButton();
  EXPECT_EQ(manage->toolTip(), QStringLiteral("Manage Presets"));
  EXPECT_EQ(manage->popupMode(), QToolButton::InstantPopup);
  ASSERT_NE(manage->menu(), nullptr);
  EXPECT_EQ(manage->menu()->actions().size(), 3);
  EXPECT_FALSE(manage->icon().pixmap(16, 16).isNull());

  // Label, combo and button left to right on one row, the controls below.
  const auto top = [&](const QWidget* w) { return w->mapTo(box.get(), QPoint(0, 0)); };
  EXPECT_LT(top(box->PresetLabel()).x(), top(combo).x());
  EXPECT_LT(top(combo).x(), top(manage).x());
  // The right side is the combo's last pixel row. With the combo at 0 and a height of 24 that is
  // 23, so a control starting at 24 passes and one that overlaps it by a row does not.
  EXPECT_GT(top(control).y(), top(combo).y() + combo->height() - 1);
}

TEST_F(PresetGroupboxTest, ComboNamesTheUsersOwnCustomPresetOfTheGroup) {
  // A user preset whose file name is "Custom", in this group's folder only.
  ParameterMap preset;
  // The stored name differs from the file name, so the text the combo shows tells which of the two
  // it was taken from.
  preset.insert(Code::SEls, QVariantMap{{UILanguage(), QStringLiteral("My Colors")}});
  const QString folder = general_->GetUserDataFolder();
  // The file is written before either box is made, because the name is looked up while the box is
  // being built.
  ASSERT_TRUE(WritePresetFile(folder + QStringLiteral("/Colors/Custom.f1s"), preset,
                              QStringLiteral("Colors")));

  // Still the custom state, so the name is marked as changed.
  EXPECT_EQ(MakeBox(QString(), QStringLiteral("Colors"))->PresetCombo()->currentText(),
            QStringLiteral("My Colors*"));
  // The Tone folder has no such file, so the combo falls back to the plain custom text, without
  // the asterisk.
  EXPECT_EQ(MakeBox(QString(), QStringLiteral("Tone"))->PresetCombo()->currentText(),
            PresetRef::CustomText());
}

TEST_F(PresetGroupboxTest, EveryControlOfTheGroupIsWiredBothWays) {
  ParameterMap preset;
  preset.insert(Code::SEls, QVariantMap{{UILanguage(), QStringLiteral("Mine")}});
  ASSERT_TRUE(WritePresetFile(general_->GetUserDataFolder() + QStringLiteral("/Colors/Mine.f1s"),
                              preset, QStringLiteral("Colors")));
  const auto box = MakeBox();
  // The controls live on the stack and are declared after the box, so they are destroyed first and
  // detach themselves from it. In the other order the box would delete children it does not own.
  RecordingControl a(kA), b(kB), c(kA), d(kC), hidden(kB);
  box->AddControl(&a, true);
  box->AddControl(&b, false);
  auto* row = new QHBoxLayout;
  row->addWidget(&c);
  row->addWidget(&d);
  // The box is handed a layout here, not the controls, and has to find c and d inside it. The list
  // below expects them in row order, between b and the control added after the row.
  box->AddControlLayout(row, false);
  // The last argument keeps this control out of the disclosure, yet it is still one of the group's
  // controls and is wired like the rest.
  box->AddControl(&hidden, false, false);
  EXPECT_EQ(box->Controls(), (QList<ParameterControl*>{&a, &b, &c, &d, &hidden}));

  // Each control's change reaches the box, which reports the group's
  // changed reference, never the control's own key.
  QSignalSpy changes(box.get(), &PresetGroupbox::ValueChanged);
  for (RecordingControl* source : {&a, &b, &c, &d, &hidden}) {
    SCOPED_TRACE(source->Key());
    // A box reports just the first change after a preset, so the reference is set back to the
    // unchanged preset before each control has its turn. The spy is cleared afterwards, which
    // leaves the control's change as the one thing counted.
    box->SetValueWithKey(FourCC("PRco"), QStringLiteral("User: Mine"));
    changes.clear();
    source->Change(5);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0][0].toInt(), FourCC("PRco"));
    EXPECT_EQ(changes[0][1].toString(), QStringLiteral("Custom: Mine"));
  }

  // What the box sends reaches every control, each showing its own key.
  box->ApplyPresetParameters({{kA, 5}, {kB, 7}, {kC, 9}});
  // a and c share one key, b and hidden another, so 5 and 7 must each arrive twice while 9 arrives
  // once.
  const struct {
    RecordingControl* control;
    int shown;
  } expected[] = {{&a, 5}, {&c, 5}, {&d, 9}, {&b, 7}, {&hidden, 7}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.shown);
    EXPECT_EQ(e.control->shown, QVariant(e.shown));
  }
}

TEST_F(PresetGroupboxTest, DisclosureRecordsTheFlagsAndNeverCloses) {
  const auto box = MakeBox();
  auto* a = new RecordingControl(kA);
  auto* b = new RecordingControl(kB);
  auto* c = new RecordingControl(kA);
  auto* d = new RecordingControl(kC);
  auto* outside = new RecordingControl(kB);
  // AddControl with false as its last argument does not place the control in the disclosure, so
  // the test gives it a parent itself; that also decides who deletes it.
  outside->setParent(box.get());
  box->AddControl(a, true);
  box->AddControl(b, false);
  auto* row = new QHBoxLayout;
  row->addWidget(c);
  row->addWidget(d);
  box->AddControlLayout(row, false);
  box->AddControl(outside, true, false);

  DisclosureLayout* disclosure = box->Disclosure();
  EXPECT_EQ(disclosure->Key(), FourCC("DSco"));
  EXPECT_EQ(disclosure->Widgets(), (QList<QWidget*>{a, b, c, d}));
  // The flags run parallel to Widgets. The single flag given for the row is repeated for both of
  // its controls, and the control left out of the disclosure has no entry although it was added
  // with true.
  EXPECT_EQ(disclosure->ShownWhenClosed(), (QList<bool>{true, false, false, false}));

  QSignalSpy clicks(box.get(), &PresetGroupbox::disclosureClicked);
  disclosure->SetOpenFlag(true);
  // The flag was already open, and the click still reports true: the button does not toggle the
  // group shut.
  disclosure->OpenControlsButtonClicked();
  ASSERT_EQ(clicks.size(), 1);
  EXPECT_TRUE(clicks[0][0].toBool());
  box->show();
  EXPECT_TRUE(disclosure->IsOpen());
  // b, c and d were recorded as not shown when closed and are visible all the same. The box has to
  // be shown first, since isVisible is false for children of a hidden window.
  for (QWidget* w : disclosure->Widgets()) EXPECT_TRUE(w->isVisible());
}

TEST_F(PresetGroupboxTest, UserGroupFolderIsCreatedAndRepointed) {
  const auto box = MakeBox(QString(), QStringLiteral("Stylize-Pen"));
  const QString first = general_->GetUserDataFolder();
  ASSERT_FALSE(first.isEmpty());
  // UserFolder answers the folder above the group's own; the group's subfolder is created below it
  // while the box is built.
  EXPECT_EQ(box->UserFolder(), first);
  EXPECT_TRUE(QFileInfo(first + QStringLiteral("/Stylize-Pen")).isDir());

  SetUserFolder(QDir(sandbox_.Folder()).filePath(QStringLiteral("moved")));
  const QString moved = general_->GetUserDataFolder();
  // Without a real change of folder the checks after UpdateUserFolder would pass even if the call
  // did nothing.
  ASSERT_NE(moved, first);
  box->UpdateUserFolder();
  EXPECT_EQ(box->UserFolder(), moved);
  EXPECT_TRUE(QFileInfo(moved + QStringLiteral("/Stylize-Pen")).isDir());
}

TEST_F(PresetGroupboxTest, BoxWithoutUsableUserFolderIsBuiltAndMakesNothingAtTheRoot) {
  // A user folder below a plain file can be neither found nor created.
  const QString file = QDir(sandbox_.Folder()).filePath(QStringLiteral("plain-file"));
  QFile plain(file);
  // Opening for writing creates the file. A path that runs through a plain file cannot be made
  // into a folder, whatever rights the test runs with.
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  SetUserFolder(file + QStringLiteral("/below"));
  ASSERT_TRUE(general_->GetUserDataFolder().isEmpty());

  // The process id keeps the name apart from folders other runs may have left. An empty user
  // folder joined with a slash and the group gives a path at the root, such as /PresetBoxTest-123,
  // and that is the path checked below.
  const QString group =
      QStringLiteral("PresetBoxTest-%1").arg(QCoreApplication::applicationPid());
  const auto box = MakeBox(QString(), group);
  EXPECT_TRUE(box->UserFolder().isEmpty());
  EXPECT_FALSE(QFileInfo::exists(QLatin1Char('/') + group));
  EXPECT_EQ(box->PresetCombo()->currentText(), PresetRef::CustomText());

  // Repointing builds the group's path again, so it has to meet the empty folder as the
  // constructor did.
  box->UpdateUserFolder();
  EXPECT_FALSE(QFileInfo::exists(QLatin1Char('/') + group));
}

TEST_F(PresetGroupboxTest, LabelAndSelectorSwitchTogetherButNotTheManageButton) {
  const auto box = MakeBox();
  // One call replaces both the label's text and its tooltip, so a box can be reused for another
  // subject without keeping half of the old wording.
  box->SetLabel(QStringLiteral("Effect: "), QStringLiteral("Preset for the currently selected mask"));
  EXPECT_EQ(box->PresetLabel()->text(), QStringLiteral("Effect: "));
  EXPECT_EQ(box->PresetLabel()->toolTip(), QStringLiteral("Preset for the currently selected mask"));

  // Disabling comes first so that the second round proves the way back too. The manage button is
  // checked in both rounds, because presets stay manageable while none can be chosen.
  for (bool enabled : {false, true}) {
    box->SetSelectorEnabled(enabled);
    EXPECT_EQ(box->PresetLabel()->isEnabled(), enabled);
    EXPECT_EQ(box->PresetCombo()->isEnabled(), enabled);
    EXPECT_TRUE(box->ManageButton()->isEnabled());
  }
}

}  // namespace
