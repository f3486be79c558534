// The results window's commands: the drill-log export and the troublers saved as a test,
// clearing the drill log and the troublers, and the printed reports. None of them writes the
// pupil file: a clear reaches it at the main window's next save.
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include "platform/textfile.h"
#include "platform/ticks.h"
#include "results/drillstatistics.h"
#include "results/resultscontrols.h"
#include "results/resultsexport.h"
#include "results/resultsprint.h"
#include "results/resultswindow.h"
#include "selection/namedialog.h"
#include "shell/datafolders.h"
#include "shell/messagedialog.h"
#include "shell/module1.h"
#include "shell/savefailure.h"
#include "shell/suremodal.h"
#include "testeditor/testfile.h"

namespace
{

// Goes through the main window's label, so the result is empty when there is no main window.
// Export file names and printed reports all take the pupil's name from here.
QString pupilName()
{
    return ResultsWindow::MainWindowLabel(QStringLiteral("LoadPupilLabel"));
}

// The yes/no question, asked in a window of its own; true for Yes.
bool askSure(const QString &question)
{
    auto *sure = new SureModal;
    // The answer comes back through this global, not from the dialog call. Resetting it first
    // keeps a Yes from an earlier question from being returned when this window closes without
    // setting it.
    Module1::Sure = false;
    QApplication::beep();
    sure->label1->setText(question);
    sure->showModal();
    return Module1::Sure;
}

// Beeps and shows message, waiting for OK.
void refuse(const QString &message)
{
    QApplication::beep();
    MessageDialog1 *box = MessageDialog1::toWaitOn();
    box->StaticText1->setText(message);
    box->showModal();
}

// A file that could not be written: the old one is still whole.
void reportSaveFailure(const QString &path, const QString &error)
{
    Module1::DoMessageDialog(QStringLiteral("Sorry. ") + SaveFailure::message(path, error));
}

// A chosen file whose name no list would show, or that no folder can hold: refused with the
// rules of every name typed. True when the name may be used.
bool nameUsable(QWidget *over, const QString &path)
{
    // Only the last part of the path is checked; the folder plays no role. An empty problem text
    // means the name is accepted.
    const QString problem = NameChecks::fileNameProblem(QFileInfo(path).fileName(), TestFileFormat::Extension);
    if (problem.isEmpty())
        return true;
    NameChecks::refuse(problem, over);
    return false;
}

} // namespace

// ---- Export ----

void ResultsWindow::SaveTestLogButton_Action()
{
    const QString pupil = pupilName();
    ResultsExport::SaveRequest request;
    request.suggestedName = ResultsExport::drillLogFileName(pupil);
    request.typeName = QStringLiteral("text/plain");
    const QString path = ResultsExport::chooseSaveFile(this, request);
    // An empty path means no file was chosen. It is tested first, so the name check and its
    // message are skipped in that case.
    if (path.isEmpty() || !nameUsable(this, path))
        return;
    QString error;
    // Lines are joined with a carriage return alone, not a line feed. The error text is filled for
    // the failure message.
    if (!TextFile::writeLines(path, ResultsExport::drillLogLines(Module1::History, pupil), QStringLiteral("\r"),
                              &error))
        reportSaveFailure(path, error);
}

void ResultsWindow::SaveAsTestButton_Action()
{
    // The troubler lists count from 1, so an upper bound below 1 means there is no slot to read.
    // The bound is tested first because at(1) needs that slot. An empty first slot counts as no
    // troublers, which is also the state ClearWordsButton_Action leaves behind.
    if (ubound(Module1::TWord) < 1 || Module1::TWord.at(1).isEmpty()) {
        // A refused command: told modal over the results window.
        QApplication::beep();
        MessageDialog1 *box = MessageDialog1::toWaitOn(this);
        box->StaticText1->setText(QStringLiteral("You need at least 1 troubler in order to make a test."));
        box->showModal();
        return;
    }
    ResultsExport::SaveRequest request;
    request.title = QStringLiteral("Save As Test");
    request.prompt = QStringLiteral("Enter a file name for this test");
    request.suggestedName = ResultsExport::troublersFileName(pupilName());
    request.folder = Module1::NetActiveFol(false);
    request.typeName = QStringLiteral("QuorvelTest");
    const QString path = ResultsExport::chooseSaveFile(this, request);
    // The file's name becomes the test's name.
    if (path.isEmpty() || !nameUsable(this, path))
        return;
    QString error;
    if (!TestFileFormat::write(path, ResultsExport::troublersAsTest(Module1::TFullWord, Module1::TSaying), &error))
        reportSaveFailure(path, error);
}

// ---- Clearing ----

void ResultsWindow::ClearTestLogButton_Action()
{
    using namespace Module1;
    if (!askSure(QStringLiteral("Are you sure you want to clear your Drill Log?")))
        return;
    // Cells are blanked in place and the array keeps its size, so bounds taken from History stay
    // the same after a clear.
    for (QStringList &field : History.cells)
        for (QString &cell : field)
            cell.clear();

    // The controls are reset by hand from here on, without recomputing the statistics, so each one
    // that shows log data needs its own line.
    HistoryListBox->setRowCount(0);
    TotalWordsLabel->setText(QStringLiteral("Total Words Tried: 0"));
    PerWordAverageLabel->setText(QStringLiteral("Total Word Average: 0%"));
    TestLogCounter->setText(QStringLiteral("0 of 0 Drills"));
    for (QLabel *axis : {OneQuarter, TwoQuarter, ThreeQuarter, FourQuarter})
        axis->setText(QStringLiteral("0"));
    Twords = 0;
    // This only queues a repaint; the canvas is drawn after control returns to the event loop.
    GraphCanvas->update();

    // The shared mastery text and its label change together, so both say that no drill has been
    // done.
    Mastery = NoMasteryYet;
    MasteryStatus->setText(Mastery);
    for (QPushButton *b : {PrintLogGraphButton, ClearTestLogButton, SaveTestLogButton})
        b->setEnabled(false);

    MasteryQuota = 0;
    MasteryProgress = 0;
    MasteryProgressBar->setBarMaximum(MasteryQuota);
    MasteryProgressBar->setBarValue(MasteryProgress);
    // Dividing by 2.0 keeps the fraction for the rounding, which integer division would drop. With
    // the quota just set to 0, the half and the full label both get the count 0.
    HalfMastery->setText(DrillStatistics::countPattern(DrillStatistics::roundHalfUp(MasteryQuota / 2.0)));
    FullMastery->setText(DrillStatistics::countPattern(MasteryQuota));
    CertificateButton->setEnabled(false);
}

void ResultsWindow::ClearWordsButton_Action()
{
    using namespace Module1;
    // The test is on the rows shown, not on the shared lists.
    if (TroubListbox->rowCount() == 0) {
        refuse(QStringLiteral("There are no Troublers to clear."));
        return;
    }
    if (!askSure(QStringLiteral("Are you sure you want to clear your Troublers?")))
        return;
    // The six lists are parallel, one slot per troubler, so they must be cleared together.
    // Pointers are used so that the shared lists themselves change, not copies. Each list stops at
    // its own upper bound: one ending at 30 has slots 1 to 30 emptied, a longer one stops at 50.
    // Slot 0 and the list sizes are untouched.
    for (QStringList *list : {&TEntireLine, &TFullWord, &TWord, &TAltWord, &TSaying, &TIncorrect})
        for (int i = 1; i <= 50 && i <= ubound(*list); ++i)
            (*list)[i].clear();
    TroubListbox->setRowCount(0);
    TroubleWordsCounter->setText(QStringLiteral("0 of 0 Words"));
}

// ---- Printed reports ----

void ResultsWindow::PrintTestButton_Action()
{
    using namespace Module1;
    ResultsPrint::LastDrillReport report;
    report.pupil = pupilName();
    report.scoreText = LTPercentLabel->text();
    const int row = ResultsPrint::lastDrillDateRow(History);
    // Field 4 holds the drill's date. Both bounds are checked before reading, so with an empty log
    // or a row outside it the report keeps its default date.
    if (History.ubound(1) >= 4 && row >= 1 && row <= History.ubound(2))
        report.date = History(4, row);
    report.spellAtmpt = SpellAtmpt;
    report.firstTry = FirstTry;
    report.secondTry = SecondTry;
    // The report is a local captured by reference, so drawing has to finish before print returns.
    // The other print commands rely on the same order.
    ResultsPrint::print([&report](ResultsPrint::Page &page) { ResultsPrint::drawLastDrill(page, report); });
}

void ResultsWindow::PrintListButton_Action()
{
    if (TroubListbox->rowCount() == 0) {
        refuse(QStringLiteral("There are no Troublers to print."));
        return;
    }
    ResultsPrint::TroublersReport report;
    report.pupil = pupilName();
    report.incorrect = Module1::TIncorrect;
    report.fullWord = Module1::TFullWord;
    ResultsPrint::print([&report](ResultsPrint::Page &page) { ResultsPrint::drawTroublers(page, report); });
}

void ResultsWindow::PrintLogGraphButton_Action()
{
    ResultsPrint::GraphLogReport report;
    report.pupil = pupilName();
    // Points start at index 1; slot 0 is only a filler.
    report.res = Res;
    report.Twords = Twords;
    // The totals are copied from the labels, so the printed wording matches what the window shows.
    report.totalWordsText = TotalWordsLabel->text();
    report.averageText = PerWordAverageLabel->text();
    report.history = Module1::History;
    ResultsPrint::print([&report](ResultsPrint::Page &page) { ResultsPrint::drawGraphLog(page, report); });
}

void ResultsWindow::CertificateButton_Action()
{
    ResultsPrint::CertificateReport report;
    report.pupil = pupilName();
    report.test = MainWindowLabel(QStringLiteral("LoadTestLabel"));
    report.unit = MainWindowLabel(QStringLiteral("CategoryLabel"));
    report.word = Module1::Word;
    // The certificate carries the day it is printed, not the day the test was mastered.
    report.today = Platform::now().date();
    ResultsPrint::print([&report](ResultsPrint::Page &page) { ResultsPrint::drawCertificate(page, report); });
}
