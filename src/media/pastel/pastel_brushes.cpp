/*
 * Loads the pastel brush table as one texture list, reporting to the caller's progress.
 */
#include "media/pastel/pastel_brushes.h"

std::shared_ptr<TextureList> LoadPastelBrushes(ProgressUpdateSink& progress) {
  return LoadBrushTable(PastelBrushFiles(), progress);
}
