#pragma once
// A drill on Ann under a real window manager, Ctrl+Q and Don't Quit: what a person does while
// "I'm glad you reconsidered." is said, before the drill goes on.
#include "platform/ticks.h"
#include "drill/thread1.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/pupilfile.h"
#include "platform/speechengine.h"
#include "shell/class1.h"
#include "shell/menubar1.h"
#include "shell/module1.h"
#include "shell/preferencesfile.h"
#include "shell/reallyquit.h"
#include "shell/waitguard.h"
#include "speech/speechqueue.h"
#include "testenv.h"
#include "waitfixture.h"
#include "xview.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <optional>

namespace DontQuitKit
{
// A drill on Ann asks its first word, the answer field has the keyboard and the program is
// talkative; the speech engine, or none where that did not come. tidyDrill ends it.
inline SilentSpeechEngine *startDrillOnAnn(WaitFixture::Blue &blue)
{
    MainWindow *main = MainWindow::shared();
    blue.reset();
    blue.loadAnnWithADrill();
    if (main->LoadTestLabel->text().isEmpty())
        return nullptr;
    Module1::Talkative = true;
    Module1::SpeakLetters = false; // an echoed letter would cut the sentence short
    auto *engine = qobject_cast<SilentSpeechEngine *>(SpeechEngine::instance());
    if (!engine || !TestEnv::waitActive(main) || !XView::clickSeen(main->StartTestButton))
        return nullptr;
    const bool asked = TestEnv::waitFor(
        [main] {
            return Module1::test && !Module1::Submitted && !main->SpellAttempt->isReadOnly() &&
                   !Module1::Threader->isRunning() && !Module1::StillSpeaking();
        },
        30000);
    if (!asked || !XView::keepsKeyboard(main, 10000))
        return nullptr;
    main->SpellAttempt->setFocus();
    return engine;
}

inline void tidyDrill()
{
    MainWindow *main = MainWindow::shared();
    if (auto *engine = qobject_cast<SilentSpeechEngine *>(SpeechEngine::instance())) {
        engine->setHeld(false);
        engine->setTimeScale(1);
    }
    Module1::Talkative = false;
    Module1::test = false;
    if (Module1::Threader && Module1::Threader->isRunning()) {
        Module1::Threader->Kill();
        TestEnv::waitFor([] { return !Module1::Threader->isRunning(); });
    }
    for (QWidget *w : {static_cast<QWidget *>(main->LogoffButton), static_cast<QWidget *>(main->ShowResultsButton),
                       static_cast<QWidget *>(main->ChooseTestButton)})
        w->setEnabled(true);
    main->StartTestButton->setText(QStringLiteral("Start Drill"));
    for (QLabel *l : {main->CorrectCounter, main->IncorrectCounter})
        l->setText(QStringLiteral("0"));
}

// The answers judged in this drill.
inline int judged()
{
    MainWindow *main = MainWindow::shared();
    return main->CorrectCounter->text().toInt() + main->IncorrectCounter->text().toInt();
}

// Ctrl+Q, then Escape (Don't Quit) once the question has the keyboard, its sentence said `scale`
// times slower than usual; once the sentence is under way and the main window has the keyboard,
// `act` runs (what it found wrong, or nothing), the sentence held until it is over however long a
// busy machine makes it take; `watch` runs on every tick while the sentence lasts. The question
// waits in a loop of its own, so every step after Ctrl+Q is taken from a timer. What went wrong,
// or nothing once the sentence has been said.
inline QString dontQuitThen(SilentSpeechEngine *engine, int scale, const std::function<QString()> &act,
                            const std::function<void()> &watch)
{
    MainWindow *main = MainWindow::shared();
    enum { Question, Sentence, Acting, Said } step = Question;
    QString fault;
    QElapsedTimer since;
    since.start();
    const auto release = qScopeGuard([engine] { engine->setHeld(false); });
    QTimer drive;
    QObject::connect(&drive, &QTimer::timeout, [&] {
        if (!fault.isEmpty() || step == Acting)
            return;
        if (since.elapsed() > 60000) {
            fault = QStringLiteral("stuck at step %1%2").arg(int(step)).arg(XView::keyboardAndStacking());
            if (ReallyQuit::exists())
                ReallyQuit::shared()->PushButton1->click();
            return;
        }
        ReallyQuit *question = ReallyQuit::exists() ? ReallyQuit::shared() : nullptr;
        switch (step) {
        case Question:
            if (!question || !question->isVisible() || !XView::hasKeyboard(question))
                return;
            engine->setTimeScale(scale);
            engine->setHeld(true);
            XView::pressKey(QStringLiteral("Escape"));
            step = Sentence;
            return;
        case Sentence: {
            if (!WaitGuard::busy() || (question && question->isVisible()) || !XView::hasKeyboard(main))
                return;
            engine->setTimeScale(1);
            step = Acting;
            // As a person waits to see the main window take the keyboard, and the window manager
            // show it active, before clicking in it and typing on.
            const QString actFault = XView::waitTakesInput(main)
                                         ? act()
                                         : QStringLiteral("the main window did not take input: the keyboard is ") +
                                               XView::keyboardBothWays() +
                                               (XView::shownActive(main) ? QString()
                                                                         : QStringLiteral("; the window manager does not show it active"));
            if (!actFault.isEmpty())
                fault = actFault;
            else if (!WaitGuard::busy())
                fault = QStringLiteral("the wait for the sentence ended before the act was over");
            engine->setHeld(false);
            step = Said;
            return;
        }
        case Acting:
            return;
        case Said:
            if (WaitGuard::busy()) {
                watch();
                return;
            }
            drive.stop();
            return;
        }
    });
    drive.start(50);
    if (!XView::pressKey(QStringLiteral("ctrl+q")))
        return QStringLiteral("xdotool failed");
    if (!TestEnv::waitFor([&] { return (step == Said && !drive.isActive()) || !fault.isEmpty(); }, 80000))
        fault = QStringLiteral("the steps did not end");
    drive.stop();
    if (fault.isEmpty() && ReallyQuit::exists() && ReallyQuit::shared()->isVisible())
        fault = QStringLiteral("the question came back");
    return fault;
}

// What a person does, one step at a time: "key:<xdotool keys>", "click:Submit", "click:letter:<l>"
// (an on-screen letter key). What went wrong, or nothing.
inline QString doSteps(const QStringList &steps)
{
    MainWindow *main = MainWindow::shared();
    for (const QString &s : steps) {
        bool ok = false;
        if (s.startsWith(QLatin1String("key:"))) {
            ok = QProcess::execute(QStringLiteral("xdotool"), QStringList{QStringLiteral("key")} + s.mid(4).split(u' ')) == 0;
        } else if (s == QLatin1String("click:Submit")) {
            ok = XView::clickSeen(main->SubmitButton);
        } else if (s.startsWith(QLatin1String("click:letter:"))) {
            const QChar letter = s.back();
            QPushButton *key = main->AlphaButton.value(letter.unicode() - 'a' + 1);
            ok = key && key->text() == QString(letter) && XView::clickSeen(key);
        }
        if (!ok)
            return QStringLiteral("could not do ") + s;
    }
    return QString();
}

// The program's windows up as a teacher left them, once per test program.
inline void startProgram(WaitFixture::Blue &blue)
{
    QDir().mkpath(Module1::QVPrefsFolder());
    Module1::IndividualAccountMode = false;
    Module1::SelClassLaunch = false;
    Module1::RememberUser = false;
    Module1::Talkative = false;
    QVERIFY(Module1::SavePreferences());
    Class1::App()->Event_Open();
    Module1::Talkative = false;
    QVERIFY(TestEnv::waitActive(MainWindow::shared()));
    blue.setUp();
}

// After each case: no pupil loaded, the commands enabled again.
inline void unloadPupil()
{
    Platform::setTicksSource(nullptr);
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

inline void commandColumns()
{
    QTest::addColumn<QString>("act");
    QTest::addColumn<QString>("field"); // the answer field once the sentence has been said
}

// A row of commandColumns: a drill on Ann, Ctrl+Q, Don't Quit, and the act given during the
// sentence ("key:<xdotool keys>", "menu:<item>", "click:<button>", "click:owl", "second wait").
// Nothing opens, nothing is said, nothing is answered, during the sentence or after it, and the
// answer field holds `field` and the keyboard.
inline void commandDuringTheSentence(WaitFixture::Blue &blue)
{
    QFETCH(QString, act);
    QFETCH(QString, field);
    MainWindow *main = MainWindow::shared();
    std::optional<WaitGuard> second;
    const auto tidy = qScopeGuard([&] {
        second.reset();
        tidyDrill();
    });
    SilentSpeechEngine *engine = startDrillOnAnn(blue);
    QVERIFY2(engine, qPrintable("the drill asked no word with the keyboard in the main window" + XView::keyboardAndStacking()));
    const QWidgetList before = QApplication::topLevelWidgets();
    QStringList opened;
    const auto noteWindows = [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && !before.contains(w) && !qobject_cast<QMenu *>(w) &&
                w->windowType() != Qt::ToolTip && w->objectName() != QLatin1String("WaitLine") &&
                !opened.contains(w->metaObject()->className()))
                opened << QString::fromLatin1(w->metaObject()->className());
    };
    // Keys that reach the program, before the wait's gate decides on them.
    struct KeySeen : QObject {
        QList<int> keys;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::KeyPress && !static_cast<QKeyEvent *>(e)->isAutoRepeat())
                keys << static_cast<QKeyEvent *>(e)->key();
            return false;
        }
    } seen;
    int said = -1;
    const QString fault = dontQuitThen(
        engine, 6,
        [&]() -> QString {
            said = engine->transcript().size(); // the sentence is in it
            if (act.startsWith(QLatin1String("key:")))
                return doSteps({act});
            if (act.startsWith(QLatin1String("click:"))) {
                const QString name = act.mid(6);
                if (name == QLatin1String("owl")) {
                    const QPoint at = XView::contentOrigin(main) + main->OwlBodyCanvas->mapTo(main, QPoint(60, 50));
                    return XView::clickAt(at) ? QString() : QStringLiteral("click failed");
                }
                auto *button = main->findChild<QPushButton *>(name);
                return button && XView::clickSeen(button) ? QString() : QStringLiteral("click failed");
            }
            if (act.startsWith(QLatin1String("menu:"))) {
                // The item's menu opened from the menu bar, then the item clicked, as a person does.
                QAction *item = MenuBar1::shared()->item(act.mid(5));
                QMenuBar *bar = main->menuBar();
                QMenu *menu = nullptr;
                for (QAction *title : bar->actions())
                    if (title->menu() && title->menu()->actions().contains(item))
                        menu = title->menu();
                if (!item || !menu)
                    return QStringLiteral("no such item in the menu bar");
                const QPoint titleAt = XView::contentOrigin(main) +
                                       bar->mapTo(main, bar->actionGeometry(menu->menuAction()).center());
                if (!XView::clickAt(titleAt))
                    return QStringLiteral("click failed");
                if (!TestEnv::waitFor([menu] { return menu->isVisible() && XView::mapState(menu) == 2; }))
                    return QStringLiteral("the menu did not open");
                // An item refused during the wait is shown disabled: the click leaves the
                // menu open, and a click on its title closes it.
                const QPoint itemAt = XView::contentOrigin(menu) + menu->actionGeometry(item).center();
                if (!XView::clickAt(itemAt))
                    return QStringLiteral("click failed");
                if (!TestEnv::waitFor([menu] { return !menu->isVisible(); }, 1000) &&
                    (!XView::clickAt(titleAt) || !TestEnv::waitFor([menu] { return !menu->isVisible(); })))
                    return QStringLiteral("the menu stayed open");
                return QString();
            }
            // A second wait: typing stops while it lasts and goes on once it has ended.
            second.emplace();
            qApp->installEventFilter(&seen);
            const auto unhook = qScopeGuard([&] { qApp->removeEventFilter(&seen); });
            if (const QString f = doSteps({QStringLiteral("key:q")}); !f.isEmpty())
                return f;
            if (!TestEnv::waitFor([&] { return seen.keys.contains(Qt::Key_Q); }))
                return QStringLiteral("the key did not come");
            if (!main->SpellAttempt->text().isEmpty())
                return QStringLiteral("a key typed during the second wait reached the field: ") + main->SpellAttempt->text();
            second.reset();
            if (const QString f = doSteps({QStringLiteral("key:o")}); !f.isEmpty())
                return f;
            if (!TestEnv::waitFor([&] { return seen.keys.contains(Qt::Key_O); }))
                return QStringLiteral("the key did not come");
            return QString();
        },
        noteWindows);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // Anything held back comes now; nothing was.
    QTest::qWait(1500);
    noteWindows();
    QCOMPARE(opened, QStringList());
    QVERIFY(said > 0);
    QCOMPARE(engine->transcript().mid(said), QStringList());
    QVERIFY(Module1::test);
    QCOMPARE(judged(), 0);
    QCOMPARE(main->SpellAttempt->text(), field);
    QVERIFY(!main->SpellAttempt->isReadOnly());
    // The keyboard where it was, as the window manager and the program leave it.
    QVERIFY2(XView::holds([main] {
                 return QApplication::focusWidget() == main->SpellAttempt && XView::hasKeyboard(main);
             }),
             qPrintable(QStringLiteral("focus at ")
                        + (QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                       : QStringLiteral("nothing"))
                        + XView::keyboardAndStacking()));
}
} // namespace DontQuitKit
