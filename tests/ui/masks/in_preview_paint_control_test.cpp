// The mask painter as it is built: its keys, the effect boxes per medium,
// the brush values of the settings store, the two area buttons and the
// item's lifetime against the scene's.
#include <QFont>
#include <QFontMetrics>
#include <QSettings>
#include <QSignalSpy>
#include <QTranslator>

#include "mask_control_fixture.h"
#include "ui/controls/list_box_control.h"
#include "params/parameter_schema.h"
#include "ui/controls/slider_edit_box.h"

namespace {

// The stored brush values, in group "FilterDialog"; the numbers are the
// decimal values of PBsi, PBfe and PBfl.
const char kSizeSetting[] = "FilterDialog/Brush Control (1346532201)";
const char kFeatherSetting[] = "FilterDialog/Brush Control (1346528869)";
const char kAmountSetting[] = "FilterDialog/Brush Control (1346528876)";

using InPreviewPaintControlTest = MaskControlTest;

TEST_F(InPreviewPaintControlTest, ShowsOnlyTheBoxOfTheMedium) {
  InPreviewPaintControl* control = MakeControl(true);
  EXPECT_EQ(control->Keys(), (QVector<int>{Code::PBco, Code::PBm1, Code::PBm2, Code::PBm3}));
  for (PresetGroupbox* box : boxes_) EXPECT_TRUE(control->isAncestorOf(box));

  QVector<int> codes(Code::kMedia.begin(), Code::kMedia.end());
  codes.insert(3, FourCC("FiXX"));  // no box: all hidden, and the next one shows again
  codes.append(Code::FiOP);         // the same medium twice
  codes.append(Code::FiOP);
  for (int code : codes) {
    control->SetFilterMode(code);
    EXPECT_EQ(control->CurrentFilterMode(), code);
    for (auto it = boxes_.cbegin(); it != boxes_.cend(); ++it)
      EXPECT_EQ(it.value()->isVisible(), it.key() == code)
          << "medium " << FourCCToText(code).c_str() << ", box " << FourCCToText(it.key()).c_str();
  }
}

// A stored value beyond the slider's range is what the slider makes of it,
// in the brush and in the store alike.
TEST_F(InPreviewPaintControlTest, BrushValuesComeFromTheStoreOrTheirDefaults) {
  struct Case {
    const char* what;
    QVariant size, feather, amount;  // invalid: not stored
    int expected[3];
  };
  const Case cases[] = {
      {"nothing stored", {}, {}, {}, {40, 50, 100}},
      {"all stored", 12, 0, 77, {12, 0, 77}},
      {"one stored", {}, 5, {}, {40, 5, 100}},
      {"no number reads as 0, the smallest size is 4", "abc", 60, 100, {4, 60, 100}},
      {"beyond the ranges", 500, -3, 101, {100, 0, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QSettings settings;
    settings.clear();
    if (c.size.isValid()) settings.setValue(kSizeSetting, c.size);
    if (c.feather.isValid()) settings.setValue(kFeatherSetting, c.feather);
    if (c.amount.isValid()) settings.setValue(kAmountSetting, c.amount);
    InPreviewPaintControl* control = MakeControl();
    EXPECT_EQ(control->BrushSize(), c.expected[0]);
    EXPECT_EQ(control->SizeSlider()->Value(), c.expected[0]);
    EXPECT_EQ(control->FeatherSlider()->Value(), c.expected[1]);
    EXPECT_EQ(control->AmountSlider()->Value(), c.expected[2]);
    EXPECT_EQ(settings.value(kSizeSetting).toInt(), c.expected[0]);
    EXPECT_EQ(settings.value(kFeatherSetting).toInt(), c.expected[1]);
    EXPECT_EQ(settings.value(kAmountSetting).toInt(), c.expected[2]);
    scene_.removeItem(control->GraphicsItem());
    delete control;
    control_ = nullptr;
    boxes_.clear();
  }
}

TEST_F(InPreviewPaintControlTest, LastUsedRereadsTheStoreAndDefaultsResetIt) {
  InPreviewPaintControl* control = MakeControl();
  QSettings settings;
  settings.setValue(kSizeSetting, 22);
  settings.setValue(kFeatherSetting, 33);
  settings.setValue(kAmountSetting, 44);
  control->LastUsedLoaded();
  EXPECT_EQ(control->BrushSize(), 22);
  EXPECT_EQ(control->BrushFeather(), 33);
  EXPECT_EQ(control->BrushAmount(), 44);
  EXPECT_EQ(control->FeatherSlider()->Value(), 33);

  control->DefaultsLoaded();
  EXPECT_EQ(control->BrushSize(), 40);
  EXPECT_EQ(control->BrushFeather(), 50);
  EXPECT_EQ(control->BrushAmount(), 100);
  EXPECT_EQ(settings.value(kSizeSetting).toInt(), 40);
  EXPECT_EQ(settings.value(kFeatherSetting).toInt(), 50);
  EXPECT_EQ(settings.value(kAmountSetting).toInt(), 100);
  EXPECT_TRUE(window_.Events().isEmpty()) << window_.Log().join(", ").toStdString();
}

// Both buttons are 1.5 times the wider label at 9 points; a long word in a
// translation widens both.
TEST_F(InPreviewPaintControlTest, TheAreaButtonsShareTheWidthOfTheWiderLabel) {
  class LongDelete : public QTranslator {
   public:
    QString translate(const char* context, const char* source, const char*, int) const override {
      if (QLatin1String(context) == QLatin1String("InPreviewPaintControl") &&
          QLatin1String(source) == QLatin1String("Delete Area"))
        return QStringLiteral("Maskierten Bereich entfernen");
      return QString();
    }
  };
  QFont font;
  font.setPointSizeF(9);
  const QFontMetrics metrics(font);
  const auto expected = [&metrics](const QString& a, const QString& b) {
    return int(1.5 * std::max(metrics.horizontalAdvance(a), metrics.horizontalAdvance(b)));
  };

  InPreviewPaintControl* control = MakeControl();
  const int plain = expected("New Area", "Delete Area");
  for (QWidget* button : {static_cast<QWidget*>(control->NewAreaButton()),
                          static_cast<QWidget*>(control->DeleteAreaButton())}) {
    EXPECT_EQ(button->minimumWidth(), plain);
    EXPECT_EQ(button->maximumWidth(), plain);
  }
  scene_.removeItem(control->GraphicsItem());
  delete control;
  control_ = nullptr;
  boxes_.clear();

  LongDelete translator;
  QCoreApplication::installTranslator(&translator);
  control = MakeControl();
  QCoreApplication::removeTranslator(&translator);
  const int wide = expected("New Area", "Maskierten Bereich entfernen");
  EXPECT_GT(wide, plain);
  EXPECT_EQ(control->NewAreaButton()->maximumWidth(), wide);
  EXPECT_EQ(control->DeleteAreaButton()->minimumWidth(), wide);
}

TEST_F(InPreviewPaintControlTest, TheMaskToolStartsAddingWithItsIcons) {
  InPreviewPaintControl* control = MakeControl();
  EXPECT_TRUE(control->AddButton()->isChecked());
  EXPECT_FALSE(control->EraseButton()->isChecked());
  EXPECT_FALSE(control->AddButton()->icon().isNull());
  EXPECT_FALSE(control->EraseButton()->icon().isNull());
  EXPECT_EQ(control->AddButton()->iconSize(), QSize(16, 16));
  EXPECT_FALSE(control->IsMaskOverlayVisible());

  control->EraseButton()->click();
  EXPECT_TRUE(control->IsEraseMode());
  EXPECT_FALSE(control->AddButton()->isChecked());
  control->AddButton()->click();
  EXPECT_FALSE(control->IsEraseMode());
  EXPECT_FALSE(control->EraseButton()->isChecked());
}

// The window's registry default of the brush style names no entry; the
// box shows the area's own value instead.
TEST_F(InPreviewPaintControlTest, TheBrushStyleListShowsTheAreasValueNotTheRegistrysDefault) {
  InPreviewPaintControl* control = MakeControl();
  ListBoxControl* list = nullptr;
  for (ParameterControl* c : boxes_[Code::FiOP]->Controls())
    if (c->Key() == Code::BEbs) list = qobject_cast<ListBoxControl*>(c);
  ASSERT_NE(list, nullptr);
  // Keys in ascending order, as the window pushes them: BEbs before PBco.
  for (ParameterControl* c : boxes_[Code::FiOP]->Controls()) c->SetValueWithKey(Code::BEbs, -20);
  Load(DefaultPaintingControlText(), "0", "-1", "-1");
  EXPECT_EQ(list->findChild<QComboBox*>()->currentText(), "Style 0");
  EXPECT_EQ(control->EffectValue(Code::BEbs).toInt(), 0);
}

TEST_F(InPreviewPaintControlTest, TheItemOutlivesNeitherOwner) {
  {
    InPreviewPaintControl* control = MakeControl();
    QGraphicsScene scene(0, 0, 40, 30);
    scene_.removeItem(control->GraphicsItem());
    scene.addItem(control->GraphicsItem());
    // The control goes first: its item leaves the scene.
    delete control;
    control_ = nullptr;
    EXPECT_TRUE(scene.items().isEmpty());
    boxes_.clear();
  }
  // The scene goes first: it deletes the item, which the control then
  // must not delete again.
  InPreviewPaintControl* control = MakeControl();
  scene_.removeItem(control->GraphicsItem());
  auto scene = std::make_unique<QGraphicsScene>();
  scene->addItem(control->GraphicsItem());
  scene.reset();
  EXPECT_EQ(control->GraphicsItem(), nullptr);
}

}  // namespace
