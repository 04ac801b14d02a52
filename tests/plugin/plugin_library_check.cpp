// Loads the shared object the way a host does, in a process that links no
// Qt: both exports resolve, the description table names the entry, and the
// library unloads. Exit code 0 when all holds.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#include "plugin/host_api.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s library.so\n", argv[0]);
    return 2;
  }
  void *library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "dlopen: %s\n", dlerror());
    return 1;
  }
  auto entry = reinterpret_cast<DauberyEntryPointProc>(dlsym(library, DAUBERY_ENTRY_POINT_NAME));
  auto info = reinterpret_cast<DauberyPluginInfoProc>(dlsym(library, DAUBERY_PLUGIN_INFO_NAME));
  if (entry == nullptr || info == nullptr) {
    std::fprintf(stderr, "missing export\n");
    return 1;
  }
  size_t length = 0;
  const uint8_t *table = info(kDauberyInfoDescription, &length);
  const char kEntryName[] = "DauberyEntryPoint";
  bool named = false;
  for (size_t i = 0; table != nullptr && i + sizeof kEntryName <= length; ++i)
    named = named || std::memcmp(table + i, kEntryName, sizeof kEntryName) == 0;
  if (!named) {
    std::fprintf(stderr, "the description table does not name the entry\n");
    return 1;
  }
  // An about call touches nothing; an unknown record is refused.
  int16_t result = 0x55;
  entry(kDauberySelectorAbout, nullptr, nullptr, &result);
  DauberyFilterRecord record;
  std::memset(&record, 0, sizeof record);
  record.recordSize = 4;
  entry(kDauberySelectorPrepare, &record, nullptr, &result);
  if (result != kDauberyResultFailed) {
    std::fprintf(stderr, "an unknown record was not refused\n");
    return 1;
  }
  // A known record: the parameters selector makes a call state, which the
  // library destroys when it is unloaded (a leak checker sees it otherwise).
  record.recordSize = int32_t(sizeof record);
  record.version = DAUBERY_HOST_API_VERSION;
  record.maxSpace = 100000000;
  entry(kDauberySelectorParameters, &record, nullptr, &result);
  entry(kDauberySelectorPrepare, &record, nullptr, &result);
  if (result != kDauberyResultDone || record.maxSpace != 52428800) {
    std::fprintf(stderr, "prepare did not cap the budget\n");
    return 1;
  }
  if (dlclose(library) != 0) {
    std::fprintf(stderr, "dlclose: %s\n", dlerror());
    return 1;
  }
  return 0;
}
