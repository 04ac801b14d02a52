/*
 * Builds an empty widget that carries a fixed object name, by which findChild can reach it.
 */
#include "ui/window/preset_browser_stand_in.h"

PresetBrowserStandIn::PresetBrowserStandIn(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("presetBrowserStandIn"));
}
