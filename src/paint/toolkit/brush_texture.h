// Brush and paper images from the factory data folder: the brush groups a
// medium paints with, and the paper chosen by CVpt.
//
// Files are outside input: a file that is unreadable, of a layout we do not
// convert, or larger than kMaxTextureSide on a side is refused, never
// half-read. Loaded once by a set-up task; tile tasks only read them, and
// every pipeline shares the pictures of one file.
#pragma once

#include <QString>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "image/image.h"
#include "image/kw_result.h"

using BrushImage = std::shared_ptr<Image<unsigned char>>;

// Texture files beyond this side are refused before their pixels are read.
constexpr int kMaxTextureSide = 8192;

// One brush group: slots of interchangeable variants, in the order added.
class BrushTexture {
 public:
  explicit BrushTexture(int slotCount);

  // Loads "<data folder>/BrushTextures/<fileName>" into the slot: 0, or -1
  // when the file cannot be read or is not grey with alpha (the slot is left
  // alone). A bad slot throws RenderException before any file is touched;
  // running out of memory leaves as std::bad_alloc.
  KWResult AddImageFile(const QString& fileName, int slot);

  // Appends an image ReadBrushImage gave; a bad slot throws RenderException.
  void AddImage(BrushImage image, int slot);

  // A copy of the slot's list; the slot must exist.
  std::vector<BrushImage> GetSlot(int slot) const;
  int SlotCount() const { return int(slots_.size()); }

 private:
  std::vector<std::vector<BrushImage>> slots_;
};

// The image AddImageFile would add, without a slot: 0 and the image, or -1
// and the holder untouched. Several threads may read at once.
KWResult ReadBrushImage(const QString& fileName, BrushImage& holder);

// The brushes of one medium.
class TextureList {
 public:
  // At least one group.
  TextureList(int groupCount, int slotsPerGroup);

  // Group clamp(index, 0, groupCount - 1).
  std::shared_ptr<BrushTexture> GetBrush(int index) const;
  int GroupCount() const { return groupCount_; }

 private:
  int32_t groupCount_;
  std::vector<std::shared_ptr<BrushTexture>> groups_;
};

// Every paper failure; carries no text.
class paper_texture_file_exception : public std::exception {
 public:
  paper_texture_file_exception() = default;
  paper_texture_file_exception(const paper_texture_file_exception&) = default;
};

// The factory data folder the loaders read from; empty when there is none.
QString TextureDataFolder();

// Brush and paper files are decoded once for the whole process and shared
// while their bytes stay the same; this drops what was kept, so the next
// load decodes again.
void ForgetTextureFiles();

// Loads an image file as 8-bit grey or RGB, with straight alpha last when
// the file has alpha. 0 and the holder replaced, or -1 and the holder
// untouched.
int LoadImageFile(const QString& path, BrushImage& holder);

// The paper file of a CVpt code: "" for CVp0, nullptr for a code without one.
const char* PaperFileName(int32_t code);

// Empties the holder, then loads the paper of the code into it (nothing for
// CVp0). Throws paper_texture_file_exception for an unknown code, a missing
// or unreadable file or a colour image; std::bad_alloc and an abort leave
// unchanged, so the media's "no paper" fallback never hides them. The abort
// tester and progress are accepted for the media's calls and not used: the
// load is one short read.
void LoadPaperTexture(int32_t code, BrushImage& holder, AbortTester* abort = nullptr,
                      ProgressUpdateSink* progress = nullptr);
