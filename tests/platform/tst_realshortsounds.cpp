// Short sounds played one after another on a busy machine, recorded from the sound server's sink:
// every one is heard, and heard whole.
#include "platform/audiooutput.h"
#include "platform/sound.h"
#include "platform/soundfile.h"
#include "referenceplay.h"
#include "shell/resourcefolder.h"
#include "shell/resources.h"
#include "sinkcapture.h"
#include "testenv.h"

#include <QAudioDevice>
#include <QDeadlineTimer>
#include <QFile>
#include <QMediaDevices>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>
#include <atomic>
#include <cmath>
#include <utility>

using namespace SinkCapture;

namespace
{
constexpr int kRate = 22050;

QVector<qint16> toneSamples(int ms)
{
    QVector<qint16> s(kRate * ms / 1000);
    for (qsizetype i = 0; i < s.size(); ++i)
        s[i] = qint16(9000 * std::sin(double(i) * 2 * M_PI * 660 / kRate));
    return s;
}

QString writeTone(int ms)
{
    SoundData d;
    d.sampleRate = kRate;
    d.channels = 1;
    d.samples = toneSamples(ms);
    const QString path = TestEnv::home() + QStringLiteral("/tone-%1.wav").arg(ms);
    return SoundFile::writeWav(path, d) ? path : QString();
}

// The sounds a drill plays to a pupil's keys: the back-space click, and short tones.
enum class Source { Output, Sound, Backspace };

using SoundFn = Sound *(*)();

// Holds the thread that feeds the sink for stallMs when the audio output first hands the server a
// block that is not silent, as a busy machine may hold it while the sink must be fed.
std::atomic<int> stallMs{0};
void stallTheFeed()
{
    QThread::msleep(stallMs.load());
}

// Keeps the recording beside the test's build for a listen.
void keepRecording(const QVector<qint16> &recorded, const QString &tag)
{
    SinkCapture::keepRecording(recorded, kRate, QStringLiteral("realshortsounds-") + tag);
}
} // namespace

Q_DECLARE_METATYPE(Source)
Q_DECLARE_METATYPE(SoundFn)

class TestRealShortSounds : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QV_NEED_SOUND(!QMediaDevices::defaultAudioOutput().isNull(), "no sound server reachable");
        Resources::initBuiltIn();
    }

    // When a sound ends by the sink's count, its stream is still the server's to play out: it
    // goes once the server has played it out, or with a stop, never at the end itself nor with
    // the next sound. The sink is held meanwhile, so that the server has played none of it when
    // the sink's count (which runs on by the clock) reports the end, however late the test looks.
    void streamOutlivesTheSound_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("next sound") << "next";
        QTest::newRow("next sound before the end is polled") << "next unpolled";
        QTest::newRow("stop") << "stop";
        QTest::newRow("played out") << "played";
    }
    void streamOutlivesTheSound()
    {
        QFETCH(QString, then);
        const int before = serverStreams();
        QV_NEED_SOUND(before >= 0, "pactl cannot ask the sound server");
        const QVector<qint16> tone = toneSamples(40);
        const QByteArray pcm(reinterpret_cast<const char *>(tone.constData()), tone.size() * 2);
        HeldSink hold;
        QVERIFY2(hold.held(), "the sink cannot be held");
        AudioOutput output;
        QSignalSpy finished(&output, &AudioOutput::finished);
        output.play(pcm, kRate, 1);
        if (then == QLatin1String("next unpolled")) {
            // Ended by the sink's count with no event run since: the output's own poll has not
            // seen the end when the next sound comes.
            QDeadlineTimer hang(TestEnv::WindowWaitMs);
            while (output.isPlaying() && !hang.hasExpired())
                QThread::msleep(5);
            QVERIFY(!output.isPlaying());
            QCOMPARE(finished.size(), 0);
        } else {
            QVERIFY(TestEnv::waitFor([&] { return finished.size() == 1; }));
            QVERIFY(!output.isPlaying());
            QVERIFY(output.isDraining());
            QCOMPARE(serverStreams(), before + 1);
        }
        if (then.startsWith(QLatin1String("next"))) {
            output.play(pcm, kRate, 1); // the first has ended: it is not cut off
            QCOMPARE(finished.size(), 1);
            QVERIFY(output.isDraining());
            QVERIFY(TestEnv::waitFor([&] { return finished.size() == 2; }));
            QCOMPARE(serverStreams(), before + 2);
            hold.release();
        } else if (then == QLatin1String("stop")) {
            output.stop();
            QCOMPARE(finished.size(), 1);
        } else {
            hold.release();
        }
        QVERIFY2(TestEnv::waitFor([&] { return serverStreams() == before; }),
                 qPrintable(QString::number(serverStreams())));
        QVERIFY(!output.isDraining());
    }

    void everyBurstHeardWhole_data()
    {
        QTest::addColumn<Source>("source");
        QTest::addColumn<int>("toneMs");
        QTest::newRow("25 ms tone, audio output") << Source::Output << 25;
        QTest::newRow("60 ms tone, audio output") << Source::Output << 60;
        QTest::newRow("40 ms tone, sound file") << Source::Sound << 40;
        QTest::newRow("back-space click") << Source::Backspace << 0;
    }
    void everyBurstHeardWhole()
    {
        QFETCH(Source, source);
        QFETCH(int, toneMs);

        // What is played, as samples at the recording's rate, and how to play it.
        QVector<qint16> played;
        AudioOutput output;
        Sound file;
        std::function<void()> play;
        std::function<bool()> playing;
        if (source == Source::Output) {
            played = toneSamples(toneMs);
            const QByteArray pcm(reinterpret_cast<const char *>(played.constData()), played.size() * 2);
            play = [&output, pcm] { output.play(pcm, kRate, 1); };
            playing = [&output] { return output.isPlaying(); };
        } else {
            // libsndfile reads real files: the shipped click is copied out.
            const QString path = source == Source::Sound ? writeTone(toneMs)
                                                         : TestEnv::home() + QStringLiteral("/BSSound.aiff");
            if (source == Source::Backspace)
                QVERIFY(QFile::copy(QStringLiteral(":/res/BSSound.aiff"), path));
            SoundData data;
            QVERIFY2(SoundFile::read(path, &data), qPrintable(path));
            QCOMPARE(data.sampleRate, kRate);
            QCOMPARE(data.channels, 1);
            played = data.samples;
            QVERIFY(file.load(path));
            play = [&file] { file.Play(); };
            playing = [&file] { return file.IsPlaying(); };
        }
        const int threshold = peak(played) / 8;
        const qsizetype mergeGap = kRate / 40; // 25 ms
        const QVector<Burst> own = bursts(played, threshold, mergeGap);
        QCOMPARE(own.size(), 1);
        const qsizetype wanted = own.first().length();

        Recorder rec;
        QV_NEED_SOUND(rec.start(), "the sink's monitor cannot be recorded");
        {
            BusyCores busy;
            QVERIFY(busy.count() > 0);
            QVERIFY(rec.waitQuiet(300, threshold, TestEnv::WindowWaitMs));
            qsizetype lastFrom = 0;
            for (int i = 0; i < 20; ++i) {
                lastFrom = rec.size();
                play();
                QVERIFY(playing());
                QTest::qWait(500);
                // A sound still playing is cut off by the next one: on a machine too busy to have
                // started it by now, the next waits for its end.
                QVERIFY(TestEnv::waitFor([&] { return !playing(); }));
            }
            QVERIFY(TestEnv::waitFor([&] { return !playing(); }));
            // The server plays, and the recorder hears, late on a busy machine: the recording goes
            // on until every sound has been heard, the last one after it was played, and then the
            // quiet after it. One never heard is told below.
            TestEnv::waitFor([&] {
                return rec.peakSince(lastFrom) >= threshold && bursts(rec.samples(), threshold, mergeGap).size() >= 20;
            });
            QVERIFY(rec.waitQuiet(200, threshold, TestEnv::WindowWaitMs, lastFrom));
        }
        const QVector<qint16> recorded = rec.stop();
        const QVector<Burst> heard = bursts(recorded, threshold, mergeGap);

        // Each burst as length@onset (ms from the recording's start) and its pitch by zero
        // crossings: a sound of the program's own keeps the pitch of what was played.
        QStringList lengths;
        int whole = 0;
        for (const Burst &b : heard) {
            int crossings = 0;
            for (qsizetype i = b.from + 1; i < b.to; ++i)
                crossings += (recorded[i - 1] < 0) != (recorded[i] < 0) ? 1 : 0;
            lengths << QStringLiteral("%1@%2~%3Hz")
                           .arg(b.length() * 1000 / kRate)
                           .arg(b.from * 1000 / kRate)
                           .arg(qint64(crossings) * kRate / 2 / std::max<qsizetype>(b.length(), 1));
            // Resampling on the way through the server may blur an edge by a sample or two.
            if (b.length() >= wanted - kRate / 1000)
                ++whole;
        }
        const QString seen = QStringLiteral("%1 bursts of %2 heard (length@onset ms~pitch: %3), %4 whole; each is %5 ms")
                                 .arg(heard.size())
                                 .arg(20)
                                 .arg(lengths.join(QLatin1Char(' ')))
                                 .arg(whole)
                                 .arg(wanted * 1000 / kRate);
        qInfo("%s", qPrintable(seen));
        if (heard.size() != 20 || whole != heard.size())
            keepRecording(recorded, QString::fromLatin1(QTest::currentDataTag()));
        // Each sound heard once and to its end: none lost, none cut short, none heard twice.
        QVERIFY2(heard.size() == 20, qPrintable(seen));
        QVERIFY2(whole == 20, qPrintable(seen));
    }

    // A sound whose feed stalls after the server has started to play it: a recording with a second
    // of quiet before the word, and the GUI thread held longer than what the server holds, just
    // as the word is handed over. The server then waits for a full buffer again, and a rest
    // shorter than that was never heard. Every sound of the length is heard whole, only later.
    void wholeThroughAStalledFeed_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("quietMs");
        QTest::addColumn<int>("holdMs");
        QTest::newRow("wrong letter after 1 s of quiet, 1.5 s held") << "NotLetterSnd.aiff" << 1000 << 1500;
        QTest::newRow("right letter after 1.5 s of quiet, 2 s held") << "GotLetterSnd.aiff" << 1500 << 2000;
    }
    void wholeThroughAStalledFeed()
    {
        QFETCH(QString, file);
        QFETCH(int, quietMs);
        QFETCH(int, holdMs);
        const QString path = TestEnv::home() + QLatin1Char('/') + file;
        QFile::remove(path);
        QVERIFY(QFile::copy(QStringLiteral(":/res/") + file, path));
        SoundData word;
        QVERIFY2(SoundFile::read(path, &word), qPrintable(path));
        QCOMPARE(word.sampleRate, kRate);
        QCOMPARE(word.channels, 1);
        const QVector<qint16> own = QVector<qint16>(kRate * quietMs / 1000, 0) + word.samples;
        const QByteArray pcm(reinterpret_cast<const char *>(own.constData()), own.size() * 2);
        const int loud = peak(own) / 8;

        Recorder rec;
        QV_NEED_SOUND(rec.start(), "the sink's monitor cannot be recorded");
        AudioOutput output;
        stallMs = holdMs;
        AudioOutput::setFirstSoundProbe(stallTheFeed);
        const auto unset = qScopeGuard([] { AudioOutput::setFirstSoundProbe(nullptr); });
        QVector<qsizetype> starts;
        for (int i = 0; i < 2; ++i) {
            QVERIFY(rec.waitQuiet(300, loud, 10000));
            starts << rec.size();
            output.play(pcm, kRate, 1);
            QVERIFY(TestEnv::waitFor([&] { return !output.isPlaying(); }, 15000));
            TestEnv::waitFor([&] { return rec.peakSince(starts.last()) >= loud; });
        }
        QVERIFY(rec.waitQuiet(500, loud, 10000));
        const QVector<qint16> recorded = rec.stop();
        QStringList seen;
        int whole = 0;
        for (int i = 0; i < 2; ++i) {
            const qsizetype to = i + 1 < starts.size() ? starts[i + 1] : recorded.size();
            const Whole w = wholeness(own, recorded.mid(starts[i], to - starts[i]), kRate);
            seen << QStringLiteral("%1: %2").arg(i + 1).arg(w.describe());
            whole += w.whole() ? 1 : 0;
        }
        if (whole != 2)
            keepRecording(recorded, QString::fromLatin1(QTest::currentDataTag()));
        const QString report = QStringLiteral("%1 of 2 heard whole:\n  %2").arg(whole).arg(seen.join(QStringLiteral("\n  ")));
        qInfo("%s", qPrintable(report));
        QVERIFY2(whole == 2, qPrintable(report));
    }

    // The program's short sounds, each played on its own on a busy machine as a game or a drill
    // plays it, are heard from their first sample to their last, and only once: the recording
    // of the sink is compared with the sound's own samples at its head, its tail and between.
    void effectsHeardWhole_data()
    {
        QTest::addColumn<SoundFn>("accessor");
        QTest::addColumn<QString>("file");
        QTest::newRow("wrong letter") << SoundFn(Resources::NotLetterSnd) << "NotLetterSnd.aiff";
        QTest::newRow("right letter") << SoundFn(Resources::GotLetterSnd) << "GotLetterSnd.aiff";
        QTest::newRow("back-space") << SoundFn(Resources::BSSound) << "BSSound.aiff";
        QTest::newRow("cheer") << SoundFn(Resources::Cheer3) << "Cheer3.wav";
        QTest::newRow("fanfare") << SoundFn(Resources::Fanfare2) << "Fanfare2.aif";
    }
    void effectsHeardWhole()
    {
        QFETCH(SoundFn, accessor);
        QFETCH(QString, file);
        constexpr int kPlays = 7;
        const QString path = TestEnv::home() + QLatin1Char('/') + file;
        QFile::remove(path);
        QVERIFY(QFile::copy(QStringLiteral(":/res/") + file, path));
        SoundData own;
        QVERIFY2(SoundFile::read(path, &own), qPrintable(path));
        QCOMPARE(own.sampleRate, kRate);
        QCOMPARE(own.channels, 1);
        const int loud = peak(own.samples) / 8;
        Sound *sound = accessor();
        QVERIFY(sound && !sound->isNull());
        ReferencePlay::OtherPlayer other;
        QString why;
        QV_NEED_SOUND(other.prepare(own.samples, kRate, &why), qPrintable(why));

        Recorder rec;
        QV_NEED_SOUND(rec.start(), "the sink's monitor cannot be recorded");
        QVector<qsizetype> starts;
        {
            BusyCores busy;
            QVERIFY(busy.count() > 0);
            for (int i = 0; i < kPlays; ++i) {
                // Each on its own: the server may play late, and the next sound cuts the last.
                QVERIFY(rec.waitQuiet(300, loud, 10000));
                starts << rec.size();
                sound->Play();
                QVERIFY(sound->IsPlaying());
                QVERIFY(TestEnv::waitFor([&] { return !sound->IsPlaying(); }, 15000));
                // One never heard is seen below.
                TestEnv::waitFor([&] { return rec.peakSince(starts.last()) >= loud; });
            }
            // The same sound once by another player, on the same load, recorded the same way.
            QVERIFY(rec.waitQuiet(300, loud, 10000));
            starts << rec.size();
            QV_NEED_SOUND(other.play(&why), qPrintable(why));
            TestEnv::waitFor([&] { return rec.peakSince(starts.last()) >= loud; });
            QVERIFY(rec.waitQuiet(300, loud, 10000));
        }
        const QVector<qint16> recorded = rec.stop();
        QStringList seen;
        int whole = 0;
        for (int i = 0; i < kPlays; ++i) {
            const Whole w = wholeness(own.samples, recorded.mid(starts[i], starts[i + 1] - starts[i]), kRate);
            seen << QStringLiteral("%1: %2").arg(i + 1).arg(w.describe());
            whole += w.whole() ? 1 : 0;
        }
        const Whole reference = wholeness(own.samples, recorded.mid(starts[kPlays]), kRate);
        const QString report = QStringLiteral("%1 of %2 heard whole, once:\n  %3\n  by paplay: %4")
                                   .arg(whole)
                                   .arg(kPlays)
                                   .arg(seen.join(QStringLiteral("\n  ")))
                                   .arg(reference.describe());
        qInfo("%s", qPrintable(report));
        if (whole != kPlays)
            keepRecording(recorded, QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY2(whole == kPlays, qPrintable(report + QStringLiteral("\n") + ReferencePlay::verdict(reference)));
    }
};

QV_TEST_MAIN(TestRealShortSounds)
#include "tst_realshortsounds.moc"
