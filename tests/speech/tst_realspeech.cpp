// Real speech: espeak-ng through the sound server, recorded back from the default input
// (the test script makes that the monitor of the sink the program plays to).
#include "platform/speechengine.h"
#include "shell/module1.h"
#include "sinkcapture.h"
#include "speech/speechchannel.h"
#include "testenv.h"

#include <QAudioDevice>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <cmath>

using namespace SinkCapture;

namespace
{
// Below this the sink is taken as quiet; speech peaks far above it.
constexpr int kQuiet = 300;

// Root mean square of samples, 0..1.
double rms(const QVector<qint16> &samples)
{
    double sum = 0;
    for (qint16 v : samples)
        sum += double(v) * v;
    return samples.isEmpty() ? 0.0 : std::sqrt(sum / double(samples.size())) / 32768.0;
}
} // namespace

class TestRealSpeech : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        qputenv("QV_SPEECH", "espeak");
        SpeechEngine::setInstance(nullptr);
        QV_NEED_SOUND(!QMediaDevices::audioOutputs().isEmpty() || !QMediaDevices::audioInputs().isEmpty(),
                      "no PulseAudio server reachable");
        QVERIFY(qobject_cast<EspeakSpeechEngine *>(SpeechEngine::instance()));
    }

    void sentenceIsHeard_data()
    {
        QTest::addColumn<QString>("voice");
        QTest::newRow("default voice") << QString();
        QTest::newRow("chosen voice") << "Alicia";
    }
    void sentenceIsHeard()
    {
        QFETCH(QString, voice);
        SpeechChannel sc;
        QVERIFY(sc.SpeechAvailable());
        QCOMPARE(sc.SetVoice(voice), 0);
        Recorder rec;
        QV_NEED_SOUND(rec.start(), "the sink's monitor cannot be recorded");
        QVERIFY(rec.waitQuiet(200, kQuiet, TestEnv::WindowWaitMs));
        const qsizetype speechStart = rec.size();

        QElapsedTimer t;
        t.start();
        sc.Say("Hello. Please spell the word garden.");
        QCOMPARE(sc.NumSpeaking(), 1);
        QVERIFY(TestEnv::waitFor([&] { return sc.NumSpeaking() == 0; }));
        const qint64 busy = t.elapsed();
        // The server plays late on a busy machine: the recording goes on until the sentence has
        // been heard, and then a quiet longer than the pause between its two sentences.
        TestEnv::waitFor([&] { return rec.peakSince(speechStart) >= kQuiet; });
        QVERIFY(rec.waitQuiet(1000, kQuiet, TestEnv::WindowWaitMs, speechStart));
        const double during = rms(rec.stop().mid(speechStart));

        auto *engine = qobject_cast<EspeakSpeechEngine *>(sc.engine());
        QVERIFY(engine);
        const qint64 length = engine->lastDurationMs();
        qInfo("sentence of %lld ms busy for %lld ms; level %.4f while speaking", length, busy, during);
        QVERIFY(length > 1000);
        // Busy for the sentence's length at least; how much longer depends on the machine.
        QVERIFY2(busy >= length - 20, qPrintable(QString::number(busy)));
        QVERIFY2(during > 0.01, qPrintable(QString::number(during)));
    }

    // A sentence that has ended by the sink's count is heard out beside the next, however late
    // the server plays it: with the sink held (it plays nothing meanwhile), the first sentence's
    // stream is still there once the second has been said.
    void endedSentenceHeardOutBesideTheNext()
    {
        SpeechChannel sc;
        auto *engine = qobject_cast<EspeakSpeechEngine *>(sc.engine());
        QVERIFY(engine);
        // The sentences said before have been played out, and their streams are gone.
        QVERIFY(TestEnv::waitFor([&] { return sc.NumSpeaking() == 0 && !engine->isDraining(); }));
        const int before = serverStreams();
        QV_NEED_SOUND(before >= 0, "pactl cannot ask the sound server");
        HeldSink hold;
        QVERIFY2(hold.held(), "the sink cannot be held");
        sc.Say("One.");
        // Ended by the sink's count: its sink stays open, as the server has played none of it.
        QVERIFY(TestEnv::waitFor([&] { return sc.NumSpeaking() == 0 && engine->isDraining(); }));
        sc.Say("Two.");
        QCOMPARE(sc.NumSpeaking(), 1);
        QVERIFY(engine->isDraining());
        QCOMPARE(serverStreams(), before + 2);
        hold.release();
        QVERIFY(TestEnv::waitFor([&] { return sc.NumSpeaking() == 0 && !engine->isDraining(); }));
        QVERIFY2(TestEnv::waitFor([&] { return serverStreams() == before; }), qPrintable(QString::number(serverStreams())));
    }

    void cutOffEndsBusyAtOnce()
    {
        SpeechChannel sc;
        sc.Say("This sentence is long enough to be cut off well before its end, surely.");
        QCOMPARE(sc.NumSpeaking(), 1);
        sc.Say(QString());
        QCOMPARE(sc.NumSpeaking(), 0);
        sc.Say("Another long sentence that the stop command is going to end right away.");
        QCOMPARE(sc.NumSpeaking(), 1);
        sc.Stop();
        QCOMPARE(sc.NumSpeaking(), 0);
    }

    // The process ends with a sentence still being spoken: the engine and its sound stream
    // are released with the application object, without a crash.
    void exitWhileSpeaking()
    {
        SpeechChannel sc;
        sc.Say("This sentence is still being spoken when the program ends.");
        QCOMPARE(sc.NumSpeaking(), 1);
    }
};

QV_TEST_MAIN(TestRealSpeech)
#include "tst_realspeech.moc"
