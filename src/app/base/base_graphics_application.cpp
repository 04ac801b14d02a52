/*
 * Sets up the process-wide environment in a fixed order: the names first, because the settings
 * store and the search paths are built from them, then the search paths, then the style sheet and
 * translations found through them. The free functions do the single steps and the constructor
 * strings them together; the destructor takes back the main-window service and the translators. A
 * main window is made through an installable factory, while the window accessors here answer null
 * until a subclass overrides them.
 */
#include "app/base/base_graphics_application.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QSettings>
#include <QStandardPaths>

#include "app/base/application_main_window_info.h"
#include "app/base/filter_window_interface.h"
#include "app/base/settings_file.h"
#include "filter/general_filter.h"
#include "host/host_adapter.h"
#include "imageio/image_file_suffixes.h"
#include "params/data_folders.h"
#include "params/settings_keys.h"
#include "params/ui_language.h"
#include "ui/artwork/artwork_resources.h"
#include "ui/services/screen_info.h"

// Kept outside the anonymous namespace below, since Q_INIT_RESOURCE does not work inside a
// namespace.
static void InitApplicationResources() {
  Q_INIT_RESOURCE(application);
  InitArtworkResources();
}
// What code without widgets (the thumbnail factory) reads of the main window.
static ApplicationMainWindowInfo& TheApplicationMainWindowInfo() {
  // A static keeps one address for the whole run, which the destructor compares to see whether
  // this object is still the installed one.
  static ApplicationMainWindowInfo info;
  return info;
}

static void CleanupApplicationResources() {
  CleanupArtworkResources();
  Q_CLEANUP_RESOURCE(application);
}

namespace {

constexpr int kStandaloneWindowFlags = 0x0A00D000;
constexpr int kHostedWindowFlags = 0x0A009000;

// Leaves text untouched when the file does not open, so the caller can try another path with the
// same string.
bool ReadStyleSheetFile(const QString& path, QString* text) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
  *text = StyleSheetFromBytes(file.readAll());
  return true;
}

}  // namespace

QString StyleSheetFromBytes(const QByteArray& bytes) {
  // indexOf gives -1 when there is no NUL, and then all bytes are decoded; five bytes with a NUL
  // at index 3 give the first three.
  const int end = bytes.indexOf('\0');
  return QString::fromUtf8(end < 0 ? bytes : bytes.left(end));
}

QString LoadApplicationStyleSheet() {
  // The fallback below is a resource path, so the resources must be registered before it is
  // opened.
  InitApplicationResources();
  QString text;
  if (ReadStyleSheetFile(QStringLiteral("AppData:styles/gray.txt"), &text)) return text;
  // The result can be ignored: on failure text is still empty, which is the answer for no style
  // sheet.
  ReadStyleSheetFile(QStringLiteral(":styles/gray.txt"), &text);
  return text;
}

bool LoadDataFolderTranslation(QTranslator& translator, const QLocale& locale,
                               const QString& fileName) {
  // Each language name is also tried in shorter forms: with fileName "qt" and the locale de_AT, a
  // folder that holds only qt_de.qm still gives a translation.
  return translator.load(locale, fileName, QStringLiteral("_"), QStringLiteral("AppData:/"));
}

void RegisterDataSearchPaths() {
  // The names are read at the time of the call, so a later change of name needs another call;
  // setSearchPaths replaces the earlier list.
  const QString product = QCoreApplication::organizationName() + QLatin1Char('/') +
                          QCoreApplication::applicationName();
  // Without factory data the prefix still names a folder, one that holds nothing.
  const QString factory = FactoryDataFolder();
  QDir::setSearchPaths(QStringLiteral("AppData"),
                       {factory.isEmpty() ? QLatin1Char('/') + product : factory});
  // The order is the search order: a file in the user folder hides one of the same name in the
  // application-data folder.
  QDir::setSearchPaths(QStringLiteral("UserData"),
                       {::UserFolder() + QLatin1Char('/') + product,
                        ::UserAppDataFolder() + QLatin1Char('/') + product});
}

QStringList PluginPathsWithProgramFolder(const QStringList& defaults,
                                         const QString& programFolder) {
  QStringList paths = defaults;
  // Removing the folder first keeps it from appearing twice: defaults "/a", "/app" with program
  // folder "/app" give "/app", "/a".
  paths.removeAll(programFolder);
  paths.prepend(programFolder);
  return paths;
}

void PrepareHighDpiAttributes() {
  QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
  QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
}

QString FontSizeStyleSheet(const QString& selector, int pixelSize, const QString& declarations) {
  // Going through QFont keeps the point size to what a font can hold.
  QFont font;
  // QFont refuses a size of zero or less, so the default font's own size is written then.
  font.setPointSizeF(pixelSize * 0.75);
  // The three-argument form of arg fills all places in one pass, so a "%1" inside the selector or
  // the declarations is not replaced.
  return QStringLiteral("%1 { font-size:%2pt; %3}")
      .arg(selector, QString::number(font.pointSizeF(), 'g'), declarations);
}

QString DevicePathToDosPath(const QString& devicePath) {
  // An unresolvable path ends up empty as well, because canonicalFilePath answers an empty string
  // when the target does not exist.
  if (devicePath.isEmpty()) return QString();
  // /proc/<pid>/exe is a link to the program file itself.
  return QFileInfo(devicePath).canonicalFilePath();
}

bool MainWindowPreviewDone() {
  BaseGraphicsApplication* application = BaseGraphicsApplication::Instance();
  if (!application) return false;
  // The shared pointer keeps the window alive between the test and the read.
  const std::shared_ptr<IFilterWindow> window = application->MainWindowShared();
  return window && window->IsPreviewDone();
}

BaseGraphicsApplication::BaseGraphicsApplication(int& argc, char** argv)
    : QApplication(argc, argv) {
  // QSettings and the search paths take their names from here, so nothing that reads settings or
  // data files may come before these calls.
  setOrganizationName(CompanyName());
  setOrganizationDomain(CompanyDomain());
  setApplicationName(FullProductName());
  // Before the first write below, which would make the file with the umask's mode.
  KeepSettingsFilePrivate(QSettings().fileName());
  // The style sheet and both translations below are opened through "AppData:", which names no
  // folder before this call.
  RegisterDataSearchPaths();
  initApplicationStyle();

  // A translator is installed only when its file was loaded; without one the source texts are
  // shown.
  if (LoadDataFolderTranslation(applicationTranslator_, QLocale(), applicationName()))
    installTranslator(&applicationTranslator_);
  if (LoadDataFolderTranslation(toolkitTranslator_, QLocale(), QStringLiteral("qt")))
    installTranslator(&toolkitTranslator_);

  // Qt's platform and image-format plug-ins live in the system folders.
  setLibraryPaths(PluginPathsWithProgramFolder(libraryPaths(), applicationDirPath()));

  // Begins every run with high DPI off and writes that to the settings too, whatever an earlier
  // run stored.
  SetHighDpiEnabled(false);
  SetCurrentMainWindowInfo(&TheApplicationMainWindowInfo());
}

BaseGraphicsApplication::~BaseGraphicsApplication() {
  SetInterfaceHighDpi(false);
  // Withdraws only its own object; another one installed in the meantime stays in place.
  if (&CurrentMainWindowInfo() == &TheApplicationMainWindowInfo()) SetCurrentMainWindowInfo(nullptr);
  // The translators are members, so they leave the application before they are destroyed.
  removeTranslator(&toolkitTranslator_);
  removeTranslator(&applicationTranslator_);
}

BaseGraphicsApplication* BaseGraphicsApplication::Instance() {
  // The cast gives null before an application exists and also when the running one is of another
  // class, so callers have to test the result.
  return qobject_cast<BaseGraphicsApplication*>(QCoreApplication::instance());
}

QString BaseGraphicsApplication::CompanyName() { return ProductConstants::CompanyName(); }
QString BaseGraphicsApplication::CompanyDomain() { return ProductConstants::CompanyDomain(); }
QString BaseGraphicsApplication::FullProductName() { return ProductConstants::FullProductName(); }
QString BaseGraphicsApplication::ProductName() { return ProductConstants::ProductName(); }

// Without a filter or a host adapter the hosted flags are chosen; only the Standalone host kind
// selects the other set.
Qt::WindowFlags BaseGraphicsApplication::MainWindowFlags() {
  GeneralFilter* filter = GeneralFilter::Instance();
  IHostAdapter* host = filter ? filter->GetHostAdapter() : nullptr;
  const bool standalone = host && host->GetHostKind() == IHostAdapter::Standalone;
  return Qt::WindowFlags(standalone ? kStandaloneWindowFlags : kHostedWindowFlags);
}

namespace {

// The reference lets SetMainWindowFactory write the same variable that CreateMainWindow reads; it
// is null until a factory is installed.
MainWindowFactory& InstalledMainWindowFactory() {
  static MainWindowFactory factory = nullptr;
  return factory;
}

}  // namespace

// Returning the previous factory lets a caller put it back afterwards.
MainWindowFactory SetMainWindowFactory(MainWindowFactory factory) {
  const MainWindowFactory previous = InstalledMainWindowFactory();
  InstalledMainWindowFactory() = factory;
  return previous;
}

std::shared_ptr<IFilterWindow> BaseGraphicsApplication::CreateMainWindow(QWidget* parent) {
  const MainWindowFactory factory = InstalledMainWindowFactory();
  return factory ? factory(parent) : nullptr;
}

// A subclass that keeps a window overrides this and MainWindowShared; MainWindowPreviewDone and
// the main-window service read the shared one.
IFilterWindow* BaseGraphicsApplication::MainWindow() { return nullptr; }

std::shared_ptr<IFilterWindow> BaseGraphicsApplication::MainWindowShared() { return nullptr; }

QStringList BaseGraphicsApplication::SupportedFileSuffixes() {
  return SupportedImageFileSuffixes();
}

QString BaseGraphicsApplication::CommonAppDataFolder() {
  // The system-wide data folder, the last of the standard search list.
  const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
  // last() must not be called on an empty list, hence the empty string for that case.
  return folders.isEmpty() ? QString() : QDir::fromNativeSeparators(folders.last());
}

// The leading :: picks the free function; without it this member, like the similar ones below,
// would call itself without end.
QString BaseGraphicsApplication::UserFolder() { return ::UserFolder(); }

QString BaseGraphicsApplication::NormalizeLanguageCode(const QString& code) {
  return ::NormalizeLanguageCode(code);
}

QString BaseGraphicsApplication::UILanguage() { return ::UILanguage(); }

int BaseGraphicsApplication::ScaleForScreenDpi(int size) { return ::ScaleForScreenDpi(size); }

// Changes the running interface and the stored setting together. The destructor calls
// SetInterfaceHighDpi directly and so leaves the stored value alone.
void BaseGraphicsApplication::SetHighDpiEnabled(bool on) {
  SetInterfaceHighDpi(on);
  QSettings settings;
  WriteSetting(settings, SharedSettings::kEnableHighDpi, on);
}

bool BaseGraphicsApplication::IsHighDpiEnabled() const { return IsInterfaceHighDpi(); }

float BaseGraphicsApplication::DevicePixelRatio() const { return float(InterfaceDevicePixelRatio()); }

bool BaseGraphicsApplication::MakePath(const QString& path) { return ::MakePath(path); }

bool BaseGraphicsApplication::MakePathIn(const QDir& dir, const QString& path) {
  // filePath returns an absolute path unchanged, so dir matters only for a relative one.
  return ::MakePath(dir.filePath(path));
}

QIcon BaseGraphicsApplication::ApplicationIcon() {
  // The icon may be asked for before a style sheet was loaded, so the resources are registered
  // here as well.
  InitApplicationResources();
  QIcon icon(QStringLiteral(":/icons/app_128.png"));
  // addFile, not a QPixmap: on a high-DPI screen it also takes the "@2x" picture.
  for (const char* size : {"48", "24", "16"})
    icon.addFile(QStringLiteral(":/icons/app_%1.png").arg(QLatin1String(size)), QSize(),
                 QIcon::Normal, QIcon::Off);
  return icon;
}

void BaseGraphicsApplication::RegisterResources() { InitApplicationResources(); }

void BaseGraphicsApplication::UnregisterResources() { CleanupApplicationResources(); }

void BaseGraphicsApplication::initApplicationStyle() { setStyleSheet(LoadApplicationStyleSheet()); }
