// KWResult: the outcome of a task or a map-reduce job.
#pragma once

class KWResult {
 public:
  enum : int { kDone = 0, kAborted = 1, kFailed = -1, kOutOfMemory = -108 };

  // From an integer status: 0, 1, -1 and -108 stay; -128 means aborted and
  // -12100 out of memory; anything else is a failure.
  KWResult(int status = kDone) : code_(Normalise(status)) {}  // NOLINT: implicit on purpose
  operator int() const { return code_; }                       // NOLINT
  int Code() const { return code_; }

 private:
  static int Normalise(int status) {
    switch (status) {
      case kDone:
      case kAborted:
      case kFailed:
      case kOutOfMemory:
        return status;
      case -128:
        return kAborted;
      case -12100:
        return kOutOfMemory;
      default:
        return kFailed;
    }
  }
  int code_;
};

// Reduce step of the resize and pyramid jobs: out of memory sets -108, an
// abort or failure sets -1, success leaves the accumulated value.
inline void ReduceResult(KWResult& accumulated, const KWResult& result) {
  if (result == KWResult::kOutOfMemory) accumulated = KWResult::kOutOfMemory;
  else if (result == KWResult::kFailed || result == KWResult::kAborted) accumulated = KWResult::kFailed;
}

// Reduce step of the render jobs: -108 over -1 over 1 over 0, whatever the order.
inline void ReduceResultByPriority(KWResult& accumulated, const KWResult& result) {
  auto rank = [](int code) {
    switch (code) {
      case KWResult::kOutOfMemory: return 3;
      case KWResult::kFailed: return 2;
      case KWResult::kAborted: return 1;
      default: return 0;
    }
  };
  if (rank(result) > rank(accumulated)) accumulated = result;
}
