// Submit: hands the typed answer to the drill thread.
#include <QPointer>
#include <QPushButton>

#include "drill/thread1.h"
#include "mainwindow/mainwindow.h"
#include "platform/movieplayer.h"
#include "shell/module1.h"
#include "shell/waitguard.h"
#include "speech/speechchannel.h"
#include "speech/speechqueue.h"

#include <optional>

QList<QWidget *> MainWindow::answerControls() const
{
    QList<QWidget *> controls{SpellAttempt, SubmitButton};
    for (QPushButton *key : AlphaButton)
        if (key)
            controls << key;
    return controls;
}

void MainWindow::SubmitButton_Action()
{
    using namespace Module1;
    // Given while the program waits (a sentence said before the drill goes on): answered once,
    // when the wait is over, with the answer as it stands now. As after any Submit, the field
    // takes no more typing until the next word.
    if (WaitGuard::busy()) {
        std::optional<QString> answer;
        if (test && !Submitted && !m_submitPending && !SpellAttempt->isReadOnly()) {
            answer = SpellAttempt->text();
            SpellAttempt->setReadOnly(true);
        }
        QPointer<MainWindow> self(this);
        WaitGuard::whenFree(QStringLiteral("Submit"), [self, answer] {
            if (!self)
                return;
            if (answer && Module1::test && !Module1::Submitted)
                self->SpellAttempt->setText(*answer);
            self->SubmitButton_Action();
        });
        return;
    }
    if (!test) {
        if (sc)
            sc->Say(QStringLiteral("You have not started the drill yet."), true, true);
        return;
    }
    // One drill step per awaited answer: a press that comes while an earlier one still waits
    // for the step in progress is dropped.
    if (Submitted || m_submitPending || !Threader)
        return;
    m_submitPending = true;
    QPointer<MainWindow> self(this);
    if (sc)
        sc->Stop();
    if (MoviePlayer1->hasMovie())
        MoviePlayer1->Stop(); // stopping rewinds the recording to its start
    SpellAttempt->setReadOnly(true);
    // Wait for the previous step to end (a step resting at one of its waits counts as going on),
    // then check that the drill was not stopped meanwhile: a new step would revive it.
    while (self && Threader && Threader->isRunning())
        idleMoment(2);
    if (self && Threader && test)
        Threader->Run();
    if (self)
        m_submitPending = false;
}
