#include "speech/speechqueue.h"

#include "results/resultswindow.h"

#include "platform/coopthread.h"
#include "platform/sound.h"
#include "shell/module1.h"
#include "shell/resources.h"
#include "speech/speechchannel.h"

#include <QDebug>
#include <algorithm>
#include <exception>

namespace
{
void emptyQueue()
{
    while (ubound(Module1::SayQueue) > 0)
        Module1::SayQueue.removeAt(1);
}

bool fanfarePlaying()
{
    Sound *fanfare = Resources::Fanfare2();
    return fanfare && fanfare->IsPlaying();
}
} // namespace

SpeechTimerClass::SpeechTimerClass(QObject *parent) : QTimer(parent)
{
    setObjectName(QStringLiteral("SpeechQueue"));
    setInterval(500);
    setSingleShot(false);
    connect(this, &QTimer::timeout, this, &SpeechTimerClass::Event_Action);
    start();
}

bool SpeechTimerClass::pending() const
{
    // The sentence the fanfare holds back stays queued until it is said.
    return ubound(Module1::SayQueue) > 0;
}

void SpeechTimerClass::Event_Action()
{
    try {
        if (ubound(Module1::SayQueue) <= 0)
            return;
        if (Module1::StillSpeaking())
            return;
        if (Module1::test) {
            emptyQueue();
            return;
        }
        if (Module1::congrats) {
            Module1::congrats = false;
            if (Sound *fanfare = Resources::Fanfare2())
                fanfare->Play();
            ResultsWindow::ShowMasteryStatus();
            return;
        }
        if (fanfarePlaying())
            return;
        // Off the queue before it is said: saying may run events, and a drill started among them
        // empties the queue.
        const QString sentence = Module1::SayQueue.takeAt(1);
        if (Module1::sc)
            Module1::sc->Say(sentence, true, true);
    } catch (const std::exception &e) {
        // A failed tick drops only its sentence; the next tick starts afresh.
        qWarning() << "speech queue:" << e.what();
    }
}

bool Module1::StillSpeaking()
{
    if (Module1::spk) {
        idleMoment(2);
        return true;
    }
    return false;
}

void Module1::KillSpeechQueue()
{
    if (Module1::sc)
        Module1::sc->Say(QString(), true, true);
    emptyQueue();
}

void Module1::idleMoment(int n)
{
    // sleepMs lets the pending events run before it pauses (on a fiber: while it waits).
    Fibers::sleepMs(std::max(0, n) * 100);
}
