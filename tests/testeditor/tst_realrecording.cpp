// Recording a word for real: the editor records the default input (the test script's server
// records there what its sink plays) while the program plays a known tone; the level meter
// moves, and the take, trimmed by Select Inside and Crop Selection, is saved as the word's
// 16-bit PCM WAV file holding the tone.
#include <QPushButton>
#include <cmath>
#include <sndfile.h>

#include "editorkit.h"
#include "platform/audioinput.h"
#include "platform/audiooutput.h"
#include "testeditor/recordingplayer.h"

using namespace Module1;

namespace
{
constexpr int kToneHz = 440;

QByteArray sine(double seconds, int rate)
{
    const int n = int(seconds * rate);
    QByteArray pcm(n * 2, 0);
    auto *s = reinterpret_cast<qint16 *>(pcm.data());
    for (int i = 0; i < n; ++i)
        s[i] = qint16(16000 * std::sin(2 * M_PI * kToneHz * i / rate));
    return pcm;
}
} // namespace

class RealRecordingTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QV_NEED_SOUND(AudioInput::hasDevice(),
                      "No sound input: the real recording needs the test script's sound server.");
        QDir().mkpath(QVPrefsFolder());
    }

    void recordsTrimsAndSavesTheWord()
    {
        TestEditor *e = EditorKit::openOn({"tone"});
        QVERIFY(!e->findChild<QMessageBox *>(QStringLiteral("NoDeviceMessage")));
        QCOMPARE(e->DestinationFile, RecordedWord::recordingPath("tone"));
        QVERIFY(e->RecordButton->isEnabled());

        e->RecordButton->click();
        QVERIFY(e->Recording);
        QTest::qWait(500);
        AudioOutput out;
        int widest = 0;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] { widest = std::max(widest, e->Canvas1->width()); });
        watch.start(10);
        out.play(sine(2.0, 44100), 44100, 1);
        QVERIFY(out.isPlaying());
        QVERIFY(TestEnv::waitFor([&] { return !out.isPlaying(); }, 10000));
        QTest::qWait(500);
        watch.stop();
        e->RecordButton->click();
        QVERIFY(!e->Recording);
        QVERIFY2(widest > 20, qPrintable(QString("meter peak %1").arg(widest)));
        QCOMPARE(e->Canvas1->width(), 0);

        QVERIFY(e->TempMovie);
        const double take = e->TempMovie->duration();
        QVERIFY2(take > 2.5 && take < 6.0, qPrintable(QString::number(take)));
        QCOMPARE(e->TimeLabel->text(), RecordingEdit::timeText(take));
        QVERIFY(e->FileSizeLabel->text().endsWith("K unflattened"));
        QCOMPARE(e->SampleRateLabel->text(), QStringLiteral("44100 Hz"));
        QVERIFY(e->SaveButton->isEnabled());

        e->TrimEdgesButton->click();
        e->TrimButton->click();
        e->SaveButton->click();

        const QString path = RecordedWord::recordingPath("tone");
        SF_INFO info{};
        SNDFILE *file = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
        QVERIFY(file);
        sf_close(file);
        QCOMPARE(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        QCOMPARE(info.channels, 1);
        QCOMPARE(info.samplerate, 44100);
        SoundData saved;
        QVERIFY(SoundFile::read(path, &saved));
        QVERIFY(qAbs(saved.durationSeconds() - (take - 0.5)) < 0.01);

        // The tone is in it: loud, and at its pitch.
        const auto loud = [](qint16 v) { return std::abs(int(v)) > 2000; };
        const auto first = std::find_if(saved.samples.cbegin(), saved.samples.cend(), loud);
        const auto last = std::find_if(saved.samples.crbegin(), saved.samples.crend(), loud);
        QVERIFY(first != saved.samples.cend());
        const qsizetype from = first - saved.samples.cbegin();
        const qsizetype to = saved.samples.crend() - last;
        QVERIFY2(to - from > 44100, "less than a second of tone");
        double sum = 0;
        int crossings = 0;
        for (qsizetype i = from; i < to; ++i) {
            sum += double(saved.samples[i]) * saved.samples[i];
            if (i > from && (saved.samples[i - 1] < 0) != (saved.samples[i] < 0))
                ++crossings;
        }
        const double rms = std::sqrt(sum / double(to - from)) / 32768.0;
        const double hz = crossings / 2.0 / (double(to - from) / 44100.0);
        QVERIFY2(rms > 0.1, qPrintable(QString("rms %1").arg(rms)));
        QVERIFY2(std::abs(hz - kToneHz) < 30, qPrintable(QString("pitch %1").arg(hz)));
        QVERIFY(e->EditButton->isEnabled());
        QVERIFY(e->FileSizeLabel->text().endsWith("K flattened"));
        QVERIFY(EditorKit::closeQuietly());
    }
};

QV_TEST_MAIN(RealRecordingTest)
#include "tst_realrecording.moc"
