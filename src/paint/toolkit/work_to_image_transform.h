// The mapping of working-area stroke coordinates onto a rendered tile:
// p -> (p - work) x scale + image, per axis. Made by the stroke settings for
// the render's scale; the F form is the brush dabs' single-precision twin.
#pragma once

#include "image/rect.h"

struct WorkToImageTransform {
  double workX = 0.0, workY = 0.0;
  double imageX = 0.0, imageY = 0.0;
  double scaleX = 1.0, scaleY = 1.0;

  PointD Map(PointD p) const { return PointD{(p.x - workX) * scaleX + imageX, (p.y - workY) * scaleY + imageY}; }
};

struct WorkToImageTransformF {
  float workX = 0.0f, workY = 0.0f;
  float imageX = 0.0f, imageY = 0.0f;
  float scaleX = 1.0f, scaleY = 1.0f;

  PointF Map(PointF p) const { return PointF{(p.x - workX) * scaleX + imageX, (p.y - workY) * scaleY + imageY}; }
};
