// The preset browser in the whole effect window, with the real preset store
// over a small factory folder and a user folder of the test's own, and the
// real thumbnail factory rendering the open photo: what it lists, a click
// and its undo, the star, deleting, saving a new preset, and closing with
// pictures still being rendered.
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "effect_window_fixture.h"
#include "image/sample_picture.h"
#include "params/data_folders.h"
#include "params/four_char_code.h"
#include "presets/preset_file.h"
#include "presets/scripted_edit_settings_runner.h"
#include "presets/store/setting_details_dialog.h"
#include "presets/store/settings_manager.h"
#include "services/scoped_ui_language.h"
#include "ui/presets/category_object.h"
#include "ui/presets/edit_settings_dialog.h"
#include "ui/presets/setting_thumbnail.h"
#include "ui/presets/settings_graphics_scene.h"
#include "ui/presets/settings_widget.h"
#include "ui/preview/thumbnail_factory.h"
#include "wait/bounded_wait.h"
#include "window/window_test_application.h"

namespace {

// A preset of the fixture: written from a shipped preset's parameters under
// a name and category of its own, so the files' order is not the browser's.
struct FixturePreset {
  const char* shipped;   // below the build tree's factory preset folder
  const char* relative;  // below the fixture's preset folder
  const char* category;
  const char* name;
};

// The file names run a, b, c while the preset names run Zigzag, fine, Broad, so a list in file
// order would be noticed. The lower-case "fine detail" does the same for case: a case-sensitive
// sort would put it after Zigzag Strokes.
const FixturePreset kFactoryPresets[] = {
    {"/Paint/Oil Paint__Bold Strokes.f1s", "/Paint/a.f1s", "Oil Paint", "Zigzag Strokes"},
    {"/Paint/Oil Paint__Fine Detail.f1s", "/Paint/b.f1s", "Oil Paint", "fine detail"},
    {"/Paint/Oil Paint__Heavy Canvas.f1s", "/Paint/c.f1s", "Oil Paint", "Broad Canvas"},
    {"/Ink/Ink__Fine Pen.f1s", "/Ink/d.f1s", "Ink", "Fine Pen"},
    {"/Ink/Ink__Aged Paper.f1s", "/Ink/e.f1s", "Ink", "Aged Paper"},
};
// Its parameters come from a Pastel preset but its category is Oil Paint, so a user preset shares
// a category with three factory ones.
const FixturePreset kUserPreset = {"/Pastel/Pastel__Broad Chalk.f1s",
                                   "/Paint/Oil Paint__My Oil.f1s", "Oil Paint", "My Oil"};

// Each test gets its own folders, host, filter and preset store; SetUp prepares them but opens no
// window. A test calls Open first, because the accessors for the scene and view need a living
// window.
class BrowserWindowTest : public ::testing::Test {
 protected:
  // Runs once for the suite, since the application object has to exist before any widget or pixmap
  // is made.
  static void SetUpTestSuite() {
    WindowTestApp();
    InitArtworkResources();
  }

  void SetUp() override {
    ASSERT_TRUE(sandbox_.IsValid());
    // A store or factory an earlier test left knows other folders.
    SettingsManager::ReleaseInstance();
    ThumbnailFactory::Destroy();
    // A fatal assertion inside a helper returns from that helper alone. The wrapper makes SetUp
    // stop too, so later steps do not run on a half-built fixture.
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(MakeFactoryFolder());
    // Must follow MakeFactoryFolder, which sets shippedPresets_, the folder WritePreset reads the
    // parameters from.
    ASSERT_NO_FATAL_FAILURE(WritePreset(kUserPreset, SettingsManager::UserPresetFolder()));
    // What the program installs with its main window.
    previousBrowserFactory_ = InstalledPresetBrowserFactory();
    InstallSettingsWidget();
    // The setter hands back the dialog it replaces, which is kept so that TearDown can put it back
    // for other tests.
    previousDetailsDialog_ = SetCurrentSettingDetailsDialog(nullptr);
    InstallEditSettingsForPresetStore();
  }

  // Takes things down from the user to the used: the window first, then the hooks, the store and
  // the factory, and at last the filter with its host.
  void TearDown() override {
    Close();
    SetPresetBrowserFactory(previousBrowserFactory_);
    SetCurrentSettingDetailsDialog(previousDetailsDialog_);
    SettingsManager::ReleaseInstance();
    ThumbnailFactory::Destroy();
    EndProgram();
  }

  // The program's host with the photo, and its filter. As in the program,
  // the window's switch makes the photo current.
  void StartProgram() {
    host_ = std::make_unique<InMemoryHostAdapter>();
    host_->SetHostKind(IHostAdapter::Standalone);
    host_->SetFirstImageBecomesCurrent(false);
    host_->AddImage(*MakeSamplePicture8(120, 80));
    general_ = CreateGeneralFilter(host_.get(), 0);
    ASSERT_NE(general_, nullptr);
  }
  void EndProgram() {
    // The filter was given a bare pointer to the host, so it goes before the host does. It may be
    // null here: GoogleTest calls TearDown even after SetUp failed, and Restart may already have
    // ended the program. The null left behind tells Open to start the program again.
    if (general_) DestroyGeneralFilter(general_);
    general_ = nullptr;
    host_.reset();
  }
  // Window, store, filter and host go; the next Open starts them anew.
  void Restart() {
    Close();
    // A picture can still be in the making after its window has closed. Waiting here keeps the
    // store and the filter alive until the factory is idle. The sandbox's files stay, which is
    // what lets a test look at what outlives a restart.
    ASSERT_TRUE(WaitUntil([] { return !ThumbnailFactory::Instance().IsBusy(); }));
    SettingsManager::ReleaseInstance();
    EndProgram();
  }

  // The build tree's factory data with a preset folder of the fixture's.
  void MakeFactoryFolder() {
    // Has to be read before SetFactoryDataFolder below replaces it with the sandbox's folder.
    const QString shippedData = FactoryDataFolder();
    ASSERT_FALSE(shippedData.isEmpty());
    shippedPresets_ = shippedData + "/Daubery";
    const QString root = sandbox_.Folder() + "/factory";
    ASSERT_TRUE(QDir().mkpath(root + "/Daubery"));
    for (const QFileInfo& entry :
         QDir(shippedData).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
      // The other entries are linked, but this folder must be a real one. A link would list all
      // the shipped presets and make WritePreset write into the build tree.
      if (entry.fileName() == "Daubery") continue;
      ASSERT_TRUE(QFile::link(entry.absoluteFilePath(), root + "/" + entry.fileName()));
    }
    // The window loads this neutral preset when it opens, and the tests use it as their starting
    // point.
    ASSERT_TRUE(QFile::copy(shippedPresets_ + "/Default__Factory Default.f1s",
                            root + "/Daubery/Default__Factory Default.f1s"));
    SetFactoryDataFolder(root);
    // Checks that the store derives its preset folder from the data folder just set; otherwise the
    // presets written next would land where it does not look.
    ASSERT_EQ(SettingsManager::FactoryPresetFolder().toStdString(),
              (root + "/Daubery").toStdString());
    for (const FixturePreset& preset : kFactoryPresets)
      ASSERT_NO_FATAL_FAILURE(WritePreset(preset, root + "/Daubery"));
  }

  void WritePreset(const FixturePreset& preset, const QString& folder) {
    ParameterMap params = NewParameterMap();
    ASSERT_TRUE(ReadPresetFile(shippedPresets_ + preset.shipped, params)) << preset.shipped;
    // Overwrites the name, category and description taken from the shipped file. The browser shows
    // these stored details, not the file name.
    SettingsManager::StoreSettingDetails(params, preset.name, preset.category,
                                         QStringLiteral("About %1").arg(preset.name));
    const QString path = folder + preset.relative;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    ASSERT_TRUE(WritePresetFile(path, params, QStringLiteral("Daubery"))) << path.toStdString();
  }

  // The window as the program opens it, with its real browser and the real
  // factory; the first image's update loads the neutral setting.
  TestDauberyDialog& Open() {
    // SetUp has already started the program for a test's first window; this applies after Restart.
    if (!general_) StartProgram();
    window_ = std::make_shared<TestDauberyDialog>();
    window_->SetPresetBrowser(nullptr);
    window_->SetThumbnails(nullptr);
    mainWindow_ = std::make_unique<ScopedMainWindow>(window_);
    window_->resize(1400, 900);
    window_->PrepareFilterWindow();
    window_->show();
    // EXPECT is used throughout because GoogleTest's fatal assertions need a function that returns
    // void, and this one returns the window.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get(), 5000));
    // The star takes focus, which an inactive window's scene never gives.
    window_->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get(), 5000));
    // An undo step appears once the neutral setting has loaded. Waiting for it gives the tests a
    // settled step count to compare with.
    EXPECT_TRUE(WaitUntil([&] { return !window_->undoSteps.isEmpty(); }, 5000));
    // The layout's first pass and the width debounce.
    clock_.Advance(200);
    EXPECT_NE(Browser(), nullptr);
    return *window_;
  }
  // The scoped main window was built around window_, so it goes first; the reset after it then
  // drops the fixture's own reference.
  void Close() {
    mainWindow_.reset();
    window_.reset();
  }

  // Null without a window or when the browser is of another type. Scene and View use the result
  // unchecked, so they may be called only between Open and Close.
  SettingsWidget* Browser() const {
    return window_ ? qobject_cast<SettingsWidget*>(window_->presetBrowserWidget) : nullptr;
  }
  SettingsGraphicsScene* Scene() const { return Browser()->Scene(); }
  QGraphicsView* View() const { return Browser()->View(); }
  // Fetched on each call instead of being kept, because Restart releases the instance and a stored
  // reference would dangle.
  SettingsManager& Store() const { return SettingsManager::Instance(); }
  ParameterMap& Parameters() const { return GeneralFilter::Instance()->CurrentParameters(); }
  // The user flag is part of the lookup, so a user preset and a factory preset of the same name
  // and category can be told apart.
  QString Key(const QString& category, const QString& name, bool user) const {
    return Store().FindSetting(category, name, user);
  }
  // An unknown key yields a default pair and so a null pointer. The delete test relies on this to
  // see that a thumbnail has gone.
  SettingThumbnail* Thumbnail(const QString& key) const {
    return Scene()->settingItems.value(key).second;
  }
  QPoint InView(const QPointF& scenePoint) const { return View()->mapFromScene(scenePoint); }

  // Opens the category with a click on its header, unless it is open.
  void Expand(const QString& title) {
    CategoryObject* category = Scene()->FindCategory(title);
    ASSERT_NE(category, nullptr);
    if (!category->isCollapsed()) return;
    const QGraphicsSimpleTextItem* caption = category->titleItem;
    const QPointF header = caption->mapToScene(caption->boundingRect().center());
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, Qt::NoModifier, InView(header));
    // The animation follows the test clock, so it moves only when the clock is advanced. The extra
    // 100 ms takes it past its end, and thumbnail positions read afterwards are final.
    clock_.Advance(CategoryObject::kAnimationMs + 100);
  }
  // The thumbnail's category must be open, so the tests call Expand before this.
  void ClickThumbnail(const QString& key) {
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      InView(Thumbnail(key)->sceneBoundingRect().center()));
  }
  // The preview is done, so the factory renders; true once no picture is
  // pending any more.
  bool RenderPictures() {
    window_->SetPreviewDone(true);
    const ThumbnailFactory& factory = ThumbnailFactory::Instance();
    // Each poll also moves the test clock by 100 ms, so timers fall due while the wait goes on.
    // All three conditions are needed: an empty queue says nothing about a picture in work, and an
    // idle factory nothing about a spinner still waiting for its picture.
    return WaitUntil([&] {
      clock_.Advance(100);
      return Scene()->SpinnerCount() == 0 && !factory.IsBusy() && factory.Queue().isEmpty();
    });
  }
  // The border has to enclose the whole thumbnail, so one left at the previous thumbnail, or still
  // on its way, does not count.
  bool BorderFrames(const QString& key) const {
    const SelectionBorder* border = Scene()->selectionBorder;
    return border && border->isVisible() &&
           border->sceneBoundingRect().contains(Thumbnail(key)->sceneBoundingRect());
  }

  // Members are destroyed in reverse order, so the sandbox, declared first, outlives the clock,
  // the host and the windows below it.
  SettingsSandbox sandbox_;
  // The tests compare English texts, such as the Delete menu entry and the confirmation question,
  // so the language must not depend on the machine.
  ScopedUILanguage language_{QStringLiteral("en-us")};
  TestClock clock_;
  ScriptedPrompts prompts_;
  FakeScreenInfo screens_{{FakeScreenInfo::Screen(QRect(0, 0, 1920, 1080), 96, 1)}};
  std::unique_ptr<InMemoryHostAdapter> host_;
  IGeneralFilter* general_ = nullptr;
  QString shippedPresets_;
  PresetBrowserFactory previousBrowserFactory_ = nullptr;
  ISettingDetailsDialog* previousDetailsDialog_ = nullptr;
  std::shared_ptr<TestDauberyDialog> window_;
  std::unique_ptr<ScopedMainWindow> mainWindow_;
};

TEST_F(BrowserWindowTest, EveryPresetIsListedUnderItsCategoryInSortedOrderWithPaintedPictures) {
  Open();
  QStringList titles;
  for (CategoryObject* category : Scene()->categories) titles << category->title;
  EXPECT_EQ(titles, QStringList({"Default", "Ink", "Oil Paint"}));
  const struct {
    const char* category;
    QStringList names;
  } expected[] = {
      {"Default", {"Factory Default"}},
      {"Ink", {"Aged Paper", "Fine Pen"}},
      {"Oil Paint", {"Broad Canvas", "fine detail", "My Oil", "Zigzag Strokes"}},
  };
  int listed = 0;
  for (const auto& c : expected) {
    SCOPED_TRACE(c.category);
    CategoryObject* category = Scene()->FindCategory(c.category);
    ASSERT_NE(category, nullptr);
    QStringList names;
    for (SettingThumbnail* thumbnail : category->grid->thumbnails) names << thumbnail->name;
    EXPECT_EQ(names, c.names);
    listed += names.size();
  }
  // The lists add up to 1 + 2 + 4 = 7. Equality with the catalogue shows that no preset sits in
  // some further category or is left out.
  EXPECT_EQ(listed, Store().Catalogue().size());
  EXPECT_TRUE(Thumbnail(Key("Oil Paint", "My Oil", true))->IsUser());

  // Opened, the category's thumbnails become the photo painted with each.
  Expand("Oil Paint");
  ASSERT_FALSE(Scene()->FindCategory("Oil Paint")->isCollapsed());
  ASSERT_TRUE(RenderPictures());
  const QPixmap placeholder = ThumbnailFactory::Instance().PlaceholderPixmap();
  QList<QImage> pictures;
  for (SettingThumbnail* thumbnail : Scene()->FindCategory("Oil Paint")->grid->thumbnails) {
    SCOPED_TRACE(thumbnail->name.toStdString());
    EXPECT_EQ(thumbnail->pixmap().size(), thumbnail->NeededPixelSize());
    EXPECT_FALSE(thumbnail->needsRender);
    EXPECT_NE(thumbnail->pixmap().toImage(), placeholder.toImage());
    pictures << thumbnail->pixmap().toImage();
  }
  // Stops the test before the two pictures are indexed below.
  ASSERT_EQ(pictures.size(), 4);
  // Two presets must give two different pictures; one picture delivered to all thumbnails would
  // pass the placeholder check above.
  EXPECT_NE(pictures[0], pictures[1]);
}

TEST_F(BrowserWindowTest, AClickHighlightsAtOnceLoadsOneTurnLaterAndCtrlZMovesTheBorderBack) {
  TestDauberyDialog& window = Open();
  const QString neutral = Key("Default", "Factory Default", false);
  ASSERT_EQ(Scene()->currentKey, neutral);
  Expand("Ink");
  const QString chosen = Key("Ink", "Fine Pen", false);
  // The baseline already holds the step made by opening, so the checks below count relative to it.
  const int steps = window.undoSteps.size();

  ClickThumbnail(chosen);
  EXPECT_EQ(Scene()->currentKey, chosen);
  EXPECT_TRUE(BorderFrames(chosen));
  EXPECT_EQ(Parameters().value(Code::SEna).toString(), "Factory Default") << "not loaded yet";
  EXPECT_EQ(window.undoSteps.size(), steps);

  // Advancing by 0 runs what is already due without letting time pass. The click only queued the
  // load, so this one turn carries it out; the second turn below shows that nothing else was
  // queued.
  clock_.Advance(0);
  EXPECT_EQ(Parameters().value(Code::SEna).toString(), "Fine Pen");
  EXPECT_EQ(Parameters().value(Code::SEca).toString(), "Ink");
  EXPECT_EQ(window.undoSteps.size(), steps + 1);
  clock_.Advance(0);
  EXPECT_EQ(window.undoSteps.size(), steps + 1) << "one load, one step";

  // Undo is checked without moving the clock: the parameters, the current key and the border must
  // all be back when the key event returns.
  QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Parameters().value(Code::SEna).toString(), "Factory Default");
  EXPECT_EQ(Scene()->currentKey, neutral);
  EXPECT_TRUE(BorderFrames(neutral));
}

TEST_F(BrowserWindowTest, TheStarRewritesFavouritesAndTheyOutliveARestart) {
  Open();
  Expand("Ink");
  const QString key = Key("Ink", "Aged Paper", false);
  SettingThumbnail* thumbnail = Thumbnail(key);
  ASSERT_NE(thumbnail->starItem, nullptr);
  // The star keeps its size on the scaled grid: its place on the screen
  // comes from its device transform, not its scene one.
  const QPoint star = thumbnail->starItem->deviceTransform(View()->viewportTransform())
                          .map(thumbnail->starItem->boundingRect().center())
                          .toPoint();
  // The star is shown while the mouse is over its thumbnail, so the pointer has to arrive before
  // the click.
  QTest::mouseMove(View()->viewport(), star);
  ASSERT_TRUE(thumbnail->starItem->isVisible());
  QTest::mouseClick(View()->viewport(), Qt::LeftButton, Qt::NoModifier, star);
  EXPECT_TRUE(thumbnail->IsFavorite());
  // The file is read while the window is still open, which shows that the click itself writes it
  // and not the closing.
  QFile favourites(SettingsManager::UserPresetFolder() + "/Fav.dat");
  ASSERT_TRUE(favourites.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(favourites.readAll()).contains(key));
  favourites.close();

  // Releases the store, so a favourite seen afterwards must have been read from the file. The
  // thumbnail pointer from above is dead from here on, and the key is looked up anew.
  ASSERT_NO_FATAL_FAILURE(Restart());
  Open();
  SettingThumbnail* again = Thumbnail(Key("Ink", "Aged Paper", false));
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->IsFavorite());
  EXPECT_FALSE(Thumbnail(Key("Ink", "Fine Pen", false))->IsFavorite());
  Browser()->FavoritesButton()->click();
  EXPECT_TRUE(Scene()->IsKeyVisible(Key("Ink", "Aged Paper", false)));
  EXPECT_FALSE(Scene()->IsKeyVisible(Key("Ink", "Fine Pen", false)));
}

TEST_F(BrowserWindowTest, DeleteAsksAndOnlyYesRemovesTheFileAndTheThumbnail) {
  Open();
  Expand("Oil Paint");
  const QString key = Key("Oil Paint", "My Oil", true);
  ASSERT_NE(Thumbnail(key), nullptr);
  const QString path = Store().SettingFilePath(key);
  ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
  // No comes first because the preset has to survive for the second round. The position is worked
  // out again in each round from the thumbnail as it then stands.
  for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
    SCOPED_TRACE(answer == QMessageBox::Yes ? "yes" : "no");
    // Both answers are queued before the event, since the menu is already answered inside
    // sendEvent.
    prompts_.AnswerMenu("Delete");
    prompts_.AnswerMessage(answer);
    const QPoint at = InView(Thumbnail(key)->sceneBoundingRect().center());
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, View()->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(View()->viewport(), &menu);
    // The last prompt is still the menu, so the question has not been asked yet. It follows on the
    // next turn, after the menu's handler has returned.
    ASSERT_EQ(prompts_.Calls().last().kind, PromptRecord::Kind::kMenu);
    EXPECT_TRUE(QFileInfo::exists(path)) << "nothing deleted before the next turn";
    clock_.Advance(0);
    EXPECT_EQ(prompts_.Calls().last().message.text,
              "Are you sure you want to delete 'My Oil'? This operation cannot be undone.");
    const bool kept = answer == QMessageBox::No;
    EXPECT_EQ(QFileInfo::exists(path), kept);
    EXPECT_EQ(Thumbnail(key) != nullptr, kept);
    EXPECT_EQ(Store().Entry(key) != nullptr, kept);
  }
  // Both rounds used up their answers; one left over would mean that a prompt never came.
  EXPECT_EQ(prompts_.PendingAnswerCount(), 0);
}

TEST_F(BrowserWindowTest, TheNewPresetButtonSavesThroughThePropertiesDialogIntoUser) {
  Open();
  ScriptedEditSettingsRunner runner;
  // The step is registered before the button is clicked and runs when the dialog opens. It chooses
  // a new category by its radio button, names it, and presses OK as a user would.
  runner.Then([](EditSettingsDlg& dialog) {
    dialog.findChild<QLineEdit*>("nameEdit")->setText("Evening Light");
    dialog.findChild<QRadioButton*>("newButton")->setChecked(true);
    dialog.findChild<QLineEdit*>("newCategoryEdit")->setText("Mine");
    return ScriptedEditSettingsRunner::PressOk(dialog);
  });
  QTest::mouseClick(Browser()->NewPresetButton(), Qt::LeftButton);
  // Exactly one dialog was proposed, and with no step pending the script above really ran.
  ASSERT_EQ(runner.Proposals().size(), 1);
  EXPECT_EQ(runner.PendingStepCount(), 0);

  const QString key = Key("Mine", "Evening Light", true);
  ASSERT_FALSE(key.isEmpty());
  EXPECT_TRUE(QFileInfo::exists(Store().SettingFilePath(key)));
  ASSERT_NE(Thumbnail(key), nullptr);
  EXPECT_TRUE(Thumbnail(key)->IsUser());
  EXPECT_EQ(Scene()->currentKey, key);
  // Saving switches the browser to the user presets. My Oil therefore stays visible beside the new
  // preset, while the factory preset Fine Pen is hidden.
  EXPECT_EQ(Scene()->showMode, kShowUser);
  EXPECT_TRUE(Browser()->UserButton()->isChecked());
  EXPECT_FALSE(Browser()->AllButton()->isChecked());
  EXPECT_TRUE(Scene()->IsKeyVisible(key));
  EXPECT_TRUE(Scene()->IsKeyVisible(Key("Oil Paint", "My Oil", true)));
  EXPECT_FALSE(Scene()->IsKeyVisible(Key("Ink", "Fine Pen", false)));
  EXPECT_FALSE(Browser()->DeleteButton()->isHidden()) << "a user preset can be deleted";
}

// Closed while the factory renders its pictures: the scene and every
// thumbnail go with the window, and no picture reaches them afterwards.
TEST_F(BrowserWindowTest, ClosingWithPicturesBeingRenderedDeliversNothing) {
  // Where a render stands when the window closes differs from run to run, so the sequence is
  // repeated. Restart ends each round, and the next one begins with a new store and filter.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    Open();
    Expand("Oil Paint");
    window_->SetPreviewDone(true);
    clock_.Advance(0);
    // Without a picture pending at this moment, closing would prove nothing.
    ASSERT_GT(Scene()->SpinnerCount(), 0);
    // QPointer turns null when its object is destroyed, so it can be asked about the scene after
    // the window has gone.
    QPointer<SettingsGraphicsScene> scene = Scene();
    Close();
    EXPECT_TRUE(scene.isNull());
    EXPECT_EQ(Store().Scene(), nullptr);
    ThumbnailFactory& factory = ThumbnailFactory::Instance();
    EXPECT_TRUE(factory.Queue().isEmpty());
    // Closing empties the queue but does not wait for the picture in work. Once that one ends,
    // processEvents delivers events already posted and the clock runs timers that are due, which
    // gives a late delivery its chance to show.
    ASSERT_TRUE(WaitUntil([&] { return !factory.IsBusy(); }));
    QCoreApplication::processEvents();
    clock_.Advance(100);
    EXPECT_TRUE(factory.Queue().isEmpty());
    ASSERT_NO_FATAL_FAILURE(Restart());
  }
}

TEST_F(BrowserWindowTest, ASecondWindowOverTheSameImageGetsPaintedThumbnails) {
  Open();
  // Unlike Restart, this closes the window alone: store, filter and factory carry on. The second
  // window's new thumbnails must get pictures of their own, whatever the factory still remembers
  // of the first.
  Close();
  ASSERT_TRUE(WaitUntil([] { return !ThumbnailFactory::Instance().IsBusy(); }));
  Open();
  Expand("Oil Paint");
  ASSERT_TRUE(RenderPictures());
  const QPixmap placeholder = ThumbnailFactory::Instance().PlaceholderPixmap();
  for (SettingThumbnail* thumbnail : Scene()->FindCategory("Oil Paint")->grid->thumbnails) {
    SCOPED_TRACE(thumbnail->name.toStdString());
    // Both checks are needed: the flag says the thumbnail wants no further render, and the
    // comparison says that what it got is not the placeholder.
    EXPECT_FALSE(thumbnail->needsRender);
    EXPECT_NE(thumbnail->pixmap().toImage(), placeholder.toImage());
  }
}

}  // namespace
