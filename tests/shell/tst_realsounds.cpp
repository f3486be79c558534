// The sound effects and a word's recording played through the real sound server and recorded
// back from the default input (the test script makes that the monitor of the sink we play to).
// Without a server only the cases that need none run.
#include "testenv.h"

#include "platform/movieplayer.h"
#include "platform/sound.h"
#include "shell/resourcefolder.h"
#include "shell/resources.h"
#include "speech/recordedword.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QDir>
#include <QFile>
#include <QMediaDevices>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <memory>
#include <sndfile.h>

using SoundFn = Sound *(*)();
Q_DECLARE_METATYPE(SoundFn)

namespace
{
class Recorder
{
public:
    bool start()
    {
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        QAudioFormat format;
        format.setSampleRate(22050);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        if (device.isNull() || !device.isFormatSupported(format))
            return false;
        m_source = std::make_unique<QAudioSource>(device, format);
        m_io = m_source->start();
        if (!m_io)
            return false;
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_data += m_io->readAll(); });
        m_timer.start(20);
        return true;
    }
    void stop()
    {
        m_timer.stop();
        if (m_io)
            m_data += m_io->readAll();
        m_source.reset();
        m_io = nullptr;
    }
    // Root mean square of what was heard, 0..1, over the whole recording or (active) only from
    // the first to the last sample that stands out of the silence around the sound.
    double rms(bool active = false) const
    {
        const QVector<qint16> all = samples();
        qsizetype from = 0, to = all.size();
        if (active) {
            const auto loud = [](qint16 v) { return std::abs(int(v)) > 600; };
            from = std::find_if(all.cbegin(), all.cend(), loud) - all.cbegin();
            to = all.crend() - std::find_if(all.crbegin(), all.crend(), loud);
        }
        double sum = 0;
        for (qsizetype i = from; i < to; ++i)
            sum += double(all[i]) * all[i];
        return to > from ? std::sqrt(sum / (to - from)) / 32768.0 : 0.0;
    }
    double peak() const
    {
        int top = 0;
        for (qint16 v : samples())
            top = std::max(top, std::abs(int(v)));
        return top / 32768.0;
    }
    QVector<qint16> samples() const
    {
        const auto *s = reinterpret_cast<const qint16 *>(m_data.constData());
        return QVector<qint16>(s, s + m_data.size() / 2);
    }

private:
    std::unique_ptr<QAudioSource> m_source;
    QIODevice *m_io = nullptr;
    QTimer m_timer;
    QByteArray m_data;
};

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

// Plays the player's movie and records it; rms and peak of what was heard.
std::pair<double, double> hear(MoviePlayer &player)
{
    Recorder rec;
    if (!rec.start())
        return {-1, -1};
    QTest::qWait(300);
    player.Play();
    TestEnv::waitFor([&] { return !player.isPlaying(); }, 10000);
    QTest::qWait(200);
    rec.stop();
    return {rec.rms(true), rec.peak()};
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
    Recorder rec;
    QV_NEED_SOUND(rec.start(), "no input to record the sound server from");
    QTest::qWait(300);
    accessor()->Play();
    QVERIFY(TestEnv::waitFor([&] { return !accessor()->IsPlaying(); }, 15000));
    QTest::qWait(300);
    rec.stop();
    QVERIFY(rec.samples().size() > 22050 / 2);
    if (audible)
        QVERIFY2(rec.rms() > 0.01, qPrintable(QString::number(rec.rms())));
    else
        QVERIFY2(rec.rms() < 0.001, qPrintable(QString::number(rec.rms())));
}

// A word's recording is heard 2.5 times as loud as recorded; a loud one only as loud as it goes
// without clipping.
void TestRealSounds::recordingPlaysLouderUnclipped()
{
    QV_NEED_SOUND(haveServer(), "no sound server reachable");
    const QString audio =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Quorvel/Audio";
    writeTone(audio + "/Q/quiet.wav", 0.2);
    writeTone(audio + "/L/loud.wav", 0.6);

    MoviePlayer asRecorded;
    QVERIFY(asRecorded.setMovie(audio + "/Q/quiet.wav"));
    const auto [plainRms, plainPeak] = hear(asRecorded);
    QV_NEED_SOUND(plainRms >= 0, "no input to record the sound server from");
    QVERIFY2(plainPeak > 0.15 && plainPeak < 0.25, qPrintable(QString::number(plainPeak)));

    MoviePlayer player;
    QVERIFY(Module1::CheckForVoiceRecording("quiet", &player));
    const auto [raisedRms, raisedPeak] = hear(player);
    QVERIFY2(std::abs(raisedRms / plainRms - 2.5) < 0.3, qPrintable(QString::number(raisedRms / plainRms)));
    QVERIFY2(raisedPeak > 0.45 && raisedPeak < 0.55, qPrintable(QString::number(raisedPeak)));

    // 0.6 x 2.5 would be 1.5: the tone is raised until its crests reach full scale and keeps
    // its shape, so it is heard as a full-scale sine (RMS 0.707), neither clipped towards a
    // square wave nor wrapped around.
    QVERIFY(Module1::CheckForVoiceRecording("loud", &player));
    const auto [loudRms, loudPeak] = hear(player);
    QVERIFY2(loudPeak > 0.95, qPrintable(QString::number(loudPeak)));
    QVERIFY2(std::abs(loudRms - 0.707) < 0.03, qPrintable(QString::number(loudRms)));
}

QV_TEST_MAIN(TestRealSounds)
#include "tst_realsounds.moc"
