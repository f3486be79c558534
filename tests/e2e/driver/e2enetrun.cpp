// Create Network cut off, end to end, on the real program (argument 1) under a window manager.
// A teacher's computer with a class of pupils, a bulky archive class and many tests (so that the
// moves take a while) is copied afresh for each case; Create Network is started into a "server"
// folder and then:
//   - the program is killed (SIGKILL) while the folder dialog is up, before anything moved;
//   - killed while the Pupils are being moved;
//   - killed while the Tests are being moved (the Pupils already went);
//   - killed while the result window is up;
//   - the result window is closed with its close box (then the program is killed).
// After each, a fresh start must find every pupil: the chooser lists the class's pupils, and
// every pupil file and test is byte for byte where the program now reads it (the local folder,
// or the network folder the link leads to). A start that had to finish or undo a cut-off run
// says so in its message box.
// Screenshots and the program's output go to $QV_E2E_OUT.
#include "launchkit.h"
#include "pupilsteps.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <cstdio>
#include <optional>

using namespace E2E;

namespace
{
const QString kMain = QStringLiteral("MainWindow");
const QString kClass = QStringLiteral("Room 7");
const QStringList kPupils{QStringLiteral("Ada"),  QStringLiteral("Ben"), QStringLiteral("Cleo"),
                          QStringLiteral("Dev"),  QStringLiteral("Eli"), QStringLiteral("Fay"),
                          QStringLiteral("Gus")};
constexpr int kArchivePupils = 300;
constexpr int kBulkTests = 300;

QString work()
{
    return qEnvironmentVariable("QV_E2E_WORK");
}

struct Place {
    QString home;
    QString server;
    QString data() const { return home + QStringLiteral("/.local/share/Quorvel"); }
    QString network() const { return server + QStringLiteral("/Quorvel Network"); }
    QString link() const { return data() + QStringLiteral("/Quorvel Network"); }
    QString record() const { return data() + QStringLiteral("/Quorvel Network Setup"); }

    QProcessEnvironment env() const
    {
        QProcessEnvironment e;
        e.insert(QStringLiteral("HOME"), home);
        e.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        e.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        e.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        return e;
    }
};

// What each file holds, for the byte checks.
QByteArray pupilBytes(const QString &name)
{
    // The header makes it a pupil's file for every list; the rest only has to come through whole.
    return QByteArray("Quorvel 3.5 Pupil File Format2|pupil file of ") + name.toUtf8() + QByteArray(4000, 'p') + '\r';
}
QByteArray testBytes(int i)
{
    return QByteArray("word") + QByteArray::number(i) + '\r' + QByteArray(16000, 't') + '\r';
}
QString archiveName(int i)
{
    return QStringLiteral("Archived %1").arg(i, 3, 10, QLatin1Char('0'));
}
QString testName(int i)
{
    return QStringLiteral("Bulk/Test %1.txt").arg(i, 3, 10, QLatin1Char('0'));
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    check(QDir().mkpath(QFileInfo(path).path()), QStringLiteral("cannot make the folder of ") + path);
    QFile f(path);
    check(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size(), QStringLiteral("cannot write ") + path);
}

void run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    check(p.waitForFinished(120000) && p.exitCode() == 0,
          program + u' ' + args.join(u' ') + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAllStandardError()));
}

void waitGone(AgentClient &a, const QString &window)
{
    a.waitFor(window + QStringLiteral(" to close"), [&] { return !a.isVisible(window); });
}

using PupilSteps::selectRow;

// The teacher's computer: a first run (pupil files in one place), then the data written in.
void prepareTemplate(const QString &program, const Place &place)
{
    {
        E2ELaunch app(program, QStringLiteral("0-first-run"), place.env());
        AgentClient &a = app.agent;
        a.waitVisible(QStringLiteral("FirstRunAccount"));
        a.click(QStringLiteral("FirstRunAccount/MPupil"));
        a.waitFor(QStringLiteral("the pupil-files choice"),
                  [&] { return a.get(QStringLiteral("FirstRunAccount/MPupil")).value("checked").toBool(); });
        a.click(QStringLiteral("FirstRunAccount/OKButton"));
        waitGone(a, QStringLiteral("FirstRunAccount"));
        a.waitVisible(kMain);
        app.quitByMenu();
    }
    for (const QString &name : kPupils)
        writeFile(place.data() + QStringLiteral("/Pupils/") + kClass + u'/' + name + QStringLiteral(".qvp"),
                  pupilBytes(name));
    for (int i = 0; i < kArchivePupils; ++i)
        writeFile(place.data() + QStringLiteral("/Pupils/Archive/") + archiveName(i) + QStringLiteral(".qvp"),
                  pupilBytes(archiveName(i)));
    for (int i = 0; i < kBulkTests; ++i)
        writeFile(place.data() + QStringLiteral("/Tests/") + testName(i), testBytes(i));
    note(QStringLiteral("the teacher's computer is ready"));
}

// Create Network up to the folder dialog, the server folder typed in; Return starts the moves
// when go is true.
void startCreateNetwork(E2ELaunch &app, const Place &place, bool go)
{
    AgentClient &a = app.agent;
    a.waitVisible(kMain);
    a.waitSilence();
    a.trigger(QStringLiteral("CreateNetworkMenu"));
    a.waitVisible(QStringLiteral("CreateNetInfo"));
    a.click(QStringLiteral("CreateNetInfo/PushButton1"));
    a.waitVisible(QStringLiteral("FolderDialog"));
    a.waitActive(QStringLiteral("FolderDialog"));
    a.call({{"cmd", "retype"}, {"path", QStringLiteral("FolderDialog/fileNameEdit")}, {"text", place.server}});
    a.waitFor(QStringLiteral("the server folder typed"),
              [&] { return a.text(QStringLiteral("FolderDialog/fileNameEdit")) == place.server; });
    if (go)
        a.call({{"cmd", "key"}, {"path", QStringLiteral("FolderDialog/fileNameEdit")}, {"text", "Return"}});
}

// Polls the file system (not the program, which must not be slowed) until cond holds.
void waitOnDisk(const QString &what, const std::function<bool()> &cond)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        check(t.elapsed() < 120000, QStringLiteral("never saw ") + what);
        QThread::usleep(200);
    }
}

QString recordText(const Place &place)
{
    QFile f(place.record());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("(no record)");
}

// Where the program reads its data now: the folder the link leads to, else the local one.
QString dataRoot(const Place &place)
{
    const QFileInfo link(place.link());
    return link.isSymLink() ? link.canonicalFilePath() : place.data();
}

void checkEveryFile(const Place &place, const QString &root)
{
    for (const QString &name : kPupils)
        checkEqual(fileBytes(root + QStringLiteral("/Pupils/") + kClass + u'/' + name + QStringLiteral(".qvp")),
                   pupilBytes(name), QStringLiteral("pupil file of ") + name + QStringLiteral(" in ") + root);
    for (int i = 0; i < kArchivePupils; ++i)
        checkEqual(fileBytes(root + QStringLiteral("/Pupils/Archive/") + archiveName(i) + QStringLiteral(".qvp")),
                   pupilBytes(archiveName(i)), QStringLiteral("archived pupil ") + QString::number(i));
    for (int i = 0; i < kBulkTests; ++i)
        checkEqual(fileBytes(root + QStringLiteral("/Tests/") + testName(i)), testBytes(i),
                   QStringLiteral("test ") + QString::number(i));
    check(!QFileInfo::exists(place.record()), QStringLiteral("the run's record is still there:\n") + recordText(place));
}

// A fresh start: what it said, the chooser's pupils, and every file where it now reads.
void freshStart(const QString &program, const QString &name, const Place &place, const QString &said,
                bool network)
{
    E2ELaunch app(program, name + QStringLiteral("-after"), place.env());
    AgentClient &a = app.agent;
    a.waitVisible(kMain);
    if (!said.isEmpty()) {
        a.waitVisible(QStringLiteral("MessageDialog1"));
        const QString text = a.text(QStringLiteral("MessageDialog1/StaticText1"));
        check(text.contains(QStringLiteral("cut off")) && text.contains(said),
              QStringLiteral("the start's message does not say \"") + said + QStringLiteral("\": ") + text);
        app.shot(QStringLiteral("MessageDialog1"), name + QStringLiteral("-message.png"));
        a.click(QStringLiteral("MessageDialog1/PushButton1"));
        waitGone(a, QStringLiteral("MessageDialog1"));
    } else {
        check(!a.isVisible(QStringLiteral("MessageDialog1")),
              QStringLiteral("an unexpected message: ") + a.text(QStringLiteral("MessageDialog1/StaticText1")));
    }
    a.waitFor(QStringLiteral("the title"), [&] {
        return a.get(kMain).value("title").toString().endsWith(QStringLiteral(" : Network")) == network;
    });
    a.waitSilence();
    a.click(kMain + QStringLiteral("/ChoosePupilButton"));
    a.waitVisible(QStringLiteral("SubGroup"));
    selectRow(a, QStringLiteral("SubGroup/ClassListBox"), kClass);
    a.waitFor(QStringLiteral("every pupil of the class in the chooser"),
              [&] { return a.items(QStringLiteral("SubGroup/ClassListBoxTwo")) == kPupils; }, 30000);
    app.shot(QStringLiteral("SubGroup"), name + QStringLiteral("-chooser.png"));
    a.click(QStringLiteral("SubGroup/CancelButton"));
    waitGone(a, QStringLiteral("SubGroup"));
    const QString root = dataRoot(place);
    if (network)
        checkEqual(root, QFileInfo(place.network()).canonicalFilePath(), QStringLiteral("where the link leads"));
    else
        checkEqual(root, place.data(), QStringLiteral("the data in use"));
    checkEveryFile(place, root);
    if (!network)
        check(!QFileInfo::exists(place.network()), QStringLiteral("a half-made network folder is left"));
    app.quitByMenu();
    note(name + QStringLiteral(": every pupil reachable"));
}

enum class Cut { FolderDialog, PupilsMoving, TestsMoving, ResultWindow, CloseBox };

void oneCase(const QString &program, const Place &prepared, Cut cut, const QString &name)
{
    const Place place{work() + u'/' + name + QStringLiteral("/home"), work() + u'/' + name + QStringLiteral("/server")};
    check(QDir().mkpath(place.server), QStringLiteral("no server folder"));
    run(QStringLiteral("cp"), {QStringLiteral("-a"), prepared.home, place.home});
    note(name + QStringLiteral(": start"));
    {
        std::optional<E2ELaunch> app;
        app.emplace(program, name, place.env());
        startCreateNetwork(*app, place, cut != Cut::FolderDialog);
        switch (cut) {
        case Cut::FolderDialog:
            app->shot(QStringLiteral("FolderDialog"), name + QStringLiteral("-folder-dialog.png"));
            break;
        case Cut::PupilsMoving:
            waitOnDisk(QStringLiteral("the Pupils being copied"),
                       [&] { return QFileInfo::exists(place.network() + QStringLiteral("/Pupils")); });
            break;
        case Cut::TestsMoving:
            waitOnDisk(QStringLiteral("the Tests being copied"),
                       [&] { return QFileInfo::exists(place.network() + QStringLiteral("/Tests")); });
            break;
        case Cut::ResultWindow:
        case Cut::CloseBox:
            app->agent.waitFor(
                QStringLiteral("the result"),
                [&] {
                    return app->agent.isVisible(QStringLiteral("CreateNetInfo")) &&
                           app->agent.text(QStringLiteral("CreateNetInfo/StaticText1")).startsWith(QStringLiteral("The "));
                },
                120000);
            app->shot(QStringLiteral("CreateNetInfo"), name + QStringLiteral("-result.png"));
            break;
        }
        if (cut == Cut::CloseBox) {
            app->closeRequest(QStringLiteral("CreateNetInfo"));
            waitGone(app->agent, QStringLiteral("CreateNetInfo"));
        }
        app.reset(); // SIGKILL
        note(name + QStringLiteral(": killed; record left: ") + recordText(place).replace(u'\n', QStringLiteral(" | ")));
    }
    const QString left = recordText(place);
    switch (cut) {
    case Cut::FolderDialog:
        freshStart(program, name, place, QString(), false);
        break;
    case Cut::PupilsMoving:
    case Cut::TestsMoving:
        freshStart(program, name, place, QStringLiteral("undone"), false);
        check(left.contains(QStringLiteral("\tMoving")), QStringLiteral("the kill did not come during a move:\n") + left);
        break;
    case Cut::ResultWindow:
    case Cut::CloseBox:
        freshStart(program, name, place, QString(), true);
        break;
    }
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: qve2enetrun <program>\n");
        return 2;
    }
    const QString program = QString::fromLocal8Bit(argv[1]);
    try {
        const Place prepared{work() + QStringLiteral("/template/home"), QString()};
        prepareTemplate(program, prepared);
        // Further arguments pick cases by name (all of them without).
        const QStringList picked = QCoreApplication::arguments().mid(2);
        const QList<QPair<Cut, QString>> cases{{Cut::FolderDialog, QStringLiteral("1-before-the-moves")},
                                               {Cut::PupilsMoving, QStringLiteral("2-pupils-moving")},
                                               {Cut::TestsMoving, QStringLiteral("3-tests-moving")},
                                               {Cut::ResultWindow, QStringLiteral("4-result-window")},
                                               {Cut::CloseBox, QStringLiteral("5-close-box")}};
        for (const auto &[cut, name] : cases) {
            if (picked.isEmpty() || picked.contains(name))
                oneCase(program, prepared, cut, name);
        }
    } catch (const E2EFailure &failure) {
        note(QStringLiteral("FAIL: ") + QString::fromStdString(failure.what()));
        return 1;
    }
    note(QStringLiteral("PASS"));
    return 0;
}
