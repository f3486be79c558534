// Wherever a person clicks, under a real window manager: a question or dialog that blocks other
// windows comes back to the front with the keyboard when one of those windows is clicked, so a
// real Return or Escape answers it; a window it does not block takes the keyboard as usual. A
// notice shown without waiting stays above every window of the program whatever is clicked or
// opened after it, and over a chooser that blocks the main window it is the notice that takes the
// keyboard back (it waits for an answer in front). Stacking and the keyboard are read from the X
// server after every click.
//
// Every window belongs to the window whose command opened it: a question asked from a notice or
// from About belongs to the main window, the class editor's chooser and messages to the class
// editor, New Pupil to the main window; a window stays in front of its owner and the backdrop
// below every window of the program. After every step the program still answers (a loop of
// transient parents makes Qt spin on the next click), no window is a transient of the whole
// program, and a real Return or Escape answers what waits.
#include "mainwindow/mainwindow.h"
#include "platform/audioinput.h"
#include "results/resultswindow.h"
#include "selection/newclass.h"
#include "selection/subgroup.h"
#include "settings/preferences.h"
#include "shell/aboutwindow.h"
#include "shell/class1.h"
#include "shell/datafolders.h"
#include "shell/messagedialog.h"
#include "shell/module1.h"
#include "shell/reallyquit.h"
#include "shell/suremodal.h"
#include "shell/backwindow.h"
#include "classeditor/pupilgroupswindow.h"
#include "selection/newpupil.h"
#include "drill/retrymodal.h"
#include "testeditor/testeditor.h"
#include "dialogdriver.h"
#include "testenv.h"
#include "xview.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScopeGuard>
#include <QWindow>
#include <QTimer>
#include <algorithm>
#include <tuple>

namespace
{
using XView::shownFrontToBack;
using XView::stackingText;

// A point of window's content that no window of the program in front of it covers (frames
// included, about 30 px round a content rectangle), near an edge where no control sits.
QPoint uncoveredPoint(QWidget *window)
{
    const QRect own = XView::contentRect(window);
    QList<QRect> cover;
    for (QWidget *w : shownFrontToBack()) {
        if (w == window)
            break;
        cover << XView::contentRect(w).adjusted(-30, -30, 30, 30);
    }
    QList<QPoint> candidates{own.bottomLeft() + QPoint(8, -6), own.bottomRight() + QPoint(-8, -6),
                             own.topLeft() + QPoint(6, 6),     own.topRight() + QPoint(-6, 6)};
    for (int y = own.top() + 6; y < own.bottom(); y += 24)
        candidates << QPoint(own.left() + 4, y) << QPoint(own.right() - 4, y);
    return XView::firstUncovered(candidates, cover);
}

// A later window opened as a person opens it.
QWidget *openWindow(const QString &which)
{
    if (which == QLatin1String("about")) {
        Class1::App()->_AboutQuorvelMenu_Action();
        return AboutBox::shared();
    }
    if (which == QLatin1String("results"))
        return ResultsWindow::shared();
    if (which == QLatin1String("editor")) {
        MainWindow::shared()->NewTestMethod();
        // Without a recording device the editor says so first, once it is on screen: a person
        // answers that.
        if (!AudioInput::hasDevice()
            && TestEnv::waitFor(
                [] { return DialogDriver::visibleWindow<QMessageBox>(QStringLiteral("NoDeviceMessage")); }))
            DialogDriver::visibleWindow<QMessageBox>(QStringLiteral("NoDeviceMessage"))->accept();
        return TestEditor::shared();
    }
    Module1::Selector = 1;
    return SubGroup::shared();
}

// Puts a later window in a corner of the screen (the i-th corner), as a person moves it aside, so
// that part of it stands clear of the main window.
void moveAside(QWidget *w, int i)
{
    const QRect screen = w->screen()->availableGeometry();
    const QSize size = XView::contentRect(w).size();
    const int x = i % 2 == 0 ? screen.left() + 4 : screen.right() - size.width() - 4;
    const int y = i / 2 % 2 == 0 ? screen.top() + 30 : screen.bottom() - size.height() - 4;
    w->setGeometry(QRect(QPoint(x, y), size));
    TestEnv::waitFor([w, x, y] { return XView::contentOrigin(w) == QPoint(x, y); }, 3000);
}

// Brings w to front with the keyboard, as the program asks. A window just opened may still be taking
// the keyboard from the window manager when the request comes, and keeps it: asked again then.
bool activateAndHold(QWidget *w)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        w->raise();
        w->activateWindow();
        if (XView::keepsKeyboard(w, 2000))
            return true;
    }
    return false;
}

// A person's click at p while this process stands still for a while (stopped, as a busy machine
// can hold a program back). The program sees the click only after the window manager has acted on
// it, and timers it set before are due by then too. xfwm4 may hand the keyboard on to a transient
// kept in front of the window clicked, the notice here: under xfwm4 it goes to front meanwhile.
// (Handed over from outside, other window managers take it back at once.)
bool clickWhileHeldBack(const QPoint &p, const QWidget *front)
{
    const QString handOver = TestEnv::windowManager() == QLatin1String("xfwm4")
                                 ? QStringLiteral("xdotool windowfocus %1; ").arg(front->winId())
                                 : QString();
    const QString script = QStringLiteral("kill -STOP %1 && xdotool mousemove %2 %3 click 1; sleep 0.6; %4"
                                          "sleep 0.6; kill -CONT %1")
                               .arg(QCoreApplication::applicationPid())
                               .arg(p.x())
                               .arg(p.y())
                               .arg(handOver);
    QProcess run;
    run.start(QStringLiteral("sh"), {QStringLiteral("-c"), script});
    return run.waitForFinished(20000) && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
}

void closeWindow(QWidget *w)
{
    if (!w)
        return;
    if (auto *editor = qobject_cast<TestEditor *>(w))
        editor->markChanged(false); // no save question
    w->close();
}

// What a row sees, filled in inside the modal wait.
struct Seen {
    QString failure;
    void fail(const QString &what)
    {
        if (failure.isEmpty())
            failure = what + QStringLiteral(" (keyboard at ") + XView::keyboardOwner() + QStringLiteral(", for Qt at ")
                      + (QGuiApplication::focusWindow() ? QGuiApplication::focusWindow()->objectName()
                                                        : QStringLiteral("none"))
                      + QStringLiteral("; stacking ") + stackingText() + u')';
    }
};

// Ends the run with a clear message when the program stops answering (Qt spinning in a loop of
// transient parents never comes back to the test).
class Watchdog
{
public:
    Watchdog()
    {
        m_beat.setInterval(100);
        QObject::connect(&m_beat, &QTimer::timeout, [this] { m_last = now(); });
        m_beat.start();
        m_last = now();
        m_thread = std::thread([this] {
            while (!m_stop) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                if (now() - m_last > 20000) {
                    std::fprintf(stderr, "FAIL!  : the program stopped answering for 20 s (in %s)\n",
                                 QTest::currentDataTag() ? QTest::currentDataTag() : "?");
                    std::fflush(stderr);
                    std::_Exit(3);
                }
            }
        });
    }
    ~Watchdog()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    static qint64 now()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    QTimer m_beat;
    std::atomic<qint64> m_last{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The program answers: a timer set now runs within a second.
bool answers()
{
    bool ticked = false;
    QTimer::singleShot(0, qApp, [&ticked] { ticked = true; });
    QElapsedTimer clock;
    clock.start();
    while (!ticked && clock.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return ticked;
}

// What the window manager is told that it must not be: a loop of Qt's transient parents, or a
// window that is a transient of the whole program (the root window as its parent).
QString orderFault()
{
    xcb_connection_t *c = XView::connection();
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !w->windowHandle())
            continue;
        const QWindow *x = w->windowHandle();
        int steps = 0;
        while (x && steps < 100) {
            x = x->transientParent();
            ++steps;
        }
        if (steps >= 100)
            return w->objectName() + QStringLiteral("'s transient parents go round in a loop");
        if (!c || !w->internalWinId())
            continue;
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(c,
                                   xcb_get_property(c, 0, xcb_window_t(w->internalWinId()), XCB_ATOM_WM_TRANSIENT_FOR,
                                                    XCB_ATOM_WINDOW, 0, 1),
                                   nullptr),
            &std::free);
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) >= 4
            && *static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get())) == XView::root())
            return w->objectName() + QStringLiteral(" is a transient of the whole program");
    }
    return {};
}

// A point of the screen that no window of the program covers (frames included): the desktop, or
// the backdrop when it is up.
QPoint bareScreenPoint()
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QList<QRect> cover;
    for (QWidget *w : shownFrontToBack()) {
        if (w->objectName() != QLatin1String("BackWindow"))
            cover << XView::contentRect(w).adjusted(-30, -40, 30, 30);
    }
    QList<QPoint> candidates;
    for (int y = screen.bottom() - 10; y > screen.top(); y -= 37) {
        for (int x = screen.right() - 10; x > screen.left(); x -= 41)
            candidates << QPoint(x, y);
    }
    return XView::firstUncovered(candidates, cover);
}

// Checks, after one step, what waits and what the window manager shows: keyboard at the window
// that must have it, each pair's first window in front of its second, the program answering.
struct Steps {
    QString failure;
    QString lastClick;
    QPointer<QWidget> keyboardAt; // where the last step left the keyboard: the next key goes there
    bool ok() const { return failure.isEmpty(); }
    bool check(const QString &step, QWidget *keyboard, const QList<QPair<QWidget *, QWidget *>> &inFront)
    {
        if (!failure.isEmpty())
            return false;
        keyboardAt = keyboard;
        const auto state = XView::keyboardAndStacking;
        if (!answers())
            return fail(step + QStringLiteral(": the program does not answer"));
        // The keyboard and the stacking as the window manager leaves them, and they stay so.
        if (const QString amiss = XView::standsSo(keyboard, inFront); !amiss.isEmpty())
            return fail(step + QStringLiteral(": ") + amiss + state());
        const QString fault = orderFault();
        if (!fault.isEmpty())
            return fail(step + QStringLiteral(": ") + fault);
        return answers() || fail(step + QStringLiteral(": the program does not answer"));
    }
    bool fail(const QString &what)
    {
        if (failure.isEmpty())
            failure = what + lastClick;
        return false;
    }
    // A window that never came on screen fails the step and is closed, so that the modal wait
    // that shows it ends and the test goes on.
    bool neverShown(const QString &what, QWidget *window)
    {
        const int mapState = XView::mapState(window); // 0 unmapped, 1 unviewable, 2 viewable
        fail(what + QStringLiteral(" (visible for Qt: ") + (window && window->isVisible() ? "yes" : "no")
             + QStringLiteral("; exposed for Qt: ")
             + (window && window->windowHandle() && window->windowHandle()->isExposed() ? "yes" : "no")
             + QStringLiteral("; X map state ") + QString::number(mapState) + QStringLiteral("; stacking index ")
             + QString::number(window ? XView::stackIndex(window) : -1) + QStringLiteral("; on screen at ")
             + (window ? XView::describe(XView::contentRect(window)) : QString()) + u')');
        if (window)
            window->close();
        return false;
    }
    // A person's click on a part of w that nothing of the program covers.
    bool click(const QString &step, QWidget *w)
    {
        if (!failure.isEmpty())
            return false;
        const QPoint p = uncoveredPoint(w);
        // Where the click lands as the server stacks the windows: told with a later step's failure.
        lastClick = QStringLiteral(" (%1 was clicked at %2,%3, on %4)")
                        .arg(w->objectName())
                        .arg(p.x())
                        .arg(p.y())
                        .arg(XView::windowAt(p));
        const QString fault =
            XView::clickStep(p, step + QStringLiteral(": ") + w->objectName() + QStringLiteral(" has no uncovered point"));
        return fault.isEmpty() || fail(fault);
    }
    bool clickBare(const QString &step)
    {
        if (!failure.isEmpty())
            return false;
        const QPoint p = bareScreenPoint();
        lastClick = QStringLiteral(" (the screen was clicked at %1,%2, on %3)").arg(p.x()).arg(p.y()).arg(XView::windowAt(p));
        const QString fault = XView::clickStep(p, step + QStringLiteral(": no bare point on the screen"));
        return fault.isEmpty() || fail(fault);
    }
    bool key(const QString &step, const QString &keys, const std::function<bool()> &answered)
    {
        if (!failure.isEmpty())
            return false;
        if (keyboardAt && !XView::waitTakesKeys(keyboardAt))
            return fail(step + QStringLiteral(": ") + keyboardAt->objectName()
                        + QStringLiteral(" does not take keys: the keyboard is ") + XView::keyboardBothWays());
        if (!XView::pressKey(keys))
            return fail(QStringLiteral("xdotool failed"));
        return TestEnv::waitFor(answered, TestEnv::WindowWaitMs) ||
               fail(step + QStringLiteral(": ") + keys + QStringLiteral(" did not answer") +
                    QStringLiteral(" (keyboard at ") + XView::keyboardOwner() + u')');
    }
};

// Every shown window of the program in front of the backdrop.
QList<QPair<QWidget *, QWidget *>> onBackdrop(QWidget *back)
{
    QList<QPair<QWidget *, QWidget *>> pairs;
    for (QWidget *w : shownFrontToBack()) {
        if (w != back)
            pairs.append(qMakePair(w, back));
    }
    return pairs;
}
} // namespace

class TestWmClickAnywhere : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_watchdog = std::make_unique<Watchdog>();
        Module1::Talkative = false;
        // Launched as the program launches; the data folder cannot be made, so the start-up notice
        // "Unable to save preferences." comes up before the main window.
        const QString blocker = TestEnv::home() + QStringLiteral("/blocker");
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        m_dataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", (blocker + QStringLiteral("/share")).toUtf8());
        Class1::App()->Event_Open();
        QVERIFY(MessageDialog1::exists());
        QCOMPARE(MessageDialog1::shared()->StaticText1->text(), QStringLiteral("Unable to save preferences."));
        QVERIFY(TestEnv::waitExposed(MainWindow::shared()));
    }

    // A notice, then later windows; clicks on the main window and the others in turn.
    void noticeStaysInFront_data()
    {
        QTest::addColumn<QString>("notice"); // "start-up", "document", "lost network"
        QTest::addColumn<QStringList>("later"); // opened after it: "about", "chooser", "results", "editor"
        QTest::addColumn<bool>("heldBack"); // each click made while the program stands still

        // The start-up notice is up from initTestCase: it comes first.
        QTest::newRow("start-up notice, About, chooser") << "start-up" << QStringList{"about", "chooser"} << false;
        QTest::newRow("document notice, chooser") << "document" << QStringList{"chooser"} << false;
        QTest::newRow("document notice, About") << "document" << QStringList{"about"} << false;
        QTest::newRow("document notice, results, editor") << "document" << QStringList{"results", "editor"}
                                                    << false;
        // The chooser itself finds the network folder gone: its notice comes up before it shows.
        QTest::newRow("lost-network notice over its chooser") << "lost network" << QStringList{} << false;
        QTest::newRow("lost-network notice over its chooser, then About") << "lost network" << QStringList{"about"}
                                                                          << false;
        // A busy machine: the program is held back while the person clicks, and finds the click
        // among what waits for it when it goes on.
        QTest::newRow("lost-network notice over its chooser, then About, clicked while held back")
            << "lost network" << QStringList{"about"} << true;
    }
    void noticeStaysInFront()
    {
        QFETCH(QString, notice);
        QFETCH(QStringList, later);
        QFETCH(bool, heldBack);
        MainWindow *main = MainWindow::shared();
        if (notice != QLatin1String("start-up")) {
            qputenv("XDG_DATA_HOME", m_dataHome);
            QDir().mkpath(Module1::QVPrefsFolder());
        }
        QList<QPointer<QWidget>> others;
        if (notice == QLatin1String("document")) {
            Class1::App()->Event_OpenDocument(TestEnv::home() + QStringLiteral("/Ann Lee.qvp"));
        } else if (notice == QLatin1String("lost network")) {
            Module1::NetworkActive = true;
            Module1::NetworkFolder = TestEnv::home() + QStringLiteral("/gone");
            others << openWindow(QStringLiteral("chooser"));
        }
        QVERIFY(MessageDialog1::exists());
        QPointer<MessageDialog1> box = MessageDialog1::shared();
        if (notice == QLatin1String("lost network"))
            QVERIFY(box->StaticText1->text().startsWith(QStringLiteral("The network connection")));
        QVERIFY(TestEnv::waitExposed(box));
        for (const QString &which : later) {
            others << openWindow(which);
            QVERIFY(TestEnv::waitExposed(others.last()));
            if (which != QLatin1String("chooser"))
                moveAside(others.last(), int(others.size()) - 1);
        }
        auto cleanUp = qScopeGuard([&] {
            if (box)
                box->close();
            for (const QPointer<QWidget> &w : others)
                closeWindow(w);
            main->show();
        });
        // Clicked once the window manager has placed them all and left them there.
        for (QWidget *w : shownFrontToBack())
            XView::settle(w);
        const bool chooserUp = SubGroup::exists();

        // The main window, each later window in turn, the main window again.
        QList<QPointer<QWidget>> clicks{main};
        clicks += others;
        clicks << main;
        for (const QPointer<QWidget> &target : clicks) {
            QVERIFY(target);
            if (!target->isVisible())
                continue; // the main window while the test editor is open
            const QPoint p = uncoveredPoint(target);
            QVERIFY2(p.x() >= 0, qPrintable(target->objectName() + QStringLiteral(" has no uncovered point")));
            // Where the keyboard goes after the click, as the X server says; a program held back
            // must not act on a click it has not seen yet (hand the keyboard to the window clicked
            // before).
            QStringList went;
            QTimer watch;
            QObject::connect(&watch, &QTimer::timeout, [&went] {
                const QString now = XView::keyboardOwner();
                if (went.isEmpty() || went.last() != now)
                    went << now;
            });
            watch.start(2);
            const QString clickedOn = XView::windowAt(p);
            if (heldBack)
                QVERIFY(clickWhileHeldBack(p, box));
            else
                QVERIFY(XView::clickAt(p));
            QTest::qWait(400); // whatever the window manager and the program do on a click, they have done
            // A window the chooser blocks hands the keyboard to the notice; another keeps it.
            const bool blocked = chooserUp && target == main;
            QWidget *keyboard = blocked ? static_cast<QWidget *>(box) : target.data();
            QVERIFY2(
                TestEnv::waitFor([&] { return box && XView::hasKeyboard(keyboard); }, TestEnv::WindowWaitMs),
                qPrintable(
                    QStringLiteral("after a click on %1 (at %6,%7, on %8) the keyboard is not at %2 but at "
                                   "%3 (for Qt at %4); stacking %5")
                        .arg(target->objectName(), keyboard->objectName(), XView::keyboardOwner(),
                             QGuiApplication::focusWindow() ? QGuiApplication::focusWindow()->objectName()
                                                            : QStringLiteral("none"),
                             stackingText())
                        .arg(p.x())
                        .arg(p.y())
                        .arg(clickedOn)));
            QVERIFY2(
                TestEnv::waitFor([&] { return shownFrontToBack().value(0) == box; }, TestEnv::WindowWaitMs),
                qPrintable(QStringLiteral("after a click on %1 the notice is not in front: %2")
                               .arg(target->objectName(), stackingText())));
            watch.stop();
            if (heldBack) {
                // From where it was before the click; a blocked main window's keyboard may go to
                // the chooser that blocks it on the way to the notice.
                for (const QString &at : went.mid(1)) {
                    QVERIFY2(at == target->objectName() || at == box->objectName()
                                 || at == QLatin1String("none of the program's windows")
                                 || (blocked && at == QLatin1String("SubGroup")),
                             qPrintable(QStringLiteral("after a click on %1 the keyboard went to %2: %3")
                                            .arg(target->objectName(), at, went.join(QStringLiteral(" > ")))));
                }
            }
        }
        // Answered: with the chooser up the keyboard is the notice's after the last click; else a
        // click on it gives it the keyboard.
        if (!chooserUp) {
            QVERIFY(XView::clickAt(uncoveredPoint(box)));
        }
        QVERIFY2(XView::waitTakesKeys(box),
                 qPrintable(QStringLiteral("the notice does not take keys: the keyboard is ") + XView::keyboardBothWays()));
        QVERIFY(XView::pressKey(QStringLiteral("Return")));
        QVERIFY2(TestEnv::waitFor([] { return !MessageDialog1::exists(); }, TestEnv::WindowWaitMs),
                 "Return did not answer the notice");
        if (chooserUp) {
            // Then the chooser has the keyboard, and Escape cancels it.
            QPointer<SubGroup> chooser = SubGroup::exists() ? SubGroup::shared() : nullptr;
            QVERIFY(chooser);
            // As a person waits: the program has taken the keyboard over too, else it may still be
            // handing it on from the notice when the key comes.
            QVERIFY2(XView::waitTakesKeys(chooser),
                     qPrintable(QStringLiteral("the chooser does not take keys after the notice: the keyboard is ")
                                + XView::keyboardBothWays()));
            QVERIFY(XView::pressKey(QStringLiteral("Escape")));
            QVERIFY2(
                TestEnv::waitFor([&] { return !chooser || !chooser->isVisible(); }, TestEnv::WindowWaitMs),
                "Escape did not cancel the chooser");
        }
    }

    // A question or dialog that blocks, over the main window and the later windows open before it.
    void modalTakesKeyboardBack_data()
    {
        QTest::addColumn<QString>("modal"); // stop, quit, retry, preview, chooser, new class, preferences
        QTest::addColumn<QStringList>("others"); // open before it: about, results, editor
        QTest::addColumn<bool>("blocksAll"); // application-modal; else it blocks the window it is within

        // The test editor hides the main window: only what can be asked over the editor goes with it.
        const QList<std::tuple<const char *, bool, QList<QStringList>>> modals{
            {"stop", false, {{}, {"about"}, {"results"}}},
            {"quit", false, {{}, {"about"}, {"editor"}}},
            {"retry", false, {{}, {"about"}, {"results"}}},
            {"preview", false, {{}, {"about"}}},
            {"chooser", false, {{}, {"about"}, {"results"}}},
            {"new class", true, {{}, {"about"}}},
            {"preferences", true, {{}, {"about"}, {"editor"}}}};
        for (const auto &[modal, all, laters] : modals) {
            for (const QStringList &others : laters) {
                const QString name = QString::fromLatin1(modal)
                                     + (others.isEmpty() ? QString() : QStringLiteral(", with ") + others.join(u'+'));
                QTest::newRow(qPrintable(name)) << QString::fromLatin1(modal) << others << all;
            }
        }
    }
    void modalTakesKeyboardBack()
    {
        QFETCH(QString, modal);
        QFETCH(QStringList, others);
        QFETCH(bool, blocksAll);
        qputenv("XDG_DATA_HOME", m_dataHome);
        // A notice waits in front of any question: the start-up one is still up when this runs alone.
        if (MessageDialog1::exists())
            MessageDialog1::shared()->close();
        MainWindow *main = MainWindow::shared();
        main->show();
        QList<QPointer<QWidget>> open;
        for (const QString &which : others) {
            open << openWindow(which);
            QVERIFY(TestEnv::waitExposed(open.last()));
            moveAside(open.last(), int(open.size()) - 1);
        }
        auto cleanUp = qScopeGuard([&] {
            for (const QPointer<QWidget> &w : open)
                closeWindow(w);
            main->show();
        });
        // The question comes over the main window (the editor while it is open): the user is there.
        QWidget *within = main->isVisible() ? static_cast<QWidget *>(main) : TestEditor::shared();
        within->raise();
        within->activateWindow();
        QVERIFY2(XView::keepsKeyboard(within, TestEnv::WindowWaitMs),
                 qPrintable(within->objectName() + QStringLiteral(" did not get the keyboard: it is ") +
                            XView::keyboardBothWays() + XView::keyboardAndStacking() +
                            QStringLiteral(" focus 0x") + QString::number(XView::inputFocus(), 16)));

        Seen seen;
        const QString key = modal == QLatin1String("stop") || modal == QLatin1String("quit")
                                    || modal == QLatin1String("retry") || modal == QLatin1String("preview")
                                ? QStringLiteral("Return")
                                : QStringLiteral("Escape");
        auto drive = [&](QWidget *asked) { clickAround(asked, within, open, blocksAll, key, seen); };
        bool timedOut = false;
        Module1::waitingForModal = true;
        if (modal == QLatin1String("stop")) {
            DialogDriver::whenShown<QDialog>(drive, &timedOut, QStringLiteral("SureModal"), 10000);
            Module1::Sure = false;
            SureModal *ask = SureModal::shared();
            ask->label1->setText(QStringLiteral("Are you sure you want to stop this drill?"));
            ask->showModal(main);
        } else if (modal == QLatin1String("quit")) {
            DialogDriver::whenShown<QDialog>(drive, &timedOut, QStringLiteral("ReallyQuit"), 10000);
            Module1::quitwindow = false;
            ReallyQuit::shared()->exec();
        } else if (modal == QLatin1String("retry") || modal == QLatin1String("preview")) {
            // Shown without a wait of its own; the drill polls for the answer.
            Module1::Preview = modal == QLatin1String("preview");
            Module1::test = true;
            Module1::Incorrect = 1;
            Module1::Retry = false;
            Module1::qanswered = false;
            RetryModal *ask = RetryModal::shared();
            ask->showSheet();
            drive(ask);
        } else if (modal == QLatin1String("chooser")) {
            Module1::Selector = 1;
            SubGroup *chooser = SubGroup::shared();
            drive(chooser);
        } else if (modal == QLatin1String("new class")) {
            // Opened from the chooser, which stays under it.
            Module1::Selector = 1;
            QPointer<SubGroup> chooser = SubGroup::shared();
            QVERIFY(TestEnv::waitExposed(chooser));
            open << chooser.data();
            DialogDriver::whenShown<QDialog>(drive, &timedOut, QStringLiteral("NewClass"), 10000);
            chooser->NewClassButton_Action();
        } else {
            DialogDriver::whenShown<QDialog>(drive, &timedOut, QStringLiteral("Preferences"), 10000);
            Module1::TeacherMode = true; // no password asked
            Class1::App()->OpenPreferences();
        }
        Module1::waitingForModal = false;
        const bool yes = Module1::Sure, quit = Module1::quitwindow, retry = Module1::qanswered && Module1::Retry;
        Module1::quitwindow = false;
        Module1::QuitWindowClose = true;
        Module1::test = false;
        Module1::Preview = false;
        QVERIFY(!timedOut);
        QVERIFY2(seen.failure.isEmpty(), qPrintable(seen.failure));
        // Return pressed the default button.
        if (modal == QLatin1String("stop"))
            QVERIFY2(yes, "Return did not answer Yes");
        else if (modal == QLatin1String("quit"))
            QVERIFY2(quit, "Return did not answer Quit");
        else if (modal == QLatin1String("retry") || modal == QLatin1String("preview"))
            QVERIFY2(retry, "Return did not answer Yes");
    }

    // Windows that belong to others, whatever window had the keyboard when they opened; windows
    // closed while a question waits; the backdrop clicked; the empty desktop clicked.
    void ownersKeepOrder_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::newRow("quit asked from About, About clicked and closed") << "quit from about";
        QTest::newRow("Choose Test in the class editor, then its message") << "class editor";
        QTest::newRow("New Pupil after its refusal") << "new pupil";
        QTest::newRow("stop question over the backdrop, with About") << "backdrop question";
        QTest::newRow("Preferences over the backdrop") << "backdrop preferences";
        QTest::newRow("a notice over the backdrop") << "backdrop notice";
        QTest::newRow("stop question, the empty desktop clicked") << "desktop";
        // Last: on a fault the program stops answering here.
        QTest::newRow("quit asked from a notice, the main window clicked") << "quit from notice";
    }
    void ownersKeepOrder()
    {
        QFETCH(QString, scenario);
        qputenv("XDG_DATA_HOME", m_dataHome);
        QDir().mkpath(Module1::QVPrefsFolder());
        if (MessageDialog1::exists())
            MessageDialog1::shared()->close();
        MainWindow *main = MainWindow::shared();
        main->show();
        QList<QPointer<QWidget>> open;
        QPointer<QWidget> back;
        auto cleanUp = qScopeGuard([&] {
            while (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
            if (MessageDialog1::exists())
                MessageDialog1::shared()->close();
            for (const QPointer<QWidget> &w : open)
                closeWindow(w);
            if (back)
                back->hide();
            Module1::quitwindow = false;
            Module1::QuitWindowClose = true;
            Module1::waitingForModal = false;
            main->show();
        });
        main->raise();
        main->activateWindow();
        QVERIFY2(XView::keepsKeyboard(main, TestEnv::WindowWaitMs),
                 qPrintable(QStringLiteral("the main window did not get the keyboard: it is ") +
                            XView::keyboardBothWays() + XView::keyboardAndStacking() +
                            QStringLiteral(" focus 0x") + QString::number(XView::inputFocus(), 16)));
        if (scenario.startsWith(QLatin1String("backdrop"))) {
            back = BackWindow::shared();
            back->show();
            QVERIFY(TestEnv::waitExposed(back));
            main->raise();
            main->activateWindow();
        }
        Steps steps;
        // Kept by the test object: a driver that never finds its window writes there later.
        bool &timedOut = m_timedOut;
        timedOut = false;
        const auto gone = [](QWidget *window) {
            QPointer<QWidget> w(window);
            return std::function<bool()>([w] { return !w || !w->isVisible(); });
        };

        if (scenario == QLatin1String("quit from about") || scenario == QLatin1String("quit from notice")) {
            QPointer<QWidget> from;
            if (scenario == QLatin1String("quit from about")) {
                from = openWindow(QStringLiteral("about"));
                open << from;
                QVERIFY(TestEnv::waitExposed(from));
                moveAside(from, 0);
                from->activateWindow();
            } else {
                Class1::App()->Event_OpenDocument(TestEnv::home() + QStringLiteral("/Ann Lee.qvp"));
                from = MessageDialog1::shared();
                QVERIFY(TestEnv::waitExposed(from));
            }
            QVERIFY(
                TestEnv::waitFor([&] { return from && XView::hasKeyboard(from); }, TestEnv::WindowWaitMs));
            DialogDriver::whenShown<QDialog>(
                [&](QDialog *question) {
                    QPointer<QDialog> q(question);
                    if (!TestEnv::waitExposed(question))
                        return void(steps.neverShown(QStringLiteral("the quit question did not open"), question));
                    if (scenario == QLatin1String("quit from about")) {
                        steps.check(QStringLiteral("opened"), q, {{q, main}});
                        steps.click(QStringLiteral("main window clicked"), main);
                        steps.check(QStringLiteral("main window clicked"), q, {{q, main}});
                        steps.click(QStringLiteral("About clicked"), from);
                        steps.check(QStringLiteral("About clicked"), from, {{q, main}});
                        if (steps.ok())
                            from->close();
                        steps.check(QStringLiteral("About closed"), q, {{q, main}});
                    } else {
                        steps.click(QStringLiteral("main window clicked"), main);
                        steps.check(QStringLiteral("main window clicked"), from, {{from, q}, {q, main}});
                        steps.key(QStringLiteral("notice answered"), QStringLiteral("Return"), gone(from));
                        steps.check(QStringLiteral("notice answered"), q, {{q, main}});
                    }
                    steps.key(QStringLiteral("question answered"), QStringLiteral("Escape"), gone(q));
                    if (q && q->isVisible())
                        q->close();
                },
                &timedOut, QStringLiteral("ReallyQuit"), 10000);
            Module1::quitwindow = false;
            Class1::App()->_FileQuit_Action();
            QVERIFY(!timedOut);
            QVERIFY2(steps.ok(), qPrintable(steps.failure));
            QVERIFY2(!Module1::quitwindow, "Escape did not answer Don't Quit");
        } else if (scenario == QLatin1String("class editor")) {
            Module1::ClassPupilFolSel = Module1::NetActiveFol(true) + QStringLiteral("/Room 4");
            QDir().mkpath(Module1::ClassPupilFolSel);
            QPointer<PupilGroupsWindow> editor = PupilGroupsWindow::shared();
            open << editor.data();
            editor->show();
            QVERIFY(TestEnv::waitExposed(editor));
            QVERIFY(TestEnv::waitFor([&] { return editor && XView::hasKeyboard(editor); },
                                     TestEnv::WindowWaitMs));
            DialogDriver::whenShown<QDialog>(
                [&](QDialog *chooser) {
                    QPointer<QDialog> c(chooser);
                    if (!TestEnv::waitExposed(chooser))
                        return void(steps.neverShown(QStringLiteral("the chooser did not open"), chooser));
                    steps.check(QStringLiteral("chooser opened"), c, {{c, editor}, {editor, main}});
                    steps.click(QStringLiteral("main window clicked"), main);
                    steps.check(QStringLiteral("main window clicked"), c, {{c, editor}, {editor, main}});
                    steps.click(QStringLiteral("class editor clicked"), editor);
                    steps.check(QStringLiteral("class editor clicked"), c, {{c, editor}, {editor, main}});
                    steps.key(QStringLiteral("chooser cancelled"), QStringLiteral("Escape"), gone(c));
                    if (c && c->isVisible())
                        c->close();
                },
                &timedOut, QStringLiteral("SubGroup"), 10000);
            editor->SelectTestButton_Action();
            QVERIFY(!timedOut);
            QVERIFY2(steps.ok(), qPrintable(steps.failure));
            QVERIFY2(editor && editor->isVisible(), "Escape closed the class editor, not its chooser");
            steps.check(QStringLiteral("chooser closed"), editor, {{editor, main}});
            QVERIFY2(steps.ok(), qPrintable(steps.failure));

            // Its own message: a password of two letters is refused.
            bool messageSeen = false;
            DialogDriver::whenShown<QDialog>(
                [&](QDialog *box) {
                    messageSeen = true;
                    QPointer<QDialog> b(box);
                    if (!TestEnv::waitExposed(box))
                        return void(steps.neverShown(QStringLiteral("the message did not open"), box));
                    steps.check(QStringLiteral("message opened"), b, {{b, editor}, {editor, main}});
                    steps.click(QStringLiteral("main window clicked"), main);
                    steps.check(QStringLiteral("main window clicked"), b, {{b, editor}, {editor, main}});
                    steps.key(QStringLiteral("message answered"), QStringLiteral("Return"), gone(b));
                    if (b && b->isVisible())
                        b->close();
                },
                &timedOut, QStringLiteral("MessageDialog1"), 10000);
            editor->PasswordEditField->setText(QStringLiteral("ab"));
            editor->SetButton_Action();
            QVERIFY(TestEnv::waitFor([&] { return messageSeen || timedOut; }, 15000));
            QVERIFY2(messageSeen, "the class editor showed no message");
            QVERIFY(!timedOut);
            QVERIFY2(steps.ok(), qPrintable(steps.failure));
            steps.check(QStringLiteral("message closed"), editor, {{editor, main}});
            QVERIFY2(steps.ok(), qPrintable(steps.failure));
        } else if (scenario == QLatin1String("new pupil")) {
            DialogDriver::whenShown<QDialog>(
                [&](QDialog *dialog) {
                    QPointer<NewPupil> d(qobject_cast<NewPupil *>(dialog));
                    if (!d || !TestEnv::waitExposed(dialog))
                        return void(steps.neverShown(QStringLiteral("New Pupil did not open"), dialog));
                    steps.check(QStringLiteral("opened"), d, {{d, main}});
                    steps.click(QStringLiteral("main window clicked"), main);
                    steps.click(QStringLiteral("main window clicked twice"), main);
                    steps.check(QStringLiteral("main window clicked twice"), d, {{d, main}});
                    // A name that begins with ".", and OK: refused in a message of its own.
                    bool &refusalTimedOut = m_innerTimedOut;
                    refusalTimedOut = false;
                    bool refused = false;
                    DialogDriver::whenShown<QDialog>(
                        [&](QDialog *box) {
                            refused = true;
                            QPointer<QDialog> b(box);
                            if (!TestEnv::waitExposed(box))
                                return void(steps.neverShown(QStringLiteral("the refusal did not open"), box));
                            steps.check(QStringLiteral("refusal opened"), b, {{b, d}, {d, main}});
                            steps.click(QStringLiteral("main window clicked"), main);
                            steps.check(QStringLiteral("refusal, main window clicked"), b, {{b, d}, {d, main}});
                            steps.key(QStringLiteral("refusal answered"), QStringLiteral("Return"), gone(b));
                            if (b && b->isVisible())
                                b->close();
                        },
                        &refusalTimedOut, QStringLiteral("MessageDialog1"), 10000);
                    d->NameEditField->setText(QStringLiteral(".Ann"));
                    bool clicked = false;
                    QTimer::singleShot(0, d, [d, &clicked] {
                        if (d)
                            d->OKButton->click(); // returns once the refusal is answered
                        clicked = true;
                    });
                    TestEnv::waitFor([&] { return clicked; }, 15000);
                    if (!refused && !TestEnv::waitFor([&] { return refused || refusalTimedOut; }, 15000))
                        steps.fail(QStringLiteral("no refusal came"));
                    if (refusalTimedOut)
                        steps.fail(QStringLiteral("no refusal came"));
                    steps.check(QStringLiteral("refusal closed"), d, {{d, main}});
                    steps.click(QStringLiteral("main window clicked after"), main);
                    steps.check(QStringLiteral("main window clicked after"), d, {{d, main}});
                    steps.key(QStringLiteral("New Pupil cancelled"), QStringLiteral("Escape"), gone(d));
                    if (d && d->isVisible())
                        d->close();
                },
                &timedOut, QStringLiteral("NewPupil"), 10000);
            NewPupil::showModal();
            QVERIFY(!timedOut);
            QVERIFY2(steps.ok(), qPrintable(steps.failure));
        } else if (scenario == QLatin1String("backdrop question") || scenario == QLatin1String("desktop")) {
            QPointer<QWidget> about;
            if (back) {
                about = openWindow(QStringLiteral("about"));
                open << about;
                QVERIFY(TestEnv::waitExposed(about));
                moveAside(about, 0);
                QVERIFY2(activateAndHold(main), "the main window did not take the keyboard from About");
            }
            DialogDriver::whenShown<QDialog>(
                [&](QDialog *question) {
                    QPointer<QDialog> q(question);
                    if (!TestEnv::waitExposed(question))
                        return void(steps.neverShown(QStringLiteral("the question did not open"), question));
                    auto order = [&] {
                        QList<QPair<QWidget *, QWidget *>> pairs{{q, main}};
                        if (back)
                            pairs += onBackdrop(back);
                        return pairs;
                    };
                    steps.check(QStringLiteral("opened"), q, order());
                    const QString bare = back ? QStringLiteral("backdrop clicked") : QStringLiteral("desktop clicked");
                    steps.clickBare(bare);
                    // The desktop may take the keyboard: a person clicked it. Nothing goes behind.
                    steps.check(bare, back ? q.data() : nullptr, order());
                    if (about) {
                        steps.click(QStringLiteral("About clicked"), about);
                        steps.check(QStringLiteral("About clicked"), about, order());
                        steps.clickBare(bare + QStringLiteral(" again"));
                        steps.check(bare + QStringLiteral(" again"), q, order());
                    }
                    steps.click(QStringLiteral("main window clicked"), main);
                    steps.check(QStringLiteral("main window clicked"), q, order());
                    steps.key(QStringLiteral("question answered"), QStringLiteral("Return"), gone(q));
                    if (q && q->isVisible())
                        q->close();
                },
                &timedOut, QStringLiteral("SureModal"), 10000);
            Module1::Sure = false;
            SureModal *ask = SureModal::shared();
            ask->label1->setText(QStringLiteral("Are you sure you want to stop this drill?"));
            ask->showModal(main);
            QVERIFY(!timedOut);
            QVERIFY2(steps.ok(), qPrintable(steps.failure));
            QVERIFY2(Module1::Sure, "Return did not answer Yes");
        } else if (scenario == QLatin1String("backdrop preferences")) {
            DialogDriver::whenShown<QDialog>(
                [&](QDialog *dialog) {
                    QPointer<QDialog> d(dialog);
                    if (!TestEnv::waitExposed(dialog))
                        return void(steps.neverShown(QStringLiteral("Preferences did not open"), dialog));
                    steps.check(QStringLiteral("opened"), d, QList<QPair<QWidget *, QWidget *>>{{d, main}} + onBackdrop(back));
                    steps.clickBare(QStringLiteral("backdrop clicked"));
                    steps.check(QStringLiteral("backdrop clicked"), d,
                                QList<QPair<QWidget *, QWidget *>>{{d, main}} + onBackdrop(back));
                    steps.click(QStringLiteral("main window clicked"), main);
                    steps.check(QStringLiteral("main window clicked"), d,
                                QList<QPair<QWidget *, QWidget *>>{{d, main}} + onBackdrop(back));
                    steps.key(QStringLiteral("Preferences cancelled"), QStringLiteral("Escape"), gone(d));
                    if (d && d->isVisible())
                        d->close();
                },
                &timedOut, QStringLiteral("Preferences"), 10000);
            Module1::TeacherMode = true; // no password asked
            Class1::App()->OpenPreferences();
            QVERIFY(!timedOut);
            QVERIFY2(steps.ok(), qPrintable(steps.failure));
        } else if (scenario == QLatin1String("backdrop notice")) {
            Class1::App()->Event_OpenDocument(TestEnv::home() + QStringLiteral("/Ann Lee.qvp"));
            QPointer<QWidget> box = MessageDialog1::shared();
            QVERIFY(TestEnv::waitExposed(box));
            steps.check(QStringLiteral("opened"), box, QList<QPair<QWidget *, QWidget *>>{{box, main}} + onBackdrop(back));
            steps.click(QStringLiteral("main window clicked"), main);
            steps.check(QStringLiteral("main window clicked"), main,
                        QList<QPair<QWidget *, QWidget *>>{{box, main}} + onBackdrop(back));
            steps.clickBare(QStringLiteral("backdrop clicked"));
            steps.check(QStringLiteral("backdrop clicked"), box,
                        QList<QPair<QWidget *, QWidget *>>{{box, main}} + onBackdrop(back));
            steps.key(QStringLiteral("notice answered"), QStringLiteral("Return"), gone(box));
            QVERIFY2(steps.ok(), qPrintable(steps.failure));
            steps.check(QStringLiteral("notice closed"), main, onBackdrop(back));
            QVERIFY2(steps.ok(), qPrintable(steps.failure));
        }
    }

private:
    // Inside the modal's wait: clicks the window it is within, each other window, that window again;
    // then the answering key.
    static void clickAround(QWidget *asked, QWidget *within, const QList<QPointer<QWidget>> &open, bool blocksAll,
                            const QString &key, Seen &seen)
    {
        QPointer<QWidget> modal(asked);
        auto end = qScopeGuard([&] {
            if (modal && modal->isVisible())
                modal->close();
        });
        if (!TestEnv::waitExposed(asked) ||
            !TestEnv::waitFor([&] { return modal && XView::hasKeyboard(modal); }, TestEnv::WindowWaitMs))
            return seen.fail(QStringLiteral("%1 did not open with the keyboard").arg(asked->objectName()));
        QList<QPointer<QWidget>> clicks{within};
        clicks += open;
        clicks << within;
        for (const QPointer<QWidget> &target : clicks) {
            if (!modal)
                return seen.fail(QStringLiteral("the question closed on a click"));
            if (!target || !target->isVisible())
                continue;
            const QPoint p = uncoveredPoint(target);
            if (p.x() < 0)
                return seen.fail(target->objectName() + QStringLiteral(" has no uncovered point"));
            if (!XView::clickAt(p))
                return seen.fail(QStringLiteral("xdotool failed"));
            QTest::qWait(400); // whatever the window manager and the program do on a click, they have done
            const bool blocked = blocksAll || target == within;
            QWidget *keyboard = blocked ? modal.data() : target.data();
            // The keyboard there once the window manager is done, and it keeps it.
            if (!modal ||
                !XView::holds([&] { return modal && XView::hasKeyboard(keyboard); }, TestEnv::WindowWaitMs))
                return seen.fail(QStringLiteral("after a click on %1 the keyboard is not at %2")
                                     .arg(target->objectName(), keyboard->objectName()));
            if (blocked && !TestEnv::waitFor([&] { return modal && XView::above(modal, target); },
                                             TestEnv::WindowWaitMs))
                return seen.fail(QStringLiteral("after a click on %1 %2 is behind it")
                                     .arg(target->objectName(), modal->objectName()));
        }
        if (!XView::waitTakesKeys(modal))
            return seen.fail(QStringLiteral("the question does not take keys: the keyboard is ") + XView::keyboardBothWays());
        if (!XView::pressKey(key))
            return seen.fail(QStringLiteral("xdotool failed"));
        if (!TestEnv::waitFor([&] { return !modal || !modal->isVisible(); }, TestEnv::WindowWaitMs))
            return seen.fail(key + QStringLiteral(" did not answer ") + modal->objectName());
    }

    QByteArray m_dataHome;
    std::unique_ptr<Watchdog> m_watchdog;
    bool m_timedOut = false;
    bool m_innerTimedOut = false;
};

QV_TEST_MAIN_WITH(Class1, TestWmClickAnywhere, true)
#include "tst_wm_clickanywhere.moc"
