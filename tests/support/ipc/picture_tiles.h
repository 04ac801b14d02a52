// The plug-in's half of the engine's source and mask reads, for tests and
// benchmarks: a generated picture and mask, served tile by tile into the
// buffers that the engine's requests name. Every stand-in plug-in (the
// scripted plug-in, the pixels peer, the in-process adapter fixture) serves
// pixels through this one class, so they all deliver the same picture.
// Qt-free: the link library and the image core only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "image/image_buffer.h"
#include "image/rect.h"
#include "ipc/wire/messages.h"

class IPCMemoryBuffer;

// The generated picture and mask: one value per sample position, in the
// 16-bit range 0..32768 at 2 bytes per sample.
uint16_t PeerPictureSample(int x, int y, int channel, int bytesPerSample);
uint16_t PeerMaskSample(int x, int y, int bytesPerSample);
// The picture over rect, as the engine should hold it.
std::unique_ptr<KWImageBuffer> PeerPicture(const Rect& rect, int bytesPerSample, int channels);

class PictureTileServer {
 public:
  explicit PictureTileServer(std::string server);
  ~PictureTileServer();
  PictureTileServer(const PictureTileServer&) = delete;
  PictureTileServer& operator=(const PictureTileServer&) = delete;

  // Writes the request's tile of the picture into its buffer, at the
  // request's row stride; fastFill writes each row as one byte value (its
  // y), so that a benchmark times the link rather than the picture. The
  // reply's status: 0, or -1 when the buffer cannot be opened or cannot
  // hold the tile, or the step is not 1.
  int32_t ServeSource(const msgReadScaledInputPixels& request, bool fastFill = false);
  // Writes the request's tile of the mask; false (not served) when the
  // engine asked not to be served or the buffer cannot hold the tile.
  bool ServeMask(const msgReadScaledMaskPixels& request);

  // The whole answer to a source or mask request (true), as a plug-in
  // holding the picture and its mask gives it; false for other selectors.
  bool Answer(const msgBase* request, WireSlot& reply);

 private:
  // The buffer by the request's name, kept open between the tiles of one
  // read as a plug-in keeps it; null when it cannot be opened.
  IPCMemoryBuffer* Buffer(std::unique_ptr<IPCMemoryBuffer>& held, const std::string& name, bool reopen);

  std::string server_;
  std::unique_ptr<IPCMemoryBuffer> source_;
  std::unique_ptr<IPCMemoryBuffer> mask_;
};
