#include "paint/toolkit/texture_files.h"

const std::vector<const char*>& FactoryBrushFileNames() {
  static const std::vector<const char*> names = {
      "PaintBrush1-00.png", "PaintBrush1-01.png", "PaintBrush1-02.png", "PaintBrush1-03.png",
      "PaintBrush1-10.png", "PaintBrush2-00.png", "PaintBrush2-01.png", "PaintBrush2-10.png",
      "PaintBrush3-00.png", "PaintBrush3-01.png", "PaintBrush3-10.png", "PaintBrush4-00.png",
      "PaintBrush4-01.png", "PaintBrush4-02.png", "PaintBrush4-03.png", "PastelBrush1-00.png",
      "PastelBrush1-01.png", "PastelBrush1-02.png", "PastelBrush1-03.png", "PastelBrush1-10.png",
      "PastelBrush2-00.png", "PastelBrush2-01.png", "PastelBrush2-10.png", "PastelBrush3-00.png",
      "PastelBrush3-01.png", "PastelBrush3-10.png", "PastelBrush4-00.png", "PastelBrush4-01.png",
      "PastelBrush4-02.png", "PastelBrush4-03.png", "PastelBrush4-10.png", "ImpastoBrush1-00.png",
      "ImpastoBrush2-00.png", "ImpastoBrush3-00.png", "ImpastoBrush4-00.png",
      "ImpastoBrush1-10.png", "ImpastoBrush1-11.png", "ImpastoBrush1-12.png",
      "ImpastoBrush2-10.png", "ImpastoBrush2-11.png", "ImpastoBrush3-10.png",
      "ImpastoBrush3-11.png", "ImpastoBrush4-10.png", "ImpastoBrush4-11.png",
      "ImpastoBrush1-20.png", "ImpastoBrush2-20.png", "ImpastoBrush3-20.png",
      "ImpastoBrush4-20.png", "PencilBrush1-00.png", "PencilBrush1-01.png", "PencilBrush1-10.png",
      "PencilBrush2-00.png", "PencilBrush2-01.png", "PencilBrush2-10.png", "PencilBrush3-00.png",
      "PencilBrush3-01.png", "PencilBrush3-10.png", "PencilBrush4-00.png", "PencilBrush4-01.png",
      "PencilBrush4-10.png", "InkBrush1-00.png", "InkBrush1-01.png", "InkBrush1-02.png",
      "InkBrush1-10.png", "InkBrush2-00.png", "InkBrush2-01.png", "InkBrush2-02.png",
      "InkBrush2-10.png", "InkBrush3-00.png", "InkBrush3-01.png", "InkBrush3-02.png",
      "InkBrush3-10.png", "InkBrush4-00.png", "InkBrush4-01.png", "InkBrush4-02.png",
      "InkBrush4-10.png", "ColorPencilBrush-00.png", "ColorPencilBrush-01.png",
      "ColorPencilBrush-10.png", "Comics1-00.png", "Comics1-01.png", "Comics1-10.png",
      "Comics1-11.png", "Comics2-00.png", "Comics2-01.png", "Comics2-10.png", "Comics2-11.png",
      "Comics3-00.png", "Comics3-01.png", "Comics3-10.png", "Comics3-11.png", "Comics4-00.png",
      "Comics4-01.png", "Comics4-10.png", "Comics4-11.png", "WatercolorBrush1-00.png",
      "WatercolorBrush1-01.png", "WatercolorBrush1-02.png", "WatercolorBrush1-10.png",
      "WatercolorBrush2-00.png", "WatercolorBrush2-01.png", "WatercolorBrush2-02.png",
      "WatercolorBrush2-10.png", "WatercolorBrush3-00.png", "WatercolorBrush3-01.png",
      "WatercolorBrush3-10.png", "WatercolorBrush4-00.png", "WatercolorBrush4-01.png",
      "WatercolorBrush4-02.png", "WatercolorBrush4-10.png", "PointillismBrush-1.png",
      "PointillismBrush-2.png", "PointillismBrush-3.png",
  };
  return names;
}

const std::vector<const char*>& FactoryPaperFileNames() {
  static const std::vector<const char*> names = {
      "Canvas.png", "CloseWeave.png", "Parchment.png", "RoughPaper.png", "PSCanvas.png",
      "Cardboard.png", "RoughWeave.png", "BrickWall.png", "CanvasCloth.png", "HotPress.png",
      "Leather.png", "Wood.png", "ColdPress.png",
  };
  return names;
}
