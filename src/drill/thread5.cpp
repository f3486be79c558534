#include "drill/thread5.h"

#include "mainwindow/mainwindow.h"
#include "platform/movieplayer.h"
#include "platform/sound.h"
#include "shell/module1.h"
#include "shell/resources.h"
#include "speech/recordedword.h"
#include "speech/speechchannel.h"
#include "speech/speechqueue.h"

using namespace Module1;

Thread5::Thread5(QObject *parent) : CoopThread(parent) {}

Thread5::~Thread5()
{
    // Now, not through the scheduler: at the end of the program no event loop runs any more.
    EndNow();
}

void Thread5::Event_Run()
{
    Priority = 1;
    if (!sc)
        return;
    if (!test) {
        sc->Say(QStringLiteral("I only repeat spelling words, and this sentence."), true, true);
        return;
    }
    const int position = Retry ? RetryTestWord.value(RetryCounter) : Counter;
    const int k = Unique.value(position);
    const QString word = Word.value(k);
    const QString saying = Saying.value(k);

    if (useVoiceRecording && CheckForVoiceRecording(word)) {
        sc->Say(QStringLiteral("spell, "), true, true);
        const int pause = Retry ? 2 : 1;
        while (StillSpeaking() && test)
            idleMoment(pause);
        if (Retry) {
            // Without its silence sound the repeat goes straight on to the recording.
            if (Sound *silence = Resources::silencesnd()) {
                silence->Play();
                while (silence->IsPlaying())
                    idleMoment(2);
            }
        }
        MainWindow::shared()->MoviePlayer1->Play();
        return;
    }
    sc->Say(QStringLiteral("spell, ") + (saying.isEmpty() ? word : saying), true, true);
}

#include "moc_thread5.cpp"
