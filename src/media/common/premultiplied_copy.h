// The set-ups' first step before blurring the working image: a premultiplied
// copy of it over the working rectangle, made in row bands on the pool so
// that neither the copy nor the first touch of the new pixels runs on one
// thread.
#pragma once

#include "image/image.h"

// Copies source into destination over their overlap, then premultiplies
// destination, which keeps source's format (marked premultiplied when it has
// alpha). Pixels of destination outside source are left as they were.
void CopyPremultiplied(const Image<unsigned char>& source, Image<unsigned char>& destination);
