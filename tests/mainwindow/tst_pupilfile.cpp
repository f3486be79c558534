/*
 * Checks pupil files from end to end: how a record becomes lines and comes back, how two saves of
 * one file are merged, and how the save lock and the clean-up behave after a crash. The format
 * tests turn on one hand-built record and two golden files, so reader and writer are held to the
 * same bytes and not just to each other. The lock tests work with real child processes, real files
 * and a replaced tick source, which lets ten seconds on the lock's clock pass sooner. Files are
 * written beneath TestEnv::home(), which the tests share, and some tests also go through the
 * static lists of Module1. A test that touches such shared state therefore sets it up first or
 * puts it back afterwards.
 */
#include "mainwindow/pupilfile.h"
#include "platform/cipher.h"
#include "platform/textfile.h"
#include "platform/ticks.h"
#include "pupilfilekinds.h"
#include "shell/module1_pupil.h"
#include "testeditor/testfile.h"
#include "testenv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTimer>

#include <csignal>
#include <cstddef>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace PupilFileFormat;

namespace
{
// Separates the three fields of a troubler's line: the misspelling, the word and the saying. The
// word field may hold two spellings with a slash between them. The second separator is there even
// when the saying is empty, so "bcause", S17, "because", S17 is a complete line.
const QChar S17(17);
// The lock's clock runs this many times fast in the tests of stale locks: ten seconds on it are
// two and a half, and a lock taken at once is told from one waited out by a wide margin.
constexpr int LockClockSpeed = 4;
// Marks a correct try in a last-drill row. A wrong first try is written instead as an X, 17 blanks
// and the right spelling, and a wrong second try as a bare X.
const QString Check = QString(QChar(0x221A));

// Golden files are read straight from the source tree, while the tests write beneath
// TestEnv::home(), so a failing run leaves them as they were.
QString fixture(const QString &name)
{
    // The path is built from the source folder and not from the working directory, so it doesn't
    // matter where the test program is started.
    return TestEnv::sourceDir() + "/tests/mainwindow/fixtures/" + name;
}

// The number of a process that has ended (and been reaped).
qint64 endedProcess()
{
    // The child leaves through _exit, which skips the exit handlers and static destructors it
    // inherited from the test program; a plain exit would run them a second time, in the copy.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    // Waiting also reaps the child. Until then it would linger as a zombie with its entry still in
    // /proc, and its number would look like that of a living process.
    int status = 0;
    ::waitpid(child, &status, 0);
    return qint64(child);
}

// The id the kernel draws anew at each boot, without its line end. It is empty if it can't be
// read, which lockLeftHere() rules out before it builds a lock line from it.
QString bootId()
{
    QFile file("/proc/sys/kernel/random/boot_id");
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readLine().trimmed()) : QString();
}

// The 22nd field of /proc/<pid>/stat: when the process started, in clock ticks since boot.
QString startOf(qint64 pid)
{
    QFile file(QString("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Files in /proc report a size of zero, so the text is read to its end and not by size.
    const QByteArray stat = file.readAll();
    // The second field is the program's name in brackets, which may itself hold blanks and
    // brackets, so counting starts after the last closing bracket. Two characters further on is
    // field 3, which becomes item 0 of the split; item 19 is therefore field 22. A shorter line
    // gives an empty string.
    return QString::fromLatin1(stat.mid(stat.lastIndexOf(')') + 2).split(' ').value(19));
}

// Sets a file's modification time seconds away from now.
void age(const QString &path, int seconds)
{
    struct stat st {};
    // A failing QVERIFY leaves this helper alone: the calling test is marked as failed but carries
    // on with its next line.
    QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
    timespec times[2] = {st.st_atim, st.st_mtim};
    // The shift starts from the stamps the file has, which are about now for a file just written.
    // With -3600 it looks an hour old, with 3600 it lies an hour in the future; a second call
    // would add to the first.
    times[0].tv_sec += seconds;
    times[1].tv_sec += seconds;
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
}

// A save of path with these contents killed in the middle of its write, as a crash or a full
// disk's signal kills one: a child process writes through the program's writer and is stopped
// by the file-size limit. Returns the names it left in the folder.
QStringList killedSave(const QString &path)
{
    const QDir folder = QFileInfo(path).dir();
    // Hidden files must be listed, since the temporary file of a save begins with a dot. What is
    // there before the child starts is subtracted at the end.
    const QStringList before = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    const pid_t child = ::fork();
    // The limit and the signal setting are made in the child, so they end with it and the test
    // program itself can still write files of any size.
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_DFL);
        // 512 bytes is less than the 4096 written below, so the write is bound to cross the limit.
        // The signal has its default action again by then; were it ignored, as a parent process
        // may have arranged, the write would merely fail and the writer could tidy up after
        // itself.
        rlimit small{512, 512};
        ::setrlimit(RLIMIT_FSIZE, &small);
        // Killed inside this call, the child never gets to the rename or to a clean-up, so the
        // temporary file stays. Reaching the exit below means that the limit did not strike.
        TextFile::writeAll(path, QByteArray(4096, 'x'));
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that ended normally left nothing worth testing. The empty list then fails the
    // caller's check that exactly one name came back.
    if (!WIFSIGNALED(status))
        return {};
    QStringList left = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    // Works by name, so a file that was there before and was merely changed is not reported.
    for (const QString &name : before)
        left.removeAll(name);
    return left;
}

// A program killed while it takes over the lock a crash left beside path: a child process finds
// the lock of a process here that has ended, moves it aside, and is killed by the system at the
// first file it removes, which is where a kill leaves the most behind. Returns the names it left
// in the folder; {"<no filter>"} where the system takes no such filter.
QStringList killedTakeOver(const QString &path)
{
    const QDir folder = QFileInfo(path).dir();
    // The lock's name comes from the program's own function, so the child looks for its lock
    // exactly where this one is planted.
    const QString lock = lockPathOf(path);
    // The line reads host, process number, a token, then boot id and start time. Host and boot are
    // the real ones here and the process has ended, which is the case where a lock is taken over
    // at once. The child thus reaches the take-over without waiting ten seconds.
    const QByteArray line = QSysInfo::machineHostName().toUtf8() + ' ' + QByteArray::number(endedProcess()) +
                            " dead0 " + bootId().toLatin1() + "/99\n";
    if (!TextFile::writeAll(lock, line))
        return {};
    // Taken after the lock was planted, so the lock counts as already there. What the child adds
    // under another name is the lock it moved aside.
    const QStringList before = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    const pid_t child = ::fork();
    if (child == 0) {
        // The filter first looks at the architecture, because system-call numbers mean different
        // calls on different ones; anything but x86-64 is let through whole. After that, a match
        // on unlink skips one step to the kill, a match on unlinkat falls through to it, and a
        // mismatch on both skips the kill and is allowed. Renaming stays possible, so the lock can
        // be moved aside before the child dies.
        sock_filter code[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_unlink, 1, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_unlinkat, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        // The length is counted in instructions, not in bytes.
        sock_fprog program{static_cast<unsigned short>(std::size(code)), code};
        // Without root's rights the kernel takes a filter only from a process that has given up
        // gaining new privileges, so the order of these two calls matters. Exit status 2 is kept
        // for a refusal, so that the caller can skip the test and not fail it.
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
            ::_exit(2);
        // The constructor does the whole take-over. If it comes through without removing a file,
        // the child exits with 0 and the empty list below reports that no kill took place.
        SaveLock lock(path);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2)
        return {QStringLiteral("<no filter>")};
    // SIGSYS is the signal with which a seccomp kill ends a process. Death by another signal would
    // be a crash of its own and must not pass for the staged one.
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGSYS)
        return {};
    // Listed after the child was reaped, so nothing is still at work in the folder.
    QStringList left = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : before)
        left.removeAll(name);
    return left;
}

// Gives an empty array both for an empty file and for one that can't be opened. The golden-file
// test therefore checks that the golden bytes aren't empty before it compares.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// The record the golden file full.qvp holds, built field by field.
PupilData fullRecord()
{
    // This record and full.qvp describe the same content, so a change to one needs the same change
    // to the other. The values differ from field to field wherever they can, so that two swapped
    // fields show up.
    PupilData d;
    d.namePronounce = "Ann-ah";
    d.mastery = "Line one.\rLine two.";
    d.masteryProgress = 7;
    d.masteryQuota = 12;
    d.password = "Tiger7";
    d.hangManWins = 3;
    d.hangManLoses = 1;
    d.numberWordsIndex = 4;
    d.integrate = true;
    d.testReference = "Animals:Spring";
    // Every third entry has neither a second spelling nor a saying, and the others have both.
    // Entry 1 is "wrd1", "word1/wurd1", "Say word1 please."; entry 3 is "wrd3", "word3" and an
    // empty saying. Entry i goes to index i - 1, as the list counts from 0.
    for (int i = 1; i <= 50; ++i) {
        const QString n = QString::number(i);
        d.troublers[i - 1] =
            i % 3 == 0 ? "wrd" + n + S17 + "word" + n + S17
                       : "wrd" + n + S17 + "word" + n + "/wurd" + n + S17 + "Say word" + n + " please.";
    }
    // Fills the log to its limit of 200 rows. Percentages run from 1 to 100, start again at 0 in
    // row 101 and end at 99; the minutes are padded to two digits, so row 61 says 07:01.
    for (int i = 1; i <= 200; ++i)
        d.history << HistoryRow{"Test " + QString::number(i), "10", QString::number(i % 101), "13 Dec 2026",
                                QString("07:%1").arg(i % 60, 2, 10, QChar('0'))};
    d.ltPercent = 85;
    // Fills the last drill to its limit of 50 rows. Row 4 is wrong on both tries, row 8 is right
    // on the second, and so on in turn; rows whose number isn't a multiple of four are right at
    // once and have an empty second try.
    for (int p = 1; p <= 50; ++p) {
        const QString n = QString::number(p);
        if (p % 4 == 0)
            d.lastDrill << LastDrillRow{"wrng" + n, "X" + QString(17, ' ') + "word" + n + "/alt" + n,
                                        p % 8 == 0 ? Check : "X", "The word" + n + "."};
        else
            d.lastDrill << LastDrillRow{"word" + n, Check, "", "The word" + n + "."};
    }
    // The accented words show whether the text goes through the file as UTF-8 in both directions.
    d.mastered = QStringList{"apple", "Banana", "café", "naïve"};
    return d;
}

// Compares field by field, so that a failure names the field that differs. A new field of
// PupilData needs its own line here, or the tests that rely on this helper will not notice when it
// is lost.
void compareRecords(const PupilData &a, const PupilData &b)
{
    QCOMPARE(a.namePronounce, b.namePronounce);
    QCOMPARE(a.mastery, b.mastery);
    QCOMPARE(a.masteryProgress, b.masteryProgress);
    QCOMPARE(a.masteryQuota, b.masteryQuota);
    QCOMPARE(a.password, b.password);
    QCOMPARE(a.hangmanRead, b.hangmanRead);
    QCOMPARE(a.hangManWins, b.hangManWins);
    QCOMPARE(a.hangManLoses, b.hangManLoses);
    QCOMPARE(a.numberWordsIndex, b.numberWordsIndex);
    QCOMPARE(a.integrate, b.integrate);
    QCOMPARE(a.testReference, b.testReference);
    QCOMPARE(a.troublers, b.troublers);
    // The sizes come first because QCOMPARE prints both numbers, while the comparison of the rows
    // below says only that something differs.
    QCOMPARE(a.history.size(), b.history.size());
    QVERIFY(a.history == b.history);
    QCOMPARE(a.ltPercent, b.ltPercent);
    QCOMPARE(a.lastDrill.size(), b.lastDrill.size());
    QVERIFY(a.lastDrill == b.lastDrill);
    QCOMPARE(a.mastered, b.mastered);
}


// A pupil file written line by line: lines 1 to 9, the troublers in use (the rest of the 50
// lines empty) and every line after them.
QStringList pupilLines(const QStringList &head, const QStringList &troublers, const QStringList &rest)
{
    QStringList lines = head;
    // value() gives an empty string past the end of the list, so there are 50 lines however few
    // troublers are passed. With nine lines in head, the drill log thus begins at index 59 in each
    // merge case.
    for (int i = 0; i < 50; ++i)
        lines << troublers.value(i);
    return lines + rest;
}

// Building blocks for the merge cases below. The mastery texts, troublers, drill rows and
// last-drill rows are told apart at a glance in a failing list, and each stands for the same thing
// in every case.
const QString Mastery0 = "Do a drill and I'll tell you what you need to do in order to achieve mastery on that test.";
const QString Mastery1 = "You need to master 3 more words.";
const QString T1 = "roket" + QString(S17) + "rocket" + S17 + "Say rocket.";
const QString T2 = "gardn" + QString(S17) + "garden" + S17 + "Say garden.";
const QString T3 = "bcause" + QString(S17) + "because" + S17;
// A drill-log row has five fields with a backslash between them: the test, two numbers, the date
// and the time. R1 to R3 are in the order in which they would be booked.
const QString R1 = "Week 1\\10\\80\\1 Mar 2026\\09:00";
const QString R2 = "Week 1\\10\\90\\2 Mar 2026\\09:05";
const QString R3 = "Week 2\\15\\70\\2 Mar 2026\\10:30";
// Ends the drill log. The line after it is the percentage of the last drill, and the rows of that
// drill follow.
const QString End = "EndHistoryStartLastTest";
const QString Mastered = "StartMastered";
// A last-drill row has four fields: the attempt, the first try, the second try and the saying. The
// two backslashes in a row here enclose an empty second try.
const QString L1 = "rocket\\" + QString(QChar(0x221A)) + "\\\\Say rocket.";
const QString L2 = "gardn\\X" + QString(17, ' ') + "garden\\X\\Say garden.";

QStringList head(const QString &password, const QString &hang = "2/1", const QString &words = "0",
                 const QString &test = "Unit A:Week 1", const QString &integrate = "False",
                 const QString &pronounce = "", const QString &mastery = Mastery0,
                 const QString &progress = "0", const QString &quota = "0")
{
    return {"Quorvel 3.5 Pupil File Format2|" + pronounce,
            mastery,
            progress,
            quota,
            password,
            hang,
            words,
            integrate,
            test};
}

// The golden lines with line 5 replaced by a freshly sealed password.
QStringList goldenLines(const QString &name, const QString &password)
{
    // Goes through the program's own line splitter, so the lines are cut as the reader would cut
    // them.
    QStringList lines = TextFile::splitLines(QString::fromUtf8(readBytes(fixture(name))));
    if (!password.isNull())
        lines[4] = passwordLine(password);
    return lines;
}
} // namespace

// Qt Test runs the private slots in the order in which they are declared and calls a slot once for
// each row of its _data companion. A failed check returns from the slot at once, so whatever must
// be undone is left to destructors and scope guards. Pupil files stay in the shared home folder
// between tests; those that look at what a folder holds use one of their own or list the lock
// files alone.
class TestPupilFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fullRecordIsWrittenToTheGoldenBytes()
    {
        // Written and then read as raw bytes, so line ends and encoding are tested too, which a
        // comparison of parsed records would not show.
        const QString path = TestEnv::home() + "/Ann.qvp";
        QVERIFY(writeFile(path, fullRecord()));
        const QByteArray written = readBytes(path);
        const QByteArray golden = readBytes(fixture("full.qvp"));
        // If both files were missing, two empty arrays would compare as equal and the test would
        // prove nothing.
        QVERIFY(!golden.isEmpty());

        QList<QByteArray> writtenLines = written.split('\r');
        QList<QByteArray> goldenLines = golden.split('\r');
        QCOMPARE(writtenLines.size(), goldenLines.size());
        // The head and the troublers make 59 lines, then come 200 log rows, the end marker with
        // the percentage, 50 last-drill rows, the mastered marker and 4 words: 316. Splitting
        // after the final CR yields one more, empty piece, hence the - 1.
        QCOMPARE(goldenLines.size() - 1, 59 + 200 + 2 + 50 + 1 + 4); // lines, each ended by CR
        QVERIFY(writtenLines[4].startsWith("EncryptedB:"));
        QCOMPARE(passwordFromLine(QString::fromUtf8(writtenLines[4])), QString("Tiger7"));
        writtenLines[4] = goldenLines[4] = "sealed";
        QCOMPARE(writtenLines.join('\r'), goldenLines.join('\r'));
    }

    // The one test of what a file holds, from its bytes and from the file itself (its head alone:
    // a first line longer than the head is no header either way).
    void holdsByTheFirstLine_data() { PupilFileKinds::addRows("Tiger7"); }
    void holdsByTheFirstLine()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, pupil);
        QFETCH(bool, empty);
        // The order of the questions matters: what isn't a pupil file is something else whatever
        // the other column says, and a row marked empty counts as a damaged pupil file, not as a
        // foreign one.
        const Holds expected = !pupil ? Holds::SomethingElse : empty ? Holds::DamagedPupil : Holds::Pupil;
        QCOMPARE(holdsOf(bytes), expected);
        const QString path = TestEnv::home() + "/Tom.qvp";
        QVERIFY(TextFile::writeAll(path, bytes));
        QCOMPARE(holdsOfFile(path), std::optional<Holds>(expected));
        // An empty file is a damaged pupil file, so it does not count as something else here.
        QCOMPARE(holdsSomethingElse(path), !pupil);
        // The added text makes the file longer than the part that is looked at. An ordinary row
        // must give the same answer as before, while an empty file now begins with one long line
        // of x and so turns into something else.
        QVERIFY(TextFile::writeAll(path, bytes + QByteArray(8192, 'x')));
        QCOMPARE(holdsOfFile(path), std::optional<Holds>(empty ? Holds::SomethingElse : expected));
        QFile::remove(path);
        // A missing file gives no answer, which is different from the answer SomethingElse; the
        // yes-or-no form must then say false.
        QVERIFY(!holdsOfFile(path).has_value());
        QVERIFY(!holdsSomethingElse(path));
    }

    void goldenFileReadsBackToTheRecord()
    {
        PupilData read;
        // Together with the writer's test this ties both directions to the same record: a mistake
        // made alike in reader and writer would still disagree with the golden file.
        QCOMPARE(parse(goldenLines("full.qvp", "Tiger7"), read), ReadResult::Ok);
        compareRecords(read, fullRecord());
    }

    void sealedPasswordDiffersEachTime()
    {
        const QString a = passwordLine("Tiger7");
        const QString b = passwordLine("Tiger7");
        QVERIFY(a != b);
        QVERIFY(!a.contains("Tiger7"));
        QCOMPARE(passwordFromLine(a), QString("Tiger7"));
        QCOMPARE(passwordFromLine(b), QString("Tiger7"));
    }

    void lineEnds_data()
    {
        // The writer ends lines with CR, but a file that went through another editor may come back
        // with LF or CRLF. The three rows must give the same record; if CRLF were read as two line
        // ends, the fixed positions of the lines would shift.
        QTest::addColumn<QString>("lineEnd");
        QTest::newRow("CR") << "\r";
        QTest::newRow("LF") << "\n";
        QTest::newRow("CRLF") << "\r\n";
    }
    void lineEnds()
    {
        QFETCH(QString, lineEnd);
        const QString path = TestEnv::home() + "/ends.qvp";
        QVERIFY(TextFile::writeLines(path, goldenLines("full.qvp", "Tiger7"), lineEnd));
        PupilData read;
        QCOMPARE(readFile(path, read), ReadResult::Ok);
        compareRecords(read, fullRecord());
    }

    void shortFileFromTheClassEditor()
    {
        PupilData read;
        // Put there to show that reading replaces the list: had the reader only added to it, this
        // word would still be there at the end.
        read.mastered = QStringList{"left over"};
        QCOMPARE(readFile(fixture("short.qvp"), read), ReadResult::Ok);
        QCOMPARE(read.namePronounce, QString());
        QCOMPARE(read.mastery, DefaultMastery);
        QCOMPARE(read.password, QString("Lanterns"));
        QVERIFY(read.hangmanRead);
        QCOMPARE(read.hangManWins, 0);
        QCOMPARE(read.numberWordsIndex, 0);
        QCOMPARE(read.integrate, false);
        QCOMPARE(read.testReference, QString("None"));
        // Fifty empty entries and not an empty list: the number of troublers is fixed, and unused
        // ones are empty strings.
        QCOMPARE(read.troublers, QStringList(50));
        QVERIFY(read.history.isEmpty());
        QVERIFY(read.lastDrill.isEmpty());
        QVERIFY(read.mastered.isEmpty());

        // What a brand-new pupil is written as: the short file plus the last-drill and mastered parts.
        QStringList expected = goldenLines("short.qvp", QString());
        // The marker is written even when no mastered word follows it, so this one line is the
        // whole difference from the fixture.
        expected << "StartMastered";
        QStringList written = compose(newPupil("Lanterns"));
        QCOMPARE(passwordFromLine(written[4]), QString("Lanterns"));
        // The fixture holds the password in plain text while compose() seals it, so the line is
        // replaced after the sealed one was shown to open to the same password.
        written[4] = "Lanterns";
        QCOMPARE(written, expected);
    }

    void passwordForms_data()
    {
        // A line without a keyword is the password itself, blanks included. The keyword is found
        // in either letter case and anywhere in the line, and what follows it is opened. If that
        // fails the result is empty, so that sealed text is not handed on as if it were a
        // password.
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("password");
        QTest::newRow("plain") << "Lanterns"
                               << "Lanterns";
        QTest::newRow("plain with blanks") << " a b "
                                           << " a b ";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("scrambled") << passwordLine("Rocket") << "Rocket";
        QTest::newRow("scrambled, keyword in small letters")
            << passwordLine("Rocket").replace("EncryptedB:", "encryptedb:") << "Rocket";
        QTest::newRow("scrambled, keyword inside the line") << "x" + passwordLine("Rocket") << "Rocket";
        QTest::newRow("scrambled, not ours") << "EncryptedB:bm90IHNlYWxlZA=="
                                             << "";
        QTest::newRow("scrambled, not Base64") << "EncryptedB:!!!"
                                               << "";
        QTest::newRow("older form that does not decipher") << "Encrypted:abc"
                                                           << "";
        // The older keyword is recognised without its colon, so even a plain password that
        // contains these letters is treated as sealed and comes out empty.
        QTest::newRow("plain that contains the older keyword") << "myencryptedpw"
                                                               << "";
    }
    void passwordForms()
    {
        QFETCH(QString, line);
        QFETCH(QString, password);
        QCOMPARE(passwordFromLine(line), password);
    }

    void lenientLines_data()
    {
        // Each row replaces one line of the full file, counted from 0, and names the field to look
        // at afterwards. A garbled value must cost no more than that field: a number reads as far
        // as its digits go or becomes 0, and the file as a whole still counts as good.
        QTest::addColumn<int>("lineIndex");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::newRow("header without pronunciation") << 0 << "Quorvel 3.5 Pupil File Format2|"
                                                      << "name"
                                                      << "";
        QTest::newRow("header without bar") << 0 << "Quorvel 3.5 Pupil File Format2"
                                            << "name"
                                            << "";
        // Takes what stands between the first bar and the second. The text before the bar is not
        // checked by parse(), so "x" passes.
        QTest::newRow("header with two bars") << 0 << "x|Tom|more"
                                              << "name"
                                              << "Tom";
        QTest::newRow("progress not a number") << 2 << "abc"
                                               << "progress"
                                               << "0";
        QTest::newRow("progress with text after") << 2 << "12 words"
                                                  << "progress"
                                                  << "12";
        QTest::newRow("negative quota") << 3 << "-4"
                                        << "quota"
                                        << "-4";
        QTest::newRow("hangman 4/2") << 5 << "4/2"
                                     << "hangman"
                                     << "4/2 read";
        // A score needs exactly two fields. With one or three it is not taken at all, and
        // hangmanRead being false tells apply() to leave the score in the shared records alone.
        QTest::newRow("hangman one field") << 5 << "4"
                                           << "hangman"
                                           << "kept";
        QTest::newRow("hangman three fields") << 5 << "4/2/1"
                                              << "hangman"
                                              << "kept";
        QTest::newRow("words index 6") << 6 << "6"
                                       << "words"
                                       << "6";
        // An index outside the range falls back to 0, though it is a proper number; 6 in the row
        // above is still inside.
        QTest::newRow("words index too big") << 6 << "9"
                                             << "words"
                                             << "0";
        QTest::newRow("words index negative") << 6 << "-1"
                                              << "words"
                                              << "0";
        QTest::newRow("words index garbled") << 6 << "x"
                                             << "words"
                                             << "0";
        QTest::newRow("integrate true") << 7 << "true"
                                        << "integrate"
                                        << "1";
        QTest::newRow("integrate other") << 7 << "yes"
                                         << "integrate"
                                         << "0";
        // The spelling is kept as it was found, so whoever uses the reference has to compare it
        // with None regardless of case.
        QTest::newRow("test none, small letters") << 8 << "none"
                                                  << "test"
                                                  << "none";
    }
    void lenientLines()
    {
        QFETCH(int, lineIndex);
        QFETCH(QString, text);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QStringList lines = goldenLines("full.qvp", "Tiger7");
        lines[lineIndex] = text;
        PupilData d;
        // The result is checked before the field: a bad line must not turn the whole file into a
        // damaged one.
        QCOMPARE(parse(lines, d), ReadResult::Ok);
        if (field == "name")
            QCOMPARE(d.namePronounce, value);
        else if (field == "progress")
            QCOMPARE(QString::number(d.masteryProgress), value);
        else if (field == "quota")
            QCOMPARE(QString::number(d.masteryQuota), value);
        else if (field == "hangman")
            QCOMPARE(d.hangmanRead ? QString("%1/%2 read").arg(d.hangManWins).arg(d.hangManLoses) : "kept",
                     value);
        else if (field == "words")
            QCOMPARE(QString::number(d.numberWordsIndex), value);
        else if (field == "integrate")
            QCOMPARE(QString::number(d.integrate), value);
        else if (field == "test")
            QCOMPARE(d.testReference, value);
        else
            QFAIL("unknown field");
    }

    void damagedFiles_data()
    {
        QTest::addColumn<QStringList>("lines");
        const QStringList full = goldenLines("full.qvp", "Tiger7");
        QTest::newRow("empty") << QStringList();
        QTest::newRow("ends inside the troublers") << full.mid(0, 30);
        QTest::newRow("ends inside the drill log") << full.mid(0, 150);
        QTest::newRow("not a pupil file") << QStringList{"Dear parents,", "the school trip is on Friday."};
        QStringList tooManyRows = full;
        // Index 59 is the first log row, so inserting at 60 puts the extra one inside the log.
        tooManyRows.insert(60, "Extra\\10\\50\\1 Jan 2026\\09:00");
        QTest::newRow("201 drill-log rows") << tooManyRows;
        QStringList tooManyLast = full;
        // Inserted right before the marker, the row becomes the 51st of the last drill.
        tooManyLast.insert(full.indexOf("StartMastered"), "extra\\X\\\\more");
        QTest::newRow("51 last-drill rows") << tooManyLast;
    }
    void damagedFiles()
    {
        QFETCH(QStringList, lines);
        // Starts with a filled record to show that a failed parse changes none of the fields
        // compared here. A caller can thus keep what it had when a file turns out to be damaged.
        PupilData d = fullRecord();
        QCOMPARE(parse(lines, d), ReadResult::Damaged);
        compareRecords(d, fullRecord()); // left as it was
    }

    void missingFileCannotBeOpened()
    {
        PupilData d;
        // Kept apart from Damaged, so that a caller can tell a file that isn't there from one with
        // bad contents.
        QCOMPARE(readFile(TestEnv::home() + "/nobody.qvp", d), ReadResult::CannotOpen);
    }

    void fileEndingAfterTheLastDrillRows()
    {
        QStringList lines = goldenLines("full.qvp", "Tiger7");
        // The file now ends without the mastered marker. Unlike the end marker of the drill log,
        // that one may be missing, and the list is then empty.
        lines = lines.mid(0, lines.indexOf("StartMastered"));
        PupilData d;
        QCOMPARE(parse(lines, d), ReadResult::Ok);
        QCOMPARE(d.lastDrill.size(), 50);
        QVERIFY(d.mastered.isEmpty());
    }

    void emptyMasteredLinesAreSkipped()
    {
        QStringList lines = goldenLines("short.qvp", "x");
        lines << "StartMastered"
              << ""
              << "dog"
              << ""
              << "cat";
        PupilData d;
        QCOMPARE(parse(lines, d), ReadResult::Ok);
        // The words close up over the empty lines, so the list holds no empty word that would be
        // written back later.
        QCOMPARE(d.mastered, (QStringList{"dog", "cat"}));
    }

    void writerKeepsTheLimits()
    {
        PupilData d = newPupil("pw");
        for (int i = 1; i <= 250; ++i)
            d.history << HistoryRow{"T" + QString::number(i), "10", "50", "d", "t"};
        // This is T3. An unused row doesn't count towards the limit either: the writer goes on to
        // T201 to fill its 200 rows.
        d.history[2].test.clear(); // an unused row is not written
        for (int p = 1; p <= 60; ++p)
            d.lastDrill << LastDrillRow{"a" + QString::number(p), Check, "", "s"};
        const QStringList lines = compose(d);
        QCOMPARE(lines.indexOf(HistoryEndMarker), 59 + 200);
        // Index 59 holds T1 and 60 holds T2, so T4 at 61 shows that the gap was closed and no
        // empty line was left.
        QCOMPARE(lines.at(59 + 2), QString("T4\\10\\50\\d\\t"));
        QCOMPARE(lines.indexOf(MasteredMarker), 59 + 200 + 2 + 50);
        PupilData back;
        // What the writer has cut to size must be accepted by the reader, which refuses a file
        // with more rows than the limits.
        QCOMPARE(parse(lines, back), ReadResult::Ok);
        QCOMPARE(back.history.size(), 200);
        QCOMPARE(back.lastDrill.size(), 50);
    }

    // A hand-written file goes through load and save (the shared records in between) and comes
    // back line for line; line 5 is sealed afresh, so its password is compared instead.
    void savedFileKeepsWhatItRead_data()
    {
        QTest::addColumn<int>("lineIndex"); // the golden line replaced, from 0; -1 for none
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("password");
        const QStringList golden = goldenLines("full.qvp", QString());
        // The first last-drill row comes two lines after the marker, as the percentage stands
        // between them. In this file the marker is at index 259 and row 1 at 261, so row 12 is at
        // 272.
        const int lastDrill = int(golden.indexOf("EndHistoryStartLastTest")) + 2;
        QTest::newRow("golden file") << -1 << QString() << "Tiger7";
        // A row with an empty attempt, or one that is wholly empty, has to keep its place: if it
        // were dropped as unused, the rows after it would move up.
        QTest::newRow("last-drill row 12 with an empty attempt")
            << lastDrill + 11 << "\\" + Check + "\\\\The word12." << "Tiger7";
        QTest::newRow("last-drill row 1 with an empty attempt, a retry mark")
            << lastDrill << "\\X" + QString(17, ' ') + "word1\\X\\The word1." << "Tiger7";
        QTest::newRow("wholly empty last-drill row 20") << lastDrill + 19 << QString() << "Tiger7";
        // A text decoder may take U+FEFF at the beginning for a byte-order mark and swallow it. As
        // part of a password it must survive, even when it is the only character.
        QTest::newRow("password beginning with U+FEFF")
            << 4 << passwordLine(QChar(0xFEFF) + QString("Tiger7")) << QChar(0xFEFF) + QString("Tiger7");
        QTest::newRow("password of U+FEFF alone") << 4 << passwordLine(QString(QChar(0xFEFF)))
                                                  << QString(QChar(0xFEFF));
    }
    void savedFileKeepsWhatItRead()
    {
        QFETCH(int, lineIndex);
        QFETCH(QString, text);
        QFETCH(QString, password);
        QStringList lines = goldenLines("full.qvp", "Tiger7");
        if (lineIndex >= 0)
            lines[lineIndex] = text;
        const QString path = TestEnv::home() + "/Kept.qvp";
        // Written as bytes and not through writeFile(), so that the hand-made line reaches the
        // reader exactly as it stands in the table.
        QVERIFY(TextFile::writeAll(path, (lines.join('\r') + '\r').toUtf8()));

        PupilData read;
        QCOMPARE(readFile(path, read), ReadResult::Ok);
        QCOMPARE(read.password, password);
        PupilRecords::apply(read);
        // Capture is handed the words index and the test reference; the rest of the record comes
        // out of what apply() stored just before. A field forgotten by either of them shows up as
        // a changed line below.
        QVERIFY(writeFile(path, PupilRecords::capture(read.numberWordsIndex, read.testReference)));

        const QStringList saved = TextFile::splitLines(QString::fromUtf8(readBytes(path)));
        QCOMPARE(passwordFromLine(saved.value(4)), password);
        QStringList expected = lines;
        QStringList actual = saved;
        expected.removeAt(4);
        actual.removeAt(4);
        QCOMPARE(actual.size(), expected.size());
        // Compared line by line, after the sizes, so that a failure shows the two lines and not
        // just two long lists.
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(actual.at(i), expected.at(i));
    }

    // Free text never carries its field's separator or a line end into the file.
    void separatorsInFreeTextAreDropped()
    {
        PupilData d = newPupil("pw");
        // Each text here contains the character that separates its own field or row, or a line
        // end. Left in, these would shift the fields or lines that follow and damage the file when
        // it is next read.
        d.namePronounce = "Ann|ah\rx";
        d.mastery = "one\r\ntwo\nthree";
        d.troublers[0] = QString("kat") + S17 + "cat" + S17 + "A cat\r\nsat.";
        d.history << HistoryRow{"Sp\\ring", "10", "5\r0", "d", "t"};
        d.lastDrill << LastDrillRow{"a\\b", Check, "", "back\\slash\rsaying"};
        d.mastered << "dog\rcat"
                   << "StartMastered";
        const QStringList lines = compose(d);
        // The head and troublers, one log row, the marker with the percentage, one last-drill row,
        // the mastered marker and two words make 66 lines. One line end that slipped through would
        // make it more.
        QCOMPARE(lines.size(), 59 + 1 + 2 + 1 + 1 + 2);
        PupilData back;
        QCOMPARE(parse(lines, back), ReadResult::Ok);
        QCOMPARE(back.namePronounce, QString("Annahx"));
        // Mastery is the exception: its line breaks carry meaning, so they come back, with CRLF
        // and LF both turned into a single CR.
        QCOMPARE(back.mastery, QString("one\rtwo\rthree"));
        QCOMPARE(back.troublers[0], QString("kat") + S17 + "cat" + S17 + "A catsat.");
        QCOMPARE(back.history.size(), 1);
        QVERIFY(back.history[0] == (HistoryRow{"Spring", "10", "50", "d", "t"}));
        QCOMPARE(back.lastDrill.size(), 1);
        QVERIFY(back.lastDrill[0] == (LastDrillRow{"ab", Check, "", "backslashsaying"}));
        // A mastered word that reads like the marker is still a word. Once the marker has been
        // seen, the lines after it are not searched for another.
        QCOMPARE(back.mastered, (QStringList{"dogcat", "StartMastered"}));
    }

    void troublersKeepFiftyNewestFirst()
    {
        // The lists are static and may still hold what an earlier test put there, so the test
        // begins by emptying them.
        PupilRecords::resetForNewPupil("pw");
        for (int i = 1; i <= 51; ++i) {
            const QString n = QString::number(i);
            // The arguments are the misspelling, the whole word field, its two spellings and the
            // saying. They go into parallel lists, so one index must mean the same entry in each
            // of them.
            PupilRecords::addTroubler("x" + n, "w" + n + "/v" + n, "w" + n, "v" + n, "say " + n);
        }
        for (const QStringList *list : {&Module1::TIncorrect, &Module1::TWord, &Module1::TAltWord,
                                        &Module1::TFullWord, &Module1::TSaying, &Module1::TEntireLine})
            QCOMPARE(list->size(), 51);
        // The newest is put in at 1 and pushes the others down. After 51 additions w51 is at 1, w2
        // is at 50 and w1 has dropped out.
        QCOMPARE(Module1::TWord[1], QString("w51"));
        QCOMPARE(Module1::TWord[50], QString("w2"));
        QCOMPARE(Module1::TEntireLine[1], QString("x51") + S17 + "w51/v51" + S17 + "say 51");
        QVERIFY(!Module1::TWord.contains("w1"));

        PupilRecords::clearEntries();
        // Clearing empties the places but keeps them, as code that counts from 1 to 50 would
        // otherwise run past the end.
        QCOMPARE(Module1::TEntireLine, QStringList(51));
        QCOMPARE(Module1::TWord.size(), 51);
    }

    void historyKeepsTwoHundredDroppingTheOldest()
    {
        PupilRecords::resetForNewPupil("pw");
        // The log runs the other way from the troublers: the oldest row is at 1 and the newest at
        // the end. Booking row 201 drops T1 and moves the others down by one, so the first index
        // holds T2.
        for (int i = 1; i <= 201; ++i)
            PupilRecords::bookDrill("T" + QString::number(i), "10", "90", "d", "t");
        QCOMPARE(Module1::History(1, 1), QString("T2"));
        QCOMPARE(Module1::History(1, 199), QString("T200"));
        QCOMPARE(Module1::History(1, 200), QString("T201"));
        QCOMPARE(Module1::History.ubound(2), 200);
        const PupilData d = PupilRecords::capture(0, "None");
        QCOMPARE(d.history.size(), 200);
        // In the captured list the rows count from 0, so the shared row 1 comes first and the
        // unused place 0 is left behind.
        QCOMPARE(d.history.first().test, QString("T2"));
    }

    void recordsMoveToTheSharedModuleAndBack()
    {
        PupilRecords::resetForNewPupil("old");
        // A value that differs from the file's 3, so the check below can tell a score that was
        // taken over from one that was there anyway.
        Module1::HangManWins = 9;
        PupilData read;
        QCOMPARE(parse(goldenLines("full.qvp", "Tiger7"), read), ReadResult::Ok);
        PupilRecords::apply(read);
        QCOMPARE(Module1::NamePronounce, QString("Ann-ah"));
        QCOMPARE(Module1::PupilPassword, QString("Tiger7"));
        QCOMPARE(Module1::HangManWins, 3);
        QCOMPARE(Module1::TIncorrect[1], QString("wrd1"));
        QCOMPARE(Module1::TWord[1], QString("word1"));
        // Apply takes the troubler's line apart: "word1/wurd1" becomes the word and its second
        // spelling. Entry 3 has no slash, so its second spelling must be empty and not a copy of
        // the word.
        QCOMPARE(Module1::TAltWord[1], QString("wurd1"));
        QCOMPARE(Module1::TSaying[1], QString("Say word1 please."));
        QCOMPARE(Module1::TWord[3], QString("word3"));
        QCOMPARE(Module1::TAltWord[3], QString());
        QCOMPARE(Module1::History(1, 200), QString("Test 200"));
        // Index 0 is unused here as well, so drill row 4 is at 4. The X and its 17 blanks are kept
        // as part of the text.
        QCOMPARE(Module1::FirstTry[4], "X" + QString(17, ' ') + "word4/alt4");
        QCOMPARE(Module1::SpellAtmpt[50], QString("word50"));
        QCOMPARE(Module1::SecondTry[8], Check);
        QCOMPARE(Module1::MasteredWords.size(), 4);
        for (const QStringList *list : {&Module1::TIncorrect, &Module1::SpellAtmpt, &Module1::LTSaying})
            QCOMPARE(list->size(), 51);

        // Back again without a file in between, which shows that a loss in the shared records
        // isn't covered up by the writer or the reader.
        const PupilData captured = PupilRecords::capture(4, "Animals:Spring");
        PupilData expected = fullRecord();
        compareRecords(captured, expected);

        // A line 6 without two fields keeps the score.
        Module1::HangManWins = 5;
        QStringList lines = goldenLines("full.qvp", "Tiger7");
        // One field without a slash is no score, so hangmanRead comes out false and the 5 set
        // above has to stay.
        lines[5] = "7";
        QCOMPARE(parse(lines, read), ReadResult::Ok);
        PupilRecords::apply(read);
        QCOMPARE(Module1::HangManWins, 5);
    }

    void pupilItems()
    {
        const QString folder = TestEnv::home() + "/Pupils/Blue";
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(TextFile::writeLines(folder + "/Tom.qvp", {"x"}));
        QVERIFY(TextFile::writeLines(folder + "/Tom.Smith.qvp", {"x"}));
        // Both forms of the path lead to the same file, with the ending and without it.
        QCOMPARE(resolvePupilItem(folder + "/Tom"), folder + "/Tom.qvp");
        QCOMPARE(resolvePupilItem(folder + "/Tom.qvp"), folder + "/Tom.qvp");
        // A folder now has exactly the name that was asked for. It must not hide the pupil file
        // beside it, since a pupil is a file.
        QVERIFY(QDir().mkpath(folder + "/Tom"));
        QCOMPARE(resolvePupilItem(folder + "/Tom"), folder + "/Tom.qvp");
        QCOMPARE(resolvePupilItem(folder + "/Nobody"), QString());
        QCOMPARE(resolvePupilItem(QString()), QString());
        // Only the file's own ending is taken off and not all that follows the first dot. A name
        // without that ending comes back unchanged.
        QCOMPARE(pupilNameOf(folder + "/Tom.Smith.qvp"), QString("Tom.Smith"));
        QCOMPARE(pupilNameOf(TestEnv::home() + "/Quorvel History"), QString("Quorvel History"));
    }

    void testReferences_data()
    {
        // The first colon parts the unit from the test if there is such a unit; otherwise the
        // colon belongs to the test's name in Tests. The ending .txt is added where needed and
        // found in either letter case. An empty second column means that no file may be returned.
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("found");
        QTest::newRow("unit and test") << "Animals:Spring"
                                       << "Animals/Spring.txt";
        QTest::newRow("unit and exact name") << "Animals:Spring.txt"
                                             << "Animals/Spring.txt";
        QTest::newRow("test in Tests") << "Spring"
                                       << "Spring.txt";
        QTest::newRow("extension in capitals") << "Animals:Summer"
                                               << "Animals/Summer.TXT";
        QTest::newRow(".txt inside the name") << "Animals:Notes.txt list"
                                              << "Animals/Notes.txt list.txt";
        QTest::newRow("none") << "None"
                              << "";
        QTest::newRow("none in small letters") << "none"
                                               << "";
        QTest::newRow("missing test") << "Animals:Winter"
                                      << "";
        QTest::newRow("missing unit") << "Plants:Spring"
                                      << "";
        // The name does exist in Tests, but as a folder.
        QTest::newRow("a unit is not a test") << "Animals"
                                              << "";
        QTest::newRow("climbing out") << "../outside"
                                      << "";
        QTest::newRow("climbing out of a unit") << "Animals:../../outside"
                                                << "";
        QTest::newRow("unit climbing out") << "..:outside"
                                           << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("test name with a colon, in a unit") << "Animals:Spr:ing"
                                                           << "Animals/Spr:ing.txt";
        QTest::newRow("test name with a colon, in Tests") << "Sum:mer"
                                                          << "Sum:mer.txt";
    }
    void testReferences()
    {
        QFETCH(QString, reference);
        QFETCH(QString, found);
        const QString tests = TestEnv::home() + "/Tests";
        QVERIFY(QDir().mkpath(tests + "/Animals"));
        QVERIFY(TextFile::writeLines(tests + "/Animals/Spring.txt", {"cat"}));
        QVERIFY(TextFile::writeLines(tests + "/Spring.txt", {"cat"}));
        QVERIFY(TextFile::writeLines(tests + "/Animals/Spr:ing.txt", {"cat"}));
        QVERIFY(TextFile::writeLines(tests + "/Sum:mer.txt", {"cat"}));
        QVERIFY(TextFile::writeLines(tests + "/Animals/Summer.TXT", {"cat"}));
        QVERIFY(TextFile::writeLines(tests + "/Animals/Notes.txt list.txt", {"cat"}));
        // This file lies right where the climbing references lead, for instance
        // Tests/../outside.txt. They must come back empty because they leave the Tests folder, not
        // because there is nothing to find.
        QVERIFY(TextFile::writeLines(TestEnv::home() + "/outside.txt", {"secret"}));
        QCOMPARE(resolveTestReference(reference, tests), found.isEmpty() ? QString() : tests + "/" + found);
    }

    void testReferenceWritten()
    {
        QCOMPARE(testReference(true, "", "Spring"), QString("Spring"));
        QCOMPARE(testReference(true, "Animals", "Spring"), QString("Animals:Spring"));
        // Without a chosen test, or with an empty name, the reference is None even though a unit
        // is given. An empty unit leaves the colon out, so that the result reads as a test
        // directly in Tests.
        QCOMPARE(testReference(false, "Animals", "Spring"), QString("None"));
        QCOMPARE(testReference(true, "Animals", ""), QString("None"));
    }


    // A save onto a file that changed since it was read: only what changed here is applied.
    // Password lines are written plain here; the written line 5 is compared by what it opens to.
    void mergeOntoTheFileAsItIsNow_data()
    {
        // Base is the file as it was read, ours the record here at the time of saving, theirs the
        // file as it is by then. A difference between base and ours is a change made here; where
        // there is none, theirs stands. The expected lists end with the mastered marker even where
        // the inputs lack it, because the writer adds it.
        QTest::addColumn<QStringList>("base");
        QTest::addColumn<QStringList>("ours");
        QTest::addColumn<QStringList>("theirs");
        QTest::addColumn<QStringList>("expected");

        const QStringList drilled = {R1, End, "80", L1, Mastered, "apple"};
        QTest::newRow("nothing changed here: the file stays as it is")
            << pupilLines(head("Tiger7"), {T1}, drilled) << pupilLines(head("Tiger7"), {T1}, drilled)
            << pupilLines(head("Zebra9", "3/1", "1", "Unit B:Week 2", "True", "Annie"), {T2, T1}, {R1, R2, End, "90", L2, Mastered, "apple"})
            << pupilLines(head("Zebra9", "3/1", "1", "Unit B:Week 2", "True", "Annie"), {T2, T1}, {R1, R2, End, "90", L2, Mastered, "apple"});
        QTest::newRow("settings changed on each side: both kept")
            << pupilLines(head("Tiger7"), {}, {End, "0"})
            << pupilLines(head("Tiger7", "2/1", "3", "Unit A:Week 1", "True"), {}, {End, "0"})
            << pupilLines(head("Zebra9", "2/1", "0", "Unit B:Week 2", "False", "Annie"), {}, {End, "0"})
            << pupilLines(head("Zebra9", "2/1", "3", "Unit B:Week 2", "True", "Annie"), {}, {End, "0", Mastered});
        // With one value to keep and two to choose from, the later save decides; the file's
        // password and words index give way to Lion3 and 4.
        QTest::newRow("the same setting changed on both sides: this save's value")
            << pupilLines(head("Tiger7"), {}, {End, "0"})
            << pupilLines(head("Lion3", "2/1", "4"), {}, {End, "0"})
            << pupilLines(head("Zebra9", "2/1", "1"), {}, {End, "0"})
            << pupilLines(head("Lion3", "2/1", "4"), {}, {End, "0", Mastered});
        // The new troubler T2 goes in front of what the file has, since the newest comes first
        // there, while the new log row R2 goes to the end. The mastery text and the last drill
        // can't be combined, so they are taken from here, where a drill was done.
        QTest::newRow("a drill here and one elsewhere: both booked")
            << pupilLines(head("Tiger7"), {T1}, {R1, End, "80", L1, Mastered, "apple"})
            << pupilLines(head("Tiger7", "2/1", "0", "Unit A:Week 1", "False", "", Mastery1, "2", "5"), {T2, T1},
                          {R1, R2, End, "90", L2, Mastered, "apple", "garden"})
            << pupilLines(head("Tiger7"), {T3, T1}, {R1, R3, End, "70", L1, Mastered, "apple", "because"})
            << pupilLines(head("Tiger7", "2/1", "0", "Unit A:Week 1", "False", "", Mastery1, "2", "5"), {T2, T3, T1},
                          {R1, R3, R2, End, "90", L2, Mastered, "apple", "because", "garden"});
        // A score is merged as a difference: 4/2 here against 2/1 in the base adds 2 wins and 1
        // loss to the file's 3/1, which makes 5/2. Copying the score from here would lose the game
        // played elsewhere.
        QTest::newRow("a drill elsewhere, hangman here: the drill stays, the game is added")
            << pupilLines(head("Tiger7", "2/1"), {T1}, {R1, End, "80", L1, Mastered})
            << pupilLines(head("Tiger7", "4/2"), {T1}, {R1, End, "80", L1, Mastered})
            << pupilLines(head("Tiger7", "3/1"), {T2, T1}, {R1, R3, End, "70", L2, Mastered, "garden"})
            << pupilLines(head("Tiger7", "5/2"), {T2, T1}, {R1, R3, End, "70", L2, Mastered, "garden"});
        // The same sum covers clearing: going from 2/1 to 0/0 takes 2 and 1 away from the file's
        // 5/1 and leaves 3/0, the games played elsewhere in the meantime.
        QTest::newRow("hangman cleared here: what was there goes, games elsewhere since stay")
            << pupilLines(head("Tiger7", "2/1"), {}, {End, "0"})
            << pupilLines(head("Tiger7", "0/0"), {}, {End, "0"})
            << pupilLines(head("Tiger7", "5/1"), {}, {End, "0"})
            << pupilLines(head("Tiger7", "3/0"), {}, {End, "0", Mastered});
        // Taking 5 and 3 away from 1/0 would give a negative score, so each part stops at 0.
        QTest::newRow("hangman cleared on both sides: never below nothing")
            << pupilLines(head("Tiger7", "5/3"), {}, {End, "0"})
            << pupilLines(head("Tiger7", "0/0"), {}, {End, "0"})
            << pupilLines(head("Tiger7", "1/0"), {}, {End, "0"})
            << pupilLines(head("Tiger7", "0/0"), {}, {End, "0", Mastered});
        // Clearing removes the rows that were in the base, R1 and R2; R3 was unknown here and
        // remains. The last drill wasn't touched here, so the file's newer one is kept.
        QTest::newRow("drill log cleared here: rows booked elsewhere since stay")
            << pupilLines(head("Tiger7", "2/1", "0", "Unit A:Week 1", "False", "", Mastery1, "2", "5"), {T1}, {R1, R2, End, "90", L2, Mastered})
            << pupilLines(head("Tiger7"), {T1}, {End, "90", L2, Mastered})
            << pupilLines(head("Tiger7", "2/1", "0", "Unit A:Week 1", "False", "", Mastery1, "2", "5"), {T1}, {R1, R2, R3, End, "70", L1, Mastered})
            << pupilLines(head("Tiger7"), {T1}, {R3, End, "70", L1, Mastered});
        QTest::newRow("troublers cleared here: one added elsewhere since stays")
            << pupilLines(head("Tiger7"), {T1, T2}, {End, "0"})
            << pupilLines(head("Tiger7"), {}, {End, "0"})
            << pupilLines(head("Tiger7"), {T3, T1, T2}, {End, "0"})
            << pupilLines(head("Tiger7"), {T3}, {End, "0", Mastered});
        // One T1 fell off the end here when T3 came in, so one T1 has to go from the file's list,
        // and it must be the last. Taking away the first would give T3, T2, T1 and make an old
        // entry look newer than it is.
        QTest::newRow("the oldest troubler pushed out, its twin newer up the list: the oldest goes")
            << pupilLines(head("Tiger7"), {T1, T2, T1}, {End, "0"})
            << pupilLines(head("Tiger7"), {T3, T1, T2}, {End, "0"})
            << pupilLines(head("Tiger7"), {T1, T2, T1}, {End, "0"})
            << pupilLines(head("Tiger7"), {T3, T1, T2}, {End, "0", Mastered});
        // Entries are counted and not merely looked up: base has one T1 and ours has two, so one
        // is new although an equal one is already in the file.
        QTest::newRow("the same misspelling twice here: both entries")
            << pupilLines(head("Tiger7"), {T1}, {End, "0"})
            << pupilLines(head("Tiger7"), {T1, T1}, {End, "0"})
            << pupilLines(head("Tiger7"), {T1}, {End, "0"})
            << pupilLines(head("Tiger7"), {T1, T1}, {End, "0", Mastered});
        // Mastered words behave differently from troublers: a word is in the list or it isn't, so
        // the same word from both sides is written once.
        QTest::newRow("a word mastered on both sides: once")
            << pupilLines(head("Tiger7"), {}, {End, "0", Mastered})
            << pupilLines(head("Tiger7"), {}, {End, "0", Mastered, "apple", "garden"})
            << pupilLines(head("Tiger7"), {}, {End, "0", Mastered, "apple"})
            << pupilLines(head("Tiger7"), {}, {End, "0", Mastered, "apple", "garden"});
        // Mastery is decided letter for letter: words in other letters are other words.
        QTest::newRow("a word mastered here in other letters than elsewhere: both")
            << pupilLines(head("Tiger7"), {}, {End, "0", Mastered})
            << pupilLines(head("Tiger7"), {}, {End, "0", Mastered, "Apple"})
            << pupilLines(head("Tiger7"), {}, {End, "0", Mastered, "apple"})
            << pupilLines(head("Tiger7"), {}, {End, "0", Mastered, "apple", "Apple"});
        QTest::newRow("case twins in the file stay when a word is mastered here")
            << pupilLines(head("Tiger7"), {}, {End, "0", Mastered, "March", "march"})
            << pupilLines(head("Tiger7"), {}, {End, "0", Mastered, "March", "march", "May"})
            << pupilLines(head("Tiger7"), {}, {End, "0", Mastered, "March", "march"})
            << pupilLines(head("Tiger7"), {}, {End, "0", Mastered, "March", "march", "May"});
        QTest::newRow("case twins added elsewhere stay when a word is mastered here")
            << pupilLines(head("Tiger7"), {}, {End, "0", Mastered, "March"})
            << pupilLines(head("Tiger7"), {}, {End, "0", Mastered, "March", "May"})
            << pupilLines(head("Tiger7"), {}, {End, "0", Mastered, "March", "march"})
            << pupilLines(head("Tiger7"), {}, {End, "0", Mastered, "March", "march", "May"});
    }
    void mergeOntoTheFileAsItIsNow()
    {
        QFETCH(QStringList, base);
        QFETCH(QStringList, ours);
        QFETCH(QStringList, theirs);
        QFETCH(QStringList, expected);
        PupilData b, o, t;
        // The three lists go through the reader first, so a mistake in a hand-written case shows
        // up here and not as a wrong merge.
        QCOMPARE(parse(base, b), ReadResult::Ok);
        QCOMPARE(parse(ours, o), ReadResult::Ok);
        QCOMPARE(parse(theirs, t), ReadResult::Ok);
        const QString path = TestEnv::home() + "/merged.qvp";
        QVERIFY(writeFile(path, merge(b, o, t)));
        const QByteArray bytes = readBytes(path);
        // Split by hand and not with the reader's splitter, which accepts other line ends as well.
        QStringList written = QString::fromUtf8(bytes).split('\r');
        QCOMPARE(written.takeLast(), QString()); // every line ends with a carriage return
        QVERIFY2(written.value(4).startsWith("EncryptedB:"), qPrintable(written.value(4)));
        QCOMPARE(passwordFromLine(written.value(4)), expected.value(4));
        written[4] = expected.value(4);
        QCOMPARE(written, expected);
    }

    // The drill log keeps its newest 200 rows when rows come from both sides.
    void mergedDrillLogKeepsTheNewest200()
    {
        PupilData base;
        for (int i = 1; i <= 200; ++i)
            base.history << HistoryRow{"T" + QString::number(i), "10", "50", "1 Mar 2026", "09:00"};
        PupilData ours = base, theirs = base;
        // Both sides booked one row onto a full log and so lost T1. Merged, there are T2 to T200,
        // then T202 from the file and T201 from here, which is 201 rows. One more has to go, so T2
        // is dropped and T3 comes first.
        ours.history.removeFirst(); // booking row 201 pushed row 1 out
        ours.history << HistoryRow{"T201", "10", "60", "2 Mar 2026", "09:00"};
        theirs.history.removeFirst();
        theirs.history << HistoryRow{"T202", "15", "70", "2 Mar 2026", "10:00"};
        const PupilData m = merge(base, ours, theirs);
        QCOMPARE(m.history.size(), 200);
        QCOMPARE(m.history.first().test, QString("T3"));
        // The row from here goes behind those in the file, whatever its number or time, so T202
        // stands before T201.
        QCOMPARE(m.history.at(198).test, QString("T202"));
        QCOMPARE(m.history.last().test, QString("T201"));
    }

    // A password line that did not read here stays unless a password was set here.
    void unreadPasswordLineMerges_data()
    {
        QTest::addColumn<bool>("setHere");
        QTest::newRow("not set here: the file's line") << false;
        QTest::newRow("set here: the new password") << true;
    }
    void unreadPasswordLineMerges()
    {
        QFETCH(bool, setHere);
        PupilData base;
        // A line that can't be opened is carried along as text instead of being lost, so that
        // saving doesn't wipe out a password that could not be read here.
        base.unreadPasswordLine = "EncryptedB:bm90IG91ciBrZXk=";
        PupilData ours = base;
        if (setHere) {
            ours.password = "Lion3";
            ours.unreadPasswordLine.clear();
        }
        PupilData theirs = base;
        theirs.unreadPasswordLine = "EncryptedB:YW5vdGhlciBrZXk=";
        const QStringList lines = compose(merge(base, ours, theirs));
        if (setHere)
            QCOMPARE(passwordFromLine(lines.at(4)), QString("Lion3"));
        else
            QCOMPARE(lines.at(4), QString("EncryptedB:YW5vdGhlciBrZXk="));
    }

    // ---- The save lock ----

    void lockFileSitsBesideThePupilFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("lock");
        // The lock's name is the file's whole name, ending included, between a dot and ".lock", in
        // the same folder. The dot hides it in listings, and the full name keeps files that differ
        // only in their ending from sharing a lock.
        QTest::newRow("pupil") << "/n/Pupils/Room 4/Ann.qvp" << "/n/Pupils/Room 4/.Ann.qvp.lock";
        QTest::newRow("dots in the name") << "/n/J.R. Smith.qvp" << "/n/.J.R. Smith.qvp.lock";
        QTest::newRow("account file") << "/h/Quorvel History" << "/h/.Quorvel History.lock";
    }
    void lockFileSitsBesideThePupilFile()
    {
        QFETCH(QString, file);
        QFETCH(QString, lock);
        QCOMPARE(lockPathOf(file), lock);
    }

    // Held, the lock is a file nobody else can make; given back, it is gone.
    void lockIsHeldUntilGivenBack()
    {
        const QString path = TestEnv::home() + "/Ann.qvp";
        const QString lock = TestEnv::home() + "/.Ann.qvp.lock";
        {
            SaveLock held(path);
            QVERIFY(held.held());
            QVERIFY(QFileInfo(lock).isFile());
            QFile other(lock);
            // NewOnly succeeds only when the file doesn't exist yet, and the system checks and
            // creates in one step. This is how another program would find the lock taken.
            QVERIFY(!other.open(QIODevice::WriteOnly | QIODevice::NewOnly));
            held.release();
            QVERIFY(!QFileInfo::exists(lock));
            // After release() the object knows that it holds nothing, so its destructor at the end
            // of the block has no lock left to give back.
            QVERIFY(!held.held());
        }
        {
            // The same path can be locked again right away, and this time the destructor has to
            // remove the file.
            SaveLock held(path);
            QVERIFY(held.held());
        }
        QVERIFY(!QFileInfo::exists(lock));
        // The pattern also finds names with something after ".lock", so a file left over from
        // making the lock would be noticed.
        QCOMPARE(QDir(TestEnv::home()).entryList({"*.lock*"}, QDir::Files | QDir::Hidden), QStringList());
    }

    // Another program's lock is waited for, however long it takes, as long as it keeps changing
    // (one save after another there); one left unchanged for ten seconds on the lock's own clock
    // was left by a program that died, and is taken over. The clock here moves four seconds with
    // each tick of the other program's timer, a fifth of a second apart: a loaded machine that
    // holds the timer back holds the clock back with it.
    void anotherProgramsLock_data()
    {
        QTest::addColumn<bool>("alive");
        QTest::newRow("saving there: waited for") << true;
        QTest::newRow("left by a program that died: taken over") << false;
    }
    void anotherProgramsLock()
    {
        QFETCH(bool, alive);
        const QString path = TestEnv::home() + "/Ann.qvp";
        const QString lock = TestEnv::home() + "/.Ann.qvp.lock";
        int clock = 0;
        // The source refers to a local variable, so it must be taken away before that variable is
        // gone. The guard is declared later than clock and is therefore destroyed earlier, also
        // when a check returns from the test halfway.
        Platform::setTicksSource([&] { return clock; });
        auto restore = qScopeGuard([] { Platform::setTicksSource(nullptr); });
        QVERIFY(TextFile::writeLines(lock, {"otherhost 4242 first"}));

        // The other program: while alive, a new lock of its own with every tick (four seconds on
        // the lock's clock), for a minute on that clock; then it lets go.
        int generation = 0;
        bool letGo = false;
        // The timer runs in this same thread, so it can fire only if the waiting lock lets events
        // be handled. The clock moves nowhere else, so a wait that blocked the event loop would
        // not end.
        QTimer other;
        other.setInterval(200);
        QObject::connect(&other, &QTimer::timeout, [&] {
            // Sixty ticks are a second, so this is four seconds. A dead program's lock is past its
            // ten seconds after the third step, at 720 ticks against 600; a living one is renewed
            // every four seconds and doesn't get there.
            clock += 4 * 60;
            if (!alive)
                return;
            ++generation;
            QFile::remove(lock);
            // Fourteen new locks with different text, then none: the fifteenth step stands at 3600
            // ticks, a full minute and six times the limit for an unchanged lock.
            if (generation < 15)
                QVERIFY(TextFile::writeLines(lock, {"otherhost 4242 save" + QString::number(generation)}));
            else
                letGo = true;
        });
        other.start();
        // The whole wait happens inside this constructor, with the timer's steps running in
        // between.
        SaveLock mine(path);
        other.stop();
        const qint64 waited = Platform::Ticks();
        QVERIFY(mine.held());
        // A lock that is kept alive must not be taken before the other program lets go. With a
        // dead one letGo stays false, as nobody ever gave it up.
        QCOMPARE(letGo, alive);
        if (!alive) // at least the ten seconds, on the lock's clock
            QVERIFY2(waited >= SaveLock::StaleMs * 60 / 1000, qPrintable(QString::number(waited)));
        // The lock file there now has to be the one made here and not the other program's.
        QVERIFY(!TextFile::readLines(lock).value(0).startsWith("otherhost"));
        mine.release();
        QVERIFY(!QFileInfo::exists(lock));
        QCOMPARE(QDir(TestEnv::home()).entryList({"*.lock*"}, QDir::Files | QDir::Hidden), QStringList());
    }

    // Locks left on this computer in this boot: by a process that has ended, taken over at once;
    // by one that still runs (or by another computer, or another boot, or with no boot said, as
    // a computer installed from the same image and name may leave, where the number says nothing
    // here), waited for until the lock has stood unchanged for ten seconds on the lock's own clock.
    void lockLeftHere_data()
    {
        QTest::addColumn<QString>("owner"); // host pid: "<here>", "<ended>", "<running>"
        QTest::addColumn<QString>("started"); // the fourth field: "<boot>", "<start>" filled in
        QTest::addColumn<bool>("atOnce");
        // Taking a lock at once needs proof: this host, this boot, and a process that is gone or
        // whose start time differs. Where one of these can't be told the ten seconds apply, so the
        // ended process in this row is waited out because its boot isn't given.
        QTest::newRow("here, no boot said, ended") << "<here> <ended>" << "" << false;
        QTest::newRow("here, this boot, ended") << "<here> <ended>" << "<boot>/99" << true;
        // Process numbers are used again. The number is alive, but the start time 1 doesn't match
        // the running program, so the one that wrote the lock must have ended.
        QTest::newRow("here, its number now another program's") << "<here> <running>" << "<boot>/1" << true;
        QTest::newRow("here, no boot said, still running") << "<here> <running>" << "" << false;
        QTest::newRow("here, this boot, still running") << "<here> <running>" << "<boot>/<start>" << false;
        QTest::newRow("another boot of a computer of this name") << "<here> <ended>" << "0e1f-other/99" << false;
        QTest::newRow("another computer") << "otherhost <ended>" << "" << false;
        QTest::newRow("another computer, this boot's id") << "otherhost <ended>" << "<boot>/99" << false;
        // The second field is no number, so there is no process to look for and time has to
        // decide.
        QTest::newRow("no process named") << "<here> x" << "" << false;
    }
    void lockLeftHere()
    {
        QFETCH(QString, owner);
        QFETCH(QString, started);
        QFETCH(bool, atOnce);
        QProcess running;
        // A real process with a number and a start time that can be looked up. It sleeps for far
        // longer than the test needs, and the guard ends it, also when a check fails early.
        running.start("sleep", {"60"});
        QVERIFY(running.waitForStarted());
        auto stop = qScopeGuard([&] {
            running.kill();
            running.waitForFinished();
        });
        owner.replace("<here>", QSysInfo::machineHostName());
        owner.replace("<ended>", QString::number(endedProcess()));
        owner.replace("<running>", QString::number(running.processId()));
        started.replace("<boot>", bootId());
        started.replace("<start>", startOf(running.processId()));
        // If either were empty, the rows that fill them in would turn into other cases and might
        // pass for the wrong reason.
        QVERIFY(!bootId().isEmpty() && !startOf(running.processId()).isEmpty());

        const QString path = TestEnv::home() + "/Ann.qvp";
        const QString lock = lockPathOf(path);
        QVERIFY(TextFile::writeLines(lock, {owner + " c0ffee " + started}, "\n"));
        QElapsedTimer real;
        real.start();
        // Real milliseconds become ticks of a clock that runs four times as fast: after 2500 ms it
        // shows 2500 * 60 * 4 / 1000 = 600 ticks, which is ten seconds.
        Platform::setTicksSource([&] { return int(real.elapsed() * 60 * LockClockSpeed / 1000); });
        // Declared after the timer that the source reads, so the source is taken away before the
        // timer goes.
        auto restore = qScopeGuard([] { Platform::setTicksSource(nullptr); });
        SaveLock mine(path);
        const qint64 waited = Platform::Ticks();
        QVERIFY(mine.held());
        QVERIFY(!TextFile::readAll(lock).contains("c0ffee"));
        // The bounds are far apart on purpose: at once means below 300 ticks, a real second and a
        // quarter, and waiting means 600 or more. Nothing that takes time in between can blur the
        // two.
        if (atOnce) // well within the ten seconds, however busy the machine
            QVERIFY2(waited < SaveLock::StaleMs * 60 / 1000 / 2, qPrintable(QString::number(waited)));
        else
            QVERIFY2(waited >= SaveLock::StaleMs * 60 / 1000, qPrintable(QString::number(waited)));
    }

    // A class saved after a crash that left locks beside several pupils (of another computer, so
    // that nothing here can tell the program ended): the first lock is waited out, the others the
    // same program left are taken at once. Another program's lock, or one that program made after
    // its first lock was found stale (it lived after all), is waited out again.
    void oneCrashOneWait_data()
    {
        // What one SaveLock learns about a dead program must outlive it, since the next lock is a
        // new object. It outlives the row as well, which is why each row has process numbers of
        // its own; a repeated one might be known as dead from the start.
        QTest::addColumn<QStringList>("owners"); // of the locks beside Ann, Ben, Cat, Dan
        QTest::addColumn<QList<int>>("later");   // seconds each lock was made after now
        QTest::addColumn<QList<bool>>("waited");
        const QStringList one{"farhost 5101", "farhost 5101", "farhost 5101", "farhost 5101"};
        QTest::newRow("one program's locks") << one << QList<int>{0, 0, 0, 0} << QList<bool>{true, false, false, false};
        QTest::newRow("two programs' locks")
            << QStringList{"farhost 5102", "farhost 5102", "farhost 5103", "farhost 5103"} << QList<int>{0, 0, 0, 0}
            << QList<bool>{true, false, true, false};
        // Cat's lock carries a time later than the moment at which the program was found dead, so
        // that finding doesn't cover it and the wait starts over. Dan's lock is old enough to be
        // taken at once again.
        QTest::newRow("a lock made after the program was found dead")
            << QStringList{"farhost 5104", "farhost 5104", "farhost 5104", "farhost 5104"}
            << QList<int>{0, 0, 3600, 0} << QList<bool>{true, false, true, false};
    }
    void oneCrashOneWait()
    {
        QFETCH(QStringList, owners);
        QFETCH(QList<int>, later);
        QFETCH(QList<bool>, waited);
        // A folder for each row, so that no lock from an earlier row lies beside the four pupils.
        const QString folder = TestEnv::home() + "/Room " + QTest::currentDataTag();
        QVERIFY(QDir().mkpath(folder));
        const QStringList pupils{"Ann", "Ben", "Cat", "Dan"};
        for (int i = 0; i < pupils.size(); ++i) {
            const QString lock = lockPathOf(folder + "/" + pupils.at(i) + ".qvp");
            // The owner is the same where the table says so, but the text after it differs, so the
            // locks can be connected only by host and process number.
            QVERIFY(TextFile::writeLines(lock, {owners.at(i) + " lock" + QString::number(i)}, "\n"));
            if (later.at(i))
                age(lock, later.at(i));
        }
        QElapsedTimer real;
        real.start();
        Platform::setTicksSource([&] { return int(real.elapsed() * 60 * LockClockSpeed / 1000); });
        auto restore = qScopeGuard([] { Platform::setTicksSource(nullptr); });
        for (int i = 0; i < pupils.size(); ++i) {
            // The clock runs on across the four pupils, so each wait is measured as a difference.
            const int from = Platform::Ticks();
            // Given back at the end of each turn, so one lock is held at a time.
            SaveLock lock(folder + "/" + pupils.at(i) + ".qvp");
            const qint64 took = Platform::Ticks() - from;
            QVERIFY(lock.held());
            if (waited.at(i))
                QVERIFY2(took >= SaveLock::StaleMs * 60 / 1000, qPrintable(pupils.at(i) + ": " + QString::number(took)));
            else
                QVERIFY2(took < SaveLock::StaleMs * 60 / 1000 / 2, qPrintable(pupils.at(i) + ": " + QString::number(took)));
        }
    }

    // What a save killed before its rename leaves carries the program's own mark, and the next
    // save removes it: a pupil's under the lock whatever its age; a test's (saved without a lock)
    // once no save can still be writing it. A file a person made beside either, in any letter
    // case, stays.
    void leftoversGoOnlyTheProgramsOwn_data()
    {
        QTest::addColumn<QString>("kind"); // "pupil" (Ann.qvp) or "test" (Spring.txt)
        QTest::addColumn<QString>("name"); // "<killed>": what a killed save left
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<bool>("removed");
        for (const QString kind : {"pupil", "test"}) {
            const QString file = kind == "pupil" ? "Ann.qvp" : "Spring.txt";
            const QString other = kind == "pupil" ? "Ben.qvp" : "Summer.txt";
            const bool test = kind == "test";
            // Puts the kind in front of the row's name, as both kinds run through the same list
            // and row names should differ.
            auto row = [&](const QString &what, const QString &name, int age, bool removed) {
                QTest::newRow(qPrintable(kind + ": " + what)) << kind << name << age << removed;
            };
            // A pupil file is saved under its lock, so whoever holds the lock knows that no other
            // save is at work and may remove even a fresh leftover. A test file has no lock: a
            // fresh one may belong to a save still running, so it stays until it is old.
            row("a save killed a moment ago", "<killed>", 0, !test);
            if (!test) // the lock's take-over leaves the lock it moved aside
                row("a lock's take-over killed a moment ago", "<killed take-over>", 0, true);
            row("a save killed an hour ago", "<killed>", -3600, true);
            // The mark is a dot, the file's whole name, ".qvsave-" and six letters or digits. The
            // rows from the capitals copy onward each miss one part of it, and although they are
            // an hour old they must stay.
            row("the mark, an hour old", "." + file + ".qvsave-a1B2c3", -3600, true);
            row("the mark, just made", "." + file + ".qvsave-ZZ99zz", 0, !test);
            row("a copy in capitals", file + ".OLDONE", -3600, false);
            row("a copy named by a person", file + ".myCopy", -3600, false);
            row("six capitals", file + ".ABCDEF", -3600, false);
            row("six letters of mixed case", file + ".kQzTrw", -3600, false);
            row("a word", file + ".backup", -3600, false);
            row("capitalised", file + ".Backup", -3600, false);
            row("the mark without the dot", file + ".qvsave-a1B2c3", -3600, false);
            row("the mark, seven after it", "." + file + ".qvsave-a1B2c3d", -3600, false);
            row("the mark, another file's", "." + other + ".qvsave-a1B2c3", -3600, false);
            row("the mark, capitals", "." + file + ".QVSAVE-a1B2c3", -3600, false);
        }
    }
    void leftoversGoOnlyTheProgramsOwn()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(int, ageSeconds);
        QFETCH(bool, removed);
        const QString folder = TestEnv::home() + "/Room";
        // Starts from an empty folder, because the list at the end names everything that may be in
        // it.
        QVERIFY(QDir(folder).removeRecursively() || !QFileInfo::exists(folder));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + (kind == "pupil" ? "/Ann.qvp" : "/Spring.txt");
        QStringList left;
        if (name == "<killed>") {
            left = killedSave(path);
            // Exactly one leftover is expected. None would mean that the child wasn't killed in
            // the write, and the row would then pass without testing anything.
            QCOMPARE(left.size(), 1);
            name = left.first();
        } else if (name == "<killed take-over>") {
            // The take-over concerns the lock beside an existing file, so the file is put there
            // first; the save below replaces it.
            QVERIFY(TextFile::writeLines(path, {"Ann's file"}));
            left = killedTakeOver(path);
            // Skips this row alone; the other rows need no filter.
            if (left == QStringList{"<no filter>"})
                QSKIP("this system takes no system-call filter");
            QVERIFY2(left.size() == 1, qPrintable(left.join(u',')));
            name = left.first();
            // If the lock were still under its own name, the kill came too early and the file
            // found is some other one.
            QVERIFY2(!QFileInfo::exists(lockPathOf(path)), "the lock was not moved aside");
        } else {
            QVERIFY(TextFile::writeLines(folder + "/" + name, {"a whole copy"}));
        }
        if (ageSeconds)
            age(folder + "/" + name, ageSeconds);

        if (kind == "pupil") {
            // For a pupil the clean-up is a step of its own, made while the lock is held and
            // before the write. The lock is given back at the end of this block, so it doesn't
            // appear in the list below.
            SaveLock lock(path);
            QVERIFY(lock.held());
            removeLeftoverTemporaries(path);
            QVERIFY(writeFile(path, fullRecord()));
        } else {
            TestFileFormat::TestWords words;
            words.FullWord << "cat";
            words.Saying << "a pet";
            // For a test there is neither a lock nor a separate clean-up call: the write itself
            // has to remove old leftovers.
            QVERIFY(TestFileFormat::write(path, words));
        }
        QStringList expected{QFileInfo(path).fileName()};
        if (!removed)
            expected << name;
        // Sorted because the folder is listed by name and a name that begins with a dot may belong
        // in front.
        expected.sort();
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name), expected);
    }

    // A program taking over a lock it found stale moves it aside under a leftover's name before it
    // looks whether it is still that lock; if another program holds it by then, it is put back.
    // The holder's clean-up, which comes just then, must not remove its own lock meanwhile.
    void heldLockMovedAsideStays()
    {
        const QString folder = TestEnv::home() + "/Aside";
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + "/Ann.qvp";
        SaveLock mine(path);
        QVERIFY(mine.held());
        // Both names fit the mark of a leftover. What tells them apart is that one will be the
        // very file that is held as a lock, so the name alone can't decide what is removed.
        const QString aside = folder + "/.Ann.qvp.qvsave-Tk3o9x";
        const QString killed = folder + "/.Ann.qvp.qvsave-Ab1cD2";
        QVERIFY(TextFile::writeLines(killed, {"a killed save's"}));
        // Plays the other program's part: the lock keeps its contents and merely changes its name.
        QVERIFY(QFile::rename(lockPathOf(path), aside));
        // One file, the killed save's. A count of 2 would mean that the held lock went with it,
        // and then there would be nothing left to put back.
        QCOMPARE(removeLeftoverTemporaries(path), 1);
        QVERIFY2(QFileInfo::exists(aside), "the lock held here was removed");
        QVERIFY(!QFileInfo::exists(killed));
        // Put back under its own name so that release() finds it there and the folder ends up
        // empty.
        QVERIFY(QFile::rename(aside, lockPathOf(path)));
        mine.release();
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
        // Given back, it is only a file: a later clean-up takes one left under that name.
        QVERIFY(TextFile::writeLines(aside, {"left"}));
        // The name is the same as before, but the lock has been released, so nothing protects it
        // any longer.
        QCOMPARE(removeLeftoverTemporaries(path), 1);
    }

    void failedWriteLeavesTheOldFile()
    {
        // As root a read-only folder is writable; a name too long for the temporary save
        // file fails for everyone, while the file itself can exist.
        const QString path = TestEnv::home() + "/" + QString(250, 'n') + ".qvp";
        {
            // Made with a plain QFile, as the program's own writer needs the temporary name and
            // would fail here too.
            QFile old(path);
            QVERIFY2(old.open(QIODevice::WriteOnly), qPrintable(old.errorString()));
            old.write("old contents\r");
        }
        QString error;
        // The write must fail before it touches the file itself: it reports an error text and
        // leaves the old bytes in place, so a failed save costs the pupil nothing that was saved
        // before.
        QVERIFY(!writeFile(path, fullRecord(), &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(readBytes(path), QByteArray("old contents\r"));
    }
};

// The class with Q_OBJECT is defined in a source file and not in a header, so the code that moc
// generates for it has to be included below, after the definition.
QV_TEST_MAIN(TestPupilFile)
#include "tst_pupilfile.moc"
