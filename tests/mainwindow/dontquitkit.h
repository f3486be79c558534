#pragma once
// A drill on Ann under a real window manager, Ctrl+Q and Don't Quit: what a person does while
// "I'm glad you reconsidered." is said, before the drill goes on.
#include "drill/thread1.h"
#include "mainwindow/mainwindow.h"
#include "platform/speechengine.h"
#include "shell/module1.h"
#include "shell/reallyquit.h"
#include "shell/waitguard.h"
#include "speech/speechqueue.h"
#include "testenv.h"
#include "waitfixture.h"
#include "xview.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <functional>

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
    if (!engine || !QTest::qWaitForWindowActive(main) || !XView::clickAt(XView::centreOnScreen(main->StartTestButton)))
        return nullptr;
    const bool asked = TestEnv::waitFor(
        [main] {
            return Module1::test && !Module1::Submitted && !main->SpellAttempt->isReadOnly() &&
                   !Module1::Threader->isRunning() && !Module1::StillSpeaking();
        },
        30000);
    if (!asked || !TestEnv::waitFor([main] { return XView::hasKeyboard(main); }, 10000))
        return nullptr;
    main->SpellAttempt->setFocus();
    return engine;
}

inline void tidyDrill()
{
    MainWindow *main = MainWindow::shared();
    if (auto *engine = qobject_cast<SilentSpeechEngine *>(SpeechEngine::instance()))
        engine->setTimeScale(1);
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
// `act` runs (what it found wrong, or nothing) and must be over within the first half of the
// sentence; `watch` runs on every tick while the sentence lasts. The question waits in a loop of
// its own, so every step after Ctrl+Q is taken from a timer. What went wrong, or nothing once
// the sentence has been said.
inline QString dontQuitThen(SilentSpeechEngine *engine, int scale, const std::function<QString()> &act,
                            const std::function<void()> &watch)
{
    MainWindow *main = MainWindow::shared();
    enum { Question, Sentence, Acting, Said } step = Question;
    QString fault;
    QElapsedTimer since, sinceEscape;
    since.start();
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
            XView::pressKey(QStringLiteral("Escape"));
            sinceEscape.start();
            step = Sentence;
            return;
        case Sentence: {
            if (!WaitGuard::busy() || (question && question->isVisible()) || !XView::hasKeyboard(main))
                return;
            engine->setTimeScale(1);
            step = Acting;
            const QString actFault = act();
            const int sentenceMs =
                SilentSpeechEngine::durationMs(QStringLiteral("I'm glad you reconsidered."), engine->lastSettings().rate) *
                scale;
            if (!actFault.isEmpty())
                fault = actFault;
            else if (!WaitGuard::busy() || sinceEscape.elapsed() > sentenceMs / 2)
                fault = QStringLiteral("the act came late in the sentence (%1 ms after Escape)").arg(sinceEscape.elapsed());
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
            ok = XView::clickAt(XView::centreOnScreen(main->SubmitButton));
        } else if (s.startsWith(QLatin1String("click:letter:"))) {
            const QChar letter = s.back();
            QPushButton *key = main->AlphaButton.value(letter.unicode() - 'a' + 1);
            ok = key && key->text() == QString(letter) && XView::clickAt(XView::centreOnScreen(key));
        }
        if (!ok)
            return QStringLiteral("could not do ") + s;
    }
    return QString();
}
} // namespace DontQuitKit
