/*
 * Gives the words of the open test the sayings that the same words have in the master test.
 * Event_Run reads the master file, has AutoFill::build turn it into a Master, then walks the
 * shared word arrays from index 1, storing what AutoFill::find comes up with and having the editor
 * redraw that row. It hands yieldNow to both calls and calls it after each word, so between two
 * steps the editor or the progress window may close and the arrays may change; that is why they
 * are checked again before use. A failure is told in a message and ends the run.
 */
#include "testeditor/thread4.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include "platform/sound.h"
#include "platform/textfile.h"
#include "shell/datafolders.h"
#include "shell/messagedialog.h"
#include "shell/module1.h"
#include "shell/resources.h"
#include "testeditor/autofillrules.h"
#include "testeditor/autofillwindow.h"
#include "testeditor/testeditor.h"
#include "testeditor/testfile.h"

using namespace Module1;

namespace
{
// A failed run: told modal over the editor whose Auto-Fill it was; the run ends once it is answered.
void tell(const QString &message)
{
    QApplication::beep();
    MessageDialog1 *box = MessageDialog1::toWaitOn(TestEditor::exists() ? TestEditor::shared() : nullptr);
    box->StaticText1->setText(message);
    box->showModal();
}

void yieldNow()
{
    Fibers::sleepMs(0);
}

const QString kReadError = QStringLiteral(
    "An error occurred reading the test \"Everything\". Make sure it has at least read permissions.");
} // namespace

QString Thread4::masterTestPath()
{
    QString folder = DataFolders::supportFolderPath();
    if (NetworkActive)
        folder += QLatin1Char('/') + DataFolders::kNetworkName;
    return folder + QLatin1Char('/') + DataFolders::kTests + QLatin1Char('/') +
           TestFileFormat::MasterTestName;
}

void Thread4::Event_Run()
{
    // A flag left true by an earlier run would end the loop below at its first word and keep the
    // window's controls from being set.
    stopmerge = false;
    const QString path = masterTestPath();
    if (!QFileInfo::exists(path)) {
        tell(
            QStringLiteral("To Auto-Fill sayings, the test \"Everything\" must be in the \"Tests\" folder."));
        return;
    }
    QPointer<AutoFillWindow> window = AutoFillWindow::shared();
    // Controls of the window are set only while it is open: Stop closes it for good.
    const auto shown = [&window] { return !window.isNull() && !stopmerge; };

    QFile file(path);
    if (!TextFile::openForReading(file)) {
        tell(kReadError);
        return;
    }
    QByteArray bytes;
    const bool readOk = TextFile::readCapped(file, &bytes);
    file.close();
    if (!readOk) {
        tell(kReadError);
        return;
    }
    AutoFill::Master master;
    if (!AutoFill::build(AutoFill::sortedPieces(QString::fromUtf8(bytes)), master, yieldNow)) {
        tell(kReadError);
        return;
    }

    const int n = ubound(FullWord);
    if (shown()) {
        window->StaticText3->setText(QStringLiteral("Seeking Match for :"));
        // n may be 0, and a QProgressBar with minimum and maximum both 0 shows a busy indicator,
        // hence at least 1.
        window->ProgressBar1->setMaximum(std::max(1, n));
        window->ProgressBar1->setValue(0);
    }
    int matches = 0;
    for (int j = 1; j <= n; ++j) {
        if (stopmerge || !TestEditor::exists())
            break;
        // n was taken before the loop; words removed during a yield can leave j past the end of
        // the arrays.
        if (j > ubound(FullWord))
            break;
        TestEditor *editor = TestEditor::shared();
        if (Saying[j].isEmpty() || editor->ReplaceSayingsCheckbox->isChecked()) {
            if (shown())
                window->StaticText4->setText(FullWord[j]);
            int at = 0;
            const AutoFill::Seek seek =
                AutoFill::find(master, Word[j], AltWord[j], FullWord[j], at, yieldNow);
            if (seek == AutoFill::Seek::OutOfRange) {
                tell(kReadError);
                return;
            }
            // find may have yielded, so the editor and the bound are checked once more before
            // entry j is written.
            if (seek == AutoFill::Seek::Found && TestEditor::exists() && j <= ubound(FullWord)) {
                editor = TestEditor::shared();
                editor->markChanged(true);
                ++matches;
                Saying[j] = master.EvSaying.at(at);
                EntireLine[j] = FullWord[j] + TestFileFormat::FieldSeparator + Saying[j];
                if (shown()) {
                    window->StaticText6->setText(QString::number(matches));
                    window->StaticText7->setText(Saying[j]);
                    window->StaticText9->setText(FullWord[j]);
                }
                // Word j stands in row j - 1. The call is made for the redraw, since the row's
                // icon follows the new saying.
                editor->setRowText(j - 1, Word[j]);
            }
        }
        if (shown())
            window->ProgressBar1->setValue(j);
        yieldNow();
    }
    if (!TestEditor::exists())
        return;
    TestEditor::shared()->selectRow(0);
    if (Sound *sound = matches == 0 ? Resources::NotLetterSnd() : Resources::GotLetterSnd())
        sound->Play();
    if (shown())
        window->finish();
}
