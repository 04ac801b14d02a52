// Render pipelines as the filter sees them: one per channel depth, owning
// its stage list and the pipeline data its stages share.
//
// Only what the filter needs so far; the stage machinery fills this in.
// Header only, no Qt.
#pragma once

#include <memory>
#include <vector>

class Filter;

// Base of every stage; owns nothing itself.
template <typename T>
class RenderStage {
 public:
  virtual ~RenderStage() = default;
};

// Root of the data a pipeline, its stages and their tasks share. Tasks hold
// it by shared pointer, so it outlives a filter destroyed mid-render.
template <typename T>
class SharedPipelineData {
 public:
  virtual ~SharedPipelineData() = default;
};

template <typename T>
class RenderPipeline {
 public:
  using StageList = std::vector<std::shared_ptr<RenderStage<T>>>;

  explicit RenderPipeline(Filter* owner) : filter_(owner) {}
  virtual ~RenderPipeline() = default;

  // Each pipeline belongs to one filter and points back at it.
  RenderPipeline(const RenderPipeline&) = delete;
  RenderPipeline& operator=(const RenderPipeline&) = delete;

  Filter* GetFilter() const { return filter_; }
  StageList& Stages() { return stages_; }
  const StageList& Stages() const { return stages_; }

 protected:
  StageList stages_;
  Filter* filter_;  // not owned
};

template <typename T>
class DauberyRenderPipeline : public RenderPipeline<T> {
 public:
  // Members go before the base part: the data is released before the stages.
  explicit DauberyRenderPipeline(Filter* owner) : RenderPipeline<T>(owner) {}

  const std::shared_ptr<SharedPipelineData<T>>& PipelineData() const { return data_; }
  void SetPipelineData(std::shared_ptr<SharedPipelineData<T>> data) { data_ = std::move(data); }
  // The medium the stage list was built for; 0 before the first build.
  int BuiltMedium() const { return builtMedium_; }
  void SetBuiltMedium(int medium) { builtMedium_ = medium; }

 private:
  std::shared_ptr<SharedPipelineData<T>> data_;
  int builtMedium_ = 0;
};
