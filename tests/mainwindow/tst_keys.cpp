// The on-screen letter keyboard, the spoken echo of keys and the correction board.
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "mainwindow/mainwindow.h"
#include "platform/speechengine.h"
#include "platform/ticks.h"
#include "shell/module1.h"
#include "speech/speechchannel.h"
#include "testenv.h"

namespace
{
// Stands in for the program's tick clock and moves when a test writes to it. With time frozen like
// this, the idle deadline is an exact number: a key pressed at 5000 must set it to 5000 + 1200 =
// 6200.
int g_ticks = 1000;
}

// The tests share one MainWindow and the globals of Module1, so what one test leaves is still
// there when the next begins. init puts them into a quiet state with no drill and a read-only
// field; a test that wants a key echoed calls awaitAnswer afterwards to open the drill. What was
// said is read back from the speech engine's transcript.
class TestKeys : public QObject
{
    Q_OBJECT
private:
    MainWindow *mw = nullptr;

    QStringList spoken() { return Module1::sc->engine()->transcript(); }
    void clearSpoken() { Module1::sc->engine()->clearTranscript(); }

    // An answer is awaited in a running drill.
    void awaitAnswer(bool speakLetters = true)
    {
        // An echo needs these four together: a drill running, no word being spelled out, letters
        // switched on and a field that can be written to. echoConditions takes them away one at a
        // time.
        Module1::test = true;
        Module1::SpellingOut = false;
        Module1::SpeakLetters = speakLetters;
        mw->SpellAttempt->setReadOnly(false);
        mw->SpellAttempt->clear();
        clearSpoken();
    }

private Q_SLOTS:
    void initTestCase()
    {
        Platform::setTicksSource([] { return g_ticks; });
        // The channel has to exist before init runs, because init already clears the transcript
        // through it. The engine is checked at once: a test that expects silence proves something
        // only if speech would have worked.
        Module1::sc = new SpeechChannel;
        QVERIFY(Module1::sc->engine()->isAvailable());
        mw = MainWindow::shared();
        mw->Timer1->stop(); // ticks are driven by hand
        QVERIFY(TestEnv::waitExposed(mw));
    }

    void init()
    {
        MainWindow::ShiftKeySource = [] { return false; };
        // Run by hand because the timer is stopped: without this tick the buttons would keep the
        // capitals that a test with Shift held has left on them.
        mw->Timer1_Action();
        Module1::test = false;
        Module1::SpeakLetters = false;
        mw->SpellAttempt->setReadOnly(true);
        mw->SpellAttempt->clear();
        clearSpoken();
    }

    // The captions follow Shift within one tick, both ways; the three special keys never change.
    void captionsFollowShift()
    {
        bool shift = true;
        MainWindow::ShiftKeySource = [&shift] { return shift; };
        mw->Timer1_Action();
        QVERIFY(Module1::ShiftIsDown);
        // Buttons 1 to 26 carry the alphabet in order: index 1 gives 'A' + 0 = A and index 26
        // gives 'A' + 25 = Z. Index 0 is the space, 27 the apostrophe and 28 the back arrow.
        for (int i = 1; i <= 26; ++i)
            QCOMPARE(mw->AlphaButton[i]->text(), QString(QChar('A' + i - 1)));
        QCOMPARE(mw->AlphaButton[0]->text(), QStringLiteral("Spc"));
        QCOMPARE(mw->AlphaButton[27]->text(), QStringLiteral("'"));
        QCOMPARE(mw->AlphaButton[28]->text(), QStringLiteral("←"));
        shift = false;
        mw->Timer1_Action();
        QCOMPARE(mw->AlphaButton[14]->text(), QStringLiteral("n"));
        // The source refers to a local variable of this test and must not be called after the test
        // returns; init puts a new one in place before the next.
        MainWindow::ShiftKeySource = {};
    }

    // A click goes through the field's selection; the echo gets what was inserted.
    void clickEdits_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("selStart"); // caret when selLength is 0
        QTest::addColumn<int>("selLength");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QStringList>("echo");
        const QStringList none;
        QTest::newRow("letter at end") << "ca" << 2 << 0 << false << 20 << "cat" << 3 << QStringList{"t"};
        // The letter A is spoken as "eh", here with "capital" before it because Shift is held; the
        // row for Q shows a letter that is spoken as itself.
        QTest::newRow("capital in middle")
            << "ct" << 1 << 0 << true << 1 << "cAt" << 2 << QStringList{"capital eh"};
        QTest::newRow("capital Q") << "" << 0 << 0 << true << 17 << "Q" << 1 << QStringList{"capital Q"};
        QTest::newRow("letter over selection")
            << "cxxt" << 1 << 2 << false << 1 << "cat" << 2 << QStringList{"eh"};
        QTest::newRow("space") << "ab" << 1 << 0 << false << 0 << "a b" << 2 << QStringList{"space"};
        QTest::newRow("apostrophe shifted")
            << "dont" << 3 << 0 << true << 27 << "don't" << 4 << QStringList{"apostrophe"};
        QTest::newRow("back one") << "cat" << 3 << 0 << false << 28 << "ca" << 2 << none;
        QTest::newRow("back mid") << "cat" << 2 << 0 << false << 28 << "ct" << 1 << none;
        // A selection is removed as a whole and nothing further: positions 1 to 3 of "catalog" are
        // "ata", which leaves "clog".
        QTest::newRow("back selection") << "catalog" << 1 << 3 << false << 28 << "clog" << 1 << none;
        QTest::newRow("back at start") << "cat" << 0 << 0 << false << 28 << "cat" << 0 << none;
    }

    void clickEdits()
    {
        QFETCH(QString, before);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QFETCH(bool, shift);
        QFETCH(int, button);
        QFETCH(QString, after);
        QFETCH(int, caret);
        QFETCH(QStringList, echo);
        MainWindow::ShiftKeySource = [shift] { return shift; };
        mw->Timer1_Action();
        awaitAnswer();
        // The text goes in after awaitAnswer, which empties the field, and before the caret or
        // selection is set, because setText moves the caret to the end and drops any selection.
        mw->SpellAttempt->setText(before);
        if (selLength > 0)
            mw->SpellAttempt->setSelection(selStart, selLength);
        else
            mw->SpellAttempt->setCursorPosition(selStart);
        g_ticks = 5000;
        // Zero marks the deadline as untouched, which lets the last check tell a key that reached
        // the echo from one that did not.
        Module1::idlecount = 0;
        QTest::mouseClick(mw->AlphaButton[button], Qt::LeftButton);
        QCOMPARE(mw->SpellAttempt->text(), after);
        QCOMPARE(mw->SpellAttempt->cursorPosition(), caret);
        QCOMPARE(spoken(), echo);
        QVERIFY(!mw->AlphaButton[button]->isDown());
        // Every key that changed the field reached the echo (which pushes the idle deadline);
        // the back arrow at the start changed nothing and reached nothing.
        const bool changed = after != before;
        QCOMPARE(Module1::idlecount, changed ? 5000 + 1200 : 0);
    }

    void clickOnReadOnlyField()
    {
        awaitAnswer();
        mw->SpellAttempt->setText(QStringLiteral("ca"));
        // Locked after the text is in place. The field is then the one condition that differs from
        // a drill awaiting an answer, so the silence is due to it.
        mw->SpellAttempt->setReadOnly(true);
        Module1::idlecount = 0;
        // One button of each kind: space, the letter c, apostrophe and back arrow. The deadline
        // staying at 0 shows that the click stops short of PressedAlpha, which moves the deadline
        // even when the field is read-only, as echoConditions checks.
        for (int i : {0, 3, 27, 28})
            QTest::mouseClick(mw->AlphaButton[i], Qt::LeftButton);
        QCOMPARE(mw->SpellAttempt->text(), QStringLiteral("ca"));
        QVERIFY(spoken().isEmpty());
        QCOMPARE(Module1::idlecount, 0);
    }

    // The spoken echo of one key, typed or clicked.
    void echo_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("sentence"); // empty: nothing said
        QTest::newRow("A") << "A"
                           << "capital eh";
        QTest::newRow("a") << "a"
                           << "eh";
        QTest::newRow("B") << "B"
                           << "capital B";
        QTest::newRow("Z") << "Z"
                           << "capital Z";
        QTest::newRow("q") << "q"
                           << "q";
        QTest::newRow("space") << " "
                               << "space";
        QTest::newRow("apostrophe") << "'"
                                    << "apostrophe";
        QTest::newRow("hyphen") << "-"
                                << "dash";
        QTest::newRow("digit") << "7"
                               << "7";
        QTest::newRow("comma") << ","
                               << ",";
        QTest::newRow("backspace") << QString(QChar(8)) << "";
        QTest::newRow("return") << QString(QChar(13)) << "";
        QTest::newRow("enter") << QString(QChar(3)) << "";
    }

    void echo()
    {
        QFETCH(QString, key);
        QFETCH(QString, sentence);
        awaitAnswer();
        mw->PressedAlpha(key);
        // No entry at all is expected for an empty sentence; a list holding one empty string would
        // be a different result.
        QCOMPARE(spoken(), sentence.isEmpty() ? QStringList() : QStringList{sentence});
    }

    // When a key is said, and when only the idle deadline moves.
    void echoConditions_data()
    {
        QTest::addColumn<bool>("drill");
        QTest::addColumn<bool>("speakLetters");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("spellingOut");
        QTest::addColumn<bool>("said");
        QTest::addColumn<bool>("deadlineMoved");
        // The first row meets every condition and each later row breaks one. Silence does not mean
        // that the key was ignored: the deadline moves in every row but the last, where no drill
        // is running.
        QTest::newRow("drill, letters on") << true << true << false << false << true << true;
        QTest::newRow("letters off") << true << false << false << false << false << true;
        QTest::newRow("read-only") << true << true << true << false << false << true;
        QTest::newRow("spelling out") << true << true << false << true << false << true;
        QTest::newRow("no drill") << false << true << false << false << false << false;
    }

    void echoConditions()
    {
        QFETCH(bool, drill);
        QFETCH(bool, speakLetters);
        QFETCH(bool, readOnly);
        QFETCH(bool, spellingOut);
        QFETCH(bool, said);
        QFETCH(bool, deadlineMoved);
        awaitAnswer(speakLetters);
        Module1::test = drill;
        Module1::SpellingOut = spellingOut;
        mw->SpellAttempt->setReadOnly(readOnly);
        g_ticks = 7000;
        Module1::idlecount = 10;
        mw->PressedAlpha(QStringLiteral("k"));
        QCOMPARE(spoken(), said ? QStringList{QStringLiteral("k")} : QStringList());
        QCOMPARE(Module1::idlecount, deadlineMoved ? 7000 + 1200 : 10);
        // init does not reset this flag, so the row puts it back itself.
        Module1::SpellingOut = false;
    }

    // Typing on the keyboard gives the same echo as the buttons and still reaches the field.
    void typedKeys()
    {
        awaitAnswer();
        mw->SpellAttempt->setFocus();
        QTest::keyClicks(mw->SpellAttempt, QStringLiteral("Ab c'"));
        QCOMPARE(mw->SpellAttempt->text(), QStringLiteral("Ab c'"));
        QCOMPARE(spoken(), (QStringList{"capital eh", "b", "space", "c", "apostrophe"}));
        clearSpoken();
        QTest::keyClick(mw->SpellAttempt, Qt::Key_Backspace);
        QCOMPARE(mw->SpellAttempt->text(), QStringLiteral("Ab c"));
        QVERIFY(spoken().isEmpty());
    }

    // A key as the X server delivers it to the answer field: only what went into the field is
    // echoed. Control keys carry control characters (Ctrl+A is character 1) or a plain digit
    // (Ctrl+1) that the field does not take; every key still keeps the owl quiet.
    void keyboardEcho_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text"); // the key's text from the server
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("echo");
        const int ctrl = int(Qt::ControlModifier);
        const QStringList none;
        QTest::newRow("letter") << int(Qt::Key_B) << 0 << "b" << "catb" << QStringList{"b"};
        QTest::newRow("capital") << int(Qt::Key_A) << int(Qt::ShiftModifier) << "A" << "catA"
                                 << QStringList{"capital eh"};
        // Qt's line edit takes Ctrl+A as Select All, so the text stays as it is and there is no
        // insertion to echo.
        QTest::newRow("Ctrl+A") << int(Qt::Key_A) << ctrl << QString(QChar(1)) << "cat" << none;
        QTest::newRow("Ctrl+Shift+B") << int(Qt::Key_B) << (ctrl | int(Qt::ShiftModifier)) << QString(QChar(2))
                                      << "cat" << none;
        QTest::newRow("Ctrl+1") << int(Qt::Key_1) << ctrl << "1" << "cat" << none;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << 0 << QString(QChar(27)) << "cat" << none;
        QTest::newRow("Delete at the end") << int(Qt::Key_Delete) << 0 << QString(QChar(127)) << "cat" << none;
        // This key does change the field, "cat" to "ca", yet stays silent: the echo follows what
        // was inserted, not that something changed.
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << 0 << QString(QChar(8)) << "ca" << none;
    }

    void keyboardEcho()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(QString, after);
        QFETCH(QStringList, echo);
        awaitAnswer();
        mw->SpellAttempt->setFocus();
        mw->SpellAttempt->insert(QStringLiteral("cat"));
        g_ticks = 9000;
        Module1::idlecount = 0;
        // The text is handed over explicitly, since the rows need exact characters such as 1 for
        // Ctrl+A. Press and release are both sent, and a single echo is expected for the pair.
        QTest::sendKeyEvent(QTest::Press, mw->SpellAttempt, Qt::Key(key), text, Qt::KeyboardModifiers(modifiers));
        QTest::sendKeyEvent(QTest::Release, mw->SpellAttempt, Qt::Key(key), text, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(mw->SpellAttempt->text(), after);
        QCOMPARE(spoken(), echo);
        QCOMPARE(Module1::idlecount, 9000 + 1200);
    }

    // The blank board: pale blue strip, grey 2-pixel border, white corners.
    void correctionBoard_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QColor>("colour");
        const QColor fill(237, 243, 254), border(127, 127, 127), white(Qt::white);
        QTest::newRow("centre") << QPoint(227, 28) << fill;
        // The border takes the two outermost pixels, 0 and 1, so x = 3 is already inside. The
        // right and bottom edges are at 454 and 56, one less than the size of 455 by 57.
        QTest::newRow("inside left") << QPoint(3, 28) << fill;
        QTest::newRow("top border") << QPoint(227, 0) << border;
        QTest::newRow("top border 2") << QPoint(227, 1) << border;
        QTest::newRow("bottom border") << QPoint(227, 56) << border;
        QTest::newRow("left border") << QPoint(0, 28) << border;
        QTest::newRow("right border") << QPoint(454, 28) << border;
        QTest::newRow("corner") << QPoint(0, 0) << white;
        QTest::newRow("far corner") << QPoint(454, 56) << white;
    }

    void correctionBoard()
    {
        QFETCH(QPoint, at);
        QFETCH(QColor, colour);
        QCOMPARE(mw->correctionbase.size(), QSize(455, 57));
        QCOMPARE(mw->correctiongraphic.size(), QSize(455, 57));
        QCOMPARE(QColor(mw->correctionbase.pixel(at)), colour);
        QCOMPARE(QColor(mw->correctiongraphic.pixel(at)), colour);
    }

    // The canvas shows the board with its white corners see-through.
    void correctionCanvasShowsBoard()
    {
        QImage shown(455, 57, QImage::Format_ARGB32);
        // Red shows through wherever the canvas leaves a pixel unpainted, so a see-through corner
        // does not come out white. Rendering without the window background keeps the widget's own
        // backdrop out of the picture.
        shown.fill(Qt::red);
        mw->CorrectionCanvas->render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
        QCOMPARE(QColor(shown.pixel(227, 28)), QColor(237, 243, 254));
        QCOMPARE(QColor(shown.pixel(227, 0)), QColor(127, 127, 127));
        QVERIFY(QColor(shown.pixel(0, 0)) != QColor(Qt::white));
    }

    // Text drawn on the board the way the drill spells a word out shows on the canvas.
    void spelledOutWordShows()
    {
        {
            // The inner block ends the painter before the image is shown; the board is copied in
            // first so that the word stands on a blank one.
            QPainter p(&mw->correctiongraphic);
            p.drawImage(0, 0, mw->correctionbase);
            QFont f(QStringLiteral("DejaVu Sans Mono"));
            f.setPixelSize(42);
            p.setFont(f);
            p.setPen(QColor(0, 0, 154));
            p.drawText(Module1::spelloutX, Module1::spelloutY, QStringLiteral("WWW"));
        }
        mw->ShowCorrectionGraphic();
        QImage shown(455, 57, QImage::Format_ARGB32);
        mw->CorrectionCanvas->render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
        int blue = 0;
        // Counts pixels of exactly the pen colour within 80 by 40 = 3200; the blended edges of the
        // letters do not match, hence a modest threshold instead of an exact number.
        for (int x = 10; x < 90; ++x)
            for (int y = 5; y < 45; ++y)
                if (QColor(shown.pixel(x, y)) == QColor(0, 0, 154))
                    ++blue;
        QVERIFY2(blue > 100, qPrintable(QString::number(blue)));
        // Wiping restores the blank board.
        QPainter(&mw->correctiongraphic).drawImage(0, 0, mw->correctionbase);
        // Painted over the earlier picture without calling ShowCorrectionGraphic again. The point
        // checked, 30 across and 25 down, lies within the area where the blue was counted.
        mw->CorrectionCanvas->render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
        QCOMPARE(QColor(shown.pixel(30, 25)), QColor(237, 243, 254));
    }
};

QV_TEST_MAIN(TestKeys)
#include "tst_keys.moc"
