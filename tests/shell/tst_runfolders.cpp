// The run's folder of resources copied out of the built-in ones, across real runs: each run is this
// test executable started again, which makes its folder as a start does; runs are killed or left
// running, and a later start is watched removing what the killed ones left, and nothing else.
#include "childhome.h"
#include "platform/sound.h"
#include "shell/resources.h"
#include "testenv.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace
{
const char *const kChildVar = "QV_RUNFOLDERS_CHILD";

// ---- The child: a run of the program as far as its resources folder, then waiting to end. ----
int runChild(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quorvel"));
    // The first sound copied out of the built-in resources needs the run's folder.
    if (!Resources::silencesnd())
        return 2;
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    // Ends as told (a line, or the end of its input); a killed run never gets here.
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        return 0;
    return 0;
}

// ---- The parent. ----
class Run
{
public:
    // Starts a run with temp as its temporary folder and waits until its folder is made.
    Run(const QString &temp)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildVar, "1");
        env.insert("TMPDIR", temp);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(), {});
        QDeadlineTimer deadline(60000);
        while (!m_process.canReadLine() && !deadline.hasExpired() &&
               m_process.state() != QProcess::NotRunning)
            m_process.waitForReadyRead(100);
        m_ready = m_process.readLine().trimmed() == "ready";
    }
    ~Run()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    bool ready() const { return m_ready; }
    // Killed as a crash or the task manager ends it: no clean-up of its own runs.
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    // Ends as the program does when it is quit.
    bool end()
    {
        m_process.write("end\n");
        m_process.closeWriteChannel();
        return m_process.waitForFinished(60000) && m_process.exitStatus() == QProcess::NormalExit &&
               m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
    bool m_ready = false;
};

// The items of folder named like a run's folder (libraries may put their own things there too).
QSet<QString> entriesOf(const QString &folder)
{
    const QStringList names =
        QDir(folder).entryList({"Quorvel-*"}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    return QSet<QString>(names.begin(), names.end());
}

// Starts a run and gives the folder it made (the one entry that is new in temp, when a single one is).
QString startRun(const QString &temp, std::unique_ptr<Run> &run)
{
    const QSet<QString> before = entriesOf(temp);
    run = std::make_unique<Run>(temp);
    if (!run->ready())
        return QString();
    const QSet<QString> added = entriesOf(temp) - before;
    return added.size() == 1 ? *added.begin() : QString();
}
} // namespace

class TestRunFolders : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Killed runs leave their folder; the next start removes those, and keeps the folder of a run
    // that still runs, one it cannot tell the run of (not marked: a run of an older version, or
    // one just being made) and everything else in the temporary folder. A run that ends as
    // quit takes its own folder with it.
    void aStartRemovesOnlyWhatKilledRunsLeft()
    {
        QTemporaryDir temp(QDir::tempPath() + "/quorvel-runfolders-XXXXXX");
        QVERIFY(temp.isValid());
        const QString t = temp.path();
        QVERIFY(QDir(t).mkpath("Quorvel-0lder1/sub"));
        ChildHome::writeFile(t + "/Quorvel-0lder1/sub/BSSound.aiff", "x");
        ChildHome::writeFile(t + "/Quorvel-notes1", "a file, not a folder");
        QVERIFY(QDir(t).mkpath("Quorvel-other-program"));
        const QSet<QString> others = entriesOf(t);

        std::unique_ptr<Run> first, second, live, later;
        const QString killed1 = startRun(t, first);
        QVERIFY2(killed1.startsWith("Quorvel-"), qPrintable(killed1));
        first->kill();
        QVERIFY2(entriesOf(t).contains(killed1), "a killed run took its folder with it");
        const QString killed2 = startRun(t, second);
        QVERIFY2(killed2.startsWith("Quorvel-"), qPrintable(killed2));
        second->kill();
        QVERIFY2(entriesOf(t).contains(killed2), "a killed run took its folder with it");

        const QString liveFolder = startRun(t, live);
        QVERIFY2(liveFolder.startsWith("Quorvel-"), qPrintable(liveFolder));
        const QString laterFolder = startRun(t, later);
        QVERIFY2(laterFolder.startsWith("Quorvel-"), qPrintable(laterFolder));
        // The live run's folder is whole: its sound is still there to be read.
        QVERIFY(!QDir(t + '/' + liveFolder).entryList(QDir::Files).isEmpty());
        QCOMPARE(entriesOf(t), others + QSet<QString>({liveFolder, laterFolder}));

        // A run that ends as quit removes its own folder; once the live run is killed too, the
        // next start removes its folder.
        QVERIFY(later->end());
        QCOMPARE(entriesOf(t), others + QSet<QString>{liveFolder});
        live->kill();
        QVERIFY(entriesOf(t).contains(liveFolder));
        const QString last = startRun(t, later);
        QVERIFY2(last.startsWith("Quorvel-"), qPrintable(last));
        QCOMPARE(entriesOf(t), others + QSet<QString>{last});
        QVERIFY(later->end());
        QCOMPARE(entriesOf(t), others);
    }
};

QV_CHILD_TEST_MAIN(TestRunFolders, kChildVar, runChild)
#include "tst_runfolders.moc"
