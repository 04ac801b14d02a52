// Shared pieces of the stand-alone adapter tests: the application object
// and a private settings store (set up once), a notifier that records the
// messages, and small image files written by the tests themselves.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <array>
#include <vector>

#include "host/host_adapter.h"
#include "host/standalone/notifier.h"

// Records every message instead of showing it; installed for its lifetime.
class RecordingNotifier final : public UserNotifier {
 public:
  RecordingNotifier() { SetNotifier(this); }
  ~RecordingNotifier() override { SetNotifier(nullptr); }
  void Warn(const QString& title, const QString& text) override { warnings.append({title, text}); }
  void ShowErrorList(const QString& text) override { errorLists.append(text); }

  QList<QPair<QString, QString>> warnings;
  QStringList errorLists;
};

// Appends the ID lists of FilesAdded, FilesRemoved and RenderFiles.
void RecordIdSignals(IHostAdapter& host, QList<QList<int>>& added, QList<QList<int>>& removed,
                     QList<QList<int>>& render);

// A TIFF of one colour: file samples of `bits` (8 or 16), `color` holding
// `channels` (3 or 4) values.
bool WriteUniformTiff(const QString& path, int width, int height, int bits, int channels,
                      const std::array<uint32_t, 4>& color);
// A TIFF with the file samples given, interleaved row after row.
bool WriteTiff(const QString& path, int width, int height, int bits, int channels,
               const std::vector<uint32_t>& samples);
// A small TIFF whose header claims more pixels than may be allocated.
bool WriteOversizedTiff(const QString& path);
