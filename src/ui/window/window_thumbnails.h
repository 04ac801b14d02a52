// The process-wide thumbnail factory as the filter window uses it: it is
// stopped before an image switch or a close and told of a new image. The
// default forwards to ThumbnailFactory; tests put a fake in its place.
#pragma once

class IWindowThumbnails {
 public:
  virtual ~IWindowThumbnails() = default;

  virtual bool IsBusy() const = 0;
  virtual void StopAll() = 0;
  // Clears the stop flag StopAll raised.
  virtual void Resume() = 0;
  virtual void NewImage() = 0;
};

// Forwards to ThumbnailFactory::Instance(), made on first use.
class FactoryWindowThumbnails : public IWindowThumbnails {
 public:
  bool IsBusy() const override;
  void StopAll() override;
  void Resume() override;
  void NewImage() override;
};
