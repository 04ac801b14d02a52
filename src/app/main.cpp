// The program's entry; everything else lives in the application library.
#include "app/main_routine.h"
#include "app/program_window.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

int main(int argc, char** argv) {
#ifdef __GLIBC__
  // Tile-sized and larger blocks go back to the system when freed. The
  // default threshold grows after the first such free, and the blocks then
  // stay in the worker threads' heaps: the process would keep every stage's
  // peak for the next one.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
  InstallProgramMainWindow();
  return DauberyMain(argc, argv);
}
