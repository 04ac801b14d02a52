// A stand-in for an encoded TIFF in a metadata rewrite: the file's first
// directory with every strip one byte long. The rewrite of the stand-in is
// small; pointed back at the real strips, placed after it, it is the file.
// Only classic TIFF of the layout the encoder writes is taken: anything
// else is refused, and the caller rewrites the whole file instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Where an encoded file's strips are, in strip order.
struct TiffStrips {
  std::vector<uint32_t> offsets;
  std::vector<uint32_t> byteCounts;
};

// The stand-in for `file` and where its strips are; false when the file is
// not one it can stand in for.
bool MakeTiffStub(const unsigned char* file, size_t size, std::vector<unsigned char>& stub,
                  TiffStrips& strips);

// Points the first directory of `rewritten` (the rewritten stand-in) at
// `strips` laid one after another from `at` on. False, with `rewritten`
// unchanged, when its directory lists another number of strips or a value
// does not fit the type the directory gives it.
bool PointAtStrips(std::vector<unsigned char>& rewritten, const TiffStrips& strips, uint64_t at);
