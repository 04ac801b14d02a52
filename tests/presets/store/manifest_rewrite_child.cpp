// Rewrites the manifest named on the command line with two catalogues in
// turn, forever, printing a line after each write; the parent kills it at
// some point of a write.
#include <cstdio>

#include "presets/store/catalogue_test_support.h"
#include "presets/store/manifest_file.h"
#include "presets/store/manifest_rewrite_child.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const QString path = QString::fromLocal8Bit(argv[1]);
  const OrderedCatalogue catalogues[] = {RewriteCatalogueA(), RewriteCatalogueB()};
  for (unsigned turn = 0;; ++turn) {
    const OrderedCatalogue& c = catalogues[turn % 2];
    if (!WriteManifestFile(path, kRewriteLanguage, c.keyOrder, c.catalogue)) return 1;
    std::fputs("written\n", stdout);
    std::fflush(stdout);
  }
}
