// Loading the test named by TestFile, importing words from a text file, and the entries of the
// test editor (which fill the shared word list).
#include "mainwindow/mainwindow.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStandardPaths>

#include "mainwindow/testimport.h"
#include "platform/coopthread.h"
#include "platform/textfile.h"
#include "shell/datafolders.h"
#include "shell/messagedialog.h"
#include "shell/module1.h"
#include "shell/windowplace.h"
#include "testeditor/testeditor.h"
#include "testeditor/testfile.h"

using namespace Module1;

namespace
{

// Empty unless setChooserForTests installs a function; while set, it replaces the file dialog
// completely.
TestImport::Chooser g_chooser;

// Returns the picked path, or an empty string on cancel, which ImportTestTextMethod takes as a
// reason to change nothing.
QString chooseImportFile(QWidget *parent)
{
    if (g_chooser)
        return g_chooser(parent);
    // Also safe on a cooperative thread: no nested event loop there.
    auto *dialog = new QFileDialog(parent);
    dialog->setObjectName(QStringLiteral("ImportFileDialog"));
    // Qt's own dialog, which the program can place: centred over the window it belongs to.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    WindowPlace::centredOver(dialog, parent);
    // The dialog is deleted after it closes, so the path is caught in a local by the signal and
    // the dialog is not touched once execModal returns.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // Qt offers application/octet-stream as "all files", so a word list without a text extension
    // can be picked too.
    dialog->setMimeTypeFilters({QStringLiteral("text/plain"), QStringLiteral("application/octet-stream")});
    dialog->setDirectory(Module1::NetActiveFol(false));
    QString chosen;
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [&chosen](const QString &file) { chosen = file; });
    if (Fibers::execModal(dialog) != QDialog::Accepted)
        return QString();
    return chosen;
}

// The editor's title for the test file in force.
QString editorTitleFor(const QString &testFile)
{
    return QStringLiteral("Test Editor : ") +
           (testFile.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(testFile).fileName());
}

// Index 0 of the word lists is unused: list row 0 shows Word[1], row 1 shows Word[2]. Rows are
// appended, so a caller that refills the list clears it first.
void addRows(TestEditor *editor)
{
    for (int i = 1; i <= ubound(FullWord); ++i)
        editor->WordListBox->addItem(Word[i]);
}

// The five lists run parallel by index, so they are replaced together; replacing just some would
// pair a word with another word's saying.
void setWords(const TestFileFormat::TestWords &t)
{
    Word = t.Word;
    AltWord = t.AltWord;
    FullWord = t.FullWord;
    Saying = t.Saying;
    EntireLine = t.EntireLine;
}

} // namespace

void MainWindow::DropLoadedTest()
{
    LoadTestLabel->clear();
    CategoryLabel->clear();
    TestFile.clear();
    setWords(TestFileFormat::TestWords{});
}

// An empty chooser brings the dialog back.
void TestImport::setChooserForTests(Chooser chooser)
{
    g_chooser = std::move(chooser);
}

void MainWindow::ParseLoadTest()
{
    // Test references are stored without their extension.
    if (!TestFile.isEmpty() && !QFileInfo::exists(TestFile))
        TestFile += TestFileFormat::Extension;

    // Read into a local first, so that a failed read leaves the shared lists as they were.
    TestFileFormat::TestWords words;
    switch (TestFileFormat::read(TestFile, words)) {
    case TestFileFormat::ReadResult::Missing:
    case TestFileFormat::ReadResult::Empty:
        // ImportTestTextMethod takes an empty label to mean that no test is loaded, and then
        // numbers its entries from 1.
        LoadTestLabel->clear();
        return;
    case TestFileFormat::ReadResult::CannotRead: {
        // The labels and the words keep showing the test that was loaded, so that they agree.
        // A failed load: told modal over the main window.
        QApplication::beep();
        MessageDialog1 *box = MessageDialog1::toWaitOn(this);
        box->StaticText1->setText(QStringLiteral("Ooops! A file was moved since I last looked. Please try again."));
        box->showModal();
        return;
    }
    case TestFileFormat::ReadResult::Ok:
        break;
    }
    LoadTestLabel->setText(TestFileFormat::testNameOf(TestFile));
    CategoryLabel->setText(TestFileFormat::unitOf(TestFile));
    setWords(words);
}

// Adds the file's lines after the loaded test's words, or from entry 1 when no test is loaded,
// then refills the editor's list. A cancelled or failed read returns before any list is touched.
// Without an owner the dialog belongs to the main window.
void MainWindow::ImportTestTextMethod(QWidget *owner)
{
    const QString path = chooseImportFile(owner ? owner->window() : this);
    if (path.isEmpty())
        return;
    bool ok = false;
    const QString text = TextFile::readAll(path, &ok);
    if (!ok || QFileInfo(path).isDir()) {
        Module1::DoMessageDialog(QStringLiteral("The file \"") + QFileInfo(path).fileName() +
                                 QStringLiteral("\" could not be read. No words were imported."));
        return;
    }

    // The last entry to keep. With a loaded test of 10 words s is 10 and the first imported line
    // becomes entry 11; with no test s is 0 and it becomes entry 1, over whatever stood there.
    const int s = LoadTestLabel->text().isEmpty() ? 0 : ubound(EntireLine);
    const QChar separator = TestFileFormat::importSeparator(text);
    int i = s;
    for (const QString &line : TestFileFormat::importLines(text)) {
        ++i;
        for (QStringList *a : {&Word, &AltWord, &FullWord, &Saying, &EntireLine})
            redim(*a, i);
        // Writes straight into the five elements at i, so the lists must have been resized to i
        // before this call.
        TestFileFormat::importLine(line, separator, FullWord[i], Saying[i], Word[i], AltWord[i],
                                   EntireLine[i]);
    }
    // Every entry, old and new, gets its first ";" turned into the field separator.
    for (int j = 1; j <= ubound(FullWord); ++j) {
        const qsizetype at = EntireLine[j].indexOf(TestFileFormat::PlainTextSeparator);
        if (at >= 0)
            EntireLine[j][at] = TestFileFormat::FieldSeparator;
    }
    TestEditor *editor = TestEditor::shared();
    editor->WordListBox->clear();
    addRows(editor);
    editor->setEditorTitle(editorTitleFor(TestFile));
    // Rows count from 0 and entries from 1, so row s is the first imported entry: with 10 words
    // kept, row 10 shows Word[11].
    editor->selectRow(s);
    editor->markChanged(true);
}

// Opens the words already in the shared lists; nothing is read from disk here. The list box is not
// cleared first, so it has to be empty on entry.
void MainWindow::EditTestMethod()
{
    TestEditor *editor = TestEditor::shared();
    addRows(editor);
    editor->setEditorTitle(editorTitleFor(TestFile));
    editor->selectRow(0);
    editor->Word1Field->setFocus();
    editor->Word1Field->selectAll();
    // Comes last, so that a change noted while the fields were being filled does not count as an
    // edit.
    changed = false;
}

// Starts an unnamed test holding one placeholder entry, already marked as changed.
void MainWindow::NewTestMethod()
{
    TestFile.clear();
    // One empty string fills the unused index 0, so the appends below land at index 1 and ubound
    // becomes 1.
    for (QStringList *a : {&Word, &AltWord, &FullWord, &Saying, &EntireLine})
        *a = QStringList(1);
    const QString placeholder = QStringLiteral("New Word");
    // The full line is the word, the separator and an empty rest, matching the empty Saying below.
    EntireLine << placeholder + TestFileFormat::FieldSeparator;
    FullWord << placeholder;
    Word << placeholder;
    AltWord << QString();
    Saying << QString();
    TestEditor *editor = TestEditor::shared();
    editor->WordListBox->addItem(placeholder);
    editor->markChanged(true);
    // With the label empty, a later import starts at entry 1 and so replaces the placeholder.
    LoadTestLabel->clear();
    editor->setEditorTitle(editorTitleFor(QString()));
    editor->selectRow(0);
    editor->Word1Field->setFocus();
    editor->Word1Field->selectAll();
    editor->setCounter(QStringLiteral(" of "));
}
