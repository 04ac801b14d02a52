// The photo upload's body assembled in memory from a rendered file on disk,
// 1 MiB and 20 MiB (a large JPEG): the bytes per second show whether the copy
// of the file into the body stays linear. The file lies in a temporary
// folder, written once outside the timing.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "share/qt_flickr_private.h"

namespace {

void BM_UploadBody(benchmark::State& state) {
  const qint64 bytes = state.range(0) << 20;
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Harbour at dusk.jpg"));
  {
    QByteArray data(static_cast<int>(bytes), '\0');
    QRandomGenerator generator(7u);
    generator.fillRange(reinterpret_cast<quint32*>(data.data()), static_cast<qsizetype>(bytes / 4));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != bytes) {
      state.SkipWithError("cannot write the photo");
      return;
    }
  }
  QtfPhotoFile photo;
  photo.path = path;
  photo.args.insert(QStringLiteral("title"), QStringLiteral("Harbour at dusk"));
  photo.args.insert(QStringLiteral("tags"), QStringLiteral(" \"Daubery\""));
  photo.args.insert(QStringLiteral("is_public"), QStringLiteral("1"));
  const QtfParameters params =
      UploadParameters(photo, QStringLiteral("0123456789abcdef0123456789abcdef"), QStringLiteral("72157-ab"));
  QRandomGenerator boundaries(11u);
  for (auto _ : state) {
    const QByteArray body =
        BuildUploadBody(params, QStringLiteral("fedcba9876543210"), path, DrawBoundary(boundaries));
    benchmark::DoNotOptimize(body.constData());
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_UploadBody)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
