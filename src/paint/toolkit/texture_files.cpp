/*
 * Keeps the paper names in one list, built on the first call and returned by reference from then
 * on.
 */
#include "paint/toolkit/texture_files.h"

const std::vector<const char*>& FactoryPaperFileNames() {
  static const std::vector<const char*> names = {
      "Canvas.png", "CloseWeave.png", "Parchment.png", "RoughPaper.png", "PSCanvas.png",
      "Cardboard.png", "RoughWeave.png", "BrickWall.png", "CanvasCloth.png", "HotPress.png",
      "Leather.png", "Wood.png", "ColdPress.png",
  };
  return names;
}
