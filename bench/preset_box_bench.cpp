// The preset boxes of the effect window's sixteen groups (ten mask effects,
// pen, colours, tone, canvas, vignette, lighting) over the shipped group
// presets of the build's data folder, offscreen, each box over stand-in
// controls of the keys its default preset stores:
// - RebuildPresetMenu of the Lighting box, and of all sixteen boxes in turn;
// - RebuildPresetMenu of a Colors box whose user folder holds 200 presets
//   (one in five in one of four categories);
// - the boxes' share of a whole-effect preset load, over each shipped
//   whole-effect preset in turn: every box parses its reference from the
//   preset and rebuilds its menus (SetValueWithKey), then checks itself
//   against its group preset (VerifyPreset), all sixteen shown: the upper
//   bound, since the window's hidden boxes skip the check;
// - the same load in the real effect window (offscreen, fakes for the
//   preview, browser and thumbnails), GeneralFilter::LoadSetting timed with
//   the boxes wired as the window wires them and with them cut off: the
//   difference is the boxes' share. Goal: under 20 ms per preset from a
//   warm cache.
//
// Settings and user presets go to a temporary folder. Not run by ctest; on a
// shared machine the figures are indicative.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>
#include <QDir>
#include <QDirIterator>
#include <QMenu>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench_support.h"
#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "params/filter_parameter_table.h"
#include "params/four_char_code.h"
#include "params/ui_language.h"
#include "presets/preset_file.h"
#include "presets/preset_ref.h"
#include "services/settings_sandbox.h"
#include "ui/controls/parameter_control.h"
#include "ui/presets/preset_groupbox.h"
#include "ui/window/effect/daubery_dialog.h"
#include "media/media_registry.h"
#include "window/window_fakes.h"
#include "window/window_test_application.h"

namespace {

using namespace Code;

constexpr int kUserPresets = 200;

// Holds the keys of one group; shows nothing.
class KeysControl : public ParameterControl {
 public:
  explicit KeysControl(const QVector<int>& keys) : ParameterControl(keys.value(0)), keys_(keys) {}
  QVector<int> Keys() override { return keys_; }
  void SetValueWithKey(int, QVariant) override {}

 private:
  QVector<int> keys_;
};

struct Group {
  QString name;
  int key;
};

// The sixteen groups by their factory folders.
std::vector<Group> Groups(const QString& dataFolder) {
  std::vector<Group> groups;
  const struct {
    const char* name;
    int key;
  } fixed[] = {{"Stylize-Pen", BEpe}, {"Colors", PRco},   {"Tone", PRto},
               {"Canvas", PRca},      {"Vignette", PRvi}, {"Lighting", PRli}};
  for (const QString& folder : QDir(dataFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (folder.endsWith(QLatin1String("-LayerEffect"))) groups.push_back({folder, BEse});
  }
  for (const auto& f : fixed) groups.push_back({QLatin1String(f.name), f.key});
  return groups;
}

class Session {
 public:
  Session() {
    // The window shows one small picture.
    host_.SetHostKind(IHostAdapter::Standalone);
    host_.AddImage(Image<unsigned char>(PixelFormat::RGB(), Rect(0, 0, 24, 16)), InMemoryImageOptions());
    general_ = CreateGeneralFilter(&host_, 0);
    dataFolder_ = general_->GetDataFolder();
    for (const Group& group : Groups(dataFolder_)) boxes_.push_back(MakeBox(group));
    QDirIterator files(dataFolder_ + QStringLiteral("/Daubery"), {QStringLiteral("*.f1s")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
      ParameterMap preset = NewParameterMap();
      if (ReadPresetFile(files.next(), preset)) wholeEffects_.push_back(preset);
    }
  }
  ~Session() {
    boxes_.clear();
    crowded_.reset();
    DestroyGeneralFilter(general_);
  }

  const std::vector<std::unique_ptr<PresetGroupbox>>& Boxes() const { return boxes_; }
  const std::vector<ParameterMap>& WholeEffects() const { return wholeEffects_; }
  PresetGroupbox* Box(const QString& name) const {
    for (const auto& box : boxes_) {
      if (box->GroupName() == name) return box.get();
    }
    return nullptr;
  }

  // A Colors box whose user folder holds kUserPresets presets.
  PresetGroupbox* Crowded() {
    if (crowded_) return crowded_.get();
    const QString folder = general_->GetUserDataFolder() + QStringLiteral("/Colors");
    for (int i = 0; i < kUserPresets; ++i) {
      ParameterMap map = NewParameterMap();
      const QString name = QStringLiteral("Preset %1").arg(i, 3, 10, QLatin1Char('0'));
      const QString category = i % 5 == 0 ? QStringLiteral("Set %1").arg(i % 4) : QString();
      map.insert(SEls, QVariantMap{{UILanguage(), name}});
      map.insert(SElc, QVariantMap{{UILanguage(), category}});
      map.insert(SEld, QVariantMap{{UILanguage(), QStringLiteral("A generated preset")}});
      map.insert(CObb, i % 50);
      const QString file = category.isEmpty() ? name : category + QStringLiteral("__") + name;
      WritePresetFile(folder + QLatin1Char('/') + file + QStringLiteral(".f1s"), map,
                      QStringLiteral("Colors"));
    }
    crowded_ = MakeBox({QStringLiteral("Colors"), PRco});
    crowded_->SetValueWithKey(PRco, QStringLiteral("User: Preset 100"));
    return crowded_.get();
  }

 private:
  std::unique_ptr<PresetGroupbox> MakeBox(const Group& group) {
    auto box = std::make_unique<PresetGroupbox>(group.key, 0, nullptr, QString(), QString(),
                                                group.name, true, false);
    const QString text = FilterParameterTable::Instance().DefaultValue(group.key).toString();
    PresetRef ref;
    ref.FromText(group.name, text);
    ParameterMap stored;
    ReadPresetFile(ref.FilePath(), stored);
    QVector<int> keys;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
      if (it.key() != SEls && it.key() != SElc && it.key() != SEld && it.key() != SEna &&
          it.key() != SEca && it.key() != SEde)
        keys.append(it.key());
    }
    if (!keys.isEmpty()) box->AddControl(new KeysControl(keys), true);
    box->SetValueWithKey(group.key, text);
    box->show();
    return box;
  }

  InMemoryHostAdapter host_;
  IGeneralFilter* general_ = nullptr;
  QString dataFolder_;
  std::vector<std::unique_ptr<PresetGroupbox>> boxes_;
  std::unique_ptr<PresetGroupbox> crowded_;
  std::vector<ParameterMap> wholeEffects_;
};

Session* current = nullptr;

// What the event loop does after the slots: the old entries go.
void DeleteOldEntries() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

void BM_RebuildLightingMenu(benchmark::State& state) {
  PresetGroupbox* box = current->Box(QStringLiteral("Lighting"));
  if (box == nullptr) return state.SkipWithError("no Lighting presets");
  for (auto _ : state) {
    box->RebuildPresetMenu();
    DeleteOldEntries();
  }
  state.counters["entries"] = box->PresetMenu()->actions().size();
}
BENCHMARK(BM_RebuildLightingMenu)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_RebuildAllSixteenMenus(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& box : current->Boxes()) box->RebuildPresetMenu();
    DeleteOldEntries();
  }
  state.counters["boxes"] = double(current->Boxes().size());
}
BENCHMARK(BM_RebuildAllSixteenMenus)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_RebuildWith200UserPresets(benchmark::State& state) {
  PresetGroupbox* box = current->Crowded();
  for (auto _ : state) {
    box->RebuildPresetMenu();
    DeleteOldEntries();
  }
  state.counters["presets"] = kUserPresets;
}
BENCHMARK(BM_RebuildWith200UserPresets)->Unit(benchmark::kMillisecond)->Repetitions(5);

// Per whole-effect preset: what every box does when the window shows it.
void BM_BoxesShareOfAWholeEffectLoad(benchmark::State& state) {
  const std::vector<ParameterMap>& presets = current->WholeEffects();
  if (presets.empty()) return state.SkipWithError("no whole-effect presets");
  ParameterMap& parameters = GeneralFilter::Instance()->CurrentParameters();
  size_t next = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const ParameterMap& preset = presets[next++ % presets.size()];
    for (auto it = preset.cbegin(); it != preset.cend(); ++it) parameters.insert(it.key(), it.value());
    state.ResumeTiming();
    for (const auto& box : current->Boxes())
      box->SetValueWithKey(box->GroupKey(), parameters.value(box->GroupKey()));
    if (state.range(0) != 0) {
      for (const auto& box : current->Boxes()) box->VerifyPreset();
    }
    DeleteOldEntries();
  }
  state.counters["presets"] = double(presets.size());
}
BENCHMARK(BM_BoxesShareOfAWholeEffectLoad)->ArgName("verify")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5);

// The effect window as the program shows it, with the fakes of its seams.
class BenchDialog : public DauberyDialog {
 public:
  BenchDialog() {
    SetPreviewArea(&previewFake);
    SetPresetBrowser(&browserFake);
    SetThumbnails(&thumbnailsFake);
  }
  ~BenchDialog() override {
    hide();
    SetPreviewArea(nullptr);
    SetPresetBrowser(nullptr);
    SetThumbnails(nullptr);
  }
  using DauberyDialog::LoadNeutralSettings;

  FakePreviewArea previewFake;
  FakePresetBrowser browserFake;
  FakeThumbnails thumbnailsFake;
};

BenchDialog* window = nullptr;

// Arg 1: the boxes wired; 0: every box cut off from the window and the
// filter (run last: the cut stays).
void BM_WholeEffectLoadInTheWindow(benchmark::State& state) {
  const std::vector<ParameterMap>& presets = current->WholeEffects();
  if (presets.empty()) return state.SkipWithError("no whole-effect presets");
  GeneralFilter* general = GeneralFilter::Instance();
  if (state.range(0) == 0) {
    for (PresetGroupbox* box : window->findChildren<PresetGroupbox*>()) {
      QObject::disconnect(window, nullptr, box, nullptr);
      QObject::disconnect(general, nullptr, box, nullptr);
    }
  }
  size_t next = 0;
  for (auto _ : state) {
    general->LoadSetting(presets[next++ % presets.size()]);
    DeleteOldEntries();
  }
  state.counters["boxes"] = double(window->findChildren<PresetGroupbox*>().size());
}
BENCHMARK(BM_WholeEffectLoadInTheWindow)->ArgName("boxes")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The program's application object; the window's controls render
  // through the registered media.
  WindowTestApp();
  RegisterMedia();
  // User presets and settings in a temporary folder; the factory presets of
  // the build tree.
  SettingsSandbox sandbox;
  Session session;
  current = &session;
  auto dialog = std::make_unique<BenchDialog>();
  dialog->BuildUI();
  dialog->LoadNeutralSettings();
  dialog->show();
  window = dialog.get();
  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nbest of 5 (ms): ");
  for (const auto& [bench, ms] : reporter.times) std::printf("%s %.3f  ", bench.c_str(), ms);
  std::printf("\n");
  window = nullptr;
  dialog.reset();
  current = nullptr;
  return 0;
}
