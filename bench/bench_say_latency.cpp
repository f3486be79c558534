// Times SpeechChannel::Say with the real espeak-ng engine and the real audio output, from the
// call to the moment the sound device first takes a block holding a sample that is not silent.
// Needs a sound server (bench/run.sh starts a private one). The first Say of the process also
// connects to the server, so it is reported on its own line.
// Usage: bench_say_latency [runs]. Prints one report line per figure (see benchkit.h).
#include <QApplication>
#include <QAudioDevice>
#include <QEventLoop>
#include <QMediaDevices>
#include <QTimer>
#include <atomic>

#include "benchkit.h"
#include "platform/audiooutput.h"
#include "platform/coopthread.h"
#include "shell/preferencesfile.h"
#include "speech/speechchannel.h"

namespace
{
const char *const Target = "target 60 ms";
const QString Sentence = QStringLiteral("Please spell the word neighbour.");

QElapsedTimer clock;
std::atomic<qint64> heardAtNs{-1};
QEventLoop *waiting = nullptr; // ended when the sound reaches the device

void onFirstSound()
{
    heardAtNs.store(clock.nsecsElapsed());
    if (waiting)
        QMetaObject::invokeMethod(waiting, &QEventLoop::quit, Qt::QueuedConnection);
}

struct Sample {
    double toDevice = -1; // ms from the call to the first sound handed to the device
    double inSay = 0;     // ms spent inside Say (synthesis and starting the sink)
};

// Runs events for ms milliseconds; with untilSound, only until the sound reaches the device.
void runEvents(int ms, bool untilSound)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    waiting = untilSound ? &loop : nullptr;
    if (!untilSound || heardAtNs.load() < 0)
        loop.exec();
    waiting = nullptr;
}

Sample sayOnce(SpeechChannel &channel)
{
    Sample s;
    heardAtNs.store(-1);
    clock.start();
    channel.Say(Sentence);
    s.inSay = BenchKit::elapsedMs(clock);
    runEvents(3000, true);
    if (heardAtNs.load() >= 0)
        s.toDevice = double(heardAtNs.load()) / 1e6;
    channel.Stop();
    runEvents(300, false); // the next sentence starts from silence
    return s;
}
} // namespace

int main(int argc, char *argv[])
{
    const int runs = BenchKit::runsFrom(argc, argv);
    const BenchKit::Home home;
    if (!home.isValid())
        return 1;
    qputenv("QV_SPEECH", "espeak");
    QApplication app(argc, argv);

    if (QMediaDevices::defaultAudioOutput().isNull()) {
        std::fprintf(stderr, "no sound device: start a sound server first\n");
        return 1;
    }
    SpeechChannel channel;
    if (!channel.SpeechAvailable()) {
        std::fprintf(stderr, "espeak-ng is not available\n");
        return 1;
    }
    // The voice a first run chooses, as the program would set it.
    if (channel.SetVoice(PreferencesFile::firstRunVoice()) != 0) {
        for (const QString &voice : PreferencesFile::fallbackVoices())
            if (channel.SetVoice(voice) == 0)
                break;
    }
    AudioOutput::setFirstSoundProbe(onFirstSound);

    const Sample first = sayOnce(channel);
    std::vector<double> toDevice, inSay;
    for (int i = 0; i < runs; ++i) {
        const Sample s = sayOnce(channel);
        if (s.toDevice < 0) {
            std::fprintf(stderr, "the device never took the sound\n");
            return 1;
        }
        toDevice.push_back(s.toDevice);
        inSay.push_back(s.inSay);
    }
    BenchKit::report("Say to first sample handed to device (ms)", toDevice, Target);
    BenchKit::report("  of which inside Say (ms)", inSay, "-");
    BenchKit::report("  first Say of the process (ms, 1 run)", {first.toDevice}, Target);
    return 0;
}
