// The controls gallery: a program, not a test, that shows every parameter
// control as the effect window will show them, so scripts/screenshot can
// shoot them at 1x and 2x.
//
// controls_gallery [--view panels|menu|dialog|dialog-cmyk]
//   panels       an open "Canvas" panel holding one of each control, then a
//                closed, a right-aligned closed and a greyed panel;
//   menu         the same with the first colour control's menu open;
//   dialog       the colour dialog opened on orange;
//   dialog-cmyk  the same as the photo editor's plug-in engine shows it,
//                with the CMYK fields.
#include <QCommandLineParser>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "app/base/base_graphics_application.h"
#include "color/kw_color.h"
#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "media/media_registry.h"
#include "params/four_char_code.h"
#include "ui/controls/checkbox_control.h"
#include "ui/controls/color_control.h"
#include "ui/controls/color_dialog.h"
#include "ui/controls/list_box_control.h"
#include "ui/controls/radio_group_control.h"
#include "ui/controls/random_seed_control.h"
#include "ui/controls/roll_up_control.h"
#include "ui/controls/rotation_control.h"
#include "ui/controls/slider_control.h"

namespace {

// One title size serves the four panels, since each is built through NewPanel.
constexpr int kTitleSize = 13;
// Both integer sliders get this same label width, so a change here moves them together.
constexpr int kLabelWidth = 96;

// The in-memory host as a plug-in host would answer: CMYK too, with 255
// meaning no ink, so the dialog's CMYK fields show the colour's inks.
class GalleryHost : public InMemoryHostAdapter {
 public:
  // Converts just two directions itself. In both, components[3] is written after the loop, so the
  // result stays right even when result and color are the same object. Reversing that order in the
  // CMYK branch would spoil the factor the loop still reads.
  void ConvertColor(int fromModel, const HostColor& color, int toModel, HostColor& result) override {
    // (1 - ink) multiplies: R = C x K / 255, with K the lightest channel.
    if (fromModel == kColorModelRGB && toModel == kColorModelCMYK) {
      // RGB (40, 60, 140) gives k = 140 and then C 72, M 109, Y 255, since 40 x 255 / 140 = 72.8
      // is cut to 72. Whichever channel is lightest comes out as 255, no ink.
      const int k = std::max(color.components[0], std::max(color.components[1], color.components[2]));
      // Black has k = 0, which would divide by zero, so its three inks are set to 255 and K alone,
      // at 0, makes it dark.
      for (int i = 0; i < 3; ++i) result.components[i] = int16_t(k == 0 ? 255 : color.components[i] * 255 / k);
      result.components[3] = int16_t(k);
      return;
    }
    if (fromModel == kColorModelCMYK && toModel == kColorModelRGB) {
      // The way back truncates again: C 72 with K 140 gives 39, not the 40 it came from, so a
      // round trip can lose a step.
      for (int i = 0; i < 3; ++i) result.components[i] = int16_t(color.components[i] * color.components[3] / 255);
      result.components[3] = 255;
      return;
    }
    // Any other pair of models, including a model to itself, keeps the base host's answer.
    InMemoryHostAdapter::ConvertColor(fromModel, color, toModel, result);
  }
};

// The title fills both text arguments of the constructor, so callers choose only the text, parent,
// alignment and open state.
KWRollUpControl* NewPanel(const QString& title, QWidget* parent, bool rightAligned, bool open) {
  return new KWRollUpControl(title, title, kTitleSize, true, parent, rightAligned, open);
}

// One of each control in an open "Canvas" panel.
KWRollUpControl* CanvasPanel(QWidget* parent) {
  // Controls appear in the order they are added. Each gets its starting value under the same code
  // it was constructed with, so the two must be changed together.
  KWRollUpControl* panel = NewPanel(QStringLiteral("Canvas"), parent, false, true);

  auto* size = new IntSliderControl(FourCC("BrSz"), QStringLiteral("Brush Size"),
                                    QStringLiteral("How wide the strokes are"), 0, 100, kLabelWidth);
  size->SetValueWithKey(FourCC("BrSz"), 50);
  panel->AddWidget(size);
  auto* shift = new IntSliderControl(FourCC("ClSh"), QStringLiteral("Colour Shift"),
                                     QStringLiteral("Warmer or cooler colours"), -100, 100, kLabelWidth);
  shift->SetValueWithKey(FourCC("ClSh"), 0);
  panel->AddWidget(shift);

  auto* surface = new ListBoxControl(FourCC("CnSf"), QStringLiteral("Surface"), QStringLiteral("The canvas"));
  surface->AddItem(1, QStringLiteral("Linen"));
  surface->AddItem(2, QStringLiteral("Cotton Duck"));
  surface->AddItem(3, QStringLiteral("Hot-Press Paper"));
  // This is the number Cotton Duck was added with, and the items are in the list before the value
  // is set.
  surface->SetValueWithKey(FourCC("CnSf"), 2);
  panel->AddWidget(surface);

  auto* texture = new CheckboxControl(FourCC("CnTx"), QStringLiteral("Show Texture"),
                                      QStringLiteral("Lets the canvas show through"));
  texture->SetValueWithKey(FourCC("CnTx"), true);
  panel->AddWidget(texture);

  auto* light = new RadioGroupControl(FourCC("CnLt"), QStringLiteral("Lighting"),
                                      QStringLiteral("Where the light falls from"), 2, 1);
  light->AddButton(1, QStringLiteral("Daylight"), QStringLiteral("Cool, even light"));
  light->AddButton(2, QStringLiteral("Lamp"), QStringLiteral("Warm, low light"));
  // Both buttons exist by now; 1 is the number Daylight was added with.
  light->SetValueWithKey(FourCC("CnLt"), 1);
  panel->AddWidget(light);

  auto* direction = new RotationControl(FourCC("LtDr"), QStringLiteral("Light Direction"),
                                        QStringLiteral("The direction the light comes from"), false);
  direction->SetValueWithKey(FourCC("LtDr"), 45);
  auto* height = new RotationControl(FourCC("LtHt"), QStringLiteral("Light Height"),
                                     QStringLiteral("How high the light stands"), true);
  height->SetValueWithKey(FourCC("LtHt"), 30);
  // AddWidget takes one widget, so a plain holder puts the two dials side by side. Its layout
  // makes them the holder's children, and the zero margins keep the row from being inset further.
  auto* dials = new QWidget;
  auto* dialRow = new QHBoxLayout(dials);
  dialRow->setContentsMargins(0, 0, 0, 0);
  dialRow->addWidget(direction);
  dialRow->addWidget(height);
  panel->AddWidget(dials);

  auto* seed = new RandomSeedControl(Code::RndS);
  seed->SetValueWithKey(Code::RndS, 4217);
  panel->AddWidget(seed);

  auto* canvasColor = new ColorControl(Code::CVct, QStringLiteral("Canvas Color"),
                                       QStringLiteral("The colour of the bare canvas"), true);
  // A colour control takes its value as text, hence the ToText call.
  canvasColor->SetValueWithKey(Code::CVct, KWColor::FromRGB(236, 226, 204).ToText());
  panel->AddWidget(canvasColor);
  auto* penColor = new ColorControl(Code::STec, QStringLiteral("Pen Color"),
                                    QStringLiteral("The colour of the outlines"), false);
  penColor->SetValueWithKey(Code::STec, KWColor::FromRGB(40, 60, 140).ToText());
  panel->AddWidget(penColor);
  return panel;
}

// Returns a parentless window that the caller must delete; the panels are its children and go with
// it.
QWidget* PanelsWindow() {
  auto* window = new QWidget;
  window->setWindowTitle(QStringLiteral("Controls"));
  auto* column = new QVBoxLayout(window);
  column->addWidget(CanvasPanel(window));

  KWRollUpControl* closed = NewPanel(QStringLiteral("Brush"), window, false, false);
  closed->AddWidget(new QLabel(QStringLiteral("hidden")));
  column->addWidget(closed);
  KWRollUpControl* right = NewPanel(QStringLiteral("Effects"), window, true, false);
  right->AddWidget(new QLabel(QStringLiteral("hidden")));
  column->addWidget(right);
  KWRollUpControl* greyed = NewPanel(QStringLiteral("Masked Areas"), window, false, true);
  greyed->AddWidget(new QLabel(QStringLiteral("Paint a mask to edit its effect.")));
  greyed->SetTitleGrayed(true);
  column->addWidget(greyed);
  // The stretch takes the spare height, so the panels stay packed at the top when the window is
  // taller than they need.
  column->addStretch(1);
  window->resize(420, 880);
  return window;
}

}  // namespace

int main(int argc, char** argv) {
  RegisterMedia();
  // Qt reads its high-DPI attributes when the application object is built, so this has to come
  // before it.
  PrepareHighDpiAttributes();
  BaseGraphicsApplication application(argc, argv);

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Every parameter control, for looking at."));
  parser.addHelpOption();
  const QCommandLineOption viewOption(QStringLiteral("view"),
                                      QStringLiteral("panels, menu, dialog or dialog-cmyk."),
                                      QStringLiteral("view"), QStringLiteral("panels"));
  parser.addOption(viewOption);
  // For --help or an unknown option, process prints its message and ends the program here.
  parser.process(application);
  const QString view = parser.value(viewOption);
  // Checked before the filter exists, so this early return has nothing to destroy.
  if (view != QLatin1String("panels") && view != QLatin1String("menu") && view != QLatin1String("dialog") &&
      view != QLatin1String("dialog-cmyk")) {
    std::fprintf(stderr, "unknown view \"%s\"\n", qPrintable(view));
    return 2;
  }

  // Declared ahead of the filter, which is given its address, and still alive when the filter is
  // destroyed below.
  GalleryHost host;
  // The kind is set before the filter is created; only dialog-cmyk runs as a plug-in.
  host.SetHostKind(view == QLatin1String("dialog-cmyk") ? IHostAdapter::Plugin : IHostAdapter::Standalone);
  IGeneralFilter* filter = CreateGeneralFilter(&host, 0);
  if (!filter) {
    std::fprintf(stderr, "no filter\n");
    return 1;
  }

  int result = 0;
  // The check above let only four names through, so the prefix matches exactly the two dialog
  // views.
  if (view.startsWith(QLatin1String("dialog"))) {
    KWColorDialog dialog(KWColor::FromRGB(255, 140, 0));
    dialog.show();
    result = application.exec();
  } else {
    // Owned by this block, so the window and its controls are gone before the filter is destroyed,
    // as the dialog is in the other branch.
    std::unique_ptr<QWidget> window(PanelsWindow());
    window->show();
    if (view == QLatin1String("menu")) {
      // The menu runs its own loop, so it opens once the window stands.
      QTimer::singleShot(500, window.get(), [&window] {
        // The window is also the timer's context, so the call is dropped if the window goes first.
        // If no button has this name, the panels simply stay without a menu.
        if (auto* button = window->findChild<QToolButton*>(QStringLiteral("colorControlButton")))
          button->showMenu();
      });
    }
    result = application.exec();
  }
  DestroyGeneralFilter(filter);
  return result;
}
