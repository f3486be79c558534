// The retry pass: missed words once more, for half credit.
#include "drill/drilltexts.h"
#include "drill/retrymodal.h"
#include "drill/thread1.h"
#include "mainwindow/mainwindow.h"
#include "platform/movieplayer.h"
#include "shell/module1.h"
#include "speech/recordedword.h"
#include "speech/speechqueue.h"

#include <QLabel>

using namespace Module1;

// Shows the yes/no sheet and returns once it has been closed or the drill was already stopped. The
// caller must test the drill flag again before it trusts Retry, since a stop may have closed the
// sheet unanswered.
void Thread1::askQuestion(bool preview)
{
    // Never over another open question (stop or quit): its answer comes first, and a drill it
    // stops asks nothing more.
    waitModal(2);
    waitSilence(2);
    if (!test)
        return;
    qanswered = false;
    // Both flags are set before shared() is called: building the sheet runs its Event_Open(),
    // which picks the wording from Preview, and closing it sets qanswered.
    Preview = preview;
    RetryModal *question = RetryModal::shared();
    question->showSheet();
    // The answer comes back through Retry when the sheet closes; never a nested loop here.
    // The stop path waits for this step to end: an unanswered question must not hold it, so
    // the sheet is closed, which leaves the answer as it was.
    while (!qanswered) {
        // exists() comes first because shared() would build and speak a new question if the sheet
        // were already gone. The close sets qanswered, which ends the loop.
        if (die && RetryModal::exists())
            RetryModal::shared()->close();
        idleMoment(2);
    }
}

// Links the first pass to the retry pass: it reports the number of missed words if the owl is
// talkative, asks the question, then starts RetryMethod() on Yes or ends the drill through
// EndTestSound() on No. The drill flag is tested again after the waits, as a stop can come during
// any of them.
void Thread1::RetryQuestionSub()
{
    MainWindow *w = win();
    w->SpellAttempt->setReadOnly(true);
    if (!test) {
        stopSpeechAndMovie();
        return;
    }
    if (Talkative) {
        if (Incorrect == 1)
            say(QStringLiteral("You finished the drill, but you misspelled a word."));
        else
            say(QStringLiteral("You finished the drill, but you misspelled %1 words.").arg(Incorrect));
        waitSilence(2);
    }
    if (test)
        askQuestion(false);
    if (!test)
        return;
    if (Retry) {
        w->Status->setText(QStringLiteral("Status : Retrying"));
        // Zero tells RetryMethod() that no answer is waiting, so its first call skips the judging
        // and presents word 1.
        RetryCounter = 0;
        if (Talkative) {
            OwlMode = 3;
            say(QStringLiteral("Turrific!"));
            waitSilence(2);
            OwlMode = 1;
            if (!test)
                return;
            if (Incorrect == 1)
                say(QStringLiteral("Concentrate, and try to remember, how I spelled it to you earlier."));
            else
                say(QStringLiteral("Concentrate, and try to remember, how I spelled them to you earlier."));
            waitSilence(2);
            playSilence(2);
        }
        RetryMethod();
    } else {
        EndTestSound();
    }
}

// Does one step of the retry pass per call: it judges the answer to word RetryCounter, then
// presents the next word. With Incorrect at 2, the first call presents word 1, the second judges
// it and presents word 2, and the third judges word 2 and ends the drill. A blank answer leaves
// the counter alone, so the same word is awaited again.
void Thread1::RetryMethod()
{
    MainWindow *w = win();
    if (!test) {
        w->MoviePlayer1->Stop();
        w->SpellAttempt->setReadOnly(true);
        return;
    }

    if (RetryCounter > 0) {
        const QString attempt = w->SpellAttempt->text().trimmed();
        // An answer beyond the end of the array is not stored, but it is still judged below.
        if (RetryCounter <= ubound(RetrySpellAtmpt))
            RetrySpellAtmpt[RetryCounter] = attempt;
        if (attempt.isEmpty()) {
            say(QStringLiteral("It wouldn't hurt to at least try."));
            waitSilence(2);
            // Sends the step to the last branch, which clears the flag and reopens the field for
            // the same word.
            blanksubmit = true;
        } else {
            // Two lookups lead to the word: if RetryTestWord at 2 holds 5, the second missed word
            // stood fifth in the drill, and Unique at 5 gives the index for Word, AltWord and
            // Saying. SecondTry is filed under the drill position p, not under RetryCounter.
            const int p = RetryTestWord.value(RetryCounter);
            const int u = Unique.value(p);
            const QString word = Word.value(u);
            const QString alt = AltWord.value(u);
            const QString saying = Saying.value(u);
            bool right = false;
            // Either spelling is accepted, and AltWordTemp receives the other one for
            // SpellOutAlt(). A word without an alternative cannot match by accident, because the
            // attempt is not empty here.
            if (CompareMethod(attempt, word)) {
                AltWordTemp = alt;
                right = true;
            } else if (CompareMethod(attempt, alt)) {
                AltWordTemp = word;
                right = true;
            }
            if (right) {
                RetriedCorrect += 1;
                // A retried word counts half: 8 correct, 1 retried and a Counter of 10 give 85.
                Percentage = DrillTexts::scorePercent(Correct, RetriedCorrect, Counter);
                w->RetriedCounter->setText(QString::number(RetriedCorrect));
                w->CorrectPercent->setText(QString::number(Percentage));
                SecondTry[p] = DrillTexts::checkMark();
                RightSound();
                if (test && !AltWordTemp.isEmpty()) {
                    SpellOutAlt();
                    waitSilence(2);
                    ClearCanvas();
                }
            } else {
                // A miss is followed by the main spelling letter by letter, then the alternative
                // if there is one, and last the whole word if the owl is talkative.
                SecondTry[p] = QStringLiteral("X");
                WrongSound();
                RetrySpellOutSub();
                if (test && !alt.isEmpty()) {
                    AltWordTemp = alt;
                    SpellOutAlt();
                }
                if (test && Talkative) {
                    waitSilence(2);
                    if (useVoiceRecording && w->MoviePlayer1->hasMovie()) {
                        playSilence(2);
                        w->MoviePlayer1->Play();
                        waitMovieAlways(2);
                    } else {
                        say(saying.isEmpty() ? word : saying);
                        waitSilence(2);
                    }
                }
                ClearCanvas();
            }
        }
    }

    // The flag is tested afresh, since the drill may have been stopped during the judging and
    // spelling above.
    if (test && !blanksubmit) {
        w->SpellAttempt->setText(QString());
        if (RetryCounter >= Incorrect) {
            EndTestSound();
            return;
        }
        RetryCounter += 1;
        w->Status->setText(
            QStringLiteral("Status : Retrying Word %1 of %2").arg(RetryCounter).arg(Incorrect));
        if (RetryCounter == 1) {
            say(QStringLiteral("Ready?"));
            waitSilence(2);
            playSilence(2);
        }
        waitModal(2);
        // A drill stopped meanwhile presents nothing more.
        if (!test) {
            w->SpellAttempt->setReadOnly(true);
            return;
        }
        const int u = Unique.value(RetryTestWord.value(RetryCounter));
        const QString word = Word.value(u);
        const QString saying = Saying.value(u);
        if (useVoiceRecording && CheckForVoiceRecording(word)) {
            say(QStringLiteral("spell, "));
            // The lead-in has to end before the recording starts, or the two would sound together.
            // Synthesized speech needs no such wait, as lead-in and word go out as one phrase.
            waitSilence(1);
            waitModal(2);
            if (!test) {
                w->SpellAttempt->setReadOnly(true);
                return;
            }
            w->MoviePlayer1->Play();
        } else {
            say(QStringLiteral("spell, ") + (saying.isEmpty() ? word : saying));
        }
        // The field opens only once the word has been given; what is typed now is judged by the
        // next call.
        Submitted = false;
        w->SpellAttempt->setReadOnly(false);
    } else {
        blanksubmit = false;
        Submitted = false;
        // Stopped while this step waited: no answer is awaited any more.
        w->SpellAttempt->setReadOnly(!test);
    }
}
