// No sound server at all: speech and sounds play silently for their length, and nothing hangs.
#include "platform/sound.h"
#include "platform/soundfile.h"
#include "platform/speechengine.h"
#include "shell/module1.h"
#include "speech/speechchannel.h"
#include "testenv.h"

#include <QAudioDevice>
#include <QElapsedTimer>
#include <QMediaDevices>

// Checks that speech and sound files take their real time although no audio device exists. main
// points PULSE_SERVER at a socket that is not there before it creates the QApplication, and
// initTestCase confirms that Qt then finds no default output. The tests time playback from the
// outside, by asking whether it is still going on.
class TestNoSoundServer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        qputenv("QV_SPEECH", "espeak");
        // Dropped after the variable is set, so that an engine made from here on finds it.
        SpeechEngine::setInstance(nullptr);
        QVERIFY(QMediaDevices::defaultAudioOutput().isNull());
    }

    void cleanupTestCase() { SpeechEngine::setInstance(nullptr); }

    void sayIsBusyForTheSentenceLength()
    {
        SpeechChannel sc;
        QVERIFY(sc.SpeechAvailable());
        QVERIFY(sc.GetVoiceList().contains("Alex"));
        // Cleared first, so that the check at the end shows that speaking has set it.
        Module1::spk = false;
        QElapsedTimer t;
        t.start();
        sc.Say("Hello. Please spell the word garden.");
        QVERIFY(t.elapsed() < 1000); // Say does not block for the sentence
        QCOMPARE(sc.NumSpeaking(), 1);
        // Polling every 5 ms keeps the measured time close to the real one; the 20 second limit
        // ends the loop if speech never does.
        while (sc.NumSpeaking() != 0 && t.elapsed() < 20000)
            QTest::qWait(5);
        const qint64 busy = t.elapsed();
        const qint64 length = qobject_cast<EspeakSpeechEngine *>(sc.engine())->lastDurationMs();
        qInfo("sentence of %lld ms busy for %lld ms without a sound server", length, busy);
        QVERIFY(length > 1000);
        // A sentence of 2500 ms, for example, has to be busy for at least 2480 and less than 3500
        // ms.
        QVERIFY2(busy >= length - 20 && busy < length + 1000, qPrintable(QString::number(busy)));
        QVERIFY(Module1::spk);

        sc.Say("A long sentence, to be cut off by an empty one before it ends.");
        QCOMPARE(sc.NumSpeaking(), 1);
        sc.Say(QString());
        QCOMPARE(sc.NumSpeaking(), 0);
    }

    void soundPlaysSilentlyForItsLength()
    {
        SoundData d;
        d.sampleRate = 8000;
        d.channels = 1;
        d.samples = QVector<qint16>(4000, 1000); // half a second
        const QString path = TestEnv::home() + "/half.wav";
        QVERIFY(SoundFile::writeWav(path, d));
        Sound sound;
        QVERIFY(sound.load(path));
        QElapsedTimer t;
        t.start();
        sound.Play();
        QVERIFY(sound.IsPlaying());
        QVERIFY(TestEnv::waitFor([&] { return !sound.IsPlaying(); }, 5000));
        // 4000 samples at 8000 a second last 500 ms; 10 ms of slack are allowed below that and a
        // second above.
        QVERIFY2(t.elapsed() >= 490 && t.elapsed() < 1500, qPrintable(QString::number(t.elapsed())));
    }
};

int main(int argc, char *argv[])
{
    // Before anything looks for a sound server.
    qputenv("PULSE_SERVER", "unix:/nonexistent/quorvel-no-sound-server");
    TestEnv::prepare();
    QApplication app(argc, argv);
    TestNoSoundServer tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_nosoundserver.moc"
