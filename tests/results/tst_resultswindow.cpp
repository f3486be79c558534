// The results window with a fixture pupil: what each tab shows, the opening's effects on the
// shared state, closing, the turn to the mastery tab, row stripes, the graph on screen and
// the recordings of the listed words.
#include "testenv.h"
#include "resultsfixture.h"

#include "platform/movieplayer.h"
#include "platform/ticks.h"
#include "results/resultscontrols.h"
#include "results/resultswindow.h"
#include "shell/menubar1.h"
#include "shell/module1.h"
#include "speech/recordedword.h"
#include "speech/speechchannel.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <sndfile.h>

namespace
{

// Root of the recordings on this computer. Below it each recording sits in a folder named by the
// capital first letter of its word, so "dog" is looked for at D/dog.wav. init() deletes the whole
// folder, so a test that finds it present knows that its own steps made it.
QString audioFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Quorvel/Audio";
}

// Writes a playable mono WAV file: 22050 samples at 22050 per second last one second. That is long
// enough to catch the player while it is playing and well inside the five seconds a test waits for
// the end. A failing QVERIFY or QCOMPARE in here returns from this helper alone; the calling test
// is marked failed but runs on.
void writeRecording(const QString &path)
{
    // libsndfile creates the file but not the folders above it, so the letter folder has to exist
    // before sf_open().
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    SF_INFO info{};
    info.samplerate = 22050;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *f = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    QVERIFY(f);
    QVector<short> samples(22050, 1000);
    // The count returned is in frames, and with one channel a frame is one sample, so it can be
    // compared with the size of the vector.
    QCOMPARE(sf_writef_short(f, samples.data(), samples.size()), sf_count_t(samples.size()));
    // Closing finishes the file, which has to happen before a row is selected and the window loads
    // the recording.
    sf_close(f);
}

QRgb pixelOf(QWidget *w, int x, int y)
{
    return w->grab().toImage().pixel(x, y);
}

// The part of the bar's length drawn as filled, read from its middle row: the pixels in the
// colour drawn at its left end, where a bar with any progress is filled.
double filledPart(QWidget *bar)
{
    // The scan keeps the last matching pixel and does not stop at the first different one, so a
    // gap or a figure drawn over the fill does not cut the measure short. With a width of 200 and
    // the last match at x = 149 the result is 150 / 200 = 0.75. For a bar at 0 the pixel at x = 3
    // would be background, so the result means something only when there is progress.
    const QImage image = bar->grab().toImage();
    const int y = image.height() / 2;
    const QRgb fill = image.pixel(3, y);
    int last = 3;
    for (int x = 3; x < image.width(); ++x)
        if (image.pixel(x, y) == fill)
            last = x;
    return double(last + 1) / image.width();
}

} // namespace

// Every test works on the one shared ResultsWindow and on the static members of Module1. init()
// puts that state back before each test and each data row, the test changes what it needs and then
// opens the window, and cleanup() closes it. Records have to be changed before openWindow(),
// because the tabs are expected to be filled as soon as it returns.
class TestResultsWindow : public QObject
{
    Q_OBJECT
    MainWindowStandIn *main = nullptr;

    // ResultsWindow::shared() builds and shows the window if there is none and otherwise returns
    // the open one. Hiding the main window afterwards is what lets the closing tests see whether
    // it is shown again.
    ResultsWindow *openWindow()
    {
        ResultsWindow *w = ResultsWindow::shared();
        main->window.hide(); // as the main window's opener does
        return w;
    }

    // Closes the window if it is open. exists() is asked first because shared() would open a new
    // window just to close it.
    void closeWindow()
    {
        if (ResultsWindow::exists()) {
            // With this flag false the first close is refused and merely sets the flag, as
            // closeAfterQuitQuestion() shows, so one close() would leave the window open for the
            // next test.
            Module1::QuitWindowClose = true;
            ResultsWindow::shared()->close();
        }
        QVERIFY(!ResultsWindow::exists());
    }

    // What the speech engine was asked to say since init() cleared its transcript, oldest first.
    QStringList spoken() const { return Module1::sc->engine()->transcript(); }

private Q_SLOTS:
    void initTestCase()
    {
        main = new MainWindowStandIn;
        Module1::sc = new SpeechChannel;
    }
    void cleanupTestCase()
    {
        // Module1::sc is a static member that outlives this object, so it is set to null once the
        // channel is gone and does not keep pointing at freed memory.
        delete Module1::sc;
        Module1::sc = nullptr;
        delete main;
    }
    // Runs before each test and before each data row. A test that changes another shared flag
    // needs it reset here too, or its value carries over into the tests that follow.
    void init()
    {
        // Fills the records again, since several tests empty them with clearRecords() or replace
        // the words, the mastered words and the mastery message.
        loadFixturePupil();
        main->LoadTestLabel->setText("Short A Words");
        main->window.show();
        // Both drill flags start out true so that finding them false after opening proves that the
        // opening cleared them.
        Module1::test = true;
        Module1::Retry = true;
        Module1::QuitWindowClose = true;
        Module1::quitwindow = false;
        Module1::DHistoryClearing = false;
        Module1::useVoiceRecording = false;
        Module1::NetworkActive = false;
        Module1::MovieIsPlaying = false;
        Module1::sc->engine()->clearTranscript();
        QDir(audioFolder()).removeRecursively();
    }
    // Qt calls this after a failed test as well, so a test that stopped halfway does not hand its
    // open window to the next one.
    void cleanup()
    {
        closeWindow();
    }

    void openingEndsTheDrill()
    {
        ResultsWindow *w = openWindow();
        QVERIFY(w->isVisible());
        QCOMPARE(Module1::test, false);
        QCOMPARE(Module1::Retry, false);
        QCOMPARE(w->windowTitle(), QStringLiteral("History"));
        QCOMPARE(w->ResultsPanel->Value(), int(ResultsWindow::LastDrillTab));
        QVERIFY(w->LastTestListBox->isVisible());
        QVERIFY(!w->HistoryListBox->isVisible());
        // A second reference neither rebuilds nor reopens.
        QCOMPARE(ResultsWindow::shared(), w);
        // This is also the smallest size the form may take, as growingTheWindow() checks.
        QCOMPARE(w->Form->size(), QSize(649, 542));
    }

    void lastDrillTab()
    {
        ResultsWindow *w = openWindow();
        // A word right at the first try leaves the correction and retry cells blank. A missed word
        // shows X, the correct spelling and the mark of the second try; where two spellings are
        // accepted, both stand in the correction with a slash between them.
        const QList<QStringList> expected{
            {"1.", "cat", Check, "", ""},
            {"2.", "dgo", "X", "dog", Check},
            {"3.", "colr", "X", "color/colour", "X"},
            {"4.", "sun", Check, "", ""},
        };
        QCOMPARE(rowsOf(w->LastTestListBox), expected);
        // No row is selected on opening, unlike the troublers, which open on the first row, and
        // the drill log, which opens on its last.
        QCOMPARE(w->LastTestListBox->ListIndex(), -1);
        QCOMPARE(w->LTPercentLabel->text(), QStringLiteral("Score for this drill: 63%"));
        QStringList headings;
        for (int c = 0; c < 5; ++c)
            headings << w->LastTestListBox->horizontalHeaderItem(c)->text();
        QCOMPARE(headings, (QStringList{"#", "You spelled it:", "First Try:", "Correction:", "Retry:"}));
    }

    void lastDrillWithoutDrill_data()
    {
        QTest::addColumn<int>("words");
        QTest::newRow("no last drill") << 0;
        QTest::newRow("full drill of 50") << 50;
    }
    // Covers both ends of the list. With no words the score label is blank rather than 0% and the
    // print button is off; with 50 words each has its row.
    void lastDrillWithoutDrill()
    {
        QFETCH(int, words);
        clearRecords();
        // The records count from 1, whereas the rows of the list count from 0.
        for (int n = 1; n <= words; ++n)
            addLastWord(n, QStringLiteral("w%1").arg(n), QStringLiteral("w%1").arg(n), true, "", "");
        ResultsWindow *w = openWindow();
        QCOMPARE(w->LastTestListBox->rowCount(), words);
        // Each of the 50 words is spelled as given and 0% is still expected after clearRecords(),
        // so the score is not worked out from the rows listed.
        QCOMPARE(w->LTPercentLabel->text(), words ? QStringLiteral("Score for this drill: 0%") : QString());
        QCOMPARE(w->PrintTestButton->isEnabled(), words > 0);
    }

    void lastDrillWordChoice_data()
    {
        QTest::addColumn<QString>("spelled");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<QString>("correction");
        QTest::addColumn<QString>("word");
        QTest::newRow("right: what was typed") << "colour" << Check << "" << "colour";
        QTest::newRow("missed: the correction") << "dgo" << "X" << "dog" << "dog";
        QTest::newRow("missed: correction trimmed") << "dgo" << "X" << "  dog " << "dog";
    }
    // LastDrillWord() picks the word that a row's recording is looked up under. With the check
    // mark it is the typed text, so "colour" stays "colour" even where another spelling exists;
    // with X it is the correction without outer blanks, so "  dog " gives "dog".
    void lastDrillWordChoice()
    {
        QFETCH(QString, spelled);
        QFETCH(QString, mark);
        QFETCH(QString, correction);
        QFETCH(QString, word);
        QCOMPARE(ResultsWindow::LastDrillWord(spelled, mark, correction), word);
    }

    // Follows one window through selecting and double-clicking. Selecting a row looks up and loads
    // its recording, and double-clicking then plays or speaks. The recording therefore has to be
    // on disk before setListIndex() is called, and the voice recording flag may change between two
    // double-clicks on the same row.
    void lastDrillRecordings()
    {
        writeRecording(audioFolder() + "/D/dog.wav");
        ResultsWindow *w = openWindow();
        w->LastTestListBox->setListIndex(1); // dgo, corrected to dog
        QVERIFY(w->MoviePlayer1->hasMovie());
        QCOMPARE(w->MoviePlayer1->movie(), audioFolder() + "/D/dog.wav");
        QCOMPARE(w->DestinationFile, audioFolder() + "/D/dog.wav");

        // Recordings off: the saying is spoken even though a recording is loaded.
        w->LastTestListBox_DoubleClick();
        QCOMPARE(spoken(), QStringList{"My dog barks."});
        QVERIFY(!w->MoviePlayer1->isPlaying());

        // Recordings on: the recording plays and the play flag follows the player.
        Module1::useVoiceRecording = true;
        w->LastTestListBox_DoubleClick();
        QVERIFY(w->MoviePlayer1->isPlaying());
        QVERIFY(Module1::MovieIsPlaying);
        // The wait runs the event loop, which the player needs to report its end. The flag should
        // fall after about a second; the limit of 5000 ms leaves room for a slow machine.
        QVERIFY(TestEnv::waitFor([] { return !Module1::MovieIsPlaying; }, 5000));

        // A word with an alternate spelling has no recording: the previous one is not kept,
        // and the word is spoken instead.
        w->LastTestListBox->setListIndex(2);
        QVERIFY(!w->MoviePlayer1->hasMovie());
        w->LastTestListBox_DoubleClick();
        // Of "color/colour" the first spelling is spoken.
        QCOMPARE(spoken().last(), QStringLiteral("color"));

        // A right word is looked up under what was typed; its letter folder is made on the way.
        w->LastTestListBox->setListIndex(3);
        // Nothing was recorded for "sun", so the look-up finds no file and the folder S is all it
        // leaves behind.
        QVERIFY(!w->MoviePlayer1->hasMovie());
        QVERIFY(QFileInfo(audioFolder() + "/S").isDir());
    }

    // The last drill's look-up makes a letter folder only inside an Audio folder that is already
    // there. In lastDrillRecordings() writeRecording() had made that folder, so S appeared; here
    // init() has removed it, and selecting "cat" must leave the disk as it was.
    void localAudioFolderIsNotMadeByTheLastDrill()
    {
        ResultsWindow *w = openWindow();
        w->LastTestListBox->setListIndex(0);
        QVERIFY(!QFileInfo::exists(audioFolder()));
        QVERIFY(!w->MoviePlayer1->hasMovie());
        // The troublers' look-up makes it.
        w->ResultsPanel->setValue(ResultsWindow::TroublersTab);
        // Row 0 is already selected when the window opens and holds the word with two spellings.
        // Row 1 is "dog", which has a single spelling and so a letter folder, D.
        w->TroubListbox->setListIndex(1);
        QVERIFY(QFileInfo(audioFolder() + "/D").isDir());
    }

    // The recording lasts a second and the window is closed right after it starts. The flag is
    // read with no wait in between, so it is the closing that has to lower it and not the end of
    // the recording.
    void closingWhilePlayingClearsThePlayFlag()
    {
        writeRecording(audioFolder() + "/D/dog.wav");
        Module1::useVoiceRecording = true;
        ResultsWindow *w = openWindow();
        w->LastTestListBox->setListIndex(1);
        w->LastTestListBox_DoubleClick();
        QVERIFY(Module1::MovieIsPlaying);
        w->close();
        QVERIFY(!Module1::MovieIsPlaying);
    }

    // The counter shows the selected index plus one: index 0 gives "1 of 3", index 2 gives "3 of
    // 3", and no selection, index -1, gives "0 of 3". The test moves the selection first by code
    // and then by mouse, since both ways have to update the counter.
    void troublersTab()
    {
        ResultsWindow *w = openWindow();
        const QList<QStringList> expected{{"colr", "color/colour"}, {"dgo", "dog"}, {"kat", "cat"}};
        QCOMPARE(rowsOf(w->TroubListbox), expected);
        QCOMPARE(w->TroubListbox->ListIndex(), 0);
        QCOMPARE(w->TroubleWordsCounter->text(), QStringLiteral("1 of 3 Words"));
        w->TroubListbox->setListIndex(2);
        QCOMPARE(w->TroubleWordsCounter->text(), QStringLiteral("3 of 3 Words"));

        // Double-click speaks the saying, or the bare word when there is none.
        w->TroubListbox_DoubleClick();
        // Row 2, "cat", has a saying and row 0 has none, so the transcript ends up with one of
        // each kind, in the order of the double-clicks.
        w->TroubListbox->setListIndex(0);
        w->TroubListbox_DoubleClick();
        QCOMPARE(spoken(), (QStringList{"The cat sat.", "color"}));

        // The pupil's own clicks: the tab, then a double-click on a row.
        QTabBar *tabs = w->ResultsPanel->tabBar();
        // Mouse positions are taken from the laid-out tabs and rows, so the window has to be on
        // screen before they are read.
        QVERIFY(TestEnv::waitExposed(w));
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(ResultsWindow::TroublersTab).center());
        QCOMPARE(w->ResultsPanel->Value(), int(ResultsWindow::TroublersTab));
        QVERIFY(w->TroubListbox->isVisible());
        QVERIFY(!w->LastTestListBox->isVisible());
        // visualRect() answers in the coordinates of the viewport, which is why the double-click
        // goes to the viewport and not to the list itself.
        const QRect dogRow = w->TroubListbox->visualRect(w->TroubListbox->model()->index(1, 0));
        QTest::mouseDClick(w->TroubListbox->viewport(), Qt::LeftButton, {}, dogRow.center());
        QCOMPARE(w->TroubListbox->ListIndex(), 1);
        QCOMPARE(w->TroubleWordsCounter->text(), QStringLiteral("2 of 3 Words"));
        QCOMPARE(spoken().last(), QStringLiteral("My dog barks."));

        // A click below the last row takes the selection away.
        QTest::mouseClick(w->TroubListbox->viewport(), Qt::LeftButton, {}, QPoint(50, 250));
        QCOMPARE(w->TroubListbox->ListIndex(), -1);
        QCOMPARE(w->TroubleWordsCounter->text(), QStringLiteral("0 of 3 Words"));
    }

    void troublerCounts_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("counter");
        QTest::newRow("none") << 0 << "0 of 0 Words";
        QTest::newRow("fifty") << 50 << "1 of 50 Words";
    }
    // An empty list has no first row to select, so the index stays at -1 and the counter reads "0
    // of 0 Words"; with 50 entries the first is selected as usual.
    void troublerCounts()
    {
        QFETCH(int, count);
        QFETCH(QString, counter);
        clearRecords();
        for (int i = 1; i <= count; ++i)
            addTroubler(i, "x", QStringLiteral("w%1").arg(i), "", "");
        ResultsWindow *w = openWindow();
        QCOMPARE(w->TroubListbox->rowCount(), count);
        QCOMPARE(w->TroubleWordsCounter->text(), counter);
        QCOMPARE(w->TroubListbox->ListIndex(), count ? 0 : -1);
    }

    // Checks the figures derived from the log as well as its rows. The log opens on its newest
    // entry, index 2, and therefore counts "3 of 3".
    void drillLogTab()
    {
        ResultsWindow *w = openWindow();
        const QList<QStringList> expected{
            {"Short A Words", "10", "80", "Dec 1, 2026", "9:00 AM"},
            {"Short A Words", "20", "50", "Dec 2, 2026", "9:30 AM"},
            {"Long Vowels", "3", "100", "Dec 3, 2026", "10:00 AM"},
        };
        QCOMPARE(rowsOf(w->HistoryListBox), expected);
        QCOMPARE(w->HistoryListBox->ListIndex(), 2);
        QCOMPARE(w->TestLogCounter->text(), QStringLiteral("3 of 3 Drills"));
        // 10 + 20 + 3 words from the three entries.
        QCOMPARE(w->TotalWordsLabel->text(), QStringLiteral("Total Words Tried: 33"));
        // The average is that of the graph points in Res, not of the entries: (80 + 80 + 50 + 50 +
        // 50 + 50) / 6 = 60. The plain mean of 80, 50 and 100 would be about 77.
        QCOMPARE(w->PerWordAverageLabel->text(), QStringLiteral("Total Word Average: 60%"));
        QCOMPARE(w->Twords, 33);
        // Index 0 is a filler and the points begin at 1. They fit one point for each full five
        // words: 10 words give two points of 80, 20 words give four of 50, and the drill of 3
        // words gives none, so its 100% does not reach the graph.
        QCOMPARE(w->Res, (QVector<int>{0, 80, 80, 50, 50, 50, 50}));
        // The axis divides the 33 words into quarters and rounds: 8.25 gives 8, 16.5 gives 17,
        // 24.75 gives 25, and the last label is the total.
        const QStringList axis{w->StaticText2->text(), w->OneQuarter->text(), w->TwoQuarter->text(),
                               w->ThreeQuarter->text(), w->FourQuarter->text()};
        QCOMPARE(axis, (QStringList{"0", "8", "17", "25", "33"}));

        // A heading click leaves the log in its order; selecting the first row counts it.
        w->ResultsPanel->setValue(ResultsWindow::DrillLogTab);
        QVERIFY(TestEnv::waitExposed(w));
        QHeaderView *header = w->HistoryListBox->horizontalHeader();
        // Five pixels past the left edge of the third heading is inside that section and not on
        // the border, where a press could start a resize.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionPosition(2) + 5, 5));
        QCOMPARE(rowsOf(w->HistoryListBox), expected);
        w->HistoryListBox->setListIndex(0);
        QCOMPARE(w->TestLogCounter->text(), QStringLiteral("1 of 3 Drills"));
        QTest::mouseClick(w->HistoryListBox->viewport(), Qt::LeftButton, {}, QPoint(50, 200));
        QCOMPARE(w->TestLogCounter->text(), QStringLiteral("0 of 3 Drills"));
    }

    void drillLogLengths_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("gapAt"); // entry without a time, 0 for none
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("counter");
        QTest::newRow("empty") << 0 << 0 << 0 << "0 of 0 Drills";
        QTest::newRow("full log") << 200 << 0 << 200 << "200 of 200 Drills";
        QTest::newRow("entry 3 lacks its time") << 4 << 3 << 2 << "2 of 2 Drills";
    }
    // The log is read up to the first entry without a time. In the row with the gap at 3, entry 4
    // is complete but comes after the gap, so two rows are listed and the counter reads "2 of 2
    // Drills".
    void drillLogLengths()
    {
        QFETCH(int, entries);
        QFETCH(int, gapAt);
        QFETCH(int, rows);
        QFETCH(QString, counter);
        clearRecords();
        for (int r = 1; r <= entries; ++r)
            addDrill(r, QStringLiteral("T%1").arg(r), "10", "70", r == gapAt ? "" : "9:00");
        ResultsWindow *w = openWindow();
        QCOMPARE(w->HistoryListBox->rowCount(), rows);
        QCOMPARE(w->TestLogCounter->text(), counter);
        // An empty log has no last row to read. Otherwise row index rows - 1 has to hold entry
        // number rows, which shows that the order is kept and nothing is skipped.
        if (rows)
            QCOMPARE(w->HistoryListBox->Cell(rows - 1, 0), QStringLiteral("T%1").arg(rows));
        // Each entry has 10 words, and the ones behind a gap are left out of the total too: with
        // two rows it is 20, not 40.
        QCOMPARE(w->Twords, rows * 10);
    }

    // The fixture's test has five words, of which "cat" and "sun" are mastered. The bar, its
    // labels, the grid and the two counts in Module1 all have to tell the same 2 of 5.
    void masteryStatusTab()
    {
        ResultsWindow *w = openWindow();
        QCOMPARE(w->MasteryStatus->text(), Module1::Mastery);
        QCOMPARE(Module1::MasteryQuota, 5);
        QCOMPARE(Module1::MasteryProgress, 2);
        QCOMPARE(w->MasteryProgressBar->Maximum(), 5);
        QCOMPARE(w->MasteryProgressBar->Value(), 2);
        QCOMPARE(w->ProgressTowardsMasteryStatic->text(), QStringLiteral("2 words"));
        // Half of 5 is 2.5, which is rounded up.
        QCOMPARE(w->HalfMastery->text(), QStringLiteral("3"));
        QCOMPARE(w->FullMastery->text(), QStringLiteral("5"));
        QCOMPARE(w->StaticText16->text(), QStringLiteral("0"));
        QCOMPARE(w->MasteryLoadedTestStatic->text(), QStringLiteral("For the currently loaded test: Short A Words"));
        QCOMPARE(rowsOf(w->MasteredWordsListbox),
                 (QList<QStringList>{{"cat", "dog", "sun", "color"}, {"hat", "", "", ""}}));
        // The colour grid has six rows of four cells although the words fill only two, so the rows
        // below them have an entry to be drawn from.
        QCOMPARE(w->MasteredWordGrid.size(), 6);
        QCOMPARE(w->MasteredWordGrid.at(0), (QVector<bool>{true, false, true, false}));
        QCOMPARE(w->MasteredWordGrid.at(1), (QVector<bool>{false, false, false, false}));
        QVERIFY(!w->CertificateButton->isEnabled());

        // Mastered cells are green, the others not; a grey grid runs over the whole list.
        w->ResultsPanel->setValue(ResultsWindow::MasteryStatusTab);
        QVERIFY(TestEnv::waitExposed(w));
        QWidget *view = w->MasteredWordsListbox->viewport();
        // The sampled points rest on cells 140 pixels wide and 19 high. x = 139 and y = 18 are the
        // last column and line of the first cell, where the grey grid runs; x = 100, 240 and 380
        // fall in the first three cells, with y = 2 near the top edge; and 19 * 5 is the top of
        // the sixth row.
        const QImage image = view->grab().toImage();
        const QRgb green = qRgb(0x33, 0xBB, 0x33), grey = qRgb(0xCF, 0xCF, 0xCF);
        QCOMPARE(image.pixel(100, 2), green);  // cat
        QVERIFY(image.pixel(100 + 140, 2) != green); // dog
        QCOMPARE(image.pixel(100 + 280, 2), green);  // sun
        QCOMPARE(image.pixel(139, 10), grey);
        QCOMPARE(image.pixel(10, 18), grey);
        QCOMPARE(image.pixel(10, 19 * 5 + 18), grey); // under an empty row too
        QCOMPARE(image.pixel(10, 19 * 5 + 5), image.pixel(10, 19 + 5)); // empty rows are not green

        // A click selects nothing.
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(20, 5));
        QVERIFY(w->MasteredWordsListbox->selectionModel()->selectedIndexes().isEmpty());
    }

    void masteryMessage_data()
    {
        // The word list starts with a filler at index 0, so the list named four holds four words
        // at 1 to 4. The list of mastered words has no filler.
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QStringList>("mastered");
        QTest::addColumn<QString>("testName");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("shown");   // the stored message, else the "Do a drill" text
        QTest::addColumn<int>("barMaximum");
        QTest::addColumn<int>("barValue");
        QTest::addColumn<QString>("half");
        QTest::addColumn<QString>("full");
        QTest::addColumn<QString>("progress");
        const QStringList four{"", "a", "b", "c", "d"};
        // The stored message belongs to another test than the loaded one, so the default text
        // replaces it and the bar goes to 0 of 100 even though one word is mastered.
        QTest::newRow("names another test") << four << QStringList{"a"} << "Level 2" << "Master Level 3 next."
                                            << false << 100 << 0 << "0" << "0" << "0";
        QTest::newRow("names the test in other case") << four << QStringList{"a"} << "Level 2"
                                                      << "three words left in LEVEL 2" << true << 4 << 1 << "2"
                                                      << "4" << "1 words";
        // The name is searched for as a plain part of the message, so "Level 1" is found within
        // "Level 12" and the message is shown. A stricter search would change this row.
        QTest::newRow("inside a longer name") << four << QStringList{"a", "b"} << "Level 1"
                                              << "two words left in Level 12" << true << 4 << 2 << "2" << "4"
                                              << "2 words";
        // With all words mastered the message is shown whichever test it names, and the order of
        // the mastered words does not matter.
        QTest::newRow("fully mastered, any message") << four << QStringList{"d", "c", "b", "a"} << "Level 2"
                                                     << "Great work on Level 9!" << true << 4 << 4 << "2" << "4"
                                                     << "4 words";
        // Nothing to master gives a bar of 0 of 0. The labels are expected blank and not "0", and
        // the progress text has no number before its word.
        QTest::newRow("no words") << QStringList{""} << QStringList{} << "Level 2" << "Nothing yet" << true << 0
                                  << 0 << "" << "" << " words";
        QTest::newRow("no test name") << four << QStringList{} << "" << "Master Level 3 next." << false << 100
                                      << 0 << "0" << "0" << "0";
    }
    void masteryMessage()
    {
        QFETCH(QStringList, words);
        QFETCH(QStringList, mastered);
        QFETCH(QString, testName);
        QFETCH(QString, message);
        QFETCH(bool, shown);
        QFETCH(int, barMaximum);
        QFETCH(int, barValue);
        QFETCH(QString, half);
        QFETCH(QString, full);
        QFETCH(QString, progress);
        // All of this has to be in place before the window opens, which is when the message is
        // compared with the name of the loaded test and the counts are made.
        Module1::Word = words;
        Module1::MasteredWords = mastered;
        Module1::Mastery = message;
        main->LoadTestLabel->setText(testName);
        ResultsWindow *w = openWindow();
        QCOMPARE(w->MasteryStatus->text(),
                 shown ? message
                       : QStringLiteral("Do a drill and I'll tell you what you need to do in order to achieve "
                                        "mastery on that test."));
        QCOMPARE(w->MasteryProgressBar->Maximum(), barMaximum);
        QCOMPARE(w->MasteryProgressBar->Value(), barValue);
        QCOMPARE(w->HalfMastery->text(), half);
        QCOMPARE(w->FullMastery->text(), full);
        QCOMPARE(w->ProgressTowardsMasteryStatic->text(), progress);
        QCOMPARE(w->MasteryLoadedTestStatic->text(), "For the currently loaded test: " + testName);
        // The counts of the loaded test are written back whichever text is shown.
        QCOMPARE(Module1::MasteryQuota, int(words.size()) - 1);
        // Counts again from the lists, starting at 1 to pass over the filler, so the expected
        // value does not come from the window.
        int found = 0;
        for (int i = 1; i < words.size(); ++i)
            found += mastered.contains(words.at(i)) ? 1 : 0;
        QCOMPARE(Module1::MasteryProgress, found);
    }

    // A word whose spelling was emptied stays in the test, but it is no word to master: the
    // grid closes up over it, and the counts, the bar and the certificate go by the others.
    void emptiedWordOnTheMasteryTab_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QStringList>("mastered");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QList<QStringList>>("grid");
        QTest::addColumn<QString>("green"); // the first row's cells, 1 for green
        QTest::addColumn<int>("progress");
        QTest::addColumn<int>("quota");
        QTest::addColumn<QString>("half");
        QTest::addColumn<bool>("whole");
        // The stored messages break their lines with a carriage return, so the rows build theirs
        // the same way.
        const QString CR(QChar(13));
        // Four places hold three words, because index 2 is empty and index 0 is the filler. All
        // three are mastered, which makes the quota 3 and its half 1.5, shown as 2.
        QTest::newRow("emptied word, the others mastered")
            << QStringList{"", "cat", "", "dog", "sun"} << QStringList{"sun", "cat", "dog"}
            << "Congratulations!" + CR + CR + "You've mastered \"Short A Words\"."
            << QList<QStringList>{{"cat", "dog", "sun", ""}} << "1110" << 3 << 3 << "2" << true;
        // Five places hold three words, with empty ones at both ends. "dog" is the one missing, so
        // the cells read green, plain, green, and the blank fourth cell stays plain.
        QTest::newRow("emptied first and last, one word to go")
            << QStringList{"", "", "cat", "dog", "sun", ""} << QStringList{"cat", "sun"}
            << "You need to master 1 more words in order to achieve mastery of" + CR + "\"Short A Words\". "
            << QList<QStringList>{{"cat", "dog", "sun", ""}} << "1010" << 2 << 3 << "2" << false;
    }
    void emptiedWordOnTheMasteryTab()
    {
        QFETCH(QStringList, words);
        QFETCH(QStringList, mastered);
        QFETCH(QString, message);
        QFETCH(QString, green);
        QFETCH(int, progress);
        QFETCH(int, quota);
        QFETCH(bool, whole);
        Module1::Word = words;
        Module1::MasteredWords = mastered;
        Module1::Mastery = message;
        ResultsWindow *w = openWindow();
        w->ResultsPanel->setValue(ResultsWindow::MasteryStatusTab);
        QVERIFY(TestEnv::waitExposed(w));

        // The grid as drawn: no blank cell among the words, green where mastered.
        QTEST(rowsOf(w->MasteredWordsListbox), "grid");
        ResultsListBox *grid = w->MasteredWordsListbox;
        const QImage cells = grid->viewport()->grab().toImage();
        QString drawn;
        for (int c = 0; c < 4; ++c) {
            // A point near the top of the cell, 20 pixels in, where the cell's background shows
            // and the word's letters do not decide the colour.
            const QPoint p = grid->visualRect(grid->model()->index(0, c)).topLeft() + QPoint(20, 3);
            drawn += cells.pixel(p) == qRgb(0x33, 0xBB, 0x33) ? '1' : '0';
        }
        QCOMPARE(drawn, green);

        // The bar and its labels count the words with a spelling; a mastered test fills the bar.
        QCOMPARE(w->ProgressTowardsMasteryStatic->text(), QStringLiteral("%1 words").arg(progress));
        QCOMPARE(w->FullMastery->text(), QString::number(quota));
        QTEST(w->HalfMastery->text(), "half");
        QCOMPARE(w->MasteryProgressBar->Maximum(), quota);
        QCOMPARE(w->MasteryProgressBar->Value(), progress);
        // Read from the drawn bar, since a right Value() does not prove a right picture. Two of
        // three words fill about 0.67, within 0.55 to 0.78; had the empty places counted, 2 of 5
        // would fill 0.4. Likewise 3 of 4 would fill 0.75 and miss the 0.97 asked of a mastered
        // test.
        const double filled = filledPart(w->MasteryProgressBar);
        if (whole)
            QVERIFY2(filled > 0.97, qPrintable(QString::number(filled)));
        else
            QVERIFY2(filled > 0.55 && filled < 0.78, qPrintable(QString::number(filled)));

        // The certificate is there to print once the words with a spelling are mastered.
        QCOMPARE(w->CertificateButton->isEnabled(), whole);
        // The counts written back for the pupil's file.
        QCOMPARE(Module1::MasteryQuota, quota);
        QCOMPARE(Module1::MasteryProgress, progress);
    }

    void commandStates_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<bool>("clearingWithheld");
        QTest::newRow("log, clearing allowed") << 3 << false;
        QTest::newRow("empty log") << 0 << false;
        QTest::newRow("log, clearing withheld") << 3 << true;
    }
    void commandStates()
    {
        QFETCH(int, entries);
        QFETCH(bool, clearingWithheld);
        // Swaps in a blank log of 5 columns and 200 entries and leaves the other records alone.
        // clearRecords() would also empty the last drill, and its print button could then no
        // longer be expected to be on.
        if (entries == 0)
            Module1::History = StringGrid(5, 200);
        Module1::DHistoryClearing = clearingWithheld;
        ResultsWindow *w = openWindow();
        QCOMPARE(w->SaveTestLogButton->isEnabled(), entries > 0);
        QCOMPARE(w->PrintLogGraphButton->isEnabled(), entries > 0);
        // Clearing the log needs both an entry to clear and the permission. Clearing the words,
        // checked next, depends on the permission alone and stays possible with an empty log.
        QCOMPARE(w->ClearTestLogButton->isEnabled(), entries > 0 && !clearingWithheld);
        QCOMPARE(w->ClearWordsButton->isEnabled(), !clearingWithheld);
        QVERIFY(w->SaveAsTestButton->isEnabled());
        QVERIFY(w->PrintListButton->isEnabled());
        QVERIFY(w->PrintTestButton->isEnabled());
    }

    void stripes_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("stripeWidth");
        QTest::newRow("last drill") << "LastTestListBox" << 0 << 280;
        QTest::newRow("drill log") << "HistoryListBox" << 2 << 165;
        QTest::newRow("troublers") << "TroubListbox" << 4 << 275;
    }
    // Every second row is striped, beginning with the second, and the pattern goes on below the
    // last entry. Row 5 lies beyond the entries of all three lists, the longest of which has four.
    void stripes()
    {
        QFETCH(QString, list);
        QFETCH(int, tab);
        QFETCH(int, stripeWidth);
        ResultsWindow *w = openWindow();
        w->ResultsPanel->setValue(tab);
        // The lists are found by their object names, so each has to carry the name of its member.
        auto *box = w->findChild<ResultsListBox *>(list);
        QVERIFY(box);
        // Two of the lists open with a selected row, the troublers on row 0 and the log on row 2.
        // Its highlight would cover the very background that is compared here.
        box->setListIndex(-1);
        QVERIFY(TestEnv::waitExposed(w));
        // The colour is sampled 20 pixels inside the right end of the stripe, whose width differs
        // from list to list.
        const QImage image = box->viewport()->grab().toImage();
        const int step = box->rowHeight(0);
        const QRgb stripe = qRgb(0xED, 0xF3, 0xFE);
        QVERIFY(image.pixel(stripeWidth - 20, 2) != stripe);            // row 0
        QCOMPARE(image.pixel(stripeWidth - 20, step + 2), stripe);      // row 1
        QVERIFY(image.pixel(stripeWidth - 20, 2 * step + 2) != stripe); // row 2
        QCOMPARE(image.pixel(stripeWidth - 20, 5 * step + 2), stripe);  // row 5, below the last entry
    }

    // The canvas is 545 wide for six points, so they stand 545 / 6, about 90.8, pixels apart. A
    // percent is 3 pixels high: 80% lies at (100 - 80) * 3 = 60 and 50% at 150. The samples are
    // taken one pixel further right and down, still within the line.
    void graphTab()
    {
        ResultsWindow *w = openWindow();
        w->ResultsPanel->setValue(ResultsWindow::GraphTab);
        QVERIFY(TestEnv::waitExposed(w));
        QVERIFY(w->GraphCanvas->isVisible());
        const QImage image = w->GraphCanvas->grab().toImage();
        QCOMPARE(image.size(), QSize(545, 303));
        const QRgb navy = qRgb(0, 0, 0x99);
        // Points 80, 80, 50, 50, 50, 50 at x 0, 90, 181, 272, 363, 454.
        QCOMPARE(image.pixel(1, 61), navy);
        QCOMPARE(image.pixel(91, 61), navy);
        QCOMPARE(image.pixel(182, 151), navy);
        QCOMPARE(image.pixel(455, 151), navy);
        QCOMPARE(image.pixel(544, 151), navy); // the last score runs on to the right edge
        // These two points lie at the height of one score but in the stretch of the other, so they
        // show that the line steps down and does not run along both levels.
        QVERIFY(image.pixel(300, 61) != navy);
        QVERIFY(image.pixel(40, 151) != navy);
        QCOMPARE(image.pixel(300, 300), qRgb(255, 255, 255)); // the 0% guide
        // Pictures of the five tabs are saved only when this variable names a folder; in an
        // ordinary run the checks end above.
        const QString shots = qEnvironmentVariable("QV_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            for (int tab = 0; tab < 5; ++tab) {
                w->ResultsPanel->setValue(tab);
                QVERIFY(w->grab().save(QStringLiteral("%1/results-tab%2.png").arg(shots).arg(tab)));
            }
        }
    }

    void emptyGraphOnScreen()
    {
        clearRecords();
        ResultsWindow *w = openWindow();
        w->ResultsPanel->setValue(ResultsWindow::GraphTab);
        QVERIFY(TestEnv::waitExposed(w));
        const QImage image = w->GraphCanvas->grab().toImage();
        int text = 0, elsewhere = 0;
        // Sorts the navy pixels into those inside the rectangle where the notice stands and those
        // outside it. More than 200 inside show that text was drawn without tying the test to
        // exact letter shapes, and none outside shows that no score line was drawn.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == qRgb(0, 0, 0x99))
                    (QRect(137, 130, 240, 30).contains(x, y) ? text : elsewhere) += 1;
        QVERIFY(text > 200);
        QCOMPARE(elsewhere, 0);
        QCOMPARE(w->TotalWordsLabel->text(), QStringLiteral("Total Words Tried: 0"));
        QCOMPARE(w->PerWordAverageLabel->text(), QStringLiteral("Total Word Average: 0%"));
        QCOMPARE(w->FourQuarter->text(), QStringLiteral("0"));
        const QString shots = qEnvironmentVariable("QV_SCREENSHOT_DIR");
        if (!shots.isEmpty())
            QVERIFY(w->grab().save(shots + "/results-empty-graph.png"));
    }

    void closingShowsTheMainWindow()
    {
        ResultsWindow *w = openWindow();
        QVERIFY(!main->window.isVisible());
        // The exact tick of the closing is unknown, so idlecount is held between two readings. If
        // the clock stood at 1000 before and the window closed at 1003, idlecount is 3003: at
        // least 3000, and no more than the later reading plus 2000.
        const int before = Ticks();
        w->close();
        QVERIFY(!ResultsWindow::exists());
        QVERIFY(main->window.isVisible());
        QVERIFY(Module1::idlecount >= before + 2000);
        QVERIFY(Module1::idlecount <= Ticks() + 2000);
    }

    // The menu command has to end as the window's own close does, with the window gone and the
    // main window back. The window is made active and the menu's states are updated first, so that
    // the items are judged with this window in front.
    void closeWindowMenu()
    {
        ResultsWindow *w = openWindow();
        w->activateWindow();
        MenuBar1 *bar = MenuBar1::shared();
        bar->updateEnabling();
        QVERIFY(bar->item("CloseWindowMenu")->isEnabled());
        QVERIFY(bar->item("AboutQuorvelMenu")->isEnabled());
        QVERIFY(w->MenuItemAction("CloseWindowMenu"));
        QVERIFY(!ResultsWindow::exists());
        QVERIFY(main->window.isVisible());
    }

    void closeAfterQuitQuestion()
    {
        // After a cancelled quit question the first close is refused, the second closes.
        ResultsWindow *w = openWindow();
        // The refused close sets the flag back to true, which is why the second close() needs no
        // further step to succeed.
        Module1::QuitWindowClose = false;
        w->close();
        QVERIFY(ResultsWindow::exists());
        QVERIFY(w->isVisible());
        QVERIFY(Module1::QuitWindowClose);
        w->close();
        QVERIFY(!ResultsWindow::exists());
        QVERIFY(main->window.isVisible());

        // During a confirmed quit the main window is not shown again.
        w = openWindow();
        Module1::quitwindow = true;
        // An arbitrary marker. Finding 7 afterwards shows that closing during a quit does not set
        // the idle time either.
        Module1::idlecount = 7;
        w->close();
        QVERIFY(!ResultsWindow::exists());
        QVERIFY(!main->window.isVisible());
        QCOMPARE(Module1::idlecount, 7);
    }

    // ShowMasteryStatus() has two cases: with the window open it turns that same window to the
    // mastery tab, and without one it opens a new window there. The tab bar has to follow the
    // panel's value in the first case, so its index is checked as well.
    void masteryTabAfterMastery()
    {
        ResultsWindow *w = openWindow();
        QCOMPARE(w->ResultsPanel->Value(), 0);
        ResultsWindow::ShowMasteryStatus();
        QCOMPARE(ResultsWindow::shared(), w);
        QCOMPARE(w->ResultsPanel->Value(), int(ResultsWindow::MasteryStatusTab));
        QCOMPARE(w->ResultsPanel->tabBar()->currentIndex(), 1);
        QVERIFY(w->MasteredWordsListbox->isVisible());
        QVERIFY(!w->LastTestListBox->isVisible());

        // After the pupil closed it, the turn opens a new window over the visible main window.
        w->close();
        QVERIFY(main->window.isVisible());
        // Set again because the first opening cleared it. Finding it false at the end shows that
        // this way of opening ends the drill too.
        Module1::test = true;
        ResultsWindow::ShowMasteryStatus();
        QVERIFY(ResultsWindow::exists());
        ResultsWindow *again = ResultsWindow::shared();
        QVERIFY(again->isVisible());
        QCOMPARE(again->windowTitle(), QStringLiteral("History"));
        QCOMPARE(again->ResultsPanel->Value(), int(ResultsWindow::MasteryStatusTab));
        QVERIFY(main->window.isVisible());
        QCOMPARE(Module1::test, false);
    }

    // The height may grow from 542 to 1600 while the width is fixed at 649. With 100 more pixels
    // the lists take up the room, but the canvas keeps the 545 by 303 that graphTab() relies on,
    // so the graph's scale does not change with the window.
    void growingTheWindow()
    {
        ResultsWindow *w = openWindow();
        QCOMPARE(w->Form->minimumHeight(), 542);
        QCOMPARE(w->Form->maximumHeight(), 1600);
        QCOMPARE(w->Form->minimumWidth(), 649);
        QCOMPARE(w->Form->maximumWidth(), 649);
        w->resize(w->width(), w->height() + 100);
        // The form takes its new size from events that arrive after resize() returns, so the
        // height is polled for; the geometries below are read once it has settled.
        QTRY_COMPARE(w->Form->height(), 642);
        QCOMPARE(w->ResultsPanel->geometry(), QRect(20, 75, 609, 491));
        QCOMPARE(w->LastTestListBox->geometry(), QRect(36, 115, 577, 388));
        QCOMPARE(w->HistoryListBox->geometry(), QRect(36, 115, 577, 366));
        QCOMPARE(w->MasteredWordsListbox->geometry(), QRect(36, 144, 577, 386));
        QCOMPARE(w->CertificateButton->geometry(), QRect(455, 578, 174, 45));
        QCOMPARE(w->TroubleWordsCounter->geometry(), QRect(36, 536, 113, 16));
        QCOMPARE(w->GraphCanvas->geometry(), QRect(68, 119, 545, 303));
        QCOMPARE(w->FourQuarter->geometry(), QRect(556, 428, 60, 16));
        QCOMPARE(w->MasteryStatus->geometry(), QRect(20, 14, 502, 59));
    }

    void placement_data()
    {
        QTest::addColumn<int>("screenHeight");
        QTest::addColumn<int>("top");
        QTest::newRow("480") << 480 << 42;
        QTest::newRow("768") << 768 << 169;
        QTest::newRow("800") << 800 << 185;
        QTest::newRow("900") << 900 << 235;
        QTest::newRow("1080") << 1080 << 325;
    }
    // From 768 upwards the values fit (height - 430) / 2, for example (1080 - 430) / 2 = 325. For
    // 480 that would give 25, but 42 is expected, so the window is kept from going too near the
    // top of a low screen.
    void placement()
    {
        QFETCH(int, screenHeight);
        QFETCH(int, top);
        QCOMPARE(ResultsWindow::TopFor(screenHeight), top);
    }

    // The order of the steps matters, since the look-up happens when a row is selected. The Audio
    // folder is missing for the first selection, there with cat.wav for the second, and the
    // network folder itself is unset for the third.
    void networkRecordings()
    {
        // In network mode the network folder's Audio folder is made when missing.
        QTemporaryDir network;
        Module1::NetworkActive = true;
        Module1::NetworkFolder = network.path();
        writeRecording(network.path() + "/Audio/C/cat.wav");
        QDir(network.path() + "/Audio").removeRecursively();
        ResultsWindow *w = openWindow();
        w->LastTestListBox->setListIndex(1);
        // Selecting "dog" makes both Audio and its letter folder here, whereas on the local disk
        // the last drill leaves a missing Audio folder alone.
        QVERIFY(QFileInfo(network.path() + "/Audio/D").isDir());
        QVERIFY(!w->MoviePlayer1->hasMovie());
        writeRecording(network.path() + "/Audio/C/cat.wav");
        w->LastTestListBox->setListIndex(0);
        QCOMPARE(w->MoviePlayer1->movie(), network.path() + "/Audio/C/cat.wav");
        // Without a network folder nothing is found and nothing is made locally.
        Module1::NetworkFolder.clear();
        // "sun" is selected in network mode with no folder set. The look-up must not fall back on
        // the local recordings, so the local folder still does not exist.
        w->LastTestListBox->setListIndex(3);
        QVERIFY(!w->MoviePlayer1->hasMovie());
        QVERIFY(!QFileInfo::exists(audioFolder()));
        Module1::NetworkActive = false;
    }
};

// The class carries Q_OBJECT inside a .cpp file, so the generated moc code is included after it;
// without that include its meta-object, by which Qt finds the test slots, would be undefined.
QV_TEST_MAIN(TestResultsWindow)
#include "tst_resultswindow.moc"
