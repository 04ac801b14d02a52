// The pictures of a transparency-style choice box (the window's background
// box, the preferences' style box): entries 0 grid, 1 black, 2 gray,
// 3 white and, when the box has a fifth, 4 the custom matte. GUI thread.
#pragma once

class QComboBox;

// Sets the box's icon size to 24 x 24 and gives each entry it has its
// style's picture, drawn from the application's settings store.
void FillBackgroundStyleImages(QComboBox* box);
