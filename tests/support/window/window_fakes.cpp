/*
 * Turns each recorded call on a fake into one line of text, its name with any arguments in
 * brackets, and hands it to Record. Tests compare these strings exactly, so their format is part
 * of the contract. SetShowOriginal, StopAll and Resume also update a flag that a test can read
 * directly.
 */
#include "window/window_fakes.h"

namespace {

QString BoolText(bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

// The fake's own list comes first, then the shared one. Clear empties only the own list, so a
// shared log keeps its lines until its owner clears it.
void FakeCallRecorder::Record(const QString& call) {
  calls << call;
  if (sharedLog) *sharedLog << call;
}

void FakePreviewArea::SetShowOriginal(bool on) {
  showingOriginal = on;
  Record(QStringLiteral("SetShowOriginal(%1)").arg(BoolText(on)));
}
void FakePreviewArea::AbortRendering() { Record(QStringLiteral("AbortRendering")); }
void FakePreviewArea::SpacePressed() { Record(QStringLiteral("SpacePressed")); }
void FakePreviewArea::SpaceReleased() { Record(QStringLiteral("SpaceReleased")); }
void FakePreviewArea::ResetToImage() { Record(QStringLiteral("ResetToImage")); }
void FakePreviewArea::ZoomFit() { Record(QStringLiteral("ZoomFit")); }
void FakePreviewArea::ZoomOneToOne() { Record(QStringLiteral("ZoomOneToOne")); }
void FakePreviewArea::Repaint() { Record(QStringLiteral("Repaint")); }
// QString::arg writes a double in its short form: 2.0 is recorded as "SetZoomLevel(2)" and 0.5 as
// "SetZoomLevel(0.5)".
void FakePreviewArea::SetZoomLevel(double zoom) {
  Record(QStringLiteral("SetZoomLevel(%1)").arg(zoom));
}
void FakePreviewArea::UseHandDrag() { Record(QStringLiteral("UseHandDrag")); }
void FakePreviewArea::UseZoomTool() { Record(QStringLiteral("UseZoomTool")); }
void FakePreviewArea::UseInPreviewTool() { Record(QStringLiteral("UseInPreviewTool")); }
void FakePreviewArea::UnsetViewportCursor() { Record(QStringLiteral("UnsetViewportCursor")); }
void FakePreviewArea::SetInPreviewControlsVisible(bool visible) {
  Record(QStringLiteral("SetInPreviewControlsVisible(%1)").arg(BoolText(visible)));
}
// Recorded as the enumerator's number, so changing the order of SPLITMODE changes the expected
// text.
void FakePreviewArea::SetSplitMode(SPLITMODE mode) {
  Record(QStringLiteral("SetSplitMode(%1)").arg(int(mode)));
}
// name() gives #rrggbb without alpha: two colors that differ only in opacity leave the same line.
void FakePreviewArea::SetBackgroundColor(const QColor& color) {
  Record(QStringLiteral("SetBackgroundColor(%1)").arg(color.name()));
}

void FakePresetBrowser::SelectSettingByName(const QString& category, const QString& name,
                                            bool isUser) {
  // The three strings go into a single arg call, which replaces all markers in one pass; a preset
  // name containing "%3" is therefore recorded as it stands.
  Record(QStringLiteral("SelectSettingByName(%1|%2|%3)").arg(category, name, BoolText(isUser)));
}
void FakePresetBrowser::ClearSelection() { Record(QStringLiteral("ClearSelection")); }
void FakePresetBrowser::SelectNextSetting() { Record(QStringLiteral("SelectNextSetting")); }
void FakePresetBrowser::SelectPreviousSetting() { Record(QStringLiteral("SelectPreviousSetting")); }
void FakePresetBrowser::ShowAllSettings() { Record(QStringLiteral("ShowAllSettings")); }
void FakePresetBrowser::RefreshThumbnails() { Record(QStringLiteral("RefreshThumbnails")); }
void FakePresetBrowser::UpdateVisibleSettings() { Record(QStringLiteral("UpdateVisibleSettings")); }

// The flag stays up until Resume, however many calls come between, while the list keeps each
// StopAll.
void FakeThumbnails::StopAll() {
  stopped = true;
  Record(QStringLiteral("StopAll"));
}
void FakeThumbnails::Resume() {
  stopped = false;
  Record(QStringLiteral("Resume"));
}
void FakeThumbnails::NewImage() { Record(QStringLiteral("NewImage")); }
