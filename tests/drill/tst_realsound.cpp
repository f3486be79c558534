// The drill with the real speech synthesiser and a sound server: the first word is heard.
#include "drillfixture.h"
#include "platform/ticks.h"
#include "sinkcapture.h"
#include "speech/speechqueue.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QBuffer>
#include <QMediaDevices>
#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <ctime>

using namespace DrillBench;
using namespace Module1;

namespace
{
// The real synthesiser, chosen before the speech object is made (it keeps its engine).
void useEspeak()
{
    if (!Module1::sc)
        SpeechEngine::setInstance(SpeechEngine::create(QStringLiteral("espeak")));
}

// Milliseconds of near-silence at the start and at the end of synthesised speech.
std::pair<double, double> quietEnds(const QByteArray &pcm, int rate)
{
    const auto *s = reinterpret_cast<const qint16 *>(pcm.constData());
    const qsizetype n = pcm.size() / 2;
    const auto loud = [](qint16 v) { return std::abs(int(v)) >= 1000; };
    const qsizetype first = std::find_if(s, s + n, loud) - s;
    qsizetype last = n;
    while (last > 0 && !loud(s[last - 1]))
        --last;
    return {first * 1000.0 / rate, (n - last) * 1000.0 / rate};
}

// CPU time the calling thread has used, in microseconds.
qint64 threadCpuUSecs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}
} // namespace

class TstRealSound : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firstWordHeard();
    void stepSaysWhileTheLastSinkDrains();
    void pauseBetweenSentences_data();
    void pauseBetweenSentences();
};

void TstRealSound::firstWordHeard()
{
    QV_NEED_SOUND(!QMediaDevices::defaultAudioOutput().isNull() &&
                      !QMediaDevices::defaultAudioInput().isNull(),
                  "no sound server reachable");
    useEspeak();
    QVERIFY2(SpeechEngine::instance()->isAvailable(), "espeak-ng did not start");
    setUpOnce();
    idlecount = Ticks() + 1000000;
    resetPupil();
    Talkative = false;
    loadWords({{"elephant", "", ""}});

    // Record what the sound server plays back while the first word is presented.
    QAudioFormat format;
    format.setSampleRate(22050);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    QAudioSource source(QMediaDevices::defaultAudioInput(), format);
    QBuffer captured;
    captured.open(QIODevice::WriteOnly);

    // The first step says "Ready?", waits for its end, then starts "spell, elephant" and ends.
    QVERIFY(startDrill(1, {1}));
    QVERIFY(spk);
    source.start(&captured);
    QVERIFY(TestEnv::waitFor([] { return !spk; }, 15000));
    QTest::qWait(300);
    source.stop();

    const QByteArray bytes = captured.data();
    const auto *samples = reinterpret_cast<const qint16 *>(bytes.constData());
    const qsizetype n = bytes.size() / 2;
    QVERIFY2(n > format.sampleRate() / 4, "less than a quarter second was recorded");
    double sum = 0;
    for (qsizetype i = 0; i < n; ++i)
        sum += double(samples[i]) * samples[i];
    const double rms = std::sqrt(sum / double(n)) / 32768.0;
    qInfo("recorded %lld samples, RMS %.4f", qlonglong(n), rms);
    QVERIFY2(rms > 0.005, "the presented word was not heard");
    QCOMPARE(SpeechEngine::instance()->transcript().last(), QStringLiteral("spell, elephant"));
    test = false;
}

// A sentence heard out keeps its sink open a while; the drill step's first sentence, said on the
// step's fiber, retires that sink. No event loop may run on the fiber for it (a debug build ends the
// process if one does), and the speech flag stays up for the sentence the step leaves playing.
void TstRealSound::stepSaysWhileTheLastSinkDrains()
{
    QV_NEED_SOUND(!QMediaDevices::defaultAudioOutput().isNull(), "no sound server reachable");
    useEspeak();
    auto *espeak = qobject_cast<EspeakSpeechEngine *>(SpeechEngine::instance());
    QVERIFY2(espeak && espeak->isAvailable(), "espeak-ng did not start");
    setUpOnce();
    idlecount = Ticks() + 1000000;
    resetPupil();
    Talkative = false;
    loadWords({{"elephant", "", ""}});

    sc->Say(QStringLiteral("Hello."), true, true);
    // Heard out; the sink is kept open at the output's next poll.
    QVERIFY2(TestEnv::waitFor([espeak] { return !espeak->isBusy() && espeak->isDraining(); }, 10000),
             "the sentence's sink was not kept open after its end");
    QVERIFY(startDrill(1, {1}));
    QVERIFY(spk);
    QVERIFY(espeak->isBusy());
    QCOMPARE(SpeechEngine::instance()->transcript().mid(SpeechEngine::instance()->transcript().size() - 2),
             QStringList({"Ready?", "spell, elephant"}));
    QVERIFY(TestEnv::waitFor([] { return !spk; }, 15000));
    test = false;
}

// Two sentences the drill waits between ("Okay." after the preview question, then "Ready?"): the
// silence heard between them is the sentences' own quiet ends, the owl timer's tick that lowers
// the speech flag and one pass of the wait, which looks at the flag every 0.4 s.
void TstRealSound::pauseBetweenSentences_data()
{
    QTest::addColumn<bool>("queued");
    QTest::newRow("nothing queued") << false;
    // Sentences left in the queue (a pupil's greeting): the queue's timer waits for silence too.
    QTest::newRow("sentences queued") << true;
}

void TstRealSound::pauseBetweenSentences()
{
    QFETCH(bool, queued);
    QV_NEED_SOUND(!QMediaDevices::defaultAudioOutput().isNull(), "no sound server reachable");
    useEspeak();
    auto *espeak = qobject_cast<EspeakSpeechEngine *>(SpeechEngine::instance());
    QVERIFY2(espeak && espeak->isAvailable(), "espeak-ng did not start");
    setUpOnce();
    MainWindow::shared()->Timer1->start();
    idlecount = Ticks() + 1000000;
    resetPupil();
    Talkative = false;
    PreviewWordList = true;
    loadWords({{"elephant", "", ""}});
    const int rate = espeak->sampleRate();
    const QByteArray okaySound = espeak->synthesize(QStringLiteral("Okay."), {});
    const QByteArray readySound = espeak->synthesize(QStringLiteral("Ready?"), {});
    const auto [okayLead, okayTail] = quietEnds(okaySound, rate);
    const auto [readyLead, readyTail] = quietEnds(readySound, rate);
    const double okayLength = okaySound.size() / 2 * 1000.0 / rate, readyLength = readySound.size() / 2 * 1000.0 / rate;

    // Where the time goes, seen from the program: each sentence handed over, the engine falling
    // silent, the speech flag lowered.
    QElapsedTimer clock;
    QStringList events;
    bool wasBusy = false, wasFlag = false;
    qsizetype said = 0;
    // How long the main thread stood still, neither running nor waking on time, from "Okay." handed
    // over to "Ready?" handed over: a busy machine delays every timer of the pause by that much.
    qint64 lastTickUs = -1, lastCpuUs = threadCpuUSecs(), stalledUs = 0;
    bool inPause = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        const qint64 nowUs = clock.nsecsElapsed() / 1000, cpuUs = threadCpuUSecs();
        if (inPause && lastTickUs >= 0)
            stalledUs += std::max<qint64>(0, nowUs - lastTickUs - (cpuUs - lastCpuUs) - 10000);
        lastTickUs = nowUs;
        lastCpuUs = cpuUs;
        const QStringList transcript = SpeechEngine::instance()->transcript();
        for (; said < transcript.size(); ++said) {
            events << QStringLiteral("%1 say \"%2\"").arg(clock.elapsed()).arg(transcript.at(said));
            if (transcript.at(said) == QLatin1String("Okay."))
                inPause = true;
            else if (transcript.at(said) == QLatin1String("Ready?"))
                inPause = false;
        }
        const bool busy = SpeechEngine::instance()->isBusy();
        if (wasBusy && !busy)
            events << QStringLiteral("%1 silent").arg(clock.elapsed());
        if (wasFlag && !spk)
            events << QStringLiteral("%1 flag down").arg(clock.elapsed());
        wasBusy = busy;
        wasFlag = spk;
    });

    SinkCapture::Recorder rec(22050);
    QV_NEED_SOUND(rec.start(), "the sink cannot be recorded");
    QTest::qWait(300);
    const qsizetype startAt = rec.size();
    AutoAnswer no(false);
    SpeechTimerClass queueTimer;
    SayQueue = QStringList(1);
    if (queued)
        SayQueue << QStringLiteral("Hello there.") << QStringLiteral("Let's spell.");
    SpeechEngine::instance()->clearTranscript();
    clock.start();
    watch.start(2);
    QVERIFY(startDrill(1, {1}));
    QVERIFY(TestEnv::waitFor([] { return !spk; }, 15000));
    QTest::qWait(300);
    watch.stop();
    const QVector<qint16> heard = rec.stop().mid(startAt);
    test = false;
    // The preview question (cut off by the answer, so perhaps not heard), then the two sentences
    // and the word.
    const QStringList transcript = SpeechEngine::instance()->transcript();
    QVERIFY2(transcript.mid(transcript.size() - 3) == QStringList({"Okay.", "Ready?", "spell, elephant"}),
             qPrintable(transcript.join(QLatin1Char('|'))));

    // Speech is what stands out of the silence; pauses inside a sentence are shorter than 200 ms.
    const QVector<SinkCapture::Burst> spoken = SinkCapture::bursts(heard, 1000, 22050 / 5);
    QStringList stretches;
    for (const SinkCapture::Burst &b : spoken)
        stretches << QStringLiteral("%1-%2").arg(b.from * 1000 / 22050).arg(b.to * 1000 / 22050);
    const QString seen = QStringLiteral("heard (ms): %1; in the program (ms): %2")
                             .arg(stretches.join(QLatin1Char(' ')), events.join(QStringLiteral("; ")));
    QVERIFY2(spoken.size() >= 2, qPrintable(seen));
    // A silence shorter than the 200 ms that part two bursts leaves "Okay." and "Ready?" one burst
    // before the word: as long as both sentences' sounds, with the silence between them.
    const double okayMs = okayLength - okayLead - okayTail, readyMs = readyLength - readyLead - readyTail;
    const double beforeWordMs = spoken.at(spoken.size() - 2).length() * 1000.0 / 22050;
    const bool oneBurst = beforeWordMs >= okayMs + readyMs - 50;
    QVERIFY2(oneBurst || spoken.size() >= 3, qPrintable(seen));
    const qsizetype okay = spoken.size() - 3;
    const double gapMs = oneBurst ? std::max(0.0, beforeWordMs - okayMs - readyMs)
                                  : (spoken.at(okay + 1).from - spoken.at(okay).to) * 1000.0 / 22050;
    const double quietMs = okayTail + readyLead;
    qInfo("heard: \"Okay.\" %.0f ms, then %.0f ms of silence%s, then \"Ready?\"; the sentences' own quiet ends "
          "make %.0f ms of it (%.0f + %.0f)",
          oneBurst ? okayMs : spoken.at(okay).length() * 1000.0 / 22050, gapMs,
          oneBurst ? " (one burst with both)" : "", quietMs, okayTail, readyLead);
    qInfo("%s", qPrintable(seen));
    qInfo("the main thread stood still %.0f ms between the two sentences handed over", stalledUs / 1000.0);
    // The owl timer's tick (0.1 s while the owl speaks) and one pass of the wait (0.4 s), with
    // the sound server's start (under 0.1 s) and 0.1 s of room; a busy machine holds every timer
    // back by as long as the thread stood still.
    const double stalledMs = stalledUs / 1000.0;
    QVERIFY2(gapMs < quietMs + 700 + stalledMs,
             qPrintable(QStringLiteral("%1 ms of silence, the thread stood still %2 ms; %3")
                            .arg(gapMs)
                            .arg(stalledMs)
                            .arg(seen)));
}

QV_TEST_MAIN(TstRealSound)
#include "tst_realsound.moc"
