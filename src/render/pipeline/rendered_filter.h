// RenderedFilter: what the pipeline and the full render ask of the filter
// they render for, and nothing more. Filter implements it; declared here so
// the pipeline never includes the filter that holds it.
#pragma once

#include <QSize>
#include <QString>

#include "image/rect.h"
#include "params/parameter_map.h"

template <typename T>
class RenderPipeline;

class RenderedFilter {
 public:
  virtual ~RenderedFilter() = default;

  // The internal name: the settings sub-group the pipeline reads.
  virtual QString GetName() const = 0;
  // The parameters the render hands to the filter before it runs.
  virtual ParameterMap& GetParameterMap() = 0;
  virtual void GetRequiredInputRect(const Rect& outputRect, const Rect& imageBounds, double scale,
                                    const ParameterMap& params, Rect& inputRect) const = 0;
  virtual void GetOutputSize(int purpose, const ParameterMap& params, const QSize& inputSize,
                             QSize& outputSize) const = 0;
  virtual RenderPipeline<unsigned char>& GetPipeline8() = 0;
  virtual RenderPipeline<unsigned short>& GetPipeline16() = 0;
};
