// A drill that masters its test ends with the results window and, at the speech queue's next
// tick, the fanfare, which brings the results back to the front. The results window is closed
// with its close box or with Close Window while the booking waits for another computer's lock,
// or once the booking is done: both ways do the same at each moment (held during the wait, as the
// window belongs to the work; allowed after), and the window the fanfare brings shows whose
// history it is, as the results window always does.
#include "drilltestkit.h"
#include "mainwindow/pupilfile.h"
#include "mainwindow/timers.h"
#include "platform/ticks.h"
#include "results/resultscontrols.h"
#include "results/resultswindow.h"
#include "shell/menubar1.h"
#include "shell/waitguard.h"
#include "speech/speechqueue.h"
#include "testenv.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>

namespace
{
const QByteArray kOtherComputersLock("otherhost 999 deadbeef\n");

QString fixture(const QString &name)
{
    return TestEnv::sourceDir() + QStringLiteral("/tests/mainwindow/fixtures/waitguard/") + name;
}

bool shown(const QWidget *w)
{
    return w && w->isVisible();
}

// The desktop's close request, as a click on the close box sends it.
void closeBox(QWidget *window)
{
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close);
    qApp->notify(window, &close);
}

// Close Window as the user gives it: its shortcut typed in the window, or chosen in the menu.
void closeWindow(QWidget *window, bool byMenu)
{
    QApplication::setActiveWindow(window);
    MenuBar1 *menus = MenuBar1::shared();
    if (byMenu) {
        menus->updateEnabling(); // as the menu does when it opens
        menus->item(QStringLiteral("CloseWindowMenu"))->trigger(); // a disabled item does nothing
    } else {
        QTest::keySequence(QApplication::focusWidget() ? QApplication::focusWidget() : window,
                           QKeySequence(QStringLiteral("Ctrl+W")));
    }
}
} // namespace

class TestMasteryFanfare : public QObject
{
    Q_OBJECT
    QString m_blue;
    int m_ticks = 0;

private Q_SLOTS:
    void initTestCase()
    {
        DrillKit::program();
        Module1::SpeechTimer = new SpeechTimerClass(qApp);
        m_blue = Module1::NetActiveFol(true) + QStringLiteral("/Blue");
        DrillKit::writeTest(QStringLiteral("Animals"), QStringLiteral("Spring"),
                            {QStringLiteral("cat"), QStringLiteral("dog"), QStringLiteral("sun")});
    }

    void cleanup()
    {
        Platform::setTicksSource(nullptr);
        Module1::QuitWindowClose = true;
        if (ResultsWindow::exists())
            ResultsWindow::shared()->close();
    }

    void theFanfaresWindow_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("duringTheWait");
        QTest::addColumn<bool>("closes");
        QTest::newRow("close box during the wait") << "close box" << true << false;
        QTest::newRow("Ctrl+W during the wait") << "Ctrl+W" << true << false;
        QTest::newRow("Close Window menu during the wait") << "menu" << true << false;
        QTest::newRow("close box after the booking") << "close box" << false << true;
        QTest::newRow("Ctrl+W after the booking") << "Ctrl+W" << false << true;
        QTest::newRow("Close Window menu after the booking") << "menu" << false << true;
    }

    void theFanfaresWindow()
    {
        QFETCH(QString, way);
        QFETCH(bool, duringTheWait);
        QFETCH(bool, closes);
        MainWindow *w = MainWindow::shared();
        QDir(m_blue).removeRecursively();
        QVERIFY(QDir().mkpath(m_blue));
        QVERIFY(QFile::copy(fixture(QStringLiteral("Ann.qvp")), m_blue + QStringLiteral("/Ann.qvp")));
        Module1::PupilFolSel = m_blue;
        w->ClassLabel->setText(QStringLiteral("Blue"));
        Module1::PupilFile = m_blue + QStringLiteral("/Ann");
        w->LoadThePupil();
        QCOMPARE(w->LoadPupilLabel->text(), QStringLiteral("Ann"));
        Module1::TestFile = Module1::NetActiveFol(false) + QStringLiteral("/Animals/Spring.txt");
        w->ParseLoadTest();
        QCOMPARE(w->LoadTestLabel->text(), QStringLiteral("Spring"));
        w->show();
        QApplication::setActiveWindow(w);

        // Her last drill got every word right: the test is mastered, with a fanfare to come.
        // The speech queue's tick is held until the window has been closed, so that the fanfare
        // comes after that.
        Module1::SpeechTimer->stop();
        Module1::Talkative = true;
        Module1::QuitWindowClose = true;
        Module1::SayQueue = QStringList(1);
        Module1::MasteredWords = QStringList{QStringLiteral("cat"), QStringLiteral("dog"), QStringLiteral("sun")};
        Module1::NumWrds = 3;
        Module1::Percentage = 100;
        w->CalcEndofDrill();
        QVERIFY(Module1::congrats);

        // Another computer holds her file: the booking waits until the lock has stood 10 s.
        const QString lock = m_blue + QStringLiteral("/.Ann.qvp.lock");
        if (duringTheWait) {
            QFile f(lock);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(kOtherComputersLock);
            f.close();
        }
        m_ticks = 1000;
        Platform::setTicksSource([this] { return m_ticks; });

        bool given = false;
        bool stayed = false;
        QTimer during;
        connect(&during, &QTimer::timeout, this, [&] {
            if (given || !WaitGuard::busy() || !QFile::exists(lock) || !ResultsWindow::exists())
                return;
            given = true;
            ResultsWindow *results = ResultsWindow::shared();
            if (way == QLatin1String("close box"))
                closeBox(results);
            else
                closeWindow(results, way == QLatin1String("menu"));
            QTest::qWait(50);
            stayed = ResultsWindow::exists() && shown(ResultsWindow::shared());
            m_ticks += 11 * 60; // the lock has stood long enough to be taken over
        });
        during.start(10);
        Module1::stater = 1;
        w->Timer2->Event_Action(); // the booking: results shown, her file saved
        during.stop();
        QVERIFY(!WaitGuard::busy());
        QVERIFY(!QFile::exists(lock));
        PupilFileFormat::PupilData ann;
        QCOMPARE(PupilFileFormat::readFile(m_blue + QStringLiteral("/Ann.qvp"), ann), PupilFileFormat::ReadResult::Ok);
        QCOMPARE(ann.history.last().test, QStringLiteral("Spring"));
        QVERIFY(ResultsWindow::exists());
        QCOMPARE(ResultsWindow::shared()->windowTitle(), QStringLiteral("History for Ann"));

        if (duringTheWait) {
            QVERIFY2(given, "the booking did not wait");
        } else {
            ResultsWindow *results = ResultsWindow::shared();
            if (way == QLatin1String("close box"))
                closeBox(results);
            else
                closeWindow(results, way == QLatin1String("menu"));
            QTest::qWait(50);
            stayed = ResultsWindow::exists() && shown(ResultsWindow::shared());
        }
        QCOMPARE(!stayed, closes);

        // The fanfare brings her results to the front.
        Module1::SpeechTimer->start();
        QVERIFY(TestEnv::waitFor([] { return !Module1::congrats; }));
        QVERIFY(ResultsWindow::exists() && shown(ResultsWindow::shared()));
        ResultsWindow *back = ResultsWindow::shared();
        QCOMPARE(back->windowTitle(), QStringLiteral("History for Ann"));
        QCOMPARE(back->ResultsPanel->Value(), int(ResultsWindow::MasteryStatusTab));

        // Its close box and Close Window both close it now.
        for (const bool byBox : {true, false}) {
            if (byBox)
                closeBox(back);
            else
                closeWindow(back, false);
            QVERIFY2(TestEnv::waitFor([] { return !ResultsWindow::exists() || !shown(ResultsWindow::shared()); }),
                     byBox ? "the close box did not close it" : "Close Window did not close it");
            if (byBox) {
                Module1::Talkative = false;
                w->ShowResultsMethod();
                back = ResultsWindow::shared();
            }
        }
        QVERIFY(TestEnv::waitFor([w] { return w->isVisible(); }));
    }
};

QV_TEST_MAIN(TestMasteryFanfare)
#include "tst_masteryfanfare.moc"
