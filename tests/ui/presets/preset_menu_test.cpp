// The preset menu and the manage menu as rebuilt from temporary factory and
// user group folders holding presets written by the project's writer.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QWidgetAction>
#include <memory>

#include "filter/general_filter.h"
#include "params/four_char_code.h"
#include "params/parameter_map.h"
#include "params/ui_language.h"
#include "presets/preset_file.h"
#include "presets/preset_ref.h"
#include "preset_box_fixture.h"
#include "ui/controls/slider_control.h"
#include "ui/presets/preset_groupbox.h"

// Sets the box's reference as its values would, then rebuilds.
class PresetMenuTestPeer {
 public:
  // Writes the private reference directly, so no preset file is loaded and no control changes. The
  // reference is set before the rebuild because the rebuild reads it to decide which entry is
  // ticked and whether a modified entry leads the menu.
  static void Show(PresetGroupbox& box, const PresetRef& ref) {
    box.currentPreset_ = ref;
    box.RebuildPresetMenu();
  }
};

namespace {

// One name in three roles: the subfolder of both the factory and the user folder, the group
// written into each preset file, and the group the box is made for. A preset is listed only when
// these agree.
const QString kGroup = QStringLiteral("Colors");

// QObject::receivers is protected; a member pointer named through a
// derived class reaches it.
struct ReceiverCount : QObject {
  // The member pointer has the type of the QObject member, so it can be applied to an object that
  // is no ReceiverCount. The signal text has to come from the SIGNAL() macro, as receivers()
  // expects that form.
  static int Of(const QObject* object, const char* signal) {
    return (object->*(&ReceiverCount::receivers))(signal);
  }
};

// File and name are separate because entries show the name while references use the file: "RnB" is
// the file of the preset shown as R&B. An empty category or description is left out of the written
// map altogether.
struct Preset {
  QString file;  // without ".f1s"
  QString name;
  QString category;
  QString description;
};

class PresetMenuTest : public PresetBoxFixture {
 protected:
  QString FactoryGroup() const { return factory_.path() + QLatin1Char('/') + kGroup; }
  QString UserGroup() const { return general_->GetUserDataFolder() + QLatin1Char('/') + kGroup; }

  // Returns void because ASSERT_TRUE needs it. A failed write is reported and leaves only this
  // helper, so the calling test runs on. The group can differ from the folder, which gives a file
  // lying in one group's folder but belonging to another.
  static void Write(const QString& folder, const Preset& preset, const QString& group = kGroup) {
    ParameterMap map = NewParameterMap();
    // Names are stored per language, so the preset is written under the language the interface is
    // using now.
    map.insert(Code::SEls, QVariantMap{{UILanguage(), preset.name}});
    if (!preset.category.isEmpty())
      map.insert(Code::SElc, QVariantMap{{UILanguage(), preset.category}});
    if (!preset.description.isEmpty())
      map.insert(Code::SEld, QVariantMap{{UILanguage(), preset.description}});
    ASSERT_TRUE(WritePresetFile(folder + QLatin1Char('/') + preset.file + QStringLiteral(".f1s"), map,
                                group));
  }

  // The constructor already fills the menu, so tests write their presets first. Those that also
  // need a certain current preset go on to PresetMenuTestPeer::Show.
  static std::unique_ptr<PresetGroupbox> MakeBox() {
    return std::make_unique<PresetGroupbox>(FourCC("PRco"), FourCC("DSco"), nullptr, QString(),
                                            QStringLiteral("Select the preset for the image colors"),
                                            kGroup, true, false);
  }

  // Takes the text form of a reference, a kind and a file: "Factory: ", "User: ", and
  // "Custom_Factory: " or "Custom: " for the modified states.
  static PresetRef Ref(const QString& text) {
    PresetRef ref;
    ref.FromText(kGroup, text);
    return ref;
  }

  // Entry texts of a menu, separators as "-" or "-<section text>".
  static QStringList Texts(const QMenu* menu) {
    // A submenu counts as one entry under its own title; its contents need a call of their own.
    // Widget entries get "=", which tells the heading "=User Settings" from a preset that happened
    // to have that name.
    QStringList texts;
    for (const QAction* action : menu->actions())
      texts.append(action->isSeparator()                      ? QLatin1Char('-') + action->text()
                   : qobject_cast<const QWidgetAction*>(action) ? QLatin1Char('=') + action->text()
                                                                 : action->text());
    return texts;
  }

  // Descends into submenus, so a ticked preset inside a category is found too. The action that
  // opens a submenu is never counted itself.
  static QList<QAction*> Checked(const QMenu* menu) {
    QList<QAction*> checked;
    for (QAction* action : menu->actions()) {
      if (action->menu()) checked += Checked(action->menu());
      else if (action->isChecked()) checked.append(action);
    }
    return checked;
  }

  // Searches the top level only and returns the first match, or null. The text is compared as
  // stored in the action, so an ampersand has to be given doubled, as in "R&&B".
  static QAction* Find(const QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
      if (action->text() == text) return action;
    }
    return nullptr;
  }
};

TEST_F(PresetMenuTest, PartsAreSortedByNameWithTheUserPartUnderItsHeading) {
  // "Abc-d.f1s" lists before "Abc.f1s"; without ".f1s" it sorts after.
  for (const char* file : {"abc", "Abcd", "Abc", "Abc-d"})
    Write(FactoryGroup(), {QLatin1String(file), QLatin1String(file), QString(), QString()});
  Write(UserGroup(), {QStringLiteral("Mine"), QStringLiteral("Mine"), QString(),
                      QStringLiteral("My own <b>colours</b>")});

  const auto box = MakeBox();
  PresetMenuTestPeer::Show(*box, Ref(QStringLiteral("Factory: Abc")));
  // The order is case-sensitive by character code: "Abc" is a prefix of "Abc-d" and comes first,
  // '-' (45) sorts before 'd' (100), and 'A' (65) before 'a' (97), which puts "abc" last.
  EXPECT_EQ(Texts(box->PresetMenu()),
            (QStringList{"Abc", "Abc-d", "Abcd", "abc", "=User Settings", "Mine"}));

  // Data names the part and the file; the description is the tooltip.
  const QAction* abc = Find(box->PresetMenu(), QStringLiteral("abc"));
  const QAction* mine = Find(box->PresetMenu(), QStringLiteral("Mine"));
  ASSERT_TRUE(abc && mine);
  EXPECT_EQ(abc->data().toString(), QStringLiteral("Factory: abc"));
  EXPECT_EQ(mine->data().toString(), QStringLiteral("User: Mine"));
  EXPECT_EQ(mine->toolTip(), QStringLiteral("My own <b>colours</b>"));
  EXPECT_TRUE(abc->isCheckable());
  // Compares action pointers, so this checks both that a single entry is ticked and that it is the
  // one for "Abc", not "abc".
  EXPECT_EQ(Checked(box->PresetMenu()), QList<QAction*>{Find(box->PresetMenu(), "Abc")});
  EXPECT_EQ(box->PresetCombo()->CurrentAction(), Find(box->PresetMenu(), "Abc"));
  EXPECT_EQ(box->PresetCombo()->currentText(), QStringLiteral("Abc"));
}

TEST_F(PresetMenuTest, AmpersandsShowAsWrittenInNamesAndCategories) {
  // Jive and Twist share a category and R&B has none. By name R&B falls between them, so the test
  // also shows that Twist joins the submenu opened for Jive instead of starting a second one.
  Write(UserGroup(), {QStringLiteral("Jive"), QStringLiteral("Jive"), QStringLiteral("Rock & Roll"), {}});
  Write(UserGroup(), {QStringLiteral("Twist"), QStringLiteral("Twist"), QStringLiteral("Rock & Roll"), {}});
  Write(UserGroup(), {QStringLiteral("RnB"), QStringLiteral("R&B"), QString(), QString()});
  // The same category in the factory part gets a submenu of its own.
  Write(FactoryGroup(), {QStringLiteral("Swing"), QStringLiteral("Swing"), QStringLiteral("Rock & Roll"), {}});

  const auto box = MakeBox();
  PresetMenuTestPeer::Show(*box, Ref(QStringLiteral("User: RnB")));
  const QMenu* menu = box->PresetMenu();
  // The submenu sits where its first preset ("Jive") falls.
  EXPECT_EQ(Texts(menu), (QStringList{"Rock && Roll", "=User Settings", "Rock && Roll", "R&&B"}));

  QList<QMenu*> submenus;
  for (QAction* action : menu->actions()) {
    if (action->menu()) submenus.append(action->menu());
  }
  // Guards the indexing below. The factory part comes first, so submenus[0] holds Swing and
  // submenus[1] the user presets.
  ASSERT_EQ(submenus.size(), 2);
  // With no icon text set, QAction derives it from the text and turns "&&" back into "&", which
  // gives the category as a person reads it.
  EXPECT_EQ(submenus[1]->menuAction()->iconText(), QStringLiteral("Rock & Roll"));
  EXPECT_EQ(Texts(submenus[0]), QStringList{"Swing"});
  EXPECT_EQ(Texts(submenus[1]), (QStringList{"Jive", "Twist"}));
  // The categories come back with single ampersands, and one shared by two presets is listed once.
  EXPECT_EQ(box->UserCategories(), QStringList{"Rock & Roll"});

  // No mnemonic: the name is matched as read, before the doubling.
  const QAction* rnb = Find(menu, QStringLiteral("R&&B"));
  ASSERT_NE(rnb, nullptr);
  // With a single ampersand, "R&B" would make B a shortcut and hide the ampersand.
  EXPECT_TRUE(QKeySequence::mnemonic(rnb->text()).isEmpty());
  EXPECT_TRUE(rnb->isChecked());
}

TEST_F(PresetMenuTest, OnlyReadablePresetsOfTheGroupAreListed) {
  Write(UserGroup(), {QStringLiteral("Good"), QStringLiteral("Good"), QString(), QString()});
  // The file lies in the Colors folder but names the group Tone, so its place alone does not get
  // it listed.
  Write(UserGroup(), {QStringLiteral("Toned"), QStringLiteral("Toned"), QString(), QString()},
        QStringLiteral("Tone"));
  Write(UserGroup(), {QStringLiteral("Cut"), QStringLiteral("Cut"), QString(), QString()});
  QFile cut(UserGroup() + QStringLiteral("/Cut.f1s"));
  // ReadWrite keeps the contents, whereas WriteOnly alone would empty the file and leave nothing
  // to halve.
  ASSERT_TRUE(cut.open(QIODevice::ReadWrite));
  ASSERT_TRUE(cut.resize(cut.size() / 2));
  cut.close();
  // Neither a differently cased suffix nor a name its reference cannot reach.
  ASSERT_TRUE(QFile::copy(UserGroup() + QStringLiteral("/Good.f1s"), UserGroup() + QStringLiteral("/Upper.F1S")));
  // Both copies hold a valid preset named Good, so only their file names can keep them out. A copy
  // let through would show as a second "Good" in the list.
  ASSERT_TRUE(QFile::copy(UserGroup() + QStringLiteral("/Good.f1s"), UserGroup() + QStringLiteral("/Qu'ote.f1s")));

  const auto box = MakeBox();
  PresetMenuTestPeer::Show(*box, Ref(QStringLiteral("User: Good")));
  // No factory preset: no heading above the user part.
  EXPECT_EQ(Texts(box->PresetMenu()), QStringList{"Good"});
}

// Both parts hold the same file and name, so the texts cannot tell the entries apart. The data
// can, as it carries the kind: "Factory: Same" against "User: Same".
TEST_F(PresetMenuTest, OnlyTheCurrentKindsEntryIsTicked) {
  Write(FactoryGroup(), {QStringLiteral("Same"), QStringLiteral("Same"), QString(), QString()});
  Write(UserGroup(), {QStringLiteral("Same"), QStringLiteral("Same"), QString(), QString()});
  const auto box = MakeBox();
  const struct {
    const char* reference;
    const char* tickedData;
  } cases[] = {{"Factory: Same", "Factory: Same"}, {"User: Same", "User: Same"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reference);
    PresetMenuTestPeer::Show(*box, Ref(QLatin1String(c.reference)));
    const QList<QAction*> checked = Checked(box->PresetMenu());
    ASSERT_EQ(checked.size(), 1);
    EXPECT_EQ(checked[0]->data().toString(), QLatin1String(c.tickedData));
    EXPECT_EQ(box->PresetCombo()->CurrentAction(), checked[0]);
  }
}

TEST_F(PresetMenuTest, DeleteAndRenameOnlyForANamedUserPreset) {
  Write(FactoryGroup(), {QStringLiteral("Plain"), QStringLiteral("Plain"), QString(), QString()});
  Write(UserGroup(), {QStringLiteral("Plain"), QStringLiteral("Plain"), QString(), QString()});
  const auto box = MakeBox();
  // A user reference with an empty name, built directly from its parts. The kind alone does not
  // enable Delete and Rename; there has to be a preset to act on.
  PresetRef unnamed(PresetRef::kUser, kGroup, QString());
  const struct {
    PresetRef ref;
    bool userActions;
  } cases[] = {
      {Ref(QStringLiteral("Factory: Plain")), false},
      {Ref(QStringLiteral("User: Plain")), true},
      {Ref(QStringLiteral("Custom_Factory: Plain")), false},
      {Ref(QStringLiteral("Custom: Plain")), false},
      {unnamed, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ref.ToText().toStdString());
    PresetMenuTestPeer::Show(*box, c.ref);
    const QMenu* manage = box->ManageMenu();
    // Stops the test before the indexing below if an entry is missing or the order has changed.
    ASSERT_EQ(Texts(manage), (QStringList{"Save As Preset", "Delete", "Rename"}));
    EXPECT_TRUE(manage->actions()[0]->isEnabled());
    EXPECT_EQ(manage->actions()[1]->isEnabled(), c.userActions);
    EXPECT_EQ(manage->actions()[2]->isEnabled(), c.userActions);
  }
  // As a child of the box, the menu is destroyed together with it.
  EXPECT_EQ(box->ManageMenu()->parent(), box.get());
}

TEST_F(PresetMenuTest, ModifiedPresetLeadsTheMenuTicked) {
  Write(FactoryGroup(), {QStringLiteral("Warm"), QStringLiteral("Warm"), QString(), QString()});
  const auto box = MakeBox();
  // The heading appears in all three cases although no user preset exists: the factory preset is
  // enough to bring it. Only the modified states add the leading entry and its separator.
  const struct {
    const char* reference;
    QStringList texts;
    const char* combo;
  } cases[] = {
      {"Custom_Factory: Warm", {"Warm (*modified)", "-", "Warm", "=User Settings"}, "Warm*"},
      // The plain custom state: "Custom" without the mark.
      {"Custom: Custom", {"Custom (*modified)", "-", "Warm", "=User Settings"}, "Custom"},
      {"Factory: Warm", {"Warm", "=User Settings"}, "Warm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reference);
    PresetMenuTestPeer::Show(*box, Ref(QLatin1String(c.reference)));
    const QMenu* menu = box->PresetMenu();
    EXPECT_EQ(Texts(menu), c.texts);
    const QList<QAction*> checked = Checked(menu);
    ASSERT_EQ(checked.size(), 1);
    // The first entry is the modified one in the first two cases and Warm itself in the last. With
    // a single tick allowed, Warm stays unticked while its modified form is current.
    EXPECT_EQ(checked[0], menu->actions()[0]);
    EXPECT_EQ(box->PresetCombo()->currentText(), QLatin1String(c.combo));
  }
  // No preset entry is current while modified: Up and Down have no start.
  PresetMenuTestPeer::Show(*box, Ref(QStringLiteral("Custom_Factory: Warm")));
  EXPECT_EQ(box->PresetCombo()->CurrentAction(), nullptr);
  EXPECT_TRUE(box->PresetMenu()->actions()[0]->data().isNull());
}

TEST_F(PresetMenuTest, RebuildsLeaveNoSubmenusOrConnectionsBehind) {
  Write(FactoryGroup(), {QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("Cat"), QString()});
  Write(UserGroup(), {QStringLiteral("B"), QStringLiteral("B"), QStringLiteral("Cat"), QString()});
  const auto box = MakeBox();
  // Objects released with deleteLater() go only when their DeferredDelete event is delivered. No
  // event loop runs here, so the events are sent by hand.
  const auto settle = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); };
  // Clears what building the box left pending, so that the counts below are a true baseline.
  settle();
  const int menus = box->findChildren<QMenu*>().size();
  const int entries = box->findChildren<QAction*>().size();
  const int hovered = ReceiverCount::Of(box->PresetMenu(), SIGNAL(hovered(QAction*)));
  EXPECT_EQ(hovered, 1);
  // A hundred rounds make a leak plain: one submenu left behind by each rebuild would raise the
  // count by 100.
  for (int i = 0; i < 100; ++i) box->RebuildPresetMenu();
  settle();
  EXPECT_EQ(box->findChildren<QMenu*>().size(), menus);
  EXPECT_EQ(box->findChildren<QAction*>().size(), entries);
  // Rebuilding refills the same menu object, so connecting hovered again on each round would add
  // up here to 101 receivers.
  EXPECT_EQ(ReceiverCount::Of(box->PresetMenu(), SIGNAL(hovered(QAction*))), hovered);
}

TEST_F(PresetMenuTest, RebuildFromInsideAnEntrysSignalsKeepsTheEntryAlive) {
  Write(FactoryGroup(), {QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("Cat"), QString()});
  Write(FactoryGroup(), {QStringLiteral("B"), QStringLiteral("B"), QString(), QString()});
  const auto box = MakeBox();
  // This pointer is used across all the rebuilds below, so the test relies on RebuildPresetMenu
  // replacing the entries and keeping the menu.
  QMenu* menu = box->PresetMenu();
  // Previews and choices rebuild the menu while it is handling the entry.
  // The box's own preview would make B current and drop the modified entry,
  // moving B from under the pointer; only the rebuilds are wanted here.
  QObject::disconnect(menu, &QMenu::hovered, box.get(), nullptr);
  int rebuilds = 0;
  // Declared after the box and the counter, so it is destroyed before them and takes its
  // connections along. The lambdas refer to both.
  QObject context;
  QObject::connect(menu, &QMenu::hovered, &context, [&] {
    // Only the first hover rebuilds; later ones are just counted, so a hover brought on by the
    // rebuild cannot start another.
    if (++rebuilds == 1) box->RebuildPresetMenu();
  });
  menu->popup(QPoint(10, 10));
  // The point is taken once and used for all the events below. It stays valid because the rebuild
  // lists the same entries, which leaves B in its place.
  const QPoint at = menu->actionGeometry(Find(menu, QStringLiteral("B"))).center();
  QMouseEvent move(QEvent::MouseMove, at, menu->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(menu, &move);
  ASSERT_GE(rebuilds, 1);
  // The entry under the pointer is now one of the rebuilt menu.
  QAction* b = Find(menu, QStringLiteral("B"));
  ASSERT_NE(b, nullptr);
  int choices = 0;
  // Connected only after the first rebuild, since that replaced the earlier B. Entries made by
  // later rebuilds lack this connection, so choices counts this one action.
  QObject::connect(b, &QAction::triggered, &context, [&] {
    ++choices;
    box->RebuildPresetMenu();
  });
  // Makes the rebuilt entry the active one before the click.
  QCoreApplication::sendEvent(menu, &move);
  QMouseEvent press(QEvent::MouseButtonPress, at, menu->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, menu->mapToGlobal(at), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(menu, &press);
  QCoreApplication::sendEvent(menu, &release);
  // The entries replaced during the click are freed here, after the menu has finished handling it.
  // Freeing them inside the signal would pull the action away from the code still emitting it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(choices, 1);
  EXPECT_GE(rebuilds, 1);
  // The choice loaded B, so the rebuilt menu has no modified entry.
  EXPECT_EQ(Texts(box->PresetMenu()), (QStringList{"Cat", "B", "=User Settings"}));
  menu->hide();
}

TEST_F(PresetMenuTest, MissingFactoryGroupFolderIsNotCreated) {
  Write(UserGroup(), {QStringLiteral("Mine"), QStringLiteral("Mine"), QString(), QString()});
  const auto box = MakeBox();
  // Only the user group's folder has been written, so a factory folder found afterwards would have
  // been created by the box.
  box->UpdateUserFolder();
  EXPECT_FALSE(QDir(FactoryGroup()).exists());
  // A box given no reference starts in the plain custom state, hence the leading modified entry.
  // With no factory preset, there is no heading above Mine.
  EXPECT_EQ(Texts(box->PresetMenu()), (QStringList{"Custom (*modified)", "-", "Mine"}));
}

}  // namespace

TEST_F(PresetMenuTest, ChoosingAnEntryOrSteppingToItLoadsItsPresetAndTicksIt) {
  for (const auto& [file, saturation] : {std::pair<const char*, int>{"Muted", -40}, {"Vivid", 40}}) {
    ParameterMap map = NewParameterMap();
    map.insert(Code::SEls, QVariantMap{{UILanguage(), QLatin1String(file)}});
    // Write() stores no parameter values, so these presets are built here, each with its own
    // saturation to show which one was loaded.
    map.insert(Code::COsb, saturation);
    ASSERT_TRUE(WritePresetFile(FactoryGroup() + QLatin1Char('/') + QLatin1String(file) + ".f1s", map, kGroup));
  }
  const auto box = MakeBox();
  box->AddControl(new IntSliderControl(Code::COsb, QStringLiteral("Saturation"), QString(), -100, 100, 0),
                  true, true);
  // Only marks Muted as current; the control keeps its 0. The first step, to Vivid, is then a real
  // change, and the second goes back to Muted.
  PresetMenuTestPeer::Show(*box, Ref(QStringLiteral("Factory: Muted")));

  const struct {
    const char* entry;
    bool byKeys;  // reached with Up or Down on the closed combo
    int saturation;
  } steps[] = {{"Vivid", false, 40}, {"Muted", true, -40}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.entry);
    QSignalSpy values(box.get(), &PresetGroupbox::ValueChanged);
    QSignalSpy undoSteps(box.get(), &PresetGroupbox::AddUndoStep);
    // Looked up anew in each step, as loading the previous preset rebuilt the menu and replaced
    // its entries.
    QAction* entry = Find(box->PresetMenu(), QLatin1String(step.entry));
    ASSERT_NE(entry, nullptr);
    // Emits the combo's signal directly in place of a key press.
    if (step.byKeys) emit box->PresetCombo()->movetoItem(entry);
    else entry->trigger();

    const QString reference = QStringLiteral("Factory: ") + QLatin1String(step.entry);
    // One signal for the control and one for the reference, in that order: choosing Vivid sends
    // saturation 40, then "Factory: Vivid". Both together make a single undo step.
    ASSERT_EQ(values.size(), 2);
    EXPECT_EQ(values[0], (QList<QVariant>{Code::COsb, step.saturation}));
    EXPECT_EQ(values[1], (QList<QVariant>{FourCC("PRco"), reference}));
    EXPECT_EQ(undoSteps.size(), 1);
    // The rebuilt menu ticks the chosen entry.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The replaced entries are gone by now, so the tick is read from the menu as the choice left
    // it.
    const QList<QAction*> ticked = Checked(box->PresetMenu());
    ASSERT_EQ(ticked.size(), 1);
    EXPECT_EQ(ticked[0]->data().toString(), reference);
    EXPECT_EQ(box->PresetCombo()->currentText(), QLatin1String(step.entry));
  }
}
