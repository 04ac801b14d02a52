// Previewing presets while the box's menu is open and putting the group back
// when it closes, through the real menu and combo.
#include <QSignalSpy>
#include <QTest>

#include "preset_actions_fixture.h"

namespace {

using namespace Code;

class PresetHoverTest : public PresetActionsFixture {
 protected:
  void SetUp() override {
    PresetActionsFixture::SetUp();
    WritePreset(false, "Soft", {"Soft", QString(), {{CObb, 10}, {COcb, 20}}, QString()});
    WritePreset(false, "Vivid", {"Vivid", QString(), {{CObb, 60}, {COcb, 70}}, QString()});
    WritePreset(true, "Mine", {"Mine", QString(), {{CObb, -5}, {COcb, 30}}, QString()});
    // The window's title names the setting and whether it is modified.
    Current().insert(SEna, QStringLiteral("Portrait"));
    Current().insert(SEmo, false);
    Current().insert(CObb, 44);
    Current().insert(COcb, 55);
    box_ = MakeBox(QStringLiteral("User: Mine"));
    window_->UpdateWindowTitle();
    title_ = window_->windowTitle();
    ASSERT_FALSE(title_.isEmpty());
  }

  QMenu* Menu() const { return box_->PresetMenu(); }
  QAction* Soft() const { return Entry(Menu(), "Factory: Soft"); }
  QAction* Vivid() const { return Entry(Menu(), "Factory: Vivid"); }
  void Open() {
    clock_.Advance(1000);
    box_->PresetCombo()->showPopup();
    ASSERT_TRUE(Menu()->isVisible());
  }
  QString Values() {
    return QStringLiteral("%1/%2").arg(Current().value(CObb).toInt()).arg(Current().value(COcb).toInt());
  }

  PresetGroupbox* box_ = nullptr;
  QString title_;
};

TEST_F(PresetHoverTest, EachNewEntryUnderThePointerIsPreviewedOnce) {
  Open();
  QSignalSpy loads(box_, &PresetGroupbox::PresetFinishedLoading);
  QSignalSpy undo(box_, &PresetGroupbox::AddUndoStep);
  // The menu repeats the notification while the pointer stays on an entry.
  for (QAction* entry : {Soft(), Vivid(), Vivid(), Soft(), Soft()}) entry->hover();
  EXPECT_EQ(loads.size(), 3);
  EXPECT_EQ(Values(), "10/20");
  EXPECT_EQ(Reference(box_).ToText(), "Factory: Soft");
  // A preview is no edit: the group's parameter keeps the text it had.
  EXPECT_EQ(Current().value(PRco).toString(), "User: Mine");
  EXPECT_TRUE(undo.isEmpty());

  // Entries without a preset (the modified entry) preview nothing.
  box_->MakeModeCustom();
  Open();
  loads.clear();
  Menu()->actions().first()->hover();
  EXPECT_TRUE(loads.isEmpty());
}

TEST_F(PresetHoverTest, EscapePutsBackValuesReferenceModifiedFlagAndTitle) {
  Open();
  Vivid()->hover();
  ASSERT_EQ(Values(), "60/70");
  // The preview's values passed through the window, which took them as edits.
  ASSERT_TRUE(Current().value(SEmo).toBool());
  ASSERT_NE(window_->windowTitle(), title_);

  QTest::keyClick(Menu(), Qt::Key_Escape);
  EXPECT_FALSE(Menu()->isVisible());
  EXPECT_EQ(Values(), "44/55");
  EXPECT_EQ(Reference(box_).ToText(), "User: Mine");
  EXPECT_EQ(Current().value(PRco).toString(), "User: Mine");
  EXPECT_FALSE(Current().value(SEmo).toBool());
  EXPECT_EQ(window_->windowTitle(), title_);
  EXPECT_TRUE(window_->undoSteps.isEmpty());
  EXPECT_EQ(box_->PresetCombo()->currentText(), "Mine");

  // Reopened, the entry hovered last previews again.
  Open();
  Vivid()->hover();
  EXPECT_EQ(Values(), "60/70");
}

TEST_F(PresetHoverTest, ClosingWithoutAPreviewSendsNothing) {
  Open();
  QSignalSpy changes(box_, &PresetGroupbox::ValueChanged);
  QTest::keyClick(Menu(), Qt::Key_Escape);
  EXPECT_TRUE(changes.isEmpty());
  EXPECT_EQ(Reference(box_).ToText(), "User: Mine");
}

TEST_F(PresetHoverTest, ChoosingAfterAPreviewIsOneUndoStepWhicheverSignalComesFirst) {
  for (bool hideFirst : {true, false}) {
    SCOPED_TRACE(hideFirst ? "menu hidden, then the entry triggered" : "entry triggered, then hidden");
    window_->undoSteps.clear();
    window_->undoPosition = -1;
    box_->SetValueWithKey(PRco, "User: Mine");
    Open();
    Soft()->hover();
    QAction* vivid = Vivid();
    if (hideFirst) Menu()->hide();
    vivid->trigger();
    if (!hideFirst) Menu()->hide();
    EXPECT_FALSE(Menu()->isVisible());
    EXPECT_EQ(Values(), "60/70");
    EXPECT_EQ(Reference(box_).ToText(), "Factory: Vivid");
    EXPECT_EQ(Current().value(PRco).toString(), "Factory: Vivid");
    ASSERT_EQ(window_->undoSteps.size(), 1);
    EXPECT_EQ(window_->undoSteps[0].value(PRco).toString(), "Factory: Vivid");
    EXPECT_EQ(window_->undoSteps[0].value(CObb).toInt(), 60);
    EXPECT_EQ(box_->PresetCombo()->currentText(), "Vivid");
    // Back to the start for the other order.
    Current().insert(CObb, 44);
    Current().insert(COcb, 55);
  }
}

TEST_F(PresetHoverTest, BoxClosedWithItsMenuOpenLeavesThePreviewAlone) {
  Open();
  Vivid()->hover();
  boxes_.clear();
  // The collapse the closing menu reports reaches no box.
  EXPECT_EQ(Values(), "60/70");
}

}  // namespace
