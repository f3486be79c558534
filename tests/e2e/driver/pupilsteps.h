#pragma once
// Steps a pupil and a teacher take on the main window, shared by the drivers that work on one
// pupil from two launches: logging on through the chooser, drilling with every word right,
// logging off.
#include "launchkit.h"

#include <QProcessEnvironment>
#include <QString>
#include <QVector>

namespace PupilSteps
{

inline const QString kMain = QStringLiteral("MainWindow");

struct Word {
    QString word, saying;
};

// A home of its own (one computer), with silent speech.
QProcessEnvironment homeEnv(const QString &home);
// homeEnv of computer machine ("A", "B") of lib/twomachines.sh, on that computer's own display.
QProcessEnvironment machineEnv(const QString &machine);

void typeInto(AgentClient &a, const QString &field, const QString &text);
void waitGone(AgentClient &a, const QString &window);
void enterPassword(AgentClient &a, const QString &password);
void selectRow(AgentClient &a, const QString &list, const QString &row);
void pickInChooser(AgentClient &a, const QString &first, const QString &second);
// Logs the pupil of the class on with password, and waits for the test and words per drill.
void logOn(E2ELaunch &app, const QString &className, const QString &pupil, const QString &password,
           const QString &test, const QString &words);

// Starts a drill and answers words 1 .. count - 1 right; the last word is typed, not submitted.
void drillToLastAnswer(E2ELaunch &app, const QVector<Word> &words, int count, const QString &who);
// Submits the typed last answer.
void submitLastAnswer(E2ELaunch &app);
// Waits for the results window the drill's end opens, and closes it.
void closeResults(E2ELaunch &app, const QString &who);
// A whole drill, every word right.
void drill(E2ELaunch &app, const QVector<Word> &words, int count, const QString &who);

void logOff(E2ELaunch &app, const QString &who);

} // namespace PupilSteps
