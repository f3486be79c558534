// The audio output, sounds and movie players on whatever output this machine has: a sound
// server (the test script starts one) or none, where sounds play silently for their length.
#include "platform/audiooutput.h"
#include "platform/movieplayer.h"
#include "platform/sound.h"
#include "platform/soundfile.h"
#include "sinkcapture.h"
#include "testenv.h"

#include <QAudioDevice>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <cmath>

namespace
{
QByteArray tone(int ms, int rate = 22050, int channels = 1)
{
    QVector<qint16> s(qsizetype(rate) * ms / 1000 * channels);
    for (qsizetype i = 0; i < s.size(); ++i)
        s[i] = qint16(8000 * std::sin(double(i / channels) * 2 * M_PI * 440 / rate));
    return QByteArray(reinterpret_cast<const char *>(s.constData()), s.size() * 2);
}

QString toneFile(const QString &name, int ms)
{
    SoundData d;
    d.sampleRate = 22050;
    d.channels = 1;
    const QByteArray pcm = tone(ms);
    d.samples.resize(pcm.size() / 2);
    memcpy(d.samples.data(), pcm.constData(), size_t(pcm.size()));
    const QString path = TestEnv::home() + "/" + name;
    SoundFile::writeWav(path, d);
    return path;
}

// Polls playing() every 5 ms from now; returns how long it stayed true without a break, or
// -1 when it was false at once.
qint64 playingFor(const std::function<bool()> &playing, int timeoutMs = 15000)
{
    QElapsedTimer t;
    t.start();
    if (!playing())
        return -1;
    while (playing() && t.elapsed() < timeoutMs)
        QTest::qWait(5);
    return t.elapsed();
}

// What the sink's recording is listened for: a sample this loud is the tone (8000 at its peak), the
// room's quiet stays under it.
constexpr int kRecRate = 22050;
constexpr int kLoud = 1500;
// A sound longer than this is busy for ever: far past every bound of the output's own, only so
// that a hang is reported.
constexpr int kHangMs = 30000;

QVector<qint16> samplesOf(const QByteArray &pcm)
{
    const auto *s = reinterpret_cast<const qint16 *>(pcm.constData());
    return QVector<qint16>(s, s + pcm.size() / 2);
}

// How much of the recording is loud, in ms (a tone's zero crossings count as loud).
int loudMs(const QVector<qint16> &rec)
{
    qsizetype loud = 0;
    for (const SinkCapture::Burst &b : SinkCapture::bursts(rec, kLoud, kRecRate / 100))
        loud += b.length();
    return int(loud * 1000 / kRecRate);
}
} // namespace

class TestAudioOutput : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void playsForItsLength_data()
    {
        QTest::addColumn<int>("ms");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::newRow("short mono") << 300 << 22050 << 1;
        QTest::newRow("longer stereo") << 900 << 44100 << 2;
    }
    void playsForItsLength()
    {
        QFETCH(int, ms);
        QFETCH(int, rate);
        QFETCH(int, channels);
        SinkCapture::Recorder rec(kRecRate);
        const bool device = !QMediaDevices::defaultAudioOutput().isNull();
        QV_NEED_SOUND(!device || rec.start(), "the sink cannot be recorded");
        QVERIFY(!device || rec.waitQuiet(200, kLoud, 10000));
        const qsizetype from = rec.size();
        AudioOutput out;
        QSignalSpy started(&out, &AudioOutput::started);
        QSignalSpy finished(&out, &AudioOutput::finished);
        out.play(tone(ms, rate, channels), rate, channels);
        QCOMPARE(out.lengthUSecs(), qint64(ms) * 1000);
        QCOMPARE(started.size(), 1);
        const bool silent = out.isSilentFallback();
        QCOMPARE(silent, !device);
        const qint64 heard = playingFor([&] { return out.isPlaying(); }, kHangMs);
        qInfo("%d ms sound busy for %lld ms (%s)", ms, heard, silent ? "no device: timed" : "device");
        // Busy from the moment play() returns until the sound has been heard (it cannot be heard
        // sooner than its length), and not for ever.
        QVERIFY2(heard >= ms - 20, qPrintable(QString::number(heard)));
        QVERIFY2(!out.isPlaying(), qPrintable(QStringLiteral("still busy after %1 ms").arg(heard)));
        QVERIFY(TestEnv::waitFor([&] { return finished.size() == 1; }));
        if (device) {
            // What it was busy with was the sound, heard whole (a server held up plays it late).
            QVERIFY2(TestEnv::waitFor([&] { return rec.peakSince(from) >= kLoud; }, kHangMs), "the sound was not heard");
            QVERIFY(rec.waitQuiet(300, kLoud, 10000, from));
            const SinkCapture::Whole w = SinkCapture::wholeness(samplesOf(tone(ms, kRecRate)), rec.stop().mid(from), kRecRate);
            QVERIFY2(w.whole(), qPrintable(w.describe()));
        }
    }

    // Playing again cuts the first sound off: the server plays no more of it, and the output is
    // busy with the second sound, until that has been heard.
    void cutOffAndStop()
    {
        constexpr int kFirstMs = 3000;
        constexpr int kSecondMs = 200;
        SinkCapture::Recorder rec(kRecRate);
        const bool device = !QMediaDevices::defaultAudioOutput().isNull();
        QV_NEED_SOUND(!device || rec.start(), "the sink cannot be recorded");
        QVERIFY(!device || rec.waitQuiet(200, kLoud, 10000));
        const qsizetype from = rec.size();
        AudioOutput out;
        QSignalSpy finished(&out, &AudioOutput::finished);
        out.play(tone(kFirstMs), kRecRate, 1);
        QTest::qWait(100);
        QVERIFY(out.isPlaying());
        out.play(tone(kSecondMs, kRecRate, 1), kRecRate, 1); // cuts the first sound off
        QCOMPARE(finished.size(), 1);
        QVERIFY(out.isPlaying());
        QCOMPARE(out.lengthUSecs(), qint64(kSecondMs) * 1000);
        const qint64 heard = playingFor([&] { return out.isPlaying(); }, kHangMs);
        QVERIFY2(heard >= kSecondMs - 20, qPrintable(QString::number(heard)));
        QVERIFY2(!out.isPlaying(), qPrintable(QStringLiteral("still busy after %1 ms").arg(heard)));
        QVERIFY(TestEnv::waitFor([&] { return finished.size() == 2; }));
        if (device) {
            // The first sound, heard whole, would be loud for its whole length.
            QVERIFY(rec.waitQuiet(500, kLoud, 10000, from));
            const int loud = loudMs(rec.stop().mid(from));
            qInfo("loud for %d ms of the first sound's %d and the second's %d", loud, kFirstMs, kSecondMs);
            QVERIFY2(loud < kFirstMs - 20, qPrintable(QStringLiteral("loud for %1 ms").arg(loud)));
        }

        out.play(tone(3000), 22050, 1);
        QVERIFY(out.isPlaying());
        out.stop();
        QVERIFY(!out.isPlaying());
        out.stop();                       // harmless twice
        out.play(QByteArray(), 22050, 1); // nothing to play
        QVERIFY(!out.isPlaying());
    }

    void manyCutOffsInARow()
    {
        AudioOutput out;
        // Each sound far longer than the moment before the next: still playing when cut off, however
        // late a busy machine lets the test look.
        for (int i = 0; i < 20; ++i) {
            out.play(tone(3000), 22050, 1);
            QTest::qWait(15);
            QVERIFY(out.isPlaying());
        }
        QVERIFY(TestEnv::waitFor([&] { return !out.isPlaying(); }));
    }

    // Short sounds heard to their end, cut off at random moments, and outputs destroyed right
    // after play: every way a sink can go while the sound server still answers for it.
    void shortSoundsEndedCutAndDestroyed()
    {
        QRandomGenerator rng(20261213);
        AudioOutput out;
        QSignalSpy finished(&out, &AudioOutput::finished);
        for (int i = 0; i < 60; ++i) {
            const int ms = 5 + int(rng.bounded(60));
            out.play(tone(ms), 22050, 1);
            QVERIFY(out.isPlaying());
            if (i % 3 == 0)
                QTest::qWait(int(rng.bounded(ms + 20))); // cut off by the next sound, or not
            else
                QVERIFY2(TestEnv::waitFor([&] { return !out.isPlaying(); }),
                         qPrintable(QString("%1 ms sound").arg(ms)));
        }
        // Each sound ends once, whether heard out or cut off.
        QVERIFY(TestEnv::waitFor([&] { return finished.size() == 60; }));
        QVERIFY(!out.isPlaying());
        QTest::qWait(100);
        QCOMPARE(finished.size(), 60);

        for (int i = 0; i < 40; ++i) {
            auto doomed = std::make_unique<AudioOutput>();
            doomed->play(tone(5 + int(rng.bounded(40))), 22050, 1);
            QVERIFY(doomed->isPlaying());
            QTest::qWait(int(rng.bounded(50)));
            doomed.reset();
        }
    }

    // Destroying a sink may run pending events; a sound started from one of them plays whole.
    void soundStartedWhileTheOldSinkGoes()
    {
        AudioOutput out;
        QStringList events;
        connect(&out, &AudioOutput::started, this, [&] { events << "started"; });
        connect(&out, &AudioOutput::finished, this, [&] { events << "finished"; });
        out.play(tone(3000), 22050, 1);
        QTest::qWait(100);
        QTimer::singleShot(0, &out, [&] { out.play(tone(400), 22050, 1); });
        out.stop();
        QVERIFY(TestEnv::waitFor([&] { return events.size() == 3; }));
        QCOMPARE(out.lengthUSecs(), qint64(400) * 1000); // busy with the second sound
        const qint64 heard = playingFor([&] { return out.isPlaying(); }, kHangMs);
        QVERIFY2(heard >= 250, qPrintable(QString::number(heard)));
        QVERIFY2(!out.isPlaying(), qPrintable(QStringLiteral("still busy after %1 ms").arg(heard)));
        QVERIFY(TestEnv::waitFor([&] { return events.size() == 4; }));
        // The first sound is over before the second begins.
        QCOMPARE(events, QStringList({"started", "finished", "started", "finished"}));
    }

    // Qt's sink refills the server from the event loop: a GUI thread held up in the middle of a
    // sound (a loaded machine) must not be heard as a gap in it. Heard from the sink's recording.
    void heardWholeThroughAStall_data()
    {
        QTest::addColumn<int>("ms");
        QTest::addColumn<int>("stallMs");
        QTest::newRow("word, held 400 ms") << 1000 << 400;
        QTest::newRow("sentence, held 1 s") << 2000 << 1000;
        QTest::newRow("longer than the server holds, held 700 ms") << 5000 << 700;
    }
    void heardWholeThroughAStall()
    {
        QFETCH(int, ms);
        QFETCH(int, stallMs);
        constexpr int kRate = 22050;
        constexpr int kQuiet = 1500;
        QV_NEED_SOUND(!QMediaDevices::defaultAudioOutput().isNull(), "no sound server reachable");
        SinkCapture::Recorder rec(kRate);
        QV_NEED_SOUND(rec.start(), "the sink cannot be recorded");
        QVERIFY(rec.waitQuiet(200, kQuiet, 10000));
        const qsizetype from = rec.size();
        AudioOutput out;
        out.play(tone(ms), kRate, 1);
        QVERIFY(!out.isSilentFallback());
        QVERIFY2(TestEnv::waitFor([&] { return rec.peakSince(from) >= kQuiet; }, 10000), "the sound was not heard");
        QThread::msleep(stallMs); // no event runs: nothing refills the sink meanwhile
        QVERIFY(TestEnv::waitFor([&] { return !out.isPlaying(); }, ms + 10000));
        QVERIFY(rec.waitQuiet(300, kQuiet, 10000));
        const QVector<qint16> samples = rec.stop().mid(from);
        const QVector<SinkCapture::Burst> loud = SinkCapture::bursts(samples, kQuiet, kRate / 10);
        const double heard = loud.isEmpty() ? 0.0 : double(loud.last().to - loud.first().from) / kRate;
        QStringList stretches;
        for (const SinkCapture::Burst &b : loud)
            stretches << QStringLiteral("%1@%2").arg(b.length() * 1000 / kRate).arg(b.from * 1000 / kRate);
        const QString seen = QStringLiteral("heard for %1 s in %2 stretches (length@onset ms: %3)")
                                 .arg(heard, 0, 'f', 3)
                                 .arg(loud.size())
                                 .arg(stretches.join(QLatin1Char(' ')));
        qInfo("%d ms held %d ms: %s", ms, stallMs, qPrintable(seen));
        const bool whole = loud.size() == 1 && std::abs(heard - ms / 1000.0) < 0.01;
        if (!whole)
            SinkCapture::keepRecording(samples, kRate,
                                       QStringLiteral("audiooutput-") + QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY2(whole, qPrintable(seen));
    }

    void soundPlaysFileWithGain()
    {
        Sound sound;
        QVERIFY(sound.isNull());
        QVERIFY(sound.load(toneFile("tone.wav", 400)));
        QVERIFY(!sound.isNull());
        QCOMPARE(sound.durationSeconds(), 0.4);
        sound.setGain(2.5);
        QCOMPARE(sound.gain(), 2.5);
        QSignalSpy stopped(&sound, &Sound::stopped);
        sound.Play();
        const qint64 heard = playingFor([&] { return sound.IsPlaying(); }, kHangMs);
        QVERIFY2(heard >= 380, qPrintable(QString::number(heard)));
        QVERIFY2(!sound.IsPlaying(), qPrintable(QStringLiteral("still busy after %1 ms").arg(heard)));
        QVERIFY(TestEnv::waitFor([&] { return stopped.size() == 1; }));

        sound.Play();
        QVERIFY(sound.IsPlaying());
        sound.Stop();
        QVERIFY(!sound.IsPlaying());
    }

    void missingSoundNeverPlays()
    {
        Sound sound;
        QVERIFY(sound.load(toneFile("ok.wav", 200)));
        QVERIFY(!sound.load(TestEnv::home() + "/no such sound.wav"));
        QVERIFY(sound.isNull());
        sound.Play();
        QVERIFY(!sound.IsPlaying());
    }

    void moviePlayerEvents()
    {
        MoviePlayer player;
        QVERIFY(!player.hasMovie());
        QVERIFY(!player.setMovie(QString()));
        QVERIFY(!player.setMovie(TestEnv::home() + "/missing.wav"));
        QVERIFY(!player.hasMovie());
        player.Play();
        QVERIFY(!player.isPlaying());

        const QString path = toneFile("word.wav", 300);
        QVERIFY(player.setMovie(path));
        QCOMPARE(player.movie(), path);
        player.setGain(2.5);
        QCOMPARE(player.gain(), 2.5);
        QSignalSpy play(&player, &MoviePlayer::Event_Play);
        QSignalSpy stop(&player, &MoviePlayer::Event_Stop);
        player.Play();
        QCOMPARE(play.size(), 1);
        QVERIFY(player.isPlaying());
        QVERIFY(TestEnv::waitFor([&] { return stop.size() == 1; }));
        QVERIFY(!player.isPlaying());

        player.Play();
        player.Stop();
        QCOMPARE(stop.size(), 2);
        QVERIFY(!player.isPlaying());
    }
};

QV_TEST_MAIN(TestAudioOutput)
#include "tst_audiooutput.moc"
