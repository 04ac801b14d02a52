// Render pipelines: one per channel depth, owning the stage list of the
// medium named by FiMO and the one data object those stages share.
//
// Sits between filter/ and render/stages/: it knows the stage and data bases
// and the medium table (filled by an explicit registration call), never a
// concrete medium. The filter is seen only through RenderedFilter, so this
// library does not link the filter (which links it, to hold the pipelines).
// Nothing here is locked: one thread drives a pipeline at a time, and only
// while none of its tasks runs.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "image/rect.h"
#include "params/parameter_map.h"
#include "render/pipeline/render_context.h"
#include "render/pipeline/render_scratch.h"
#include "render/pipeline/render_stage.h"

class RenderedFilter;

// Root of the data a pipeline's stages and tasks share. Tasks may hold it by
// shared pointer, so it can outlive the filter.
template <typename T>
class SharedPipelineData {
 public:
  virtual ~SharedPipelineData() = default;
};

template <typename T>
using StageList = std::vector<std::shared_ptr<RenderStage<T>>>;

template <typename T>
class RenderPipeline {
 public:
  explicit RenderPipeline(RenderedFilter* owner) : filter_(owner) {}
  virtual ~RenderPipeline() = default;
  // Each pipeline belongs to one filter and points back at it.
  RenderPipeline(const RenderPipeline&) = delete;
  RenderPipeline& operator=(const RenderPipeline&) = delete;

  virtual void BuildStages(const ParameterMap& params) { (void)params; }
  virtual void Reset(bool dropData) { (void)dropData; }
  // Square tiles of side 1000, bottom row first; params is not read.
  virtual std::vector<Rect> SplitIntoTiles(const Rect& area, const ParameterMap& params);
  // Callers iterate over a copy: a rebuild must not pull stages from under them.
  StageList<T> GetStages() const { return stages_; }

  RenderedFilter* GetFilter() const { return filter_; }
  StageList<T>& Stages() { return stages_; }
  const StageList<T>& Stages() const { return stages_; }
  // Block and input memory of the full render; kept until the pipeline goes.
  RenderScratch& Scratch() { return scratch_; }

 protected:
  StageList<T> stages_;
  RenderedFilter* filter_;  // not owned
  RenderScratch scratch_;
};

template <typename T>
class DauberyRenderPipeline : public RenderPipeline<T> {
 public:
  explicit DauberyRenderPipeline(RenderedFilter* owner) : RenderPipeline<T>(owner) {}
  ~DauberyRenderPipeline() override;

  // Keeps stages and data while FiMO names the medium already built; reads
  // "Disable Canvas" on every call.
  void BuildStages(const ParameterMap& params) override;
  void Reset(bool dropData) override;
  // Tiles sized from physical memory and "Favor Speed Factor".
  std::vector<Rect> SplitIntoTiles(const Rect& area, const ParameterMap& params) override;

  const std::shared_ptr<SharedPipelineData<T>>& PipelineData() const { return data_; }
  void SetPipelineData(std::shared_ptr<SharedPipelineData<T>> data) { data_ = std::move(data); }
  // The medium the stage list was built for; 0 when none.
  int BuiltMedium() const { return builtMedium_; }
  void SetBuiltMedium(int medium) { builtMedium_ = medium; }

 private:
  std::shared_ptr<SharedPipelineData<T>> data_;
  int builtMedium_ = 0;
};

// ---- Medium table ---------------------------------------------------------
// One row per medium code: how to make its data object and its three stages
// (set-up, masking, render). Rows come from explicit Register calls, never
// static initialisers, which linking static libraries would drop.
template <typename T>
struct MediumRow {
  int code = 0;
  // The largest scale (document over rendered pixels) at which the medium's
  // marks still lay their full-size tone; a thumbnail reduced further is
  // rendered larger and reduced. 0: any scale.
  double finestFaithfulScale = 0.0;
  std::shared_ptr<SharedPipelineData<T>> (*createData)() = nullptr;
  StageList<T> (*createStages)(DauberyRenderPipeline<T>* pipeline) = nullptr;
};

template <typename T>
class MediumTable {
 public:
  // Replaces a row of the same code.
  static void Register(const MediumRow<T>& row);
  static void Unregister(int code);
  // False when the code has no row.
  static bool Find(int code, MediumRow<T>* row);
};

template <typename T, class Data, template <class> class Setup, template <class> class Masking,
          template <class> class Render>
MediumRow<T> MakeMediumRow(int code) {
  MediumRow<T> row;
  row.code = code;
  row.createData = []() -> std::shared_ptr<SharedPipelineData<T>> { return std::make_shared<Data>(); };
  row.createStages = [](DauberyRenderPipeline<T>* pipeline) {
    StageList<T> stages;
    stages.reserve(3);
    stages.push_back(std::make_shared<Setup<T>>(pipeline));
    stages.push_back(std::make_shared<Masking<T>>(pipeline));
    stages.push_back(std::make_shared<Render<T>>(pipeline));
    return stages;
  };
  return row;
}

// ---- Tile sizing ----------------------------------------------------------
// Tile side for the final render: sqrt(memory x unit area x share), rounded up
// to a multiple of 16, at least 512; single precision throughout.
int ComputeTileSize(float speedFactor, int referenceSide, int referenceMegabytes,
                    float memoryShareMin, float memoryShareMax);
int ComputeTileSize(float speedFactor, int referenceSide, int referenceMegabytes,
                    float memoryShareMin, float memoryShareMax, uint64_t physicalMemory);

// Total physical memory in bytes; tests replace the query (nullptr restores
// the system's).
using PhysicalMemoryQuery = uint64_t (*)();
void SetPhysicalMemoryQuery(PhysicalMemoryQuery query);
uint64_t PhysicalMemoryBytes();

extern template class RenderPipeline<unsigned char>;
extern template class RenderPipeline<unsigned short>;
extern template class DauberyRenderPipeline<unsigned char>;
extern template class DauberyRenderPipeline<unsigned short>;
extern template class MediumTable<unsigned char>;
extern template class MediumTable<unsigned short>;
