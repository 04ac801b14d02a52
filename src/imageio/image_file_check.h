// The look at an image file before a decoder opens it: what the path names,
// whether this user may read it, and whether its first bytes are those of
// the format its name promises. Each refusal is an ImageIOException with a
// text that says what is wrong, so only a file that another program may
// still be writing is worth a second try.
//
// A pipe, socket or device is refused from its status alone and never
// opened: opening a pipe for reading waits for a writer.
#pragma once

#include <QByteArray>
#include <functional>
#include <sys/types.h>

#include "imageio/image_io_error.h"

// What changes while another program writes a file.
struct ImageFileState {
  off_t size = 0;
  long long modifiedNs = 0;

  bool operator==(const ImageFileState& o) const {
    return size == o.size && modifiedNs == o.modifiedNs;
  }
  bool operator!=(const ImageFileState& o) const { return !(*this == o); }
};

// Throws for a path that names nothing, is not a regular file, cannot be
// read, is empty, holds another format (a PNG says so), or declares a
// frame without pixels; else the file's state. `path` is the file
// system's bytes.
ImageFileState CheckImageFile(const QByteArray& path, ImageFileFormat format);

// The state now; false when the path cannot be examined.
bool ImageFileStateNow(const QByteArray& path, ImageFileState* state);

// Called after each failed open of a file that passed the check, before
// the file is looked at again; tests stand in there for a program that is
// still writing the file.
void SetOpenFailureHookForTesting(std::function<void()> hook);
void ReachOpenFailure();
