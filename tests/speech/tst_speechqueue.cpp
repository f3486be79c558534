#include "platform/coopthread.h"
#include "platform/sound.h"
#include "platform/speechengine.h"
#include "shell/module1.h"
#include "shell/resources.h"
#include "speech/speechchannel.h"
#include "speech/speechqueue.h"
#include "testenv.h"

#include <QElapsedTimer>
#include <functional>

namespace
{
// Counts sentences that started while another was still being spoken.
class CountingEngine : public SilentSpeechEngine
{
public:
    int cutOffs = 0;
    std::function<void()> duringSay; // what events run while a sentence starts
    void say(const QString &text, const SpeechSettings &settings) override
    {
        if (!text.isEmpty() && isBusy())
            ++cutOffs;
        if (duringSay)
            duringSay();
        SilentSpeechEngine::say(text, settings);
    }
};

// A thread body that waits for silence the way the drill and hangman threads do.
class WaitingThread : public CoopThread
{
public:
    int passes = 0;
    bool done = false;

protected:
    void Event_Run() override
    {
        while (Module1::StillSpeaking()) {
            ++passes;
            Module1::idleMoment(2);
        }
        done = true;
    }
};
} // namespace

class TestSpeechQueue : public QObject
{
    Q_OBJECT

    CountingEngine *engine = nullptr;
    QTimer owl; // lowers the flag once the service is silent, as the main window's owl does

private Q_SLOTS:
    void initTestCase()
    {
        owl.setInterval(100);
        connect(&owl, &QTimer::timeout, this, [this] {
            if (Module1::sc && Module1::sc->NumSpeaking() == 0)
                Module1::spk = false;
        });
    }

    void init()
    {
        engine = new CountingEngine;
        engine->setTimeScale(0.3);
        Module1::sc = new SpeechChannel(engine);
        Module1::SayQueue = QStringList(1);
        Module1::spk = false;
        Module1::test = false;
        Module1::congrats = false;
        owl.start();
    }

    void cleanup()
    {
        owl.stop();
        delete Module1::sc;
        Module1::sc = nullptr;
        delete engine;
        engine = nullptr;
        if (Sound *fanfare = Resources::Fanfare2())
            fanfare->Stop();
    }

    void oneSentencePerTickOnlyWhileSilent()
    {
        SpeechTimerClass timer;
        timer.stop(); // ticks by hand here
        Module1::SayQueue << "First."
                          << "Second.";
        timer.Event_Action();
        QCOMPARE(engine->transcript(), QStringList{"First."});
        QCOMPARE(Module1::SayQueue, (QStringList{"", "Second."}));
        QVERIFY(Module1::spk);

        // Still speaking: the tick waits and speaks nothing.
        QElapsedTimer t;
        t.start();
        timer.Event_Action();
        QVERIFY(t.elapsed() >= 200);
        QCOMPARE(engine->transcript(), QStringList{"First."});

        QVERIFY(TestEnv::waitFor([] { return !Module1::spk; }, 5000));
        timer.Event_Action();
        QCOMPARE(engine->transcript(), (QStringList{"First.", "Second."}));
        QCOMPARE(Module1::SayQueue, QStringList(1));
        QCOMPARE(engine->cutOffs, 0);
    }

    void timerWorksOffTheQueueInOrder()
    {
        SpeechTimerClass timer;
        QVERIFY(timer.isActive());
        QCOMPARE(timer.interval(), 500);
        QVERIFY(!timer.isSingleShot());
        const QStringList sentences{"Hello, pupil.", "Choose a test.", "Then press Start."};
        Module1::SayQueue.append(sentences);
        QVERIFY(TestEnv::waitFor([&] { return engine->transcript().size() == 3; }, 15000));
        QCOMPARE(engine->transcript(), sentences);
        QCOMPARE(engine->cutOffs, 0); // each waited for silence
        QCOMPARE(Module1::SayQueue, QStringList(1));
    }

    // Saying may run events (a sound output ending its stream), a drill started among them
    // empties the queue and may queue sentences of its own: the tick takes off only what it said.
    void queueChangedWhileSaying_data()
    {
        QTest::addColumn<QStringList>("queuedMeanwhile");
        QTest::newRow("emptied") << QStringList{};
        QTest::newRow("emptied and a new sentence") << QStringList{"Start now."};
    }
    void queueChangedWhileSaying()
    {
        QFETCH(QStringList, queuedMeanwhile);
        SpeechTimerClass timer;
        timer.stop();
        Module1::SayQueue << "Welcome."
                          << "Choose a test.";
        engine->duringSay = [&] {
            engine->duringSay = nullptr;
            Module1::SayQueue = QStringList(1) + queuedMeanwhile;
        };
        timer.Event_Action();
        QCOMPARE(engine->transcript(), QStringList{"Welcome."});
        QCOMPARE(Module1::SayQueue, QStringList(1) + queuedMeanwhile);
    }

    void discardedDuringDrill()
    {
        SpeechTimerClass timer;
        timer.stop();
        Module1::test = true;
        Module1::SayQueue << "One."
                          << "Two.";
        Module1::sc->Say("Spell garden.");
        // Not while speaking: the queue is kept until the service is silent.
        timer.Event_Action();
        QCOMPARE(ubound(Module1::SayQueue), 2);
        QVERIFY(TestEnv::waitFor([] { return !Module1::spk; }, 5000));
        timer.Event_Action();
        QCOMPARE(Module1::SayQueue, QStringList(1));
        QCOMPARE(engine->transcript(), QStringList{"Spell garden."});
        // Not spoken after the drill either.
        Module1::test = false;
        timer.Event_Action();
        QCOMPARE(engine->transcript(), QStringList{"Spell garden."});
    }

    void emptyQueueIsNeverTouched()
    {
        SpeechTimerClass timer;
        timer.stop();
        Module1::spk = true;
        owl.stop();
        QElapsedTimer t;
        t.start();
        timer.Event_Action();
        QVERIFY(t.elapsed() < 150); // StillSpeaking was not asked
        QVERIFY(Module1::spk);
        QCOMPARE(Module1::SayQueue, QStringList(1));
    }

    void fanfareBeforeTheSentences()
    {
        SpeechTimerClass timer;
        timer.stop();
        Module1::congrats = true;
        // An empty queue leaves the flag set.
        timer.Event_Action();
        QVERIFY(Module1::congrats);

        Module1::SayQueue << "Congratulations!";
        timer.Event_Action();
        QVERIFY(!Module1::congrats);
        QVERIFY(engine->transcript().isEmpty());
        QCOMPARE(ubound(Module1::SayQueue), 1);

        Sound *fanfare = Resources::Fanfare2();
        if (fanfare && !fanfare->isNull()) {
            QVERIFY(fanfare->IsPlaying());
            timer.Event_Action();
            QVERIFY(engine->transcript().isEmpty()); // waits for the fanfare
            QVERIFY(TestEnv::waitFor([&] { return !fanfare->IsPlaying(); }, 15000));
        }
        timer.Event_Action();
        QCOMPARE(engine->transcript(), QStringList{"Congratulations!"});
    }

    void killSpeechQueue()
    {
        Module1::SayQueue << "A."
                          << "B."
                          << "C.";
        Module1::sc->Say("A sentence that is being spoken while the queue is killed.");
        QCOMPARE(Module1::sc->NumSpeaking(), 1);
        Module1::KillSpeechQueue();
        QCOMPARE(Module1::sc->NumSpeaking(), 0);
        QCOMPARE(Module1::SayQueue, QStringList(1));
        QVERIFY(Module1::spk);
        owl.stop();
        QVERIFY(Module1::StillSpeaking()); // until the owl sees the silence
        owl.start();
        QVERIFY(TestEnv::waitFor([] { return !Module1::StillSpeaking(); }, 5000));
    }

    void threadWaitsForSilence()
    {
        engine->setTimeScale(1.0);
        Module1::sc->Say("Please spell the word garden, as in the garden behind the school.");
        WaitingThread thread;
        QElapsedTimer t;
        t.start();
        thread.Run(); // runs up to its first wait and returns
        QVERIFY(!thread.done);
        QVERIFY(t.elapsed() < 1000);
        QVERIFY(TestEnv::waitFor([&] { return thread.done; }, 15000));
        QCOMPARE(Module1::sc->NumSpeaking(), 0);
        QVERIFY(!Module1::spk);
        QVERIFY(thread.passes >= 2);
    }

    void stillSpeakingPauses_data()
    {
        QTest::addColumn<bool>("spk");
        QTest::newRow("speaking") << true;
        QTest::newRow("silent") << false;
    }
    void stillSpeakingPauses()
    {
        QFETCH(bool, spk);
        owl.stop();
        Module1::spk = spk;
        bool ran = false;
        QObject context; // a call still pending at the end dies with it
        QTimer::singleShot(0, &context, [&] { ran = true; });
        QElapsedTimer t;
        t.start();
        QCOMPARE(Module1::StillSpeaking(), spk);
        if (spk) {
            QVERIFY(t.elapsed() >= 195);
            QVERIFY(ran); // pending events ran during the pause
        } else {
            QVERIFY(t.elapsed() < 100);
        }
    }

    void idleMoment_data()
    {
        QTest::addColumn<int>("tenths");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("three") << 3;
    }
    void idleMoment()
    {
        QFETCH(int, tenths);
        bool ran = false;
        QObject context; // a call still pending at the end dies with it
        QTimer::singleShot(0, &context, [&] { ran = true; });
        QElapsedTimer t;
        t.start();
        Module1::idleMoment(tenths);
        QVERIFY(ran);
        const qint64 took = t.elapsed();
        QVERIFY2(took >= tenths * 100 - 5, qPrintable(QString::number(took)));
        QVERIFY(t.elapsed() < tenths * 100 + 1000);
    }
};

QV_TEST_MAIN(TestSpeechQueue)
#include "tst_speechqueue.moc"
