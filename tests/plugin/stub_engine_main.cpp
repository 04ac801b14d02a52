// A stand-in engine for the launch tests: writes its arguments and its open
// descriptors to the file named by DAUBERY_STUB_RECORD, then exits with
// DAUBERY_STUB_EXIT (0 by default).
#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char **argv) {
  const char *record = std::getenv("DAUBERY_STUB_RECORD");
  if (record != nullptr) {
    const std::string part = std::string(record) + ".part";
    FILE *out = std::fopen(part.c_str(), "w");
    if (out == nullptr)
      return 2;
    for (int i = 0; i < argc; ++i)
      std::fprintf(out, "arg %s\n", argv[i]);
    DIR *dir = opendir("/proc/self/fd");
    if (dir != nullptr) {
      const int own = dirfd(dir);
      const int file = fileno(out);
      while (dirent *e = readdir(dir)) {
        if (e->d_name[0] == '.')
          continue;
        const int fd = std::atoi(e->d_name);
        if (fd != own && fd != file)
          std::fprintf(out, "fd %d\n", fd);
      }
      closedir(dir);
    }
    std::fclose(out);
    // Appears whole, so the test never reads half a record.
    std::rename(part.c_str(), record);
  }
  const char *code = std::getenv("DAUBERY_STUB_EXIT");
  return code != nullptr ? std::atoi(code) : 0;
}
