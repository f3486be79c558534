// The drill's verdict: score band, cheer, spoken summary, then the end-of-drill bookkeeping
// and the deferred hand-over to the results window.
#include "drill/drilltexts.h"
#include "drill/thread1.h"
#include "mainwindow/mainwindow.h"
#include "platform/movieplayer.h"
#include "platform/sound.h"
#include "shell/module1.h"
#include "shell/resources.h"
#include "speech/speechchannel.h"
#include "speech/speechqueue.h"

#include <QLabel>

#include <utility>

using namespace Module1;

void Thread1::EndTestSound()
{
    MainWindow *w = win();
    if (!test) {
        stopSpeechAndMovie();
        return;
    }
    w->SpellAttempt->setReadOnly(true);
    LTPercent = Percentage;
    w->Status->setText(QStringLiteral("Status : Drill Completed"));

    const int band = DrillTexts::verdictBand(LTPercent);
    if (band <= 4) {
        OwlMode = 3;
        w->OwlBodyCanvas->showPicture(Resources::owlbody5(), QRect(0, 0, 100, 118));
        Sound *cheer = band <= 2   ? Resources::Cheer1()
                       : band == 3 ? Resources::Cheer2()
                                   : Resources::Cheer3();
        // A missing cheer counts as not playing.
        if (cheer) {
            cheer->Play();
            while (cheer->IsPlaying())
                idleMoment(2);
        }
    }
    say(DrillTexts::verdictPhrase(band));
    waitSilenceAlways(2);

    if (test) {
        if (Talkative) {
            say(QStringLiteral("For %1 words, you got %2 correct.").arg(NumWrds).arg(Correct));
            waitSilenceAlways(2);
            if (RetriedCorrect > 0) {
                say(QStringLiteral("You also got %1 correct on re-try for half credit.").arg(RetriedCorrect));
                waitSilenceAlways(2);
            }
            say(QStringLiteral("That gives you a score of %1 percent.").arg(LTPercent));
        }
    }

    // A drill stopped after its last answer has had its counters reset by the stop: booking it
    // would log a score it never had, so only a drill still running is booked. An end of the
    // run that came since the last answer has booked it already.
    const bool due = std::exchange(VerdictDue, false);
    if (!test || !due)
        return;
    w->CalcEndofDrill();
    // The results are shown and saved only once the bookkeeping has written them, and not
    // for a drill stopped meanwhile.
    if (test) {
        stater = 1;
        w->Timer2->setPeriod(300);
        w->Timer2->setMode(1);
    }
}
