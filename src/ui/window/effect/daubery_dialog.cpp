#include "ui/window/effect/daubery_dialog.h"

#include <QApplication>
#include <QGraphicsItem>
#include <QShortcut>
#include <QVariantMap>
#include <algorithm>

#include "filter/general_filter.h"
#include "params/filter_parameter_table.h"
#include "params/four_char_code.h"
#include "params/ui_language.h"
#include "ui/controls/list_box_control.h"
#include "ui/controls/radio_group_control.h"
#include "ui/masks/in_preview_paint_control.h"
#include "ui/presets/preset_groupbox.h"
#include "ui/preview/preview_scene.h"
#include "ui/services/screen_info.h"
#include "ui/window/preset_browser.h"

namespace {

constexpr int kPaneWidthWithoutScreen = 290;

}  // namespace

DauberyDialog::DauberyDialog(QWidget* parent) : FilterWindow(parent) {
  quickPassDelay = 10;
  fullPassDelay = 300;
}

// The containers point at children of the window; Qt deletes those. The
// mask item leaves the preview scene first, so only its control deletes it.
DauberyDialog::~DauberyDialog() {
  if (maskPaintControl == nullptr || previewScene == nullptr) return;
  QGraphicsItem* item = maskPaintControl->GraphicsItem();
  if (item != nullptr && item->scene() == previewScene) previewScene->removeItem(item);
}

// The control pane picks the starting tool from the masking panel's state.
bool DauberyDialog::DefersInitialTool() { return true; }

void DauberyDialog::ConnectPresetSignals() {
  if (maskPaintControl == nullptr) return;
  if (neutralShortcut != nullptr)
    connect(neutralShortcut, &QShortcut::activated, maskPaintControl,
            &InPreviewPaintControl::DefaultsLoaded);
  // The browser asks for the neutral setting by a signal of that name; a
  // pane without one has nothing to connect.
  if (presetBrowserWidget != nullptr &&
      presetBrowserWidget->metaObject()->indexOfSignal("LoadNeutralSetting()") >= 0)
    connect(presetBrowserWidget, SIGNAL(LoadNeutralSetting()), maskPaintControl,
            SLOT(DefaultsLoaded()));
  connect(this, &FilterWindow::LastUsedLoaded, maskPaintControl,
          &InPreviewPaintControl::LastUsedLoaded);
}

QString DauberyDialog::InPreviewToolTip() {
  return tr("Switches to the Adjustment Tool; reshapes the mask");
}

void DauberyDialog::SetControlsValue(int key, QVariant value) {
  FilterWindow::SetControlsValue(key, value);
  if (key == Code::FiMO) {
    SwitchMedium(VariantToInt(value));
    return;
  }
  if (key == Code::PSau) {
    // The channel strengths mean nothing while the conversion is automatic.
    const bool automatic = value.toBool();
    for (int channel : {Code::PSrc, Code::PSgc, Code::PSbc})
      for (QObject* control : parameterControls.values(channel))
        if (auto* widget = qobject_cast<QWidget*>(control)) widget->setEnabled(!automatic);
  }
}

int DauberyDialog::PaneWidthForDpi(qreal dpi) {
  if (dpi <= 0) return kPaneWidthWithoutScreen;
  const int whole = int(dpi);
  if (whole <= 96) return 290;
  if (whole <= 120) return 310;
  // Never narrower than at 120 dpi: the straight line alone dips below 310
  // up to 131 dpi.
  return std::max(310, 5 * whole - 350);
}

int DauberyDialog::RightPaneWidth() {
  const IScreenInfo& screens = CurrentScreenInfo();
  if (screens.Screens().isEmpty()) return kPaneWidthWithoutScreen;
  const ScreenDescription screen =
      isVisible() ? screens.ScreenAt(frameGeometry().center()) : screens.PrimaryScreen();
  return PaneWidthForDpi(screen.logicalDpi);
}

bool DauberyDialog::ShowsUploadButton() { return false; }

bool DauberyDialog::ShowsInPreviewButton() { return false; }

ListBoxControl* DauberyDialog::BuildArtisticStyleCombo() {
  auto* list = new ListBoxControl(Code::FiMO, tr("Artistic Style:"),
                                  tr("The artistic style or media style"));
  // Alphabetical in English, not the order of the codes.
  const struct {
    const char* text;
    int code;
  } entries[] = {
      {QT_TR_NOOP("Color Pencil"), Code::FiCP}, {QT_TR_NOOP("Comics"), Code::FiCO},
      {QT_TR_NOOP("Impasto"), Code::FiIM},      {QT_TR_NOOP("Oil Paint"), Code::FiOP},
      {QT_TR_NOOP("Pastel"), Code::FiPA},       {QT_TR_NOOP("Pen & Ink"), Code::FiIN},
      {QT_TR_NOOP("Pencil Sketch"), Code::FiPS}, {QT_TR_NOOP("Pointillism"), Code::FiPO},
      {QT_TR_NOOP("Stylize"), Code::FiST},      {QT_TR_NOOP("Watercolor"), Code::FiWA},
  };
  for (const auto& entry : entries) list->AddItem(entry.code, tr(entry.text));
  list->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
  RegisterControl(list, true);
  return list;
}

void DauberyDialog::UserFolderPathChanged() {
  FilterWindow::UserFolderPathChanged();
  // Every preset group follows the moved folder, the mask groups in
  // ascending medium order.
  for (PresetGroupbox* group : {colorsPresetGroup, tonePresetGroup, lightingPresetGroup,
                                vignettePresetGroup, canvasPresetGroup, stylizePenGroup})
    if (group != nullptr) group->UpdateUserFolder();
  for (PresetGroupbox* group : maskEffectGroupsByMedium)
    if (group != nullptr) group->UpdateUserFolder();
}

void DauberyDialog::ManageinPreviewControlVisibility() {
  const bool visible = toolMode == kInPreviewTool;
  // The preview area still hears of the tool, as for any in-preview control.
  FilterWindow::ManageinPreviewControlVisibility();
  if (maskPaintControl != nullptr) {
    if (QGraphicsItem* item = maskPaintControl->GraphicsItem()) item->setVisible(visible);
    if (visible)
      qApp->installEventFilter(maskPaintControl);
    else
      qApp->removeEventFilter(maskPaintControl);
  }
  UpdatePreview();
}

void DauberyDialog::LoadNeutralSettings() {
  GeneralFilter* general = GeneralFilter::Instance();
  if (general == nullptr) return;
  const ParameterMap& current = general->CurrentParameters();
  const int medium = GetIntParameter(current, Code::FiMO);

  const FilterParameterTable& table = FilterParameterTable::Instance();
  ParameterMap neutral;
  // A key the table does not know keeps its value rather than turn invalid.
  for (auto it = current.cbegin(); it != current.cend(); ++it)
    neutral.insert(it.key(), table.Contains(it.key()) ? table.DefaultValue(it.key()) : it.value());
  neutral[Code::FiMO] = medium;
  const QString name = table.DefaultValue(Code::SEna).toString();
  neutral[Code::SEna] = name;

  const QString language = UILanguage();
  const QVariantMap categories = GetVariantMapParameter(current, Code::SElc);
  QString category = categories.value(language).toString();
  if (category.isEmpty()) category = tr("Default");
  neutral[Code::SEca] = category;
  neutral[Code::SEus] = false;
  neutral[Code::SEmo] = false;

  QVariantMap names;
  names.insert(language, name);
  names.insert(QStringLiteral("en-us"), QStringLiteral("Factory Default"));
  neutral[Code::SEls] = names;
  neutral[Code::SElc] = categories;

  // Applied whatever the filter answers: the neutral setting is built here.
  general->LoadSetting(neutral);
  PresetBrowser().ClearSelection();
  OnNeutralSettingLoaded();
  AddStepToUndoStack();
}

void DauberyDialog::SwitchMedium(int mediumCode) {
  if (!controlsBuilt || mediumCode == currentMedium) return;
  for (auto it = backgroundControlsByMedium.cbegin(); it != backgroundControlsByMedium.cend(); ++it)
    if (it.value() != nullptr) it.value()->setVisible(it.key() == mediumCode);
  if (comicsModeGroup != nullptr) comicsModeGroup->setVisible(mediumCode == Code::FiCO);
  if (stylizeModeGroup != nullptr) stylizeModeGroup->setVisible(mediumCode == Code::FiST);
  if (maskPaintControl != nullptr) maskPaintControl->SetFilterMode(mediumCode);
  const bool tone = mediumCode == Code::FiIN || mediumCode == Code::FiPS;
  if (colorsPresetGroup != nullptr) colorsPresetGroup->setVisible(!tone);
  if (tonePresetGroup != nullptr) tonePresetGroup->setVisible(tone);
  currentMedium = mediumCode;
  updateGeometry();
}

// The groups never close, so there is no state to carry across media.
void DauberyDialog::UpdateBackgroundDisclosureStates(bool) {}

void DauberyDialog::OnModeChanged(int, QVariant) {}
