// The main routine: the whole life of the process around one application
// object, and the answer to any failure that escapes it.
//
// A failure is reported with one of three fixed texts (runtime error, out of
// memory, anything else) on stderr, and in a message box when a display
// can show one and the run is not "-no-ui"; the process then ends with -1.
#pragma once

#include <QByteArray>
#include <QStringList>
#include <functional>

class QWidget;

// "offscreen" for a run that chose no platform (no "-platform" argument, no
// QT_QPA_PLATFORM) and needs no display: a "-no-ui" run, or the plug-in's
// engine ("-server:") without a display; else empty, and Qt picks as usual.
// arguments include the program path.
QByteArray ChooseQtPlatform(const QStringList& arguments, const QByteArray& environmentPlatform,
                            bool hasDisplay);
// The same, with a display when DISPLAY or WAYLAND_DISPLAY is set.
QByteArray ChooseQtPlatform(const QStringList& arguments, const QByteArray& environmentPlatform);
// Sets QT_QPA_PLATFORM from ChooseQtPlatform; before any QApplication.
void PrepareQtPlatform(int argc, char** argv);

// The three texts, untranslated.
extern const char kRuntimeErrorText[];
extern const char kOutOfMemoryText[];
extern const char kGeneralFailureText[];

// A modal box with the caption, the text and one OK button (both UTF-8).
// Shown only when a display can show it; a temporary application object
// is made when none exists.
void ShowFatalMessageBox(const QByteArray& caption, const QByteArray& message, QWidget* owner);

// Installs the assertion handler, picks the platform, registers the media,
// runs body (which builds the application object, runs its event loop and
// returns its exit code, rethrowing a failure the loop caught) and turns an
// escaping failure into the report above and -1.
int RunMainRoutine(int& argc, char** argv, const std::function<int(int&, char**)>& body);

// The program's own body: a StandaloneHostApplication on the stack.
int RunStandaloneApplication(int& argc, char** argv);

// RunMainRoutine with the program's own body.
int DauberyMain(int& argc, char** argv);
