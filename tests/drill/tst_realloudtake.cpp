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
        QTest::qWait(200);
        QVERIFY(startDrill(1, {1}));
        MoviePlayer *player = MainWindow::shared()->MoviePlayer1;
        QCOMPARE(player->movie(), path);
        QVERIFY(TestEnv::waitFor([&] { return !player->isPlaying(); }, 15000));
        QTest::qWait(300);
        const SinkCapture::Level heard = SinkCapture::level(rec.stop());
        const QString seen = SinkCapture::describe(heard);
        qInfo("take at %.2f: %s", amplitude, qPrintable(seen));
        // Heard at all, and raised as far as it goes.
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
