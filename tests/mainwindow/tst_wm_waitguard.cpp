// A save that waits for another computer's lock, under a real window manager: a Logoff's, and
// the one of Preferences' OK that switches to account mode. The desktop's close request, Escape,
// the menu shortcuts and clicks on the windows' buttons given during the wait change nothing
// while it lasts: the main window stays on screen, the chooser does not come, no drill starts,
// Preferences stays open until its OK has finished, and a Quit asked meanwhile comes once the
// save is done. Only the waiting pupil's file changes. Don't Quit in a drill holds the drill while
// its sentence is said, but not the pupil's typing: letters typed meanwhile reach the answer
// field, and a Return or Submit given meanwhile is answered once the sentence has been said, with
// the answer as it stood at the press.
#include "drill/thread1.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/pupilfile.h"
#include "platform/speechengine.h"
#include "platform/ticks.h"
#include "selection/subgroup.h"
#include "settings/preferences.h"
#include "shell/class1.h"
#include "shell/datafolders.h"
#include "shell/preferencesfile.h"
#include "shell/module1.h"
#include "shell/reallyquit.h"
#include "shell/waitguard.h"
#include "speech/speechqueue.h"
#include "testenv.h"
#include "dontquitkit.h"
#include "waitfixture.h"
#include "xview.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <QWindow>

namespace
{
using namespace WaitFixture;

bool shown(QWidget *w)
{
    return w && w->isVisible();
}

// Answers the held-back Quit's question with a click on Don't Quit, once the window manager has
// put the question where it stays: kwin_x11 on a busy machine maps a window and moves it a moment
// later, and a click aimed before then misses (it is aimed again then). A click that found the
// question on top and settled must take. The question waits in a loop of its own, so it is
// answered from a timer, and ended by the program itself where no click took, so that the test
// ends: what went wrong, or nothing.
QString answerDontQuit()
{
    QString fault;
    QString clicks;
    bool done = false;
    QRect last, clickedOn;
    bool clickHit = false;
    int still = 0;
    QElapsedTimer since, sinceClick;
    since.start();
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        ReallyQuit *question = ReallyQuit::exists() ? ReallyQuit::shared() : nullptr;
        if (done)
            return;
        if (!shown(question)) {
            if (sinceClick.isValid()) // gone after a click
                done = true;
            else if (since.elapsed() > 20000) {
                fault = QStringLiteral("the question did not come");
                done = true;
            }
            return;
        }
        const QRect now = XView::contentRect(question);
        const int mapState = XView::mapState(question);
        const qsizetype stackIndex = XView::stackIndex(question);
        still = (now == last && mapState == 2 && stackIndex >= 0) ? still + 1 : 0;
        last = now;
        const auto stop = [&](const QString &what) {
            fault = QStringLiteral("%1: the question at %2, exposed %3, X map state %4, stacking index %5, "
                                   "keyboard at %6; clicks:%7")
                        .arg(what, XView::describe(now))
                        .arg(question->windowHandle() && question->windowHandle()->isExposed())
                        .arg(mapState)
                        .arg(stackIndex)
                        .arg(XView::keyboardOwner(), clicks.isEmpty() ? QStringLiteral(" none") : clicks);
            done = true;
            question->PushButton1->click();
        };
        if (sinceClick.isValid() && sinceClick.elapsed() < 5000)
            return;
        if (sinceClick.isValid() && clickHit && now == clickedOn)
            return stop(QStringLiteral("a click on Don't Quit did not take"));
        if (since.elapsed() > 20000)
            return stop(QStringLiteral("the question stayed"));
        if (still < 3)
            return;
        const QPoint p = XView::centreOnScreen(question->PushButton1);
        const QString on = XView::windowAt(p);
        clickHit = on == question->objectName();
        clickedOn = now;
        clicks += QStringLiteral(" at %1,%2 on %3 (the question at %4);").arg(p.x()).arg(p.y()).arg(on, XView::describe(now));
        XView::clickAt(p);
        sinceClick.start();
    });
    answer.start(100);
    TestEnv::waitFor([&] { return done; }, 30000);
    return done ? fault : QStringLiteral("the answer did not end");
}
} // namespace

class TestWmWaitGuard : public QObject
{
    Q_OBJECT
    Blue m_class;

private Q_SLOTS:
    void initTestCase()
    {
        DontQuitKit::startProgram(m_class);
    }

    void cleanup()
    {
        Platform::setTicksSource(nullptr);
        // Account mode, switched on by a row, off again, and no pupil loaded.
        Module1::IndividualAccountMode = false;
        Module1::TeacherMode = false;
        if (Preferences::exists()) {
            Preferences::shared()->IndividualCheckbox->setChecked(false);
            Preferences::shared()->hide();
        }
        MainWindow *main = MainWindow::shared();
        for (QLabel *l : {main->LoadPupilLabel, main->LoadTestLabel, main->CategoryLabel})
            l->clear();
        Module1::PupilFile.clear();
        PupilRecords::resetForNewPupil(QString());
        PupilRecords::forgetBase();
        main->NewPupilButton->setEnabled(true);
        main->ChoosePupilButton->setEnabled(true);
        main->StartTestButton->setEnabled(true);
    }

    void duringTheWait_data()
    {
        QTest::addColumn<QString>("wait"); // "logoff", or Preferences' OK ("preferences")
        QTest::addColumn<QString>("act");  // what the person does while the save waits
        QTest::addColumn<bool>("quitAsked");
        QTest::newRow("close box") << "logoff" << "close box" << true;
        QTest::newRow("Ctrl+Q") << "logoff" << "ctrl+q" << true;
        QTest::newRow("Ctrl+O") << "logoff" << "ctrl+o" << false;
        QTest::newRow("Ctrl+N") << "logoff" << "ctrl+n" << false;
        QTest::newRow("Escape") << "logoff" << "Escape" << false;
        QTest::newRow("click Choose Pupil") << "logoff" << "click:ChoosePupilButton" << false;
        QTest::newRow("click Start Drill") << "logoff" << "click:StartTestButton" << false;
        QTest::newRow("Preferences: Escape") << "preferences" << "Escape" << false;
        QTest::newRow("Preferences: close box") << "preferences" << "close box" << false;
        QTest::newRow("Preferences: click Cancel") << "preferences" << "click:cancelbutton" << false;
        // The menus' keys do not reach past the window that waits on its OK.
        QTest::newRow("Preferences: Ctrl+Q") << "preferences" << "ctrl+q" << false;
    }

    void duringTheWait()
    {
        QFETCH(QString, wait);
        QFETCH(QString, act);
        QFETCH(bool, quitAsked);
        MainWindow *main = MainWindow::shared();
        m_class.reset();
        m_class.loadAnnWithADrill();
        const QByteArray ben = m_class.bytes(QStringLiteral("Ben"));
        const QByteArray cy = m_class.bytes(QStringLiteral("Cy"));
        const QByteArray ann = m_class.bytes(QStringLiteral("Ann"));
        m_class.plantStaleLock(4); // 2.5 s

        // The window whose button starts the wait: the main window's Logoff, or Preferences' OK
        // with Account Mode ticked.
        QPointer<Preferences> prefs; // its OK closes it, and it goes
        QPointer<QPushButton> starts = main->LogoffButton;
        QWidget *front = main;

        // The wait has begun once the button was released; it lasts while the stale lock stands.
        struct Released : QObject {
            bool seen = false;
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::MouseButtonRelease)
                    seen = true;
                return false;
            }
        } released;
        bool acted = false, mainLeft = false, chooserDuring = false, quitDuring = false, prefsLeft = false;
        bool drillDuring = false;
        QElapsedTimer since;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            const bool inWait = released.seen && WaitGuard::busy() &&
                                m_class.lockStillStale();
            if (!inWait)
                return;
            if (!acted) {
                acted = true;
                since.start();
                if (act == QLatin1String("close box"))
                    XView::closeRequest(front);
                else if (act.startsWith(QLatin1String("click:")))
                    XView::clickAt(XView::centreOnScreen(front->findChild<QPushButton *>(act.section(u':', 1))));
                else
                    XView::pressKey(act);
                return;
            }
            if (since.elapsed() < 300)
                return; // the request reaches the program meanwhile
            mainLeft = mainLeft || !main->isVisible() || XView::stackIndex(main) < 0;
            prefsLeft = prefsLeft || (wait == QLatin1String("preferences") &&
                                      (!prefs || !prefs->isVisible() || XView::stackIndex(prefs) < 0));
            chooserDuring = chooserDuring || (SubGroup::exists() && shown(SubGroup::shared()));
            quitDuring = quitDuring || (ReallyQuit::exists() && shown(ReallyQuit::shared()));
            drillDuring = drillDuring || Module1::test;
        });
        watch.start(20);

        // The button clicked once the screen shows it, and the wait through to its end: what went
        // wrong, or nothing.
        const auto clickAndWait = [&]() -> QString {
            starts->installEventFilter(&released);
            const auto unwatch = qScopeGuard([&] {
                if (starts)
                    starts->removeEventFilter(&released);
            });
            QString there;
            if (!XView::clickSeen(starts, &there))
                return QStringLiteral("%1 is not in front at its button: %2 is; %3")
                    .arg(front->objectName(), there, XView::keyboardAndStacking());
            const QPoint at = XView::centreOnScreen(starts);
            if (!TestEnv::waitFor([&] { return acted && !WaitGuard::busy(); }, 20000))
                return QStringLiteral("the wait did not end: the button's release %1, the wait %2, "
                                      "the act %3, the lock %4; at the button now %5, the keyboard %6")
                    .arg(released.seen ? "seen" : "not seen", WaitGuard::busy() ? "on" : "over",
                         acted ? "done" : "not done", m_class.lockStillStale() ? "still stale" : "taken over",
                         XView::windowAt(at), XView::keyboardBothWays());
            return QString();
        };

        QString fault;
        if (wait == QLatin1String("preferences")) {
            // Opened as a teacher opens it, with its key in the main window. It is modal: the rest
            // runs while it is open, from a timer, and ends with Preferences closed.
            Module1::TeacherMode = true; // no password asked
            QVERIFY(XView::waitTakesKeys(main));
            bool ran = false;
            QTimer opened;
            connect(&opened, &QTimer::timeout, this, [&] {
                if (!Preferences::exists() || !shown(Preferences::shared()))
                    return;
                opened.stop();
                prefs = Preferences::shared();
                if (!TestEnv::waitActive(prefs)) {
                    fault = QStringLiteral("Preferences did not become active");
                } else {
                    XView::settledContent(prefs); // the window manager has put it where it stays
                    prefs->IndividualCheckbox->setChecked(true);
                    starts = prefs->okbutton;
                    front = prefs;
                    fault = clickAndWait();
                }
                // Where its OK did not close it, it is closed here: the test goes on past it.
                TestEnv::waitFor([] { return !WaitGuard::busy(); }, 20000);
                if (prefs && prefs->isVisible())
                    prefs->reject();
                ran = true;
            });
            opened.start(20);
            QVERIFY(XView::pressKey(QStringLiteral("ctrl+comma")));
            QVERIFY2(TestEnv::waitFor([&] { return ran; }, 30000),
                     qPrintable("Ctrl+, did not open Preferences; " + XView::keyboardAndStacking()));
        } else {
            QVERIFY(TestEnv::waitActive(main));
            fault = clickAndWait();
        }
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        watch.stop();
        QVERIFY(!mainLeft);
        QVERIFY2(!prefsLeft, "Preferences went during its own OK's wait");
        QVERIFY(!chooserDuring);
        QVERIFY(!quitDuring);
        QVERIFY(!drillDuring);
        QCOMPARE(main->LoadPupilLabel->text() == QLatin1String("Ann"), false);
        if (wait == QLatin1String("preferences")) {
            // Its OK finished: the switch is made and Preferences closed by it, not by the Cancel.
            QVERIFY(Module1::IndividualAccountMode);
            QVERIFY(TestEnv::waitFor([&] { return !prefs || !prefs->isVisible(); }));
        }

        // A Quit asked during the wait comes now (its question waits in a loop of its own, so it
        // is answered from a timer): Don't Quit, clicked.
        if (quitAsked) {
            const QString fault = answerDontQuit();
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
            QVERIFY(TestEnv::waitFor([] { return !ReallyQuit::exists() || !shown(ReallyQuit::shared()); }));
        } else {
            QTest::qWait(500);
            QVERIFY(!ReallyQuit::exists() || !shown(ReallyQuit::shared()));
        }
        // A click on a button of a window the work belongs to is refused, not kept for later.
        if (act.startsWith(QLatin1String("click:"))) {
            QVERIFY(!SubGroup::exists() || !shown(SubGroup::shared()));
            QVERIFY(!Module1::test);
        }
        if (SubGroup::exists() && shown(SubGroup::shared()))
            SubGroup::shared()->CancelButton->click();
        QVERIFY(main->isVisible());
        QVERIFY(XView::stackIndex(main) >= 0);
        QCOMPARE(m_class.bytes(QStringLiteral("Ben")), ben);
        QCOMPARE(m_class.bytes(QStringLiteral("Cy")), cy);
        QVERIFY(m_class.bytes(QStringLiteral("Ann")) != ann);
        QVERIFY(m_class.onlyThePupilFiles());
        if (wait == QLatin1String("logoff"))
            QCOMPARE(Module1::PupilFile, QString());
    }

    // During Don't Quit's sentence the pupil types on: letters typed and letter keys clicked
    // reach the answer field. A Return or Submit given meanwhile is answered once the sentence
    // has been said, with the answer as it stood at the press: typing after it is not taken
    // (the field is read-only after a Submit, as always). Return and Submit together are one answer.
    void typingAfterDontQuit_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("field");  // the field at the end of the sentence
        QTest::addColumn<QString>("answer"); // what was judged
        QTest::newRow("letters, Return, Submit clicked")
            << QStringList{"key:c a t Return", "click:Submit"} << "cat" << "cat";
        QTest::newRow("letters, Return, a letter") << QStringList{"key:b o Return x"} << "bo" << "bo";
        QTest::newRow("letters, Submit clicked, a letter")
            << QStringList{"key:b o", "click:Submit", "key:x"} << "bo" << "bo";
        QTest::newRow("a letter key clicked, a letter, Return")
            << QStringList{"click:letter:b", "key:o Return"} << "bo" << "bo";
    }

    void typingAfterDontQuit()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, field);
        QFETCH(QString, answer);
        MainWindow *main = MainWindow::shared();
        using namespace DontQuitKit;
        const auto tidy = qScopeGuard([] { tidyDrill(); });
        SilentSpeechEngine *engine = startDrillOnAnn(m_class);
        QVERIFY2(engine, qPrintable("the drill asked no word with the keyboard in the main window" + XView::keyboardAndStacking()));
        QCOMPARE(judged(), 0);
        QString fieldAtEnd;
        int judgedDuring = 0;
        const QString fault = dontQuitThen(
            engine, 8, [&] { return doSteps(steps); },
            [&] {
                fieldAtEnd = main->SpellAttempt->text();
                judgedDuring = std::max(judgedDuring, judged());
            });
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QCOMPARE(fieldAtEnd, field);  // the letters reached the field meanwhile
        QCOMPARE(judgedDuring, 0);    // nothing was answered while it was said
        QVERIFY2(TestEnv::waitFor([&] { return judged() > 0; }, 20000), "the answer was never judged");
        QCOMPARE(Module1::SpellAtmpt.value(1), answer);
        QTest::qWait(1500);
        QCOMPARE(judged(), 1); // the Return and the Submit: one answer
        QVERIFY(Module1::test);
    }

};

QV_TEST_MAIN_WITH(Class1, TestWmWaitGuard, true)
#include "tst_wm_waitguard.moc"
