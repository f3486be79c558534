#pragma once
// What the results window writes to files: the drill log as a tab-separated text and the
// troublers as a new test. The texts are built here, apart from the window; the save dialog
// is replaceable by tests (which have no one to pick a file).
#include <QString>
#include <QStringList>
#include <functional>

#include "shell/qvarray.h"
#include "testeditor/testfile.h"

class QWidget;

namespace ResultsExport
{

// The export's lines (without line ends): title, empty line, column heads, rule, then one
// line per log entry with a test name, oldest first; entries without a name are skipped.
QStringList drillLogLines(const StringGrid &history, const QString &pupilName);

// The troublers (slots 1..50, newest first) whose full word is not empty, as a test.
TestFileFormat::TestWords troublersAsTest(const QStringList &fullWord, const QStringList &saying);

// Suggested file names: the pupil name cut to 20 (16) characters.
QString drillLogFileName(const QString &pupilName);
QString troublersFileName(const QString &pupilName);

// What the save dialog is asked for; empty texts leave the platform's defaults.
struct SaveRequest {
    QString title;
    QString prompt;
    QString suggestedName;
    QString folder;
    QString typeName; // a FileTypes name: "text/plain" or "QuorvelTest"
};

// Returns the chosen file with ".txt" at its end, or an empty text when the dialog was cancelled.
using SaveChooser = std::function<QString(QWidget *parent, const SaveRequest &request)>;
QString chooseSaveFile(QWidget *parent, const SaveRequest &request);
// Replaces the save dialog; an empty function restores it.
void setSaveChooserForTests(SaveChooser chooser);

} // namespace ResultsExport
