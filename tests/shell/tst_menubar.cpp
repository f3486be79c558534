/*
 * Checks the shared menu bar: where each item sits, what it reads and which key it has, and how
 * enabling and dispatch ask the front window first and the application after it. Two small
 * handlers record the names that reach them, so a test can tell who served an item. The menu bar
 * is one object for all the tests, so state left by one is seen by the next, and a handler set on
 * it has to be taken off before it is destroyed. A window must be shown, exposed and activated
 * before the menu bar is asked anything, because the outcome depends on which window is in front.
 */
#include "shell/menubar1.h"
#include "testenv.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace {
// A window that serves a few items and records what reached it.
class HandlerWindow : public QMainWindow, public MenuHandler
{
public:
    // The lists are independent: a name may be in handles and not in enables, which is how a test
    // shows that a disabled item is held back before the handler is asked.
    QStringList enables;
    QStringList handles;
    // Only accepted names are kept, in the order they came.
    QStringList received;
    // Turns on what is listed and leaves everything else alone; turning items off is the menu
    // bar's part.
    void Event_EnableMenuItems() override
    {
        for (const QString &n : enables)
            MenuBar1::shared()->enable(n);
    }
    bool MenuItemAction(const QString &name) override
    {
        // False means "not mine", and lets the menu bar go on to the application handler.
        if (!handles.contains(name))
            return false;
        received << name;
        return true;
    }
};

// Accepts every name it is given, so whatever it did not record was either served by the window or
// held back by the menu bar. It enables one item only, which tells its share of the enabling from
// the window's.
class AppHandler : public MenuHandler
{
public:
    QStringList received;
    void Event_EnableMenuItems() override { MenuBar1::shared()->enable("PreferencesMenu"); }
    bool MenuItemAction(const QString &name) override
    {
        received << name;
        return true;
    }
};
} // namespace

class TestMenuBar : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void items_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("caption");
        // Shortcuts are in Qt's portable text form; empty means that the item has none. Ctrl+S
        // stands here twice on purpose, see sharedShortcutFollowsEnabling.
        QTest::addColumn<QString>("shortcut");
        QTest::newRow("network") << "CreateNetworkMenu" << "FileMenu" << "Create Network…" << "";
        QTest::newRow("close") << "CloseWindowMenu" << "FileMenu" << "Close Window" << "Ctrl+W";
        QTest::newRow("quit") << "FileQuit" << "FileMenu" << "Quit" << "Ctrl+Q";
        QTest::newRow("undo") << "EditUndo" << "EditMenu" << "Undo" << "Ctrl+Z";
        QTest::newRow("clear") << "EditClear" << "EditMenu" << "Clear" << "";
        QTest::newRow("class") << "PupilGroupsMenu" << "EditMenu" << "Edit Class…" << "Ctrl+K";
        QTest::newRow("prefs") << "PreferencesMenu" << "EditMenu" << "Preferences…" << "Ctrl+,";
        QTest::newRow("choose pupil") << "PupilChoose" << "PupilMenu" << "Choose…" << "Ctrl+O";
        QTest::newRow("new pupil") << "NewPupilMenu" << "PupilMenu" << "New…" << "Ctrl+N";
        QTest::newRow("logoff") << "Unload" << "PupilMenu" << "Logoff" << "";
        QTest::newRow("history") << "TestResultsMenu" << "PupilMenu" << "History…" << "Ctrl+I";
        QTest::newRow("options") << "PupilOptions" << "PupilMenu" << "Options…" << "Ctrl+Y";
        QTest::newRow("import") << "ImportTextTestMenu" << "TheMenu" << "Import…" << "Ctrl+Shift+I";
        QTest::newRow("say word") << "EditorSayWord" << "EditWord" << "Say" << "Ctrl+A";
        QTest::newRow("save") << "SaveTestMenu" << "TheMenu" << "Save" << "Ctrl+S";
        QTest::newRow("start") << "StartTestMenu" << "UntitledMenu2" << "Start" << "Ctrl+S";
        QTest::newRow("stop") << "StopTestMenu" << "UntitledMenu2" << "Stop" << "Ctrl+.";
        QTest::newRow("new game") << "HangNewGame" << "UntitledMenu1" << "New Game" << "Ctrl+G";
        QTest::newRow("about") << "AboutQuorvelMenu" << "HelpMenu" << "About Quorvel…" << "";
        // The ellipsis is part of this item's name, not only of its caption.
        QTest::newRow("donate") << "EditDonate…" << "HelpMenu" << "Donate…" << "";
        // This caption ends in three full stops and not in the ellipsis character; the comparison
        // is exact.
        QTest::newRow("update") << "HelpCheckforUpdate" << "HelpMenu" << "Check for Update..." << "";
        QTest::newRow("help") << "InfoMenu" << "HelpMenu" << "Quorvel Help" << "";
    }
    void items()
    {
        QFETCH(QString, name);
        QFETCH(QString, menu);
        QFETCH(QString, caption);
        QFETCH(QString, shortcut);
        QAction *a = MenuBar1::shared()->item(name);
        // Ends the test for an unknown name before the pointer is used.
        QVERIFY(a);
        QCOMPARE(a->objectName(), name);
        QCOMPARE(a->text(), caption);
        QCOMPARE(a->shortcut().toString(), shortcut);
        bool inMenu = false;
        for (QMenu *m : MenuBar1::shared()->menus()) {
            // The wanted menu may be a top-level menu or a submenu somewhere below one, so both
            // are tried under each top-level menu.
            const auto subs = m->findChildren<QMenu *>(menu);
            QMenu *target = m->objectName() == menu ? m : (subs.isEmpty() ? nullptr : subs.first());
            if (target && target->actions().contains(a))
                inMenu = true;
        }
        QVERIFY2(inMenu, qPrintable(name + " not in " + menu));
    }

    void menusInOrder()
    {
        QStringList titles;
        for (QMenu *m : MenuBar1::shared()->menus())
            titles << m->title();
        // Titles are compared with their mnemonic marks, hence "&Edit".
        QCOMPARE(titles, (QStringList{"File", "&Edit", "Pupil", "Test", "Drill", "Hangman", "Help"}));
        // Separators and the Word submenu title count as items.
        QCOMPARE(MenuBar1::shared()->itemNames().size(), 43);
    }

    // Only auto-enabled items and those the front window and application enable are on.
    void enablingProtocol()
    {
        AppHandler app;
        MenuBar1::shared()->setApplicationHandler(&app);
        HandlerWindow w;
        w.enables = {"StartTestMenu"};
        w.show();
        QVERIFY(TestEnv::waitExposed(&w));
        w.activateWindow();
        // Switched on by hand so that the update has something to switch off; without it the check
        // on StopTestMenu below would prove little.
        MenuBar1::shared()->item("StopTestMenu")->setEnabled(true); // stale state from before
        MenuBar1::shared()->updateEnabling();
        auto on = [](const char *n) { return MenuBar1::shared()->item(n)->isEnabled(); };
        QVERIFY(on("StartTestMenu"));
        QVERIFY(on("PreferencesMenu"));
        // Neither handler enables this item or the next two, so they can only be on because the
        // menu bar enables them by itself.
        QVERIFY(on("FileQuit"));
        QVERIFY(on("EditCopy"));
        QVERIFY(on("InfoMenu"));
        QVERIFY(!on("StopTestMenu"));
        QVERIFY(!on("SaveTestMenu"));
        QVERIFY(!on("UntitledMenu9"));
        // The handler is a local object, so the shared menu bar must let go of it before it is
        // destroyed.
        MenuBar1::shared()->setApplicationHandler(nullptr);
    }

    // The front window's handler wins; an item it does not serve reaches the application.
    void dispatchOrder()
    {
        AppHandler app;
        MenuBar1::shared()->setApplicationHandler(&app);
        HandlerWindow w;
        w.handles = {"StartTestMenu"};
        w.show();
        QVERIFY(TestEnv::waitExposed(&w));
        w.activateWindow();
        QVERIFY(MenuBar1::shared()->dispatch("StartTestMenu"));
        // The window does not list FileQuit and returns false, so the item goes on to the
        // application.
        QVERIFY(MenuBar1::shared()->dispatch("FileQuit"));
        QCOMPARE(w.received, QStringList{"StartTestMenu"});
        QCOMPARE(app.received, QStringList{"FileQuit"});
        // The application handler accepts any name, so this refusal comes from the menu bar
        // itself.
        QVERIFY(!MenuBar1::shared()->dispatch("UntitledMenu8"));
        MenuBar1::shared()->setApplicationHandler(nullptr);
    }

    // Ctrl+S belongs to two items; the one the front window enables gets the key, and a
    // shortcut on an item nobody enabled does nothing.
    void sharedShortcutFollowsEnabling()
    {
        HandlerWindow w;
        w.enables = {"StartTestMenu"};
        w.handles = {"StartTestMenu", "SaveTestMenu", "StopTestMenu"};
        MenuBar1::shared()->installOn(&w);
        w.show();
        QVERIFY(TestEnv::waitExposed(&w));
        w.activateWindow();
        // No update is asked for before the key press. The press itself has to bring the enabling
        // up to date, or the two items with Ctrl+S could not be told apart.
        QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(w.received, QStringList{"StartTestMenu"});
        w.received.clear();
        // Only the window's answer changes here; the same key must now reach the other item, which
        // shows that the enabling is asked for anew and not remembered.
        w.enables = {"SaveTestMenu"};
        QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(w.received, QStringList{"SaveTestMenu"});
        w.received.clear();
        // The window would accept StopTestMenu but does not enable it, so an empty list shows that
        // the key was stopped by the enabling.
        QTest::keyClick(&w, Qt::Key_Period, Qt::ControlModifier);
        QVERIFY(w.received.isEmpty());
    }
};

QV_TEST_MAIN(TestMenuBar)
#include "tst_menubar.moc"
