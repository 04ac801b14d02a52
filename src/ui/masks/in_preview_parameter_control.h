// InPreviewParameterControl: a parameter control that also acts inside the
// preview, shown there only while the window's panel for it is open.
#pragma once

#include "ui/controls/parameter_control.h"

class InPreviewParameterControl : public ParameterControl {
  Q_OBJECT

 public:
  using ParameterControl::ParameterControl;

  virtual void ShowInPreview() = 0;
  virtual void HideInPreview() = 0;
};
