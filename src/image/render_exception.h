// Render failures and cooperative cancellation, shared by every pixel loop.
//
// Rendering code reports failures with these exceptions (out of memory is
// std::bad_alloc); the map-reduce jobs turn them into KWResult codes.
#pragma once

#include <stdexcept>
#include <string>

class RenderException : public std::runtime_error {
 public:
  explicit RenderException(const std::string& what = "render failed") : std::runtime_error(what) {}
};

class RenderAbortException : public RenderException {
 public:
  RenderAbortException() : RenderException("render aborted") {}
};

// Polled by long loops; the owner of a job sets the flag its tester reads.
class AbortTester {
 public:
  virtual bool IsAborted() = 0;
  virtual void ThrowIfAborted() {
    if (IsAborted()) throw RenderAbortException();
  }
  virtual ~AbortTester() = default;
};

// For callers that cannot be cancelled.
class DummyAbortTester final : public AbortTester {
 public:
  bool IsAborted() override { return false; }
  void ThrowIfAborted() override {}
};
