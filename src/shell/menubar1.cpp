/*
 * Fills the menus from tables of rows and carries out what is picked from them. One object, made
 * on first use, keeps each action under its item name, and the same menus hang in the bar of each
 * window passed to installOn(). Enabling runs in passes: default states, then the front window,
 * then the application, then the limits of a wait. A triggered action comes back as its name,
 * which is offered to the front window, then to the application, and for editing items at last to
 * the focused text control.
 */
#include "shell/menubar1.h"

#include "platform/updater.h"

#include "shell/waitguard.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

#include <optional>

namespace {
MenuBar1 *instance = nullptr;

enum class Kind { Plain, Quit, Prefs, AppMenu, Submenu };
} // namespace

// One row of a menu table. The name is the key under which the action is stored, so it must differ
// from the other rows' names and from the menu names; a caption of "-" makes a separator.
struct MenuRow {
    QString name;
    QString caption;
    QString shortcut; // "Cmd+…" as the menus are described; Cmd is Ctrl here
    Kind kind = Kind::Plain;
    // True turns the item on at the start of each enabling pass; false leaves it off until an
    // enabling step calls enable() for it.
    bool autoEnable = false;
    QString parent; // a submenu inside this menu, when set
};

// The instance is set only after the constructor has returned, so code run while the menus are
// built must not call shared() again.
MenuBar1 *MenuBar1::shared()
{
    if (!instance)
        instance = new MenuBar1();
    return instance;
}

bool MenuBar1::exists()
{
    return instance != nullptr;
}

// Clearing the pointer lets a later shared() build a new object; without it, exists() would still
// say true for a deleted one.
void MenuBar1::release()
{
    delete instance;
    instance = nullptr;
}

// The order of these calls is the order of the menus in a bar. updateWebItems() comes after them
// because it uses the Donate action without a null check.
MenuBar1::MenuBar1()
{
    Untitled1();
    Untitled2();
    Untitled3();
    Untitled4();
    Untitled5();
    Untitled6();
    Untitled7();
    updateWebItems();
    // Shortcuts must see the same enabled items as an open menu would.
    qApp->installEventFilter(this);
}

// Works on visibility, which updateEnabling() leaves alone, so a hidden item stays hidden through
// later enabling passes.
void MenuBar1::updateWebItems()
{
    // Donate is offered only where a donation page is set.
    m_items.value(QStringLiteral("EditDonate…"))->setVisible(
        !Updater::configuredPage(QStringLiteral("donate")).isEmpty());
}

// Makes one menu and registers its title and rows by name. The title's action goes into the same
// table as the items, so item() finds it too.
void MenuBar1::buildMenu(const QString &name, const QString &caption, const QList<MenuRow> &rows)
{
    auto *menu = new QMenu(caption);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    m_menus << menu;
    m_items.insert(name, menu->menuAction());
    m_autoEnable.insert(name, true); // titles stay choosable; their items carry the enabling
    connect(menu, &QMenu::aboutToShow, this, &MenuBar1::updateEnabling);

    QHash<QString, QMenu *> submenus;
    for (const MenuRow &row : rows) {
        // A submenu's row must come before the rows that name it as parent, as EditWord does
        // before EditorNewWord; otherwise the lookup gives a null menu.
        QMenu *parentMenu = row.parent.isEmpty() ? menu : submenus.value(row.parent);
        QAction *action = nullptr;
        if (row.kind == Kind::Submenu) {
            auto *sub = parentMenu->addMenu(row.caption);
            sub->setObjectName(row.name);
            connect(sub, &QMenu::aboutToShow, this, &MenuBar1::updateEnabling);
            submenus.insert(row.name, sub);
            action = sub->menuAction();
        } else if (row.caption == QLatin1String("-")) {
            action = parentMenu->addSeparator();
        } else {
            action = parentMenu->addAction(row.caption);
            if (!row.shortcut.isEmpty()) {
                QString keys = row.shortcut;
                keys.replace(QLatin1String("Cmd+"), QLatin1String("Ctrl+"));
                action->setShortcut(QKeySequence(keys));
                // The keys work from whichever window of the application is active. Some are given
                // twice, such as Ctrl+S for SaveTestMenu and StartTestMenu: Qt triggers neither
                // while both are enabled, so enabling steps must turn on one at a time.
                action->setShortcutContext(Qt::ApplicationShortcut);
            }
            // A copy, because the row is gone by the time the item is chosen.
            const QString itemName = row.name;
            connect(action, &QAction::triggered, this, [this, itemName] { dispatch(itemName); });
        }
        action->setObjectName(row.name);
        switch (row.kind) {
        case Kind::Quit:
            action->setMenuRole(QAction::QuitRole);
            break;
        case Kind::Prefs:
            action->setMenuRole(QAction::PreferencesRole);
            break;
        case Kind::AppMenu:
            action->setMenuRole(QAction::ApplicationSpecificRole);
            break;
        default:
            // Without an explicit role, Qt on macOS guesses one from the caption and may move the
            // item to the application menu.
            action->setMenuRole(QAction::NoRole);
        }
        m_items.insert(row.name, action);
        m_autoEnable.insert(row.name, row.autoEnable);
        m_order << row.name;
        action->setEnabled(row.autoEnable);
    }
}

void MenuBar1::Untitled1()
{
    buildMenu("FileMenu", "File",
              {{"CreateNetworkMenu", "Create Network…"},
               {"UntitledMenu9", "-"},
               {"CloseWindowMenu", "Close Window", "Cmd+W"},
               {"UntitledMenu8", "-"},
               {"FileQuit", "Quit", "Cmd+Q", Kind::Quit, true}});
}

void MenuBar1::Untitled2()
{
    buildMenu("EditMenu", "&Edit",
              {{"EditUndo", "Undo", "Cmd+Z", Kind::Plain, true},
               {"UntitledMenu7", "-"},
               {"EditCut", "Cut", "Cmd+X", Kind::Plain, true},
               {"EditCopy", "Copy", "Cmd+C", Kind::Plain, true},
               {"EditPaste", "Paste", "Cmd+V", Kind::Plain, true},
               {"EditClear", "Clear", "", Kind::Plain, true},
               {"UntitledMenu6", "-"},
               {"PupilGroupsMenu", "Edit Class…", "Cmd+K"},
               {"pseperator", "-"},
               {"PreferencesMenu", "Preferences…", "Cmd+,", Kind::Prefs}});
}

void MenuBar1::Untitled3()
{
    buildMenu("PupilMenu", "Pupil",
              {{"PupilChoose", "Choose…", "Cmd+O"},
               {"NewPupilMenu", "New…", "Cmd+N"},
               {"Unload", "Logoff"},
               {"UntitledMenu5", "-"},
               {"TestResultsMenu", "History…", "Cmd+I"},
               {"UntitledMenu4", "-"},
               {"ChangePupilPasswordMenu", "Change Password…"},
               {"PupilOptions", "Options…", "Cmd+Y"}});
}

void MenuBar1::Untitled4()
{
    buildMenu("TheMenu", "Test",
              {{"TestChoose", "Choose…", "Cmd+T"},
               {"UntitledMenu3", "-"},
               {"NewTestMenu", "New…"},
               {"EditTestMenu", "Edit…", "Cmd+E"},
               {"SaveTestMenu", "Save", "Cmd+S"},
               {"SaveTestAsMenu", "Save As…"},
               {"ImportTextTestMenu", "Import…", "Cmd+Shift+I"},
               {"EditWord", "Word", "", Kind::Submenu},
               {"EditorNewWord", "New", "Cmd+N", Kind::Plain, false, "EditWord"},
               {"EditorRemoveWord", "Remove", "", Kind::Plain, false, "EditWord"},
               {"EditorSayWord", "Say", "Cmd+A", Kind::Plain, false, "EditWord"}});
}

void MenuBar1::Untitled5()
{
    buildMenu("UntitledMenu2", "Drill",
              {{"StartTestMenu", "Start", "Cmd+S"},
               {"StopTestMenu", "Stop", "Cmd+."},
               {"RepeatMenu", "Repeat", "Cmd+R"}});
}

void MenuBar1::Untitled6()
{
    buildMenu("UntitledMenu1", "Hangman",
              {{"HangNewGame", "New Game", "Cmd+G"}, {"ClearScores", "Clear Scores…"}});
}

void MenuBar1::Untitled7()
{
    buildMenu("HelpMenu", "Help",
              {{"AboutQuorvelMenu", "About Quorvel…", "", Kind::AppMenu},
               {"EditDonate…", "Donate…", "", Kind::AppMenu, true},
               {"HelpCheckforUpdate", "Check for Update...", "", Kind::AppMenu},
               {"InfoMenu", "Quorvel Help", "", Kind::Plain, true}});
}

QAction *MenuBar1::item(const QString &name) const
{
    return m_items.value(name, nullptr);
}

// A QMainWindow hands out its one bar, but a plain window gets a new bar with each call, so call
// this once for such a window.
QMenuBar *MenuBar1::installOn(QWidget *window)
{
    QMenuBar *bar = nullptr;
    if (auto *main = qobject_cast<QMainWindow *>(window)) {
        bar = main->menuBar();
    } else {
        bar = new QMenuBar(window);
        if (window->layout())
            window->layout()->setMenuBar(bar);
    }
    bar->setObjectName(QStringLiteral("MenuBar1"));
    // The bar doesn't take ownership of the menus. They are shared, so a change to an item shows
    // in the other windows' bars as well.
    for (QMenu *menu : m_menus)
        bar->addMenu(menu);
    return bar;
}

QWidget *MenuBar1::frontWindow()
{
    if (QWidget *active = QApplication::activeWindow()) {
        // A menu popup is not a window of ours; look behind it.
        if (!qobject_cast<QMenu *>(active))
            return active;
    }
    // Offscreen and without a window manager nothing may be active: take the top-most
    // visible window (the last one raised is last in the stacking list Qt keeps).
    const QWidgetList windows = QApplication::topLevelWidgets();
    QWidget *front = nullptr;
    for (QWidget *w : windows) {
        if (w->isVisible() && !qobject_cast<QMenu *>(w) && w->windowType() != Qt::ToolTip
            && w->windowType() != Qt::Desktop)
            front = w;
    }
    // The loop runs to the end, so the last window that qualifies wins; null when none does.
    return front;
}

// Lasts only until the next enabling pass, which resets the item first. An unknown name is
// ignored.
void MenuBar1::enable(const QString &name)
{
    if (QAction *a = item(name))
        a->setEnabled(true);
}

void MenuBar1::updateEnabling()
{
    // An enabling step that leads back here would reset the items already turned on, so a nested
    // call does nothing.
    if (m_updating)
        return;
    m_updating = true;
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
        const bool separator = it.value()->isSeparator();
        it.value()->setEnabled(!separator && m_autoEnable.value(it.key()));
    }
    // Both handlers get their turn here, unlike in dispatch(), where the first one to accept an
    // item ends the search.
    if (auto *handler = dynamic_cast<MenuHandler *>(frontWindow()))
        handler->Event_EnableMenuItems();
    if (m_app)
        m_app->Event_EnableMenuItems();
    // Comes last so that a wait overrules what the handlers enabled. It only turns items off; Quit
    // keeps its state because dispatch() postpones it.
    if (WaitGuard::busy()) {
        for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
            if (it.key() != QLatin1String("FileQuit") && !allowedDuringWait(it.key()))
                it.value()->setEnabled(false);
    }
    m_updating = false;
}

bool MenuBar1::allowedDuringWait(const QString &name)
{
    static const QStringList items{QStringLiteral("AboutQuorvelMenu"), QStringLiteral("InfoMenu"),
                                   QStringLiteral("EditDonate…"), QStringLiteral("EditCopy")};
    if (items.contains(name))
        return true;
    if (name == QLatin1String("CloseWindowMenu"))
        return !WaitGuard::holdsWork(frontWindow());
    // The menus themselves open; their items decide.
    if (instance) {
        // Menu titles and the Word submenu have a menu and pass; EditorNewWord has none and is
        // refused.
        if (QAction *a = instance->item(name))
            return a->menu() != nullptr;
    }
    return false;
}

// True means the item was dealt with, which includes being refused or postponed by a wait; false
// means nothing took it. The enabled state is not looked at here, only the wait.
bool MenuBar1::dispatch(const QString &name)
{
    QAction *a = item(name);
    if (!a || a->isSeparator())
        return false;
    // Filled only during a wait, and then held until this call returns, by whichever path.
    std::optional<WaitGuard::CommandScope> duringWait;
    if (WaitGuard::busy()) {
        // Work under way: every command but the few that touch none of it waits or is refused.
        if (name == QLatin1String("FileQuit")) {
            // The name is captured by value because it is used after this call has ended. The
            // second run starts from the top and so checks for a wait again.
            WaitGuard::whenFree(name, [this, name] { dispatch(name); });
            return true;
        }
        if (!allowedDuringWait(name))
            return true;
        duringWait.emplace();
    }
    QPointer<QWidget> front = frontWindow();
    if (auto *handler = dynamic_cast<MenuHandler *>(front.data())) {
        if (handler->MenuItemAction(name))
            return true;
    }
    if (m_app && m_app->MenuItemAction(name))
        return true;
    // Editing items without a handler act on the focused text control.
    static const QHash<QString, const char *> editing{
        {"EditUndo", "undo"}, {"EditCut", "cut"}, {"EditCopy", "copy"}, {"EditPaste", "paste"}, {"EditClear", "clear"}};
    // For EditClear the table only leads into this branch: its "clear" slot is never invoked, as
    // that would empty the whole control.
    if (const char *slot = editing.value(name, nullptr)) {
        QWidget *focus = QApplication::focusWidget();
        if (name == QLatin1String("EditClear")) {
            // Clear removes the selection only, as the platform's Clear does.
            if (auto *line = qobject_cast<QLineEdit *>(focus)) {
                if (line->hasSelectedText()) // del() alone takes the next letter
                    line->del();
                return true;
            }
            if (auto *text = qobject_cast<QTextEdit *>(focus)) {
                // The cursor is a copy, but its edits reach the document; with no selection
                // nothing is removed.
                text->textCursor().removeSelectedText();
                return true;
            }
            if (auto *plain = qobject_cast<QPlainTextEdit *>(focus)) {
                plain->textCursor().removeSelectedText();
                return true;
            }
            return false;
        }
        // Finds the slot by signature, so "copy" is looked up as "copy()". A focused widget
        // without it, such as a button, leaves the item unhandled.
        if (focus && focus->metaObject()->indexOfMethod(QByteArray(slot) + "()") >= 0)
            return QMetaObject::invokeMethod(focus, slot);
    }
    return false;
}

bool MenuBar1::eventFilter(QObject *watched, QEvent *event)
{
    // Qt sends ShortcutOverride before it matches a shortcut: recompute the enabled items
    // first, so a shortcut obeys the same rules as the menu.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Plain typing skips the recomputing; the shortcuts in the tables all hold Ctrl.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            updateEnabling();
    }
    // The event is only observed and goes on to its receiver.
    return QObject::eventFilter(watched, event);
}
