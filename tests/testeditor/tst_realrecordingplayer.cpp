// The test editor's player for a word's recording, played through the sound server and recorded
// back from its sink: a loud take is raised only as far as it goes without clipping, the whole
// take or a selection of it.
#include "editorkit.h"
#include "platform/sound.h"
#include "platform/soundfile.h"
#include "shell/datafolders.h"
#include "shell/resources.h"
#include "testeditor/autofillwindow.h"
#include "testeditor/thread4.h"
#include "sinkcapture.h"
#include "speech/recordedword.h"
#include "testeditor/recordingedit.h"
#include "testeditor/recordingplayer.h"

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QPushButton>
#include <QSignalSpy>
#include <cmath>

namespace
{
constexpr int kRate = 44100;

// A second of quiet 440 Hz, then a second at amplitude (share of full scale).
SoundData take(double amplitude)
{
    SoundData d;
    d.sampleRate = kRate;
    d.channels = 1;
    d.samples.resize(2 * kRate);
    for (qsizetype i = 0; i < d.samples.size(); ++i) {
        const double a = i < kRate ? 0.1 : amplitude;
        d.samples[i] = qint16(std::lround(a * 32767 * std::sin(2 * M_PI * 440 * double(i) / kRate)));
    }
    return d;
}
} // namespace

class RealRecordingPlayerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QV_NEED_SOUND(!QMediaDevices::defaultAudioOutput().isNull(), "no sound server reachable");
    }

    void loudTakeUnclipped_data()
    {
        QTest::addColumn<double>("amplitude");
        QTest::addColumn<bool>("selection"); // only the loud second plays
        QTest::addColumn<double>("heardPeak");
        QTest::newRow("whole take at 0.65") << 0.65 << false << 1.0;
        QTest::newRow("loud second selected") << 0.65 << true << 1.0;
        QTest::newRow("quiet take, the whole raise") << 0.15 << false << 0.375;
    }
    void loudTakeUnclipped()
    {
        QFETCH(double, amplitude);
        QFETCH(bool, selection);
        QFETCH(double, heardPeak);
        const QString path = TestEnv::home() + QStringLiteral("/take.wav");
        QVERIFY(SoundFile::writeWav(path, take(amplitude)));
        std::shared_ptr<EditableSound> sound = EditableSound::open(path);
        QVERIFY(sound);
        RecordingPlayer player;
        player.setGain(RecordedWord::PlaybackGain);
        player.setMovie(sound);
        player.setPlaySelection(selection);
        if (selection) {
            player.setSelStart(1.0);
            player.setSelLength(1.0);
        }

        // The server plays late on a busy machine: the window runs from a quiet spell (the last
        // row's take may still be playing out) to a quiet spell after this take is heard.
        SinkCapture::Recorder rec(kRate);
        QV_NEED_SOUND(rec.start(), "the sink cannot be recorded");
        QVERIFY(rec.waitQuiet(200, 1500, 10000));
        const qsizetype from = rec.size();
        player.play();
        QVERIFY(player.isPlaying());
        QVERIFY(TestEnv::waitFor([&] { return !player.isPlaying(); }, 10000));
        QVERIFY2(TestEnv::waitFor([&] { return rec.peakSince(from) >= 1500; }, 10000), "the take was not heard");
        QVERIFY(rec.waitQuiet(300, 1500, 10000));
        const SinkCapture::Level heard = SinkCapture::level(rec.stop().mid(from));
        const QString seen = SinkCapture::describe(heard);
        qInfo("%s", qPrintable(seen));
        QVERIFY2(std::abs(heard.peak - heardPeak) < 0.03, qPrintable(seen));
        QVERIFY2(heard.flatTop == 0, qPrintable(seen));
        QVERIFY2(heard.atFull < kRate / 200, qPrintable(seen));
    }

    // Auto-fill ends with a sound played on the editor's thread; the same sound heard out just
    // before keeps its sink open, and the thread retires it. No event loop may run on the thread
    // for that (a debug build ends the process if one does).
    void autoFillSoundWhileTheLastSinkDrains()
    {
        const QString tests = DataFolders::supportFolderPath() + QStringLiteral("/Tests");
        QDir().mkpath(tests);
        QFile master(tests + QStringLiteral("/Everything"));
        QVERIFY(master.open(QIODevice::WriteOnly));
        master.write(QStringLiteral("dog%1Woof.\r").arg(EditorKit::S17).toUtf8());
        master.close();
        TestEditor *editor = EditorKit::openOn({"cat", "dog"});

        Sound *found = Resources::GotLetterSnd();
        QVERIFY(found && !found->isNull());
        found->Play();
        QVERIFY2(TestEnv::waitFor([found] { return !found->IsPlaying() && found->isDraining(); }, 5000),
                 "the sound's sink was not kept open after its end");

        QSignalSpy played(found, &Sound::started);
        editor->AutoFillButton->click();
        QVERIFY(TestEnv::waitFor([editor] { return !editor->Threadet->isRunning(); }));
        QCOMPARE(Module1::Saying.value(2), QStringLiteral("Woof."));
        QCOMPARE(played.size(), 1);
        QVERIFY(TestEnv::waitFor([found] { return !found->IsPlaying(); }, 5000));
        if (AutoFillWindow::exists())
            AutoFillWindow::shared()->PushButton1->click();
        QVERIFY(EditorKit::closeQuietly());
    }
};

QV_TEST_MAIN(RealRecordingPlayerTest)
#include "tst_realrecordingplayer.moc"
