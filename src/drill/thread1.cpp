#include "drill/thread1.h"

#include "drill/drilltexts.h"
#include "drill/retrymodal.h"
#include "mainwindow/mainwindow.h"
#include "platform/capslock.h"
#include "platform/movieplayer.h"
#include "platform/sound.h"
#include "platform/ticks.h"
#include "shell/module1.h"
#include "shell/resources.h"
#include "speech/recordedword.h"
#include "speech/speechchannel.h"
#include "speech/speechqueue.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

using namespace Module1;

namespace
{
std::function<bool()> &capsLockQuery()
{
    static std::function<bool()> query;
    return query;
}

} // namespace

Thread1::Thread1(QObject *parent) : CoopThread(parent)
{
    // Where the window system cannot be asked, the keys typed before the drill tell.
    Platform::watchCapsLock();
}

Thread1::~Thread1()
{
    // The body reads this object's members: end it while they still exist.
    // Now, not through the scheduler: at the end of the program no event loop runs any more.
    EndNow();
}

void Thread1::setCapsLockQuery(std::function<bool()> query)
{
    capsLockQuery() = std::move(query);
}

bool Thread1::capsLockOn()
{
    if (capsLockQuery())
        return capsLockQuery()();
    return Platform::capsLockOn();
}

MainWindow *Thread1::win() const
{
    return MainWindow::shared();
}

void Thread1::waitSilence(int n)
{
    while (StillSpeaking() && test)
        idleMoment(n);
}

void Thread1::waitSilenceAlways(int n)
{
    while (StillSpeaking())
        idleMoment(n);
}

void Thread1::waitModal(int n)
{
    while (waitingForModal)
        idleMoment(n);
}

void Thread1::waitMovie(int n)
{
    while (MovieIsPlaying && test)
        idleMoment(n);
}

void Thread1::waitMovieAlways(int n)
{
    while (MovieIsPlaying)
        idleMoment(n);
}

void Thread1::playSilence(int n)
{
    // A missing silence sound counts as not playing: the pause is then skipped.
    Sound *silence = Resources::silencesnd();
    if (!silence)
        return;
    silence->Play();
    while (silence->IsPlaying())
        idleMoment(n);
}

void Thread1::pauseTicks(int k)
{
    const int start = Ticks();
    Fibers::waitUntil([start, k] { return Ticks() > start + k; });
}

void Thread1::say(const QString &text)
{
    if (sc)
        sc->Say(text, true, true);
}

void Thread1::stopSpeechAndMovie()
{
    if (sc)
        sc->Stop();
    win()->MoviePlayer1->Stop();
}

void Thread1::owlBody(int mode)
{
    OwlMode = mode;
    win()->Timer3->setMode(2);
}

void Thread1::Event_Run()
{
    MainWindow *w = win();
    test = true;
    Submitted = true;

    if (!PreviewWordsDone && PreviewWordList) {
        PreviewSub();
        PreviewWordsDone = true;
    }

    bool stepDone = false;
    if (!test) {
        // Stopped during the preview: nothing is judged or presented.
        w->MoviePlayer1->Stop();
        w->SpellAttempt->setReadOnly(true);
        stepDone = true;
    } else if (Retry) {
        RetryMethod();
        stepDone = true;
    }

    if (!stepDone) {
        if (Counter > 0) {
            const int u = Unique.value(Counter);
            SpellAtmpt[Counter] = w->SpellAttempt->text().trimmed();
            if (SpellAtmpt[Counter].isEmpty() && !die) {
                say(QStringLiteral("It wouldn't hurt to at least try."));
                waitSilence(2);
                blanksubmit = true;
            } else if (CompareMethod(SpellAtmpt[Counter], Word.value(u))) {
                bookRight(u, false);
            } else if (CompareMethod(SpellAtmpt[Counter], AltWord.value(u))) {
                bookRight(u, true);
            } else {
                bookWrong(u);
            }
        }

        if (test && !blanksubmit) {
            w->SpellAttempt->setText(QString());
            if (Counter >= NumWrds) {
                // The first pass is over; Submitted stays set until the retry pass or the reset.
                if (Incorrect > 0 && !DRetry)
                    RetryQuestionSub();
                else
                    EndTestSound();
            } else {
                presentNextWord();
            }
        } else if (test) {
            blanksubmit = false;
            Submitted = false;
            w->SpellAttempt->setReadOnly(false);
        } else {
            // Stopped while this step waited: no answer is awaited any more.
            blanksubmit = false;
            Submitted = false;
            w->SpellAttempt->setReadOnly(true);
        }
    }

    // While pupils may not stop a drill the Start/Stop button stays disabled.
    w->StartTestButton->setEnabled(!NoCancelTest);
}

void Thread1::lastAnswerJudged()
{
    // From here the drill is the pupil's whatever comes: the praise, the correction, the retry
    // question and pass all let events run, and an end among them books it with the score so far
    // (a retry not yet answered counts as missed).
    if (Counter >= NumWrds)
        VerdictDue = true;
}

void Thread1::bookRight(int u, bool byAlternate)
{
    MainWindow *w = win();
    AltWordTemp = byAlternate ? Word.value(u) : AltWord.value(u);
    Correct += 1;
    AddToMasteredWords(Word.value(u));
    Percentage = DrillTexts::scorePercent(Correct, 0, Counter);
    lastAnswerJudged();
    w->CorrectCounter->setText(QString::number(Correct));
    w->CorrectPercent->setText(QString::number(Percentage));
    FirstTry[Counter] = DrillTexts::checkMark();
    RightSound();
    if (test && !AltWordTemp.isEmpty()) {
        SpellOutAlt();
        waitSilence(2);
        ClearCanvas();
    }
}

void Thread1::bookWrong(int u)
{
    MainWindow *w = win();
    Incorrect += 1;
    if (Incorrect <= ubound(RetryTestWord))
        RetryTestWord[Incorrect] = Counter;
    Percentage = DrillTexts::scorePercent(Correct, 0, Counter);
    lastAnswerJudged();
    w->IncorrectCounter->setText(QString::number(Incorrect));
    w->CorrectPercent->setText(QString::number(Percentage));

    // Newest troubler at entry 1; the oldest of 50 drops out, every list keeps 51 elements.
    auto push = [](QStringList &list, const QString &value) {
        list.insert(1, value);
        while (list.size() > 51)
            list.removeAt(51);
    };
    push(TFullWord, FullWord.value(u));
    push(TAltWord, AltWord.value(u));
    push(TWord, Word.value(u));
    push(TSaying, Saying.value(u));
    push(TIncorrect, SpellAtmpt[Counter]);
    push(TEntireLine, TIncorrect[1] + QChar(17) + EntireLine.value(u));

    FirstTry[Counter] = QStringLiteral("X") + QString(17, QLatin1Char(' ')) + TFullWord[1];
    WrongSound();
    SpellOutSub();
    if (test && !TAltWord[1].isEmpty()) {
        AltWordTemp = TAltWord[1];
        SpellOutAlt();
    }
    if (test && Talkative) {
        if (useVoiceRecording && w->MoviePlayer1->hasMovie() && !die) {
            waitSilence(2);
            playSilence(2);
            w->MoviePlayer1->Play();
            waitMovieAlways(2);
        } else {
            say(TSaying[1].isEmpty() ? TWord[1] : TSaying[1]);
            waitSilence(2);
        }
    }
    ClearCanvas();
}

void Thread1::presentNextWord()
{
    MainWindow *w = win();
    Counter += 1;
    w->Status->setText(QStringLiteral("Status : Trying Word %1 of %2").arg(Counter).arg(NumWrds));
    const int u = Unique.value(Counter);

    if (Counter == 1 && !die) {
        if (CaseSensitive && capsLockOn()) {
            say(QStringLiteral("Please turn caps lock off. Capitals are only used in proper nouns."));
            waitSilence(2);
        }
        say(QStringLiteral("Ready?"));
        waitSilence(2);
        playSilence(2);
    }
    waitModal(2);
    // A drill stopped meanwhile presents nothing more.
    if (!test)
        return;

    const QString word = Word.value(u);
    const QString saying = Saying.value(u);
    // The look-up loads the recording into the movie player, or empties it.
    const bool recorded = useVoiceRecording && CheckForVoiceRecording(word);
    if (recorded && !die) {
        say(QStringLiteral("spell, "));
        waitSilence(1);
        waitModal(2);
        if (!test)
            return;
        w->MoviePlayer1->Play();
        LTSaying[Counter] = saying.isEmpty() ? word : saying;
    } else if (!saying.isEmpty()) {
        say(QStringLiteral("spell, ") + saying);
        LTSaying[Counter] = saying;
    } else {
        say(QStringLiteral("spell, ") + word);
        LTSaying[Counter] = word;
    }

    Submitted = false;
    w->SpellAttempt->setReadOnly(false);
}

#include "moc_thread1.cpp"
