// The hangman window played as a pupil plays it: its form, guesses by button and key, won and
// lost games with their spoken commentary, the figure drawn part by part, the scores, the
// owl's answers, recordings, Clear Scores, and closing (also in the middle of a sentence).
//
// The drill screen does not take part: a plain stand-in window named "MainWindow" carries the
// two labels the hangman window reads and is shown again when it closes, and a small timer
// does what the drill screen's owl timer does for speech (clearing the speech flag once the
// engine is silent).
#include <QtTest>

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>

#include "../shell/dialogdriver.h"
#include "craftedsounds.h"
#include "hangman/hangmanrules.h"
#include "hangman/hangshapes.h"
#include "hangman/hangwin.h"
#include "hangman/thread3.h"
#include "platform/movieplayer.h"
#include "platform/soundfile.h"
#include "platform/speechengine.h"
#include "platform/ticks.h"
#include "shell/menubar1.h"
#include "shell/module1.h"
#include "shell/suremodal.h"
#include "speech/recordedword.h"
#include "speech/speechchannel.h"
#include "speech/speechqueue.h"
#include "testenv.h"

// ---- The drill screen's side, stood in for. ----
namespace
{
// The guarded pointer turns null if the window is destroyed. The two labels are its children and
// share its life, so they may be used only while it is set.
QPointer<QMainWindow> g_main;
QLabel *g_testLabel = nullptr;
QLabel *g_pupilLabel = nullptr;

// Builds the window on first use, so the functions below work whether or not a test has prepared
// it.
QMainWindow *standInMain()
{
    if (!g_main) {
        g_main = new QMainWindow;
        g_main->setObjectName(QStringLiteral("MainWindow"));
        g_testLabel = new QLabel(g_main);
        g_testLabel->setObjectName(QStringLiteral("LoadTestLabel"));
        g_pupilLabel = new QLabel(g_main);
        g_pupilLabel->setObjectName(QStringLiteral("LoadPupilLabel"));
    }
    return g_main;
}
} // namespace

// Defines the function the hangman window calls for its category, so the call ends here instead of
// in the drill screen. The text is whatever init() or the test has put on the label.
QString HangmanMainWindow::testLabelText()
{
    standInMain();
    return g_testLabel->text();
}

QString HangmanMainWindow::pupilLabelText()
{
    standInMain();
    return g_pupilLabel->text();
}

void HangmanMainWindow::show()
{
    standInMain()->show();
}

// ---- The test. ----

class TestHangWin : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this once before the tests, then init() and cleanup() around every test and
    // every row of its table.
    void initTestCase();
    void init();
    void cleanup();

    void formControlsAndCaptions();
    void scoresShownOnOpen_data();
    void scoresShownOnOpen();
    void wonGameByButtonsAndKeys();
    void lostGameAfterSevenMisses();
    void figureDrawnPartByPart();
    void testWithoutWordsStartsNoGame();
    void usedLetterAndLock();
    void keysWithoutText_data();
    void keysWithoutText();
    void pressWhileSpeakingIsIgnored();
    void wordSpokenFromRecording_data();
    void wordSpokenFromRecording();
    void pokingTheOwl_data();
    void pokingTheOwl();
    void menuEnabling();
    void clearScores_data();
    void clearScores();
    void closeShowsMainWindowUnlessQuitting_data();
    void closeShowsMainWindowUnlessQuitting();
    void firstCloseRefusedAfterQuitQuestion();
    void closeMidSentenceKillsCommentary_data();
    void closeMidSentenceKillsCommentary();

private:
    HangWin *openWindow();
    void loadTest(const QStringList &words, const QStringList &sayings);
    // Waits until a guess would pass the gate: a game on, the owl silent, no run going.
    bool waitForGuess(HangWin *w, int timeoutMs = 15000);
    bool waitForGameOver(HangWin *w, int timeoutMs = 30000);
    // Moves the clock well past the lock of 60 ticks that a key press starts, so the next guess is
    // not refused for coming too soon.
    void advanceLock() { m_ticks += 100; }
    QStringList transcript() const { return engine()->transcript(); }
    // The cast gives null when another engine is installed; initTestCase() checks that once, and
    // the other methods rely on it.
    static SilentSpeechEngine *engine()
    {
        return qobject_cast<SilentSpeechEngine *>(SpeechEngine::instance());
    }
    void closeWindow(HangWin *w);

    QTimer m_owlTimer;
    // The clock the window sees, in ticks of which 60 make a second. It moves only when a test
    // moves it, so a slow machine cannot let a lock run out.
    int m_ticks = 1000;
};

void TestHangWin::initTestCase()
{
    QVERIFY(engine());
    Module1::sc = new SpeechChannel();
    // What the drill screen's owl timer does for speech.
    m_owlTimer.setInterval(30);
    // Guesses are taken only once the speech flag is cleared. Without this timer waitForGuess()
    // would wait until its timeout.
    connect(&m_owlTimer, &QTimer::timeout, this, [] {
        if (Module1::sc && Module1::sc->NumSpeaking() == 0)
            Module1::spk = false;
    });
    m_owlTimer.start();
    // The source reads the member at each call, so a change to m_ticks takes effect at once.
    Platform::setTicksSource([this] { return m_ticks; });
}

void TestHangWin::init()
{
    // Sentences last a fiftieth of their normal time, so that whole games can be played in a test.
    // Tests that need a busy owl raise the scale themselves.
    engine()->setTimeScale(0.02);
    engine()->clearTranscript();
    // These values are static and outlive the window, so without a reset a test would start with
    // the scores and flags of the one before.
    Module1::HangManWins = 0;
    Module1::HangManLoses = 0;
    Module1::InPlay = false;
    Module1::spk = false;
    // With this flag false the first close is refused, and cleanup could not rely on closing the
    // window.
    Module1::QuitWindowClose = true;
    Module1::quitwindow = false;
    Module1::useVoiceRecording = false;
    // The name is not one of those with a fixed category sentence, so the label's "Fruit" is what
    // gets announced.
    Module1::TestFile = QStringLiteral("/nowhere/Tests/Fruit/Fruit.txt");
    standInMain();
    g_testLabel->setText(QStringLiteral("Fruit"));
    g_pupilLabel->setText(QStringLiteral("Robin"));
    g_main->hide();
    loadTest({"Banana"}, {"A banana is a yellow fruit."});
    Platform::seedRandom(7);
}

void TestHangWin::cleanup()
{
    // Asked first because shared() builds a window when there is none.
    if (HangWin::exists())
        closeWindow(HangWin::shared());
    // The window is destroyed from the event loop after it closes, so this keeps handling events
    // until it has gone.
    QTRY_VERIFY(!HangWin::exists());
    // Drops sentences still queued, which would otherwise turn up in the next test's transcript.
    Module1::KillSpeechQueue();
}

HangWin *TestHangWin::openWindow()
{
    HangWin *w = HangWin::shared();
    w->activateWindow();
    return w;
}

void TestHangWin::loadTest(const QStringList &words, const QStringList &sayings)
{
    // Words count from 1, as pickIndex() does, so place 0 is filled with an empty string. Empty
    // lists leave just that filler, which is a test without words.
    Module1::Word = QStringList{QString()} + words;
    Module1::Saying = QStringList{QString()} + sayings;
}

bool TestHangWin::waitForGuess(HangWin *w, int timeoutMs)
{
    // Events run during the wait and may destroy the window; the guarded pointer then makes the
    // condition false instead of leaving a dangling one.
    QPointer<HangWin> win(w);
    const bool ready = TestEnv::waitFor(
        [&] { return win && Module1::InPlay && !Module1::spk && !win->Threadt->isRunning(); }, timeoutMs);
    // The lock is moved on after the wait, so a caller that needs the tick of its next key press
    // must read m_ticks after this method.
    advanceLock();
    return ready;
}

bool TestHangWin::waitForGameOver(HangWin *w, int timeoutMs)
{
    QPointer<HangWin> win(w);
    // The end of play alone is not enough: the thread must have finished too, so that the closing
    // sentences are complete in the transcript.
    return TestEnv::waitFor([&] { return win && !Module1::InPlay && !win->Threadt->isRunning(); }, timeoutMs);
}

void TestHangWin::closeWindow(HangWin *w)
{
    QPointer<HangWin> win(w);
    // Set again because a test may have left it false, and the close would then be refused.
    Module1::QuitWindowClose = true;
    w->close();
    QTRY_VERIFY(win.isNull());
}

void TestHangWin::formControlsAndCaptions()
{
    HangWin *w = openWindow();
    QCOMPARE(w->windowTitle(), QStringLiteral("Quorvel: Hangman"));
    QCOMPARE(w->Form->size(), QSize(630, 432));
    QVERIFY(w->isVisible());

    const QList<std::pair<const char *, const char *>> captions{
        {"CurrWordText", "Current Word:"}, {"UsedLtrText", "Used Letters:"}, {"StaticText2", "Contestant:"},
        {"StaticText1", "Category:"},      {"StaticText3", "Wins :"},         {"StaticText4", "Losses :"},
        {"StaticText5", "Average :"},      {"HangManWinsLabel", "0"},         {"HangManLosesLabel", "0"},
        {"HangManAverageLabel", "0%"},     {"CurrWordField", ""},             {"UsedLtrField", ""},
        {"ContestantLabel", "Robin"},      {"CategoryLabel", "Fruit"}};
    for (const auto &[name, text] : captions) {
        auto *l = w->findChild<QLabel *>(QString::fromLatin1(name));
        // The control's name is the failure message, so a missing label can be identified from the
        // log.
        QVERIFY2(l, name);
        QCOMPARE(l->text(), QString::fromUtf8(text));
    }
    auto *newGame = w->findChild<QPushButton *>(QStringLiteral("NewGameButton"));
    QVERIFY(newGame);
    QCOMPARE(newGame->text(), QStringLiteral("New Game"));
    QCOMPARE(newGame->geometry(), QRect(233, 79, 152, 45));
    QVERIFY(newGame->isEnabled());

    // The 26 buttons share one object name, so a letter is found by its place in AButton or by its
    // index property.
    const QList<QPushButton *> letters = w->findChildren<QPushButton *>(QStringLiteral("AButton"));
    QCOMPARE(letters.size(), 26);
    for (int i = 0; i < 26; ++i) {
        QPushButton *b = w->AButton.at(i);
        QCOMPARE(b->objectName(), QStringLiteral("AButton"));
        QCOMPARE(b->property("index").toInt(), i);
        QCOMPARE(b->text(), QString(QChar('A' + i)));
        // Two rows of 13, 43 apart: O, with i = 14, is the second in the lower row, at x = 38 + 43
        // = 81 and y = 373.
        QCOMPARE(b->geometry(), QRect(38 + 43 * (i % 13), i < 13 ? 331 : 373, 35, 32));
        // The letters stay disabled until a game is started.
        QVERIFY(!b->isEnabled());
    }
    // The gallows are there from the start, unlike the seven parts checked next, which exist but
    // stay hidden until there are misses.
    for (const char *name : {"Line1", "Line2", "Line3", "Line4", "Line5", "Rectangle1", "Rectangle2", "Line6", "Line7"}) {
        auto *s = w->findChild<HangShape *>(QString::fromLatin1(name));
        QVERIFY2(s && s->isVisible(), name);
    }
    for (const char *name : {"NooseLine", "Stickhead", "Stickbody", "StickArmR", "StickArmL", "StickLegR", "StickLegL"}) {
        auto *s = w->findChild<HangShape *>(QString::fromLatin1(name));
        QVERIFY2(s && !s->isVisible(), name);
    }
    auto *body = w->findChild<CanvasControl *>(QStringLiteral("OwlBodyCanvas"));
    auto *face = w->findChild<CanvasControl *>(QStringLiteral("OwlFaceCanvas"));
    QVERIFY(body && face);
    QCOMPARE(body->geometry(), QRect(489, 205, 100, 118));
    // The position is mapped to the form because geometry() would be relative to the face's own
    // parent.
    QCOMPARE(face->mapTo(w->Form, QPoint(0, 0)), QPoint(534, 235));
    QCOMPARE(face->size(), QSize(31, 24));
    QVERIFY(w->findChild<QObject *>(QStringLiteral("MoviePlayer1")));
    // Opening the window renames the shared menu's close item; closing it puts "Close Window"
    // back.
    QCOMPARE(MenuBar1::shared()->item(QStringLiteral("CloseWindowMenu"))->text(), QStringLiteral("Close Hangman"));
    QVERIFY(!Module1::InPlay);
}

void TestHangWin::scoresShownOnOpen_data()
{
    QTest::addColumn<int>("wins");
    QTest::addColumn<int>("losses");
    QTest::addColumn<QString>("average");
    QTest::newRow("none") << 0 << 0 << "0%";
    QTest::newRow("1-2") << 1 << 2 << "33%";
    QTest::newRow("2-1 cut, not rounded") << 2 << 1 << "66%";
    QTest::newRow("0-3") << 0 << 3 << "0%";
}

void TestHangWin::scoresShownOnOpen()
{
    QFETCH(int, wins);
    QFETCH(int, losses);
    QFETCH(QString, average);
    // The scores must be set before the window opens, since it fills its labels on opening.
    Module1::HangManWins = wins;
    Module1::HangManLoses = losses;
    HangWin *w = openWindow();
    QCOMPARE(w->HangManWinsLabel->text(), QString::number(wins));
    QCOMPARE(w->HangManLosesLabel->text(), QString::number(losses));
    QCOMPARE(w->HangManAverageLabel->text(), average);
    QCOMPARE(QString::number(w->HangManAverage) + "%", average);
}

void TestHangWin::wonGameByButtonsAndKeys()
{
    // Starting from one win and one loss, the win in this game makes 2 of 3, which is 66 percent.
    Module1::HangManWins = 1;
    Module1::HangManLoses = 1;
    HangWin *w = openWindow();
    w->NewGame();
    // The word keeps the spelling of the list, while the display and the guesses work in capitals.
    QCOMPARE(Module1::theWord, QStringLiteral("Banana"));
    QCOMPARE(Module1::HangmanSaying, QStringLiteral("A banana is a yellow fruit."));
    QCOMPARE(w->CurrWordField->text(), QStringLiteral("------"));
    QVERIFY(!w->NewGameButton->isEnabled());
    for (QPushButton *b : w->AButton)
        QVERIFY(b->isEnabled());
    QVERIFY(waitForGuess(w));
    // The category comes before the length, and both are finished before the first guess is
    // allowed.
    QCOMPARE(transcript(), QStringList({"The category is Fruit.", "Guess this 6 letter word."}));

    // A by its button.
    engine()->clearTranscript();
    // One guess opens all three places of A, and its button is disabled so that it cannot be
    // pressed again.
    w->AButton[0]->click();
    QCOMPARE(w->CurrWordField->text(), QStringLiteral("-A-A-A"));
    QCOMPARE(w->UsedLtrField->text(), QStringLiteral("A"));
    QVERIFY(!w->AButton[0]->isEnabled());
    QCOMPARE(Module1::OwlMode, 3);
    QVERIFY(waitForGuess(w));
    QCOMPARE(transcript(), QStringList({"eh, is in this word."}));

    // N typed.
    QTest::keyClick(w, Qt::Key_N, Qt::NoModifier);
    // A typed letter takes the same path as a button: the display, the used list and the letter's
    // button all change.
    QCOMPARE(w->CurrWordField->text(), QStringLiteral("-ANANA"));
    QCOMPARE(w->UsedLtrField->text(), QStringLiteral("AN"));
    QVERIFY(!w->AButton['N' - 'A']->isEnabled());
    QVERIFY(waitForGuess(w));
    QCOMPARE(Module1::HangManWins, 1); // nothing won yet

    // The last letter: the win comes only after the letter has been announced.
    engine()->clearTranscript();
    QTest::keyClick(w, Qt::Key_B, Qt::NoModifier);
    QCOMPARE(w->CurrWordField->text(), QStringLiteral("BANANA"));
    // The word is complete on the display, but the win is not counted yet, because the letter's
    // sentence is still to be said.
    QCOMPARE(Module1::HangManWins, 1);
    QVERIFY(TestEnv::waitFor([] { return Module1::HangManWins == 2; }));
    // At the moment the win is counted nothing but the letter has been said; the closing sentences
    // follow.
    QCOMPARE(transcript(), QStringList({"B, is in this word."}));
    QVERIFY(w->justfinished);
    for (QPushButton *b : w->AButton)
        QVERIFY(!b->isEnabled());
    QCOMPARE(w->HangManWinsLabel->text(), QStringLiteral("2"));
    QCOMPARE(w->HangManAverageLabel->text(), QStringLiteral("66%"));

    QVERIFY(waitForGameOver(w));
    // The saying takes the place of the word after "The word is"; a word without one is covered in
    // lostGameAfterSevenMisses().
    QCOMPARE(transcript(), QStringList({"B, is in this word.", "The word is A banana is a yellow fruit.",
                                        "Good work.", "You saved the man from hanging."}));
    QVERIFY(w->NewGameButton->isEnabled());
    QCOMPARE(Module1::OwlMode, 1);
    QCOMPARE(Module1::HangManLoses, 1);
    QCOMPARE(w->HangManLosesLabel->text(), QStringLiteral("1"));

    // No guess is taken once the game is over.
    advanceLock();
    // The lock has just been moved on, so it is the finished game that refuses the key. Z would
    // otherwise join the used list.
    QTest::keyClick(w, Qt::Key_Z, Qt::NoModifier);
    QCOMPARE(w->UsedLtrField->text(), QStringLiteral("ABN"));
}

void TestHangWin::lostGameAfterSevenMisses()
{
    loadTest({"cat"}, {""}); // no saying: the word itself is said
    HangWin *w = openWindow();
    w->NewGame();
    QVERIFY(waitForGuess(w));
    // None of these letters is in "cat", so each one costs a part of the figure.
    const QString misses = QStringLiteral("ZYXWVUQ");
    for (int i = 0; i < 7; ++i) {
        engine()->clearTranscript();
        w->AButton[misses.at(i).unicode() - 'A']->click();
        QCOMPARE(w->WrongCount, i + 1);
        // The loss is counted as soon as the seventh button is pressed, whereas a win waits for
        // the sentence about its letter.
        QCOMPARE(Module1::HangManLoses, i == 6 ? 1 : 0);
        // After the seventh miss the game is lost and no guess would be let through, so waiting
        // for one would time out.
        if (i < 6) {
            QVERIFY(waitForGuess(w));
            QCOMPARE(transcript(), QStringList({"Sorry, no-" + QString(misses.at(i)) + "."}));
        }
    }
    QVERIFY(w->justfinished);
    QVERIFY(waitForGameOver(w));
    // The transcript was last cleared before the seventh press, so the sentence for Q comes first.
    QCOMPARE(transcript(), QStringList({"Sorry, no-Q.", "The word is cat", "Too bad.", "The man is hung.",
                                        "Trigh again."}));
    // A lost game shows the whole word in capitals, though none of its letters was guessed.
    QCOMPARE(w->CurrWordField->text(), QStringLiteral("CAT"));
    QCOMPARE(w->UsedLtrField->text(), QStringLiteral("QUVWXYZ"));
    QCOMPARE(w->HangManLosesLabel->text(), QStringLiteral("1"));
    QCOMPARE(w->HangManWinsLabel->text(), QStringLiteral("0"));
    QCOMPARE(w->HangManAverageLabel->text(), QStringLiteral("0%"));
    QVERIFY(w->NewGameButton->isEnabled());
    for (QPushButton *b : w->AButton)
        QVERIFY(!b->isEnabled());

    // A new game starts from a clean figure.
    w->NewGame();
    // The parts are hidden and the counters cleared at the start of the new game, not at the end
    // of the lost one.
    for (HangShape *part : w->figureParts())
        QVERIFY(!part->isVisible());
    QCOMPARE(w->WrongCount, 0);
    QCOMPARE(w->UsedLtrField->text(), QString());
    QCOMPARE(w->CurrWordField->text(), QStringLiteral("---"));
}

namespace
{
// True when some pixel within two of (x, y) is close to colour.
bool near(const QImage &img, int x, int y, const QColor &colour)
{
    // Searches a square of 5 by 5 pixels, so a line drawn a pixel or two off is still found. The
    // point must lie at least two pixels inside the picture.
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const QColor c = img.pixelColor(x + dx, y + dy);
            // The differences of the three channels are added up, so a softened edge still
            // matches: 10, 10 and 7 make 27, which is under 40.
            if (qAbs(c.red() - colour.red()) + qAbs(c.green() - colour.green()) + qAbs(c.blue() - colour.blue()) < 40)
                return true;
        }
    return false;
}

// For looking at the game: QV_SCREENSHOT_DIR names a folder for the pictures. Without it nothing
// is written, so that runs sharing a build folder never share files.
void saveScreenshot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("QV_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    w->grab().save(dir + "/" + name + ".png");
}
} // namespace

void TestHangWin::figureDrawnPartByPart()
{
    loadTest({"cat"}, {"A cat purrs."});
    HangWin *w = openWindow();
    // The pictures are of the drawn window, so it must be on screen before the first grab.
    QVERIFY(TestEnv::waitExposed(w));
    w->NewGame();
    QVERIFY(waitForGuess(w));

    const QColor rope(0x8C, 0x60, 0x36), orange(0xFF, 0x92, 0x18), navy(0x00, 0x00, 0x99);
    // A place on the form and the colour expected there once its part is shown.
    struct Probe {
        QPoint at;
        QColor colour;
    };
    // A point on each part, in the order misses show them.
    const QVector<Probe> probes{{{139, 38}, rope},   {{119, 68}, orange}, {{138, 110}, orange},
                                {{154, 96}, orange}, {{122, 96}, orange}, {{148, 146}, orange},
                                {{127, 146}, orange}};
    // The picture before any miss shows that the probe points do not already have their part's
    // colour, so a later match means the part was drawn.
    QImage before = w->Form->grab().toImage();
    QVERIFY(near(before, 74, 100, navy)); // the gallows stand from the start
    for (const Probe &p : probes)
        QVERIFY(!near(before, p.at.x(), p.at.y(), p.colour));

    const QString misses = QStringLiteral("ZYXWVUQ");
    for (int i = 0; i < 7; ++i) {
        w->AButton[misses.at(i).unicode() - 'A']->click();
        const QImage img = w->Form->grab().toImage();
        // All seven points are checked after every miss, so a part that comes too early fails as
        // well as one that is missing: at i = 2 points 0 to 2 must match and 3 to 6 must not.
        for (int k = 0; k < probes.size(); ++k) {
            const bool shown = near(img, probes[k].at.x(), probes[k].at.y(), probes[k].colour);
            QVERIFY2(shown == (k <= i), qPrintable(QString("miss %1, part %2").arg(i + 1).arg(k + 1)));
        }
        if (i == 3)
            saveScreenshot(w, "hangman-four-misses");
        if (i < 6)
            QVERIFY(waitForGuess(w));
    }
    QVERIFY(waitForGameOver(w));
    saveScreenshot(w, "hangman-lost");
}

void TestHangWin::testWithoutWordsStartsNoGame()
{
    loadTest({}, {});
    HangWin *w = openWindow();
    w->NewGame();
    QVERIFY(!Module1::InPlay);
    QVERIFY(w->NewGameButton->isEnabled());
    QVERIFY(w->CurrWordField->text().isEmpty());
    for (QPushButton *b : w->AButton)
        QVERIFY(!b->isEnabled());
    // Time for a sentence to be said, so that the empty transcript means silence and not just an
    // early look.
    QTest::qWait(300);
    QCOMPARE(transcript(), QStringList());
}

void TestHangWin::usedLetterAndLock()
{
    HangWin *w = openWindow();
    w->NewGame();
    QVERIFY(waitForGuess(w));
    // "Banana" has no E, so this is the first miss and puts E in the used list.
    QTest::keyClick(w, Qt::Key_E, Qt::ShiftModifier); // "E"
    QCOMPARE(w->UsedLtrField->text(), QStringLiteral("E"));
    QCOMPARE(w->WrongCount, 1);
    QVERIFY(waitForGuess(w));

    // e after E: only the notice, no miss; the key starts the lock.
    engine()->clearTranscript();
    // The small letter counts as the same letter as the capital used before.
    QTest::keyClick(w, Qt::Key_E, Qt::NoModifier);
    QCOMPARE(w->WrongCount, 1);
    QCOMPARE(transcript(), QStringList({"You have already used the letter-E."}));
    // A key press locks guesses until 60 ticks after it, even when the letter was used already.
    QCOMPARE(w->waittime, m_ticks + 60);
    QVERIFY(waitForGuess(w));

    // 5 guesses nothing but locks: a letter in the same second is refused.
    const int lockedAt = m_ticks;
    QTest::keyClick(w, Qt::Key_5, Qt::NoModifier);
    QCOMPARE(w->waittime, lockedAt + 60);
    // The clock has not moved since the 5, so N is refused although it is unused and in the word.
    QTest::keyClick(w, Qt::Key_N, Qt::NoModifier);
    QCOMPARE(w->UsedLtrField->text(), QStringLiteral("E"));
    // One tick more than the lock: a press at 2000, for example, locks until 2060, and the next is
    // made at 2061.
    m_ticks += 61;
    QTest::keyClick(w, Qt::Key_N, Qt::NoModifier);
    QCOMPARE(w->UsedLtrField->text(), QStringLiteral("EN"));
    QCOMPARE(w->CurrWordField->text(), QStringLiteral("--N-N-"));
}

void TestHangWin::keysWithoutText_data()
{
    // Passed to QTest::keyClick as a key code, with no text of its own.
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("locks");
    QTest::newRow("left arrow") << int(Qt::Key_Left) << true;
    QTest::newRow("down arrow") << int(Qt::Key_Down) << true;
    QTest::newRow("home") << int(Qt::Key_Home) << true;
    QTest::newRow("function key") << int(Qt::Key_F5) << true;
    // Held for a capital letter, not typed: the letter that follows is taken.
    QTest::newRow("shift alone") << int(Qt::Key_Shift) << false;
}

// A key that types no text locks guesses for a second as any key does; a letter right after it
// is refused, one after the second is taken.
void TestHangWin::keysWithoutText()
{
    QFETCH(int, key);
    QFETCH(bool, locks);
    HangWin *w = openWindow();
    w->NewGame();
    QVERIFY(waitForGuess(w));
    const int pressedAt = m_ticks;
    QTest::keyClick(w, Qt::Key(key), Qt::NoModifier);
    QCOMPARE(w->UsedLtrField->text(), QString());
    // N is in the word and unused, so only the lock can keep it out of the used list.
    QTest::keyClick(w, Qt::Key_N, Qt::ShiftModifier); // "N", in the same second
    // After Shift alone the letter must be taken at the same tick; after the other keys the list
    // stays empty.
    QCOMPARE(w->UsedLtrField->text(), locks ? QString() : QStringLiteral("N"));
    if (locks) {
        QCOMPARE(w->waittime, pressedAt + 60);
        m_ticks += 61;
        QTest::keyClick(w, Qt::Key_N, Qt::NoModifier);
        QCOMPARE(w->UsedLtrField->text(), QStringLiteral("N"));
    }
}

void TestHangWin::pressWhileSpeakingIsIgnored()
{
    HangWin *w = openWindow();
    w->NewGame();
    QVERIFY(waitForGuess(w));
    // At full length the sentence is still being said while both presses are made.
    engine()->setTimeScale(1.0);
    Module1::sc->Say(QStringLiteral("A long sentence that keeps the owl busy for a while."));
    const int lockBefore = w->waittime;
    w->AButton['N' - 'A']->click();
    // A and N are both in "Banana" and unused, so either would show in the used list if it were
    // let through.
    QTest::keyClick(w, Qt::Key_A, Qt::NoModifier);
    QCOMPARE(w->UsedLtrField->text(), QString());
    QVERIFY(w->AButton['N' - 'A']->isEnabled());
    // A key refused because the owl is speaking does not start the lock either, so it does not
    // delay the next guess.
    QCOMPARE(w->waittime, lockBefore);
}

void TestHangWin::wordSpokenFromRecording_data()
{
    QTest::addColumn<bool>("recordings");
    QTest::addColumn<bool>("win");
    QTest::addColumn<QByteArray>("damaged"); // the recording's bytes, when it is a damaged file
    QTest::addColumn<QStringList>("ending");
    // The sentence stops after "The word is ", because the recording supplies the rest.
    QTest::newRow("lost, recording played")
        << true << false << QByteArray()
        << QStringList{"The word is ", "Too bad.", "The man is hung.", "Trigh again."};
    QTest::newRow("lost, recordings off")
        << false << false << QByteArray()
        << QStringList{"The word is A cat purrs.", "Too bad.", "The man is hung.", "Trigh again."};
    QTest::newRow("won, recording played")
        << true << true << QByteArray()
        << QStringList{"The word is ", "Good work.", "You saved the man from hanging."};
    // A damaged recording is no recording: the word is spoken.
    QTest::newRow("lost, recording whose header claims 2^36 samples")
        << true << false << CraftedSounds::flacClaiming(0xFFFFFFFFFull)
        << QStringList{"The word is A cat purrs.", "Too bad.", "The man is hung.", "Trigh again."};
}

void TestHangWin::wordSpokenFromRecording()
{
    QFETCH(bool, recordings);
    QFETCH(bool, win);
    QFETCH(QByteArray, damaged);
    QFETCH(QStringList, ending);
    // Stored under the test's spelling, looked up from the capitals on the display.
    const QString folder = RecordedWord::audioFolder() + "/c";
    // Recordings lie in a subfolder named after the word's first letter, here "c" for "cat".
    QVERIFY(QDir().mkpath(folder));
    SoundData data;
    // Half a second of one constant level: 11025 samples at 22050 a second. Only the length and a
    // readable header matter here.
    data.sampleRate = 22050;
    data.channels = 1;
    data.samples = QVector<qint16>(22050 / 2, 1000);
    QVERIFY(SoundFile::writeWav(folder + "/cat.wav", data));
    // The good file is overwritten under the same name, so it is found as before and can be turned
    // down only for what it holds. The inner block closes the file before the window looks at it.
    if (!damaged.isEmpty()) {
        QFile file(folder + "/cat.wav");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(damaged), damaged.size());
    }

    Module1::useVoiceRecording = recordings;
    loadTest({"cat"}, {"A cat purrs."});
    HangWin *w = openWindow();
    // The answer depends on the file alone: it is true as well in the row where recordings are
    // switched off.
    QCOMPARE(w->TestForVoiceRecording("CAT"), damaged.isEmpty());
    QVERIFY(!w->TestForVoiceRecording("DOG"));
    // A slash in the word finds no recording.
    QVERIFY(!w->TestForVoiceRecording("C/AT"));

    int moviePlays = 0;
    // Counts how often the player starts, since a played recording leaves no line in the
    // transcript.
    connect(w->MoviePlayer1, &MoviePlayer::Event_Play, this, [&] { ++moviePlays; });
    w->NewGame();
    QVERIFY(waitForGuess(w));
    // Three right letters win the game and seven wrong ones lose it, so both endings are reached
    // with the same word.
    const QString letters = win ? QStringLiteral("CAT") : QStringLiteral("ZYXWVUQ");
    for (int i = 0; i < letters.size(); ++i) {
        w->AButton[letters.at(i).unicode() - 'A']->click();
        if (i + 1 < letters.size())
            QVERIFY(waitForGuess(w));
    }
    QVERIFY(waitForGameOver(w));
    // Just the end is compared, because the number of sentences before it depends on the letters
    // played.
    QCOMPARE(transcript().mid(transcript().size() - ending.size()), ending);
    // One play needs both the setting and a readable file; in the other rows the player must not
    // start.
    QCOMPARE(moviePlays, recordings && damaged.isEmpty() ? 1 : 0);
    QVERIFY(!Module1::MovieIsPlaying);
    // Removed so that later tests do not find a recording for "cat".
    QVERIFY(QFile::remove(folder + "/cat.wav"));
}

void TestHangWin::pokingTheOwl_data()
{
    QTest::addColumn<bool>("inGame");
    QTest::newRow("between games") << false;
    QTest::newRow("during a game") << true;
}

void TestHangWin::pokingTheOwl()
{
    QFETCH(bool, inGame);
    HangWin *w = openWindow();
    if (inGame) {
        w->NewGame();
        QVERIFY(waitForGuess(w));
    }
    engine()->clearTranscript();
    // Both points lie just outside the poke area, one by x = 27 and the other by y = 95, so the
    // owl says nothing.
    QTest::mouseClick(w->OwlBodyCanvas, Qt::LeftButton, {}, QPoint(27, 50));
    QTest::mouseClick(w->OwlBodyCanvas, Qt::LeftButton, {}, QPoint(50, 95));
    QCOMPARE(transcript(), QStringList());

    QSet<int> heard;
    // Five answers are possible in each state. If they come evenly, the chance of missing one of
    // them in 60 pokes is about 1 in 130000, and the seed set in init() keeps the run the same.
    for (int i = 0; i < 60; ++i) {
        // Reset before every poke, because answers 0 and 1 change the mode and the check below
        // must see the effect of this poke alone.
        Module1::OwlMode = 1;
        engine()->clearTranscript();
        QTest::mouseClick(w->OwlBodyCanvas, Qt::LeftButton, {}, QPoint(28, 15));
        QCOMPARE(transcript().size(), 1);
        int n = -1;
        // The answer's number is found by its text, as the transcript holds nothing else.
        for (int k = 0; k < 10; ++k)
            if (HangmanRules::pokeAnswer(k) == transcript().first())
                n = k;
        QVERIFY2(n >= 0, qPrintable(transcript().first()));
        // Answers 0 to 4 belong to the time between games and 5 to 9 to a game.
        QVERIFY(inGame ? n >= 5 : n <= 4);
        QCOMPARE(Module1::OwlMode, (n == 0 || n == 1) ? 5 : 1);
        heard.insert(n);
    }
    // Each of the five answers for this state has been heard at least once.
    QCOMPARE(heard.size(), 5);
}

void TestHangWin::menuEnabling()
{
    HangWin *w = openWindow();
    MenuBar1 *bar = MenuBar1::shared();
    // The enabled state is worked out anew before it is read; otherwise the item would still show
    // the state of the last update.
    auto enabled = [&](const char *name) {
        bar->updateEnabling();
        return bar->item(QString::fromLatin1(name))->isEnabled();
    };
    QVERIFY(enabled("HangNewGame"));
    w->NewGame();
    // New Game is off while a game is on, and the other three items stay available.
    QVERIFY(!enabled("HangNewGame"));
    QVERIFY(enabled("ClearScores"));
    QVERIFY(enabled("CloseWindowMenu"));
    QVERIFY(enabled("AboutQuorvelMenu"));
    QVERIFY(waitForGuess(w));
    Module1::InPlay = false; // as the end of a game leaves it
    QVERIFY(enabled("HangNewGame"));

    // The menu's New Game starts a game.
    QVERIFY(bar->dispatch(QStringLiteral("HangNewGame")));
    QVERIFY(Module1::InPlay);
}

void TestHangWin::clearScores_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("Yes") << true;
    QTest::newRow("No") << false;
}

void TestHangWin::clearScores()
{
    QFETCH(bool, yes);
    Module1::HangManWins = 2;
    Module1::HangManLoses = 1;
    HangWin *w = openWindow();
    bool timedOut = false;
    QString asked;
    // The answer must be arranged before the action, which returns only once the question has been
    // answered.
    DialogDriver::whenShown<SureModal>(
        [&](SureModal *q) {
            asked = q->label1->text();
            yes ? q->YesButton_Action() : q->NoButton_Action();
        },
        &timedOut);
    w->_ClearScores_Action();
    QVERIFY(!timedOut);
    QCOMPARE(asked, QStringLiteral("Are you sure you want to clear your HangMan scores?"));
    // "No" must leave both scores and all three labels as they were: 2 wins, 1 loss, 66 percent.
    QCOMPARE(Module1::HangManWins, yes ? 0 : 2);
    QCOMPARE(Module1::HangManLoses, yes ? 0 : 1);
    QCOMPARE(w->HangManWinsLabel->text(), yes ? QStringLiteral("0") : QStringLiteral("2"));
    QCOMPARE(w->HangManLosesLabel->text(), yes ? QStringLiteral("0") : QStringLiteral("1"));
    QCOMPARE(w->HangManAverageLabel->text(), yes ? QStringLiteral("0%") : QStringLiteral("66%"));
}

void TestHangWin::closeShowsMainWindowUnlessQuitting_data()
{
    QTest::addColumn<bool>("quitting");
    QTest::newRow("closed by the pupil") << false;
    QTest::newRow("quitting") << true;
}

void TestHangWin::closeShowsMainWindowUnlessQuitting()
{
    QFETCH(bool, quitting);
    // While the program is quitting, closing the game must not bring the main window back.
    Module1::quitwindow = quitting;
    HangWin *w = openWindow();
    w->NewGame();
    QVERIFY(waitForGuess(w));
    // Changed while the window is open, so the checks below show that closing does not reset the
    // score and that a new window reads it again.
    Module1::HangManWins = 3;
    QVERIFY(!g_main->isVisible());
    // Closes through the menu item in the middle of a game, so the close also has to end that
    // game.
    QVERIFY(MenuBar1::shared()->dispatch(QStringLiteral("CloseWindowMenu")));
    QTRY_VERIFY(!HangWin::exists());
    QCOMPARE(g_main->isVisible(), !quitting);
    QVERIFY(!Module1::InPlay);
    QCOMPARE(Module1::OwlMode, 1);
    QCOMPARE(MenuBar1::shared()->item(QStringLiteral("CloseWindowMenu"))->text(), QStringLiteral("Close Window"));
    QCOMPARE(Module1::HangManWins, 3); // the scores stay for the pupil file

    // Reopening builds the window afresh, scores taken again.
    HangWin *again = openWindow();
    QVERIFY(again->UsedLtrField->text().isEmpty());
    QCOMPARE(again->HangManWinsLabel->text(), QStringLiteral("3"));
}

void TestHangWin::firstCloseRefusedAfterQuitQuestion()
{
    HangWin *w = openWindow();
    QPointer<HangWin> win(w);
    Module1::QuitWindowClose = false;
    // The refused close sets the flag to true again, so one request is turned down and the next
    // goes through.
    QVERIFY(!w->close());
    QVERIFY(win && w->isVisible());
    QVERIFY(Module1::QuitWindowClose);
    QVERIFY(w->close());
    QTRY_VERIFY(win.isNull());
}

void TestHangWin::closeMidSentenceKillsCommentary_data()
{
    QTest::addColumn<QString>("moment");
    QTest::newRow("announcement") << "The category is Fruit.";
    QTest::newRow("right letter") << "B, is in this word.";
    QTest::newRow("saying after a win") << "The word is A banana is a yellow fruit.";
}

void TestHangWin::closeMidSentenceKillsCommentary()
{
    QFETCH(QString, moment);
    HangWin *w = openWindow();
    QPointer<HangWin> win(w);
    // The moment's sentence outlasts any wait here when it is the first one said after the scale
    // is set: the owl is mid-sentence when the window closes, however slow the machine. The saying
    // comes after "B, is in this word.", which must end: sentences three times as long then.
    const bool first = moment != QLatin1String("The word is A banana is a yellow fruit.");
    const double scale = first ? 100000.0 : 3.0;
    if (moment == QLatin1String("The category is Fruit."))
        engine()->setTimeScale(scale); // before the game: it announces its category at once
    w->NewGame();
    if (moment != QLatin1String("The category is Fruit.")) {
        // A and N are guessed at the short scale of init(), so only the sentences after B are
        // slow.
        QVERIFY(waitForGuess(w));
        w->AButton[0]->click();
        QVERIFY(waitForGuess(w));
        w->AButton['N' - 'A']->click();
        QVERIFY(waitForGuess(w));
        engine()->setTimeScale(scale);
        w->AButton['B' - 'A']->click();
    }
    // The transcript takes a sentence in when it starts, so finding it there means the owl has
    // just begun. The long limit leaves room for the slowed sentence about B that comes before the
    // saying.
    QVERIFY(TestEnv::waitFor([&] { return transcript().contains(moment); }, 60000));
    QVERIFY(Module1::sc->NumSpeaking() > 0);
    // Counted before the close, so a sentence started later would show as a larger number.
    const int spoken = transcript().size();

    w->close();
    QCOMPARE(Module1::sc->NumSpeaking(), 0); // cut off at once
    QVERIFY(!Module1::InPlay);
    QCOMPARE(Module1::OwlMode, 1);
    QTRY_VERIFY(win.isNull());
    // Gives a run that had survived the close time to say its next sentence, which the count below
    // would catch.
    QTest::qWait(3000);
    QCOMPARE(transcript().size(), spoken); // nothing more said
    QVERIFY(!HangWin::exists());
}

QV_TEST_MAIN(TestHangWin)
#include "tst_hangwin.moc"
