/*
 * Turns a pupil's drill log and list of troublers into file contents, suggests names for the files
 * and asks where to save them. The builders work on the arguments they are given and return plain
 * values, so they touch neither a window nor the disk. Choosing a file is the one part with shared
 * state: a chooser set beforehand takes the dialog's place, and both routes finish with the same
 * extension rule.
 */
#include "results/resultsexport.h"

#include <QFileDialog>
#include <algorithm>

#include "platform/coopthread.h"
#include "shell/filetypes.h"
#include "shell/windowplace.h"

namespace ResultsExport
{

namespace
{
SaveChooser g_chooser;
constexpr int LogEntries = 200;
constexpr int TroublerSlots = 50;
const QChar Tab(9);
} // namespace

QStringList drillLogLines(const StringGrid &history, const QString &pupilName)
{
    QStringList lines;
    lines << QStringLiteral("Test History Log for ") + pupilName << QString()
          << QStringLiteral("Test Name:") + Tab + QStringLiteral("Words:") + Tab + QStringLiteral("Score:") +
                 Tab + QStringLiteral("Time:")
          << QString(57, QLatin1Char('-'));
    const int last = std::min(LogEntries, history.ubound(2));
    // Entries lie along the second index and their five fields along the first, so a grid with
    // fewer than five fields cannot be read below and yields the heading lines alone.
    if (history.ubound(1) < 5)
        return lines;
    for (int r = 1; r <= last; ++r) {
        if (history(1, r).isEmpty())
            continue;
        lines << history(1, r) + Tab + history(2, r) + Tab + history(3, r) + QLatin1Char('%') + Tab +
                     history(4, r) + QStringLiteral("  ") + history(5, r);
    }
    return lines;
}

TestFileFormat::TestWords troublersAsTest(const QStringList &fullWord, const QStringList &saying)
{
    TestFileFormat::TestWords test;
    const int last = std::min<int>(TroublerSlots, ubound(fullWord));
    for (int i = 1; i <= last; ++i) {
        if (fullWord.at(i).isEmpty())
            continue;
        QString word, alt;
        TestFileFormat::splitWordField(fullWord.at(i), word, alt);
        // A missing saying becomes an empty text instead of dropping the word, so the five lists
        // filled below stay equally long and index-matched.
        const QString s = i <= ubound(saying) ? saying.at(i) : QString();
        test.Word << word;
        test.AltWord << alt;
        test.FullWord << fullWord.at(i);
        test.Saying << s;
        test.EntireLine << fullWord.at(i) + TestFileFormat::FieldSeparator + s;
    }
    return test;
}

QString drillLogFileName(const QString &pupilName)
{
    return pupilName.left(20) + QStringLiteral("'s Drill Log.txt");
}

QString troublersFileName(const QString &pupilName)
{
    return pupilName.left(16) + QStringLiteral("'s Troublers.txt");
}

QString chooseSaveFile(QWidget *parent, const SaveRequest &request)
{
    // A test or an exported log is written with ".txt" at its end, whatever dots its name holds.
    if (g_chooser)
        return FileTypes::withTextExtension(g_chooser(parent, request));
    // Also safe on a cooperative thread: no nested event loop there.
    auto *dialog = new TextSaveDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setNameFilter(FileTypes::dialogFilter(request.typeName));
    if (!request.title.isEmpty())
        dialog->setWindowTitle(request.title);
    if (!request.prompt.isEmpty())
        dialog->setLabelText(QFileDialog::FileName, request.prompt);
    if (!request.folder.isEmpty())
        dialog->setDirectory(request.folder);
    dialog->selectFile(request.suggestedName);
    // Qt would centre it with the frame left out, a title bar too high.
    WindowPlace::centredOver(dialog, parent);
    QString chosen;
    // The dialog deletes itself when it closes, so the name is copied out by the signal while the
    // dialog still exists; chosen stays in scope until execModal has returned.
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [&chosen](const QString &file) { chosen = file; });
    if (Fibers::execModal(dialog) != QDialog::Accepted)
        return QString();
    return FileTypes::withTextExtension(chosen);
}

void setSaveChooserForTests(SaveChooser chooser)
{
    g_chooser = std::move(chooser);
}

} // namespace ResultsExport
