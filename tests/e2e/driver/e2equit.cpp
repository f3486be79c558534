// Quitting and closing on a desktop with a window manager, end to end. Starts the real program
// (argument 1) on the window manager's display with the agent plugin loaded, in the fresh home
// the calling script made:
//   1. first run, a class, a new pupil loaded; the window manager's close request on the main
//      window asks the quit question: Don't Quit keeps the main window up and the program
//      running, with the keyboard in the answer field (Ctrl+Q works without a click); a second
//      close request answered Quit saves the pupil and ends the program;
//   2. a new test typed in the editor, Quit, Cancel at the save question: the program goes on;
//      Close Window, Don't Save: the main window comes back; the program then quits cleanly.
// Each launch must end by itself with exit code 0 and no sanitizer report.
#include "launchkit.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <cstdio>

using namespace E2E;

namespace
{

const QString kClass = QStringLiteral("Room 7");
const QString kPupil = QStringLiteral("Sasha");
const QString kMain = QStringLiteral("MainWindow");

QString dataFolder()
{
    return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Quorvel");
}

QString pupilPath()
{
    return dataFolder() + QStringLiteral("/Pupils/") + kClass + u'/' + kPupil + QStringLiteral(".qvp");
}

// One line of the pupil file as it is on disk (lines end with CR).
QString pupilLine(int index)
{
    QFile f(pupilPath());
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<no pupil file>");
    QString text = QString::fromUtf8(f.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text.split(u'\n').value(index, QStringLiteral("<no line>"));
}

using Launch = E2ELaunch;

// The quit question is up, with the plain question (no drill runs).
void waitQuitQuestion(Launch &app)
{
    AgentClient &a = app.agent;
    a.waitVisible(QStringLiteral("ReallyQuit/Okbutton"));
    const QString asked = a.text(QStringLiteral("ReallyQuit/StaticT"));
    check(asked == QStringLiteral("Are you sure you want to quit?"), QStringLiteral("the quit question reads: ") + asked);
}

void waitQuestionGone(AgentClient &a, const QString &window)
{
    a.waitFor(window + QStringLiteral(" to close"), [&] { return !a.isVisible(window); });
}

// The main window stays shown for a while: no close slipped through behind the question.
void mainStaysShown(Launch &app, const QString &when)
{
    for (int i = 0; i < 10; ++i) {
        check(app.running(), QStringLiteral("the program ended ") + when);
        check(app.agent.isVisible(kMain), QStringLiteral("no main window ") + when + QStringLiteral("; windows: ") +
                                              app.agent.visibleWindows().join(u','));
        QThread::msleep(100);
    }
}

// The main window has the keyboard, in the answer field, without a click.
void keyboardInAnswerField(AgentClient &a, const QString &when)
{
    a.waitFor(QStringLiteral("the keyboard in the answer field ") + when, [&] {
        const QJsonObject focus = a.call({{"cmd", "focus"}});
        return focus.value("active").toString() == kMain && focus.value("focus").toString() == QStringLiteral("SpellAttempt");
    });
}

void closeBoxWithPupil(const QString &program)
{
    Launch app(program, QStringLiteral("1-closebox"));
    AgentClient &a = app.agent;
    a.waitVisible(QStringLiteral("FirstRunAccount"));
    a.click(QStringLiteral("FirstRunAccount/MPupil"));
    a.waitFor(QStringLiteral("the pupil-files choice"),
              [&] { return a.get(QStringLiteral("FirstRunAccount/MPupil")).value("checked").toBool(); });
    a.click(QStringLiteral("FirstRunAccount/OKButton"));
    waitQuestionGone(a, QStringLiteral("FirstRunAccount"));
    a.waitVisible(kMain);
    keyboardInAnswerField(a, QStringLiteral("after the first-run question"));
    // A class is a folder of Pupils; the New Pupil window reads the folders when it opens.
    check(QDir().mkpath(QFileInfo(pupilPath()).absolutePath()), QStringLiteral("cannot make the class folder"));

    a.waitSilence();
    a.click(kMain + QStringLiteral("/NewPupilButton"));
    a.waitVisible(QStringLiteral("NewPupil"));
    a.waitFor(QStringLiteral("the class list"),
              [&] { return a.items(QStringLiteral("NewPupil/NewPupilClassListBox")).contains(kClass); });
    a.select(QStringLiteral("NewPupil/NewPupilClassListBox"), kClass);
    a.type(QStringLiteral("NewPupil/NameEditField"), kPupil);
    a.waitFor(QStringLiteral("OK for the new pupil"), [&] { return a.isEnabled(QStringLiteral("NewPupil/OKButton")); });
    a.click(QStringLiteral("NewPupil/OKButton"));
    a.waitFor(QStringLiteral("the new pupil loaded"),
              [&] { return a.text(kMain + QStringLiteral("/LoadPupilLabel")) == kPupil; });
    a.waitSilence();

    // The close box, answered Don't Quit: the program goes on with its main window.
    app.closeRequest(kMain);
    waitQuitQuestion(app);
    app.shot(QStringLiteral("ReallyQuit"), QStringLiteral("1-quit-question.png"));
    a.click(QStringLiteral("ReallyQuit/PushButton1"));
    waitQuestionGone(a, QStringLiteral("ReallyQuit"));
    mainStaysShown(app, QStringLiteral("after Don't Quit"));
    check(a.text(kMain + QStringLiteral("/LoadPupilLabel")) == kPupil, QStringLiteral("the pupil was unloaded"));
    a.waitSilence();

    // With no click since the question closed, Ctrl+Q from the keyboard asks again.
    keyboardInAnswerField(a, QStringLiteral("after Don't Quit"));
    check(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+q")}) == 0,
          QStringLiteral("xdotool failed"));
    waitQuitQuestion(app);
    a.click(QStringLiteral("ReallyQuit/PushButton1"));
    waitQuestionGone(a, QStringLiteral("ReallyQuit"));
    mainStaysShown(app, QStringLiteral("after Ctrl+Q, Don't Quit"));
    a.waitSilence();

    // A choice that only a save writes down: the number of words for the next drill (line 7
    // of the pupil file holds its index).
    check(pupilLine(6) == QStringLiteral("0"), QStringLiteral("words per drill before: ") + pupilLine(6));
    a.call({{"cmd", "choose"}, {"path", kMain + QStringLiteral("/NumberWords")}, {"text", "30"}});
    a.waitFor(QStringLiteral("30 words chosen"), [&] { return a.text(kMain + QStringLiteral("/NumberWords")) == QStringLiteral("30"); });
    check(pupilLine(6) == QStringLiteral("0"), QStringLiteral("the choice was saved before the quit"));

    // The close box again, answered Quit: saved, ended.
    app.closeRequest(kMain);
    waitQuitQuestion(app);
    a.click(QStringLiteral("ReallyQuit/Okbutton"));
    app.checkCleanEnd(QStringLiteral("Quit from the close box"));
    check(pupilLine(6) == QStringLiteral("4"),
          QStringLiteral("the pupil was not saved by Quit from the close box: words index ") + pupilLine(6));
}

void refusedQuit(const QString &program)
{
    Launch app(program, QStringLiteral("2-refused"));
    AgentClient &a = app.agent;
    a.waitVisible(kMain);
    a.waitSilence();

    // Test > New…, a word typed.
    a.trigger(QStringLiteral("NewTestMenu"));
    a.waitVisible(QStringLiteral("TestEditor"));
    a.type(QStringLiteral("TestEditor/Word1Field"), QStringLiteral("tiger"));
    a.waitFor(QStringLiteral("the word typed"), [&] { return a.text(QStringLiteral("TestEditor/Word1Field")) == QStringLiteral("tiger"); });

    // Quit, then Cancel at the save question: the quit does not complete.
    a.trigger(QStringLiteral("FileQuit"));
    a.waitVisible(QStringLiteral("ReallyQuit/Okbutton"));
    a.click(QStringLiteral("ReallyQuit/Okbutton"));
    a.waitVisible(QStringLiteral("SaveChangesDialog/CancelButton"));
    app.shot(QStringLiteral("SaveChangesDialog"), QStringLiteral("2-save-question.png"));
    a.click(QStringLiteral("SaveChangesDialog/CancelButton"));
    waitQuestionGone(a, QStringLiteral("SaveChangesDialog"));
    for (int i = 0; i < 10; ++i) {
        check(app.running(), QStringLiteral("the program ended after Cancel"));
        check(a.isVisible(QStringLiteral("TestEditor")), QStringLiteral("the editor closed after Cancel"));
        QThread::msleep(100);
    }

    // Close Window, Don't Save: the editor goes and the main window comes back.
    a.waitSilence();
    a.trigger(QStringLiteral("CloseWindowMenu"));
    a.waitVisible(QStringLiteral("SaveChangesDialog/DontSaveButton"));
    a.click(QStringLiteral("SaveChangesDialog/DontSaveButton"));
    a.waitFor(QStringLiteral("the editor to close"), [&] { return !a.isVisible(QStringLiteral("TestEditor")); });
    a.waitVisible(kMain);
    mainStaysShown(app, QStringLiteral("after the editor closed"));
    app.shot(kMain, QStringLiteral("2-main-window-back.png"));

    // And the program still quits as it should.
    a.waitSilence();
    app.closeRequest(kMain);
    waitQuitQuestion(app);
    a.click(QStringLiteral("ReallyQuit/Okbutton"));
    app.checkCleanEnd(QStringLiteral("Quit after the refused quit"));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: qve2equit <program>\n");
        return 2;
    }
    const QString program = QString::fromLocal8Bit(argv[1]);
    try {
        closeBoxWithPupil(program);
        refusedQuit(program);
    } catch (const E2EFailure &failure) {
        note(QStringLiteral("FAIL: ") + QString::fromStdString(failure.what()));
        return 1;
    }
    note(QStringLiteral("PASS"));
    return 0;
}
