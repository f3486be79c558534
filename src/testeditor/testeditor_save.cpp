// Save and Save As: the open test written in the test-file layout.
#include "testeditor/testeditor.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>

#include "platform/coopthread.h"
#include "selection/namedialog.h"
#include "shell/datafolders.h"
#include "shell/filetypes.h"
#include "shell/messagedialog.h"
#include "shell/module1.h"
#include "shell/savefailure.h"
#include "shell/windowplace.h"
#include "testeditor/testfile.h"

using namespace Module1;

namespace
{
TestEditor::SaveChooser g_saveChooser;

QString chooseSaveFile(QWidget *parent, const QString &folder, const QString &name)
{
    // A test is listed only with ".txt" at its end, whatever dots its name holds.
    if (g_saveChooser)
        return FileTypes::withTextExtension(g_saveChooser(parent, folder, name));
    auto *dialog = new TextSaveDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Save As Test"));
    dialog->setLabelText(QFileDialog::FileName, QStringLiteral("Enter a file name for this test"));
    dialog->setNameFilter(QStringLiteral("QuorvelTest (*.txt)"));
    dialog->setDirectory(folder);
    dialog->selectFile(name);
    // Qt would centre it with the frame left out, a title bar too high.
    WindowPlace::centredOver(dialog, parent);
    QString chosen;
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [&chosen](const QString &file) { chosen = file; });
    if (Fibers::execModal(dialog) != QDialog::Accepted)
        return {};
    return FileTypes::withTextExtension(chosen);
}

void tell(const QString &message)
{
    QApplication::beep();
    MessageDialog1 *box = MessageDialog1::toWaitOn();
    box->StaticText1->setText(message);
    box->showModal();
}

// Writes the open test to path; a failure is told and leaves the old file whole.
bool writeOpenTest(const QString &path)
{
    TestFileFormat::TestWords words;
    words.Word = Word;
    words.AltWord = AltWord;
    words.FullWord = FullWord;
    words.Saying = Saying;
    words.EntireLine = EntireLine;
    QString error;
    if (TestFileFormat::write(path, words, &error))
        return true;
    tell(QStringLiteral("The test could not be saved as \"") + QFileInfo(path).fileName() +
         QStringLiteral("\". ") + SaveFailure::reason(path, error));
    return false;
}
} // namespace

void TestEditor::setSaveChooserForTests(SaveChooser chooser)
{
    g_saveChooser = std::move(chooser);
}

void TestEditor::SaveTestMethod()
{
    SaveWordMethod();
    RemoveBlankWords();
    if (!TemporaryTestFile.isEmpty() && QFileInfo(TemporaryTestFile).isFile()) {
        if (writeOpenTest(TemporaryTestFile)) {
            markChanged(false);
            TestFile = TemporaryTestFile;
        }
        return;
    }
    SaveTestAsMethod();
}

void TestEditor::SaveTestAsMethod()
{
    SaveWordMethod();
    const QString suggested = !TemporaryTestFile.isEmpty() && QFileInfo(TemporaryTestFile).isFile()
                                  ? QFileInfo(TemporaryTestFile).fileName()
                                  : QStringLiteral("Untitled.txt");
    const QString before = TemporaryTestFile;
    QPointer<TestEditor> self(this);
    const QString chosen = chooseSaveFile(this, NetActiveFol(false), suggested);
    if (!self)
        return;
    if (chosen.isEmpty()) {
        if (!TestFile.isEmpty())
            TemporaryTestFile = TestFile;
        return;
    }
    // The file's name is the test's name in every list: the rules of every name typed.
    const QString name = QFileInfo(chosen).fileName();
    const QString problem = NameChecks::fileNameProblem(name, TestFileFormat::Extension);
    if (!problem.isEmpty()) {
        NameChecks::refuse(problem, this);
        TemporaryTestFile = before;
        return;
    }
    if (!writeOpenTest(chosen)) {
        TemporaryTestFile = before;
        return;
    }
    TemporaryTestFile = chosen;
    TestFile = chosen;
    setEditorTitle(QStringLiteral("Test Editor : ") + name);
    markChanged(false);
    EditorMainWindow::clearTestLabels();
}
