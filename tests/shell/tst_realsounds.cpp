// The sound effects and a word's recording played through the real sound server and recorded
// back from the default input (the test script makes that the monitor of the sink we play to).
// Without a server only the cases that need none run.
#include "sinkcapture.h"
#include "testenv.h"

#include "platform/movieplayer.h"
#include "platform/sound.h"
#include "shell/resourcefolder.h"
#include "shell/resources.h"
#include "speech/recordedword.h"

#include <QAudioDevice>
#include <QDir>
#include <QFile>
#include <QMediaDevices>
#include <QStandardPaths>
#include <cmath>
#include <functional>
#include <sndfile.h>

using SoundFn = Sound *(*)();
Q_DECLARE_METATYPE(SoundFn)

namespace
{
constexpr int kRate = 22050;
// Below what SinkCapture::level counts as loud.
constexpr int kQuiet = 1500;

bool haveServer()
{
    return !QMediaDevices::audioOutputs().isEmpty() && !QMediaDevices::audioInputs().isEmpty();
}

// A recording of a 440 Hz tone at the given amplitude (0..1), one second long.
void writeTone(const QString &path, double amplitude)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    SF_INFO info{};
    info.samplerate = 22050;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *f = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    QVERIFY(f);
    QVector<short> samples(22050);
    for (int i = 0; i < samples.size(); ++i)
        samples[i] = short(std::lround(amplitude * 32767 * std::sin(2 * M_PI * 440 * i / 22050.0)));
    QCOMPARE(sf_writef_short(f, samples.data(), samples.size()), sf_count_t(samples.size()));
    sf_close(f);
}

// What was heard of one sound, from a quiet spell before it to a quiet spell after it: the
// server plays late on a busy machine, so the last sound may still be playing out when this one's
// recording starts, and this one may end after the player has finished.
struct Heard {
    SinkCapture::Level level;
    QVector<SinkCapture::Burst> loud;
    QVector<qint16> samples;
    double seconds() const { return loud.isEmpty() ? 0.0 : double(loud.last().to - loud.first().from) / kRate; }
    QString describe() const
    {
        return SinkCapture::describe(level) +
               QStringLiteral(", heard for %1 s in %2 stretches").arg(seconds(), 0, 'f', 3).arg(loud.size());
    }
};

// Plays the sound (play) and records the sink meanwhile; expectLoud: wait until it is heard.
bool hear(const std::function<void()> &play, const std::function<bool()> &playing, bool expectLoud, Heard *heard)
{
    SinkCapture::Recorder rec(kRate);
    if (!rec.start())
        return false;
    if (!rec.waitQuiet(200, kQuiet, 10000))
        return false;
    const qsizetype from = rec.size();
    play();
    if (!TestEnv::waitFor([&] { return !playing(); }, 15000))
        return false;
    if (expectLoud && !TestEnv::waitFor([&] { return rec.peakSince(from) >= kQuiet; }, TestEnv::WindowWaitMs))
        return false;
    // At least half a second recorded from the play on, and a quiet spell after it: a silent sound
    // shows nothing to wait for, and the recording lags the server on a busy machine.
    if (!TestEnv::waitFor([&] { return rec.size() - from > kRate / 2; }, TestEnv::WindowWaitMs))
        return false;
    if (!rec.waitQuiet(300, kQuiet, 10000, from))
        return false;
    heard->samples = rec.stop().mid(from);
    heard->level = SinkCapture::level(heard->samples);
    heard->loud = SinkCapture::bursts(heard->samples, kQuiet, kRate / 10);
    return true;
}

double rms(const QVector<qint16> &samples)
{
    double sum = 0;
    for (qint16 v : samples)
        sum += double(v) * v;
    return samples.isEmpty() ? 0.0 : std::sqrt(sum / double(samples.size())) / 32768.0;
}

} // namespace

class TestRealSounds : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { Resources::setFolder(QStringLiteral(":/res")); }

    void soundIsSharedWhilePlaying();
    void effectsAreHeard_data();
    void effectsAreHeard();
    void recordingPlaysLouderUnclipped();
};

// One call starts the cheer, later calls see it playing until it ends.
void TestRealSounds::soundIsSharedWhilePlaying()
{
    Resources::Cheer2()->Play();
    QVERIFY(Resources::Cheer2()->IsPlaying());
    QTest::qWait(500);
    QVERIFY(Resources::Cheer2()->IsPlaying());
    QVERIFY(TestEnv::waitFor([] { return !Resources::Cheer2()->IsPlaying(); }, 15000));
}

void TestRealSounds::effectsAreHeard_data()
{
    QTest::addColumn<SoundFn>("accessor");
    QTest::addColumn<bool>("audible");
    QTest::newRow("Cheer1") << SoundFn(Resources::Cheer1) << true;
    QTest::newRow("Fanfare2") << SoundFn(Resources::Fanfare2) << true;
    QTest::newRow("GotLetterSnd") << SoundFn(Resources::GotLetterSnd) << true;
    QTest::newRow("silencesnd") << SoundFn(Resources::silencesnd) << false;
}

void TestRealSounds::effectsAreHeard()
{
    QFETCH(SoundFn, accessor);
    QFETCH(bool, audible);
    QV_NEED_SOUND(haveServer(), "no sound server reachable");
    Heard heard;
    QVERIFY2(hear([&] { accessor()->Play(); }, [&] { return accessor()->IsPlaying(); }, audible, &heard),
             "the sink could not be recorded, or the sound did not end, or was not heard");
    const double level = rms(heard.samples);
    qInfo("%s; RMS of the whole window %.4f", qPrintable(heard.describe()), level);
    QVERIFY(heard.samples.size() > kRate / 2);
    if (audible)
        QVERIFY2(level > 0.01, qPrintable(QString::number(level)));
    else
        QVERIFY2(level < 0.001, qPrintable(QString::number(level)));
}

// A word's recording is heard 2.5 times as loud as recorded; a loud one only as loud as it goes
// without clipping. Each is heard whole: one second in one piece.
void TestRealSounds::recordingPlaysLouderUnclipped()
{
    QV_NEED_SOUND(haveServer(), "no sound server reachable");
    const QString audio =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Quorvel/Audio";
    writeTone(audio + "/Q/quiet.wav", 0.2);
    writeTone(audio + "/L/loud.wav", 0.6);
    const auto hearWhole = [](MoviePlayer &player, Heard *heard) {
        if (!hear([&] { player.Play(); }, [&] { return player.isPlaying(); }, true, heard))
            return false;
        qInfo("%s: %s", qPrintable(player.movie()), qPrintable(heard->describe()));
        return heard->loud.size() == 1 && std::abs(heard->seconds() - 1.0) < 0.01;
    };

    MoviePlayer asRecorded;
    QVERIFY(asRecorded.setMovie(audio + "/Q/quiet.wav"));
    Heard plain;
    QVERIFY2(hearWhole(asRecorded, &plain), qPrintable(plain.describe()));
    QVERIFY2(plain.level.peak > 0.15 && plain.level.peak < 0.25, qPrintable(plain.describe()));

    MoviePlayer player;
    QVERIFY(Module1::CheckForVoiceRecording("quiet", &player));
    Heard raised;
    QVERIFY2(hearWhole(player, &raised), qPrintable(raised.describe()));
    const double ratio = raised.level.rms / plain.level.rms;
    QVERIFY2(std::abs(ratio - 2.5) < 0.3, qPrintable(QString::number(ratio)));
    QVERIFY2(raised.level.peak > 0.45 && raised.level.peak < 0.55, qPrintable(raised.describe()));

    // 0.6 x 2.5 would be 1.5: the tone is raised until its crests reach full scale and keeps
    // its shape, so it is heard as a full-scale sine (RMS 0.707), neither clipped towards a
    // square wave nor wrapped around.
    QVERIFY(Module1::CheckForVoiceRecording("loud", &player));
    Heard loud;
    QVERIFY2(hearWhole(player, &loud), qPrintable(loud.describe()));
    QVERIFY2(loud.level.peak > 0.95, qPrintable(loud.describe()));
    QVERIFY2(std::abs(loud.level.rms - 0.707) < 0.03, qPrintable(loud.describe()));
}

QV_TEST_MAIN(TestRealSounds)
#include "tst_realsounds.moc"
