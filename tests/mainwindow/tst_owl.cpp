// The owl: the owl tick (speech flag, face frames, timer period), idle remarks, poke replies
// and the owl-body animation.
#include <QLabel>
#include <QPainter>
#include <QTimer>

#include "mainwindow/mainwindow.h"
#include "platform/speechengine.h"
#include "platform/ticks.h"
#include "shell/module1.h"
#include "shell/resources.h"
#include "speech/speechchannel.h"
#include "testenv.h"

namespace
{
// The tick count handed to the program through the ticks source. It stands still unless a case
// adds to it, so a remark deadline in idlecount passes only when a test moves one of the two.
int g_ticks = 100000;

// The silent engine, with the speaking state held by the test.
class HeldEngine : public SilentSpeechEngine
{
public:
    // Non-zero means the engine reports speech in progress. It has no link to the transcript, so a
    // case can have a sentence recorded while the owl counts as silent, and the other way round.
    int forced = 0;
    bool isBusy() const override { return forced != 0; }
};
// The same object that initTestCase hands to the speech channel, kept here by its own type so that
// setSpeaking can reach forced.
HeldEngine *engine = nullptr;
// The date and time the program sees. christmas() changes it and does not put it back, so later
// cases must not count on the date set in initTestCase.
QDateTime g_now;

// What a canvas of size shows after picture n of the owl's face was drawn on a clear canvas.
QImage expectedFace(int n, QSize size)
{
    // Size and pixel format both matter: QImage comparison fails on a different format even when
    // the pixels look alike, so this must match the canvas surface.
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    if (QPixmap *pic = Resources::owlface(n)) {
        QPainter p(&img);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The picture is drawn at 100 by 100 whatever the canvas size, so a smaller canvas shows
        // its upper left part and not a scaled-down face.
        p.drawPixmap(QRect(0, 0, 100, 100), *pic);
    }
    return img;
}

// What the body canvas holds after a frame: the picture alone, clear around it.
QImage expectedBody(QPixmap *pic)
{
    // The whole canvas is built and compared, so anything left over from an earlier pose around or
    // under the picture makes the comparison fail.
    QImage img(100, 118, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (pic)
        p.drawPixmap(QRect(0, 0, 100, 118), *pic);
    return img;
}
} // namespace

// Qt Test runs the private slots in the order they are declared, and all of them share one main
// window and the Module1 globals. What init() does not reset passes from one slot to the next, so
// moving or removing a slot can change the result of a later one.
class TestOwl : public QObject
{
    Q_OBJECT
private:
    MainWindow *mw = nullptr;

    QStringList spoken() { return Module1::sc->engine()->transcript(); }
    void clearSpoken() { Module1::sc->engine()->clearTranscript(); }
    // Changes only what the engine reports. Module1::spk follows at the next tick, which is why
    // cases call Timer1_Action after this.
    void setSpeaking(bool on) { engine->forced = on ? 1 : 0; }

    // Which face picture the main window's face canvas shows (0: none of them).
    int faceShown()
    {
        // The canvas keeps its last picture until something draws on it, so a match does not prove
        // that the latest tick drew it. Cases that need that proof call blankFace first.
        const QImage &shown = mw->OwlFaceCanvas->surface();
        for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15})
            if (shown == expectedFace(n, shown.size()))
                return n;
        return 0;
    }

    // After this, faceShown gives 0 until something is drawn, which is how a tick that draws
    // nothing can be told from one that draws the same face again.
    void blankFace() { mw->OwlFaceCanvas->surface().fill(Qt::transparent); }

private Q_SLOTS:
    void initTestCase()
    {
        // The tick source, the date source and the speech channel are put in place before the main
        // window is fetched, so whatever it reads while being built comes from the test already.
        Platform::setTicksSource([] { return g_ticks; });
        g_now = QDateTime(QDate(2026, 3, 1), QTime(10, 0));
        Platform::setNowSource([] { return g_now; });
        engine = new HeldEngine;
        Module1::sc = new SpeechChannel(engine);
        mw = MainWindow::shared();
        mw->Timer1->stop(); // ticks are driven by hand
        // The title matters: idle remarks and the body animation depend on the title of the window
        // in front, as remarkGate and bodyStandsStill show. This one lets both go ahead.
        mw->setWindowTitle(QStringLiteral("Quorvel 1.0"));
        mw->activateWindow();
        QVERIFY(TestEnv::waitActive(mw));
        // Shift reads as released whatever the state of the real keyboard.
        MainWindow::ShiftKeySource = [] { return false; };
    }

    // Runs before every slot and every data row. It leaves OwlAnimFrame, OwlBodyFrame, the period
    // of Timer1, g_ticks and g_now alone, so a case that depends on one of these sets it itself or
    // inherits it from the slot before.
    void init()
    {
        Module1::idlecount = g_ticks + 1000000; // no idle remark unless a case asks for one
        Module1::spk = false;
        // The modes as the cases below use them: 1 is the resting posture, 2 moves the body
        // forward and 4 moves it back, 3 cheers, and 5 waits to show the poked face and then turns
        // into 4.
        Module1::OwlMode = 1;
        Module1::Talkative = true;
        Module1::test = false;
        Module1::InPlay = false;
        Module1::NamePronounce.clear();
        mw->LoadPupilLabel->clear();
        setSpeaking(false);
        clearSpoken();
    }

    // The flag is lowered by the first silent tick and never while speech goes on.
    void speechFlag()
    {
        Module1::spk = true; // Say raised it; the sentence ended before the tick
        blankFace();
        // Besides lowering the flag, this tick puts face 1 back. The canvas was blanked just
        // before, so the face found below can only come from here.
        mw->Timer1_Action();
        QCOMPARE(Module1::spk, false);
        QCOMPARE(faceShown(), 1);

        // Silence with the flag already clear draws nothing.
        blankFace();
        mw->Timer1_Action();
        QCOMPARE(faceShown(), 0);

        setSpeaking(true);
        // Thirty ticks go past a full round of 20 talking frames, so the flag is also checked on
        // the frame that draws nothing and across the wrap.
        for (int i = 0; i < 30; ++i) {
            Module1::spk = false; // even when something cleared it, a speaking tick raises it
            mw->Timer1_Action();
            QCOMPARE(Module1::spk, true);
        }
        setSpeaking(false);
        mw->Timer1_Action();
        QCOMPARE(Module1::spk, false);
        QCOMPARE(faceShown(), 1);
    }

    // Talking: frames 1 to 20 in order, frame 9 leaves frame 8's face, then round again.
    void talkingFrames()
    {
        // Indexed by frame, giving the face number. Entry 0 is unused because frames start at 1,
        // and the 0 at frame 9 is what faceShown returns for the canvas blanked before it.
        const int table[21] = {0, 1, 2, 3, 4, 5, 1, 2, 3, 0, 4, 5, 6, 7, 6, 1, 2, 3, 1, 2, 3};
        mw->OwlAnimFrame = 0;
        setSpeaking(true);
        for (int tick = 1; tick <= 23; ++tick) {
            // Ticks 1 to 20 give frames 1 to 20, tick 21 gives 20 % 20 + 1 = 1, and the run ends
            // at tick 23 on frame 3, so the wrap is covered.
            const int frame = (tick - 1) % 20 + 1;
            if (frame == 9)
                blankFace(); // frame 9 draws nothing
            mw->Timer1_Action();
            QCOMPARE(mw->OwlAnimFrame, frame);
            QCOMPARE(faceShown(), table[frame]);
        }
    }

    // The period: 300 at first, cheering keeps it, the first talking tick sets 100 for good.
    void periodAndCheering()
    {
        QCOMPARE(mw->Timer1->interval(), 100); // left by the talking run above
        mw->Timer1->setInterval(300);
        Module1::OwlMode = 3;
        // Starting from frame 3, the next tick shows 14, the fourth of the five cheering faces 11
        // to 15. After 15 the round starts again at 11, and eight ticks cover the wrap twice.
        mw->OwlAnimFrame = 3;
        setSpeaking(true);
        const int expected[] = {14, 15, 11, 12, 13, 14, 15, 11};
        for (int face : expected) {
            mw->Timer1_Action();
            QCOMPARE(faceShown(), face);
            QCOMPARE(mw->Timer1->interval(), 300);
        }
        setSpeaking(false);
        mw->Timer1_Action();
        QCOMPARE(faceShown(), 1);
        Module1::OwlMode = 1;
        setSpeaking(true);
        mw->Timer1_Action();
        QCOMPARE(mw->Timer1->interval(), 100);
        setSpeaking(false);
        // The first silent tick lowers the flag and the second finds it already down. Neither may
        // bring the 300 back.
        mw->Timer1_Action();
        mw->Timer1_Action();
        QCOMPARE(mw->Timer1->interval(), 100);
    }

    // Poked: mode 5 waits for speech, shows owlface8 once at 300 ms, then talks on at 100 ms.
    void pokedFace()
    {
        Module1::OwlMode = 5;
        // A silent tick with the flag down must not use up the poke: the mode stays 5 until speech
        // is heard.
        mw->Timer1_Action();
        QCOMPARE(Module1::OwlMode, 5);
        setSpeaking(true);
        mw->Timer1_Action();
        QCOMPARE(faceShown(), 8);
        // Mode 4 is also the one that plays the body backward, and the body timer turns it into 1
        // when it finishes. The face ticks leave it at 4, as the last check here confirms.
        QCOMPARE(Module1::OwlMode, 4);
        QCOMPARE(mw->Timer1->interval(), 300);
        mw->Timer1_Action();
        QVERIFY(faceShown() != 8);
        QCOMPARE(mw->Timer1->interval(), 100);
        QCOMPARE(Module1::OwlMode, 4);
    }

    // While a hangman window is open, the main window's face stays as it was.
    void hangmanOwl()
    {
        const int kTalking[21] = {0, 1, 2, 3, 4, 5, 1, 2, 3, 0, 4, 5, 6, 7, 6, 1, 2, 3, 1, 2, 3};
        mw->OwlAnimFrame = 0;
        // A plain widget stands in for the real hangman window. The title marks it as one, and the
        // face canvas inside carries the object name that the real one uses.
        QWidget hang;
        hang.setWindowTitle(QStringLiteral("Quorvel: Hangman"));
        auto *face = new CanvasControl(&hang);
        face->setObjectName(QStringLiteral("OwlFaceCanvas"));
        // Smaller than the 100 by 100 picture, so the expected image is cut off at the same edges.
        // The size passed to expectedFace below has to be this canvas's own.
        face->resize(31, 24);
        hang.show();
        QVERIFY(MainWindow::HangmanWindowOpen());
        blankFace();
        setSpeaking(true);
        mw->Timer1_Action();
        QCOMPARE(faceShown(), 0);
        QCOMPARE(face->surface(), expectedFace(kTalking[mw->OwlAnimFrame], face->size()));
        hang.close();
        setSpeaking(false);
    }

    // The sentence of every remark slot in every situation.
    void remarks_data()
    {
        QTest::addColumn<int>("slot");
        // The situations differ in two flags and one window: drill sets test, game sets InPlay
        // with a hangman window open, hangman has the window but no game in play, and idle has
        // none of these.
        QTest::addColumn<QString>("situation"); // drill, game, hangman, idle
        QTest::addColumn<QString>("pupil");
        QTest::addColumn<QString>("pronounce");
        QTest::addColumn<QString>("sentence");
        auto row = [](int slot, const char *situation, const char *pupil, const char *sentence,
                      const char *pronounce = "") {
            QTest::addRow("%d %s %s", slot, situation, *pupil ? pupil : "nobody")
                << slot << QString::fromLatin1(situation) << QString::fromLatin1(pupil)
                << QString::fromLatin1(pronounce) << QString::fromUtf8(sentence);
        };
        row(0, "drill", "Ada", "Let's finish this drill");
        row(0, "game", "Ada", "let's finish this game");
        row(0, "hangman", "Ada", "Press the new game button and let's play another game of hang-man");
        row(0, "idle", "Ada", "Let's do a 25 word drill");
        row(1, "drill", "Ada", "I'm getting bored");
        row(2, "drill", "Ada", "Hurry up and finish so we can play hang-man");
        row(2, "hangman", "Ada", "I love hang-man");
        row(2, "idle", "", "Can we play hang-man?");
        // Without a pupil name some slots switch to another sentence and do not just leave the
        // name out. Compare this row with the next one.
        row(3, "drill", "", "Is anyone there?");
        row(3, "drill", "Ada", "Hey Ada, let's give this word a try.");
        row(3, "game", "Ada", "please guess a letter.");
        row(3, "hangman", "Ada", "Hey Ada, we can start a new game if you click the new game button");
        // A pronunciation, when there is one, is spoken in place of the name on the label: Ada
        // becomes Ay dah.
        row(3, "idle", "Ada", "Hey Ay dah, let's do something.", "Ay dah");
        row(4, "idle", "", "I'm lonely");
        row(4, "drill", "Ada", "Hey Ada, wake up.");
        row(5, "drill", "Ada", "It's okay to guess if you don't know");
        row(5, "hangman", "Ada", "This game is all about guessing");
        row(5, "idle", "Ada", "You need more practice on your spelling");
        row(6, "idle", "", "What are you doing");
        row(7, "idle", "", "We need to pick up the pace.");
        row(8, "idle", "", "Did you forget about me?");
        row(9, "idle", "", "ho hum");
        row(10, "idle", "", "This is boring");
        row(11, "drill", "Ada", "if you need me to repeat the word, click the repeat button");
        row(11, "hangman", "Ada",
            "if you're tired of playing hang-man, click the close box in the upper left corner of this "
            "window");
        row(11, "idle", "Ada", "have you studied your troublers recently?");
        row(13, "drill", "Ada", "We have a lot of work to do so let's continue this drill");
        row(13, "game", "Ada", "are you still thinking?");
        row(13, "hangman", "Ada", "can we play another game of hang-man please?");
        row(13, "idle", "Ada", "We have a lot of work to do so let's get started");
        row(14, "idle", "", "Are you distracted?");
        row(15, "drill", "Ada",
            "Even if you get the word wrong I'll show you how to spell it for next time.");
        row(15, "game", "Ada", "hang-man is more fun when you actually keep guessing");
        row(15, "hangman", "Ada", "hang-man is more fun if we actually play");
        row(15, "idle", "Ada",
            "I may know how to spell more words than you but that doesn't mean we can't be friends");
        row(16, "idle", "", "Winners never quit and quitters never win");
        row(17, "idle", "", "Would it help if I got out and pushed?");
        row(18, "hangman", "", "Excuse me, but aren't you supposed to be working?");
        row(18, "hangman", "Ada", "Excuse me Ada, but can we keep playing hang-man?");
        row(18, "drill", "Ada", "Excuse me Ada, but aren't you supposed to be working?");
    }

    void remarks()
    {
        QFETCH(int, slot);
        QFETCH(QString, situation);
        QFETCH(QString, pupil);
        QFETCH(QString, pronounce);
        QFETCH(QString, sentence);
        Module1::test = situation == QLatin1String("drill");
        Module1::InPlay = situation == QLatin1String("game");
        // Declared outside the condition so that it stays open until the remark has been compared.
        // It is destroyed at the end of the row, so the next row starts without a hangman window.
        QWidget hang;
        if (situation == QLatin1String("hangman") || situation == QLatin1String("game")) {
            hang.setWindowTitle(QStringLiteral("Quorvel: Hangman"));
            hang.show();
        }
        mw->LoadPupilLabel->setText(pupil);
        Module1::NamePronounce = pronounce;
        QCOMPARE(mw->IdleRemarkText(slot), sentence);
    }

    // Slot 12 counts the shopping days to Christmas by the local date.
    void christmas_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("sentence");
        // The count is 358 minus the day of the year: day 1 gives 357 and day 356 gives 2. From
        // day 357 on the greeting replaces it. In a leap year the same day number falls one date
        // earlier, hence 21 and 22 December in the 2028 rows.
        QTest::newRow("1 January") << QDate(2026, 1, 1)
                                   << "There are only 357 more shopping days until Christmas";
        QTest::newRow("day 356") << QDate(2026, 12, 22)
                                 << "There are only 2 more shopping days until Christmas";
        QTest::newRow("day 357") << QDate(2026, 12, 23) << "Merry Christmas";
        QTest::newRow("leap day 356")
            << QDate(2028, 12, 21) << "There are only 2 more shopping days until Christmas";
        QTest::newRow("leap day 357") << QDate(2028, 12, 22) << "Merry Christmas";
        QTest::newRow("31 December leap") << QDate(2028, 12, 31) << "Merry Christmas";
    }

    void christmas()
    {
        QFETCH(QDate, date);
        QFETCH(QString, sentence);
        g_now = QDateTime(date, QTime(9, 0));
        QCOMPARE(mw->IdleRemarkText(12), sentence);
    }

    // The tick runs the remark step only once the deadline has passed; each remark is one of
    // the table's and sets the deadline its slot calls for; every slot comes up.
    void remarkStep_data()
    {
        QTest::addColumn<bool>("drill");
        QTest::newRow("idle") << false;
        QTest::newRow("drill") << true;
    }

    void remarkStep()
    {
        QFETCH(bool, drill);
        Module1::test = drill;
        mw->LoadPupilLabel->setText(QStringLiteral("Ada"));
        // A fixed seed makes the 400 draws the same on every run, so the check that all 19 slots
        // came up does not depend on luck.
        Platform::seedRandom(7);
        Module1::idlecount = g_ticks;
        mw->Timer1_Action(); // equal does not count
        QVERIFY(spoken().isEmpty());
        QSet<int> slots;
        for (int i = 0; i < 400; ++i) {
            g_ticks += 10;
            // One tick past the deadline, the smallest step that triggers a remark. It is set
            // again each round because the remark just made has moved the deadline far ahead.
            Module1::idlecount = g_ticks - 1;
            clearSpoken();
            mw->Timer1_Action();
            QCOMPARE(spoken().size(), 1);
            int slot = -1;
            // The slot is not reported, so it is found by its text. This needs the 19 sentences to
            // differ within one situation; with two alike the later slot would win and the
            // deadline check could fail.
            for (int r = 0; r < 19; ++r)
                if (mw->IdleRemarkText(r) == spoken().first())
                    slot = r;
            QVERIFY2(slot >= 0, qPrintable(spoken().first()));
            slots.insert(slot);
            // The wait grows with the slot. Slot 0 waits 2000 ticks when idle and 1000 in a drill;
            // slot 18 waits 2000 + 9000 = 11000 and 1000 + 540 = 1540.
            QCOMPARE(Module1::idlecount, g_ticks + (drill ? 1000 + 30 * slot : 2000 + 500 * slot));
        }
        QCOMPARE(slots.size(), 19);
    }

    // No remark when the owl may not talk; the deadline still moves on.
    void remarkGate_data()
    {
        QTest::addColumn<bool>("talkative");
        QTest::addColumn<QString>("frontTitle");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("said");
        QTest::addColumn<int>("deadline"); // ticks ahead when nothing was said
        QTest::newRow("talkative") << true << "Quorvel 1.0" << false << true << 0;
        // Upper and lower case do not matter at the start of the title, while the last row shows
        // that a title cut short does not pass.
        QTest::newRow("preferences in front") << true << "QUORVEL Preferences" << false << true << 0;
        // A remark held back sets a fixed wait, 4000 ticks or 1200 in a drill, with no part that
        // depends on a slot.
        QTest::newRow("quiet owl") << false << "Quorvel 1.0" << false << false << 4000;
        QTest::newRow("quiet owl, drill") << false << "Quorvel 1.0" << true << false << 1200;
        QTest::newRow("results in front") << true << "History for Ada" << false << false << 4000;
        QTest::newRow("editor in front, drill") << true << "Test Editor : Week 1" << true << false << 1200;
        QTest::newRow("short title") << true << "Quor" << false << false << 4000;
    }

    void remarkGate()
    {
        QFETCH(bool, talkative);
        QFETCH(QString, frontTitle);
        QFETCH(bool, busy);
        QFETCH(bool, said);
        QFETCH(int, deadline);
        Module1::Talkative = talkative;
        Module1::test = busy;
        QWidget front;
        front.setWindowTitle(frontTitle);
        front.show();
        front.activateWindow();
        QVERIFY(TestEnv::waitActive(&front));
        Module1::idlecount = g_ticks - 1;
        mw->Timer1_Action();
        QCOMPARE(spoken().size(), said ? 1 : 0);
        if (!said)
            QCOMPARE(Module1::idlecount, g_ticks + deadline);
        front.close();
        // Later cases, the body animation above all, need the main window in front again, so the
        // row waits until it really is active.
        mw->activateWindow();
        QVERIFY(TestEnv::waitActive(mw));
    }

    // Pokes inside the hit box are answered, by drill or not; replies 0 and 1 set the poked face.
    void pokes_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<bool>("talkative");
        QTest::addColumn<bool>("drill");
        QTest::addColumn<bool>("answered");
        QTest::newRow("inside") << QPoint(50, 50) << true << false << true;
        QTest::newRow("inside, drill") << QPoint(50, 50) << true << true << true;
        // The hit box takes in x from 28 to 94 and y from 15 to 94, both ends included. The four
        // rows after the next one each step one pixel over one edge.
        QTest::newRow("just inside") << QPoint(28, 15) << true << false << true;
        QTest::newRow("far just inside") << QPoint(94, 94) << true << false << true;
        QTest::newRow("x = 27") << QPoint(27, 50) << true << false << false;
        QTest::newRow("x = 95") << QPoint(95, 50) << true << false << false;
        QTest::newRow("y = 14") << QPoint(50, 14) << true << false << false;
        QTest::newRow("y = 95") << QPoint(50, 95) << true << false << false;
        QTest::newRow("quiet owl") << QPoint(50, 50) << false << false << false;
    }

    void pokes()
    {
        QFETCH(QPoint, at);
        QFETCH(bool, talkative);
        QFETCH(bool, drill);
        QFETCH(bool, answered);
        Module1::Talkative = talkative;
        Module1::test = drill;
        Platform::seedRandom(11);
        QSet<int> replies;
        for (int i = 0; i < 100; ++i) {
            clearSpoken();
            // Replies 0 and 1 leave the mode at 5, so it goes back to 1 before each poke;
            // otherwise the check on the mode would see an earlier reply's value.
            Module1::OwlMode = 1;
            QCOMPARE(mw->OwlBodyCanvas_MouseDown(at.x(), at.y()), false);
            if (!answered) {
                QVERIFY(spoken().isEmpty());
                QCOMPARE(Module1::OwlMode, 1);
                continue;
            }
            QCOMPARE(spoken().size(), 1);
            int r = -1;
            for (int k = 0; k < 10; ++k)
                if (MainWindow::PokeReplyText(k) == spoken().first())
                    r = k;
            // The ten replies form two groups of five: 0 to 4 outside a drill, 5 to 9 during one.
            // The drill group holds neither 0 nor 1, so a poke in a drill leaves the mode at 1.
            QVERIFY(drill ? (r >= 5 && r <= 9) : (r >= 0 && r <= 4));
            QCOMPARE(Module1::OwlMode, r <= 1 ? 5 : 1);
            replies.insert(r);
        }
        if (answered)
            QCOMPARE(replies.size(), 5);
    }

    // A real click on the owl reaches the poke handler.
    void pokeByMouse()
    {
        Platform::seedRandom(3);
        // This point lies outside the hit box on both axes and the next one inside it, which shows
        // that the canvas hands its own coordinates to the handler.
        QTest::mouseClick(mw->OwlBodyCanvas, Qt::LeftButton, {}, QPoint(10, 110));
        QVERIFY(spoken().isEmpty());
        QTest::mouseClick(mw->OwlBodyCanvas, Qt::LeftButton, {}, QPoint(60, 40));
        QCOMPARE(spoken().size(), 1);
    }

    void pokeReplies()
    {
        QCOMPARE(MainWindow::PokeReplyText(0), QStringLiteral("Hey cut that out."));
        QCOMPARE(MainWindow::PokeReplyText(1), QStringLiteral("Ouch Quit it."));
        QCOMPARE(MainWindow::PokeReplyText(4), QStringLiteral("How would you like it if I poked you?"));
        QCOMPARE(MainWindow::PokeReplyText(6), QStringLiteral("that's enough, get back to the drill."));
        QCOMPARE(MainWindow::PokeReplyText(9),
                 QStringLiteral("If you can't spell the word correctly, try guessing."));
    }

    // The owl-body timer: three frames forward or back, then it stops itself.
    void bodyAnimation_data()
    {
        QTest::addColumn<int>("mode");
        // Numbers of the owlbody pictures in the order the ticks draw them. Forward starts at 2
        // and backward at 3, since the pose the owl already stands in is not drawn again.
        QTest::addColumn<QStringList>("frames");
        QTest::addColumn<int>("modeAfter");
        QTest::newRow("forward") << 2 << QStringList{"2", "3", "4"} << 2;
        QTest::newRow("backward") << 4 << QStringList{"3", "2", "1"} << 1;
    }

    void bodyAnimation()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, frames);
        QFETCH(int, modeAfter);
        // Functions that return the pictures, with an empty entry 0 so that a picture's number is
        // also its index.
        QPixmap *(*const body[5])() = {nullptr, Resources::owlbody1, Resources::owlbody2, Resources::owlbody3,
                                       Resources::owlbody4};
        TimerC *t = mw->Timer3;
        Module1::OwlBodyFrame = 0;
        Module1::OwlMode = mode;
        t->setMode(2);
        for (const QString &f : frames) {
            // The ticks are called directly with no event loop in between, so the running timer
            // cannot slip in a tick of its own.
            t->Event_Action();
            QCOMPARE(mw->OwlBodyCanvas->surface(), expectedBody(body[f.toInt()]()));
            QCOMPARE(t->Mode(), 2);
        }
        // A copy, which keeps its pixels if the canvas is painted on later. The fourth tick must
        // stop the timer and reset the frame without drawing.
        const QImage last = mw->OwlBodyCanvas->surface();
        t->Event_Action();
        QCOMPARE(t->Mode(), 0);
        QCOMPARE(Module1::OwlBodyFrame, 0);
        QCOMPARE(Module1::OwlMode, modeAfter);
        QCOMPARE(mw->OwlBodyCanvas->surface(), last);
    }

    // The posture may turn from forward to backward halfway.
    void bodyTurnsBack()
    {
        TimerC *t = mw->Timer3;
        Module1::OwlBodyFrame = 0;
        Module1::OwlMode = 2;
        t->setMode(2);
        t->Event_Action();
        t->Event_Action();
        // Two forward ticks have shown bodies 2 and 3. The frame count carries on across the
        // change, so the third tick draws the third backward picture, body 1, and not body 2.
        Module1::OwlMode = 4;
        t->Event_Action();
        QCOMPARE(mw->OwlBodyCanvas->surface(), expectedBody(Resources::owlbody1()));
        t->Event_Action();
        QCOMPARE(t->Mode(), 0);
        QCOMPARE(Module1::OwlMode, 1);
    }

    // Standing still: another kind of window in front, or another posture.
    void bodyStandsStill()
    {
        TimerC *t = mw->Timer3;
        Module1::OwlBodyFrame = 0;
        Module1::OwlMode = 1;
        t->setMode(2);
        t->Event_Action();
        QCOMPARE(Module1::OwlBodyFrame, 0);
        QCOMPARE(t->Mode(), 2);

        Module1::OwlMode = 2;
        QWidget results;
        results.setWindowTitle(QStringLiteral("History for Ada"));
        results.show();
        results.activateWindow();
        QVERIFY(TestEnv::waitActive(&results));
        // Ticks while another window is in front are dropped, not saved up: the count stays at 0,
        // and the first tick after the main window returns gives frame 1.
        t->Event_Action();
        t->Event_Action();
        QCOMPARE(Module1::OwlBodyFrame, 0);
        results.close();
        mw->activateWindow();
        QVERIFY(TestEnv::waitActive(mw));
        t->Event_Action();
        QCOMPARE(Module1::OwlBodyFrame, 1);
        // Only one frame of the run was played, so the timer has not stopped itself and is stopped
        // here.
        t->setMode(0);
    }

    // Running on its own, the timer plays the three frames and stops.
    void bodyTimerRuns()
    {
        Module1::OwlBodyFrame = 0;
        Module1::OwlMode = 2;
        mw->Timer3->setMode(2);
        // The wait lets the event loop deliver the timer's own ticks. It relies on the main window
        // still being in front, since the animation holds otherwise.
        QVERIFY(TestEnv::waitFor([this] { return mw->Timer3->Mode() == 0; }, 5000));
        QCOMPARE(mw->OwlBodyCanvas->surface(), expectedBody(Resources::owlbody4()));
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the moc output
// has to be included here, after the class, for its meta-object code to be built.
QV_TEST_MAIN(TestOwl)
#include "tst_owl.moc"
