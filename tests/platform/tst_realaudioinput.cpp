// Capture from the test script's sound server: a level meter that keeps reading while the
// take ends. Closing Qt's PulseAudio source runs events, so a meter tick can come in the
// middle of stop(); it must find the input closed, not a device being torn down.
#include <QTest>
#include <QTimer>

#include "platform/audioinput.h"
#include "testenv.h"

class RealAudioInputTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QV_NEED_SOUND(AudioInput::hasDevice(), "No sound input: capture needs the test script's sound server.");
    }

    void meterReadsThroughStop_data()
    {
        QTest::addColumn<int>("recordMs");
        QTest::newRow("short take") << 150;
        QTest::newRow("longer take") << 600;
    }

    void meterReadsThroughStop()
    {
        QFETCH(int, recordMs);
        AudioInput input;
        QVERIFY(input.start());
        QVERIFY(input.isRecording());
        // As the editor's meter: a reading at every turn of the event loop.
        int readings = 0, duringStop = 0;
        bool stopping = false;
        QTimer meter;
        meter.setInterval(0);
        QObject::connect(&meter, &QTimer::timeout, [&] {
            input.levelMeterValue();
            ++readings;
            duringStop += stopping ? 1 : 0;
        });
        meter.start();
        QTest::qWait(recordMs);
        stopping = true;
        const SoundData take = input.stop();
        stopping = false;
        meter.stop();
        QVERIFY(readings > 0);
        QVERIFY(!input.isRecording());
        QCOMPARE(take.channels, 1);
        QCOMPARE(take.sampleRate, 44100);
        // The keep-alive stream plays silence: the take has samples, about as long as asked.
        QVERIFY2(take.durationSeconds() > recordMs / 4000.0, qPrintable(QString::number(take.durationSeconds())));
        QCOMPARE(input.levelMeterValue(), 0);
        qInfo("take of %.3f s; meter readings: %d, of them during stop(): %d", take.durationSeconds(), readings,
              duringStop);
    }
};

QV_TEST_MAIN(RealAudioInputTest)
#include "tst_realaudioinput.moc"
