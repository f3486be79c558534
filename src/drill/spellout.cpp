// Spelling a word out letter by letter on the correction board, with the type-along mode.
#include "drill/drilltexts.h"
#include "drill/thread1.h"
#include "mainwindow/mainwindow.h"
#include "platform/movieplayer.h"
#include "shell/module1.h"
#include "speech/speechchannel.h"
#include "speech/speechqueue.h"

#include <QPainter>

using namespace Module1;

namespace
{
// QLineEdit's own default: no practical limit.
constexpr int NoLengthLimit = 32767;
} // namespace

// Paints the clean base picture before the text, so each call replaces what the board showed. The
// fixed-width font keeps earlier letters in place as the text grows. If there is no picture,
// painting is skipped and the display is still refreshed.
void Thread1::drawBoard(const QString &text)
{
    MainWindow *w = win();
    if (!w->correctiongraphic.isNull()) {
        // The painter lives only in this block, so it has let go of the picture before that is
        // shown.
        QPainter g(&w->correctiongraphic);
        g.drawImage(0, 0, w->correctionbase);
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setStyleHint(QFont::Monospace);
        font.setPixelSize(42);
        g.setFont(font);
        g.setPen(QColor(0, 0, 154));
        g.drawText(spelloutX, spelloutY, text);
    }
    w->ShowCorrectionGraphic();
}

void Thread1::ClearCanvas()
{
    MainWindow *w = win();
    if (!w->correctiongraphic.isNull()) {
        QPainter g(&w->correctiongraphic);
        g.drawImage(0, 0, w->correctionbase);
    }
    w->ShowCorrectionGraphic();
}

// Says the intro and then the word at index u, handing n on to the waits. A loaded recording plays
// after the intro has ended; otherwise intro and word are spoken as one phrase, with Saying
// preferred and Word used when it is empty.
void Thread1::sayWordToSpell(const QString &intro, int u, int n)
{
    MainWindow *w = win();
    if (useVoiceRecording && w->MoviePlayer1->hasMovie()) {
        say(intro);
        waitSilence(n);
        w->MoviePlayer1->Play();
        waitMovie(n);
    } else {
        const QString saying = Saying.value(u);
        say(intro + (saying.isEmpty() ? Word.value(u) : saying));
        waitSilence(n);
    }
}

// Names the letters one at a time while the board grows with them: "cat" is drawn as "c", "ca" and
// "cat". beforeLetter gets the position counted from 1, afterLetter the text so far, and either
// may be left empty.
void Thread1::spellLetters(const QString &word, int n, const std::function<void(int)> &beforeLetter,
                           const std::function<void(const QString &)> &afterLetter)
{
    MainWindow *w = win();
    QString soFar;
    for (int i = 1; i <= word.size(); ++i) {
        // After a stop the remaining turns say nothing and skip both callbacks; they only reset
        // the owl, the board and the answer field.
        if (!test) {
            owlBody(4);
            ClearCanvas();
            w->SpellAttempt->setText(QString());
            continue;
        }
        // Calling an empty std::function throws, and RetrySpellOutSub() passes two of them.
        if (beforeLetter)
            beforeLetter(i);
        const QChar c = word.at(i - 1);
        soFar += c;
        say(DrillTexts::letterName(c));
        drawBoard(soFar);
        playSilence(n);
        playSilence(n);
        waitSilence(n);
        if (afterLetter)
            afterLetter(soFar);
        Fibers::sleepMs(0);
    }
}

// Spells out the word at drill position Counter. With TypeCorrection on, the pupil types along and
// each letter waits for the one before it; otherwise the pupil only watches and listens. The field
// is read-only again at the end in both cases.
void Thread1::SpellOutSub()
{
    MainWindow *w = win();
    w->SpellAttempt->setReadOnly(true);
    if (!test) {
        if (sc)
            sc->Stop();
        w->MoviePlayer1->Stop();
        KillSpeechQueue();
        return;
    }
    waitSilence(1);
    waitModal(2);

    const int u = Unique.value(Counter);
    const QString word = Word.value(u);
    sayWordToSpell(TypeCorrection ? QStringLiteral("Type with me the correct spelling of ")
                                  : QStringLiteral("The correct spelling of "),
                   u, 1);

    owlBody(2);
    waitModal(2);
    // Completes the sentence "The correct spelling of ... is"; the type-along intro is already
    // complete without it.
    if (test && !TypeCorrection)
        say(QStringLiteral("is"));
    waitSilence(1);

    if (TypeCorrection) {
        // Emptied before it is opened, because the whole content of the field is compared with the
        // letters named so far.
        w->SpellAttempt->setText(QString());
        w->SpellAttempt->setReadOnly(false);
        SpellingOut = true;
    }

    spellLetters(
        word, 1,
        [w](int i) {
            // The limit grows with the letters: at the third one the field takes three characters,
            // so the pupil cannot type ahead.
            if (TypeCorrection)
                w->SpellAttempt->setMaxLength(i);
        },
        [this, w](const QString &soFar) {
            if (!TypeCorrection)
                return;
            // The pupil types the letter named; a wrong one holds the spelling until erased. Any
            // apostrophe stands for a typographic one, which keyboards do not give.
            const QString expected = DrillRules::foldApostrophes(soFar);
            // For "cat" at the second letter, "ca" and "CA" both go on while "cs" keeps waiting;
            // case is ignored here whatever CaseSensitive says. Testing the drill flag as well
            // lets a stop end the wait, which a wrong letter would otherwise hold open.
            Fibers::waitUntil([w, &expected] {
                return !test ||
                       DrillRules::foldApostrophes(w->SpellAttempt->text()).compare(expected, Qt::CaseInsensitive) == 0;
            });
            pauseTicks(25);
        });

    // Without this the next answer would be cut off at the length of the word just spelled.
    w->SpellAttempt->setMaxLength(NoLengthLimit);
    SpellingOut = false;
    w->SpellAttempt->setReadOnly(true);
    owlBody(4);
    pauseTicks(50);
}

// The retry pass's counterpart of SpellOutSub(): the word is found through RetryTestWord at
// RetryCounter, and there is no typing along, so the field stays read-only throughout.
void Thread1::RetrySpellOutSub()
{
    MainWindow *w = win();
    w->SpellAttempt->setReadOnly(true);
    if (!test) {
        if (sc)
            sc->Stop();
        w->MoviePlayer1->Stop();
        return;
    }
    waitSilenceAlways(2);

    const int u = Unique.value(RetryTestWord.value(RetryCounter));
    const QString word = Word.value(u);
    sayWordToSpell(QStringLiteral("The correct spelling of "), u, 2);

    owlBody(2);
    if (test)
        say(QStringLiteral("is"));
    waitSilence(2);

    spellLetters(word, 2, {}, {});

    pauseTicks(50);
    owlBody(4);
    playSilence(2);
    playSilence(2);
}

// Spells out AltWordTemp, which the caller must have set to the spelling the pupil has not yet
// been shown or did not use.
void Thread1::SpellOutAlt()
{
    MainWindow *w = win();
    w->SpellAttempt->setReadOnly(true);
    if (!test) {
        if (sc)
            sc->Stop();
        return;
    }
    waitSilence(1);
    waitModal(2);

    // A copy of its own, so the spelling keeps to one word even if AltWordTemp changes during the
    // waits.
    const QString word = AltWordTemp;
    say(QStringLiteral("It can also be spelled, "));
    waitSilence(1);

    owlBody(2);
    ClearCanvas();

    // The wait after each letter holds the spelling while a modal question is open.
    spellLetters(word, 1, {}, [this](const QString &) { waitModal(2); });

    owlBody(4);
    if (FirstTry.value(Counter) == DrillTexts::checkMark())
        pauseTicks(50);
}
