// The results window's drill-log export, its troublers saved as a test, and clearing the drill
// log and the troublers, with the save dialog and the questions answered by the test.
#include "../shell/dialogdriver.h"
#include "resultsfixture.h"
#include "nametable.h"
#include "smallvolume.h"
#include "testenv.h"

#include "platform/textfile.h"
#include "results/resultsexport.h"
#include "results/resultswindow.h"
#include "selection/chooserlists.h"
#include "shell/messagedialog.h"
#include "shell/suremodal.h"
#include "testeditor/testfile.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace
{

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The folder Save As Test proposes. init() deletes and recreates it before each case, so nothing
// may be kept there between cases.
QString testsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Quorvel/Tests";
}

} // namespace

// Each case sets up the pupil's records in Module1, opens the results window and triggers a
// button. The save chooser set in initTestCase() records the request and returns answer, so answer
// must be set before the button is used. Messages and questions block the action that raises them,
// so their DialogDriver watcher must be armed first as well. Window, records and chooser are
// shared by all cases, and init() and cleanup() bring them back to a known state.
class TestExportClear : public QObject
{
    Q_OBJECT
    MainWindowStandIn *main = nullptr;
    QTemporaryDir out;
    // Holds the requests in the order they were made; an empty list proves that no save dialog was
    // asked for.
    QList<ResultsExport::SaveRequest> requests;
    QString answer; // the save dialog's choice; empty cancels

    // Call it after the records are set up: the window works out mastery quota and progress when
    // it opens, as the reopening in clearDrillLog() shows.
    ResultsWindow *openWindow()
    {
        ResultsWindow *w = ResultsWindow::shared();
        main->window.hide();
        return w;
    }

    // Shared body of the two name-rule cases. QFETCH reads the row of the running case, so it
    // works from this helper too. An empty made means that nothing may be written; otherwise it is
    // the file name expected on disk, which may differ from the name asked for.
    void nameRules(bool asTest)
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(QString, made);
        const QString folder = asTest ? testsFolder() : out.path();
        // Hidden entries are listed too, so a stray temporary or dot file would also show up as a
        // difference.
        const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        answer = folder + "/" + name;
        ResultsWindow *w = openWindow();
        // Held by the poll too: one still waiting when the case ends writes nowhere it should not.
        auto shown = std::make_shared<QStringList>();
        DialogDriver::whenShown<MessageDialog1>(
            [shown](MessageDialog1 *m) {
                *shown << m->StaticText1->text();
                m->PushButton1_Action();
            },
            nullptr, QString(), 1000);
        asTest ? w->SaveAsTestButton_Action() : w->SaveTestLogButton_Action();
        // The wait is longer than the 1000 given to the watcher, so a message that should not have
        // come is caught before the comparison.
        QTest::qWait(1100); // a message, had one come, is answered
        QCOMPARE(*shown, message.isEmpty() ? QStringList() : QStringList{message});
        const QStringList after = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        if (made.isEmpty()) {
            QCOMPARE(after, before);
        } else if (asTest) {
            // One line per troubler: the word, "/" and its other spelling if it has one, character
            // 17, the saying, a carriage return. A \x escape takes in every hex digit after it, so
            // a saying starting with A to F or a digit would need the literal split in two.
            QCOMPARE(fileBytes(folder + "/" + made), QByteArray("color/colour\x11\rdog\x11My dog barks.\rcat\x11The cat sat.\r"));
        } else {
            // The first line is enough here; drillLogFile() checks the whole content.
            QVERIFY(fileBytes(folder + "/" + made).startsWith("Test History Log for Ann Smith\r"));
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(out.isValid());
        main = new MainWindowStandIn;
        // Stands in for the save dialog in the whole run. It captures this, so it must be taken
        // out again before the object goes.
        ResultsExport::setSaveChooserForTests([this](QWidget *, const ResultsExport::SaveRequest &request) {
            requests << request;
            return answer;
        });
    }
    void cleanupTestCase()
    {
        ResultsExport::setSaveChooserForTests(nullptr);
        delete main;
    }
    // Runs before each case. The records and flags in Module1 are global and would otherwise carry
    // over what the last case did to them.
    void init()
    {
        loadFixturePupil();
        main->LoadPupilLabel->setText("Ann Smith");
        main->LoadTestLabel->setText("Short A Words");
        Module1::QuitWindowClose = true;
        Module1::quitwindow = false;
        Module1::DHistoryClearing = false;
        Module1::NetworkActive = false;
        requests.clear();
        // An empty answer cancels, so a case that sets none writes nothing.
        answer.clear();
        for (const QString &folder : {out.path(), testsFolder()}) {
            // The temporary folder itself is removed as well, and mkpath() makes it again under
            // the same path, so out stays usable.
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
        }
    }
    // Runs after a failed case too, so either window may still be open. The message is answered
    // first because it is modal over the results window. exists() is asked before shared(), so
    // that no window is opened just to be closed.
    void cleanup()
    {
        if (MessageDialog1::exists())
            MessageDialog1::shared()->PushButton1_Action();
        if (ResultsWindow::exists())
            ResultsWindow::shared()->close();
        // Closing must destroy the window, or the next case would get this one with its old
        // contents.
        QVERIFY(!ResultsWindow::exists());
    }

    // ---- Export ----

    void drillLogFile()
    {
        // An entry without a test name is skipped; those after it are still written.
        addDrill(5, "Spring Words", "20", "85", "11:15 AM");
        answer = out.filePath("log.txt");
        ResultsWindow *w = openWindow();
        QVERIFY(w->SaveTestLogButton->isEnabled());
        QTest::mouseClick(w->SaveTestLogButton, Qt::LeftButton);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.at(0).typeName, QStringLiteral("text/plain"));
        // The log proposes no folder of its own, while Save As Test proposes the tests folder.
        QCOMPARE(requests.at(0).folder, QString());
        // Lines end in a carriage return alone, fields are split by tabs, the score gets a percent
        // sign, and date and time share the last field with two blanks between them.
        const QByteArray expected = "Test History Log for Ann Smith\r"
                                    "\r"
                                    "Test Name:\tWords:\tScore:\tTime:\r"
                                    "---------------------------------------------------------\r"
                                    "Short A Words\t10\t80%\tDec 1, 2026  9:00 AM\r"
                                    "Short A Words\t20\t50%\tDec 2, 2026  9:30 AM\r"
                                    "Long Vowels\t3\t100%\tDec 3, 2026  10:00 AM\r"
                                    "Spring Words\t20\t85%\tDec 5, 2026  11:15 AM\r";
        QCOMPARE(fileBytes(answer), expected);

        // A second export to the same file replaces the first one whole.
        Module1::History = StringGrid(5, 200);
        addDrill(1, "Only", "5", "40", "8:00 AM");
        QTest::mouseClick(w->SaveTestLogButton, Qt::LeftButton);
        QCOMPARE(fileBytes(answer),
                 QByteArray("Test History Log for Ann Smith\r\rTest Name:\tWords:\tScore:\tTime:\r") +
                     QByteArray(57, '-') + "\rOnly\t5\t40%\tDec 1, 2026  8:00 AM\r");
    }

    // Long names are cut before the ending is added, never the ending itself: of 25 characters the
    // drill log keeps 20 and the test keeps 16.
    void suggestedNames_data()
    {
        QTest::addColumn<QString>("pupil");
        QTest::addColumn<QString>("logName");
        QTest::addColumn<QString>("testName");
        QTest::newRow("short name") << "Ann"
                                    << "Ann's Drill Log.txt"
                                    << "Ann's Troublers.txt";
        QTest::newRow("25 characters") << "Abcdefghijklmnopqrstuvwxy"
                                       << "Abcdefghijklmnopqrst's Drill Log.txt"
                                       << "Abcdefghijklmnop's Troublers.txt";
    }
    void suggestedNames()
    {
        QFETCH(QString, pupil);
        QFETCH(QString, logName);
        QFETCH(QString, testName);
        main->LoadPupilLabel->setText(pupil);
        ResultsWindow *w = openWindow();
        // The answer is still empty, so both calls are cancelled and only leave their requests
        // behind, the log first and the test second.
        w->SaveTestLogButton_Action();
        w->SaveAsTestButton_Action();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(0).suggestedName, logName);
        const ResultsExport::SaveRequest &t = requests.at(1);
        QCOMPARE(t.suggestedName, testName);
        QCOMPARE(t.title, QStringLiteral("Save As Test"));
        QCOMPARE(t.prompt, QStringLiteral("Enter a file name for this test"));
        QCOMPARE(t.typeName, QStringLiteral("QuorvelTest"));
        QCOMPARE(t.folder, testsFolder());
        QVERIFY(QFileInfo(testsFolder()).isDir());
        // Both dialogs were cancelled: nothing was written.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList());
        QCOMPARE(QDir(testsFolder()).entryList(QDir::Files), QStringList());
    }

    void troublersTestFile()
    {
        // Slot 2 empty: slots 1 and 3 are written. A saying with the file's separators keeps
        // the file readable.
        Module1::TFullWord[2].clear();
        // Character 17 splits word from saying and the carriage return ends the line, so either
        // one inside a saying would break the file when read. Both are dropped on writing, which
        // leaves "The cat sat."
        Module1::TSaying[3] = QString("The cat") + QChar(17) + " sat.\r";
        answer = testsFolder() + "/Ann's Troublers.txt";
        ResultsWindow *w = openWindow();
        QTest::mouseClick(w->SaveAsTestButton, Qt::LeftButton);
        // An empty saying still leaves its separator, so "color/colour" ends in character 17.
        QCOMPARE(fileBytes(answer), QByteArray("color/colour\x11\r"
                                               "cat\x11The cat sat.\r"));
        // Reading the file back splits "color/colour" into word and other spelling. The lists
        // carry a filler at index 0, so the first word is at 1.
        TestFileFormat::TestWords test;
        QCOMPARE(TestFileFormat::read(answer, test), TestFileFormat::ReadResult::Ok);
        QCOMPARE(test.Word, (QStringList{"", "color", "cat"}));
        QCOMPARE(test.AltWord, (QStringList{"", "colour", ""}));
        QCOMPARE(test.Saying, (QStringList{"", "", "The cat sat."}));
        // Nothing of the pupil changed.
        QCOMPARE(Module1::TWord[2], QStringLiteral("dog"));
        QVERIFY(!MessageDialog1::exists());
    }

    // The button stays enabled without troublers; the refusal comes from its action, before a file
    // name is asked for.
    void noTroublersNoTest()
    {
        clearRecords();
        ResultsWindow *w = openWindow();
        QVERIFY(w->SaveAsTestButton->isEnabled());
        // The refusal waits modally over the results window: read and answered from inside its wait.
        QString told;
        bool modal = false, timedOut = false;
        // Armed before the action, which does not return until the message is answered. Without
        // the watcher the case would hang there.
        DialogDriver::whenShown<MessageDialog1>(
            [&](MessageDialog1 *m) {
                told = m->StaticText1->text();
                modal = m->windowModality() != Qt::NonModal;
                m->PushButton1_Action();
            },
            &timedOut);
        w->SaveAsTestButton_Action();
        QVERIFY(!timedOut);
        QVERIFY(requests.isEmpty());
        QCOMPARE(told, QStringLiteral("You need at least 1 troubler in order to make a test."));
        QVERIFY2(modal, "the refusal did not wait to be answered");
    }

    // The message quotes only the last part of the path: "missing/log.txt" is reported as
    // "log.txt" in the folder "missing".
    void failedWrites_data()
    {
        QTest::addColumn<bool>("asTest");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("log into a missing folder")
            << false << "missing/log.txt" << "Sorry. The file \"log.txt\" couldn't be saved: the folder \"missing\" is gone.";
        QTest::newRow("test into a missing folder")
            << true << "missing/t.txt" << "Sorry. The file \"t.txt\" couldn't be saved: the folder \"missing\" is gone.";
        QTest::newRow("test name with a control character")
            << true << QString("bad") + QChar(7) + "name.txt" << NameTable::Unusable;
    }
    void failedWrites()
    {
        QFETCH(bool, asTest);
        QFETCH(QString, name);
        QFETCH(QString, message);
        // The test is also sent to the temporary folder here, so the failure depends on the chosen
        // path and not on the folder proposed.
        answer = out.filePath(name);
        ResultsWindow *w = openWindow();
        QString shown;
        DialogDriver::whenShown<MessageDialog1>([&shown](MessageDialog1 *m) {
            shown = m->StaticText1->text();
            m->PushButton1_Action();
        });
        asTest ? w->SaveAsTestButton_Action() : w->SaveTestLogButton_Action();
        QCOMPARE(shown, message);
        QVERIFY(!QFileInfo::exists(answer));
        // A failed save must leave the troublers and the log as they were.
        QCOMPARE(Module1::TWord[1], QStringLiteral("color"));
        QCOMPARE(Module1::History(1, 1), QStringLiteral("Short A Words"));
    }

    // Save As Test and the drill log's export keep the name rules of every dialog that takes a
    // name: a test's file name is its name in every list.
    void saveAsTestNameRules_data() { NameTable::addRows(NameTable::Dialog::SaveDialog); }
    // QTest finds a table by the name of its slot plus "_data", so each command needs its own pair
    // even though the rows are the same.
    void saveAsTestNameRules() { nameRules(true); }
    void drillLogExportNameRules_data() { NameTable::addRows(NameTable::Dialog::SaveDialog); }
    void drillLogExportNameRules() { nameRules(false); }

    // Names typed key by key into the real save dialog of Save As Test and of the drill log's
    // export: the file ends in ".txt" whatever dots the name holds, and a test is in the list.
    void typedNamesInTheSaveDialog_data()
    {
        QTest::addColumn<bool>("asTest");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        // Each name is run for both commands, and the command stands in the row's tag so that a
        // failure tells them apart.
        for (bool asTest : {true, false}) {
            const char *command = asTest ? "Save As Test" : "drill log";
            for (const NameTable::TypedName &typed : NameTable::typedNames())
                QTest::addRow("%s: %s", command, typed.tag) << asTest << typed.name << typed.name + ".txt";
            // The ending is recognised in capitals too and kept as typed, so the file does not
            // become "Week 4.TXT.txt".
            QTest::addRow("%s: ends in .txt already", command) << asTest << "Week 4.TXT" << "Week 4.TXT";
        }
    }
    void typedNamesInTheSaveDialog()
    {
        QFETCH(bool, asTest);
        QFETCH(QString, name);
        QFETCH(QString, file);
        // Without the chooser the real QFileDialog opens. It runs inside the button's action, so
        // the watcher below has to type the name and finish it from within.
        ResultsExport::setSaveChooserForTests(nullptr);
        const QString folder = asTest ? testsFolder() : out.path();
        ResultsWindow *w = openWindow();
        bool timedOut = false;
        DialogDriver::whenShown<QFileDialog>(
            [name, folder](QFileDialog *dialog) {
                dialog->setDirectory(folder); // where the teacher keeps the logs
                NameTable::typeIntoSaveDialog(dialog, name);
            },
            &timedOut);
        asTest ? w->SaveAsTestButton_Action() : w->SaveTestLogButton_Action();
        // Put back before the first check, because a failing check leaves the function at once and
        // later cases would then meet the real dialog.
        ResultsExport::setSaveChooserForTests([this](QWidget *, const ResultsExport::SaveRequest &request) {
            requests << request;
            return answer;
        });
        QVERIFY(!timedOut);
        const QStringList files = QDir(folder).entryList(QDir::Files);
        // Comparing the whole list also shows that no second file was left beside the one wanted.
        QCOMPARE(files, QStringList{file});
        if (asTest) {
            QCOMPARE(fileBytes(folder + "/" + file),
                     QByteArray("color/colour\x11\rdog\x11My dog barks.\rcat\x11The cat sat.\r"));
            const QStringList listed = ChooserLists::fileRows(folder, ChooserLists::FileKind::Tests);
            // The chooser lists tests without their ending, so the four characters of ".txt" are
            // cut off before looking.
            QVERIFY2(listed.contains(file.left(file.size() - 4)), qPrintable(listed.join(" | ")));
        } else {
            QVERIFY(fileBytes(folder + "/" + file).startsWith("Test History Log for Ann Smith\r"));
        }
    }

    // The drill log's export and Save As Test on a full disk and into a folder that may not be
    // written: the message names the file by its name and says why.
    void saveFailuresNameFileAndCause_data()
    {
        QTest::addColumn<bool>("asTest");
        QTest::addColumn<bool>("full");
        QTest::addColumn<QString>("message");
        QTest::newRow("drill log, disk full")
            << false << true << "Sorry. The file \"Ann's Drill Log.txt\" couldn't be saved: the disk is full.";
        QTest::newRow("drill log, read-only folder")
            << false << false
            << "Sorry. The file \"Ann's Drill Log.txt\" couldn't be saved. Make sure the folder \"Reports\" is not "
               "locked.";
        QTest::newRow("Save As Test, disk full")
            << true << true << "Sorry. The file \"Ann's Troublers.txt\" couldn't be saved: the disk is full.";
        QTest::newRow("Save As Test, read-only folder")
            << true << false
            << "Sorry. The file \"Ann's Troublers.txt\" couldn't be saved. Make sure the folder \"Reports\" is not "
               "locked.";
    }
    void saveFailuresNameFileAndCause()
    {
        QFETCH(bool, asTest);
        QFETCH(bool, full);
        QFETCH(QString, message);
        // The small volume takes the place of a folder named "Reports", the name the messages must
        // quote. Filling it or locking it affects no other folder of the test.
        SmallVolume volume(out.filePath("Reports"));
        QV_NEED_VOLUME(volume);
        QVERIFY(full ? volume.fill() : volume.setReadOnly(true));
        answer = volume.folder() + (asTest ? "/Ann's Troublers.txt" : "/Ann's Drill Log.txt");
        ResultsWindow *w = openWindow();
        QString shown;
        DialogDriver::whenShown<MessageDialog1>([&shown](MessageDialog1 *m) {
            shown = m->StaticText1->text();
            m->PushButton1_Action();
        });
        asTest ? w->SaveAsTestButton_Action() : w->SaveTestLogButton_Action();
        // Checks the text only once it has arrived, so an empty string is not compared by mistake.
        QVERIFY(TestEnv::waitFor([&shown] { return !shown.isEmpty(); }));
        QCOMPARE(shown, message);
        // Even on the full disk no cut-off file may remain under the chosen name.
        QVERIFY(!QFileInfo::exists(answer));
    }

    // ---- Clearing ----

    void clearDrillLog_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("No") << false;
        QTest::newRow("Yes") << true;
    }
    void clearDrillLog()
    {
        QFETCH(bool, yes);
        // The loaded test fully mastered: the certificate is on until the log is cleared.
        Module1::Word = QStringList{"", "cat", "sun"};
        Module1::Mastery = "Congratulations! You have mastered short a words.";
        ResultsWindow *w = openWindow();
        QVERIFY(w->CertificateButton->isEnabled());
        QCOMPARE(w->FullMastery->text(), QStringLiteral("2"));
        QString asked;
        // The question is answered from inside the click, which waits for it; the choice is copied
        // into the watcher and the question's text is handed back through asked.
        DialogDriver::whenShown<SureModal>([&asked, yes](SureModal *q) {
            asked = q->label1->text();
            yes ? q->YesButton_Action() : q->NoButton_Action();
        });
        QTest::mouseClick(w->ClearTestLogButton, Qt::LeftButton);
        QCOMPARE(asked, QStringLiteral("Are you sure you want to clear your Drill Log?"));

        // After "No" everything must stand as before. The 33 words are the fixture's 10, 20 and 3.
        if (!yes) {
            QCOMPARE(w->HistoryListBox->rowCount(), 3);
            QCOMPARE(w->TotalWordsLabel->text(), QStringLiteral("Total Words Tried: 33"));
            QCOMPARE(Module1::History(1, 3), QStringLiteral("Long Vowels"));
            QCOMPARE(w->MasteryStatus->text(), Module1::Mastery);
            QVERIFY(w->CertificateButton->isEnabled());
            return;
        }
        // All 1000 fields are looked at, not just the three entries that were filled.
        for (int f = 1; f <= 5; ++f)
            for (int r = 1; r <= 200; ++r)
                QVERIFY(Module1::History(f, r).isEmpty());
        QCOMPARE(w->HistoryListBox->rowCount(), 0);
        QCOMPARE(w->TestLogCounter->text(), QStringLiteral("0 of 0 Drills"));
        QCOMPARE(w->TotalWordsLabel->text(), QStringLiteral("Total Words Tried: 0"));
        QCOMPARE(w->PerWordAverageLabel->text(), QStringLiteral("Total Word Average: 0%"));
        for (QLabel *axis : {w->OneQuarter, w->TwoQuarter, w->ThreeQuarter, w->FourQuarter})
            QCOMPARE(axis->text(), QStringLiteral("0"));
        QCOMPARE(w->Twords, 0);
        QCOMPARE(Module1::Mastery, ResultsWindow::NoMasteryYet);
        QCOMPARE(w->MasteryStatus->text(), ResultsWindow::NoMasteryYet);
        QCOMPARE(Module1::MasteryQuota, 0);
        QCOMPARE(Module1::MasteryProgress, 0);
        QCOMPARE(w->MasteryProgressBar->Maximum(), 0);
        QCOMPARE(w->MasteryProgressBar->Value(), 0);
        // The progress labels go blank, unlike the axis labels, which fall back to "0".
        QCOMPARE(w->HalfMastery->text(), QString());
        QCOMPARE(w->FullMastery->text(), QString());
        for (QPushButton *b :
             {w->SaveTestLogButton, w->PrintLogGraphButton, w->ClearTestLogButton, w->CertificateButton})
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        // Kept: the mastered words, the graph points, the troublers and the last drill.
        QCOMPARE(Module1::MasteredWords, (QStringList{"cat", "sun", "Hat"}));
        // One filler, two points for 10 words, four for 20 and none for 3 make 7. The points
        // outlive the clearing, so it is the word count of 0 that brings up the no-data picture.
        QCOMPARE(w->Res.size(), 7);
        QCOMPARE(Module1::TWord[1], QStringLiteral("color"));
        QCOMPARE(Module1::SpellAtmpt[1], QStringLiteral("cat"));

        // The graph tab shows its no-data picture: no blue curve.
        w->ResultsPanel->setValue(ResultsWindow::GraphTab);
        QVERIFY(TestEnv::waitExposed(w));
        const QImage graph = w->GraphCanvas->grab().toImage();
        int blue = 0;
        // The first drill's score of 80 was drawn at 300 - 3 * 80 = 60. The no-data text sits
        // lower, so any blue in this row would come from the old curve.
        for (int x = 0; x < graph.width(); ++x)
            blue += graph.pixel(x, 60) == qRgb(0, 0, 0x99) ? 1 : 0; // the old curve's height
        QCOMPARE(blue, 0);

        // Reopened: an empty log, and progress recomputed from the kept mastered words.
        w->close();
        QVERIFY(!ResultsWindow::exists());
        w = openWindow();
        QCOMPARE(w->HistoryListBox->rowCount(), 0);
        // Quota and progress return to 2 because the mastered words were kept, but the mastery
        // text does not come back with them: the status still says that nothing is mastered.
        QCOMPARE(Module1::MasteryQuota, 2);
        QCOMPARE(Module1::MasteryProgress, 2);
        QCOMPARE(w->MasteryStatus->text(), ResultsWindow::NoMasteryYet);
    }

    void clearTroublers_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("No") << false;
        QTest::newRow("Yes") << true;
    }
    void clearTroublers()
    {
        QFETCH(bool, yes);
        // Gives this list something to lose, so the check that it is empty afterwards means
        // something.
        Module1::TEntireLine[1] = "color/colour" + QString(QChar(17));
        ResultsWindow *w = openWindow();
        QString asked;
        DialogDriver::whenShown<SureModal>([&asked, yes](SureModal *q) {
            asked = q->label1->text();
            yes ? q->YesButton_Action() : q->NoButton_Action();
        });
        QTest::mouseClick(w->ClearWordsButton, Qt::LeftButton);
        QCOMPARE(asked, QStringLiteral("Are you sure you want to clear your Troublers?"));
        if (!yes) {
            QCOMPARE(w->TroubListbox->rowCount(), 3);
            QCOMPARE(Module1::TFullWord[3], QStringLiteral("cat"));
            return;
        }
        for (const QStringList *list : {&Module1::TEntireLine, &Module1::TFullWord, &Module1::TWord,
                                        &Module1::TAltWord, &Module1::TSaying, &Module1::TIncorrect}) {
            // The entries are emptied, not removed: a filler and 50 slots must remain, since other
            // code reaches them by index.
            QCOMPARE(list->size(), 51);
            QVERIFY(std::all_of(list->begin(), list->end(), [](const QString &s) { return s.isEmpty(); }));
        }
        QCOMPARE(w->TroubListbox->rowCount(), 0);
        QCOMPARE(w->TroubListbox->ListIndex(), -1);
        QCOMPARE(w->TroubleWordsCounter->text(), QStringLiteral("0 of 0 Words"));
        // This button stays enabled on an empty list, unlike the one for the drill log; the action
        // itself tells the user that there is nothing to clear.
        QVERIFY(w->ClearWordsButton->isEnabled());
        // The log stays.
        QCOMPARE(w->HistoryListBox->rowCount(), 3);

        // A second clear finds nothing to clear and asks nothing.
        QString told;
        bool asked2 = false;
        // Watches for a question that must not come. If it came, it would be answered with "No",
        // so the case fails at the check instead of hanging.
        DialogDriver::whenShown<SureModal>(
            [&asked2](SureModal *q) {
                asked2 = true;
                q->NoButton_Action();
            },
            nullptr, QString(), 300);
        DialogDriver::whenShown<MessageDialog1>([&told](MessageDialog1 *m) {
            told = m->StaticText1->text();
            m->PushButton1_Action();
        });
        w->ClearWordsButton_Action();
        QCOMPARE(told, QStringLiteral("There are no Troublers to clear."));
        // Longer than the 300 given to the watcher, so a question that comes late is still
        // noticed.
        QTest::qWait(400);
        QVERIFY(!asked2);

        // And the troublers can no longer be saved as a test.
        told.clear();
        DialogDriver::whenShown<MessageDialog1>([&told](MessageDialog1 *m) {
            told = m->StaticText1->text();
            m->PushButton1_Action();
        });
        // Reaches the refusal of noTroublersNoTest() by way of clearing, in a window that was
        // opened while there still were troublers: the action looks at the present lists, not at
        // those from the opening.
        w->SaveAsTestButton_Action();
        QCOMPARE(told, QStringLiteral("You need at least 1 troubler in order to make a test."));
        QVERIFY(requests.isEmpty());
    }
};

QV_TEST_MAIN(TestExportClear)
#include "tst_exportclear.moc"
