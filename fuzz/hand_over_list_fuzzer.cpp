// Feeds arbitrary bytes to the reader of the single-instance hand-over list:
// whatever another process left in the segment is outside input. Every name
// it keeps must be acceptable, and the kept list must survive a write and a
// read unchanged, since a later start re-writes what it read. The corpus,
// fuzz/corpus/hand_over_list, holds lists like the tests' cases: plain,
// empty, rejected and non-ASCII names, a lone surrogate, a truncated entry
// and the largest count.
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QStringList>

#include "app/single_instance.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  const QStringList names = ReadHandOverList(bytes, qint64(size));
  for (const QString& name : names)
    if (!IsHandOverName(name)) std::abort();
  const QByteArray again = WriteHandOverList(names);
  if (ReadHandOverList(again.constData(), again.size()) != names) std::abort();
  return 0;
}
