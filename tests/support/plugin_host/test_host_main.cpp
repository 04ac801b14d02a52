// daubery-testhost: loads a filter plug-in the way a host editor does and
// runs one filter call on a generated document, then prints what the
// plug-in did. No Qt.
//
//   daubery-testhost <plug-in.so> [--depth 8|16] [--size WxH] [--transparency]
//                    [--selection] [--case N] [--info]
//                    [--silent] [--parameters <file>]
// --silent: descriptor parameters with play mode 0 and no descriptor (no
// window); --parameters: the stored parameters block, read from the file.
// Exit code: 0 when the call committed its result, 1 when it did not, 2 for
// bad arguments or a library that cannot be loaded.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/plugin_host/test_host.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: daubery-testhost <plug-in.so> [--depth 8|16] [--size WxH] [--transparency] [--selection] "
               "[--case N] [--info] [--silent] [--parameters <file>]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string path = argv[1];
  int depth = 8, width = 64, height = 48, filterCase = 1;
  bool transparency = false, selection = false, infoOnly = false;
  bool silent = false;
  const char* parametersFile = nullptr;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (arg == "--depth") {
      const char* v = next();
      if (!v) return Usage();
      depth = std::atoi(v);
    } else if (arg == "--size") {
      const char* v = next();
      if (!v || std::sscanf(v, "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) return Usage();
    } else if (arg == "--case") {
      const char* v = next();
      if (!v) return Usage();
      filterCase = std::atoi(v);
    } else if (arg == "--transparency") {
      transparency = true;
    } else if (arg == "--selection") {
      selection = true;
    } else if (arg == "--info") {
      infoOnly = true;
    } else if (arg == "--silent") {
      silent = true;
    } else if (arg == "--parameters") {
      parametersFile = next();
      if (!parametersFile) return Usage();
    } else {
      return Usage();
    }
  }
  if (depth != 8 && depth != 16) return Usage();
  TestDocument document(width, height, depth / 8, transparency, selection);
  document.FillPattern(1);
  document.filterCase = filterCase;
  TestHost host(document);
  std::string error;
  if (!host.Load(path, &error)) {
    std::fprintf(stderr, "daubery-testhost: %s\n", error.c_str());
    return 2;
  }
  const PluginDescription description = ReadDescription(host.Info(kDauberyInfoDescription));
  std::printf("menu name: %s\ncategory: %s\nenable rule: %s\nentry: %s\n", description.menuName.c_str(),
              description.category.c_str(), description.enableRule.c_str(), description.entryName.c_str());
  if (infoOnly) return description.valid ? 0 : 1;
  if (silent) host.SetDescriptor(0, {}, false);
  if (parametersFile) {
    std::ifstream in(parametersFile, std::ios::binary);
    if (!in) return Usage();
    host.SetStoredParameters(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
  }
  const TestHost::Run run = host.RunFilter();
  for (const std::string& call : host.Calls()) std::printf("%s\n", call.c_str());
  for (const std::string& message : host.Messages()) std::printf("message: %s\n", message.c_str());
  std::printf("start %d, continue calls %zu, finish %d, %s\n", run.start, run.continues.size(), run.finish,
              run.committed ? "committed" : "not committed");
  return run.committed ? 0 : 1;
}
