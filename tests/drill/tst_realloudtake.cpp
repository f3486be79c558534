// A word's recording played by the drill through the sound server, recorded back from the sink:
// a loud take is raised only as far as its loudest sample allows, never clipped.
#include "drillfixture.h"
#include "platform/soundfile.h"
#include "sinkcapture.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <cmath>

using namespace DrillBench;
using namespace Module1;

namespace
{
constexpr int kRate = 44100;
// Below what SinkCapture::level counts as loud.
constexpr int kQuiet = 1500;

// One second of 440 Hz at amplitude (share of full scale).
SoundData toneTake(double amplitude)
{
    SoundData d;
    d.sampleRate = kRate;
    d.channels = 1;
    d.samples.resize(kRate);
    for (qsizetype i = 0; i < d.samples.size(); ++i)
        d.samples[i] = qint16(std::lround(amplitude * 32767 * std::sin(2 * M_PI * 440 * double(i) / kRate)));
    return d;
}

} // namespace

class TstRealLoudTake : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QV_NEED_SOUND(!QMediaDevices::defaultAudioOutput().isNull(), "no sound server reachable");
        benchInitTestCase();
    }
    void init() { benchInit(); }
    void cleanup() { QVERIFY(benchCleanup()); }

    void takePlaysUnclipped_data()
    {
        QTest::addColumn<double>("amplitude");
        QTest::addColumn<double>("heardPeak"); // of full scale, as the drill should play it
        // Quiet: the whole raise. Loud: raised until its loudest sample is at full scale.
        QTest::newRow("quiet take, 0.2") << 0.2 << 0.5;
        QTest::newRow("loud take, 0.65") << 0.65 << 1.0;
        QTest::newRow("take at 0.9") << 0.9 << 1.0;
    }
    void takePlaysUnclipped()
    {
        QFETCH(double, amplitude);
        QFETCH(double, heardPeak);
        useVoiceRecording = true;
        Talkative = false;
        loadWords({{"trumpet", "", ""}});
        const QString path = RecordedWord::recordingPath(QStringLiteral("trumpet"));
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QVERIFY(SoundFile::writeWav(path, toneTake(amplitude)));

        SinkCapture::Recorder rec(kRate);
        QV_NEED_SOUND(rec.start(), "the sink cannot be recorded");
        // The server plays late on a busy machine: the window is what was heard, from a quiet
        // spell (the last row's take may still be playing out) to a quiet spell after this take.
        QVERIFY(rec.waitQuiet(200, kQuiet, 10000));
        const qsizetype from = rec.size();
        QVERIFY(startDrill(1, {1}));
        MoviePlayer *player = MainWindow::shared()->MoviePlayer1;
        QCOMPARE(player->movie(), path);
        QVERIFY(TestEnv::waitFor([&] { return !player->isPlaying(); }, 15000));
        QVERIFY2(TestEnv::waitFor([&] { return rec.peakSince(from) >= kQuiet; }, 10000), "the take was not heard");
        QVERIFY(rec.waitQuiet(300, kQuiet, 10000));
        const QVector<qint16> samples = rec.stop().mid(from);
        const SinkCapture::Level heard = SinkCapture::level(samples);
        const QVector<SinkCapture::Burst> loud = SinkCapture::bursts(samples, kQuiet, kRate / 10);
        const double heardSeconds = loud.isEmpty() ? 0.0 : double(loud.last().to - loud.first().from) / kRate;
        const QString seen = SinkCapture::describe(heard) + QStringLiteral(", heard for %1 s in %2 stretches")
                                                                .arg(heardSeconds, 0, 'f', 3)
                                                                .arg(loud.size());
        qInfo("take at %.2f: %s", amplitude, qPrintable(seen));
        // Heard whole, in one piece, and raised as far as it goes.
        QVERIFY2(loud.size() == 1 && std::abs(heardSeconds - 1.0) < 0.01, qPrintable(seen));
        QVERIFY2(std::abs(heard.peak - heardPeak) < 0.03, qPrintable(seen));
        // A sine keeps its shape: RMS is its peak over the square root of two (a clipped one is
        // louder), and no two samples in a row sit at full scale.
        QVERIFY2(std::abs(heard.rms - heard.peak / std::sqrt(2.0)) < 0.02, qPrintable(seen));
        QVERIFY2(heard.flatTop == 0, qPrintable(seen));
        // At most the crests themselves touch full scale: a few per thousand samples.
        QVERIFY2(heard.atFull < kRate / 200, qPrintable(seen));
    }
};

QV_TEST_MAIN(TstRealLoudTake)
#include "tst_realloudtake.moc"
