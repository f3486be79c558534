// Clearing in the results window reaches the pupil file only through the main window's next
// save: the real main window loads a pupil, the results window clears, the file is read back.
#include "../shell/dialogdriver.h"
#include "testenv.h"

#include "mainwindow/mainwindow.h"
#include "mainwindow/pupilfile.h"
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

class TestClearSave : public QObject
{
    Q_OBJECT

    static PupilData readBack(const QString &path)
    {
        PupilData data;
        [&] { QCOMPARE(readFile(path, data), ReadResult::Ok); }();
        return data;
    }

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
        Module1::PupilFile = pupils + "/Ann";
        main->LoadThePupil();
        QCOMPARE(main->LoadPupilLabel->text(), QStringLiteral("Ann"));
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
        for (const QString &t : saved.troublers)
            QVERIFY2(t.isEmpty() || t == QString(QChar(17)) + QChar(17), qPrintable(t));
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
