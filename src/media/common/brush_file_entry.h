// One brush file of a medium's table. Kept free of any other header: the
// texture generator reads the media's tables through it.
#pragma once

// Group 1..4 (TextureList::GetBrush of group - 1) and slot 0 (fill pass),
// 1 (edge pass) or a medium's further pass, in load order.
struct BrushFileEntry {
  int group;
  int slot;
  const char* file;
};
