/*
 * Speaks the hangman game's commentary, one stage per run: Event_Run picks the stage from
 * Module1::stat, which must be set before the run starts. A stage plays a sound or speaks, then
 * mostly waits by polling in short pauses. Events run during those pauses, so the game can end or
 * the window can vanish in the middle of a stage. A right letter leads on to the window's
 * CheckForWin, a loss to its EndGameLoss, and both endings reveal the word through sayTheWord.
 */
#include "hangman/thread3.h"

#include <QLabel>
#include <QPushButton>

#include "hangman/hangmanrules.h"
#include "hangman/hangwin.h"
#include "platform/movieplayer.h"
#include "platform/sound.h"
#include "shell/module1.h"
#include "shell/resources.h"
#include "speech/speechchannel.h"
#include "speech/speechqueue.h"

namespace
{
// Every pause of the commentary: events run, then 0.2 s pass.
void shortPause()
{
    Module1::idleMoment(2);
}

void say(const QString &sentence)
{
    // With no speech channel the sentence is silently dropped.
    if (Module1::sc)
        Module1::sc->Say(sentence, true, true);
}

// StillSpeaking pauses by itself while speech goes on; the commentary pauses once more.
void waitForSilence()
{
    while (Module1::StillSpeaking())
        shortPause();
}

void sayAndWait(const QString &sentence)
{
    say(sentence);
    waitForSilence();
}

// A missing sound counts as one that has finished.
void playAndWait(Sound *sound)
{
    if (!sound)
        return;
    sound->Play();
    // Polling means the end of a sound is noticed up to about 0.2 s late.
    while (sound->IsPlaying())
        shortPause();
}

void drawOwlBody(HangWin *window, QPixmap *picture)
{
    if (window && window->OwlBodyCanvas)
        window->OwlBodyCanvas->showPicture(picture, QRect(0, 0, 100, 118));
}
} // namespace

Thread3::Thread3(HangWin *window, QObject *parent) : CoopThread(parent), m_window(window) {}

// Destroying the thread unwinds a waiting body without running any more of it.
Thread3::~Thread3() = default;

void Thread3::Event_Run()
{
    Priority = 1;
    switch (Module1::stat) {
    case 3:
        rightLetter();
        break;
    case 4:
        wrongLetter();
        break;
    case 2:
        announce();
        break;
    case 1:
        lost();
        break;
    default:
        break; // 0: the win check calls Won itself
    }
}

void Thread3::rightLetter()
{
    if (!Module1::InPlay)
        return;
    playAndWait(Resources::GotLetterSnd());
    sayAndWait(HangmanRules::rightLetterSentence(Module1::theguess));
    // Both are tested again because the waits above ran events that may have changed them.
    if (Module1::InPlay && m_window) {
        drawOwlBody(m_window, Resources::owlbody1());
        m_window->CheckForWin();
    }
}

void Thread3::wrongLetter()
{
    if (!Module1::InPlay)
        return;
    playAndWait(Resources::NotLetterSnd());
    // Nothing follows this sentence, so the run ends without waiting for silence.
    say(HangmanRules::wrongLetterSentence(Module1::theguess));
}

void Thread3::announce()
{
    if (!Module1::InPlay || !m_window)
        return;
    const QString display = HangmanRules::testDisplayName(Module1::TestFile);
    sayAndWait(HangmanRules::categorySentence(display, m_window->CategoryLabel->text()));
    say(HangmanRules::lengthSentence(Module1::theWord));
}

void Thread3::lost()
{
    if (!Module1::InPlay)
        return;
    playAndWait(Resources::NotLetterSnd());
    sayAndWait(HangmanRules::wrongLetterSentence(Module1::theguess));
    if (!m_window)
        return;
    m_window->EndGameLoss();
    sayTheWord(true);
    sayAndWait(QStringLiteral("Too bad."));
    sayAndWait(QStringLiteral("The man is hung."));
    sayAndWait(QStringLiteral("Trigh again."));
    if (Module1::InPlay && m_window) {
        // InPlay stays true through the closing sentences and is cleared only here, just before a
        // new game is allowed.
        Module1::InPlay = false;
        m_window->NewGameButton->setEnabled(true);
    }
}

void Thread3::Won()
{
    if (!Module1::InPlay || !m_window)
        return;
    Sound *cheer = Resources::Cheer2();
    if (cheer)
        cheer->Play();
    // Done between starting the cheer and waiting for it, so the word changes while the cheer
    // sounds. sayTheWord later looks up the recording with this upper-case text.
    m_window->CurrWordField->setText(m_window->CurrWordField->text().toUpper());
    while (cheer && cheer->IsPlaying())
        shortPause();
    sayTheWord(false);
    sayAndWait(QStringLiteral("Good work."));
    sayAndWait(QStringLiteral("You saved the man from hanging."));
    if (Module1::InPlay && m_window) {
        m_window->NewGameButton->setEnabled(true);
        Module1::OwlMode = 1;
        drawOwlBody(m_window, Resources::owlbody1());
        Module1::InPlay = false;
    }
}

void Thread3::sayTheWord(bool plainWait)
{
    if (!m_window)
        return;
    // The recording is used only if the setting is on and one is found for the displayed word;
    // otherwise HangmanSaying is spoken.
    if (Module1::useVoiceRecording && m_window->TestForVoiceRecording(m_window->CurrWordField->text())) {
        say(QStringLiteral("The word is "));
        if (plainWait) {
            // The empty body is enough because StillSpeaking pauses by itself; this only leaves
            // out the extra 0.2 s.
            while (Module1::StillSpeaking()) {
            }
        } else {
            waitForSilence();
        }
        // The window may have gone during the wait, and its player with it.
        if (!m_window)
            return;
        m_window->MoviePlayer1->Play();
        while (Module1::MovieIsPlaying)
            shortPause();
    } else {
        sayAndWait(QStringLiteral("The word is ") + Module1::HangmanSaying);
    }
}

#include "moc_thread3.cpp"
