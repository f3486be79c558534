// The keyboard handed by the program to one of its windows. A window the server shows takes it at
// once. A window Qt has shown but the window manager has not mapped yet (a busy machine, where the
// window manager comes to it late) cannot: the keyboard stays where it was, never with nobody, and
// the window is handed it once the window manager shows it, unless the caller no longer wants that
// by then (a later press) or a newer hand-over came. The late window manager is made certain by
// holding the server for the program's own requests while the window is shown and handed the
// keyboard; the window's user time is older than any other's, so that only the program hands it the
// keyboard. A window manager held up for longer than a few seconds (stopped, as a loaded machine
// may keep it from running) shows the window only when it runs again: the window is handed the
// keyboard then, however late, unless the caller no longer wants it by then.
// What the program decides once the window manager has handled its requests waits for the window
// manager's answer, however long it is held up.
#include "platform/windowstack.h"
#include "testenv.h"
#include "xview.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QWidget>

#include <csignal>
#include <memory>
#include <xcb/xcb.h>

class TestWmGiveKeyboard : public QObject
{
    Q_OBJECT

    // The server's keyboard set on window at once, as a window manager sets it.
    static void focusOn(const QWidget *window)
    {
        xcb_connection_t *c = XView::connection();
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, xcb_window_t(window->internalWinId()), XCB_CURRENT_TIME);
        xcb_flush(c);
    }

    static QString focusText(xcb_window_t focus, const QWidget *first, const QWidget *second)
    {
        if (focus == xcb_window_t(first->internalWinId()))
            return QStringLiteral("First");
        if (focus == xcb_window_t(second->internalWinId()))
            return QStringLiteral("Second");
        if (focus == XCB_NONE || focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus == XView::root())
            return QStringLiteral("nobody (0x%1)").arg(focus, 0, 16);
        return QStringLiteral("0x%1").arg(focus, 0, 16);
    }

    // The program's hand-overs as the server tells another client: the keyboard sent away to nobody
    // comes to the root window as a focus-in of detail None (a window manager sends it from one
    // window to the next).
    class HandOverWatch
    {
    public:
        HandOverWatch() : m_c(xcb_connect(nullptr, nullptr))
        {
            const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
            const uint32_t mask = XCB_EVENT_MASK_FOCUS_CHANGE;
            xcb_change_window_attributes(m_c, screen->root, XCB_CW_EVENT_MASK, &mask);
            std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); // in effect now
        }
        ~HandOverWatch() { xcb_disconnect(m_c); }
        bool ok() const { return !xcb_connection_has_error(m_c); }
        // The hand-overs seen since the last count.
        int count()
        {
            std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); // all sent so far
            int n = 0;
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_c)) {
                if ((event->response_type & ~0x80) == XCB_FOCUS_IN
                    && reinterpret_cast<xcb_focus_in_event_t *>(event)->detail == XCB_NOTIFY_DETAIL_NONE)
                    ++n;
                std::free(event);
            }
            return n;
        }

    private:
        xcb_connection_t *m_c;
    };

    // Whatever happens in a test that stops the window manager, it runs again: at the latest 20 s
    // on (a stop that caught it holding the server would hold this process's requests too), and when
    // the test ends.
    class RunsAgain
    {
    public:
        explicit RunsAgain(qint64 wm) : m_wm(wm)
        {
            m_resume.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("sleep 20; kill -CONT %1").arg(wm)});
        }
        ~RunsAgain()
        {
            ::kill(pid_t(m_wm), SIGCONT);
            m_resume.kill();
            m_resume.waitForFinished(10000);
        }
        bool ok() { return m_resume.waitForStarted(10000); }

    private:
        qint64 m_wm;
        QProcess m_resume;
    };

    // The window manager running on this display: the process of a known window manager whose
    // DISPLAY is this one.
    static qint64 windowManagerPid()
    {
        const QByteArray display = "DISPLAY=" + qgetenv("DISPLAY");
        const QStringList names{QStringLiteral("openbox"), QStringLiteral("xfwm4"), QStringLiteral("metacity"),
                                QStringLiteral("kwin_x11")};
        for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool number = false;
            const qint64 pid = entry.toLongLong(&number);
            QFile comm(QStringLiteral("/proc/%1/comm").arg(entry));
            if (!number || !comm.open(QIODevice::ReadOnly) || !names.contains(QString::fromLatin1(comm.readAll().trimmed())))
                continue;
            QFile environ(QStringLiteral("/proc/%1/environ").arg(entry));
            if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(display))
                return pid;
        }
        return 0;
    }

    // Waits until the program has handled every event the server sent it so far and what that set
    // going: a hand-over the window's showing asked for is then made or dropped.
    static bool caughtUp()
    {
        QObject context;
        bool done = false;
        Platform::afterPendingInput(&context, [&context, &done] {
            Platform::afterPendingInput(&context, [&done] { done = true; });
        });
        return TestEnv::waitFor([&done] { return done; }, 30000);
    }

private Q_SLOTS:
    // The window manager's active window as it names it on the root.
    static xcb_window_t namedActive()
    {
        xcb_connection_t *c = XView::connection();
        const char name[] = "_NET_ACTIVE_WINDOW";
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr), &std::free);
        if (!atom)
            return XCB_NONE;
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> active(
            xcb_get_property_reply(c, xcb_get_property(c, 0, XView::root(), atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr),
            &std::free);
        return active && xcb_get_property_value_length(active.get()) >= 4
                   ? *static_cast<const xcb_window_t *>(xcb_get_property_value(active.get()))
                   : XCB_NONE;
    }

    // What waits for the window manager runs once it has handled what the program asked before
    // (here: to make Second the active window, right after First), however long it is held up.
    void afterWindowManager_data()
    {
        QTest::addColumn<bool>("held"); // the window manager is stopped for a while meanwhile
        QTest::newRow("running") << false;
        QTest::newRow("held up: waits for it") << true;
    }
    void afterWindowManager()
    {
        QFETCH(bool, held);
        const qint64 wm = windowManagerPid();
        QVERIFY2(wm > 0, "no window manager runs on this display");
        QWidget first;
        first.setObjectName(QStringLiteral("First"));
        first.resize(240, 120);
        first.show();
        QWidget second;
        second.setObjectName(QStringLiteral("Second"));
        second.resize(240, 120);
        second.move(300, 300);
        second.show();
        QVERIFY(TestEnv::waitExposed(&first));
        QVERIFY(TestEnv::waitExposed(&second));
        XView::settle(&first);
        XView::settle(&second);
        Platform::activate(&first);
        QVERIFY(TestEnv::waitFor([&] { return namedActive() == xcb_window_t(first.internalWinId()); }, 30000));

        RunsAgain running(wm);
        QVERIFY(running.ok());
        if (held)
            QCOMPARE(::kill(pid_t(wm), SIGSTOP), 0);
        Platform::activate(&second);
        QObject context;
        bool ran = false;
        xcb_window_t activeThen = XCB_NONE;
        Platform::afterWindowManager(&context, [&] {
            ran = true;
            activeThen = namedActive();
        });
        if (held) {
            // Held up for longer than a busy machine was once thought to need, the program running.
            QTest::qWait(3000);
            const bool ranWhileHeld = ran;
            QCOMPARE(::kill(pid_t(wm), SIGCONT), 0);
            QVERIFY2(!ranWhileHeld, "went on before the window manager had handled the request");
        }
        QVERIFY2(TestEnv::waitFor([&] { return ran; }, 30000), "the window manager's answer never came");
        QCOMPARE(activeThen, xcb_window_t(second.internalWinId()));
    }

    void handedOnceShownLate_data()
    {
        QTest::addColumn<bool>("wanted"); // what the caller says when Second is shown at last
        QTest::addColumn<int>("later");   // the program's hand-overs once the window manager runs again
        QTest::newRow("shown after the wait: handed over") << true << 1;
        QTest::newRow("shown after the wait: a later press wins") << false << 0;
    }
    void handedOnceShownLate()
    {
        QFETCH(bool, wanted);
        QFETCH(int, later);
        const qint64 wm = windowManagerPid();
        QVERIFY2(wm > 0, "no window manager runs on this display");
        HandOverWatch watch;
        QVERIFY(watch.ok());
        QWidget first;
        first.setObjectName(QStringLiteral("First"));
        first.setWindowTitle(QStringLiteral("First"));
        first.resize(240, 120);
        first.show();
        QVERIFY(TestEnv::waitExposed(&first));
        XView::settle(&first);
        focusOn(&first);
        QVERIFY2(XView::keepsKeyboard(&first), qPrintable("the keyboard is " + XView::keyboardBothWays()));

        QWidget second;
        second.setObjectName(QStringLiteral("Second"));
        second.setWindowTitle(QStringLiteral("Second"));
        second.resize(240, 120);
        second.move(300, 300);
        bool stillWanted = true;
        RunsAgain running(wm);
        QVERIFY(running.ok());
        watch.count(); // from here on
        QCOMPARE(::kill(pid_t(wm), SIGSTOP), 0);
        second.show();
        Platform::giveKeyboard(&second, [&stillWanted] { return stillWanted; });
        QCOMPARE(XView::mapState(&second), int(XCB_MAP_STATE_UNMAPPED));
        // Held up for longer than a busy machine was once thought to need, the program running.
        QTest::qWait(4500);
        const int heldState = XView::mapState(&second);
        stillWanted = wanted;
        QCOMPARE(::kill(pid_t(wm), SIGCONT), 0);
        QCOMPARE(heldState, int(XCB_MAP_STATE_UNMAPPED)); // the window manager had not shown it
        QCOMPARE(watch.count(), 0); // and the program handed it nothing meanwhile
        QVERIFY(TestEnv::waitFor([&] { return XView::mapState(&second) == XCB_MAP_STATE_VIEWABLE; }, 30000));
        if (later) {
            QVERIFY2(TestEnv::waitFor([&] { return watch.count() > 0; }, 30000),
                     qPrintable("Second was shown late and never handed the keyboard; it is "
                                + focusText(XView::inputFocus(), &first, &second)));
            QVERIFY2(XView::keepsKeyboard(&second),
                     qPrintable("Second should have the keyboard; it is " + focusText(XView::inputFocus(), &first, &second)));
        } else {
            QVERIFY(caughtUp());
            QCOMPARE(watch.count(), 0);
        }
    }

    void handedOnceShown_data()
    {
        QTest::addColumn<bool>("mapped"); // the window manager has mapped Second when it is handed the keyboard
        QTest::addColumn<bool>("wanted"); // what the caller says when Second is shown at last
        QTest::addColumn<bool>("newer");  // First is handed the keyboard after Second, before Second is shown
        QTest::addColumn<int>("later");   // the program's hand-overs once the window manager shows Second
        QTest::newRow("a window the server shows") << true << true << false << 0;
        QTest::newRow("not mapped yet: handed over once shown") << false << true << false << 1;
        QTest::newRow("not mapped yet: a later press wins") << false << false << false << 0;
        QTest::newRow("not mapped yet: a newer hand-over wins") << false << true << true << 0;
    }
    void handedOnceShown()
    {
        QFETCH(bool, mapped);
        QFETCH(bool, wanted);
        QFETCH(bool, newer);
        QFETCH(int, later);
        HandOverWatch watch;
        QVERIFY(watch.ok());
        QWidget first;
        first.setObjectName(QStringLiteral("First"));
        first.setWindowTitle(QStringLiteral("First"));
        first.resize(240, 120);
        first.show();
        QVERIFY(TestEnv::waitExposed(&first));
        XView::settle(&first);
        focusOn(&first);
        QVERIFY2(XView::keepsKeyboard(&first), qPrintable("the keyboard is " + XView::keyboardBothWays()));

        QWidget second;
        second.setObjectName(QStringLiteral("Second"));
        second.setWindowTitle(QStringLiteral("Second"));
        second.resize(240, 120);
        second.move(300, 300);
        bool stillWanted = true;
        const auto askWanted = [&stillWanted] { return stillWanted; };
        if (mapped) {
            second.show();
            QVERIFY(TestEnv::waitExposed(&second));
            XView::settle(&second);
            focusOn(&first);
            QVERIFY2(XView::keepsKeyboard(&first), qPrintable("the keyboard is " + XView::keyboardBothWays()));
            Platform::giveKeyboard(&second, askWanted);
            QCOMPARE(focusText(XView::inputFocus(), &first, &second), QStringLiteral("Second"));
            QVERIFY2(XView::keepsKeyboard(&second),
                     qPrintable("Second should keep the keyboard; it is " + focusText(XView::inputFocus(), &first, &second)));
            return;
        }
        // Nothing but the program's own requests is served meanwhile: the window manager cannot
        // map the window before the keyboard is handed to it. The hand-over's own grab ends this
        // one (grabs do not nest), so the window manager may show Second and give it the keyboard
        // before the focus is read: First or Second then, never nobody.
        xcb_connection_t *c = XView::connection();
        watch.count(); // from here on
        xcb_grab_server(c);
        second.show();
        const int state = XView::mapState(&second);
        Platform::giveKeyboard(&second, askWanted);
        // Read before the program handles any event: no later hand-over has run yet.
        const xcb_window_t focus = XView::inputFocus();
        xcb_ungrab_server(c);
        xcb_flush(c);
        QCOMPARE(state, int(XCB_MAP_STATE_UNMAPPED));
        QVERIFY2(focus == xcb_window_t(first.internalWinId()) || focus == xcb_window_t(second.internalWinId()),
                 qPrintable("handed to Second before it was shown, the keyboard went from First to "
                            + focusText(focus, &first, &second)));
        QCOMPARE(watch.count(), 0); // no hand-over of the program's own while Second was not shown
        if (newer) {
            Platform::giveKeyboard(&first);
            XView::inputFocus(); // the hand-over to First is done
        }
        watch.count();
        stillWanted = wanted;
        QVERIFY(TestEnv::waitExposed(&second)); // and the window manager shows it after all
        // The program hands it over once the server shows it: a round trip or two after that.
        QVERIFY(TestEnv::waitFor([&] { return XView::mapState(&second) == XCB_MAP_STATE_VIEWABLE; }, 30000));
        int handed = 0;
        if (later) // it comes when the program has seen the window shown, however busy the machine
            QVERIFY2(TestEnv::waitFor([&] { return (handed += watch.count()) >= later; }, 30000),
                     "the program never handed Second the keyboard once it was shown");
        QTest::qWait(1000); // and no other hand-over comes after it
        handed += watch.count();
        QCOMPARE(handed, later);
        if (later) {
            QVERIFY2(XView::keepsKeyboard(&second),
                     qPrintable("Second should have the keyboard; it is " + focusText(XView::inputFocus(), &first, &second)));
        }
    }
};

QV_TEST_MAIN_WM(TestWmGiveKeyboard)
#include "tst_wm_givekeyboard.moc"
