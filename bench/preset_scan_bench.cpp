// The preset catalogue's folder work on 100, 1,000 and 5,000 generated
// presets (copies of the factory presets in 20 category folders and a
// "Recently Used" folder): the folder scan that reads every header (it runs
// on the GUI thread when there is no manifest), the background check of a
// catalogue against the same tree (on its own thread), and `find -name
// '*.f1s'` over the tree as the baseline of listing and stat alone; and the
// catalogue's start, from the tree's manifest and by the scan.
//
// The tree is written once per size; every run reads it from a warm cache.
// On a shared machine the figures are indicative only.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <memory>

#include "presets/store/manifest_check.h"
#include "presets/store/manifest_file.h"
#include "presets/store/preset_folder_scan.h"
#include "presets/store/settings_manager.h"

namespace {

constexpr int kCategoryFolders = 20;
// One preset in this many goes to "Recently Used".
constexpr int kRecentEvery = 10;

struct PresetTree {
  QTemporaryDir dir;
  QString folder;
  ManifestCheckSnapshot snapshot;
  QString manifest;
  QString error;
};

// How the catalogue files what it read.
void Register(SettingsManager& catalogue, const ScannedPreset& p, QStringList& keyOrder) {
  keyOrder.append(p.key);
  if (p.headerRead)
    catalogue.RegisterEntry(p.category, p.name, p.relativePath, p.description, p.isUser, p.recent,
                            p.filterMode);
}

QStringList FactoryPresetFiles() {
  QStringList files;
  QDirIterator it(QStringLiteral(DAUBERY_FACTORY_PRESETS), {QStringLiteral("*.f1s")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) files.append(it.next());
  files.sort();
  return files;
}

std::unique_ptr<PresetTree> MakeTree(int count) {
  auto tree = std::make_unique<PresetTree>();
  tree->folder = tree->dir.filePath(QStringLiteral("Daubery"));
  const QStringList templates = FactoryPresetFiles();
  if (templates.isEmpty()) {
    tree->error = QStringLiteral("no factory presets in " DAUBERY_FACTORY_PRESETS);
    return tree;
  }
  for (int i = 0; i < count; ++i) {
    const QString sub = i % kRecentEvery == 0 ? QStringLiteral("Recently Used")
                                              : QStringLiteral("Category %1").arg(i % kCategoryFolders);
    const QString target = QStringLiteral("%1/%2/Preset %3.f1s").arg(tree->folder, sub).arg(i, 5, 10, QLatin1Char('0'));
    if (!QDir().mkpath(tree->folder + QLatin1Char('/') + sub) ||
        !QFile::copy(templates.at(i % templates.size()), target)) {
      tree->error = QStringLiteral("cannot write ") + target;
      return tree;
    }
  }
  tree->snapshot.userFolder = tree->folder;
  for (const ScannedPreset& p : ScanPresetTree(tree->folder, true)) {
    if (p.headerRead) tree->snapshot.entries.append({p.key, tree->folder + p.relativePath, !p.recent, p.recent});
  }
  if (tree->snapshot.entries.size() != count) tree->error = QStringLiteral("the scan missed presets");
  // The manifest the catalogue would write for this tree.
  SettingsManager catalogue(SettingsManager::Start::kEmpty);
  QStringList keyOrder;
  for (const ScannedPreset& p : ScanPresetTree(tree->folder, true)) Register(catalogue, p, keyOrder);
  tree->manifest = tree->dir.filePath(QStringLiteral("manifest.xml"));
  if (!WriteManifestFile(tree->manifest, QStringLiteral("en-us"), keyOrder, catalogue.Catalogue()))
    tree->error = QStringLiteral("cannot write the manifest");
  return tree;
}

const PresetTree& Tree(int count) {
  static std::map<int, std::unique_ptr<PresetTree>> trees;
  auto& tree = trees[count];
  if (!tree) tree = MakeTree(count);
  return *tree;
}

// The tree of count presets; null, with the benchmark skipped, when it could
// not be made.
const PresetTree* TreeOrSkip(benchmark::State& state, int count) {
  const PresetTree& tree = Tree(count);
  if (tree.error.isEmpty()) return &tree;
  state.SkipWithError(tree.error.toUtf8().constData());
  return nullptr;
}

void BM_FolderScan(benchmark::State& state) {
  const int count = int(state.range(0));
  const PresetTree* made = TreeOrSkip(state, count);
  if (!made) return;
  const PresetTree& tree = *made;
  for (auto _ : state) {
    const QVector<ScannedPreset> found = ScanPresetTree(tree.folder, true);
    if (found.size() != count) state.SkipWithError("the scan missed presets");
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["presets"] = count;
}

// The catalogue's start on the GUI thread without a manifest: the scan,
// each preset filed.
void BM_CatalogueStartByScan(benchmark::State& state) {
  const int count = int(state.range(0));
  const PresetTree* made = TreeOrSkip(state, count);
  if (!made) return;
  const PresetTree& tree = *made;
  for (auto _ : state) {
    SettingsManager catalogue(SettingsManager::Start::kEmpty);
    QStringList keyOrder;
    for (const ScannedPreset& p : ScanPresetTree(tree.folder, true)) Register(catalogue, p, keyOrder);
    if (catalogue.Catalogue().size() != count) state.SkipWithError("the scan missed presets");
  }
  state.counters["presets"] = count;
}

// The same start from the manifest.
void BM_CatalogueStartFromManifest(benchmark::State& state) {
  const int count = int(state.range(0));
  const PresetTree* made = TreeOrSkip(state, count);
  if (!made) return;
  const PresetTree& tree = *made;
  for (auto _ : state) {
    SettingsManager catalogue(SettingsManager::Start::kEmpty);
    QStringList keyOrder;
    const ManifestReading reading = ReadManifestFile(tree.manifest, QStringLiteral("en-us"));
    for (const ManifestEntry& e : reading.entries)
      keyOrder.append(catalogue.RegisterEntry(e.category, e.name, e.path, e.description, e.user,
                                              e.recent, e.filterMode));
    if (!reading.usable || catalogue.Catalogue().size() != count)
      state.SkipWithError("the manifest missed presets");
  }
  state.counters["presets"] = count;
}

void BM_CheckThread(benchmark::State& state) {
  const int count = int(state.range(0));
  const PresetTree* made = TreeOrSkip(state, count);
  if (!made) return;
  const PresetTree& tree = *made;
  for (auto _ : state) {
    VerifyManifestThread check(tree.snapshot);
    QElapsedTimer wall;
    wall.start();
    check.start();
    if (!check.wait(60000)) {
      state.SkipWithError("the check did not end");
      break;
    }
    state.SetIterationTime(double(wall.nsecsElapsed()) / 1e9);
    const ManifestCheckFindings& findings = check.Findings();
    if (findings.stale || findings.importsFound) state.SkipWithError("the check found a difference");
  }
  state.counters["presets"] = count;
}

void BM_FindBaseline(benchmark::State& state) {
  const int count = int(state.range(0));
  const PresetTree* made = TreeOrSkip(state, count);
  if (!made) return;
  const PresetTree& tree = *made;
  for (auto _ : state) {
    QProcess find;
    find.start(QStringLiteral("find"), {tree.folder, QStringLiteral("-name"), QStringLiteral("*.f1s")});
    if (!find.waitForFinished(60000) || find.exitCode() != 0) {
      state.SkipWithError("find failed");
      break;
    }
    const int lines = find.readAllStandardOutput().count('\n');
    if (lines != count) state.SkipWithError("find missed presets");
  }
  state.counters["presets"] = count;
}

}  // namespace

BENCHMARK(BM_FolderScan)->Arg(100)->Arg(1000)->Arg(5000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatalogueStartByScan)->Arg(100)->Arg(1000)->Arg(5000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatalogueStartFromManifest)->Arg(100)->Arg(1000)->Arg(5000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckThread)->Arg(100)->Arg(1000)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindBaseline)->Arg(100)->Arg(1000)->Arg(5000)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
