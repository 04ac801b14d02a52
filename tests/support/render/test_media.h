// Two media for tests and benchmarks, under codes outside the ten: stages
// shaped like a real medium's (margin 40.5 px), tile tasks that copy the
// source (pass-through) or write its inverse per colour channel, so a piece
// that no task wrote shows. A third, kWorkingImage, is the pass-through with
// a 64 x 48 working image at the filter rectangle's corner.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "image/render_exception.h"
#include "params/four_char_code.h"

namespace test_media {

constexpr int kPassThrough = FourCC("TsPT");
constexpr int kInvert = FourCC("TsIV");
constexpr int kWorkingImage = FourCC("TsWI");
constexpr float kMargin = 40.5f;

// Stage numbers the hook receives.
enum Stage { kSetup = 0, kMasking = 1, kRender = 2 };

struct Hooks {
  // Called at the start of every set-up and tile task (any thread); may throw.
  std::function<void(int stage, int block, AbortTester* abort)> onTask;
  // Called when a tile task has finished its pixels and polls no more.
  std::function<void(int block)> afterTile;
  std::mutex lock;
  std::vector<int> setupBlocks;      // blockIndex of every set-up run
  std::atomic<int> preparedBuffers{0};  // Prepare calls that returned a buffer

  void Clear() {
    onTask = nullptr;
    afterTile = nullptr;
    std::lock_guard<std::mutex> guard(lock);
    setupBlocks.clear();
    preparedBuffers = 0;
  }
};

Hooks& GetHooks();

// Both depths; idempotent.
void RegisterTestMedia();

}  // namespace test_media
