// The image table of the remote adapter: what the plug-in announced, each
// image's settings and seed, the current image and the answers read from its
// record; the parameter transfers; the host's identity.
#include <QSettings>
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "filter/filter.h"
#include "filter/general_filter.h"
#include "host/remote/host_identity.h"
#include "host/remote/parameter_block_map.h"
#include "host/remote/remote_host_adapter.h"
#include "ipc/memory_buffer.h"
#include "ipc/wire/messages.h"
#include "params/four_char_code.h"
#include "params/settings_keys.h"

// Keeps one record, one settings map and one seed per announced image, all keyed by image id, and
// answers the engine's questions about the current image from its record. An announcement becomes
// a record here, is checked by IsUsable, entered in all three tables and then selected without
// fetching pixels. Selecting another image drops the source blocks, so that the next read fetches
// afresh. Settings travel through shared memory buffers that the requests name: incoming blocks
// are decoded into the current image's map, and outgoing ones are encoded from a copy of it, once
// to report the size and again to deliver the bytes.
ImageInfo ImageInfo::FromMessage(const msgImageInfo& msg) {
  ImageInfo info;
  info.imageId = msg.ImageId();
  info.bytesPerChannel = msg.BytesPerChannel();
  info.hasMask = msg.HasMask();
  // Kept as the raw byte; HasSelection counts every non-zero value as a selection.
  info.hasSelection = msg.Bytes()[10];
  const std::u16string title = msg.Title();
  info.title = QString::fromUtf16(title.data(), int(title.size()));
  info.filterRect = msg.FilterRect().To<Rect>();
  info.imageBounds = msg.ImageBounds().To<Rect>();
  info.maskBounds = msg.MaskBounds().To<Rect>();
  info.colorModel = msg.ColorModel();
  info.colorChannels = msg.ColorChannels();
  info.hasAlpha = msg.HasAlpha() ? 1 : 0;
  return info;
}

// Stops at the first failed check and stores its reason in why, which may be null when the caller
// needs no text.
bool ImageInfo::IsUsable(QString* why) const {
  auto refuse = [why](const char* text) {
    if (why) *why = QString::fromLatin1(text);
    return false;
  };
  if (bytesPerChannel != 1 && bytesPerChannel != 2) return refuse("bytes per channel not 1 or 2");
  if (colorChannels < 1 || TotalChannels() > 4) return refuse("not 1 to 4 channels");
  // The mask bounds are checked even when hasMask is false, so an image without a mask must still
  // announce a non-empty rectangle there.
  for (const Rect* r : {&filterRect, &imageBounds, &maskBounds}) {
    if (r->IsEmpty()) return refuse("an empty rectangle");
    // Widths as 64 bits: the corners may be anywhere in int32.
    if (int64_t(r->right) - r->left > kMaxSide || int64_t(r->bottom) - r->top > kMaxSide)
      return refuse("a rectangle too large");
  }
  return true;
}

// Null before the first announcement and after the current image was removed. The pointer leads
// into the table itself, so use it before anything is inserted or removed.
const ImageInfo* RemoteHostAdapter::CurrentImageInfo() const {
  const auto found = imageInfo.constFind(currentImageId);
  return found == imageInfo.cend() ? nullptr : &found.value();
}

// Description operations: the current image's record, or the neutral value.

int RemoteHostAdapter::GetBytesPerChannel() {
  const ImageInfo* info = CurrentImageInfo();
  return info ? info->bytesPerChannel : 0;
}

Rect RemoteHostAdapter::GetImageBounds() {
  const ImageInfo* info = CurrentImageInfo();
  return info ? info->imageBounds : Rect();
}

QString RemoteHostAdapter::GetImageTitle() {
  const ImageInfo* info = CurrentImageInfo();
  return info ? info->title : QString();
}

Rect RemoteHostAdapter::GetFilterRect() {
  const ImageInfo* info = CurrentImageInfo();
  return info ? info->filterRect : Rect();
}

Rect RemoteHostAdapter::GetMaskBounds() {
  const ImageInfo* info = CurrentImageInfo();
  return info ? info->maskBounds : Rect();
}

bool RemoteHostAdapter::HasMask() {
  const ImageInfo* info = CurrentImageInfo();
  return info && info->hasMask;
}

bool RemoteHostAdapter::HasSelection() {
  const ImageInfo* info = CurrentImageInfo();
  return info && info->hasSelection != 0;
}

bool RemoteHostAdapter::HasAlphaChannel() {
  const ImageInfo* info = CurrentImageInfo();
  return info && info->hasAlpha != 0;
}

PixelFormat RemoteHostAdapter::GetPixelFormat(std::shared_ptr<KWImageBuffer>) {
  // Always the current image's, whatever buffer is asked about.
  const ImageInfo* info = CurrentImageInfo();
  // With no current record the answer is a format without colour model or colour channels, not an
  // error.
  if (!info) return PixelFormat(kColorModelNone, 0, false, 1, 1);
  return PixelFormat(info->colorModel, info->colorChannels, info->hasAlpha != 0, 1, 1);
}

// The image list.

bool RemoteHostAdapter::HasMultipleImages() { return parameterMaps.size() > 1; }

// Counts the settings maps, while GetImageIDs lists the records. The two agree because OnImageInfo
// and RemoveImages change both tables, and SetImageParameters refuses an id without a record.
int RemoteHostAdapter::GetImageCount() { return parameterMaps.size(); }

int RemoteHostAdapter::GetCurrentImageID() { return currentImageId; }

QList<int> RemoteHostAdapter::GetImageIDs() { return imageInfo.keys(); }

// False means an unknown id only. A failed fetch still returns true and is seen in
// sourceFetchFailed.
bool RemoteHostAdapter::SelectImage(int id, bool fetch) {
  if (!parameterMaps.contains(id)) return false;
  if (id != currentImageId) {
    currentImageId = id;
    // FetchSourcePixels returns at once while a block exists, so without this the new image would
    // be served the previous image's pixels.
    DropSourceBlocks();
  }
  // The order matters: the 8-bit block is made from the fetched one, and the pyramid from the
  // 8-bit block. After a failed fetch both are skipped, as they would be built from zeroed tiles.
  if (fetch) {
    FetchSourcePixels();
    if (!sourceFetchFailed.load()) {
      MakeSource8Bit();
      BuildImagePyramid();
    }
  }
  return true;
}

void RemoteHostAdapter::SetImageParameters(int id, const ParameterMap& parameters) {
  // Without this check the assignment below would create a settings map for an image that has no
  // record.
  if (!imageInfo.contains(id)) return;
  parameterMaps[id] = parameters;
}

ParameterMap RemoteHostAdapter::GetImageParameters(int id) {
  const auto found = parameterMaps.constFind(id);
  // The fresh map for an unknown id is returned but not entered in the table.
  return found == parameterMaps.cend() ? NewParameterMap() : found.value();
}

QString RemoteHostAdapter::GetImageFilePath(int id) {
  const auto found = imageInfo.constFind(id);
  // The announced title stands in for a path; an unknown id gives an empty string.
  return found == imageInfo.cend() ? QString() : found->title;
}

int RemoteHostAdapter::GetImageSeed(int id) { return imageSeeds.value(id, 0); }

void RemoteHostAdapter::RemoveImages(QList<int> ids) {
  if (!hostInfo || !hostInfo->ImagesMayBeRemoved()) return;
  QList<int> removed;
  for (int id : ids) {
    // Skips unknown and repeated ids, so the signal names each removed image once: with only image
    // 3 in the table, the list 3, 3, 9 reports just 3.
    if (!imageInfo.contains(id)) continue;
    imageInfo.remove(id);
    parameterMaps.remove(id);
    imageSeeds.remove(id);
    removed.append(id);
  }
  // The current id stays as it is, even when it went.
  if (!removed.isEmpty()) emit FilesRemoved(removed);
}

std::shared_ptr<KWImageBuffer> RemoteHostAdapter::LoadThumbnailSource(int, PixelFormat&) { return nullptr; }

QString RemoteHostAdapter::GetHostNameAndVersion() {
  return clientPid == -1 ? HostVersionError() : ReadHostNameAndVersion(clientPid);
}

bool RemoteHostAdapter::IsOutputOnNewLayer() { return outputOnNewLayer; }

bool RemoteHostAdapter::WasUIShown() { return windowShownOrRenderRequested; }

// Handlers of the image and its parameters.

void RemoteHostAdapter::OnImageInfo(msgBase* msg) {
  const ImageInfo info = ImageInfo::FromMessage(msg->As<msgImageInfo>());
  QString why;
  if (!info.IsUsable(&why)) {
    // The rest of the engine would size blocks from it.
    Log(QStringLiteral("image information ignored: %1").arg(why));
    return;
  }
  const int32_t id = info.imageId;
  imageInfo.insert(id, info);
  // An id announced again gets new settings here, replacing those stored for it before.
  parameterMaps.insert(id, NewParameterMap());
  imageSeeds.insert(id, kImageSeed);
  // Must follow the inserts, since SelectImage refuses an id without a settings map. No pixels are
  // requested here; the first read fetches them. The signal comes last, so that its receivers find
  // the tables filled.
  SelectImage(id, false);
  emit FilesAdded(QList<int>{id});
}

void RemoteHostAdapter::OnImageInfoReused(msgBase*) {
  // Only filters of new-layer modes 1 and 2 take a new image on a kept
  // engine; this system's filter keeps the earlier call's image whole.
  GeneralFilter* general = GeneralFilter::Instance();
  const int mode = general ? general->GetNewLayerMode() : 0;
  if (mode == 1 || mode == 2) Log(QStringLiteral("image information of a kept engine ignored"));
}

void RemoteHostAdapter::OnSetParameters(msgBase* msg) {
  const msgSetParameters request = msg->As<msgSetParameters>();
  msgSetParametersResponse reply;
  // The status stays at failure until the settings are stored. Refusals and caught exceptions all
  // fall through to the single SendResponse at the end, so the request is still answered.
  reply.SetStatus(-1);
  try {
    IPCMemoryBuffer buffer(serverName.toStdString(), true);
    buffer.Open(request.BufferName());
    ParameterMap map;
    // The clamp keeps a negative size from turning into a huge unsigned length. A malformed block
    // is logged but not refused: what was decoded into the map is carried on.
    if (!DecodeParameterBlock(static_cast<const uint8_t*>(buffer.Data()), size_t(std::max(buffer.Size(), 0)), map))
      Log(QStringLiteral("parameter block ends in a malformed record"));
    buffer.Close();
    // A preset reference is stored as the settings it stands for, so that
    // renders of the image see them; one that cannot be found is refused.
    GeneralFilter* general = GeneralFilter::Instance();
    // Starts as a copy, so that without a GeneralFilter the settings are stored as they were
    // received.
    ParameterMap resolved = map;
    if (general && general->ResolvePresetReference(map, resolved) != KWResult::kDone) {
      Log(QStringLiteral("parameters name a preset that cannot be read"));
    } else {
      SetImageParameters(currentImageId, resolved);
      if (general) general->ApplySetting(GetImageParameters(currentImageId));
      reply.SetStatus(0);
    }
  } catch (const std::exception& e) {
    Log(QStringLiteral("parameters not taken: %1").arg(QString::fromUtf8(e.what())));
  }
  SendResponse(reply);
}

// Shared by the size and the delivery handlers, so both go through the same steps. It edits a
// copy: neither the stripping nor the added entry reaches the stored settings.
std::vector<uint8_t> RemoteHostAdapter::CurrentParameterBlock() {
  ParameterMap map = GetImageParameters(currentImageId);
  GeneralFilter* general = GeneralFilter::Instance();
  if (general && general->GetFilter()) general->GetFilter()->StripParametersForMode(map);
  // The service callback, when set, takes precedence over the saved setting.
  const int newLayer = services.outputOnNewLayer ? services.outputOnNewLayer()
                                                 : ReadIntSetting(QSettings(), SharedSettings::kOutputOnNewLayer);
  // Replaces any value the image's own settings carry under this code.
  map.insert(Code::NLnl, newLayer);
  return EncodeParameterBlock(map);
}

void RemoteHostAdapter::OnGetParameters(msgBase* msg) {
  const msgGetParameters request = msg->As<msgGetParameters>();
  msgGetParametersResponse reply;
  reply.SetStatus(-1);
  try {
    IPCMemoryBuffer buffer(serverName.toStdString(), true);
    buffer.Open(request.BufferName());
    const std::vector<uint8_t> block = CurrentParameterBlock();
    // The block may have grown since its size was announced: never write
    // past what the plug-in made.
    if (block.size() <= size_t(std::max(buffer.Size(), 0)) && buffer.Data()) {
      // An empty vector may have a null data pointer, which memcpy must not be given even for zero
      // bytes.
      if (!block.empty()) std::memcpy(buffer.Data(), block.data(), block.size());
      reply.SetStatus(0);
    } else {
      Log(QStringLiteral("parameter block larger than its buffer"));
    }
    buffer.Close();
  } catch (const std::exception& e) {
    Log(QStringLiteral("parameters not delivered: %1").arg(QString::fromUtf8(e.what())));
  }
  SendResponse(reply);
}

void RemoteHostAdapter::OnGetParametersSize(msgBase*) {
  msgGetParametersSizeResponse reply;
  try {
    // The whole block is built just to measure it, then discarded; OnGetParameters builds it
    // again.
    reply.SetBlockSize(int32_t(CurrentParameterBlock().size()));
  } catch (const std::exception& e) {
    Log(QStringLiteral("parameter size not known: %1").arg(QString::fromUtf8(e.what())));
    reply.SetBlockSize(0);
  }
  SendResponse(reply);
}
