// Real speech: espeak-ng through the sound server, recorded back from the default input
// (the test script makes that the monitor of the sink the program plays to).
#include "platform/speechengine.h"
#include "shell/module1.h"
#include "speech/speechchannel.h"
#include "testenv.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <cmath>

namespace
{
class Recorder
{
public:
    bool start()
    {
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (device.isNull())
            return false;
        QAudioFormat format;
        format.setSampleRate(22050);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(format))
            return false;
        m_source = std::make_unique<QAudioSource>(device, format);
        m_io = m_source->start();
        if (!m_io)
            return false;
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_data += m_io->readAll(); });
        m_timer.start();
        return true;
    }
    void stop()
    {
        m_timer.stop();
        if (m_io)
            m_data += m_io->readAll();
        if (m_source)
            m_source->stop();
        m_source.reset();
        m_io = nullptr;
    }
    // Root mean square of the samples from byte offset on, 0..1.
    double rms(qsizetype from = 0) const
    {
        const auto *s = reinterpret_cast<const qint16 *>(m_data.constData());
        const qsizetype n = m_data.size() / 2;
        double sum = 0;
        qsizetype count = 0;
        for (qsizetype i = from / 2; i < n; ++i, ++count)
            sum += double(s[i]) * s[i];
        return count ? std::sqrt(sum / count) / 32768.0 : 0.0;
    }
    qsizetype size() const { return m_data.size(); }
    void poll() { m_data += m_io ? m_io->readAll() : QByteArray(); }

private:
    std::unique_ptr<QAudioSource> m_source;
    QIODevice *m_io = nullptr;
    QTimer m_timer;
    QByteArray m_data;
};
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
        QVERIFY2(rec.start(), "the default input cannot be recorded");
        QTest::qWait(400); // let the capture stream start
        rec.poll();
        const double before = rec.rms();
        const qsizetype speechStart = rec.size();

        QElapsedTimer t;
        t.start();
        sc.Say("Hello. Please spell the word garden.");
        QCOMPARE(sc.NumSpeaking(), 1);
        while (sc.NumSpeaking() != 0 && t.elapsed() < 20000)
            QTest::qWait(5);
        const qint64 busy = t.elapsed();
        QTest::qWait(300);
        rec.stop();

        auto *engine = qobject_cast<EspeakSpeechEngine *>(sc.engine());
        QVERIFY(engine);
        const qint64 length = engine->lastDurationMs();
        const double during = rec.rms(speechStart);
        qInfo("sentence of %lld ms busy for %lld ms; level %.4f before, %.4f while speaking", length, busy,
              before, during);
        QVERIFY(length > 1000);
        QVERIFY2(busy >= length - 20 && busy < length + 3000, qPrintable(QString::number(busy)));
        // The level before is only reported: tests that run alongside may play into the same sink.
        QVERIFY2(during > 0.01, qPrintable(QString::number(during)));
    }

    void cutOffEndsBusyAtOnce()
    {
        SpeechChannel sc;
        sc.Say("This sentence is long enough to be cut off well before its end, surely.");
        QTest::qWait(200);
        QCOMPARE(sc.NumSpeaking(), 1);
        sc.Say(QString());
        QCOMPARE(sc.NumSpeaking(), 0);
        sc.Say("Another long sentence that the stop command is going to end right away.");
        QTest::qWait(100);
        sc.Stop();
        QCOMPARE(sc.NumSpeaking(), 0);
    }

    // The process ends with a sentence still being spoken: the engine and its sound stream
    // are released with the application object, without a crash.
    void exitWhileSpeaking()
    {
        SpeechChannel sc;
        sc.Say("This sentence is still being spoken when the program ends.");
        QTest::qWait(100);
        QCOMPARE(sc.NumSpeaking(), 1);
    }
};

QV_TEST_MAIN(TestRealSpeech)
#include "tst_realspeech.moc"
