// The drill with the real speech synthesiser and a sound server: the first word is heard.
#include "drillfixture.h"
#include "platform/ticks.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QBuffer>
#include <QMediaDevices>
#include <cmath>

using namespace DrillBench;
using namespace Module1;

class TstRealSound : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firstWordHeard();
};

void TstRealSound::firstWordHeard()
{
    QV_NEED_SOUND(!QMediaDevices::defaultAudioOutput().isNull() &&
                      !QMediaDevices::defaultAudioInput().isNull(),
                  "no sound server reachable");
    SpeechEngine::setInstance(SpeechEngine::create(QStringLiteral("espeak")));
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

QV_TEST_MAIN(TstRealSound)
#include "tst_realsound.moc"
