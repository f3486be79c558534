#pragma once
// The one menu bar: seven menus whose items are shared QActions named after the items. A
// chosen item (menu or shortcut) goes to the front window's handler, else the application's.
// Enabling is recomputed before a menu opens and before a shortcut is matched: items that
// enable themselves stay enabled, every other item is disabled and then enabled only by the
// front window's and the application's enabling steps.
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

// Implemented by every window class that serves menu items, and by the application object.
class MenuHandler
{
public:
    virtual ~MenuHandler() = default;
    // Enables the items that apply now (MenuBar1::enable).
    virtual void Event_EnableMenuItems() {}
    // Runs the handler named after the item (`_<name>_Action`); false when there is none.
    virtual bool MenuItemAction(const QString &name) = 0;
};

class MenuBar1 : public QObject
{
    Q_OBJECT
public:
    static MenuBar1 *shared();
    static bool exists();
    static void release();

    // Finds an item (menus, items, the Word submenu) by name; nullptr for unknown names.
    QAction *item(const QString &name) const;
    QList<QMenu *> menus() const { return m_menus; }
    QStringList itemNames() const { return m_order; }

    // Puts the shared menus into a menu bar of that window (a QMainWindow's own bar, or a bar
    // laid at the top of a plain window).
    QMenuBar *installOn(QWidget *window);

    // The application object serving the items no window serves.
    void setApplicationHandler(MenuHandler *handler) { m_app = handler; }
    MenuHandler *applicationHandler() const { return m_app; }

    // The front window: the active window, else the top-most visible one.
    static QWidget *frontWindow();

    // The enabling protocol; run before a menu opens and before a shortcut is matched.
    void updateEnabling();
    // Called by enabling steps only.
    void enable(const QString &name);

    // Shows the items that open a web page only where that page is set (read at start-up).
    void updateWebItems();

    // Carries out an item as if it was chosen (used by the actions and by tests).
    bool dispatch(const QString &name);
    // During a wait (a wait guard held) every item is refused but these, which touch no pupil,
    // class, test or file and no window the work belongs to; Quit is held back instead. Close
    // Window is among them where the front window holds no work (About).
    static bool allowedDuringWait(const QString &name);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MenuBar1();
    void buildMenu(const QString &name, const QString &caption, const QList<struct MenuRow> &rows);
    void Untitled1();
    void Untitled2();
    void Untitled3();
    void Untitled4();
    void Untitled5();
    void Untitled6();
    void Untitled7();

    QList<QMenu *> m_menus;
    QHash<QString, QAction *> m_items;
    QHash<QString, bool> m_autoEnable;
    QStringList m_order;
    MenuHandler *m_app = nullptr;
    bool m_updating = false;
};
