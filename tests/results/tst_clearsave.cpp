// Clearing in the results window reaches the pupil file only through the main window's next
// save: the real main window loads a pupil, the results window clears, the file is read back.
#include "../shell/dialogdriver.h"
#include "testenv.h"

#include "mainwindow/mainwindow.h"
#include "mainwindow/pupilfile.h"
#include "platform/textfile.h"
#include "results/resultscontrols.h"
#include "results/resultswindow.h"
#include "shell/datafolders.h"
#include "shell/module1.h"
#include "shell/suremodal.h"
#include "speech/speechchannel.h"

#include <QDir>
#include <QLabel>
#include <QTest>

using namespace PupilFileFormat;

// Two passes through the same path: a pupil file is written, the main window loads it into the
// Module1 globals, the results window clears records there, and the main window saves. One test
// has the file change between the clear and the save, the other checks that the file stays as it
// was until the save. Both rely on the shared windows and globals, so the pupil has to be loaded
// before the results window opens, and that window is closed again before the save.
class TestClearSave : public QObject
{
    Q_OBJECT

    static PupilData readBack(const QString &path)
    {
        PupilData data;
        // QCOMPARE leaves its function with a bare return, which a function returning PupilData
        // does not allow, hence the lambda. After a failed read the test is marked failed, but the
        // caller still goes on with data.
        [&] { QCOMPARE(readFile(path, data), ReadResult::Ok); }();
        return data;
    }

    // Has to be called before the button's action, once for each clear, so that the answer is
    // waiting when the question appears.
    static void answerYes()
    {
        DialogDriver::whenShown<SureModal>([](SureModal *q) { q->YesButton_Action(); });
    }

private Q_SLOTS:
    void initTestCase()
    {
        Module1::sc = new SpeechChannel();
        Module1::QuitWindowClose = true;
        Module1::RequirePupilPasswords = false;
        Module1::Talkative = false;
        Module1::IndividualAccountMode = false;
        Module1::NetworkActive = false;
        Module1::DHistoryClearing = false;
    }


    // A clear takes away what the window showed when it was cleared: rows or troublers another
    // computer added to the file since stay, and a later save brings nothing back.
    void clearKeepsWhatAnotherComputerAddedSince_data()
    {
        QTest::addColumn<QString>("clear");
        QTest::addColumn<QStringList>("meanwhile"); // the troublers and the rest after them
        QTest::addColumn<QStringList>("expected");
        // A troubler line holds what was typed, the word (an alternate spelling after a slash) and
        // the saying, separated by character 17. t2 and t3 end in the separator because their
        // saying is empty.
        const QString t1 = QString("colr") + QChar(17) + "color/colour" + QChar(17) + "Paint it.";
        const QString t2 = QString("dgo") + QChar(17) + "dog" + QChar(17);
        const QString t3 = QString("sunn") + QChar(17) + "sun" + QChar(17);
        const QString r1 = "Test 1\\10\\80\\Dec 13, 2026\\9:00";
        const QString r2 = "Test 2\\10\\90\\Dec 13, 2026\\9:30";
        const QString r3 = "Test 3\\15\\70\\Dec 14, 2026\\10:00";
        auto block = [](const QStringList &troublers, const QStringList &rest) {
            QStringList lines;
            // The troublers fill 50 lines whatever their number, as value(i) gives an empty string
            // past the end of the list: two troublers are followed by 48 empty lines, and the
            // drill log starts right after.
            for (int i = 0; i < 50; ++i)
                lines << troublers.value(i);
            return lines + rest;
        };
        // The window showed r1 and r2 when the log was cleared, so of the three rows only r3
        // stays. The last test's 70, also newer than the loaded 80, stays too.
        QTest::newRow("drill log") << "log"
                                   << block({t1, t2}, {r1, r2, r3, "EndHistoryStartLastTest", "70", "StartMastered", "cat"})
                                   << block({t1, t2}, {r3, "EndHistoryStartLastTest", "70", "StartMastered", "cat"});
        // t3 stands ahead of the two troublers that were shown, so clearing the first two places
        // would take t3 and leave t2. The expected block has t3 alone, moved to no other line.
        QTest::newRow("troublers") << "troublers"
                                   << block({t3, t1, t2}, {r1, r2, "EndHistoryStartLastTest", "80", "StartMastered", "cat"})
                                   << block({t3}, {r1, r2, "EndHistoryStartLastTest", "80", "StartMastered", "cat"});
    }
    void clearKeepsWhatAnotherComputerAddedSince()
    {
        QFETCH(QString, clear);
        QFETCH(QStringList, meanwhile);
        QFETCH(QStringList, expected);
        const QString pupils = Module1::NetActiveFol(true);
        const QString file = pupils + "/Bea.qvp";
        const QString mastery = "You have 2 more words to master in Spring.";
        // No test: the results window counts no progress, so opening it changes no count.
        const QStringList head{"Quorvel 3.5 Pupil File Format2|", mastery, "0", "0", "Lion3", "0/0", "0", "False", "None"};
        const QString t1 = QString("colr") + QChar(17) + "color/colour" + QChar(17) + "Paint it.";
        const QString t2 = QString("dgo") + QChar(17) + "dog" + QChar(17);
        QStringList before = head;
        before << t1 << t2;
        for (int i = 2; i < 50; ++i)
            before << QString();
        before << "Test 1\\10\\80\\Dec 13, 2026\\9:00" << "Test 2\\10\\90\\Dec 13, 2026\\9:30"
               << "EndHistoryStartLastTest" << "80" << "StartMastered" << "cat";
        QVERIFY(TextFile::writeLines(file, before));

        MainWindow *main = MainWindow::shared();
        Module1::PupilFolSel = pupils;
        Module1::PupilFile = file;
        main->LoadThePupil();
        QCOMPARE(main->LoadPupilLabel->text(), QStringLiteral("Bea"));
        main->ShowResultsMethod();
        ResultsWindow *results = ResultsWindow::shared();
        answerYes();
        if (clear == "log")
            results->ClearTestLogButton_Action();
        else
            results->ClearWordsButton_Action();
        // Closed before the file is replaced, so the clear exists only in the program while the
        // file still holds the cleared records.
        results->close();

        // Meanwhile Bea drills on another computer.
        QVERIFY(TextFile::writeLines(file, head + meanwhile));
        QStringList want = head + expected;
        // The file keeps the mastery text on one line, with | where the text has a carriage
        // return.
        if (clear == "log") // the mastery text went with the log
            want[1] = QString(ResultsWindow::NoMasteryYet).replace(QChar(13), QChar('|'));
        // The second save starts from a file that already lacks the cleared records; it must
        // neither bring them back nor drop or double what the other computer added.
        for (int save = 1; save <= 2; ++save) {
            main->SaveThePupil();
            QStringList written = TextFile::readLines(file);
            // The saved password line need not look like the plain one in head, so it is compared
            // by what it decodes to and then replaced by the plain one, which lets the whole file
            // be compared at once. A file too short for this line fails here, before written[4] is
            // touched.
            QCOMPARE(passwordFromLine(written.value(4)), QStringLiteral("Lion3"));
            written[4] = want.value(4);
            QCOMPARE(written, want);
        }
        main->UnloadMethod();
    }

    void clearedRecordsAreSavedByTheMainWindow()
    {
        const QString pupils = Module1::NetActiveFol(true);
        const QString file = pupils + "/Ann.qvp";
        PupilData data = newPupil("");
        for (int r = 1; r <= 3; ++r)
            data.history << HistoryRow{QStringLiteral("Test %1").arg(r), "10", "80", "Dec 13, 2026", "9:00"};
        data.troublers[0] = QString("colr") + QChar(17) + "color/colour" + QChar(17) + "Paint it.";
        data.troublers[1] = QString("dgo") + QChar(17) + "dog" + QChar(17);
        data.mastered = QStringList{"cat", "sun"};
        data.mastery = "You have 2 more words to master in Spring.";
        QVERIFY(writeFile(file, data));

        MainWindow *main = MainWindow::shared();
        Module1::PupilFolSel = pupils;
        // Given without the suffix here, with it in the other test; the label shows the bare name
        // either way.
        Module1::PupilFile = pupils + "/Ann";
        main->LoadThePupil();
        QCOMPARE(main->LoadPupilLabel->text(), QStringLiteral("Ann"));
        // The file's troublers count from 0 and the Module1 lists from 1, so troublers[0] arrives
        // at index 1, with the alternate spelling split off the word.
        QCOMPARE(Module1::TWord[1], QStringLiteral("color"));

        main->ShowResultsMethod();
        QVERIFY(ResultsWindow::exists());
        ResultsWindow *results = ResultsWindow::shared();
        QCOMPARE(results->HistoryListBox->rowCount(), 3);
        QCOMPARE(results->TroubListbox->rowCount(), 2);
        answerYes();
        results->ClearTestLogButton_Action();
        answerYes();
        results->ClearWordsButton_Action();
        QCOMPARE(results->HistoryListBox->rowCount(), 0);
        QCOMPARE(results->TroubListbox->rowCount(), 0);

        // Nothing written yet, not even by closing the window.
        results->close();
        QVERIFY(!ResultsWindow::exists());
        QCOMPARE(readBack(file).history.size(), 3);
        QCOMPARE(readBack(file).troublers.at(0), data.troublers.at(0));

        main->SaveThePupil();
        const PupilData saved = readBack(file);
        QCOMPARE(saved.history.size(), 0);
        QCOMPARE(saved.troublers.size(), 50);
        // An unused place may be an empty line or two separators with nothing around them; both
        // mean no troubler.
        for (const QString &t : saved.troublers)
            QVERIFY2(t.isEmpty() || t == QString(QChar(17)) + QChar(17), qPrintable(t));
        // The mastered words belong to neither clear and survive both, while the mastery text goes
        // with the log.
        QCOMPARE(saved.mastered, data.mastered);
        QCOMPARE(saved.mastery, ResultsWindow::NoMasteryYet);

        // Loaded again, the pupil has no log and no troublers.
        main->LoadThePupil();
        QVERIFY(Module1::History(5, 1).isEmpty());
        QVERIFY(Module1::TFullWord[1].isEmpty());
        QCOMPARE(Module1::MasteredWords, data.mastered);
    }
};

QV_TEST_MAIN(TestClearSave)
#include "tst_clearsave.moc"
