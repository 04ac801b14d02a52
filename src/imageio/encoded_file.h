// A whole file built in memory before it is written, in one anonymous
// mapping that asks for huge pages: the encoded picture is as big as the
// picture, and fresh memory in 4 KiB pages costs a fault for each.
#pragma once

#include <cstddef>

class EncodedFile {
 public:
  EncodedFile() = default;
  ~EncodedFile();
  EncodedFile(EncodedFile&& other) noexcept;
  EncodedFile& operator=(EncodedFile&& other) noexcept;
  EncodedFile(const EncodedFile&) = delete;
  EncodedFile& operator=(const EncodedFile&) = delete;

  // Room for `bytes` without moving; false when the memory is not there.
  bool Reserve(size_t bytes);
  // Writes at `offset`, growing the file; bytes never written read as zero.
  // False when the memory is not there.
  bool Write(size_t offset, const void* data, size_t size);

  const unsigned char* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  unsigned char* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};
