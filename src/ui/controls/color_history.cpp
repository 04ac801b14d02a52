/*
 * Keeps a short list of recent colours that its holders share through one object. Push changes the
 * list and writes it to the settings in the same call, so an object built later by
 * ReadFromSettings starts with the same order.
 */
#include "ui/controls/color_history.h"

#include <QSettings>
#include <algorithm>

#include "params/settings_keys.h"

static_assert(std::size(SharedSettings::kColorHistory) == ColorHistory::kSize,
              "one settings key per history entry");

std::shared_ptr<ColorHistory> ColorHistory::Shared() {
  // Weak, so the history lives exactly as long as some control holds it.
  static std::weak_ptr<ColorHistory> live;
  std::shared_ptr<ColorHistory> history = live.lock();
  if (!history) {
    history = std::make_shared<ColorHistory>(ReadFromSettings());
    live = history;
  }
  return history;
}

ColorHistory ColorHistory::ReadFromSettings() {
  const QSettings settings;
  ColorHistory history;
  for (int i = 0; i < kSize; ++i)
    history.entries_[size_t(i)].FromText(
        ReadTextSetting(settings, SharedSettings::kColorHistory[i]));
  return history;
}

KWColor ColorHistory::Entry(int index) const {
  return index >= 0 && index < kSize ? entries_[size_t(index)] : KWColor();
}

void ColorHistory::Push(const KWColor& color) {
  // Source and target overlap, so the move runs from the back: entries 0 to 4 land in 1 to 5 and
  // the old entry 5 is overwritten.
  std::move_backward(entries_.begin(), entries_.end() - 1, entries_.end());
  entries_[0] = color;
  WriteToSettings();
}

void ColorHistory::WriteToSettings() const {
  QSettings settings;
  for (int i = 0; i < kSize; ++i)
    WriteSetting(settings, SharedSettings::kColorHistory[i], entries_[size_t(i)].ToText());
}
