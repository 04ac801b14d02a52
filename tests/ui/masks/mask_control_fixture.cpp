/*
 * Sets up and takes down the scene, view, filter and control that the mask tests share. SetUp
 * makes the filter, MakeControl then builds the effect boxes and the control that refers to them,
 * and ShowAt fixes the zoom, so that ViewPoint and Grab work on known pixels. Load pushes texts
 * through window_, whose event log UndoCount and LastValue read without clearing; TakeLog empties
 * it.
 */
#include "mask_control_fixture.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>

#include "masks/brush_mask.h"
#include "widgets/widget_test_app.h"

// Builds the text, for one point at (0.5, 0.5) "1 0.4 0.5 1 1 0.5 0.5", and sends it through
// BrushMask once, so that tests can compare it as a plain string with what a mask writes.
QString StrokeText(const std::vector<QPointF>& points, double size, double feather,
                   double amount) {
  QStringList parts{QStringLiteral("1"), QString::number(size), QString::number(feather),
                    QString::number(amount), QString::number(points.size())};
  for (const QPointF& p : points) parts << QString::number(p.x()) << QString::number(p.y());
  // As the control writes it back.
  BrushMask mask;
  mask.FromText(parts.join(QLatin1Char(' ')));
  return mask.ToText();
}

// Runs before the first fixture object is constructed. view_ is a member, and Qt cannot create a
// widget without an application.
void MaskControlTest::SetUpTestSuite() { WidgetTestApp(); }

void MaskControlTest::SetUp() {
  ASSERT_TRUE(sandbox_.IsValid());
  general_ = CreateGeneralFilter(&host_, 0);
  ASSERT_NE(general_, nullptr);
  // Without frame, scroll bars or centring, scene point (0, 0) falls on viewport pixel (0, 0), and
  // at zoom 1 scene and view coordinates agree.
  view_.setFrameShape(QFrame::NoFrame);
  view_.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view_.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view_.setAlignment(Qt::AlignLeft | Qt::AlignTop);
  view_.setTransformationAnchor(QGraphicsView::NoAnchor);
}

void MaskControlTest::TearDown() {
  // removeItem hands ownership back, so the scene's destructor does not delete an item that the
  // control may still refer to.
  for (QGraphicsItem* item : scene_.items()) scene_.removeItem(item);
  delete control_;
  control_ = nullptr;
  // A box already destroyed reads as null here, and one with a parent is left to that parent.
  for (const QPointer<PresetGroupbox>& box : made_)
    if (box != nullptr && box->parentWidget() == nullptr) delete box;
  DestroyGeneralFilter(general_);
}

InPreviewPaintControl* MaskControlTest::MakeControl(bool allMedia) {
  const std::vector<int> media = allMedia ? std::vector<int>(Code::kMedia.begin(), Code::kMedia.end())
                                          : std::vector<int>{Code::FiOP};
  for (int medium : media) {
    auto* box = new PresetGroupbox(Code::BEse, FourCC("DSse"), nullptr, QString(),
                                   "Select the preset for the currently selected mask",
                                   "LayerEffect", true, false);
    box->AddControl(new IntSliderControl(Code::BEsi, "Brush Size", QString(), -100, 100, 0), true);
    box->AddControl(new IntSliderControl(Code::BEpr, "Photorealism", QString(), -100, 100, 0),
                    true);
    if (medium == Code::FiOP) {
      auto* list = new ListBoxControl(Code::BEbs, "Brush Style", QString());
      for (int i = 0; i < 4; ++i) list->AddItem(i, QStringLiteral("Style %1").arg(i));
      box->AddControl(list, false);
    }
    boxes_.insert(medium, box);
    // boxes_ is cleared between the cases of some tests; this second list keeps the boxes
    // reachable for TearDown.
    made_.push_back(box);
  }
  control_ = new InPreviewPaintControl(Code::PBco, {Code::PBm1, Code::PBm2, Code::PBm3}, nullptr,
                                       &boxes_);
  control_->SetEffectGroups(boxes_.values());
  window_.AddControl(control_);
  window_.show();
  scene_.addItem(control_->GraphicsItem());
  return control_;
}

void MaskControlTest::ShowAt(double zoom, QSize viewport) {
  view_.setTransform(QTransform::fromScale(zoom, zoom));
  view_.resize(viewport);
  view_.show();
  view_.horizontalScrollBar()->setValue(0);
  view_.verticalScrollBar()->setValue(0);
  // Lets the show and resize take effect before a test maps points or paints.
  QApplication::processEvents();
}

QImage MaskControlTest::Grab(QColor ground) {
  QImage image(view_.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(ground);
  QPainter painter(&image);
  view_.render(&painter, QRectF(), view_.viewport()->rect());
  painter.end();
  return image;
}

QPoint MaskControlTest::ViewPoint(QPointF scenePoint) const { return view_.mapFromScene(scenePoint); }

void MaskControlTest::Load(const QString& set, const QString& m1, const QString& m2,
                           const QString& m3) {
  window_.SetParameter(Code::PBco, set);
  window_.SetParameter(Code::PBm1, m1);
  window_.SetParameter(Code::PBm2, m2);
  window_.SetParameter(Code::PBm3, m3);
}

QStringList MaskControlTest::TakeLog() {
  const QStringList log = window_.Log();
  window_.ClearEvents();
  return log;
}

int MaskControlTest::UndoCount() const {
  int count = 0;
  for (const FakeFilterWindow::Event& event : window_.Events())
    if (event.kind == FakeFilterWindow::Event::kUndoStep) ++count;
  return count;
}

QString MaskControlTest::LastValue(int key) const {
  QString value;
  // No early exit: the last match wins, and a key never emitted gives an empty text.
  for (const FakeFilterWindow::Event& event : window_.Events())
    if (event.kind == FakeFilterWindow::Event::kValueChanged && event.key == key)
      value = event.value.toString();
  return value;
}
