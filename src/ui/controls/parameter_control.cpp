/*
 * Stores the parameter key that concrete controls compare and report.
 */
#include "ui/controls/parameter_control.h"

ParameterControl::ParameterControl(int key, QWidget* parent) : QWidget(parent), key_(key) {}
