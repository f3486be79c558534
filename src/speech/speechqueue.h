#pragma once
// The sentence queue (Module1::SayQueue) and the program's waits for silence.
#include <QTimer>

// Works off Module1::SayQueue, one sentence per tick, only while nothing is spoken and no
// drill runs. Starts firing every 500 ms as soon as it is made. Named "SpeechQueue".
class SpeechTimerClass : public QTimer
{
    Q_OBJECT
    // Sentences still to be said (also while the mastery fanfare holds them back): the speech
    // engine alone is idle between two of them.
    Q_PROPERTY(bool pending READ pending)
public:
    explicit SpeechTimerClass(QObject *parent = nullptr);

    void Event_Action();
    bool pending() const;
};

namespace Module1
{
// True (after a short pause that lets events run) while Module1::spk is set.
bool StillSpeaking();
// Silences the current sentence and empties the queue.
void KillSpeechQueue();
// Lets pending events run, then pauses n tenths of a second; on a cooperative thread the
// other threads and the event loop run meanwhile.
void idleMoment(int n);
} // namespace Module1
