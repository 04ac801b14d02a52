// One QApplication for all widget tests of the executable.
#pragma once

#include <QApplication>

QApplication& WidgetTestApp();
