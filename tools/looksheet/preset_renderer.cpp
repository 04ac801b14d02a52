/*
 * Renders factory presets on one open photo at a time through the standalone host, and hands photo
 * and render back as 8-bit RGB. LoadFactoryLooks prepares the parameters of each preset, OpenPhoto
 * puts a file into the host, and Render, which needs an open photo, sets a look's parameters on it
 * and runs a batch of one. KeepingDelegate catches the buffers that the batch produces, and ToRgb
 * converts them.
 */
#include "preset_renderer.h"

#include <QFileInfo>

#include "filter/daubery_filter.h"
#include "filter/factory_presets.h"
#include "filter/general_filter.h"
#include "host/standalone/file_list_render.h"
#include "host/standalone/render_delegates.h"
#include "host/standalone/standalone_host_adapter.h"
#include "params/four_char_code.h"

namespace looksheet {
namespace {

// The batch's source and result kept in memory; nothing is saved.
class KeepingDelegate final : public RenderAndSaveToDiskDelegate {
 public:
  KeepingDelegate() : RenderAndSaveToDiskDelegate(nullptr, QString(), QString()) {}

  std::shared_ptr<KWImageBuffer> LoadSourceImage(QString& errors, PixelFormat& format, Rect& filterRect,
                                                 Rect& imageBounds, Rect& maskBounds) override {
    // The base class does the loading; the buffer and its format are kept because ToRgb needs the
    // channel layout once the batch is over.
    source = RenderAndSaveToDiskDelegate::LoadSourceImage(errors, format, filterRect, imageBounds, maskBounds);
    sourceFormat = format;
    return source;
  }
  void FinishImage(const std::shared_ptr<KWImageBuffer>& image, int code, QString& errors) override {
    // The base class is not called, so the image stays in memory and goes no further.
    result = image;
    resultCode = code;
    if (code != KWResult::kDone) errors += QStringLiteral("The render failed (%1).\n").arg(code);
  }
  void EndBatch(const QString& errors) override { batchErrors = errors; }

  std::shared_ptr<KWImageBuffer> source, result;
  PixelFormat sourceFormat;
  // Starts as failed, so a batch that ends before FinishImage is not taken for a finished render.
  int resultCode = KWResult::kFailed;
  QString batchErrors;
};

// 8-bit RGB of the buffer's colour samples; 16-bit samples run 0..32768,
// one colour sample is grey.
RgbPicture ToRgb(const KWImageBuffer& buffer, const PixelFormat& format) {
  RgbPicture picture;
  picture.width = buffer.rect.Width();
  picture.height = buffer.rect.Height();
  picture.rgb.resize(size_t(picture.width) * size_t(picture.height) * 3);
  // Colour samples need not come first in a pixel, so every read is offset by this index. A grey
  // buffer repeats its one sample for R, G and B.
  const int first = format.FirstColorIndex();
  const bool grey = format.colorChannels < 3;
  uint8_t* out = picture.rgb.data();
  for (int y = buffer.rect.top; y < buffer.rect.bottom; ++y) {
    // The address is asked for on every row, so the rows need not be packed.
    const unsigned char* row = buffer.ByteAddress(buffer.rect.left, y);
    for (int x = 0; x < picture.width; ++x) {
      for (int c = 0; c < 3; ++c) {
        const int sample = first + (grey ? 0 : c);
        if (buffer.bytesPerSample == 2) {
          // Scales 32768 to 255 with rounding: 16384 gives (4177920 + 16384) >> 15 = 128. Samples
          // above 32768 are capped at 255, and even 65535 * 255 fits in 32 bits.
          const unsigned v = reinterpret_cast<const unsigned short*>(row)[x * buffer.channels + sample];
          *out++ = uint8_t(std::min(255u, (v * 255u + 16384u) >> 15));
        } else {
          *out++ = row[x * buffer.channels + sample];
        }
      }
    }
  }
  return picture;
}

}  // namespace

// FiCO and FiST count as drawings only with the one COsm or STsm value tested here; with another
// they fall through to kColour, as does a medium not named here.
MediumGroup GroupOfPreset(const ParameterMap& parameters) {
  const int medium = parameters.value(Code::FiMO).toInt();
  if (medium == Code::FiPS || medium == Code::FiIN) return MediumGroup::kDrawing;
  if (medium == Code::FiCO && parameters.value(Code::COsm).toInt() == Code::CObm) return MediumGroup::kDrawing;
  if (medium == Code::FiST && parameters.value(Code::STsm).toInt() == Code::STla) return MediumGroup::kDrawing;
  if (medium == Code::FiCP) return MediumGroup::kColourPencil;
  if (medium == Code::FiWA) return MediumGroup::kWatercolour;
  return MediumGroup::kColour;
}

// The host comes first because the filter is created with a pointer to it. base_ stays at its
// default when there is no filter instance.
PresetRenderer::PresetRenderer() : host_(std::make_unique<StandaloneHostAdapter>()) {
  filter_ = CreateGeneralFilter(host_.get(), 0);
  // The command line loads every preset over the parameters the filter started with.
  if (GeneralFilter* general = GeneralFilter::Instance()) base_ = general->CurrentParameters();
}

// The filter goes first, while host_ still exists; members are destroyed only after this body.
PresetRenderer::~PresetRenderer() {
  if (filter_) DestroyGeneralFilter(filter_);
}

bool PresetRenderer::LoadFactoryLooks(QList<FactoryLook>* looks, QString* error) {
  looks->clear();
  if (!filter_) {
    *error = QStringLiteral("The filter could not be made.");
    return false;
  }
  const Daubery names;
  for (const FactoryPreset& preset : FactoryPresets()) {
    FactoryLook look;
    look.choice.factory = true;
    look.choice.category = preset.category;
    look.choice.name = preset.name;
    QList<ParameterMap> perFile;
    // Every preset is loaded over the same base_, so none inherits values from the one before it.
    // One choice goes in, and value(0) gives an empty map should no result come back.
    if (!LoadFilePresetParameters(*filter_, base_, {look.choice}, &perFile, error)) return false;
    look.parameters = perFile.value(0);
    look.medium = look.parameters.value(Code::FiMO).toInt();
    look.mediumName = names.GetModeName(look.medium);
    look.group = GroupOfPreset(look.parameters);
    looks->append(look);
  }
  return true;
}

bool PresetRenderer::OpenPhoto(const QString& path, RgbPicture* photo, QString* error) {
  // The previous photo leaves the host first, so the first ID found below is the new one. With
  // imageId_ at -1, Render refuses to run if the new file is not taken.
  if (imageId_ >= 0) host_->RemoveImages({imageId_});
  imageId_ = -1;
  host_->AddFiles({QFileInfo(path).absoluteFilePath()});
  const QList<int> ids = host_->GetImageIDs();
  if (ids.isEmpty()) {
    *error = QStringLiteral("The photo was not taken.");
    return false;
  }
  imageId_ = ids.first();
  KeepingDelegate delegate;
  QString errors;
  PixelFormat format;
  Rect filterRect, imageBounds, maskBounds;
  delegate.BeginImage(0, host_->GetImageFilePath(imageId_), ParameterMap());
  // Loads the source through the delegate without rendering, so the photo goes through the same
  // ToRgb as the renders compared with it.
  const auto source = delegate.LoadSourceImage(errors, format, filterRect, imageBounds, maskBounds);
  if (!source) {
    *error = errors.trimmed();
    return false;
  }
  *photo = ToRgb(*source, format);
  return true;
}

bool PresetRenderer::Render(const FactoryLook& look, RgbPicture* result, QString* error) {
  if (imageId_ < 0) {
    *error = QStringLiteral("No photo is open.");
    return false;
  }
  host_->SetImageParameters(imageId_, look.parameters);
  // A new delegate for each render, so the result of an earlier preset cannot pass for this one.
  KeepingDelegate delegate;
  Renderer().RenderFileList(&delegate, {imageId_});
  // Both are checked: the code can report a failure, and a finished batch without an image has
  // nothing to convert.
  if (delegate.resultCode != KWResult::kDone || !delegate.result) {
    *error = delegate.batchErrors.trimmed();
    return false;
  }
  // The output keeps the source's layout.
  *result = ToRgb(*delegate.result, delegate.sourceFormat);
  return true;
}

}  // namespace looksheet
