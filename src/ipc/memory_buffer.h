// A named shared buffer: one segment whose first int32 holds the payload size,
// followed by the payload.
//
// Creation is exclusive (O_CREAT|O_EXCL) and the segment is made 0600 whatever
// the umask; nothing ever attaches to an object that exists already. A unique
// buffer whose name is taken moves on to the next counter. Opening requires the
// caller's own uid and no group or other access. The creating side removes the
// name on Close and destruction; mappings outlive that, so the peer keeps what
// it has open.
#pragma once

#include <cstdint>
#include <string>

#include "ipc/ipc_names.h"

class IPCMemoryBuffer {
 public:
  // Create mode: makes the segment at once. Throws InterProcessException.
  IPCMemoryBuffer(const std::string& server, std::string baseName, std::string suffix, int size,
                  bool unique);
  // Open mode, empty: nothing mapped until Open.
  IPCMemoryBuffer(const std::string& server, bool unique);
  ~IPCMemoryBuffer();
  IPCMemoryBuffer(const IPCMemoryBuffer&) = delete;
  IPCMemoryBuffer& operator=(const IPCMemoryBuffer&) = delete;

  // Creates (create mode) or opens by the full name (open mode).
  // "IPC cannot create file mapping" / "IPC cannot map view of file".
  void CreateOrOpen();
  // Open mode only: closes what is open, then opens `fullName`.
  void Open(const std::string& fullName);
  // Null and 0 unless something is mapped.
  void* Data() const;
  int Size() const;
  // Create mode only, and only larger: re-creates under the next name.
  bool Grow(int newSize);
  void Close();

  // Moves the duty to remove the name: true makes this side the creator.
  void SetOwner(bool owner);
  bool IsCreateMode() const { return createMode_; }
  // The wire name now in use, e.g. "OutData17420".
  const std::string& FullName() const { return fullName_; }
  const std::string& Server() const { return server_; }

 private:
  void Create();
  void OpenExisting();

  std::string server_;
  bool unique_ = false;
  std::string fullName_;
  std::string baseName_;
  int size_ = 0;
  bool createMode_ = false;
  std::string suffix_;
  int counter_ = 0;
  void* view_ = nullptr;
  size_t mappedBytes_ = 0;
};
