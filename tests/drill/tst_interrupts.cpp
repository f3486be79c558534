// The drill interrupted and interleaved: recordings, typing along, Repeat and Submit presses,
// and stops at every kind of wait, none of which may hang.
#include "craftedsounds.h"
#include "drillfixture.h"
#include "../shell/dialogdriver.h"
#include "shell/suremodal.h"
#include "speech/speechqueue.h"

#include <QLabel>
#include <QScopeGuard>
#include <QTimer>
#include <memory>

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
    void typeAlongSpeakingLetters();
    void retryAnswerSpeakingLetters();
    void typeAlongApostrophes_data();
    void typeAlongApostrophes();
    void repeatWord_data();
    void repeatWord();

    void repeatTwice();
    void repeatThenSubmit();

    void stopConfirmed_data();
    void stopConfirmed();
    void stopDuringSpellOut();
    void stopDuringPreview();
    void stopWhileQuestionOpen();
    void stopBeforeQuestion_data();
    void stopBeforeQuestion();
};

void TstInterrupts::initTestCase()
{
    benchInitTestCase();
    QVERIFY2(dynamic_cast<SilentSpeechEngine *>(engine()), "the drill tests need the silent speech engine");
}

void TstInterrupts::init()
{
    benchInit();
    dynamic_cast<SilentSpeechEngine *>(engine())->setTimeScale(0.05);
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

// Typing along with "speak each letter" on, as a pupil types on the keyboard: each letter typed
// once it has been named goes in, one typed 300 ms later, before its name, is not taken (the
// field holds as many letters as have been named), none is echoed (the program names them
// itself), and the next word is presented once the correction is over.
void TstInterrupts::typeAlongSpeakingLetters()
{
    MainWindow *w = MainWindow::shared();
    TypeCorrection = true;
    SpeakLetters = true;
    Talkative = false;
    DRetry = true;
    const auto restore = qScopeGuard([] { SpeakLetters = false; });
    QVERIFY(startDrill(2, {2, 1})); // "Ann", then "cat"
    w->SpellAttempt->setFocus();
    w->SpellAttempt->setText("an");
    w->SpellAttempt->setReadOnly(true);
    engine()->clearTranscript();
    const QString word = QStringLiteral("Ann");
    int typedAt = 0; // the letters named and typed
    int aheadTried = 0, aheadTaken = 0;
    QTimer pupil;
    connect(&pupil, &QTimer::timeout, [&] {
        if (!SpellingOut || w->SpellAttempt->isReadOnly() || w->SpellAttempt->maxLength() <= typedAt)
            return;
        typedAt = w->SpellAttempt->maxLength();
        QTest::keyClick(w->SpellAttempt, word.at(typedAt - 1).toLatin1());
        if (typedAt < word.size()) {
            const int named = typedAt;
            QTimer::singleShot(300, w, [&, named] {
                if (!SpellingOut || w->SpellAttempt->maxLength() != named)
                    return; // the next letter was named meanwhile
                ++aheadTried;
                QTest::keyClick(w->SpellAttempt, word.at(named).toLatin1());
                if (w->SpellAttempt->text().size() > named)
                    ++aheadTaken;
            });
        }
    });
    pupil.start(10);
    Threader->Run();
    QVERIFY(waitStepEnd());
    pupil.stop();
    QCOMPARE(typedAt, 3);
    QVERIFY2(aheadTried > 0, "no letter was typed before its name");
    QCOMPARE(aheadTaken, 0);
    // Only the program's own names of the letters: no echo.
    const QStringList said = spoken();
    QCOMPARE(said.count("capital eh"), 1);
    QCOMPARE(said.count("n"), 2);
    QVERIFY(!said.contains("eh"));
    // The next word is presented, last, and awaited.
    QCOMPARE(said.last(), QStringLiteral("spell, The cat sat on the mat."));
    QCOMPARE(Counter, 2);
    QVERIFY(!Submitted);
    QVERIFY(!w->SpellAttempt->isReadOnly());
    QCOMPARE(w->SpellAttempt->text(), QString());
}

// A retry answer typed on the keyboard with "speak each letter" on, a letter every 300 ms: every
// letter goes in and is echoed as it is typed.
void TstInterrupts::retryAnswerSpeakingLetters()
{
    MainWindow *w = MainWindow::shared();
    SpeakLetters = true;
    Talkative = false;
    const auto restore = qScopeGuard([] { SpeakLetters = false; });
    AutoAnswer yes(true);
    QVERIFY(startDrill(1, {1}));
    QVERIFY(submit("x")); // missed: the retry question, Yes, and "cat" again
    QVERIFY(TestEnv::waitFor([&] { return Retry && RetryCounter == 1 && !Submitted && !w->SpellAttempt->isReadOnly(); }, 30000));
    QVERIFY(!Threader->isRunning());
    w->SpellAttempt->setFocus();
    engine()->clearTranscript();
    for (const char letter : {'c', 'a', 't'}) {
        QTest::keyClick(w->SpellAttempt, letter);
        QTest::qWait(300); // a pupil's pace
    }
    QCOMPARE(w->SpellAttempt->text(), QStringLiteral("cat"));
    QCOMPARE(spoken(), (QStringList{"c", "eh", "t"}));
}

void TstInterrupts::typeAlongApostrophes_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("typed"); // what the pupil's keyboard gives
    QTest::newRow("closing quote in the word") << QString("o") + QChar(0x2019) + "clock" << "o'clock";
    QTest::newRow("opening quote in the word") << QString(QChar(0x2018)) + "til" << "'til";
    QTest::newRow("two, plain in the word, typed curly")
        << "rock'n'roll" << QString("rock") + QChar(0x2019) + "n" + QChar(0x2019) + "roll";
}

// Typing along with a word that holds a typographic apostrophe: the plain key the pupil has
// serves for it, so the spelling goes on to its end; the answer itself is judged the same way.
void TstInterrupts::typeAlongApostrophes()
{
    QFETCH(QString, word);
    QFETCH(QString, typed);
    MainWindow *w = MainWindow::shared();
    loadWords({{word, "", ""}});
    TypeCorrection = true;
    Talkative = false;
    DRetry = true;
    QVERIFY(startDrill(1, {1}));
    // The first answer is typed with the keyboard's own apostrophes and counts as right.
    QVERIFY(submit(typed));
    QCOMPARE(Correct, 1);
    QVERIFY(spoken().contains("<praise>"));

    QVERIFY(startDrill(1, {1}));
    w->SpellAttempt->setText("x");
    Threader->Run();
    QVERIFY(TestEnv::waitFor([] { return SpellingOut; }, 30000));
    // The pupil types each letter as it is named: as many as the field takes.
    QTimer pupil;
    connect(&pupil, &QTimer::timeout, [&] {
        if (SpellingOut && !w->SpellAttempt->isReadOnly())
            w->SpellAttempt->setText(typed.left(w->SpellAttempt->maxLength()));
    });
    pupil.start(20);
    const bool spelledToTheEnd = waitStepEnd(20000);
    pupil.stop();
    QVERIFY2(spelledToTheEnd, qPrintable(spoken().join(" | ")));
    QVERIFY(!SpellingOut);
    QCOMPARE(Incorrect, 1);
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

void TstInterrupts::stopConfirmed_data()
{
    QTest::addColumn<QString>("answer"); // empty: stop during the first "Ready?"
    QTest::addColumn<bool>("retryPass");
    QTest::addColumn<QString>("waitFor"); // what is being said when Stop is pressed
    QTest::newRow("at Ready?") << QString() << false << "Ready?";
    QTest::newRow("during the praise") << "cat" << false << "<praise>";
    QTest::newRow("after a blank answer") << " " << false << "It wouldn't hurt to at least try.";
    QTest::newRow("at Ready? of the retry pass") << "x" << true << "Ready?";
}

// Stop Drill confirmed while a step is still talking: "Drill stopped." is the last word and no
// answer is awaited any more.
void TstInterrupts::stopConfirmed()
{
    QFETCH(QString, answer);
    QFETCH(bool, retryPass);
    QFETCH(QString, waitFor);
    MainWindow *w = MainWindow::shared();
    auto *silent = dynamic_cast<SilentSpeechEngine *>(engine());
    Talkative = false;
    AutoAnswer yes(true);
    yes.beforeAnswer([silent] { silent->setTimeScale(20); }); // the retry's "Ready?" lasts seconds
    if (answer.isEmpty()) {
        silent->setTimeScale(20);
        beginDrill(3, {1, 2, 3});
    } else {
        QVERIFY(startDrill(retryPass ? 1 : 3, {1, 2, 3}));
        if (!retryPass)
            silent->setTimeScale(20);
        w->SpellAttempt->setText(answer);
        w->SpellAttempt->setReadOnly(true);
        Threader->Run();
    }
    const int before = retryPass ? 1 : 0;
    QVERIFY2(TestEnv::waitFor([&] { return spoken().count(waitFor) > before; }, 30000),
             qPrintable(spoken().join(" | ")));
    QVERIFY(Threader->isRunning());

    bool timedOut = false;
    DialogDriver::whenShown<SureModal>([](SureModal *q) { q->YesButton->click(); }, &timedOut);
    w->StartTestMethod();
    QVERIFY(!timedOut);
    QVERIFY(!Threader->isRunning());
    QTest::qWait(300); // anything the step still queued would now be in the transcript
    const QStringList said = spoken();
    QCOMPARE(said.mid(said.lastIndexOf("Drill stopped.")), QStringList{"Drill stopped."});
    QVERIFY(w->SpellAttempt->isReadOnly());
    QVERIFY(!test);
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

void TstInterrupts::stopBeforeQuestion_data()
{
    QTest::addColumn<bool>("stop"); // the pupil's answer to the stop question
    QTest::addColumn<QStringList>("afterAnswer"); // said after the stop question was answered
    QTest::addColumn<bool>("retryAsked");
    QTest::newRow("Yes: the drill stops, nothing more") << true << QStringList{"Drill stopped."} << false;
    QTest::newRow("No: the retry question follows")
        << false
        << QStringList{"let's continue.", "Would you like to re-try the word you missed for a chance at a better score?"}
        << true;
}

// Stop pressed while the owl announces the missed word, and the stop question left open: the
// retry question waits for its answer instead of opening over it.
void TstInterrupts::stopBeforeQuestion()
{
    QFETCH(bool, stop);
    QFETCH(QStringList, afterAnswer);
    QFETCH(bool, retryAsked);
    MainWindow *w = MainWindow::shared();
    Talkative = true;
    QVERIFY(startDrill(1, {2}));
    auto *silent = dynamic_cast<SilentSpeechEngine *>(engine());
    silent->setTimeScale(5); // the announcement lasts long enough to press Stop during it
    w->SpellAttempt->setText("x");
    w->SpellAttempt->setReadOnly(true);
    Threader->Run();
    const QString announcement = QStringLiteral("You finished the drill, but you misspelled a word.");
    QVERIFY2(TestEnv::waitFor([&] { return spoken().contains(announcement); }, 60000),
             qPrintable(spoken().join(" | ")));
    QVERIFY(StillSpeaking());
    silent->setTimeScale(0.05);

    // The stop question stays open until its spoken question is over and the step has had
    // plenty of turns; no retry question may come up meanwhile.
    bool timedOut = false;
    bool retryOverStop = false;
    bool stillPending = false;
    QStringList saidBeforeAnswer;
    std::unique_ptr<AutoAnswer> no;
    DialogDriver::whenShown<SureModal>(
        [&](SureModal *q) {
            TestEnv::waitFor([] { return !StillSpeaking(); }, 30000);
            retryOverStop = TestEnv::waitFor(questionShown, 2000);
            stillPending = q->isVisible();
            saidBeforeAnswer = spoken();
            if (!stop)
                no = std::make_unique<AutoAnswer>(false); // answers the retry question once it is up
            (stop ? q->YesButton : q->NoButton)->click();
        },
        &timedOut, QString(), 60000);
    w->StartTestMethod();
    QVERIFY(!timedOut);
    QVERIFY2(!retryOverStop, "the retry question opened over the pending stop question");
    QVERIFY(stillPending);
    QCOMPARE(saidBeforeAnswer.mid(saidBeforeAnswer.lastIndexOf(announcement)),
             (QStringList{announcement, "Are you sure you want to stop this drill?"}));

    QCOMPARE(bool(no), !stop);
    if (retryAsked)
        QVERIFY(TestEnv::waitFor([&] { return no->questions.size() == 1; }, 30000));
    QVERIFY(waitStepEnd());
    QVERIFY(TestEnv::waitFor([] { return !StillSpeaking(); }, 30000));
    QTest::qWait(300); // anything the step still queued would now be in the transcript
    const QStringList said = spoken();
    QCOMPARE(said.mid(saidBeforeAnswer.size(), afterAnswer.size()), afterAnswer);
    if (no)
        QCOMPARE(no->questions.size(), 1);
    if (stop) {
        QVERIFY(!test);
        const QStringList afterStop = said.mid(saidBeforeAnswer.size());
        QCOMPARE(afterStop, afterAnswer);
        QVERIFY(!afterStop.contains("Turrific!"));
        QVERIFY(!afterStop.contains("Ready?"));
        QVERIFY(w->SpellAttempt->isReadOnly());
    }
}

QV_TEST_MAIN(TstInterrupts)
#include "tst_interrupts.moc"
