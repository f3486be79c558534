#pragma once
// The guard for work that lets events run while it is under way: a save waiting for another
// computer's lock, a quit that still saves and says goodbye, long work on a fiber. Hold one
// (RAII, on the stack of the work) from the moment the work has settled what it will write until
// it is done. While any guard is held:
//  - the pointer is busy, from the start;
//  - once the guard has been held for a second (events ran meanwhile), a short line in the front
//    window says what the newest guard waits for;
//  - every command is held back or refused, but for the few that touch no pupil, class, test or
//    file and no window the work belongs to (MenuBar1::allowedDuringWait): the menus refuse the
//    others, and the user's clicks, keys, wheel and close boxes reach only the menus, the windows
//    marked `holdsNoWork` (About) and the wait's own questions; Copy still works in a text field;
//    Quit is held back (`whenFree`) and runs once the last guard has ended and the windows are up;
//  - the work marks the windows it shows itself, as it shows them: its own windows (a progress
//    window, a sheet: the pointer stays busy and the line may lie in them) and its questions (a
//    failed save's notice: the user's turn, it takes clicks and keys, the pointer is an arrow and
//    no line shows while it is up); a modal window opened by a command given during the wait is
//    closed unanswered;
//  - a guard that is no work on a file (a sentence said before a drill goes on) may let the
//    user's typing through to named controls (`letThrough`);
//  - the windows given to `keepOpen` ignore Escape and close requests (the close box, Close
//    Window), so the work never loses a window it still uses.
// Guards nest: the program is busy until the last one ends. Only the GUI thread uses them.
#include <QString>

#include <functional>

class QLabel;
class QWidget;

class WaitGuard
{
public:
    // What the guard waits on. A pupil file's own wait (a save waiting for another computer's
    // lock, a pupil file that does not open yet) is the one during which the loaded pupil cannot
    // be saved: the session manager's save request is then answered "not done".
    enum class Work { Other, PupilFile };

    // waitingFor: the line shown once the wait passes a second ("Waiting for another computer to
    // finish saving Ann…"); empty shows none.
    explicit WaitGuard(const QString &waitingFor = QString(), Work work = Work::Other);
    ~WaitGuard();
    WaitGuard(const WaitGuard &) = delete;
    WaitGuard &operator=(const WaitGuard &) = delete;

    // The window stays while this guard is held: Escape and close requests are ignored.
    void keepOpen(QWidget *window);
    // The user's keys and clicks reach control (and the keys typed there the windows they go up
    // through) while every guard held lets it through: typing that goes on during a guard that is
    // no work on a file. A command among such controls holds itself back (whenFree).
    void letThrough(QWidget *control);

    // Marks, set by the work before it shows the window: the waiting work's own window (a
    // progress window, a sheet), which keeps the busy pointer and may hold the line; or a
    // question or notice the work asks, which is the user's turn while it is up during a wait.
    // The gate goes by these marks, not by when a window appeared.
    static void ownWindow(QWidget *window);
    static void ownQuestion(QWidget *window);

    // True while any guard is held.
    static bool busy();
    // True while a guard of a pupil file's own wait is held.
    static bool pupilFileWaiting();
    // What a held-back command may show: windows (a question, a dialog) or nothing (the end of
    // the run, which asks nothing).
    enum class Shows { Windows, Nothing };
    // Runs command at once when no guard is held; otherwise once the last guard has ended, from
    // the event loop. A command held back under the same key again meanwhile runs only once. One
    // that shows windows runs once the window manager has taken every window shown, so that what
    // it shows comes in front of them; one that shows nothing runs at once, before those.
    static void whenFree(const QString &key, std::function<void()> command, Shows shows = Shows::Windows);
    // A window that holds no work (About): it takes clicks, keys and its close box during a wait.
    static void holdsNoWork(QWidget *window);
    static bool holdsWork(const QWidget *window);
    // A window whose close box is a command (the main window's is Quit): its close request is
    // let through, for the menus to hold back.
    static void closeIsCommand(QWidget *window);
    // Held while a command given during a wait runs (MenuBar1::dispatch): a modal window it
    // opens is closed unanswered.
    class CommandScope
    {
    public:
        CommandScope();
        ~CommandScope();
        CommandScope(const CommandScope &) = delete;
        CommandScope &operator=(const CommandScope &) = delete;
    };
    // True while a modal window the wait itself opened waits for the user.
    static bool usersTurn();
    // The end of the run, which nobody answers at the screen: every question or notice the wait
    // asked and that is up is closed as its OK or cancel closes it, so that the work goes on to
    // its end instead of waiting for an answer that never comes.
    static void closeQuestions();

    // The line shown now (empty when none), and its label: for tests.
    static QString shownLine();
    static QLabel *lineLabel();

    // How long a guard is held before its line shows.
    static constexpr int LineAfterMs = 1000;

private:
    struct Keeper;
    QString m_waitingFor;
    Work m_work = Work::Other;
    Keeper *m_keeper = nullptr;

};
