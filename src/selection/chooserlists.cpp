// The chooser's two lists: the classes or units of a data folder behind a "None" row, and the
// pupil or test files of the selected one.
#include "selection/chooserlists.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <algorithm>

#include "mainwindow/mainwindow.h"
#include "mainwindow/pupilfile.h"
#include "platform/textfile.h"
#include "selection/subgroup.h"
#include "shell/datafolders.h"
#include "shell/module1.h"

namespace
{
// The text of the first row. isNone() compares against it, so the row that SubGroup::init() adds
// and the test in CLBCarbon() stay in step.
const QString NoneRow = QStringLiteral("None");

// Hidden and system entries are asked for too, so that each caller decides what to leave out; on
// Unix the System flag also brings in links that lead nowhere, which fileRows() then drops. The
// order does not matter here, as both callers sort their finished rows.
QFileInfoList entriesOf(const QString &folder)
{
    // Unreadable or missing folders give no entries: the list stays empty and usable.
    return QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Unsorted);
}
} // namespace

bool ChooserLists::isNone(const QString &text)
{
    return text.compare(NoneRow, Qt::CaseInsensitive) == 0;
}

QString ChooserLists::withoutExtension(const QString &name, const QString &ext)
{
    // Only the final extension goes: with ".qvp", "Ann.QVP" becomes its first 7 - 4 = 3
    // characters, "Ann", while "Ann.qvp.qvp" becomes "Ann.qvp".
    if (name.endsWith(ext, Qt::CaseInsensitive))
        return name.left(name.size() - ext.size());
    return name;
}

void ChooserLists::sortRows(QStringList &rows)
{
    std::sort(rows.begin(), rows.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        // std::sort does not keep equal elements in their order, so a tie is settled by the exact
        // text: "Ann" and "ann" compare as 0, then "Ann" goes first because "A" has the lower
        // code, whatever order the folder gave.
        return c != 0 ? c < 0 : a < b;
    });
}

QStringList ChooserLists::folderRows(const QString &root)
{
    // The file manager's list of hidden names, read once for the whole folder.
    const QStringList hiddenList = TextFile::readLines(QDir(root).filePath(QStringLiteral(".hidden")));
    // Matched by exact letter case, unlike the other name comparisons here.
    const QSet<QString> hidden(hiddenList.begin(), hiddenList.end());
    QStringList rows;
    for (const QFileInfo &entry : entriesOf(root)) {
        const QString name = entry.fileName();
        if (name.startsWith(u'.') || hidden.contains(name))
            continue;
        if (entry.isDir()) // follows links
            rows << name;
    }
    sortRows(rows);
    return rows;
}

QStringList ChooserLists::fileRows(const QString &folder, FileKind kind)
{
    const QString ext = kind == FileKind::Pupils ? QStringLiteral(".qvp") : QStringLiteral(".txt");
    QStringList rows;
    for (const QFileInfo &entry : entriesOf(folder)) {
        const QString name = entry.fileName();
        if (!name.endsWith(ext, Qt::CaseInsensitive))
            continue;
        if (kind == FileKind::Tests && name.startsWith(u'.'))
            continue;
        if (entry.isSymLink() && !entry.exists()) // a link that leads nowhere
            continue;
        // Someone's own file with a pupil's extension is no pupil to choose.
        if (kind == FileKind::Pupils && PupilFileFormat::holdsSomethingElse(entry.filePath()))
            continue;
        rows << withoutExtension(name, ext);
    }
    sortRows(rows);
    return rows;
}

// Selector decides what is listed: 1 and 4 give classes, other values units. fse must be set
// before CLBCarbon() runs, since that joins the chosen row to it.
void SubGroup::init()
{
    using namespace Module1;
    MainWindow *main = MainWindow::shared();
    const bool pupils = Selector == 1 || Selector == 4;
    if (pupils) {
        SelectLabelOne->setText(QStringLiteral("Class:"));
        SelectLabelTwo->setText(QStringLiteral("Pupil:"));
    } else {
        SelectLabelOne->setText(QStringLiteral("Unit:"));
        SelectLabelTwo->setText(QStringLiteral("Test:"));
    }
    fse = NetActiveFol(pupils);

    auto *none = new QListWidgetItem(NoneRow);
    QFont italic = ClassListBox->font();
    italic.setItalic(true);
    none->setFont(italic);
    ClassListBox->addItem(none);

    QString wanted;
    if (pupils) {
        wanted = main->ClassLabel->text();
    } else if (Selector == 2) {
        // Only Selector 2 looks up a unit; with 3, wanted stays empty and the list opens on
        // "None".
        wanted = main->CategoryLabel->text();
        if (!wanted.isEmpty())
            TestFolSel = wanted;
    }

    const QStringList rows = ChooserLists::folderRows(fse);
    ClassListBox->addItems(rows);

    // Row 0 is "None", so rows.at(i) stands at list row i + 1: with the rows Blue and Red and
    // "red" wanted, i is 1 and row 2 is selected. Without a match "None" stays selected.
    int select = 0;
    if (!wanted.isEmpty()) {
        for (int i = 0; i < rows.size(); ++i)
            if (rows.at(i).compare(wanted, Qt::CaseInsensitive) == 0)
                select = i + 1; // the last match
    }
    ClassListBox->setCurrentRow(select, QItemSelectionModel::ClearAndSelect);

    if (Selector == 4) {
        ClassListBoxTwo->setEnabled(false);
        NewClassButton->show();
    }
}

void SubGroup::CLBCarbon(const QString &firstRow)
{
    using namespace Module1;
    MainWindow *main = MainWindow::shared();
    // Raised for the whole refill and lowered in the last line. An early return added in between
    // would leave it raised.
    listing = true;
    ClassListBoxTwo->clear();

    if (firstRow.isEmpty() || ChooserLists::isNone(firstRow))
        fsetwo = fse;
    else
        fsetwo = QDir(fse).filePath(firstRow);

    ChooserLists::FileKind kind = ChooserLists::FileKind::Pupils;
    if (Selector == 2)
        kind = ChooserLists::FileKind::Tests;
    else if (Selector == 3)
        kind = ChooserLists::FileKind::AllTests;
    const QStringList rows = ChooserLists::fileRows(fsetwo, kind);
    ClassListBoxTwo->addItems(rows);

    // The loaded pupil or test is looked for only when the list shows the class or unit it came
    // from; otherwise a namesake in another folder would be selected. -1 means nothing was found.
    int preselect = -1;
    QString wanted;
    if (Selector == 1 && firstRow.compare(main->ClassLabel->text(), Qt::CaseInsensitive) == 0)
        wanted = main->LoadPupilLabel->text();
    else if (Selector == 2 && firstRow.compare(main->CategoryLabel->text(), Qt::CaseInsensitive) == 0)
        wanted = main->LoadTestLabel->text();
    if (!wanted.isEmpty()) {
        for (int i = 0; i < rows.size(); ++i)
            if (rows.at(i).compare(wanted, Qt::CaseInsensitive) == 0) {
                preselect = i;
                break;
            }
    }
    if (preselect >= 0)
        ClassListBoxTwo->setCurrentRow(preselect, QItemSelectionModel::ClearAndSelect);

    // The first list keeps a selection: clicking below its rows falls back on "None".
    if (ClassListBox->selectedItems().isEmpty() && ClassListBox->count() > 0)
        ClassListBox->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);

    if (preselect < 0 && ClassListBoxTwo->count() > 0 && ClassListBoxTwo->selectedItems().isEmpty())
        ClassListBoxTwo->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);

    // An empty list disables OK except for Selector 4, where init() has disabled the second list
    // and only the class matters.
    OKButton->setEnabled(ClassListBoxTwo->count() > 0 || Selector > 3);
    listing = false;
}
