// Linked into every GoogleTest program (tests/CMakeLists.txt), so none has
// to remember it: the environment registers when this object is loaded.
#include "support/threads/qt_ready_for_threads.h"
