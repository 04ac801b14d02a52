// The channel library's own exception: failures of shared buffers, queues
// and waits. Lock and link failures use std::runtime_error instead.
#pragma once

#include <exception>
#include <string>

class InterProcessException : public std::exception {
 public:
  explicit InterProcessException(std::string message);
  const char* what() const noexcept override;

 private:
  std::string message_;
};

// The library's failure texts, kept in one place so tests and callers match them.
namespace ipc_text {
inline constexpr const char* kCannotCreateUnnamedMutex = "Cannot create or open NamedMutex";
inline constexpr const char* kCannotCreateMutex = "Cannot create NamedMutex";
inline constexpr const char* kCannotOpenMutex = "Cannot open NamedMutex";
inline constexpr const char* kMutexNotRecoverable = "NamedMutex is not recoverable";
inline constexpr const char* kCannotCreateMapping = "IPC cannot create file mapping";
inline constexpr const char* kCannotMapView = "IPC cannot map view of file";
inline constexpr const char* kErrorCreatingEvent = "Error creating event in NamedCondition";
inline constexpr const char* kErrorOpeningEvent = "Error opening event in NamedCondition";
inline constexpr const char* kWaitFailed = "Wait failed in NamedCondition::timed_wait";
inline constexpr const char* kQueueCorrupt = "IPC queue is corrupt";
}  // namespace ipc_text
