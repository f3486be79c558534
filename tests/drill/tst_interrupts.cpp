// The drill interrupted and interleaved: recordings, typing along, Repeat and Submit presses,
// and stops at every kind of wait, none of which may hang.
#include "craftedsounds.h"
#include "drillfixture.h"

#include <QLabel>

using namespace DrillBench;
using namespace Module1;

class TstInterrupts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void recordings_data();
    void recordings();
    void recordingOnMiss();
    void typeAlong();
    void repeatWord_data();
    void repeatWord();

    void repeatTwice();
    void repeatThenSubmit();

    void stopDuringSentence();
    void stopDuringSpellOut();
    void stopDuringPreview();
    void stopWhileQuestionOpen();
};

void TstInterrupts::initTestCase()
{
    benchInitTestCase();
    QVERIFY2(dynamic_cast<SilentSpeechEngine *>(engine()), "the drill tests need the silent speech engine");
}

void TstInterrupts::init()
{
    benchInit();
}

void TstInterrupts::cleanup()
{
    QVERIFY(benchCleanup());
}

void TstInterrupts::recordings_data()
{
    QTest::addColumn<bool>("recordingsOn");
    QTest::addColumn<bool>("hasRecording");
    QTest::addColumn<QByteArray>("damaged"); // the recording's bytes, when it is a damaged file
    QTest::addColumn<QString>("presented");
    QTest::addColumn<int>("plays");
    QTest::newRow("recording played") << true << true << QByteArray() << "spell, " << 1;
    QTest::newRow("recordings on, none for the word")
        << true << false << QByteArray() << "spell, The cat sat on the mat." << 0;
    QTest::newRow("recordings off") << false << true << QByteArray() << "spell, The cat sat on the mat." << 0;
    // A damaged recording is no recording: the word is spoken.
    QTest::newRow("recording whose header claims 2^36 samples")
        << true << true << CraftedSounds::flacClaiming(0xFFFFFFFFFull) << "spell, The cat sat on the mat." << 0;
    QTest::newRow("recording that is not a sound")
        << true << true << QByteArray("RIFF....WAVE") << "spell, The cat sat on the mat." << 0;
}

void TstInterrupts::recordings()
{
    QFETCH(bool, recordingsOn);
    QFETCH(bool, hasRecording);
    QFETCH(QByteArray, damaged);
    QFETCH(QString, presented);
    QFETCH(int, plays);
    MainWindow *w = MainWindow::shared();
    QFile::remove(RecordedWord::recordingPath("cat"));
    if (hasRecording)
        makeRecording("cat");
    if (!damaged.isEmpty()) {
        QFile file(RecordedWord::recordingPath("cat"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(damaged), damaged.size());
    }
    useVoiceRecording = recordingsOn;
    Talkative = false;
    PlayLog log;
    QVERIFY(startDrill(1, {1}));
    QCOMPARE(spoken(), (QStringList{"Ready?", presented}));
    QCOMPARE(log.saidBefore.size(), plays);
    if (plays)
        QCOMPARE(log.saidBefore.first(), QStringLiteral("spell, "));
    QCOMPARE(w->MoviePlayer1->hasMovie(), recordingsOn && hasRecording && damaged.isEmpty());
    QCOMPARE(LTSaying.value(1), QStringLiteral("The cat sat on the mat."));

    // Repeat says the word the same way.
    engine()->clearTranscript();
    QVERIFY(TestEnv::waitFor([] { return !MovieIsPlaying; }));
    Threadz->Run();
    QVERIFY(TestEnv::waitFor([] { return !Threadz->isRunning(); }));
    QCOMPARE(spoken(), QStringList{presented});
    QCOMPARE(log.saidBefore.size(), plays * 2);
    QFile::remove(RecordedWord::recordingPath("cat"));
}

void TstInterrupts::recordingOnMiss()
{
    makeRecording("Ann");
    useVoiceRecording = true;
    Talkative = true;
    DRetry = true;
    PlayLog log;
    QVERIFY(startDrill(1, {2}));
    QVERIFY(TestEnv::waitFor([] { return !MovieIsPlaying; }));
    engine()->clearTranscript();
    QVERIFY(submit("an"));
    // The correction names the word by its recording, and the replay plays it once more.
    const QStringList said = spoken();
    QCOMPARE(said.mid(0, 6),
             (QStringList{"<reproach>", "The correct spelling of ", "is", "capital eh", "n", "n"}));
    QCOMPARE(log.saidBefore, (QStringList{"spell, ", "The correct spelling of ", "n"}));
    QFile::remove(RecordedWord::recordingPath("Ann"));
}

void TstInterrupts::typeAlong()
{
    MainWindow *w = MainWindow::shared();
    TypeCorrection = true;
    Talkative = false;
    DRetry = true;
    QVERIFY(startDrill(1, {2}));
    w->SpellAttempt->setText("an");
    Threader->Run();
    auto lastSaid = [] { return spoken().value(spoken().size() - 1); };
    QVERIFY(TestEnv::waitFor([&] { return SpellingOut && lastSaid() == "capital eh"; }, 30000));
    QVERIFY(!w->SpellAttempt->isReadOnly());
    QCOMPARE(w->SpellAttempt->maxLength(), 1);
    QVERIFY(spoken().contains("Type with me the correct spelling of Ann"));
    QVERIFY(!spoken().contains("is")); // no "is" when typing along

    // A wrong letter holds the spelling; a small a satisfies the capital A.
    w->SpellAttempt->setText("x");
    QTest::qWait(1500);
    QCOMPARE(lastSaid(), QStringLiteral("capital eh"));
    w->SpellAttempt->setText("a");
    QVERIFY(TestEnv::waitFor([&] { return lastSaid() == "n"; }, 30000));
    QCOMPARE(w->SpellAttempt->maxLength(), 2);
    w->SpellAttempt->setText("ann"); // cut to the letters named so far
    QCOMPARE(w->SpellAttempt->text(), QStringLiteral("an"));
    QVERIFY(TestEnv::waitFor([&] { return w->SpellAttempt->maxLength() == 3; }, 30000));
    w->SpellAttempt->setText("anN");
    QVERIFY(waitStepEnd());
    QVERIFY(!SpellingOut);
    QVERIFY(w->SpellAttempt->isReadOnly());
    QCOMPARE(w->SpellAttempt->maxLength(), 32767);
    QCOMPARE(spoken().count("n"), 2);
    QCOMPARE(spoken().last(), QStringLiteral("We'll need to do that again so you can get better at this."));
}

void TstInterrupts::repeatWord_data()
{
    QTest::addColumn<bool>("drill");
    QTest::addColumn<bool>("retryPass");
    QTest::addColumn<QString>("said");
    QTest::newRow("no drill") << false << false << "I only repeat spelling words, and this sentence.";
    QTest::newRow("first pass, with saying") << true << false << "spell, The cat sat on the mat.";
    QTest::newRow("retry pass, the missed word") << true << true << "spell, Ann";
}

void TstInterrupts::repeatWord()
{
    QFETCH(bool, drill);
    QFETCH(bool, retryPass);
    QFETCH(QString, said);
    test = drill;
    Retry = retryPass;
    Unique = QVector<int>(51);
    Unique[1] = 3;
    Unique[2] = 1;
    Unique[3] = 2;
    Counter = 2;
    RetryCounter = 1;
    RetryTestWord[1] = 3;
    Threadz->Run();
    QVERIFY(TestEnv::waitFor([] { return !Threadz->isRunning(); }));
    QCOMPARE(spoken(), QStringList{said});
    QCOMPARE(Threadz->Priority, 1);
    test = false;
}

void TstInterrupts::repeatTwice()
{
    MainWindow *w = MainWindow::shared();
    makeRecording("cat"); // the repeat then waits for "spell, " before it plays
    useVoiceRecording = true;
    Talkative = false;
    QVERIFY(startDrill(2, {1, 2}));
    QVERIFY(TestEnv::waitFor([] { return !MovieIsPlaying; }));
    engine()->clearTranscript();
    PlayLog log;
    clickLater(w->RepeatButton);
    clickLater(w->RepeatButton);
    QVERIFY(TestEnv::waitFor([&] { return log.saidBefore.size() >= 1 && !Threadz->isRunning(); }, 20000));
    QTest::qWait(500);
    QVERIFY(!Threadz->isRunning());
    const int repeats = spoken().count("spell, ");
    QVERIFY2(repeats >= 1 && repeats <= 2, qPrintable(spoken().join(" | ")));
    QCOMPARE(log.saidBefore.size(), repeats); // each repeat plays the recording once, after "spell, "
    QCOMPARE(spoken().count(), repeats);
    QVERIFY(!Submitted); // the answer is still awaited
    QFile::remove(RecordedWord::recordingPath("cat"));
}

void TstInterrupts::repeatThenSubmit()
{
    MainWindow *w = MainWindow::shared();
    makeRecording("cat");
    useVoiceRecording = true;
    Talkative = false;
    QVERIFY(startDrill(2, {1, 2}));
    QVERIFY(TestEnv::waitFor([] { return !MovieIsPlaying; }));
    w->SpellAttempt->setText("cat");
    clickLater(w->RepeatButton);
    clickLater(w->SubmitButton);
    QVERIFY(TestEnv::waitFor([] { return Counter == 2 && !Submitted; }, 30000));
    QVERIFY(TestEnv::waitFor([] { return !Threadz->isRunning() && !Threader->isRunning(); }, 20000));
    QCOMPARE(Correct, 1);
    QCOMPARE(SpellAtmpt.value(1), QStringLiteral("cat"));
    QCOMPARE(spoken().last(), QStringLiteral("spell, Ann"));
    QFile::remove(RecordedWord::recordingPath("cat"));
}

void TstInterrupts::stopDuringSentence()
{
    auto *silent = dynamic_cast<SilentSpeechEngine *>(engine());
    silent->setTimeScale(20); // "Ready?" now lasts seconds
    beginDrill(3, {1, 2, 3});
    const bool heard = TestEnv::waitFor([] { return spoken().contains("Ready?"); }, 10000);
    const bool stillRunning = Threader->isRunning();
    Threader->die = true;
    test = false;
    const bool ended = waitStepEnd(10000);
    Threader->die = false;
    silent->setTimeScale(0.05);
    QVERIFY(heard);
    QVERIFY(stillRunning);
    QVERIFY(ended);
    QVERIFY(!Submitted);
    QVERIFY(!MainWindow::shared()->SpellAttempt->isReadOnly());
}

void TstInterrupts::stopDuringSpellOut()
{
    MainWindow *w = MainWindow::shared();
    TypeCorrection = true;
    QVERIFY(startDrill(3, {2, 1, 3}));
    w->SpellAttempt->setText("an");
    Threader->Run();
    // The spelling-out waits for the pupil to type along; stop it there.
    const bool typingAlong =
        TestEnv::waitFor([] { return SpellingOut && spoken().contains("capital eh"); }, 30000);
    QVERIFY2(typingAlong, qPrintable(spoken().join(" | ")));
    Threader->die = true;
    test = false;
    QVERIFY(waitStepEnd(10000));
    Threader->die = false;
    QVERIFY(!SpellingOut);
    QCOMPARE(w->SpellAttempt->text(), QString());
    QCOMPARE(w->SpellAttempt->maxLength(), 32767);
    const QStringList said = spoken();
    QVERIFY(!said.contains("n")); // no letter after the stop
    QVERIFY(!said.contains("spell, The cat sat on the mat."));
    QCOMPARE(Counter, 1);
}

void TstInterrupts::stopDuringPreview()
{
    MainWindow *w = MainWindow::shared();
    AutoAnswer yes(true);
    PreviewWordList = true;
    Talkative = false;
    NumWrds = 3;
    Unique = QVector<int>(51);
    Unique[1] = 1;
    Unique[2] = 2;
    Unique[3] = 3;
    Counter = 0;
    PreviewWordsDone = false;
    Submitted = true;
    Threader->Run();
    QVERIFY(
        TestEnv::waitFor([w] { return w->Status->text().startsWith("Status: Previewing Word 2"); }, 30000));
    Threader->die = true;
    test = false;
    QVERIFY(waitStepEnd(10000));
    Threader->die = false;
    QCOMPARE(Counter, 0);
    QVERIFY(w->SpellAttempt->isReadOnly());
    QVERIFY(!MovieIsPlaying);
    const QStringList said = spoken();
    QVERIFY(!said.contains("Ready?"));
    for (const QString &s : said)
        QVERIFY2(!s.startsWith("spell, "), qPrintable(s));
}

void TstInterrupts::stopWhileQuestionOpen()
{
    MainWindow *w = MainWindow::shared();
    Talkative = false;
    QVERIFY(startDrill(1, {2}));
    w->SpellAttempt->setText("x");
    Threader->Run();
    QVERIFY(TestEnv::waitFor(questionShown, 30000));
    // The stop path marks the thread and waits for it; the open question must not hold it.
    Threader->die = true;
    test = false;
    QVERIFY(waitStepEnd(10000));
    Threader->die = false;
    QVERIFY(qanswered);
    QVERIFY(TestEnv::waitFor([] { return !RetryModal::exists(); }, 5000));
    QVERIFY(!Retry);
    QCOMPARE(LTPercent, 0); // no verdict for a stopped drill
    QCOMPARE(stater, 0);
    QCOMPARE(w->Timer2->Mode(), 0);
}

QV_TEST_MAIN(TstInterrupts)
#include "tst_interrupts.moc"
