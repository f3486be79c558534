// Titles whole at the screen's real resolution: for each resolution an Xvfb of its own (started
// with -dpi) run by openbox, where openbox draws its title font (sized in points) at that
// resolution. This process starts them and runs itself there as a child, which opens the
// windows whose titles the program's callers give, and a History window of a pupil with a
// 100-letter name, and checks the text openbox drew in each title bar's label against the
// same title drawn in a much wider window (the title shown whole, or shortened at its end where
// the screen is too narrow, never cut in its middle by openbox) and each frame against the work
// area.
#include "windowcatalogue.h"
#include "titlebar.h"
#include "xview.h"
#include "dpiserver.h"

#include <QProcess>
#include <QRegularExpression>

namespace
{
const QString Pupil = QStringLiteral("Alexandra-Catherine Richardson");
// The widest pupil's name New Pupil takes: 100 capital Ws.
const QString WidestName = QString(100, QLatin1Char('W'));

QWidget *titled(QWidget *window, const QString &title)
{
    window->setWindowTitle(title);
    window->show();
    return window;
}

const QList<QPair<QString, Opener>> &windows()
{
    static const QList<QPair<QString, Opener>> table = {
        {"new teacher password", [] { return titled(NewPassword::shared(), "Please Enter New Teacher Password"); }},
        {"change teacher password", [] { return titled(PasswordChangeModal::shared(), "Change Teacher Password"); }},
        {"teacher password", [] { return titled(PasswordModal::shared(), "Please Enter Your Teacher Password"); }},
        {"pupil's password", [] { return titled(PasswordModal::shared(), "Please Enter Password For " + Pupil); }},
        {"pupil's new password", [] { return titled(NewPassword::shared(), "Enter New Password For " + Pupil); }},
        {"pupil's password change", [] {
             return titled(PasswordChangeModal::shared(), "Change Password for " + Pupil);
         }},
        {"New Class", [] {
             NewClass *w = NewClass::shared();
             w->show();
             return static_cast<QWidget *>(w);
         }},
        {"History of a 100-letter name", [] {
             MainWindow *main = MainWindow::shared();
             Module1::Mastery = PupilFileFormat::DefaultMastery;
             main->LoadTestLabel->setText(QStringLiteral("Level 12 Words"));
             main->LoadPupilLabel->setText(WidestName);
             main->ShowResultsMethod();
             return static_cast<QWidget *>(ResultsWindow::shared());
         }},
    };
    return table;
}
} // namespace

// The child: on the display of the parent's Xvfb, under its openbox.
class TitlesAtDpi : public QObject
{
    Q_OBJECT
    SilentSpeechEngine *m_engine = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        m_engine = new SilentSpeechEngine({QStringLiteral("Alex")});
        Module1::sc = new SpeechChannel(m_engine);
        MainWindow::shared()->show();
        QVERIFY(TestEnv::waitExposed(MainWindow::shared()));
        QVERIFY2(!TitleBar::label(MainWindow::shared()).isEmpty(), "no title bar: no window manager?");
        qInfo("the X server says %.1f dpi", TitleBar::serverDpi());
    }
    void init() { resetState(); }
    void cleanup()
    {
        closeEverything();
        MainWindow::shared()->show();
    }

    void titleWhole_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < windows().size(); ++i)
            QTest::newRow(qPrintable(windows().at(i).first)) << i;
    }
    void titleWhole()
    {
        QFETCH(int, index);
        QWidget *w = windows().at(index).second();
        QVERIFY(w);
        QVERIFY(TestEnv::waitExposed(w));
        const QRect area = XView::workArea();
        const QRect framed = XView::framedRect(w);
        QVERIFY2(area.contains(framed), qPrintable(QStringLiteral("work area %1, window with its frame %2")
                                                       .arg(XView::describe(area), XView::describe(framed))));
        // Whole as openbox drew it, not as a formula of the program's says it should fit.
        const QString cut = TitleBar::drawnCut(w);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
    }
};

// The parent: one Xvfb and openbox per resolution, the child run on it.
class TestTitleDpi : public QObject
{
    Q_OBJECT

    static bool windowManagerAnswers(const QString &display)
    {
        QProcess wmctrl;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        wmctrl.setProcessEnvironment(env);
        wmctrl.start(QStringLiteral("wmctrl"), {QStringLiteral("-m")});
        return wmctrl.waitForFinished(10000) && wmctrl.exitStatus() == QProcess::NormalExit && wmctrl.exitCode() == 0;
    }

private Q_SLOTS:
    void titlesWhole_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::newRow("96 dpi") << 96;
        QTest::newRow("100 dpi") << 100;
        QTest::newRow("120 dpi") << 120;
    }
    void titlesWhole()
    {
        QFETCH(int, dpi);
        QProcess xvfb;
        const QString display = DpiServer::start(xvfb, dpi);
        QVERIFY2(!display.isEmpty(), "Xvfb is needed");

        QProcess openbox;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("HOME"), TestEnv::home());
        openbox.setProcessEnvironment(env);
        openbox.setProcessChannelMode(QProcess::MergedChannels);
        openbox.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        QVERIFY2(openbox.waitForStarted(30000), "openbox is needed");
        const bool ready = TestEnv::waitFor([&] { return windowManagerAnswers(display); }, 30000);

        QProcess child;
        env.insert(QStringLiteral("QV_TITLEDPI_CHILD"), QStringLiteral("1"));
        env.insert(QStringLiteral("QV_WM_DISPLAY"), display);
        env.remove(QStringLiteral("QV_WM"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        if (ready) {
            child.start(QCoreApplication::applicationFilePath(), {});
            child.waitForFinished(200000);
        }
        DpiServer::end(child);
        const bool openboxRan = openbox.state() != QProcess::NotRunning;
        DpiServer::end(openbox);
        DpiServer::end(xvfb);
        QVERIFY2(ready, qPrintable(QStringLiteral("openbox on %1 did not answer (%2); its output: %3; Xvfb's: %4")
                                       .arg(display,
                                            openboxRan ? QStringLiteral("still running")
                                                       : QStringLiteral("ended, status %1").arg(openbox.exitCode()),
                                            QString::fromLocal8Bit(openbox.readAll()),
                                            QString::fromLocal8Bit(xvfb.readAllStandardError()))));
        const QString out = QString::fromLocal8Bit(child.readAll());
        const QString failures = DpiServer::failures(out, {QStringLiteral("QWARN"), QStringLiteral("QINFO")});
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 qPrintable(failures.isEmpty() ? out : failures));
    }
};

int main(int argc, char *argv[])
{
    TestEnv::prepare();
    const bool child = qEnvironmentVariableIsSet("QV_TITLEDPI_CHILD");
    if (child && !TestEnv::useWindowManagerDisplay())
        return 1;
    int status = 0;
    {
        QApplication app(argc, argv);
        if (child) {
            // As the program runs: Qt's own resolution, not one forced for tests.
            TitlesAtDpi tc;
            status = QTest::qExec(&tc, 1, argv);
        } else {
            app.setAttribute(Qt::AA_Use96Dpi, true);
            TestTitleDpi tc;
            QTEST_SET_MAIN_SOURCE_PATH
            status = QTest::qExec(&tc, argc, argv);
        }
    }
    TestEnv::finish(status);
}

#include "tst_titledpi.moc"
