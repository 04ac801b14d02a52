#include "media/pastel/pastel_brushes.h"

#include <QString>

#include "filter/process_task.h"
#include "paint/toolkit/brush_texture.h"

namespace {

constexpr int kGroups = 4;
constexpr int kSlots = 2;

}  // namespace

const std::vector<PastelBrushFile>& PastelBrushFiles() {
  static const std::vector<PastelBrushFile> kFiles = {
      {1, 0, "PastelBrush1-00.png"}, {1, 0, "PastelBrush1-01.png"}, {1, 0, "PastelBrush1-02.png"},
      {1, 0, "PastelBrush1-03.png"}, {1, 1, "PastelBrush1-10.png"},
      {2, 0, "PastelBrush2-00.png"}, {2, 0, "PastelBrush2-01.png"}, {2, 1, "PastelBrush2-10.png"},
      {3, 0, "PastelBrush3-00.png"}, {3, 0, "PastelBrush3-01.png"}, {3, 1, "PastelBrush3-10.png"},
      {4, 0, "PastelBrush4-00.png"}, {4, 0, "PastelBrush4-01.png"}, {4, 0, "PastelBrush4-02.png"},
      {4, 0, "PastelBrush4-03.png"}, {4, 1, "PastelBrush4-10.png"},
  };
  return kFiles;
}

std::shared_ptr<TextureList> LoadPastelBrushes(ProgressUpdateSink& progress) {
  auto list = std::make_shared<TextureList>(kGroups, kSlots);
  progress.SetProgress(0.0);
  const std::vector<PastelBrushFile>& files = PastelBrushFiles();
  for (size_t i = 0; i < files.size(); ++i) {
    const PastelBrushFile& entry = files[i];
    ThrowForResult(list->GetBrush(entry.group - 1)->AddImageFile(QString::fromLatin1(entry.file), entry.slot));
    if (i + 1 == files.size() || files[i + 1].group != entry.group)
      progress.SetProgress(double(entry.group) / kGroups);
  }
  return list;
}
