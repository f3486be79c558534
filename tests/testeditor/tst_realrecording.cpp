// Recording a word for real: the editor records the default input (the test script's server
// records there what its sink plays) while the program plays a known tone; the level meter
// moves, and the take, trimmed by Select Inside and Crop Selection, is saved as the word's
// 16-bit PCM WAV file holding the tone.
//
// A sound server's input can start delivering a while after a recording starts (a source
// resumed from idle lost 0.4 s on one server, a resumed remapped source up to a second on
// another): what was never delivered is not in the take. So the take is judged by what it holds,
// the whole tone and the quiet after it, not by the wall clock; the tone plays only once the take
// is seen growing, a second after Record at the earliest. How long a server takes to resume its
// source is its own affair; one that never delivers again fails the row and says so.
#include <QElapsedTimer>
#include <QProcess>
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

    // A row that fails half-way leaves its editor open; the next row starts from none.
    void cleanup() { QVERIFY(EditorKit::closeQuietly()); }

    void recordsTrimsAndSavesTheWord_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("source as the server leaves it") << "as is";
        QTest::newRow("source starting 0.6 s late") << "late";
    }
    void recordsTrimsAndSavesTheWord()
    {
        QFETCH(QString, source);
        QDir(QFileInfo(RecordedWord::recordingPath("tone")).path()).removeRecursively();
        const auto suspendSource = [](bool on) {
            return QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("suspend-source"),
                                                               QStringLiteral("@DEFAULT_SOURCE@"),
                                                               on ? QStringLiteral("1") : QStringLiteral("0")}) == 0;
        };
        const auto resumed = qScopeGuard([&] {
            if (source == "late")
                suspendSource(false);
        });

        TestEditor *e = EditorKit::openOn({"tone"});
        QVERIFY(!e->findChild<QMessageBox *>(QStringLiteral("NoDeviceMessage")));
        QCOMPARE(e->DestinationFile, RecordedWord::recordingPath("tone"));
        QVERIFY(e->RecordButton->isEnabled());

        e->RecordButton->click();
        QVERIFY(e->Recording);
        // The tone waits until the input delivers: the take grows by a tenth of a second.
        const auto delivering = [&](const QString &since) {
            const double from = e->q->takenSeconds();
            if (TestEnv::waitFor([&] { return e->q->takenSeconds() > from + 0.1; }, 10000))
                return QString();
            return QString("the sound server's source delivered nothing for 10 s %1 (the take stayed at %2 s)")
                .arg(since)
                .arg(e->q->takenSeconds());
        };
        if (source == "late") {
            // The recording runs, the source delivers nothing for a while.
            QV_NEED_SOUND(suspendSource(true), "the source cannot be suspended (pactl)");
            QTest::qWait(600);
            QVERIFY(suspendSource(false));
            const QString silent = delivering("after its resume");
            QVERIFY2(silent.isEmpty(), qPrintable(silent));
        } else {
            QTest::qWait(1000);
            const QString silent = delivering("after Record");
            QVERIFY2(silent.isEmpty(), qPrintable(silent));
        }
        AudioOutput out;
        int widest = 0;
        QElapsedTimer clock;
        clock.start();
        qint64 lastLoud = -1;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            widest = std::max(widest, e->Canvas1->width());
            if (e->Canvas1->width() > 20)
                lastLoud = clock.elapsed();
        });
        watch.start(10);
        out.play(sine(2.0, 44100), 44100, 1);
        QVERIFY(out.isPlaying());
        QVERIFY(TestEnv::waitFor([&] { return !out.isPlaying(); }, 10000));
        // A loaded server plays later than the sink reports: Stop once the meter has been quiet a while.
        QVERIFY2(TestEnv::waitFor([&] { return lastLoud >= 0 && clock.elapsed() - lastLoud > 600; }, 15000),
                 "the tone never reached the input");
        watch.stop();
        e->RecordButton->click();
        QVERIFY(!e->Recording);
        QVERIFY2(widest > 20, qPrintable(QString("meter peak %1").arg(widest)));
        QCOMPARE(e->Canvas1->width(), 0);

        QVERIFY(e->TempMovie);
        const double take = e->TempMovie->duration();
        // The whole tone is in the take, with the quiet recorded after it up to Stop.
        SoundData raw;
        QVERIFY(SoundFile::read(e->TempMovieFile, &raw));
        QCOMPARE(raw.sampleRate, 44100);
        const auto isLoud = [](qint16 v) { return std::abs(int(v)) > 2000; };
        const auto rawFirst = std::find_if(raw.samples.cbegin(), raw.samples.cend(), isLoud);
        const auto rawLast = std::find_if(raw.samples.crbegin(), raw.samples.crend(), isLoud);
        QVERIFY2(rawFirst != raw.samples.cend(), "no tone in the take");
        const double toneFrom = double(rawFirst - raw.samples.cbegin()) / 44100;
        const double toneTo = double(raw.samples.crend() - rawLast) / 44100;
        const QString seen = QString("take %1 s, tone from %2 s to %3 s").arg(take).arg(toneFrom).arg(toneTo);
        qInfo("%s", qPrintable(seen));
        // Whole and in one piece: a gap in what was played would stretch it.
        QVERIFY2(std::abs(toneTo - toneFrom - 2.0) < 0.05, qPrintable(seen));
        QVERIFY2(take - toneTo > 0.25, qPrintable(seen));
        QVERIFY2(take < 6.0, qPrintable(seen));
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
