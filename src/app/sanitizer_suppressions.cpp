// Linked into the program only in sanitizer builds. Qt's offscreen platform
// never frees its screen (the screen, its private parts and its weak
// pointers), and fontconfig keeps its parsed configuration; neither is ours
// to free, and the leak checker would fail every run. An object of ours that
// leaks is still reported by its own allocation.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libqoffscreen.so\n"
         "leak:QScreen::QScreen\n"
         "leak:QPlatformScreen::QPlatformScreen\n"
         "leak:QWindowSystemInterface::handleScreenAdded\n"
         "leak:QObject::QObject\n"
         "leak:QtSharedPointer::ExternalRefCountData::getAndRef\n"
         "leak:libfontconfig.so\n";
}
