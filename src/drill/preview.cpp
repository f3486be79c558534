// The word-list preview before the first word of a drill.
#include "drill/thread1.h"
#include "mainwindow/mainwindow.h"
#include "platform/movieplayer.h"
#include "platform/ticks.h"
#include "shell/module1.h"
#include "speech/recordedword.h"

#include <QLabel>
#include <algorithm>

using namespace Module1;

// Puts the preview question through askQuestion(), which returns once the sheet has closed, and
// then reads the answer from Retry. No ends the preview after a short reply; Yes shows and speaks
// each word of the drill once.
void Thread1::PreviewSub()
{
    MainWindow *w = win();
    w->SpellAttempt->setReadOnly(true);
    askQuestion(true);
    qanswered = false;
    // Stopped while the question was pending: nothing more is said.
    if (!test)
        return;

    if (!Retry) {
        say(QStringLiteral("Okay."));
        waitSilenceAlways(2);
        return;
    }

    // Retry also carries the answer to the later retry question. The Yes is used up here, so that
    // a sheet closed without a button cannot pass it on as an answer.
    Retry = false;
    w->Status->setText(QStringLiteral("Status: Previewing"));
    say(QStringLiteral("Okay, here R the %1 words you will need to spell.").arg(NumWrds));
    waitSilenceAlways(2);
    playSilence(2);
    waitModal(2);

    // An order of its own, drawn afresh; the drill order is left as it is.
    QVector<int> order;
    // The entries are drill positions counted from 1, not words. If the shuffle gives 2, 3, 1, the
    // first turn looks up Unique at 2, and that result is the index for Word and Saying.
    for (int p = 1; p <= NumWrds; ++p)
        order.append(p);
    std::shuffle(order.begin(), order.end(), Platform::random());

    for (int i = 1; i <= order.size(); ++i) {
        idlecount = Ticks() + 1200;
        // The stop is tested at the start of each word, and the board is wiped so that no word
        // stays on show.
        if (!test) {
            ClearCanvas();
            w->SpellAttempt->setReadOnly(false);
            return;
        }
        w->Status->setText(QStringLiteral("Status: Previewing Word %1 of %2").arg(i).arg(NumWrds));
        const int u = Unique.value(order.at(i - 1));
        const QString word = Word.value(u);
        const QString saying = Saying.value(u);
        drawBoard(word);
        if (useVoiceRecording && CheckForVoiceRecording(word))
            w->MoviePlayer1->Play();
        else
            say(saying.isEmpty() ? word : saying);
        // A loaded recording is waited for as a movie, spoken text as speech.
        if (useVoiceRecording && w->MoviePlayer1->hasMovie())
            waitMovie(2);
        else
            waitSilence(2);
        playSilence(2);
        playSilence(2);
        waitModal(2);
        ClearCanvas();
    }
}
