// The hangman commentary's sounds played through the sound server, on the commentary's own
// thread, while the sink of the sound before is still open: no event loop runs on that thread
// (a debug build ends the process if one does).
#include <QtTest>

#include <QAudioDevice>
#include <QMediaDevices>

#include "hangman/thread3.h"
#include "platform/sound.h"
#include "shell/module1.h"
#include "shell/resources.h"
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
};

QV_TEST_MAIN(TestRealHangmanSound)
#include "tst_realsound.moc"
