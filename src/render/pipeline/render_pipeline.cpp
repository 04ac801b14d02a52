/*
 * Decides what a render is made of: the stages and shared data for the medium code in the
 * parameters, and the tiles the output is cut into. MediumTable holds the factories for each
 * channel depth behind a mutex, and DauberyRenderPipeline::BuildStages looks its medium up there,
 * so Register has to come before the first build. That class sizes its tiles from physical memory
 * and a speed setting, while the base RenderPipeline uses a fixed side.
 */
#include "render/pipeline/render_pipeline.h"

#include <QSettings>
#include <atomic>
#include <cmath>
#include <mutex>
#include <unistd.h>

#include "params/four_char_code.h"
#include "params/settings_keys.h"
#include "render/pipeline/pipeline_data.h"
#include "render/pipeline/rendered_filter.h"

namespace {

const QLatin1String kDisableCanvasKey("Disable Canvas");
constexpr int kBaseTileSide = 1000;

// sysconf reports failure as -1; the 0 returned then makes ComputeTileSize settle on its minimum
// side.
uint64_t SystemPhysicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return uint64_t(pages) * uint64_t(pageSize);
}

std::atomic<PhysicalMemoryQuery> physicalMemoryQuery{nullptr};

// "Disable Canvas" of the filter's own sub-group. The name comes from the
// pipeline's filter, which is the one filter class whose name the
// process-wide front object would give.
bool CanvasDisabled(const RenderedFilter* filter) {
  QSettings settings;
  settings.beginGroup(SettingsKeys::kFilterDialogGroup);
  settings.beginGroup(filter ? filter->GetName() : QString(SettingsKeys::kFilterSubGroup));
  const bool disabled = settings.value(kDisableCanvasKey, false).toBool();
  settings.endGroup();
  settings.endGroup();
  return disabled;
}

template <typename T>
struct Rows {
  std::mutex lock;
  std::vector<MediumRow<T>> rows;
};

// The local static is built on first use, so registration does not depend on the order of static
// initialisation. Each T has its own table and lock.
template <typename T>
Rows<T>& TableRows() {
  static Rows<T> rows;
  return rows;
}

}  // namespace

// ---- Medium table ---------------------------------------------------------

template <typename T>
void MediumTable<T>::Register(const MediumRow<T>& row) {
  Rows<T>& table = TableRows<T>();
  std::lock_guard<std::mutex> guard(table.lock);
  for (MediumRow<T>& existing : table.rows)
    if (existing.code == row.code) {
      existing = row;
      return;
    }
  table.rows.push_back(row);
}

template <typename T>
void MediumTable<T>::Unregister(int code) {
  Rows<T>& table = TableRows<T>();
  std::lock_guard<std::mutex> guard(table.lock);
  for (auto it = table.rows.begin(); it != table.rows.end(); ++it)
    if (it->code == code) {
      // Erasing invalidates the iterator, so the loop has to end here; Register keeps codes
      // unique, so no second match can follow.
      table.rows.erase(it);
      return;
    }
}

template <typename T>
bool MediumTable<T>::Find(int code, MediumRow<T>* row) {
  Rows<T>& table = TableRows<T>();
  std::lock_guard<std::mutex> guard(table.lock);
  for (const MediumRow<T>& existing : table.rows)
    if (existing.code == code) {
      // The row is copied under the lock, so the caller can use it after the table changes. A null
      // row only asks whether the code exists.
      if (row) *row = existing;
      return true;
    }
  return false;
}

// ---- Pipelines ------------------------------------------------------------

template <typename T>
std::vector<Rect> RenderPipeline<T>::SplitIntoTiles(const Rect& area, const ParameterMap&) {
  return area.SplitIntoTiles(kBaseTileSide);
}

template <typename T>
DauberyRenderPipeline<T>::~DauberyRenderPipeline() {
  data_.reset();  // the data goes before the stages
}

template <typename T>
void DauberyRenderPipeline<T>::BuildStages(const ParameterMap& params) {
  const int code = GetIntParameter(params, Code::FiMO);
  // Testing data_ as well forces a rebuild after Reset(true), even for the same code.
  if (!data_ || code != builtMedium_) {
    MediumRow<T> row;
    if (MediumTable<T>::Find(code, &row)) {
      // Everything is made before anything is replaced: a failure half-way
      // leaves the previous build, and the next call builds all three again.
      std::shared_ptr<SharedPipelineData<T>> data = row.createData();
      StageList<T> stages = row.createStages(this);
      data_ = std::move(data);
      this->stages_ = std::move(stages);
    } else {
      // An unlisted code keeps the data object it finds.
      this->stages_.clear();
    }
    // Recorded for unlisted codes too: while a data object exists, a row registered later for this
    // code is not looked up until the code changes or the data is dropped.
    builtMedium_ = code;
  }
  // Without a data object there is no flag to set.
  if (auto* data = dynamic_cast<DauberyPipelineData<T>*>(data_.get()))
    data->canvasEnabled = !CanvasDisabled(this->filter_);
}

template <typename T>
void DauberyRenderPipeline<T>::Reset(bool dropData) {
  if (!dropData) return;
  // The stages stay in place until the next BuildStages, which rebuilds because data_ is null.
  data_.reset();
  builtMedium_ = 0;
}

template <typename T>
std::vector<Rect> DauberyRenderPipeline<T>::SplitIntoTiles(const Rect& area, const ParameterMap&) {
  int favorSpeed = 50;
  {
    QSettings settings;
    const QVariant value = settings.value(SettingsKeys::kFavorSpeedFactor, 50);
    bool ok = false;
    favorSpeed = value.toInt(&ok);
    // A missing key gives 50, but a value that is not a number gives 0 and so the smallest memory
    // share.
    if (!ok) favorSpeed = 0;
  }
  const float speedFactor = float(favorSpeed) * 0.01f;
  return area.SplitIntoTiles(ComputeTileSize(speedFactor, 2000, 400, 0.1f, 0.3f));
}

// ---- Tile sizing ----------------------------------------------------------

void SetPhysicalMemoryQuery(PhysicalMemoryQuery query) {
  physicalMemoryQuery.store(query, std::memory_order_release);
}

uint64_t PhysicalMemoryBytes() {
  const PhysicalMemoryQuery query = physicalMemoryQuery.load(std::memory_order_acquire);
  return query ? query() : SystemPhysicalMemory();
}

int ComputeTileSize(float speedFactor, int referenceSide, int referenceMegabytes,
                    float memoryShareMin, float memoryShareMax) {
  return ComputeTileSize(speedFactor, referenceSide, referenceMegabytes, memoryShareMin,
                         memoryShareMax, PhysicalMemoryBytes());
}

// With 8 GiB, speed factor 0.5, side 2000, 400 MB and shares 0.1 to 0.3, the share is 0.2 and the
// product about 16384000; the root 4047.7 is cut to 4047 and rounded up to 4048.
int ComputeTileSize(float speedFactor, int referenceSide, int referenceMegabytes,
                    float memoryShareMin, float memoryShareMax, uint64_t physicalMemory) {
  constexpr int kMinimumSide = 512;
  const float memory = float(physicalMemory);
  const float unitArea = float(referenceSide * referenceSide) / float(referenceMegabytes * 1048576.0);
  const float share = memoryShareMin + speedFactor * (memoryShareMax - memoryShareMin);
  const float product = memory * unitArea * share;
  // NaN fails both tests below as well.
  if (!(product >= 0.0f)) return kMinimumSide;
  const float root = std::sqrt(product);
  // Converting a float outside int's range is undefined, so the test comes before the cast. The
  // largest float that passes, 2147483520, still leaves room for adding 15.
  if (!(root < 2147483648.0f)) return kMinimumSide;
  int side = int(root);
  side = (side + 15) / 16 * 16;
  return side <= kMinimumSide ? kMinimumSide : side;
}

// The member definitions live in this file, so another channel type needs its own instantiations
// here.
template class RenderPipeline<unsigned char>;
template class RenderPipeline<unsigned short>;
template class DauberyRenderPipeline<unsigned char>;
template class DauberyRenderPipeline<unsigned short>;
template class MediumTable<unsigned char>;
template class MediumTable<unsigned short>;
