// The program's entry; everything else lives in the application library.
#include "app/main_routine.h"

int main(int argc, char** argv) { return DauberyMain(argc, argv); }
