/*
 * Drives a KWRollUpControl by clicks, direct calls and rebuilds, and checks its widgets together
 * with what it leaves in QSettings, UsageCounters(), UsageUIState() and its VisibilityToggled
 * signal. PartsOf finds the panel's inner widgets by their look and object name, and the tests
 * then read or click those. A panel with no stored state opens as its constructor asks, so a test
 * that needs a closed panel after a restart first toggles another one with the same title. The
 * tests at the end check CreateControlFrame by itself, without the fixture.
 */
#include "ui/controls/roll_up_control.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>
#include <memory>

#include "app/base/usage_maps.h"
#include "services/scoped_ui_language.h"
#include "services/settings_sandbox.h"
#include "widgets/widget_test_app.h"

namespace {

// The middle part is the title as displayed, not a fixed name: the same panel titled in German
// stores under Leinwand instead of Canvas.
const QString kCanvasKey = QStringLiteral("FilterDialog/Daubery::Canvas::visible");

// The panel's pieces, found the way a reader of the title row sees them.
struct PanelParts {
  QToolButton* arrow = nullptr;    // the auto-raised button
  QToolButton* title = nullptr;    // the one with text
  QToolButton* stretch = nullptr;  // the empty rest of the row
  QFrame* body = nullptr;
  QFrame* closedLine = nullptr;
  QLabel* indicator = nullptr;
  QToolBar* toolBar = nullptr;
};

// Parts that are not found stay null, so a test can compare them with nullptr. frameName has to be
// the frame name the panel was built with, or both body and closedLine stay null.
PanelParts PartsOf(KWRollUpControl& panel, const QString& frameName = QStringLiteral("RollUpFrame")) {
  PanelParts parts;
  for (QToolButton* button : panel.findChildren<QToolButton*>(QStringLiteral("RollUpButton"))) {
    if (button->autoRaise())
      parts.arrow = button;
    else if (!button->text().isEmpty())
      parts.title = button;
    else
      parts.stretch = button;
  }
  // Body and line share one object name, so only the HLine shape tells them apart. The conditional
  // yields an lvalue, which lets one assignment fill either member.
  for (QFrame* frame : panel.findChildren<QFrame*>(frameName, Qt::FindDirectChildrenOnly))
    (frame->frameShape() == QFrame::HLine ? parts.closedLine : parts.body) = frame;
  // No name narrows this search, so indicator is the first label Qt meets; the test that reads it
  // adds no label of its own.
  parts.indicator = panel.findChild<QLabel*>();
  parts.toolBar = panel.findChild<QToolBar*>();
  return parts;
}

// QImage treats images of different formats as unequal, so pictures from files and from icons are
// both brought to ARGB32 before they are compared.
QImage Picture(const QString& path) { return QImage(path).convertToFormat(QImage::Format_ARGB32); }

QImage Shown(const QIcon& icon, QSize size, QIcon::Mode mode) {
  return icon.pixmap(size, mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

QVariant Stored(const QString& key) { return QSettings().value(key); }

class RollUpControlTest : public ::testing::Test {
 protected:
  // The counters lose just the keys containing " RollUp ", while the UI state map is emptied
  // completely. The loop walks the list returned by keys(), not the map it removes from.
  RollUpControlTest() {
    WidgetTestApp();
    // The maps are process-wide; each test starts without the panels' entries.
    for (const QString& key : UsageCounters().keys())
      if (key.contains(QLatin1String(" RollUp "))) UsageCounters().remove(key);
    UsageUIState().clear();
  }

  // Shown, so clicks reach the buttons where they are drawn.
  std::unique_ptr<KWRollUpControl> ShownPanel(bool rightAligned = false, bool collapsible = true) {
    auto panel = std::make_unique<KWRollUpControl>(QStringLiteral("Canvas"), QStringLiteral("Canvas"), 17,
                                                   collapsible, nullptr, rightAligned, true);
    panel->AddWidget(new QLabel(QStringLiteral("content")));
    panel->resize(240, 120);
    panel->show();
    // Places the buttons at once instead of when the event loop next runs, so a click that follows
    // directly finds them at their final positions.
    panel->layout()->activate();
    return panel;
  }

  SettingsSandbox sandbox_;
};

TEST_F(RollUpControlTest, FirstStartShowsTheInitialStateAndWritesNothing) {
  const struct {
    bool initiallyOpen;
    const char* state;
    const char* arrow;
  } cases[] = {
      {true, "On", ":/icons/D-Arrow-Side-Passive"},
      {false, "Off", ":/icons/R-Arrow-Side-Passive"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    // Taken before the panel exists, so a key written by the constructor would show up as a
    // difference. The second case also counts on this: had the first one stored "open", the panel
    // would no longer be on its first start.
    const QStringList before = QSettings().allKeys();
    KWRollUpControl panel(QStringLiteral("Canvas"), QStringLiteral("Canvas"), 17, true, nullptr, false,
                          c.initiallyOpen);
    const PanelParts parts = PartsOf(panel);
    // The panel itself is not shown here, so isVisible() would be false for each child;
    // isVisibleTo() tells whether the child would appear along with the panel.
    EXPECT_EQ(parts.body->isVisibleTo(&panel), c.initiallyOpen);
    EXPECT_EQ(parts.closedLine->isVisibleTo(&panel), !c.initiallyOpen);
    const QImage arrow = Picture(QLatin1String(c.arrow));
    EXPECT_EQ(Shown(parts.arrow->icon(), arrow.size(), QIcon::Normal), arrow);
    EXPECT_EQ(UsageUIState().value(QStringLiteral("Canvas RollUp state")), QLatin1String(c.state));
    EXPECT_EQ(QSettings().allKeys(), before);
  }
}

// Three clicks run per case: the arrow closes, the title reopens, the stretch closes again. The
// hidden counter therefore goes 1, 1, 2, the shown counter ends at 1, and the spy has seen 1, 2
// and then 3 signals.
TEST_F(RollUpControlTest, ToggleClosesAndReopensStoresCountsAndReports) {
  const struct {
    bool rightAligned;
    const char* closedPassive;
    const char* closedHover;
  } cases[] = {
      {false, ":/icons/R-Arrow-Side-Passive", ":/icons/R-Arrow-Side-Hover"},
      {true, ":/icons/L-Arrow-Side-Passive", ":/icons/L-Arrow-Side-Hover"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rightAligned ? "right-aligned" : "left-aligned");
    // The previous case ends closed, with false stored and a hidden count of 2. Left in place, the
    // next panel would start closed, its first click would open it, and the counts would not start
    // from zero.
    QSettings().remove(kCanvasKey);
    UsageCounters().clear();
    auto panel = ShownPanel(c.rightAligned);
    const PanelParts parts = PartsOf(*panel);
    QSignalSpy toggled(panel.get(), &KWRollUpControl::VisibilityToggled);

    QTest::mouseClick(parts.arrow, Qt::LeftButton);
    EXPECT_FALSE(parts.body->isVisible());
    EXPECT_TRUE(parts.closedLine->isVisible());
    // The hover picture is held in the icon's Active mode, so it can be checked without moving the
    // mouse over the button.
    for (const auto& form : {std::make_pair(c.closedPassive, QIcon::Normal),
                             std::make_pair(c.closedHover, QIcon::Active)}) {
      const QImage arrow = Picture(QLatin1String(form.first));
      EXPECT_EQ(Shown(parts.arrow->icon(), arrow.size(), form.second), arrow) << form.first;
    }
    EXPECT_EQ(Stored(kCanvasKey), QVariant(false));
    EXPECT_EQ(UsageCounters().value(QStringLiteral("Canvas RollUp hidden")), 1);
    ASSERT_EQ(toggled.size(), 1);
    EXPECT_EQ(toggled[0][0], QVariant(false));
    EXPECT_EQ(toggled[0][1].value<KWRollUpControl*>(), panel.get());

    // The title and the empty rest of the row toggle as well.
    QTest::mouseClick(parts.title, Qt::LeftButton);
    EXPECT_TRUE(parts.body->isVisible());
    EXPECT_FALSE(parts.closedLine->isVisible());
    const QImage open = Picture(QStringLiteral(":/icons/D-Arrow-Side-Passive"));
    EXPECT_EQ(Shown(parts.arrow->icon(), open.size(), QIcon::Normal), open);
    EXPECT_EQ(Stored(kCanvasKey), QVariant(true));
    EXPECT_EQ(UsageCounters().value(QStringLiteral("Canvas RollUp shown")), 1);
    ASSERT_EQ(toggled.size(), 2);
    EXPECT_EQ(toggled[1][0], QVariant(true));

    QTest::mouseClick(parts.stretch, Qt::LeftButton);
    EXPECT_FALSE(parts.body->isVisible());
    EXPECT_EQ(UsageCounters().value(QStringLiteral("Canvas RollUp hidden")), 2);
    EXPECT_EQ(toggled.size(), 3);
  }
}

TEST_F(RollUpControlTest, RestartAfterClosingStaysClosedAsControlsAreAdded) {
  // The temporary panel starts open, is toggled closed, stores false and is gone at the end of
  // this statement. The panel built next thus acts as a restart, and the stored false wins over
  // its initiallyOpen argument of true.
  ShownPanel()->ShowHideChildren();
  KWRollUpControl panel(QStringLiteral("Canvas"), QStringLiteral("Canvas"), 17, true, nullptr, false, true);
  const PanelParts parts = PartsOf(panel);
  // Whatever showed the body meanwhile, adding a control brings the stored
  // state back.
  parts.body->show();
  panel.AddWidget(new QLabel(QStringLiteral("one")));
  EXPECT_FALSE(parts.body->isVisibleTo(&panel));
  parts.body->show();
  // Centred widgets are added by a method of their own, so the body is forced open again and the
  // same restoring is checked for it.
  panel.AddCenteredWidget(new QLabel(QStringLiteral("two")));
  EXPECT_FALSE(parts.body->isVisibleTo(&panel));
  EXPECT_TRUE(parts.closedLine->isVisibleTo(&panel));
  EXPECT_EQ(UsageUIState().value(QStringLiteral("Canvas RollUp state")), QStringLiteral("Off"));
}

// German titles for the effect window's panels.
class GermanTitles : public QTranslator {
 public:
  // The base class calls itself empty as long as no translation file is loaded; this one has its
  // entry in code.
  bool isEmpty() const override { return false; }
  // A null string means "no translation here", and Qt then falls back to the source text. The
  // context is ignored, so "Canvas" is translated wherever it is asked for.
  QString translate(const char*, const char* source, const char*, int) const override {
    return QLatin1String(source) == QLatin1String("Canvas") ? QStringLiteral("Leinwand") : QString();
  }
};

TEST_F(RollUpControlTest, AnotherInterfaceLanguageKeepsItsOwnState) {
  {
    ScopedUILanguage german(QStringLiteral("de-de"));
    GermanTitles titles;
    QCoreApplication::installTranslator(&titles);
    // Only the first argument, the title, is translated; the second stays English. The title is
    // fixed by the time the constructor returns, so the translator can go before the panel is
    // toggled.
    KWRollUpControl panel(QCoreApplication::translate("EffectWindow", "Canvas"), QStringLiteral("Canvas"), 17,
                          true, nullptr, false, true);
    QCoreApplication::removeTranslator(&titles);
    panel.ShowHideChildren();
    EXPECT_EQ(Stored(QStringLiteral("FilterDialog/Daubery::Leinwand::visible")), QVariant(false));
  }
  // Starts open because the false stored above lies under the German title, and building this
  // panel adds no key under the English one.
  KWRollUpControl english(QStringLiteral("Canvas"), QStringLiteral("Canvas"), 17, true, nullptr, false, true);
  EXPECT_TRUE(PartsOf(english).body->isVisibleTo(&english));
  EXPECT_FALSE(QSettings().contains(kCanvasKey));
}

TEST_F(RollUpControlTest, TitleFontFollowsTheTitleSize) {
  // The point size is three quarters of the title size: 17 gives 12.75, 12 gives 9. Whole numbers
  // appear in the sheet without decimals.
  const struct {
    int titleSize;
    double points;
    const char* sheet;
  } cases[] = {
      {17, 12.75, "* { font-size:12.75pt; border:none; background:transparent;}"},
      {12, 9, "* { font-size:9pt; border:none; background:transparent;}"},
      {16, 12, "* { font-size:12pt; border:none; background:transparent;}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.titleSize);
    KWRollUpControl panel(QStringLiteral("Canvas"), QStringLiteral("Canvas"), c.titleSize, true, nullptr, false,
                          true);
    QToolButton* title = PartsOf(panel).title;
    EXPECT_EQ(title->text(), QStringLiteral("Canvas"));
    EXPECT_EQ(title->styleSheet(), QLatin1String(c.sheet));
    // A style sheet's font reaches the widget when it is polished, which normally happens on first
    // show; this panel stays hidden, so it is forced here.
    title->ensurePolished();
    EXPECT_DOUBLE_EQ(title->font().pointSizeF(), c.points);
  }
}

TEST_F(RollUpControlTest, GreyingTheTitleIsUndoneExactly) {
  const QString grey = QStringLiteral(
      "QToolButton { font-size:12.75pt;  color: gray; border:none; background: transparent }"
      "QToolButton QWidget { color: black;}");
  const QString normal = QStringLiteral("* { font-size:12.75pt; border:none; background:transparent;}");
  // The calls of a case run in order on one panel. Greying twice catches a control that saves the
  // current sheet on each call, as the second call would save the grey one; "not grey alone"
  // catches restoring a sheet that was not saved before.
  const struct {
    const char* name;
    QVector<bool> calls;
    QString sheet;
  } cases[] = {
      {"grey", {true}, grey},
      {"grey, then not", {true, false}, normal},
      {"not grey alone", {false}, normal},
      {"grey twice, then not", {true, true, false}, normal},
      {"grey again after", {true, false, true}, grey},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KWRollUpControl panel(QStringLiteral("Canvas"), QStringLiteral("Canvas"), 17, true, nullptr, false, true);
    QToolButton* title = PartsOf(panel).title;
    const QFont font = title->font();
    for (bool call : c.calls) panel.SetTitleGrayed(call);
    EXPECT_EQ(title->styleSheet(), c.sheet);
    EXPECT_EQ(title->font(), font);
  }
}

TEST_F(RollUpControlTest, PanelThatIsNotCollapsibleStoresCountsAndReportsButKeepsItsBody) {
  auto panel = ShownPanel(false, false);
  const PanelParts parts = PartsOf(*panel);
  EXPECT_EQ(parts.arrow, nullptr);
  EXPECT_EQ(parts.closedLine, nullptr);
  QSignalSpy toggled(panel.get(), &KWRollUpControl::VisibilityToggled);

  QTest::mouseClick(parts.title, Qt::LeftButton);
  QTest::mouseClick(parts.stretch, Qt::LeftButton);
  // Without collapsing, neither the title nor the stretch acts as a toggle; the changes below come
  // from calling ShowHideChildren directly.
  EXPECT_TRUE(toggled.isEmpty());
  EXPECT_FALSE(QSettings().contains(kCanvasKey));

  // The control still flips its state on each call, from open to false and back to true, although
  // the body remains visible throughout. Each counter is thus raised once.
  const struct {
    bool stored;
    const char* counter;
  } steps[] = {{false, "Canvas RollUp hidden"}, {true, "Canvas RollUp shown"}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.counter);
    panel->ShowHideChildren();
    EXPECT_TRUE(parts.body->isVisible());
    EXPECT_EQ(Stored(kCanvasKey), QVariant(step.stored));
    EXPECT_EQ(UsageCounters().value(QLatin1String(step.counter)), 1);
    ASSERT_FALSE(toggled.isEmpty());
    // Taking the signal out empties the spy, so the check in the next step can only be met by a
    // new signal.
    EXPECT_EQ(toggled.takeLast()[0], QVariant(step.stored));
  }
}

TEST_F(RollUpControlTest, FrameObjectNameNamesTheBodyAndTheClosedLine) {
  KWRollUpControl panel(QStringLiteral("Navigator"), QStringLiteral("Navigator"), 17, true, nullptr, false, true,
                        QStringLiteral("RollUpFrameStyleDarker"));
  const PanelParts parts = PartsOf(panel, QStringLiteral("RollUpFrameStyleDarker"));
  ASSERT_NE(parts.body, nullptr);
  ASSERT_NE(parts.closedLine, nullptr);
  EXPECT_EQ(parts.closedLine->frameShadow(), QFrame::Sunken);
  // The inner widget's name is the frame name with "Widget" appended, the same scheme
  // CreateControlFrame follows.
  EXPECT_NE(parts.body->findChild<QWidget*>(QStringLiteral("RollUpFrameStyleDarkerWidget")), nullptr);
  EXPECT_EQ(parts.toolBar->windowTitle(), QStringLiteral("RollUpToolBar"));
}

TEST_F(RollUpControlTest, TitleWidgetsGoIntoTheToolBar) {
  KWRollUpControl panel(QStringLiteral("Canvas"), QStringLiteral("Canvas"), 17, true, nullptr, false, true);
  // Created without a parent; the tool bar becomes its parent, so it is deleted together with the
  // panel.
  auto* extra = new QToolButton;
  panel.AddTitleWidget(extra);
  const PanelParts parts = PartsOf(panel);
  EXPECT_EQ(extra->parentWidget(), parts.toolBar);
  EXPECT_EQ(parts.toolBar->iconSize(), QSize(16, 16));
}

TEST_F(RollUpControlTest, IndicatorTakesRoomOnlyOnceAPixmapIsSet) {
  KWRollUpControl panel(QStringLiteral("Layer"), QStringLiteral("Layer"), 17, true, nullptr, false, true);
  QLabel* indicator = PartsOf(panel).indicator;
  EXPECT_EQ(indicator->maximumWidth(), 1);
  QPixmap mark(12, 12);
  mark.fill(Qt::red);
  panel.SetIndicatorPixmap(mark);
  panel.SetIndicatorToolTip(QStringLiteral("has a mask"));
  EXPECT_EQ(indicator->maximumWidth(), 50);
  // Equal cache keys mean the label holds the very pixmap that was set, not a scaled or redrawn
  // copy.
  EXPECT_EQ(indicator->pixmap(Qt::ReturnByValue).cacheKey(), mark.cacheKey());
  EXPECT_EQ(indicator->toolTip(), QStringLiteral("has a mask"));

  // Hiding clears the label's pixmap but keeps the width at 50, so the row does not shift. The
  // control has to keep the pixmap itself, as showing again brings the same one back without
  // another SetIndicatorPixmap.
  panel.ShowIndicator(false);
  EXPECT_TRUE(indicator->pixmap(Qt::ReturnByValue).isNull());
  EXPECT_EQ(indicator->maximumWidth(), 50);
  panel.ShowIndicator(true);
  EXPECT_EQ(indicator->pixmap(Qt::ReturnByValue).cacheKey(), mark.cacheKey());
}

TEST(CreateControlFrameTest, NamesTheFrameAndItsWidgetWithThreePixelMargins) {
  WidgetTestApp();
  auto* layout = new QVBoxLayout;
  // Any margin other than 0 would do here; it proves that CreateControlFrame resets the layout's
  // own margins.
  layout->setContentsMargins(9, 9, 9, 9);
  auto* child = new QLabel(QStringLiteral("content"));
  layout->addWidget(child);
  // The frame comes back without a parent, so the caller owns it. The layout now belongs to the
  // inner widget, and it and the label go with the frame.
  std::unique_ptr<QFrame> frame(CreateControlFrame(QStringLiteral("RollUpFrame"), layout));
  EXPECT_EQ(frame->objectName(), QStringLiteral("RollUpFrame"));
  EXPECT_EQ(frame->parent(), nullptr);
  auto* inner = frame->findChild<QWidget*>(QStringLiteral("RollUpFrameWidget"));
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->layout(), layout);
  EXPECT_EQ(inner->contentsMargins(), QMargins(3, 3, 3, 3));
  EXPECT_EQ(layout->contentsMargins(), QMargins(0, 0, 0, 0));
  frame->resize(200, 60);
  // Outer before inner: the frame's layout first gives the inner widget its size, and only then
  // can the inner layout place the label. The label lands at 3, from a margin of 3 plus 0; with
  // the old 9 kept it would be 12.
  frame->layout()->activate();
  layout->activate();
  EXPECT_EQ(child->mapTo(frame.get(), QPoint(0, 0)), QPoint(3, 3));
}

TEST(CreateControlFrameTest, WithoutLayoutTheFrameIsEmpty) {
  WidgetTestApp();
  std::unique_ptr<QFrame> frame(CreateControlFrame(QStringLiteral("RollUpFrame"), nullptr));
  auto* inner = frame->findChild<QWidget*>(QStringLiteral("RollUpFrameWidget"));
  // The inner widget is made even when there is no layout to put into it.
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->layout(), nullptr);
}

}  // namespace
