// The hangman commentary's sounds played through the sound server, on the commentary's own
// thread, while the sink of the sound before is still open: no event loop runs on that thread
// (a debug build ends the process if one does).
#include <QtTest>

#include <QAudioDevice>
#include <QMediaDevices>

#include "hangman/thread3.h"
#include "platform/sound.h"
#include "platform/soundfile.h"
#include "referenceplay.h"
#include "shell/module1.h"
#include "shell/resources.h"
#include "sinkcapture.h"
#include "testenv.h"

class TestRealHangmanSound : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void wrongLetterWhileTheLastSinkDrains_data()
    {
        QTest::addColumn<int>("stat");
        QTest::newRow("wrong letter") << 4;
        QTest::newRow("game lost") << 1;
    }
    void wrongLetterWhileTheLastSinkDrains()
    {
        QFETCH(int, stat);
        QV_NEED_SOUND(!QMediaDevices::defaultAudioOutput().isNull(), "no sound server reachable");
        Sound *buzz = Resources::NotLetterSnd();
        QVERIFY(buzz && !buzz->isNull());
        // Heard out on the main stack: its sink stays open a while.
        buzz->Play();
        QVERIFY(buzz->IsPlaying());
        QVERIFY2(TestEnv::waitFor([buzz] { return !buzz->IsPlaying() && buzz->isDraining(); }, 5000),
                 "the sound's sink was not kept open after its end");

        Module1::InPlay = true;
        Module1::stat = stat;
        Module1::theguess = QStringLiteral("q");
        Thread3 commentary(nullptr); // a wrong letter and a lost game's start need no window
        commentary.Run(); // plays the same sound again, on the thread's fiber
        QVERIFY(buzz->IsPlaying());
        QVERIFY(TestEnv::waitFor([&] { return !commentary.isRunning(); }, 10000));
        QVERIFY(!buzz->IsPlaying());
        Module1::InPlay = false;
    }

    // A wrong letter's sound, played by the commentary on a busy machine, is heard from its first
    // sample to its last, once, every time: the sink's recording against the sound's own samples.
    void wrongLetterHeardWhole()
    {
        using namespace SinkCapture;
        QV_NEED_SOUND(!QMediaDevices::defaultAudioOutput().isNull(), "no sound server reachable");
        const QString path = TestEnv::home() + QStringLiteral("/NotLetterSnd.aiff");
        QFile::remove(path);
        QVERIFY(QFile::copy(QStringLiteral(":/res/NotLetterSnd.aiff"), path));
        SoundData own;
        QVERIFY(SoundFile::read(path, &own));
        QCOMPARE(own.sampleRate, 22050);
        QCOMPARE(own.channels, 1);
        const int loud = peak(own.samples) / 8;
        ReferencePlay::OtherPlayer other;
        QString why;
        QV_NEED_SOUND(other.prepare(own.samples, 22050, &why), qPrintable(why));

        Recorder rec;
        QV_NEED_SOUND(rec.start(), "the sink's monitor cannot be recorded");
        constexpr int kPlays = 7;
        QVector<qsizetype> starts;
        {
            BusyCores busy;
            QVERIFY(busy.count() > 0);
            for (int i = 0; i < kPlays; ++i) {
                QVERIFY(rec.waitQuiet(300, loud, 10000));
                starts << rec.size();
                Module1::InPlay = true;
                Module1::stat = 4;
                Module1::theguess = QStringLiteral("q");
                Thread3 commentary(nullptr);
                commentary.Run();
                QVERIFY(TestEnv::waitFor([&] { return !commentary.isRunning(); }, 10000));
                TestEnv::waitFor([&] { return rec.peakSince(starts.last()) >= loud; }, 5000);
            }
            Module1::InPlay = false;
            // The same sound once by another player, on the same load, recorded the same way.
            QVERIFY(rec.waitQuiet(300, loud, 10000));
            starts << rec.size();
            QV_NEED_SOUND(other.play(&why), qPrintable(why));
            TestEnv::waitFor([&] { return rec.peakSince(starts.last()) >= loud; }, 5000);
            QVERIFY(rec.waitQuiet(300, loud, 10000));
        }
        const QVector<qint16> recorded = rec.stop();
        QStringList seen;
        int whole = 0;
        for (int i = 0; i < kPlays; ++i) {
            const Whole w = wholeness(own.samples, recorded.mid(starts[i], starts[i + 1] - starts[i]));
            seen << QStringLiteral("%1: %2").arg(i + 1).arg(w.describe());
            whole += w.whole() ? 1 : 0;
        }
        const Whole reference = wholeness(own.samples, recorded.mid(starts[kPlays]));
        const QString report = QStringLiteral("%1 of %2 heard whole, once:\n  %3\n  by paplay: %4")
                                   .arg(whole)
                                   .arg(kPlays)
                                   .arg(seen.join(QStringLiteral("\n  ")))
                                   .arg(reference.describe());
        qInfo("%s", qPrintable(report));
        QVERIFY2(whole == kPlays, qPrintable(report + QStringLiteral("\n") + ReferencePlay::verdict(reference)));
    }
};

QV_TEST_MAIN(TestRealHangmanSound)
#include "tst_realsound.moc"
