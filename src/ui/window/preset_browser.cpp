/*
 * Holds the installed factory in one file-local pointer; the setter hands back the old value so a
 * caller can restore it.
 */
#include "ui/window/preset_browser.h"

namespace {

PresetBrowserFactory installedFactory = nullptr;

}  // namespace

PresetBrowserFactory SetPresetBrowserFactory(PresetBrowserFactory factory) {
  const PresetBrowserFactory before = installedFactory;
  installedFactory = factory;
  return before;
}

PresetBrowserFactory InstalledPresetBrowserFactory() { return installedFactory; }
