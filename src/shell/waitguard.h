#pragma once
// The guard for work that lets events run while it is under way: a save waiting for another
// computer's lock, a quit that still saves and says goodbye, long work on a fiber. Hold one
// (RAII, on the stack of the work) from the moment the work has settled what it will write until
// it is done. While any guard is held:
//  - the pointer is busy, from the start;
//  - once the guard has been held for a second (events ran meanwhile), a short line in the front
//    window says what the newest guard waits for;
//  - the commands that load, make, unload, save or delete a pupil or a class, or start a drill,
//    are refused without a message (they ask `busy()`); Quit is held back (`whenFree`) and runs
//    once the last guard has ended;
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
    // waitingFor: the line shown once the wait passes a second ("Waiting for another computer to
    // finish saving Ann…"); empty shows none.
    explicit WaitGuard(const QString &waitingFor = QString());
    ~WaitGuard();
    WaitGuard(const WaitGuard &) = delete;
    WaitGuard &operator=(const WaitGuard &) = delete;

    // The window stays while this guard is held: Escape and close requests are ignored.
    void keepOpen(QWidget *window);

    // True while any guard is held.
    static bool busy();
    // Runs command at once when no guard is held; otherwise once the last guard has ended, from
    // the event loop. A command held back under the same key again meanwhile runs only once.
    static void whenFree(const QString &key, std::function<void()> command);
    // The line shown now (empty when none), and its label: for tests.
    static QString shownLine();
    static QLabel *lineLabel();

    // How long a guard is held before its line shows.
    static constexpr int LineAfterMs = 1000;

private:
    struct Keeper;
    QString m_waitingFor;
    Keeper *m_keeper = nullptr;
};
