// A window manager that dies while a window of the program waits for it to show it (metacity was
// seen to end on an X error of its own when the program closed one window and opened another),
// and is started again as desktop sessions do: the new one shows the window. The window manager
// is stopped before the window is shown and killed after, so that the request dies with it. Each
// window manager runs on an Xvfb of this test's own (killing one of the shared ones would take
// other tests' windows with it); this process starts it and runs itself there as a child.
#include "dpiserver.h"
#include "platform/windowstack.h"
#include "testenv.h"
#include "xview.h"

#include <QApplication>
#include <QProcess>
#include <QWidget>

#include <csignal>
#include <memory>

// The child: on the display of the parent's Xvfb, with no window manager yet.
class WindowManagerStartedAgain : public QObject
{
    Q_OBJECT

    static std::unique_ptr<QProcess> startWindowManager(const QString &wm)
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), TestEnv::home());
        env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:/nonexistent/quorvel-no-server"));
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->setStandardOutputFile(QProcess::nullDevice());
        process->start(wm, wm == QLatin1String("openbox") ? QStringList{QStringLiteral("--sm-disable")}
                                                           : QStringList{QStringLiteral("--no-composite")});
        return process;
    }
private Q_SLOTS:
    void initTestCase() { Platform::showAgainToNewWindowManager(this); }

    void windowShownByTheNextOne_data()
    {
        QTest::addColumn<QString>("wm");
        QTest::newRow("metacity") << "metacity";
        QTest::newRow("openbox") << "openbox";
    }
    void windowShownByTheNextOne()
    {
        QFETCH(QString, wm);
        QWidget first;
        first.setObjectName(QStringLiteral("first"));
        first.resize(300, 200);
        QWidget second;
        second.setObjectName(QStringLiteral("second"));
        second.resize(300, 200);
        std::unique_ptr<QProcess> dying = startWindowManager(wm);
        QVERIFY2(dying->waitForStarted(15000), qPrintable(wm + QStringLiteral(" is needed")));
        first.show();
        QVERIFY(TestEnv::waitExposed(&first));

        // A window manager stopped in the middle of a server grab holds every request of this
        // process until it dies, so another process kills it on a timer; the second window's
        // request then comes after its death, the server maps the window itself, and the round
        // is tried again.
        // On a busy machine a window manager that has just listed the first window may still be
        // at work on it, grabbing the server, for a good while: it is given a second to settle, and
        // a round that stopped it in a grab anyway is tried again, up to six times.
        bool caught = false;
        for (int attempt = 1; attempt <= 6 && !caught; ++attempt) {
            // Listed by this window manager (a dead one's lists stay on the root).
            QVERIFY2(TestEnv::waitFor([&] { return XView::stackIndex(&first) >= 0; }, 15000),
                     "the window manager did not take the first window");
            QTest::qWait(1000);
            const qint64 pid = dying->processId();
            QProcess killer;
            killer.start(QStringLiteral("sh"),
                         {QStringLiteral("-c"), QStringLiteral("sleep 2; kill -KILL %1").arg(pid)});
            QVERIFY(killer.waitForStarted(10000));
            ::kill(pid_t(pid), SIGSTOP);
            second.show();
            XView::mapState(&second); // a round trip: the request to show it has reached the server
            QVERIFY(killer.waitForFinished(15000));
            QVERIFY(dying->waitForFinished(10000));
            caught = XView::mapState(&second) == 0;
            if (!caught) {
                qInfo("round %d: the window was shown with no window manager; again", attempt);
                second.hide();
            }
            std::unique_ptr<QProcess> next = startWindowManager(wm);
            QVERIFY(next->waitForStarted(15000));
            dying = std::move(next);
        }
        QVERIFY2(caught, "the window's request never reached the stopped window manager");

        // dying is the window manager started after the one that died. It takes over the windows
        // one by one, in no set order (it may list the second before it has framed the first), and
        // unmaps each a moment while it reparents it: each is read once the new one has done with it.
        const bool shown = TestEnv::waitFor([&] { return XView::mapState(&second) == 2; }, 30000);
        const int mapState = XView::mapState(&second);
        const bool listed = TestEnv::waitFor([&] { return XView::stackIndex(&second) >= 0; }, 30000);
        // The first window, shown before, is the new one's as well.
        const bool firstKept = XView::holds(
            [&] { return XView::mapState(&first) == 2 && XView::stackIndex(&first) >= 0; }, 30000);
        const QString firstSeen = QStringLiteral("the first window: X map state %1, stacking index %2")
                                      .arg(XView::mapState(&first))
                                      .arg(XView::stackIndex(&first));
        second.hide();
        first.hide();
        DpiServer::end(*dying);
        QVERIFY2(shown, qPrintable(QStringLiteral("the window is not on screen (X map state %1)").arg(mapState)));
        QVERIFY2(listed, "the new window manager does not list the window");
        QVERIFY2(firstKept, qPrintable(firstSeen));
    }
};

// The parent: an Xvfb of its own, the child run on it.
class TestWmRestart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windowManagerStartedAgain()
    {
        QProcess xvfb;
        const QString display = DpiServer::start(xvfb, 96);
        QVERIFY2(!display.isEmpty(), "Xvfb is needed");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QV_WMRESTART_CHILD"), QStringLiteral("1"));
        env.insert(QStringLiteral("QV_WM_DISPLAY"), display);
        env.insert(QStringLiteral("HOME"), TestEnv::home());
        env.remove(QStringLiteral("QV_WM"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {});
        // Well within the time a test function may take, so that a child that hangs is heard.
        const bool ended = child.waitForFinished(110000);
        DpiServer::end(child);
        DpiServer::end(xvfb);
        const QString out = QString::fromLocal8Bit(child.readAll());
        const QString failures = DpiServer::failures(out, {QStringLiteral("QWARN")});
        QVERIFY2(ended, qPrintable(QStringLiteral("the child did not end within 110 s:\n") + out));
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 qPrintable(failures.isEmpty() ? out : failures));
    }
};

int main(int argc, char *argv[])
{
    TestEnv::prepare();
    const bool child = qEnvironmentVariableIsSet("QV_WMRESTART_CHILD");
    if (child && !TestEnv::useWindowManagerDisplay())
        return 1;
    int status = 0;
    {
        QApplication app(argc, argv);
        app.setAttribute(Qt::AA_Use96Dpi, true);
        if (child) {
            WindowManagerStartedAgain tc;
            status = QTest::qExec(&tc, 1, argv);
        } else {
            TestWmRestart tc;
            QTEST_SET_MAIN_SOURCE_PATH
            status = QTest::qExec(&tc, argc, argv);
        }
    }
    TestEnv::finish(status);
}

#include "tst_wmrestart.moc"
