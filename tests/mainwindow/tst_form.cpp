// The drill screen's form: every control under its name, where the form puts it, with its
// caption and start state; the window's own size and frame.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include "mainwindow/mainwindow.h"
#include "platform/movieplayer.h"
#include "platform/updater.h"
#include "shell/module1.h"
#include "testenv.h"

// Checks the drill screen against fixed expectations: names, rectangles, captions, start state,
// window frame and what is painted. One shared MainWindow, made in initTestCase() and held in mw,
// serves the tests, and Qt Test runs the slots in the order they are declared. That order matters
// near the end, because closeRefused() leaves the quit flag set and closeAllowed() destroys the
// window and puts a new one in mw. Controls are found by object name through control(), and
// controls() runs once for each row of controls_data().
class TestForm : public QObject
{
    Q_OBJECT
private:
    MainWindow *mw = nullptr;

    // Searches the whole widget tree under the window. A missing name and a duplicated name both
    // give null, so a caller's null check also proves that the name is unique. The letter buttons
    // share one object name and so can't be fetched this way.
    QWidget *control(const QString &name)
    {
        const auto all = mw->findChildren<QWidget *>(name);
        return all.size() == 1 ? all.first() : nullptr;
    }

private Q_SLOTS:
    // The settings file has to exist before the first call of MainWindow::shared(), since the
    // donation rows of controls_data() expect those three labels to be visible. If a check fails
    // here, Qt Test skips the remaining tests.
    void initTestCase()
    {
        // The form as it shows where a donation page is set (without one the line is hidden).
        const QString settings = Updater::settingsFile();
        QDir().mkpath(QFileInfo(settings).absolutePath());
        QFile f(settings);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[web]\ndonate=https://quorvel.example.net/give\n");
        // Closing flushes the buffered text to disk, so the window finds the complete file.
        f.close();
        mw = MainWindow::shared();
        QVERIFY(TestEnv::waitExposed(mw));
    }

    void sharedInstance()
    {
        QVERIFY(MainWindow::exists());
        QCOMPARE(MainWindow::shared(), mw);
    }

    // The 650 by 507 size belongs to the central widget and leaves out the menu bar, which
    // QMainWindow lays out separately above it.
    void window()
    {
        QCOMPARE(mw->Form->size(), QSize(650, 507));
        QCOMPARE(mw->centralWidget(), mw->Form);
        // The program's menu bar sits above the form.
        QCOMPARE(mw->menuBar()->objectName(), QStringLiteral("MenuBar1"));
        QVERIFY(!mw->menuBar()->actions().isEmpty());
        // The frame must offer minimizing but neither maximizing nor closing.
        const Qt::WindowFlags f = mw->windowFlags();
        QVERIFY(f.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!f.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!f.testFlag(Qt::WindowCloseButtonHint));
        // Not resizable: minimum and maximum are the same.
        QCOMPARE(mw->minimumSize(), mw->maximumSize());
        // Both an empty title and one that begins with the program's name are accepted.
        QVERIFY(mw->windowTitle().isEmpty() || mw->windowTitle().startsWith(QStringLiteral("Quorvel")));
    }

    // The row name serves as the test tag and as the object name to look up, so a failure report
    // names the control directly.
    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry"); // window coordinates
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("visible");
        // Rows state the last two values only when a control starts disabled or hidden. The
        // caption is converted by QString's const char * constructor, which reads UTF-8, so the
        // ellipsis in "Choose Test…" survives.
        auto row = [](const char *name, QRect g, const QString &text, bool enabled = true,
                      bool visible = true) {
            QTest::newRow(name) << QString::fromLatin1(name) << g << text << enabled << visible;
        };
        row("RoundRectangle1", QRect(20, 421, 610, 63), QString());
        row("Status", QRect(37, 428, 366, 22), "Status : Idle");
        row("StaticText2", QRect(585, 434, 36, 36), "%");
        row("CorrectPercent", QRect(517, 434, 65, 36), "0");
        row("StaticText8", QRect(403, 434, 110, 36), "Score:");
        row("CorrectCounter", QRect(111, 452, 35, 27), "0");
        row("StaticText5", QRect(32, 452, 76, 27), "Correct:");
        // The trailing space counts, because captions are compared exactly.
        row("IncorrectCounter", QRect(235, 452, 35, 27), "0 ");
        row("StaticText4", QRect(143, 452, 90, 27), "Incorrect:");
        row("RetriedCounter", QRect(368, 452, 35, 27), "0");
        row("StaticText3", QRect(267, 452, 99, 27), "Corrected:");
        row("StartTestButton", QRect(193, 128, 164, 45), "Start Drill");
        row("ChooseTestButton", QRect(193, 73, 164, 45), "Choose Test…");
        // Logoff and Show History start disabled.
        row("LogoffButton", QRect(193, 18, 164, 45), "Logoff", false);
        row("ShowResultsButton", QRect(20, 128, 164, 45), "Show History…", false);
        row("ChoosePupilButton", QRect(20, 73, 164, 45), "Choose Pupil…");
        // Its x of 691 lies beyond the form's width of 650, and it is hidden and disabled as well.
        row("IntegrateCheckbox", QRect(691, 146, 186, 23), "Integrate Troublers", false, false);
        // The expected text is a single space, not an empty string.
        row("CorrectionBoardField", QRect(20, 181, 610, 228), " ");
        row("SpellAttempt", QRect(37, 274, 447, 52), QString());
        row("OwlBodyCanvas", QRect(506, 244, 100, 118), QString());
        row("OwlFaceCanvas", QRect(551, 274, 31, 24), QString());
        row("CorrectionCanvas", QRect(34, 337, 455, 57), QString());
        row("SubmitButton", QRect(523, 212, 90, 20), "Submit");
        row("RepeatButton", QRect(523, 371, 90, 20), "Repeat");
        row("NumberWords", QRect(571, 139, 59, 22), "10");
        row("StaticNumWords", QRect(430, 137, 134, 26), "Words for this drill:");
        row("StaticText1", QRect(340, 14, 70, 22), "Class :");
        row("StaticText6", QRect(340, 40, 70, 22), "Pupil :");
        row("StaticText7", QRect(350, 92, 60, 22), "Test :");
        row("Line1", QRect(415, 35, 206, 1), QString());
        row("ClassLabel", QRect(416, 14, 205, 22), QString());
        row("Line2", QRect(415, 61, 206, 1), QString());
        row("Line3", QRect(415, 113, 206, 1), QString());
        row("LoadTestLabel", QRect(416, 92, 205, 22), QString());
        row("LoadPupilLabel", QRect(416, 40, 205, 22), QString());
        row("StaticText9", QRect(350, 66, 60, 22), "Unit :");
        row("Line8", QRect(415, 87, 206, 1), QString());
        row("CategoryLabel", QRect(416, 66, 205, 22), QString());
        row("NewPupilButton", QRect(20, 18, 164, 45), "New Pupil…");
        // These three rows are visible because initTestCase() wrote a donation page into the
        // settings.
        row("DonateLabel", QRect(99, 485, 267, 20), "If you find this software useful, please consider a");
        row("DonateLink", QRect(366, 485, 55, 20), "donation.");
        row("DonateLink1", QRect(438, 485, 115, 20), "I've already donated.");
    }

    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        QFETCH(bool, enabled);
        QFETCH(bool, visible);
        QWidget *w = control(name);
        QVERIFY2(w, qPrintable(name + " missing or not unique"));
        // Positions are mapped to the form, whatever the direct parent is, so nested controls can
        // be listed in the same coordinates. OwlFaceCanvas is listed at (551, 274) and its parent
        // OwlBodyCanvas at (506, 244), which puts the face at (45, 30) inside the body.
        const QRect inWindow(w->mapTo(mw->Form, QPoint(0, 0)), w->size());
        QCOMPARE(inWindow, geometry);
        // Stays empty for a widget of none of the kinds tried below, which matches the rows that
        // give QString() as their text. QCOMPARE treats a null and an empty QString as equal.
        QString shown;
        if (auto *l = qobject_cast<QLabel *>(w))
            shown = l->text();
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            shown = b->text();
        else if (auto *g = qobject_cast<QGroupBox *>(w))
            shown = g->title();
        else if (auto *e = qobject_cast<QLineEdit *>(w))
            shown = e->text();
        else if (auto *c = qobject_cast<QComboBox *>(w))
            shown = c->currentText();
        QCOMPARE(shown, text);
        QCOMPARE(w->isEnabled(), enabled);
        // isVisibleTo() asks whether the control would show if the window did, so the result
        // doesn't depend on the window being on screen at that moment.
        QCOMPARE(w->isVisibleTo(mw), visible);
        // Labels must not let the user select their text with mouse or keyboard.
        if (auto *l = qobject_cast<QLabel *>(w))
            QCOMPARE(l->textInteractionFlags(), Qt::NoTextInteraction);
    }

    // Index 0 is the space button, 1 to 26 are the letters in order, 27 is the apostrophe and 28
    // the left arrow. Code that indexes AlphaButton relies on this layout.
    void letterButtons()
    {
        QCOMPARE(mw->AlphaButton.size(), 29);
        // The count by object name must equal the array's size, so no extra button of that name
        // exists in the window.
        QCOMPARE(mw->findChildren<QPushButton *>(QStringLiteral("AlphaButton")).size(), 29);
        auto place = [this](int i) {
            QPushButton *b = mw->AlphaButton[i];
            return QRect(b->mapTo(mw->Form, QPoint(0, 0)), b->size());
        };
        // Buttons are 32 wide but 31 apart, so neighbours share a one-pixel border. Button 1
        // starts at x = 37 and button 13 at 37 + 31 * 12 = 409.
        for (int i = 1; i <= 13; ++i)
            QCOMPARE(place(i), QRect(37 + 31 * (i - 1), 212, 32, 32));
        // The second row starts again at x = 37, and its y of 243 is 31 below the first row, so
        // the rows share a border too.
        for (int i = 14; i <= 26; ++i)
            QCOMPARE(place(i), QRect(37 + 31 * (i - 14), 243, 32, 32));
        QCOMPARE(place(0), QRect(440, 212, 44, 32));
        QCOMPARE(place(27), QRect(440, 243, 44, 32));
        // The arrow has the height of the answer field, 52, and starts one pixel inside its right
        // edge (37 + 447 = 484).
        QCOMPARE(place(28), QRect(483, 274, 22, 52));
        QCOMPARE(mw->AlphaButton[0]->text(), QStringLiteral("Spc"));
        QCOMPARE(mw->AlphaButton[27]->text(), QStringLiteral("'"));
        QCOMPARE(mw->AlphaButton[28]->text(), QStringLiteral("←"));
        for (QPushButton *b : mw->AlphaButton) {
            QVERIFY(b->isEnabled());
            // Without NoFocus, clicking a letter would take the keyboard focus away from the
            // answer field.
            QCOMPARE(b->focusPolicy(), Qt::NoFocus);
            QCOMPARE(b->parentWidget(), mw->CorrectionBoardField);
        }
    }

    // Covers the start values that the table in controls_data() has no column for.
    void startState()
    {
        QVERIFY(mw->SpellAttempt->isReadOnly());
        // QFont::family() gives the family that was asked for, so this holds even where the font
        // isn't installed.
        QCOMPARE(mw->SpellAttempt->font().family(), QStringLiteral("DejaVu Sans Mono"));
        QCOMPARE(mw->NumberWords->count(), 7);
        QCOMPARE(mw->NumberWords->itemText(6), QStringLiteral("50"));
        QVERIFY(mw->SubmitButton->isDefault());
        // The parent decides what moves, hides and clips together: the face goes with the body,
        // the status line with its rounded panel.
        QCOMPARE(mw->OwlFaceCanvas->parentWidget(), mw->OwlBodyCanvas);
        QCOMPARE(mw->Status->parentWidget(), mw->RoundRectangle1);
        QCOMPARE(mw->StartTestButton->focusPolicy(), Qt::NoFocus);
        QVERIFY(mw->MoviePlayer1);
        QCOMPARE(mw->MoviePlayer1->objectName(), QStringLiteral("MoviePlayer1"));
        QVERIFY(mw->Timer1->isActive());
        // The pointer is tested first, so a missing timer fails the check instead of crashing the
        // test.
        QVERIFY(mw->Timer2 && mw->Timer2->Period() == 300 && mw->Timer2->Mode() == 0);
        QVERIFY(mw->Timer3 && mw->Timer3->Period() == 100 && mw->Timer3->Mode() == 0);
        QCOMPARE(mw->ClassLastTest.size(), 1);
        QCOMPARE(mw->jcp, false);
        QCOMPARE(Module1::OwlMode, 1);
        // pixelSize() returns -1 for a font set in points, so this also requires a size given in
        // pixels.
        QCOMPARE(mw->CorrectionBoardField->font().pixelSize(), 9);
        QCOMPARE(mw->CorrectPercent->palette().color(QPalette::WindowText), QColor(0x00, 0x00, 0x99));
        QCOMPARE(mw->IncorrectCounter->palette().color(QPalette::WindowText), QColor(0xB2, 0x00, 0x00));
        QVERIFY(mw->DonateLink->font().underline());
    }

    // The open event gives the letter buttons lower-case letters.
    void lettersAfterOpen()
    {
        // Index 1 gives 'a' + 0 and index 26 gives 'a' + 25, which is 'z'. The space, apostrophe
        // and arrow buttons lie outside this range.
        for (int i = 1; i <= 26; ++i)
            QCOMPARE(mw->AlphaButton[i]->text(), QString(QChar('a' + i - 1)));
    }

    // Closing is refused unless the quit flags allow it, whatever the application says.
    void closeRefused()
    {
        Module1::QuitWindowClose = false;
        // A result of true means the close is refused. The argument is set against the flag both
        // times, true with the flag off and false with it on, to show that the flag decides.
        QVERIFY(mw->Event_CancelClose(true));
        QVERIFY(!mw->close());
        QVERIFY(MainWindow::exists());
        Module1::QuitWindowClose = true;
        QVERIFY(!mw->Event_CancelClose(false));
    }

    // What the window draws for the labels that name the pupil, class, test and unit: the text
    // shows inside the label's place and nowhere else. The picture is kept in the test's home.
    void labelsDrawn_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("pupil") << "LoadPupilLabel" << "Ada";
        QTest::newRow("class") << "ClassLabel" << "Room 4";
        QTest::newRow("test") << "LoadTestLabel" << "Week 1";
        QTest::newRow("unit") << "CategoryLabel" << "Autumn";
    }
    // Takes one picture of the window with the label empty and one with the text, then counts the
    // pixels that differ inside and outside the label's rectangle.
    void labelsDrawn()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        auto *label = qobject_cast<QLabel *>(control(name));
        QVERIFY(label);
        // The label has to be empty in the first picture, or text left there would hide the
        // difference.
        label->clear();
        const QImage before = mw->grab().toImage();
        label->setText(text);
        const QImage after = mw->grab().toImage();
        // Cleared before the checks, so a failing row doesn't leave its text for the next one.
        label->clear();
        // The loop reads both images at the same coordinates, so their sizes must agree.
        QCOMPARE(after.size(), before.size());
        const QString picture = TestEnv::home() + QStringLiteral("/mainwindow-%1.png").arg(name);
        QVERIFY(after.save(picture));
        QVERIFY(QFileInfo(picture).size() > 0);

        // Mapped to the window and not to the form, because the grabbed picture includes the menu
        // bar above the form.
        const QRect place(label->mapTo(mw, QPoint(0, 0)), label->size());
        int inside = 0, outside = 0;
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x)
                if (after.pixel(x, y) != before.pixel(x, y))
                    ++(place.contains(x, y) ? inside : outside);
        QVERIFY2(inside > 0, "the text is not drawn");
        QCOMPARE(outside, 0);
    }

    // Closing with the quit flag set ends the window; the next use makes a new one.
    void closeAllowed()
    {
        // Sets the flag itself, so this test also works when run alone.
        Module1::QuitWindowClose = true;
        QVERIFY(mw->close());
        // Polls for the end of the window, since it may still exist when close() returns.
        QVERIFY(TestEnv::waitFor([] { return !MainWindow::exists(); }));
        // The old pointer is dead by now, so mw must be replaced before it is used again.
        mw = MainWindow::shared();
        QVERIFY(MainWindow::exists());
        // A lower-case letter shows that the new window has gone through its open event too.
        QCOMPARE(mw->AlphaButton[1]->text(), QStringLiteral("a"));
    }
};

QV_TEST_MAIN(TestForm)
#include "tst_form.moc"
