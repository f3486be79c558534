#pragma once
// The application object: the start-up sequence, the end of the run, documents handed over by
// the file manager, and the menu commands that belong to the program as a whole.
#include "shell/menubar1.h"

#include <QApplication>
#include <QUrl>

class QSessionManager;
class Updater;

class Class1 : public QApplication, public MenuHandler
{
    Q_OBJECT
public:
    Class1(int &argc, char **argv);
    ~Class1() override;
    static Class1 *App();

    Updater *supdater = nullptr; // null when no update feed is configured

    void Event_Open();
    void Event_Close();
    void Event_OpenDocument(const QString &path);
    void Event_EnableMenuItems() override;
    bool MenuItemAction(const QString &name) override;

    bool _InfoMenu_Action();
    bool _PreferencesMenu_Action();
    bool _AboutQuorvelMenu_Action();
    bool _PupilOptions_Action();
    bool _HelpCheckforUpdate_Action();
    bool _FileQuit_Action();
    bool _EditDonate_Action(); // the item "EditDonate…"
    void OpenPreferences();
    void OpenPupilOptions();
    void CheckForUpdate();
    void OpenHelp();

    // The donation page: the maker's page with the fixed query keys.
    static QUrl donationUrl();

    // The end of the run asked from outside the program.
    // SIGTERM or SIGHUP: Quit with no question and no goodbye, an editor's changes not written;
    // the process is gone within a few seconds even while a save waits for another computer.
    void Event_EndSignal();
    // The session manager's request to end (commitDataRequest): Quit's saving; where the manager
    // lets the program ask, the editors' save questions, and the program ends as Quit ends it,
    // unless one is cancelled, which cancels the end of the session.
    void Event_SessionEnd(QSessionManager &manager);
    // How long a signal's end may wait for work under way before the process ends anyway.
    static constexpr int SignalEndLimitMs = 3000;

protected:
    bool event(QEvent *event) override;

private:
    enum class EndWay { QuitCommand, SessionManager, Signal };
    // The steps of an end of the run, shared by Quit, the session manager and the signals.
    void SaveForTheEnd(EndWay way);
    bool CloseForTheEnd(EndWay way);
    void LeaveForTheEnd();
};
