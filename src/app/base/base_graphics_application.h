// BaseGraphicsApplication: the program's QApplication. Its constructor gives
// the process its names (which scope the settings store), registers the
// search paths "AppData" (the factory data folder) and "UserData" (the user
// folder, then the roaming application-data folder), applies the style
// sheet and installs the translations found in the data folder. Qt's own
// plug-in folders are kept: the program's folder is only put in front.
//
// It also offers the process-wide services windows reach without knowing the
// concrete application class: the main-window operations, data folders,
// language codes, DPI scaling and the application icon. The concrete class
// is StandaloneHostApplication.
#pragma once

#include <QApplication>
#include <QByteArray>
#include <QIcon>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTranslator>
#include <memory>

#include "ui/services/screen_info.h"

class QDir;
class IFilterWindow;

class BaseGraphicsApplication : public QApplication {
  Q_OBJECT

 public:
  BaseGraphicsApplication(int& argc, char** argv);
  ~BaseGraphicsApplication() override;

  // The running instance; null before one exists.
  static BaseGraphicsApplication* Instance();

  static QString CompanyName();
  static QString CompanyDomain();
  static QString FullProductName();
  static QString ProductName();

  // Stand-alone (host kind 1) windows get a minimise button; the external
  // editor and the plug-in engine do not. Needs the process-wide filter.
  virtual Qt::WindowFlags MainWindowFlags();
  // The effect's main window, from the installed window factory (below);
  // none without one. A subclass may make its own instead.
  virtual std::shared_ptr<IFilterWindow> CreateMainWindow(QWidget* parent);
  virtual IFilterWindow* MainWindow();
  virtual std::shared_ptr<IFilterWindow> MainWindowShared();
  // "jpg", "jpeg", "tif", "tiff".
  virtual QStringList SupportedFileSuffixes();

  static QString CommonAppDataFolder();
  static QString UserFolder();
  static QString NormalizeLanguageCode(const QString& code);
  static QString UILanguage();

  // size scaled for the primary screen's horizontal DPI (screen_info.h).
  int ScaleForScreenDpi(int size);
  // The flag lives with the screen-info service, so code below the
  // application (the preview, the navigator, the thumbnail clients) sizes
  // its pixmaps by the same rule: InterfaceDevicePixelRatio().
  void SetHighDpiEnabled(bool on);
  bool IsHighDpiEnabled() const;
  // The main window's screen's device pixel ratio while high DPI is
  // enabled, else 1.
  float DevicePixelRatio() const;
  bool IsHighDpiActive() const { return DevicePixelRatio() > 1.0f; }

  static bool MakePath(const QString& path);
  static bool MakePathIn(const QDir& dir, const QString& path);
  static QIcon ApplicationIcon();
  static void RegisterResources();
  static void UnregisterResources();

  bool ShowingOriginal = false;

 public slots:
  // Loads the style sheet again and applies it.
  void initApplicationStyle();

 private:
  QTranslator applicationTranslator_;
  QTranslator toolkitTranslator_;
};

// Makes the effect's main window. The program installs the factory of the
// window library it links, so this library and the application object above
// it do not depend on the window.
using MainWindowFactory = std::shared_ptr<IFilterWindow> (*)(QWidget* parent);
// Installs factory for the process; null leaves the program without a
// window. Answers the one installed before.
MainWindowFactory SetMainWindowFactory(MainWindowFactory factory);

// The main window's preview-done flag, read through MainWindowShared; false
// without an application object or a main window. GUI thread.
bool MainWindowPreviewDone();

// ---- Pieces of the start-up, usable without an application object ------

// The UTF-8 text of the bytes up to the first NUL.
QString StyleSheetFromBytes(const QByteArray& bytes);
// "AppData:styles/gray.txt", else the built-in ":styles/gray.txt"; empty
// when neither opens.
QString LoadApplicationStyleSheet();
// Loads "<fileName>_<language>.qm" for the locale's interface languages from
// the "AppData" folder; false when none is there.
bool LoadDataFolderTranslation(QTranslator& translator, const QLocale& locale,
                               const QString& fileName);
// Registers "AppData" and "UserData" for the current names.
void RegisterDataSearchPaths();
// The program's folder in front of Qt's own plug-in folders.
QStringList PluginPathsWithProgramFolder(const QStringList& defaults, const QString& programFolder);

// Qt's scaling to the screen's device pixel ratio and its @2x pixmaps; only
// effective before the QApplication is made.
void PrepareHighDpiAttributes();

// "<selector> { font-size:<points>pt; <declarations>}" with the pixel size
// turned into points at 96 dpi (12 px -> 9, 13 px -> 9.75).
QString FontSizeStyleSheet(const QString& selector, int pixelSize, const QString& declarations);

// A process's image path as the system gives it (/proc/<pid>/exe) turned
// into the file's path; empty for an empty or unresolvable path.
QString DevicePathToDosPath(const QString& devicePath);
