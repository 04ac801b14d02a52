// The adapter's model: the table of opened files, the answers taken from it,
// the parent application and the display correction. Pixel services are in
// standalone_pixels.cpp, selection and thumbnails in standalone_loading.cpp.
#include "host/standalone/standalone_host_adapter.h"

#include <QSettings>
#include <atomic>

#include "filter/general_filter.h"
#include "host/standalone/display_color.h"
#include "image/random_generator.h"
#include "imageio/image_io.h"
#include "params/settings_keys.h"

StandaloneHostAdapter::StandaloneHostAdapter(ParentProcessSource parentSource) : IHostAdapter(nullptr) {
  connect(&pyramid, &ImagePyramid::PyramidCompleted, this, &StandaloneHostAdapter::PyramidCompleted);
  if (parentSource) {
    const ParentHost parent = DetectParentHost(parentSource());
    hostKind = parent.hostKind;
    hostNameAndVersion = parent.hostNameAndVersion;
  }
}

StandaloneHostAdapter::~StandaloneHostAdapter() {
  // A level job still running would write into levels about to go.
  pyramid.Clear();
}

std::shared_ptr<KWImageBuffer> StandaloneHostAdapter::CurrentBuffer() const {
  return std::atomic_load(&currentBuffer);
}

int StandaloneHostAdapter::GetBytesPerChannel() {
  const std::shared_ptr<KWImageBuffer> buffer = CurrentBuffer();
  // Callers ask only with an image selected; 8-bit is the harmless answer.
  return buffer ? buffer->bytesPerSample : 1;
}

Rect StandaloneHostAdapter::GetImageBounds() {
  const std::shared_ptr<KWImageBuffer> buffer = CurrentBuffer();
  return buffer ? buffer->rect : Rect();
}

Rect StandaloneHostAdapter::GetFilterRect() { return GetImageBounds(); }

Rect StandaloneHostAdapter::GetMaskBounds() { return GetImageBounds(); }

QString StandaloneHostAdapter::GetImageTitle() { return imageIO ? imageIO->fileName : QString(); }

void StandaloneHostAdapter::SetImageParameters(int id, const ParameterMap& parameters) {
  const auto it = images.find(id);
  if (it != images.end()) it->parameters = parameters;
}

ParameterMap StandaloneHostAdapter::GetImageParameters(int id) {
  const auto it = images.constFind(id);
  if (it != images.constEnd()) return it->parameters;
  if (GeneralFilter* general = GeneralFilter::Instance()) return general->CurrentParameters();
  return ImageEntry().parameters;
}

QString StandaloneHostAdapter::GetImageFilePath(int id) { return images.value(id).path; }

int StandaloneHostAdapter::GetImageSeed(int id) { return images.value(id).seed; }

void StandaloneHostAdapter::AddFiles(QStringList paths) {
  // Seeded from the clock in seconds: files added within one second get the
  // same first seed.
  RandomGenerator generator;
  QList<int> added;
  for (QString& path : paths) {
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    bool known = false;
    for (const ImageEntry& entry : images) {
      if (entry.path == path) {
        known = true;
        break;
      }
    }
    if (known) continue;
    ImageEntry entry;
    entry.path = path;
    entry.parameters = ParameterMap();
    entry.seed = generator.NextInt(0x7fffffff);
    images.insert(nextImageId, entry);
    added.append(nextImageId);
    ++nextImageId;
  }
  emit FilesAdded(added);
}

void StandaloneHostAdapter::RemoveImages(QList<int> ids) {
  QList<int> removed;
  for (int id : ids)
    if (images.remove(id) > 0) removed.append(id);
  if (!removed.isEmpty()) emit FilesRemoved(removed);
  if (images.isEmpty()) {
    currentImageId = -1;
    // With no image left, no read may still serve the last one's pixels.
    DropCurrentImage();
  }
}

void StandaloneHostAdapter::DropCurrentImage() {
  DestroyImagePyramid();
  currentImage8.reset();
  std::atomic_store(&eightBitCopy, std::shared_ptr<const EightBitCopy>());
  imageIO.reset();
  std::atomic_store(&currentBuffer, std::shared_ptr<KWImageBuffer>());
}

void StandaloneHostAdapter::onOK() {
  // The external editor's OK renders every image over its file; a user's
  // own start saves through the window instead.
  if (GetHostKind() != IHostAdapter::Standalone) emit RenderFiles(GetImageIDs());
}

void StandaloneHostAdapter::PyramidCompleted() { emit ImagePyramidDone(); }

void StandaloneHostAdapter::ColorCorrectForDisplay(Image<unsigned char>& image, Point,
                                                   unsigned char* argbOut) {
#ifdef DAUBERY_HAVE_DISPLAY_COLOR
  const QSettings settings;
  const bool forceSrgb = ReadBoolSetting(settings, SharedSettings::kForceSrgbDefaultColorSpace);
  QByteArray sourceProfile;
  if (imageIO && imageIO->iccProfileSize != 0 && imageIO->iccProfile)
    sourceProfile = QByteArray(reinterpret_cast<const char*>(imageIO->iccProfile.get()),
                               int(imageIO->iccProfileSize));
  if (!displayProfiles) displayProfiles = MakeSystemDisplayProfileProvider();
  if (displayProfiles) {
    CorrectForDisplay(image, sourceProfile, forceSrgb, *displayProfiles, argbOut);
    return;
  }
  // No provider at all: the display counts as sRGB.
  class NoDisplayProfile final : public DisplayProfileProvider {
   public:
    QByteArray DisplayProfile() override { return QByteArray(); }
  } none;
  CorrectForDisplay(image, sourceProfile, forceSrgb, none, argbOut);
#else
  (void)image;
  (void)argbOut;
#endif
}
