// What the fuzz targets that hand their input to a file reader share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Keeps a run inside libFuzzer's memory limit; the reader's own limit is
// checked before this one.
constexpr int64_t kFuzzMaxImageBytes = int64_t(64) << 20;

// Writes the bytes to `path`; false unless all of them reached the file.
inline bool WriteFuzzFile(const std::string& path, const void* data, size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool ok = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && ok;
}
