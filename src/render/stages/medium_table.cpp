/*
 * Ties each medium's code to its pipeline data type and its three stage classes, and puts the
 * resulting row into MediumTable. RegisterDepth lists the media once for a pixel type T, and
 * RegisterDauberyMedia runs that list for both depths, so the two tables get the same media.
 */
#include "render/stages/medium_table.h"

#include "params/four_char_code.h"
#include "render/stages/media_stages.h"

namespace {

// A medium added to this list reaches both depths without further code.
template <typename T>
void RegisterDepth() {
  using namespace Code;
  using Table = MediumTable<T>;
  Table::Register(MakeMediumRow<T, PaintPipelineData<T>, SetupPaintRenderStage, PaintMaskingStage, PaintRenderStage>(FiOP));
  Table::Register(MakeMediumRow<T, ImpastoPipelineData<T>, SetupImpastoRenderStage, ImpastoMaskingStage, ImpastoRenderStage>(FiIM));
  Table::Register(MakeMediumRow<T, PastelPipelineData<T>, SetupPastelRenderStage, PastelMaskingStage, PastelRenderStage>(FiPA));
  Table::Register(MakeMediumRow<T, PencilSketchPipelineData<T>, SetupSketchRenderStage, SketchMaskingStage, SketchRenderStage>(FiPS));
  Table::Register(MakeMediumRow<T, InkPipelineData<T>, SetupInkRenderStage, InkMaskingStage, InkRenderStage>(FiIN));
  Table::Register(MakeMediumRow<T, ColorPencilPipelineData<T>, SetupColorPencilRenderStage, ColorPencilMaskingStage, ColorPencilRenderStage>(FiCP));
  Table::Register(MakeMediumRow<T, ComicsPipelineData<T>, SetupComicsRenderStage, ComicsMaskingStage, ComicsRenderStage>(FiCO));
  Table::Register(MakeMediumRow<T, WatercolorPipelineData<T>, SetupWatercolorRenderStage, WatercolorMaskingStage, WatercolorRenderStage>(FiWA));
  Table::Register(MakeMediumRow<T, PointillismPipelineData<T>, SetupPointillismRenderStage, PointillismMaskingStage, PointillismRenderStage>(FiPO));
  Table::Register(MakeMediumRow<T, StylizePipelineData<T>, SetupStylizeRenderStage, StylizeMaskingStage, StylizeRenderStage>(FiST));
}

}  // namespace

void RegisterDauberyMedia() {
  // MediumTable of unsigned char and of unsigned short are separate types, so filling one adds
  // nothing to the other.
  RegisterDepth<unsigned char>();
  RegisterDepth<unsigned short>();
}
