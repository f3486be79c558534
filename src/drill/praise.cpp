// The owl's spoken praise and reproach right after an answer is judged.
#include "drill/drilltexts.h"
#include "drill/thread1.h"
#include "mainwindow/mainwindow.h"
#include "shell/module1.h"
#include "shell/resources.h"

using namespace Module1;

namespace
{
const QRect owlBodyRect(0, 0, 100, 118);
}

// Returns only after the wait for the praise to end, because the owl's picture and OwlMode have to
// go back to their resting state afterwards. The answer field is left read-only.
void Thread1::RightSound()
{
    if (!test) {
        stopSpeechAndMovie();
        return;
    }
    MainWindow *w = win();
    w->SpellAttempt->setReadOnly(true);
    OwlMode = 3;
    w->OwlBodyCanvas->showPicture(Resources::owlbody5(), owlBodyRect);
    say(DrillTexts::praise(DrillTexts::pick(DrillTexts::PraiseCount)));
    waitSilence(2);
    OwlMode = 1;
    w->OwlBodyCanvas->showPicture(Resources::owlbody1(), owlBodyRect);
}

// Does not wait for the phrase to end; RetryMethod() goes on to RetrySpellOutSub(), which begins
// with that wait.
void Thread1::WrongSound()
{
    if (!test) {
        stopSpeechAndMovie();
        return;
    }
    say(DrillTexts::reproach(DrillTexts::pick(DrillTexts::ReproachCount)));
}
