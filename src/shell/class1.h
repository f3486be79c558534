#pragma once
// The application object: the start-up sequence, the end of the run, documents handed over by
// the file manager, and the menu commands that belong to the program as a whole.
#include "shell/menubar1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QUrl>

#include <memory>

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

    // The end of the run asked from outside the program: SIGTERM or SIGHUP, the session
    // manager's Die, the session manager gone. Quit with no question and no goodbye: work under
    // way finishes first, every question and dialog closes as its cancel closes it, an editor's
    // changes are not written, a finished drill is booked and the pupil saved; the process is
    // gone within a few seconds, or, while a save of a pupil file waits for another computer's
    // lock, once that save and the end's own are written (EndLockLimitMs at most).
    void Event_EndSignal();
    // The end of the run when the X server has gone, from inside the library's exit(): with no
    // window and no event loop, the drill due is booked, the pupil saved and the class editor's
    // Save under way written, as a signal's end writes them (a lock waited for within
    // EndLockLimitMs); then the process ends.
    static void EndWithoutDisplay();
    // The session manager's request to save (commitDataRequest), at a checkpoint as at the end of
    // the session: the loaded pupil is saved and, where the manager lets the program ask, the test
    // editor's save question comes (Cancel cancels a shutdown). It never closes a window, ends a
    // drill or quits: the end, if it comes, comes with Die. The save is reported not done only
    // while a pupil file's own save waits for another computer; any other wait saves at once.
    void Event_SessionEnd(QSessionManager &manager);
    // How long a signal's end may wait for work under way before the process ends anyway.
    static constexpr int SignalEndLimitMs = 3000;
    // How long, from the end, it may wait while a save of a pupil file waits for another
    // computer's lock: the lock is taken over after 10 s unchanged, then the save and the end's
    // own booking are written.
    static constexpr int EndLockLimitMs = 20000;

protected:
    bool event(QEvent *event) override;

private:
    enum class EndWay { QuitCommand, Signal };
    // The steps of an end of the run, shared by Quit, the session manager and the signals.
    void SaveForTheEnd(EndWay way);
    bool CloseForTheEnd(EndWay way);
    void LeaveForTheEnd();
    // The signal's end's limit: true when it must wait on (a save of a pupil file waits for
    // another computer's lock, and the end's own steps are about to follow it).
    static bool EndWaitsForSave(qint64 sinceEndMs, bool stepsBegun);
    void EndLimit(std::shared_ptr<bool> started, QElapsedTimer sinceEnd);
    // The end's first step: what waits for an answer at the screen stops waiting.
    void DismissForTheEnd();
    // The session's request once no pupil file's own save waits (see Event_SessionEnd).
    void CommitForSession(QSessionManager &manager);
    bool GiveUpWaitsWithoutSave();

    bool m_leaving = false; // the program's own quit() is under way
};
