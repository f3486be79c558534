/*
 * Runs the main window's pupil commands against real files: log-on with its password check, load,
 * save, log-off, new pupil, password change and the one-file account mode. A test puts a file in
 * the pupil's place, points the Module1 globals at it, calls the MainWindow method and compares
 * labels, globals, speech queue and the file's lines or bytes. One window and one set of globals
 * serve the whole run, so init() puts them back and empties the pupils folder before each test
 * row. A command that opens a modal dialog blocks until it closes, so the ModalDriver and its
 * answers must be set up before the call.
 */
#include "mainwindow/mainwindow.h"
#include "mainwindow/pupilcommands.h"
#include "mainwindow/pupilfile.h"
#include "platform/speechengine.h"
#include "platform/textfile.h"
#include "platform/ticks.h"
#include "pupilfilekinds.h"
#include "results/resultscontrols.h"
#include "results/resultswindow.h"
#include "selection/namedialog.h"
#include "settings/newpassword.h"
#include "settings/passwordchangemodal.h"
#include "settings/passwordmodal.h"
#include "shell/datafolders.h"
#include "shell/module1.h"
#include "smallvolume.h"
#include "speech/speechchannel.h"
#include "testenv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace PupilFileFormat;

namespace
{
// Separates the parts of one line, in troublers and in test files alike. The raw byte fixtures
// below write the same character as \x11, since hexadecimal 11 is 17.
const QChar S17(17);
// What a command says of someone's own file in a pupil's place.
const QString LeftAlone = QStringLiteral(
    "The file \"%1\" was left as it is: it is not a pupil file, so none of its contents could be read.");

// Answers modal dialogs as they come, in order, and logs every one it sees (title and label
// texts). A dialog nobody expected is logged and rejected, so a test never hangs on it.
class ModalDriver
{
public:
    using Act = std::function<void(QDialog *)>;
    // Polling starts with the object, so a driver made before a command is already at work when
    // that command opens its dialog. The flag is shared with the pending timer, which can outlive
    // the driver.
    ModalDriver() : m_alive(std::make_shared<bool>(true)) { poll(); }
    // A timer still pending finds the flag false and returns before it touches a member. It arms
    // no further timer either, which is what ends the polling.
    ~ModalDriver() { *m_alive = false; }

    // Acts are used up in the order they were queued, one for each dialog. An act has to close the
    // dialog it gets, or the command that opened it stays blocked in the dialog's event loop and
    // the test does not go on.
    void then(Act act) { m_acts.push_back(std::move(act)); }
    // Presses OK on the next dialog (a message box or an alert).
    void thenOk()
    {
        then([](QDialog *d) { d->accept(); });
    }
    // Holds one entry per dialog, in order of appearance: the window title, then the non-empty
    // label texts, joined by " | ". A box titled Message with one label reads "Message | Sorry.
    // ...". A dialog with no act waiting gets the prefix "unexpected: ", so comparing the whole
    // list, or its size, also catches a stray dialog.
    QStringList seen;

private:
    // Looks once, 5 ms from now, then calls itself for the next look. The timer fires in whatever
    // event loop is running, so it still works while a command is blocked inside a modal dialog's
    // own loop.
    void poll()
    {
        // The lambda needs its own copy of the pointer: reading m_alive through "this" would touch
        // a destroyed driver, the very case the flag is there to detect.
        auto alive = m_alive;
        QTimer::singleShot(5, [this, alive] {
            if (!*alive)
                return;
            QDialog *dialog = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *d = qobject_cast<QDialog *>(w);
                // An answered dialog can still be visible at a later look, so those in m_handled
                // are passed over; without that, one dialog would use up several acts.
                if (d && d->isVisible() && !m_handled.contains(d))
                    dialog = d;
            }
            if (dialog) {
                // Marked before the act runs, so the dialog counts as dealt with whatever the act
                // does to it.
                m_handled << dialog;
                QString text = dialog->windowTitle();
                for (const QLabel *label : dialog->findChildren<QLabel *>())
                    if (!label->text().isEmpty())
                        text += " | " + label->text();
                if (m_acts.empty()) {
                    seen << "unexpected: " + text;
                    dialog->reject();
                } else {
                    // Logged before the act, while the dialog still shows the texts it came with.
                    seen << text;
                    // The act is copied out before the pop destroys the queue's element, and the
                    // queue is already one shorter when the act runs.
                    Act act = m_acts.front();
                    m_acts.pop_front();
                    act(dialog);
                }
            }
            // The next look is armed after the act has returned. While an act runs, this driver
            // answers nothing, so an act must not call a command that opens a further dialog and
            // waits for it.
            poll();
        });
    }
    std::shared_ptr<bool> m_alive;
    std::deque<Act> m_acts;
    // Guarded pointers turn null when their dialog is deleted. A later dialog that happens to get
    // the same address is therefore not mistaken for one already answered.
    QList<QPointer<QDialog>> m_handled;
};

bool anyContains(const QStringList &seen, const QString &text)
{
    for (const QString &s : seen)
        if (s.contains(text))
            return true;
    return false;
}

// The argument picks the folder: true for the pupils, false for the tests. It is asked for anew at
// each use instead of being stored.
QString pupilsFolder()
{
    return Module1::NetActiveFol(true);
}

QString testsFolder()
{
    return Module1::NetActiveFol(false);
}

// Reads through the program's own text reader, so line ends are already split off. Tests that care
// about the exact line ends use fileBytes instead.
QStringList fileLines(const QString &path)
{
    return TextFile::readLines(path);
}

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A pupil file with a few records, a test reference and the given password line.
QStringList samplePupil(const QString &passwordLine, const QString &test = "Animals:Spring")
{
    // The lines that come out, counted from 0: header with pronunciation 0, mastery text 1,
    // progress 2, quota 3, password 4, Hangman score 5, words per drill 6, integrate 7, test
    // reference 8, fifty troublers 9 to 58, the history row 59, its end marker 60, last percentage
    // 61, last drill row 62, mastered marker 63 and "cat" 64. Tests below change and read lines by
    // these numbers.
    PupilData d = newPupil("unused");
    d.namePronounce = "Tommy";
    d.masteryProgress = 3;
    d.masteryQuota = 10;
    d.hangManWins = 4;
    d.hangManLoses = 2;
    d.numberWordsIndex = 2;
    d.integrate = true;
    d.testReference = test;
    // A troubler has three parts: the misspelling, the word with an alternative after a slash, and
    // a sentence. Loading this one gives TWord[1] "cat" and TAltWord[1] "kitten".
    d.troublers[0] = QString("kat") + S17 + "cat/kitten" + S17 + "A cat sat.";
    d.history << HistoryRow{"Spring", "10", "80", "13 Dec 2026", "08:00"};
    d.ltPercent = 80;
    d.lastDrill << LastDrillRow{"cat", QString(QChar(0x221A)), "", "A cat sat."};
    d.mastered << "cat";
    QStringList lines = compose(d);
    // The composed password line is thrown away and the caller's text put in as it stands. That
    // lets a test store a sealed line, a plain password or text that cannot be read, which
    // compose() would not be asked to write.
    lines[4] = passwordLine;
    return lines;
}

// A pupil file with an empty record, written by hand from the file's layout.
QString handWrittenPupil()
{
    return TestEnv::sourceDir() + "/tests/mainwindow/fixtures/short.qvp";
}

void writePupil(const QString &path, const QStringList &lines)
{
    // Makes the class folder too, since init() leaves the pupils folder empty.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QVERIFY(TextFile::writeLines(path, lines));
}
} // namespace

// Rows of a data-driven test run one after another on the same window. A test that changes
// something init() does not put back, such as the New Pupil button or files in the tests and
// preferences folders, has to restore or remove it itself.
class TestPupilCommands : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Runs once, before the first test. The speech channel is put in place before the window
        // is first asked for, and the test files exist by then as well.
        Module1::sc = new SpeechChannel();
        Module1::QuitWindowClose = true;
        QDir().mkpath(testsFolder() + "/Animals");
        // Two tests share the name Spring: the one in the unit Animals holds "cat", the one
        // directly in the Tests folder holds "dog". A reference resolved to the wrong folder
        // therefore shows up in the labels and in the path. Both stay for the whole run, as init()
        // clears the pupils folder and not this one.
        QVERIFY(TextFile::writeLines(testsFolder() + "/Animals/Spring.txt", {QString("cat") + S17}));
        QVERIFY(TextFile::writeLines(testsFolder() + "/Spring.txt", {QString("dog") + S17}));
        MainWindow::shared();
    }

    void init()
    {
        // QTest calls this before each row, not just once per function, so no row sees the pupil,
        // labels or flags of the one before.
        MainWindow *w = MainWindow::shared();
        // Several tests below turn on this label: with it empty a save writes nothing, whatever
        // PupilFile names, and with it filled by hand a save goes ahead though nothing was loaded.
        w->LoadPupilLabel->clear();
        w->LoadTestLabel->clear();
        w->CategoryLabel->clear();
        w->ClassLabel->clear();
        w->jcp = false;
        w->LogoffButton->setEnabled(false);
        w->ShowResultsButton->setEnabled(false);
        Module1::PupilFile.clear();
        Module1::TestFile.clear();
        // Tests that put their pupil in a class set this to the class folder themselves. The
        // failed-save messages name the folder held here.
        Module1::PupilFolSel = pupilsFolder();
        Module1::RequirePupilPasswords = false;
        Module1::Talkative = false;
        Module1::DTestSelecting = false;
        Module1::DNumberWords = false;
        Module1::SelClassLaunch = false;
        Module1::IndividualAccountMode = false;
        Module1::NetworkActive = false;
        Module1::test = false;
        Module1::congrats = false;
        // The teacher's password for the tests that type "Owl42" or "owl42"; letter case does not
        // count in the check.
        Module1::TeacherPassword = TestEnv::teacherPassword("Owl42");
        // One empty string, not an empty list: entry 0 is a blank slot and what is to be said
        // starts at 1. That is why the expected queues below begin with "".
        Module1::SayQueue = QStringList(1);
        PupilRecords::resetForNewPupil("");
        Module1::NamePronounce.clear();
        // Tests hang lambdas here that refer to their own local variables, so the hook is dropped
        // before another test can call it.
        PupilCommands::showNewPupil = nullptr;
        SpeechEngine::instance()->clearTranscript();
        // The folder is deleted with all its class folders and made again, so tests can compare a
        // complete listing of it.
        QDir(pupilsFolder()).removeRecursively();
        QDir().mkpath(pupilsFolder());
    }

    // ---- Loading and saving ----

    void loadThenSaveKeepsTheRecord()
    {
        MainWindow *w = MainWindow::shared();
        const QString file = pupilsFolder() + "/Blue/Tom.qvp";
        // The password is sealed on disk and the file is named without its extension below, so the
        // load has to do both steps: find Tom.qvp for "Tom" and open the password line.
        writePupil(file, samplePupil(passwordLine("Tiger7")));
        Module1::PupilFolSel = pupilsFolder() + "/Blue";
        Module1::PupilFile = pupilsFolder() + "/Blue/Tom"; // as the chooser names it
        w->LoadThePupil();

        QCOMPARE(w->LoadPupilLabel->text(), QString("Tom"));
        QCOMPARE(Module1::PupilFile, file);
        QCOMPARE(Module1::PupilPassword, QString("Tiger7"));
        QCOMPARE(Module1::NamePronounce, QString("Tommy"));
        QCOMPARE(Module1::HangManWins, 4);
        QCOMPARE(w->NumberWords->currentIndex(), 2);
        // Choice 2 in the words-per-drill list stands for 20 words; a new pupil's choice 0 stands
        // for 10, as the New Pupil test checks.
        QCOMPARE(Module1::NumWrds, 20);
        QVERIFY(w->IntegrateCheckbox->isChecked());
        // The stored reference "Animals:Spring" becomes the unit folder, the file name and the
        // ".txt" ending. The two labels then show its halves separately.
        QCOMPARE(Module1::TestFile, testsFolder() + "/Animals/Spring.txt");
        QCOMPARE(w->LoadTestLabel->text(), QString("Spring"));
        QCOMPARE(w->CategoryLabel->text(), QString("Animals"));
        QCOMPARE(Module1::TWord[1], QString("cat"));
        QCOMPARE(Module1::TAltWord[1], QString("kitten"));
        QCOMPARE(Module1::History(1, 1), QString("Spring"));
        QCOMPARE(Module1::MasteredWords, QStringList{"cat"});
        QVERIFY(w->LogoffButton->isEnabled());
        QVERIFY(w->ShowResultsButton->isEnabled());

        // Taken after the load and before the save, so the comparison at the end shows that a save
        // with no change made gives back the same lines.
        const QByteArray before = fileBytes(file);
        w->ClassLabel->setText("Blue");
        w->SaveThePupil();
        // The save also remembers this pupil in the user options.
        const QStringList options = fileLines(Module1::QVPrefsFolder() + "/Quorvel User Options");
        QCOMPARE(options.mid(0, 2), (QStringList{"Blue", "Tom.qvp"}));
        QStringList a = TextFile::splitLines(QString::fromUtf8(before));
        QStringList b = fileLines(file);
        QCOMPARE(passwordFromLine(b[4]), QString("Tiger7"));
        a[4] = b[4] = "sealed";
        QCOMPARE(b, a);
    }

    // The pupil's name is its file's name without the extension, whatever dots it holds; the
    // chooser's row (no extension) and a remembered file name lead to the same file.
    void pupilNameFromItsFile_data()
    {
        QTest::addColumn<QString>("onDisk");
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("label");
        // The dot in "Tom.Smith" must not be taken for the start of an extension: cut there, the
        // pupil would be called "Tom" and the file Tom.qvp looked for.
        QTest::newRow("chooser row, folder of that name beside") << "Tom.Smith.qvp" << "Tom.Smith" << "Tom.Smith";
        QTest::newRow("initials, by its file name") << "J.R. Smith.qvp" << "J.R. Smith.qvp" << "J.R. Smith";
        QTest::newRow("initials, by the chooser row") << "J.R. Smith.qvp" << "J.R. Smith" << "J.R. Smith";
        QTest::newRow("plain name") << "Ann.qvp" << "Ann" << "Ann";
        QTest::newRow("extension in capitals") << "Bo.QVP" << "Bo.QVP" << "Bo";
    }

    void pupilNameFromItsFile()
    {
        QFETCH(QString, onDisk);
        QFETCH(QString, named);
        QFETCH(QString, label);
        MainWindow *w = MainWindow::shared();
        QVERIFY(QFile::copy(handWrittenPupil(), pupilsFolder() + "/" + onDisk));
        // Named like the label, this folder is exactly the path a chooser row gives, for instance
        // "J.R. Smith". A load that accepts whatever exists at that path would stop at the folder
        // instead of adding ".qvp".
        QDir().mkpath(pupilsFolder() + "/" + label); // a folder of the same name does not get in the way
        Module1::PupilFile = pupilsFolder() + "/" + named;
        w->LoadThePupil();
        QCOMPARE(Module1::PupilFile, pupilsFolder() + "/" + onDisk);
        QCOMPARE(w->LoadPupilLabel->text(), label);
    }

    // A pupil file deleted while the pupil is loaded is written again under its own name at the
    // next save, never with a second extension.
    void saveAfterTheFileWasDeleted_data()
    {
        QTest::addColumn<QString>("onDisk");
        QTest::newRow("plain name") << "Ann.qvp";
        QTest::newRow("initials") << "J.R. Smith.qvp";
        // The name on disk keeps its capitals. A save that looked for ".qvp" letter for letter
        // would write Bo.QVP.qvp here.
        QTest::newRow("extension in capitals") << "Bo.QVP";
    }

    void saveAfterTheFileWasDeleted()
    {
        QFETCH(QString, onDisk);
        MainWindow *w = MainWindow::shared();
        const QString folder = pupilsFolder() + "/Blue";
        QDir().mkpath(folder);
        QVERIFY(QFile::copy(handWrittenPupil(), folder + "/" + onDisk));
        Module1::PupilFolSel = folder;
        Module1::PupilFile = folder + "/" + onDisk;
        w->LoadThePupil();
        QVERIFY(!w->LoadPupilLabel->text().isEmpty());
        // The pupil stays loaded in memory, so the save has a full record and nothing on disk to
        // merge it with.
        QVERIFY(QFile::remove(folder + "/" + onDisk));
        w->SaveThePupil();
        // Listing the folder, instead of testing for the one file, also catches a second file
        // written under a slightly different name.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{onDisk});
        // Nothing follows the bar because the fixture has no pronunciation. value(0) gives an
        // empty string for a file with no lines, so the comparison fails cleanly instead of
        // reading out of range.
        QCOMPARE(fileLines(folder + "/" + onDisk).value(0), QString("Quorvel 3.5 Pupil File Format2|"));
        QCOMPARE(Module1::PupilFile, folder + "/" + onDisk);
    }

    // A pupil's file replaced while she is loaded: by someone's own file it is left byte for
    // byte, and the message names it; an emptied file is a damaged one and gets her record back,
    // as does a pipe in her file's place.
    void saveLeavesAFileThatIsNotAPupilFile_data()
    {
        QTest::addColumn<QByteArray>("replacement");
        QTest::addColumn<bool>("leftAlone");
        QTest::addColumn<bool>("pipe");
        QTest::newRow("someone's notes") << QByteArray("Things to buy\rbread\rmilk\r") << true << false;
        // The length is given because the bytes contain zeros: 8 bytes of signature, 4 of length
        // and the 4 letters make 16. Without it the array would end at the first zero, after 8
        // bytes.
        QTest::newRow("a picture") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << true << false;
        // The header counts just as the first line: further down it does not turn someone's notes
        // into a pupil file.
        QTest::newRow("header word later on") << QByteArray("notes\rQuorvel 3.5 Pupil File Format2|\r") << true
                                              << false;
        QTest::newRow("empty file") << QByteArray() << false << false;
        // Holds nothing of anyone's, and must not hold the save either.
        QTest::newRow("named pipe") << QByteArray() << false << true;
    }

    void saveLeavesAFileThatIsNotAPupilFile()
    {
        QFETCH(QByteArray, replacement);
        QFETCH(bool, leftAlone);
        QFETCH(bool, pipe);
        MainWindow *w = MainWindow::shared();
        const QString folder = pupilsFolder() + "/Blue";
        const QString path = folder + "/Ann.qvp";
        QDir().mkpath(folder);
        QVERIFY(QFile::copy(handWrittenPupil(), path));
        // A copy takes over the permissions of its source, so the test makes sure the owner may
        // write before it truncates the file below.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        Module1::PupilFolSel = folder;
        Module1::PupilFile = path;
        w->LoadThePupil();
        QCOMPARE(w->LoadPupilLabel->text(), QString("Ann"));
        if (pipe) {
            QVERIFY(QFile::remove(path));
            // The pipe has no writer at the other end. Opening it for reading in the ordinary way
            // would block, so the save has to notice what it is before it reads.
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(replacement), qint64(replacement.size()));
        }
        ModalDriver driver;
        if (leftAlone)
            driver.thenOk();
        w->SaveThePupil();
        // Someone's own file brings exactly one message. An empty file or a pipe brings none, as
        // the save simply writes the record.
        QTRY_COMPARE(driver.seen.size(), leftAlone ? 1 : 0);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray after = file.readAll();
        if (leftAlone) {
            QCOMPARE(after, replacement);
            QVERIFY2(driver.seen[0].contains("Sorry. The file \"Ann\" couldn't be saved. The file \"Ann.qvp\" was left "
                                             "as it is: it is not a pupil file"),
                     qPrintable(driver.seen[0]));
            QCOMPARE(w->LoadPupilLabel->text(), QString("Ann")); // still hers to save elsewhere
        } else {
            QVERIFY2(after.startsWith("Quorvel 3.5 Pupil File Format2|"), after.left(80).constData());
        }
        // Hidden files are listed too, so a lock or a temporary left by the save would show. A
        // pipe still in place would be missing from the list, since QDir counts pipes as system
        // entries and not as files.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"Ann.qvp"});
    }

    void loadTestReferences_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("unit");
        // A colon parts the unit from the test: "Animals:Spring" is Spring.txt in the folder
        // Animals, and a bare "Spring" is Spring.txt directly in the Tests folder, which leaves
        // the unit label empty.
        QTest::newRow("unit and test") << "Animals:Spring"
                                       << "Spring"
                                       << "Animals";
        QTest::newRow("test in the Tests folder") << "Spring"
                                                  << "Spring"
                                                  << "";
        QTest::newRow("none in small letters") << "none"
                                               << ""
                                               << "";
        QTest::newRow("missing test") << "Animals:Winter"
                                      << ""
                                      << "";
        // Taken literally, ".." as the unit would climb out of the Tests folder. It is treated
        // like a test that is missing.
        QTest::newRow("outside the Tests folder") << "..:Quorvel User Options"
                                                  << ""
                                                  << "";
    }
    void loadTestReferences()
    {
        QFETCH(QString, reference);
        QFETCH(QString, label);
        QFETCH(QString, unit);
        MainWindow *w = MainWindow::shared();
        writePupil(pupilsFolder() + "/Tom.qvp", samplePupil("pw", reference));
        Module1::PupilFile = pupilsFolder() + "/Tom";
        w->LoadThePupil();
        // The pupil is loaded whatever becomes of the reference: a missing or refused test leaves
        // the two test labels empty and does not stop the log-on.
        QCOMPARE(w->LoadPupilLabel->text(), QString("Tom"));
        QCOMPARE(w->LoadTestLabel->text(), label);
        QCOMPARE(w->CategoryLabel->text(), unit);
    }

    // A test's name is its file's name without the final ".txt" only: the Test label shows it
    // whole, and the pupil who was given that test finds it again at her next log-on.
    void assignedTestFoundAgain_data()
    {
        QTest::addColumn<QString>("unit"); // empty: the Tests folder itself
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("name");
        QTest::newRow(".txt inside, in a unit") << "Names"
                                                << "Notes.txt list.txt"
                                                << "Notes.txt list";
        QTest::newRow(".txt inside, in Tests") << ""
                                               << "Notes.txt list.txt"
                                               << "Notes.txt list";
        // Trace: Week.txt.txt loses one ending and shows as "Week.txt", the pupil's file stores
        // "Names:Week.txt", and the next load adds one ending and finds Week.txt.txt again.
        // Dropping each ".txt" would store "Names:Week", which matches no file.
        QTest::newRow("a name ending in .txt") << "Names"
                                               << "Week.txt.txt"
                                               << "Week.txt";
        QTest::newRow("upper-case, twice") << "Names"
                                           << "a.TXT.b.TXT"
                                           << "a.TXT.b";
        QTest::newRow(".txt at the start") << "Names"
                                           << ".txt words.txt"
                                           << ".txt words";
        QTest::newRow("other dots") << ""
                                    << "Week 3.1.txt"
                                    << "Week 3.1";
    }
    void assignedTestFoundAgain()
    {
        QFETCH(QString, unit);
        QFETCH(QString, fileName);
        QFETCH(QString, name);
        MainWindow *w = MainWindow::shared();
        const QString folder = unit.isEmpty() ? testsFolder() : testsFolder() + "/" + unit;
        QVERIFY(QDir().mkpath(folder));
        const QString test = folder + "/" + fileName;
        QVERIFY(TextFile::writeLines(test, {QString("owl") + S17}));
        // The tests folder is not emptied by init(), so the file is removed here. The guard also
        // runs when a failed check returns early.
        const auto removeTest = qScopeGuard([&] { QFile::remove(test); });
        const QString pupil = pupilsFolder() + "/Tom.qvp";
        // The pupil starts without a test, so what her file holds later can only come from the
        // load and save that follow.
        writePupil(pupil, samplePupil("pw", "None"));
        Module1::PupilFile = pupil;
        w->LoadThePupil();
        QCOMPARE(w->LoadTestLabel->text(), QString());

        // The test is loaded for her, and her file saved.
        Module1::TestFile = test;
        w->ParseLoadTest();
        QCOMPARE(w->LoadTestLabel->text(), name);
        QCOMPARE(w->CategoryLabel->text(), unit);
        w->SaveThePupil();
        QCOMPARE(fileLines(pupil).value(8), unit.isEmpty() ? name : unit + ":" + name);

        // Her next log-on.
        w->UnloadMethod();
        // The label must be empty in between, or the checks after the second load could pass on
        // what the first one left.
        QCOMPARE(w->LoadTestLabel->text(), QString());
        Module1::PupilFile = pupil;
        w->LoadThePupil();
        QCOMPARE(w->LoadPupilLabel->text(), QString("Tom"));
        // The whole path is compared, so for a.TXT.b.TXT the stored "Names:a.TXT.b" has to lead
        // back to the file with its ending in capitals.
        QCOMPARE(Module1::TestFile, test);
        QCOMPARE(w->LoadTestLabel->text(), name);
        QCOMPARE(w->CategoryLabel->text(), unit);
        // Words count from 1, in the list as in the other word arrays.
        QCOMPARE(Module1::Word.value(1), QString("owl"));
    }

    void loadSpeaksAGreetingAndAHint_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<bool>("noNumberWords");
        QTest::addColumn<bool>("noTestSelecting");
        QTest::addColumn<QString>("hint");
        // The hint depends on two questions. With a test loaded it is whether the number of words
        // may be chosen; without one it is whether the pupil may choose a test herself.
        QTest::newRow("test, may choose words")
            << "Spring" << false << false
            << "You may now select the number of words you want and start the drill.";
        QTest::newRow("no test, may choose") << "None" << false << false << "You may now choose a test.";
        QTest::newRow("no test, may not choose")
            << "None" << false << true
            << "tell your teacher to assign you a test or turn test selection back on in the preferences";
        QTest::newRow("test, words fixed") << "Spring" << true << false << "You may now start the drill";
    }
    void loadSpeaksAGreetingAndAHint()
    {
        QFETCH(QString, reference);
        QFETCH(bool, noNumberWords);
        QFETCH(bool, noTestSelecting);
        QFETCH(QString, hint);
        Module1::Talkative = true;
        Module1::DNumberWords = noNumberWords;
        Module1::DTestSelecting = noTestSelecting;
        QStringList lines = samplePupil("pw", reference);
        lines[0] = Magic + "|"; // no pronunciation: the label's text is used
        writePupil(pupilsFolder() + "/Tom.qvp", lines);
        Module1::PupilFile = pupilsFolder() + "/Tom.qvp";
        MainWindow::shared()->LoadThePupil();
        // The whole queue is compared: the blank first slot, the greeting, then one hint. An extra
        // or repeated sentence fails the test as much as a wrong one.
        QCOMPARE(Module1::SayQueue, (QStringList{"", "Hello Tom", hint}));
    }

    void badFilesAreNotLoaded_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("message");
        // Joined with carriage returns to bytes, so the rows below can cut the file at any place.
        const QByteArray good = samplePupil("pw").join('\r').toUtf8() + '\r';
        const QString moved = "Ooops! A file was moved since I last looked.";
        const QString someoneElses = LeftAlone.arg("Tom.qvp");
        QTest::newRow("not a pupil file") << QByteArray("Shopping list\rmilk\reggs\r") << someoneElses;
        // Two messages tell the cases apart. A file that begins as a pupil file but breaks off
        // counts as damaged and gets the "moved" text; one without the header is taken for
        // someone's own and named. This cut leaves the first troubler at "A cat" (15 characters up
        // to the sentence, then 5) and the other 49 lines missing.
        QTest::newRow("truncated in the troublers") << good.left(good.indexOf("kat") + 20) << moved;
        // All fifty troublers and the history row are there, but the marker that closes the
        // history is not, so the reader cannot tell where the history ends.
        QTest::newRow("drill log without its end") << good.left(good.indexOf("EndHistory")) << moved;
        // Seven bytes with the length given, because the first one is zero and the array would
        // otherwise be empty, which is a different case.
        QTest::newRow("binary garbage") << QByteArray("\x00\xff\xfe\x01\x02\r\x80", 7) << someoneElses;
    }
    void badFilesAreNotLoaded()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, message);
        MainWindow *w = MainWindow::shared();
        const QString path = pupilsFolder() + "/Tom.qvp";
        QVERIFY(TextFile::writeAll(path, contents));
        // Marks put in memory beforehand: if the load filled in fields as it read, instead of
        // checking the whole file first, these would be gone after a file that breaks off halfway.
        Module1::PupilPassword = "kept";
        Module1::MasteredWords = QStringList{"kept"};
        Module1::PupilFile = path;
        ModalDriver driver;
        driver.thenOk();
        w->LoadThePupil();
        QCOMPARE(driver.seen.size(), 1);
        QVERIFY2(driver.seen[0].contains(message), qPrintable(driver.seen[0]));
        QCOMPARE(w->LoadPupilLabel->text(), QString());
        QVERIFY(!w->LogoffButton->isEnabled());
        QCOMPARE(Module1::PupilPassword, QString("kept"));
        QCOMPARE(Module1::MasteredWords, QStringList{"kept"});
        QCOMPARE(fileBytes(path), contents); // left as it was
        // PupilFile still names the bad file at this point. What holds the save back is that no
        // pupil is loaded, as the empty label shows.
        w->SaveThePupil();                   // not loaded: nothing is written
        QCOMPARE(fileBytes(path), contents);
    }

    // A pupil without a test of its own, loaded or made with New Pupil, shows no words of the
    // pupil loaded before in the mastery grid, and its file stores no mastery counts made from them.
    void pupilWithoutATest_data()
    {
        QTest::addColumn<QString>("reference"); // empty: made with New Pupil
        QTest::newRow("no test") << "None";
        QTest::newRow("a test that is gone") << "Gone:Away";
        QTest::newRow("a new pupil") << "";
    }

    void pupilWithoutATest()
    {
        QFETCH(QString, reference);
        MainWindow *w = MainWindow::shared();
        QString file;
        if (reference.isEmpty()) {
            // The pupil before: Tom, with the test Animals/Spring and its word mastered.
            const QString tom = pupilsFolder() + "/Tom.qvp";
            writePupil(tom, samplePupil(passwordLine("Tiger7")));
            Module1::PupilFile = tom;
            w->LoadThePupil();
            QCOMPARE(w->LoadTestLabel->text(), QString("Spring"));
            QCOMPARE(Module1::MasteredWords, QStringList{"cat"});
            // Stands in for the New Pupil dialog. The choice holds the folder, the class name and
            // the pronunciation; the new pupil's name travels in TempPassword.
            PupilCommands::showNewPupil = [] {
                PupilCommands::newPupilChoice = {pupilsFolder(), {}, {}};
                Module1::TempPassword = "Bo";
            };
            w->NewPupilMethod();
            file = pupilsFolder() + "/Bo.qvp";
            QCOMPARE(Module1::PupilFile, file);
        } else {
            // The pupil before: the test Animals/Spring loaded, its word mastered.
            Module1::TestFile = testsFolder() + "/Animals/Spring.txt";
            w->ParseLoadTest();
            QCOMPARE(w->LoadTestLabel->text(), QString("Spring"));
            // A mastered word and counts of 1 are planted before the unload. Logging off leaves
            // MasteredWords in place, so it is the next load that has to clear it.
            Module1::MasteredWords = QStringList{"cat"};
            Module1::MasteryQuota = Module1::MasteryProgress = 1;
            w->UnloadMethod();

            QStringList lines = TextFile::readLines(handWrittenPupil());
            QCOMPARE(lines.value(8), QString("None"));
            lines[8] = reference;
            file = pupilsFolder() + "/Bo.qvp";
            QVERIFY(TextFile::writeLines(file, lines, "\r"));
            Module1::PupilFile = file;
            w->LoadThePupil();
        }
        QCOMPARE(w->LoadPupilLabel->text(), QString("Bo"));
        QCOMPARE(w->LoadTestLabel->text(), QString());

        w->ShowResultsMethod();
        QVERIFY(ResultsWindow::exists() && ResultsWindow::shared()->isVisible());
        const QTableWidget *grid = ResultsWindow::shared()->MasteredWordsListbox;
        QStringList words;
        // Collects the text of each filled cell. Cells that were not set have no item, hence the
        // null test before the text is read.
        for (int r = 0; r < grid->rowCount(); ++r)
            for (int c = 0; c < grid->columnCount(); ++c)
                if (grid->item(r, c) && !grid->item(r, c)->text().isEmpty())
                    words << grid->item(r, c)->text();
        ResultsWindow::shared()->close();
        // Closing may destroy the window or just hide it, so either counts, and exists() is asked
        // first so that shared() is not called once the window is gone.
        QVERIFY(TestEnv::waitFor([] { return !ResultsWindow::exists() || !ResultsWindow::shared()->isVisible(); }));
        QCOMPARE(words, QStringList());

        w->SaveThePupil();
        const QStringList saved = fileLines(file);
        QCOMPARE(saved.mid(2, 2), (QStringList{"0", "0"})); // mastery progress and quota
    }

    void loadClosesThePreviousResults()
    {
        // Bare widgets with nothing but a title to tell them apart: the load has to close windows
        // by the "History for" title and leave other windows, such as a game, open.
        QWidget results;
        results.setWindowTitle("History for Ben");
        results.show();
        QWidget other;
        other.setWindowTitle("Hangman");
        other.show();
        writePupil(pupilsFolder() + "/Tom.qvp", samplePupil("pw", "None"));
        Module1::PupilFile = pupilsFolder() + "/Tom.qvp";
        MainWindow::shared()->LoadThePupil();
        QVERIFY(!results.isVisible());
        QVERIFY(other.isVisible());
    }

    void missingFileLoadsNothingQuietly()
    {
        MainWindow *w = MainWindow::shared();
        Module1::PupilFile = pupilsFolder() + "/Nobody";
        ModalDriver driver;
        w->LoadThePupil();
        // The driver looks every 5 ms, so 30 ms is time enough for a dialog that appears late to
        // be logged. The check below would otherwise pass too early.
        QTest::qWait(30);
        QVERIFY(driver.seen.isEmpty());
        QCOMPARE(w->LoadPupilLabel->text(), QString());
    }

    // An item that exists but cannot be opened (a socket, which even root cannot open) is
    // retried, then reported; the clock runs fast so the pauses cost nothing.
    // A file far larger than any pupil file is refused the same way, unread; so is a named pipe,
    // without waiting for a writer (one that waits is let go after twenty seconds, and fails).
    void unopenableFile_data()
    {
        QTest::addColumn<bool>("check");
        QTest::addColumn<bool>("network");
        QTest::addColumn<bool>("oversized");
        QTest::addColumn<bool>("pipe");
        // The flags choose the call (password check or load), network mode, and what stands at
        // Tom.qvp: an oversized file, a pipe, or a listening socket when neither is set.
        QTest::newRow("check") << true << false << false << false;
        QTest::newRow("load") << false << false << false << false;
        QTest::newRow("load, network mode") << false << true << false << false;
        QTest::newRow("check, oversized file") << true << false << true << false;
        QTest::newRow("load, oversized file") << false << false << true << false;
        QTest::newRow("check, named pipe") << true << false << false << true;
        QTest::newRow("load, named pipe") << false << false << false << true;
    }
    void unopenableFile()
    {
        QFETCH(bool, check);
        QFETCH(bool, network);
        QFETCH(bool, oversized);
        QFETCH(bool, pipe);
        MainWindow *w = MainWindow::shared();
        QLocalServer server;
        const QByteArray pipePath = QFile::encodeName(pupilsFolder() + "/Tom.qvp");
        std::atomic<bool> done{false}, hung{false};
        std::thread watchdog;
        if (pipe) {
            QVERIFY(::mkfifo(pipePath.constData(), 0600) == 0);
            // Lets the program off the hook if it does wait on the pipe, so that a regression
            // fails the test instead of hanging the run.
            watchdog = std::thread([&] {
                QDeadlineTimer deadline(20000);
                while (!done && !deadline.hasExpired())
                    QThread::msleep(10);
                while (!done) { // a writer comes and goes: the waiting reader reads an empty file
                    hung = true;
                    // With O_NONBLOCK, opening a pipe for writing fails at once unless a reader
                    // has it open. Success followed by close gives the waiting reader an end of
                    // file, so its read returns.
                    const int fd = ::open(pipePath.constData(), O_WRONLY | O_NONBLOCK);
                    if (fd >= 0)
                        ::close(fd);
                    QThread::msleep(10);
                }
            });
        }
        // Runs on an early return too. The flag has to be set before the join, as the watchdog's
        // loops end on nothing else, and a std::thread destroyed while still joinable terminates
        // the program.
        auto joined = qScopeGuard([&] {
            done = true;
            if (watchdog.joinable())
                watchdog.join();
        });
        if (oversized) {
            // A sound pupil file, then a mastered word that runs past the size limit.
            QByteArray bytes = "Quorvel 3.5 Pupil File Format2|\rMastery\r0\r0\rLanterns\r0/0\r0\rFalse\rNone\r";
            bytes += QByteArray(50, '\r') + "EndHistoryStartLastTest\r0\rStartMastered\r";
            // Fills up to exactly one byte over the limit, counting the bytes already there, so
            // the size alone is at fault: the structure before it is that of a valid pupil file.
            bytes += QByteArray(TextFile::MaxDataFileBytes + 1 - bytes.size(), 'w');
            QVERIFY(TextFile::writeAll(pupilsFolder() + "/Tom.qvp", bytes));
        } else if (!pipe) {
            // Listening on a path creates a socket there, which exists as a directory entry but
            // cannot be opened as a file.
            QVERIFY(server.listen(pupilsFolder() + "/Tom.qvp"));
        }
        int now = 0;
        // Each reading of the clock moves it on by 30, so a wait measured in ticks is over after a
        // few looks at it.
        Platform::setTicksSource([&now] { return now += 30; });
        const QString item = pupilsFolder() + "/Tom";
        Module1::PupilFile = item;
        Module1::NetworkActive = network;
        ModalDriver driver;
        driver.thenOk();
        if (check)
            QVERIFY(!w->PasswordCheck(item));
        else
            w->LoadThePupil();
        // The source refers to the local counter, so it is taken out before this function ends.
        Platform::setTicksSource(nullptr);
        Module1::NetworkActive = false;
        done = true;
        // Checked before the message, since a reader let go by the watchdog would get an empty
        // file and fail further down for a less obvious reason.
        QVERIFY2(!hung, "the log-on waited on the pipe");
        QCOMPARE(driver.seen.size(), 1);
        QVERIFY2(driver.seen[0].contains("Unable to open Pupil file") &&
                     driver.seen[0].contains("Please check that access permissions are read/write"),
                 qPrintable(driver.seen[0]));
        QCOMPARE(w->LoadPupilLabel->text(), QString());
    }

    void saveWithoutAPupilWritesNothing()
    {
        const QString path = pupilsFolder() + "/Tom.qvp";
        // The path is set and the file exists, but the label is empty from init(), so there is no
        // pupil whose record could be written.
        QVERIFY(TextFile::writeAll(path, "untouched"));
        Module1::PupilFile = path;
        MainWindow::shared()->SaveThePupil();
        QCOMPARE(fileBytes(path), QByteArray("untouched"));
    }

    void saveWithoutAFileSaysSo()
    {
        MainWindow *w = MainWindow::shared();
        w->LoadPupilLabel->setText("Ann");
        Module1::PupilFile.clear();
        ModalDriver driver;
        driver.thenOk();
        w->SaveThePupil();
        QCOMPARE(driver.seen.size(), 1);
        QVERIFY2(driver.seen[0].contains(
                     "Sorry. The file \"Ann\" couldn't be found because it has been moved or deleted."),
                 qPrintable(driver.seen[0]));
        // With no file known there is nothing a later save could succeed with, so the pupil is
        // logged off. A save that fails on the disk leaves the label filled instead, as the tests
        // below check.
        QCOMPARE(w->LoadPupilLabel->text(), QString());
    }

    void failedSaveKeepsTheOldFile_data()
    {
        QTest::addColumn<bool>("network");
        QTest::addColumn<QString>("message");
        QTest::newRow("local") << false << " couldn't be saved. Make sure the folder \"Blue\" is not locked.";
        QTest::newRow("network")
            << true
            << " couldn't be saved. Make sure Access Privileges are set correctly for the folder \"Blue\".";
    }
    void failedSaveKeepsTheOldFile()
    {
        QFETCH(bool, network);
        QFETCH(QString, message);
        MainWindow *w = MainWindow::shared();
        // A name too long for the save's temporary file fails for every user, root included,
        // while the pupil file itself exists.
        const QString name = QString(250, 'n');
        const QString path = pupilsFolder() + "/Blue/" + name + ".qvp";
        QDir().mkpath(pupilsFolder() + "/Blue");
        {
            QFile old(path); // the writer itself could not make it either
            QVERIFY2(old.open(QIODevice::WriteOnly), qPrintable(old.errorString()));
            old.write("Quorvel 3.5 Pupil File Format2|\rold contents\r");
        }
        Module1::PupilFolSel = pupilsFolder() + "/Blue";
        Module1::PupilFile = path;
        // The file's contents are no complete record, so the pupil is marked as loaded by hand
        // instead of through LoadThePupil.
        w->LoadPupilLabel->setText(name);
        Module1::NetworkActive = network;
        ModalDriver driver;
        driver.thenOk();
        w->SaveThePupil();
        Module1::NetworkActive = false;
        QCOMPARE(driver.seen.size(), 1);
        QVERIFY2(driver.seen[0].contains("Sorry. The file \"" + name + "\"" + message),
                 qPrintable(driver.seen[0]));
        // The old lines must still be there in full: the save may replace the file once the new
        // one is complete, not write into it.
        QCOMPARE(fileLines(path), (QStringList{"Quorvel 3.5 Pupil File Format2|", "old contents"}));
        QCOMPARE(w->LoadPupilLabel->text(), name); // still loaded, a later save may work
    }

    void failedUserOptionsWriteIsReported()
    {
        MainWindow *w = MainWindow::shared();
        const QString options = Module1::QVPrefsFolder() + "/Quorvel User Options";
        QFile::remove(options);
        // mkpath makes a folder with the very name of the options file. The pupil's save can go
        // through, and the options write after it cannot.
        QVERIFY(QDir().mkpath(options)); // a folder in its place cannot be replaced by a file
        Module1::PupilFolSel = pupilsFolder();
        Module1::PupilFile = pupilsFolder() + "/Ann";
        w->LoadPupilLabel->setText("Ann");
        ModalDriver driver;
        driver.thenOk();
        w->SaveThePupil();
        // Removed before the checks, because the preferences folder is not emptied by init() and
        // later saves need the name free.
        QDir(options).removeRecursively();
        QCOMPARE(driver.seen.size(), 1);
        // The pupil file itself was written: the message names the file that was not.
        QCOMPARE(driver.seen[0],
                 QString("Message | Sorry. The file \"Quorvel User Options\" couldn't be saved: a folder stands in "
                         "its place."));
        QVERIFY(QFile::exists(pupilsFolder() + "/Ann.qvp"));
    }

    // A write that fails on a full disk says so after the usual sentence, which names only what
    // the pupil could check herself.
    void failedSaveNamesTheCause_data()
    {
        QTest::addColumn<bool>("network");
        QTest::addColumn<QString>("message");
        QTest::newRow("local") << false
                               << "Sorry. The file \"Ann\" couldn't be saved. Make sure the folder \"Pupils\" is not "
                                  "locked. The disk is full.";
        QTest::newRow("network") << true
                                 << "Sorry. The file \"Ann\" couldn't be saved. Make sure Access Privileges are set "
                                    "correctly for the folder \"Pupils\". The disk is full.";
    }
    void failedSaveNamesTheCause()
    {
        QFETCH(bool, network);
        QFETCH(QString, message);
        MainWindow *w = MainWindow::shared();
        const QString path = pupilsFolder() + "/Ann.qvp";
        writePupil(path, samplePupil(passwordLine("pw")));
        Module1::PupilFile = path;
        w->LoadThePupil();
        QCOMPARE(w->LoadPupilLabel->text(), QString("Ann"));
        const QStringList before = fileLines(path);
        // Makes the record in memory differ from the file. Without a new drill, an unchanged file
        // at the end would not show that the write was stopped.
        PupilRecords::bookDrill("Spring", "10", "90", "14 Dec 2026", "09:00");
        // Replaces the writer with one that reports a full disk in the system's words. The message
        // is expected to turn that text into "The disk is full." after the usual sentence.
        PupilFileFormat::setWriterForTests([](const QString &, const QStringList &, QString *error) {
            *error = "No space left on device";
            return false;
        });
        Module1::NetworkActive = network;
        ModalDriver driver;
        driver.thenOk();
        w->SaveThePupil();
        Module1::NetworkActive = false;
        // The real writer comes back before the checks, which may return early, since init() does
        // not reset it.
        PupilFileFormat::setWriterForTests(nullptr);
        QCOMPARE(driver.seen.size(), 1);
        QVERIFY2(driver.seen[0].endsWith(message), qPrintable(driver.seen[0]));
        QCOMPARE(fileLines(path), before);
        QVERIFY(!QFile::exists(pupilsFolder() + "/.Ann.qvp.lock")); // the lock went with the failed save
    }

    // The pupil's class on a full disk, or on one that may not be written: the message names the
    // pupil and the class folder, and on the full disk says so.
    void saveOnFullOrReadOnlyDisk_data()
    {
        QTest::addColumn<bool>("full");
        QTest::addColumn<QString>("message");
        QTest::newRow("disk full") << true
                                   << "Sorry. The file \"Ann\" couldn't be saved. Make sure the folder \"Blue\" is not "
                                      "locked. The disk is full.";
        QTest::newRow("read-only folder")
            << false << "Sorry. The file \"Ann\" couldn't be saved. Make sure the folder \"Blue\" is not locked.";
    }
    void saveOnFullOrReadOnlyDisk()
    {
        QFETCH(bool, full);
        QFETCH(QString, message);
        // Mounted as the class folder, so filling it or making it read-only touches this one
        // folder and not the disk the rest of the run writes to.
        SmallVolume volume(pupilsFolder() + "/Blue");
        QV_NEED_VOLUME(volume);
        MainWindow *w = MainWindow::shared();
        const QString path = volume.folder() + "/Ann.qvp";
        writePupil(path, samplePupil(passwordLine("pw")));
        Module1::PupilFolSel = volume.folder();
        Module1::PupilFile = path;
        w->LoadThePupil();
        QCOMPARE(w->LoadPupilLabel->text(), QString("Ann"));
        const QStringList before = fileLines(path);
        PupilRecords::bookDrill("Spring", "10", "90", "14 Dec 2026", "09:00");
        // Done after the load and after a drill is booked, so the save is the first write to meet
        // the condition and has something new to store.
        QVERIFY(full ? volume.fill() : volume.setReadOnly(true));
        ModalDriver driver;
        driver.thenOk();
        w->SaveThePupil();
        // The list is compared whole: one dialog, with exactly this text. The read-only case must
        // not mention a full disk.
        QCOMPARE(driver.seen, QStringList{"Message | " + message});
        QCOMPARE(fileLines(path), before);
        // The volume has to take writes again before the filler can be deleted, so the order
        // matters. Lifting read-only does no harm in the row that did not set it.
        QVERIFY(volume.setReadOnly(false));
        QFile::remove(volume.folder() + "/.filler");
        w->UnloadMethod();
    }

    // What a save killed in its last instant left beside the file (the writer's temporary, a
    // whole copy, hidden and marked as the program's own) goes at the next save of that file;
    // other files' temporaries and files a person made beside it stay.
    void saveRemovesItsOwnLeftoverTemporaries()
    {
        MainWindow *w = MainWindow::shared();
        const QString path = pupilsFolder() + "/Ann.qvp";
        writePupil(path, samplePupil(passwordLine("pw")));
        Module1::PupilFile = path;
        w->LoadThePupil();
        // The pattern is a dot, the pupil's file name, ".qvsave-" and six characters. Both names
        // fit it for Ann.qvp.
        const QStringList own{".Ann.qvp.qvsave-kQzTrw", ".Ann.qvp.qvsave-ABCde9"};
        // Near misses, each off in one respect or more: another pupil's file, a longer name that
        // merely ends in Ann.qvp, five characters instead of six, and names without the leading
        // dot and the mark, which a person could have given.
        const QStringList others{".Ben.qvp.qvsave-kQzTrw", ".xAnn.qvp.qvsave-kQzTrw", ".Ann.qvp.qvsave-kQzTr",
                                 "Ann.qvp.kQzTrw", "Ann.qvp.ABCdeF", "Ann.qvp.OLDONE", "Ann.qvp.myCopy",
                                 "Ann.qvp.lock"};
        for (const QString &name : own + others)
            writePupil(pupilsFolder() + "/" + name, samplePupil(passwordLine("pw")));
        PupilRecords::bookDrill("Spring", "10", "90", "14 Dec 2026", "09:00");
        ModalDriver driver;
        w->SaveThePupil();
        QCOMPARE(driver.seen, QStringList());
        for (const QString &name : own)
            QVERIFY2(!QFile::exists(pupilsFolder() + "/" + name), qPrintable(name));
        for (const QString &name : others)
            QVERIFY2(QFile::exists(pupilsFolder() + "/" + name), qPrintable(name));
        QCOMPARE(fileLines(path).at(60), QString("Spring\\10\\90\\14 Dec 2026\\09:00"));
    }

    // Another program holding the lock is saving this pupil: the save waits (the window's events
    // run meanwhile) and then reads the file as that program left it, so both drills stay.
    void saveWaitsForAnotherProgramsSave()
    {
        MainWindow *w = MainWindow::shared();
        const QString path = pupilsFolder() + "/Ann.qvp";
        const QString lock = pupilsFolder() + "/.Ann.qvp.lock";
        writePupil(path, samplePupil(passwordLine("pw")));
        Module1::PupilFile = path;
        w->LoadThePupil();
        PupilRecords::bookDrill("Spring", "10", "90", "14 Dec 2026", "09:00");

        // The other program: it read the file, holds the lock, writes its drill and lets go.
        writePupil(lock, {"otherhost 4242 0123456789abcdef"});
        PupilData theirs;
        // Read now, before the save, as the other program would have done: its copy knows nothing
        // of the 09:00 drill booked here.
        QCOMPARE(readFile(path, theirs), ReadResult::Ok);
        theirs.history << HistoryRow{"Spring", "10", "70", "14 Dec 2026", "09:01"};
        bool otherDone = false;
        // Fires while SaveThePupil is waiting, which works only if the wait keeps handling events.
        // The file is written before the lock goes, so whoever gets the lock next reads the
        // finished file.
        QTimer::singleShot(600, [&] {
            QVERIFY(writeFile(path, theirs));
            QVERIFY(QFile::remove(lock));
            otherDone = true;
        });
        ModalDriver driver;
        w->SaveThePupil();
        // If the save had gone ahead without waiting, it would have returned before the 600 ms
        // were up and this would still be false.
        QVERIFY(otherDone);
        QCOMPARE(driver.seen, QStringList());
        PupilData saved;
        QCOMPARE(readFile(path, saved), ReadResult::Ok);
        // The sample's 08:00 drill, theirs and ours. Ours comes last although its time is the
        // earlier one: the save adds its rows after those it finds on disk and does not sort them.
        QCOMPARE(saved.history.size(), 3);
        QCOMPARE(saved.history.at(1).time, QString("09:01"));
        QCOMPARE(saved.history.at(2).time, QString("09:00"));
        QVERIFY(!QFile::exists(lock));
    }

    // Mastery is decided letter for letter: a file holding "March" and "march" keeps both when a
    // save adds a newly mastered word.
    void saveKeepsMasteredCaseTwins()
    {
        MainWindow *w = MainWindow::shared();
        const QString path = pupilsFolder() + "/Ann.qvp";
        QStringList lines = samplePupil(passwordLine("pw"));
        // From 65 lines to 64, then two words make 66. The mastered words thus start at index 64,
        // which is what lines.size() - 2 gives in the last check.
        lines.removeLast(); // "cat"
        lines << "March" << "march";
        writePupil(path, lines);
        Module1::PupilFile = path;
        w->LoadThePupil();
        QCOMPARE(Module1::MasteredWords, (QStringList{"March", "march"}));
        // A new word makes the save merge the list instead of finding it unchanged. Compared
        // without regard to case, "march" would be dropped as a repeat of "March" in that merge.
        Module1::MasteredWords << "May";
        ModalDriver driver;
        w->SaveThePupil();
        QCOMPARE(driver.seen, QStringList());
        QCOMPARE(fileLines(path).mid(lines.size() - 2), (QStringList{"March", "march", "May"}));
    }

    void failedSaveInALockedFolder()
    {
        MainWindow *w = MainWindow::shared();
        const QString folder = pupilsFolder() + "/Red";
        writePupil(folder + "/Ann.qvp", {"Quorvel 3.5 Pupil File Format2|", "old contents"});
        // Read and enter but no write: the file can be read and the folder listed, while no
        // temporary or lock can be created in it.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        Module1::PupilFolSel = folder;
        Module1::PupilFile = folder + "/Ann.qvp";
        w->LoadPupilLabel->setText("Ann");
        ModalDriver driver;
        driver.thenOk();
        w->SaveThePupil();
        // Put back before any check, because init() must be able to delete this folder before the
        // next test.
        QFile::setPermissions(folder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Some users, root among them, may write in spite of the permissions. The save then
        // succeeds without a message and there is nothing to test.
        if (driver.seen.isEmpty())
            QSKIP("running as a user who may write into a read-only folder");
        QVERIFY(driver.seen[0].contains("Make sure the folder \"Red\" is not locked."));
        QCOMPARE(fileLines(folder + "/Ann.qvp"), (QStringList{"Quorvel 3.5 Pupil File Format2|", "old contents"}));
    }

    // ---- The password check ----

    void passwordCheck_data()
    {
        QTest::addColumn<bool>("required");
        QTest::addColumn<QString>("stored"); // line 5 as stored
        QTest::addColumn<QString>("typed");  // "cancel" presses Cancel
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("message"); // shown after the prompt, or ""
        QTest::newRow("not required") << false << passwordLine("Tiger7") << "" << true << "";
        QTest::newRow("right password") << true << passwordLine("Tiger7") << "Tiger7" << true << "";
        QTest::newRow("letter case ignored") << true << passwordLine("Tiger7") << "tIGER7" << true << "";
        QTest::newRow("plain stored password") << true << "Tiger7"
                                               << "tiger7" << true << "";
        QTest::newRow("teacher password") << true << passwordLine("Tiger7") << "owl42" << true << "";
        QTest::newRow("wrong password") << true << passwordLine("Tiger7") << "Tiger8" << false
                                        << "Sorry, that's not the correct password.";
        QTest::newRow("cancel") << true << passwordLine("Tiger7") << "cancel" << false << "";
        // Cancel leaves the text "no entry made" as the entry. This pupil's password is that same
        // text, so a check that merely compared the entry would let a cancelled prompt through.
        QTest::newRow("cancel whatever the password is") << true << "no entry made"
                                                         << "cancel" << false << "";
        // The other way round: typing the marker is an ordinary wrong password and gets the
        // message, while a real cancel stays silent.
        QTest::newRow("marker typed as a password") << true << passwordLine("Tiger7") << "no entry made"
                                                    << false << "Sorry, that's not the correct password.";
        // A stored line that cannot be read matches nothing the pupil types. The teacher's
        // password still opens the file, as the next row shows, so the pupil is not shut out for
        // good.
        QTest::newRow("undecipherable: pupil cannot")
            << true << "EncryptedB:Z2FyYmFnZQ=="
            << "xx" << false << "Sorry, that's not the correct password.";
        QTest::newRow("undecipherable: teacher can") << true << "EncryptedB:Z2FyYmFnZQ=="
                                                     << "Owl42" << true << "";
        QTest::newRow("no password line") << true << ""
                                          << "Owl42" << true << "";
    }
    void passwordCheck()
    {
        QFETCH(bool, required);
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, message);
        MainWindow *w = MainWindow::shared();
        Module1::RequirePupilPasswords = required;
        QStringList lines = samplePupil(stored);
        // Four lines are kept, 0 to 3, so the file stops just before the password line at index 4.
        if (stored.isEmpty())
            lines = lines.mid(0, 4); // the file ends before its password line
        writePupil(pupilsFolder() + "/Blue/Tom.qvp", lines);
        QDir().mkpath(pupilsFolder() + "/Blue/Tom"); // a folder beside the file changes nothing

        ModalDriver driver;
        if (required) {
            driver.then([typed](QDialog *d) {
                auto *prompt = qobject_cast<PasswordModal *>(d);
                QVERIFY(prompt);
                if (typed == "cancel") {
                    prompt->CancelButton_Action();
                } else {
                    prompt->PasswordField->setText(typed);
                    prompt->OKButton_Action();
                }
            });
        }
        // Queued after the prompt's answer, since the refusal appears once the prompt has closed.
        if (!message.isEmpty())
            driver.thenOk();
        QCOMPARE(w->PasswordCheck(pupilsFolder() + "/Blue/Tom"), accepted);
        QTest::qWait(20);
        // One dialog for the prompt when passwords are required, one more for a refusal. A row
        // that expects neither must see none at all.
        QCOMPARE(driver.seen.size(), int(required) + int(!message.isEmpty()));
        if (required)
            QVERIFY2(driver.seen[0].startsWith("Please Enter Password For Tom"), qPrintable(driver.seen[0]));
        if (!message.isEmpty())
            QVERIFY2(driver.seen.last().contains(message), qPrintable(driver.seen.last()));
        // Set by a check that found the default password, which no row here stores; left set, it
        // would make the next load take TempPassword as the password.
        QVERIFY(!w->jcp);
    }

    // The teacher password opens a pupil whatever form its preferences line was read in.
    void teacherPasswordFromEveryLineForm_data()
    {
        QTest::addColumn<QString>("line"); // line 8 of the preferences file
        QTest::addColumn<QString>("typed");
        // In the rows here the typed text differs from the teacher's password in letter case or in
        // the stored form, so the line has to be recognised first and the comparison made without
        // regard to case.
        QTest::newRow("hash") << TestEnv::teacherPassword("Heron42").line() << "hERON42";
        QTest::newRow("scrambled by an earlier version")
            << "EncryptedB:TWsWEMAauiFvwBhHZMjRL69VpEh70aT28MSiWEkRAOBDGVYMKMDP1JsEI1Rql5Q="
            << "BADGER3";
        QTest::newRow("plain") << "Kestrel9"
                               << "kestrel9";
    }
    void teacherPasswordFromEveryLineForm()
    {
        QFETCH(QString, line);
        QFETCH(QString, typed);
        // Replaces the password init() set, so "Owl42" does not count in this test.
        Module1::TeacherPassword.setLine(line);
        MainWindow *w = MainWindow::shared();
        Module1::RequirePupilPasswords = true;
        writePupil(pupilsFolder() + "/Blue/Tom.qvp", samplePupil(passwordLine("Tiger7")));
        ModalDriver driver;
        driver.then([typed](QDialog *d) {
            auto *prompt = qobject_cast<PasswordModal *>(d);
            QVERIFY(prompt);
            prompt->PasswordField->setText(typed);
            prompt->OKButton_Action();
        });
        QVERIFY(w->PasswordCheck(pupilsFolder() + "/Blue/Tom"));
        // Checked, the teacher password is not kept.
        QCOMPARE(Module1::PasswordEntry, QString());
        QTest::qWait(20);
        QCOMPARE(driver.seen.size(), 1);
    }

    void passwordCheckRefusesOtherFiles_data()
    {
        QTest::addColumn<QByteArray>("contents");
        // This one has a bar and looks like one of the program's own headers, but for another kind
        // of file.
        QTest::newRow("not a pupil file") << QByteArray("Quorvel 3.5 Test File|x\r");
        // The bar may be missing, as passwordCheckHeaderForms shows, but then the line has to end
        // there. Text straight after the magic makes it a different header.
        QTest::newRow("magic without bar but more text")
            << QByteArray("Quorvel 3.5 Pupil File Format2 and more\r");
    }
    void passwordCheckRefusesOtherFiles()
    {
        QFETCH(QByteArray, contents);
        QVERIFY(TextFile::writeAll(pupilsFolder() + "/Tom.qvp", contents));
        ModalDriver driver;
        driver.thenOk();
        QVERIFY(!MainWindow::shared()->PasswordCheck(pupilsFolder() + "/Tom"));
        QCOMPARE(driver.seen.size(), 1);
        QVERIFY2(driver.seen[0].contains(LeftAlone.arg("Tom.qvp")), qPrintable(driver.seen[0]));
    }

    // ---- What a file in a pupil's place holds (the one table of every reader and writer) ----

    // The log-on (the password check, then the load) of each file: a pupil's is loaded, an empty
    // one as a pupil whose record was lost, which her next save writes whole; someone's own file
    // is named and left byte for byte, and no pupil is loaded.
    void logOnByWhatTheFileHolds_data() { PupilFileKinds::addRows("Tiger7"); }
    void logOnByWhatTheFileHolds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, pupil);
        QFETCH(bool, empty);
        MainWindow *w = MainWindow::shared();
        const QString folder = pupilsFolder() + "/Blue";
        const QString path = folder + "/Tom.qvp";
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(TextFile::writeAll(path, bytes));
        Module1::PupilFolSel = folder;
        ModalDriver driver;
        if (!pupil)
            driver.thenOk();
        const bool accepted = w->PasswordCheck(folder + "/Tom");
        // Passwords are not required here, so the check answers just one question: whether this is
        // a pupil's file at all.
        QCOMPARE(accepted, pupil);
        if (accepted) {
            Module1::PupilFile = folder + "/Tom";
            w->LoadThePupil();
        }
        QTest::qWait(20);
        if (!pupil) {
            QCOMPARE(driver.seen.size(), 1);
            QVERIFY2(driver.seen[0].contains(LeftAlone.arg("Tom.qvp")), qPrintable(driver.seen[0]));
            QCOMPARE(w->LoadPupilLabel->text(), QString());
            QCOMPARE(fileBytes(path), bytes);
            return;
        }
        // An empty file is loaded without a word: the list has to be empty for it as for a sound
        // one.
        QCOMPARE(driver.seen, QStringList());
        QCOMPARE(w->LoadPupilLabel->text(), QString("Tom"));
        QCOMPARE(Module1::History(1, 1), empty ? QString() : QString("Spring"));
        QCOMPARE(Module1::PupilPassword, empty ? QString() : QString("Tiger7"));
        PupilRecords::bookDrill("Autumn", "10", "70", "2 Dec 2026", "10:00");
        w->SaveThePupil();
        QCOMPARE(driver.seen, QStringList());
        PupilData saved;
        QCOMPARE(readFile(path, saved), ReadResult::Ok);
        // The pupil files in the table carry the pronunciation "Annie", except the one whose
        // header ends without a bar and so has no place for it. That one, like the empty file, is
        // written back with the bar and nothing after it.
        QCOMPARE(fileLines(path).value(0),
                 Magic + u'|' + (empty || bytes.contains("Format2\r") ? "" : "Annie"));
        // One history row from the file plus the drill booked here; an empty file has just the
        // booked one.
        QCOMPARE(saved.history.size(), empty ? 1 : 2);
        QCOMPARE(saved.history.last().test, QString("Autumn"));
        QCOMPARE(saved.password, empty ? QString() : QString("Tiger7"));
    }

    // The password an empty file's record lost opens nothing: only the teacher's opens it.
    void emptyPupilFileOpensWithTheTeacherPasswordOnly_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("teacher password") << "Owl42" << true;
        QTest::newRow("anything else") << "Tiger7" << false;
    }
    void emptyPupilFileOpensWithTheTeacherPasswordOnly()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        Module1::RequirePupilPasswords = true;
        // No password can be read from an empty file. An empty stored password must not be taken
        // as one that matches.
        QVERIFY(TextFile::writeAll(pupilsFolder() + "/Tom.qvp", QByteArray()));
        ModalDriver driver;
        driver.then([typed](QDialog *d) {
            auto *prompt = qobject_cast<PasswordModal *>(d);
            QVERIFY(prompt);
            prompt->PasswordField->setText(typed);
            prompt->OKButton_Action();
        });
        if (!accepted)
            driver.thenOk();
        QCOMPARE(MainWindow::shared()->PasswordCheck(pupilsFolder() + "/Tom"), accepted);
        QTest::qWait(20);
        // The prompt alone when the teacher's password is typed, prompt and refusal otherwise.
        QCOMPARE(driver.seen.size(), accepted ? 1 : 2);
        QVERIFY2(driver.seen[0].startsWith("Please Enter Password For Tom"), qPrintable(driver.seen[0]));
        if (!accepted)
            QVERIFY(driver.seen[1].contains("Sorry, that's not the correct password."));
    }

    // The main window's save onto each file put in the loaded pupil's place: a pupil's (an empty
    // one too) gets her record, merged; someone's own is left byte for byte and named.
    void saveByWhatTheFileHolds_data() { PupilFileKinds::addRows("Tiger7"); }
    void saveByWhatTheFileHolds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, pupil);
        MainWindow *w = MainWindow::shared();
        const QString folder = pupilsFolder() + "/Blue";
        const QString path = folder + "/Ann.qvp";
        writePupil(path, samplePupil(passwordLine("pw")));
        Module1::PupilFolSel = folder;
        Module1::PupilFile = path;
        w->LoadThePupil();
        QCOMPARE(w->LoadPupilLabel->text(), QString("Ann"));
        // Swapped in after Ann has been loaded, so the save meets a file different from the one it
        // read at log-on and has to judge it afresh.
        QVERIFY(TextFile::writeAll(path, bytes));
        PupilRecords::bookDrill("Autumn", "10", "70", "2 Dec 2026", "10:00");
        ModalDriver driver;
        if (!pupil)
            driver.thenOk();
        w->SaveThePupil();
        QTRY_COMPARE(driver.seen.size(), pupil ? 0 : 1);
        if (!pupil) {
            QVERIFY2(driver.seen[0].contains("Sorry. The file \"Ann\" couldn't be saved. " +
                                             LeftAlone.arg("Ann.qvp")),
                     qPrintable(driver.seen[0]));
            QCOMPARE(fileBytes(path), bytes);
            return;
        }
        PupilData saved;
        QCOMPARE(readFile(path, saved), ReadResult::Ok);
        QVERIFY(fileLines(path).value(0).startsWith(Magic + u'|'));
        QCOMPARE(saved.history.last().test, QString("Autumn"));
        // Nothing changed the password here: a pupil's file keeps its own, an empty one gets hers.
        QCOMPARE(saved.password, bytes.isEmpty() ? QString("pw") : QString("Tiger7"));
    }

    // Account mode's history file is read and written by the same rule: someone's own file in its
    // place is named at the load and at the save, and left byte for byte.
    void accountHistoryByWhatTheFileHolds_data() { PupilFileKinds::addRows("Tiger7"); }
    void accountHistoryByWhatTheFileHolds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, pupil);
        QFETCH(bool, empty);
        MainWindow *w = MainWindow::shared();
        Module1::IndividualAccountMode = true;
        // init() resets the mode flag but not the New Pupil button, which a load in account mode
        // disables. The guard restores both on each way out, including the early return below.
        const auto back = qScopeGuard([w] {
            Module1::IndividualAccountMode = false;
            w->NewPupilButton->setEnabled(true);
            w->LoadPupilLabel->clear(); // nothing more to save
        });
        const QString history = Module1::QVPrefsFolder() + "/Quorvel History";
        QVERIFY(TextFile::writeAll(history, bytes));
        w->LoadPupilLabel->setText("alice");
        Module1::PupilFile = history;
        ModalDriver driver;
        // Two answers: one for the load and one for the save. The account's name stays in the
        // label after the refused load, so the save is still tried and must refuse as well.
        if (!pupil) {
            driver.thenOk();
            driver.thenOk();
        }
        w->LoadThePupil();
        QTest::qWait(20);
        // For someone's own file the history stays empty, the same as for an empty one.
        QCOMPARE(Module1::History(1, 1), pupil && !empty ? QString("Spring") : QString());
        PupilRecords::bookDrill("Autumn", "10", "70", "2 Dec 2026", "10:00");
        w->SaveThePupil();
        QTRY_COMPARE(driver.seen.size(), pupil ? 0 : 2);
        if (!pupil) {
            QVERIFY2(driver.seen[0].contains(LeftAlone.arg("Quorvel History")), qPrintable(driver.seen[0]));
            QVERIFY2(driver.seen[1].contains(LeftAlone.arg("Quorvel History")), qPrintable(driver.seen[1]));
            // Compared after both steps, so neither the load nor the save may have touched the
            // file.
            QCOMPARE(fileBytes(history), bytes);
            return;
        }
        PupilData saved;
        QCOMPARE(readFile(history, saved), ReadResult::Ok);
        QCOMPARE(saved.history.size(), empty ? 1 : 2);
        QCOMPARE(saved.history.last().test, QString("Autumn"));
    }

    // A pupil file grown past what any reader takes (600 MB, the header first) is left as it is,
    // and the message says why, not that the folder may be locked.
    void oversizedPupilFileIsNamedAsSuch()
    {
        MainWindow *w = MainWindow::shared();
        const QString folder = pupilsFolder() + "/Blue";
        const QString path = folder + "/Ann.qvp";
        writePupil(path, samplePupil(passwordLine("pw")));
        Module1::PupilFolSel = folder;
        Module1::PupilFile = path;
        w->LoadThePupil();
        QCOMPARE(w->LoadPupilLabel->text(), QString("Ann"));
        const qint64 size = qint64(600) * 1000 * 1000;
        {
            QFile file(path); // sparse: the disk holds only its first block
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Growing the file leaves its valid beginning in place, so it still looks like Ann's
            // file from the header and differs in size alone.
            QVERIFY(file.resize(size));
        }
        PupilRecords::bookDrill("Autumn", "10", "70", "2 Dec 2026", "10:00");
        ModalDriver driver;
        driver.thenOk();
        w->SaveThePupil();
        QTRY_COMPARE(driver.seen.size(), 1);
        QCOMPARE(driver.seen[0],
                 QString("Message | Sorry. The file \"Ann\" couldn't be saved: it is too large to "
                         "read (more than 8 MiB), so it was left as it is."));
        QCOMPARE(QFileInfo(path).size(), size);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The header with its bar is 31 characters. Size and beginning are enough here; reading
        // all 600,000,000 bytes back would be slow and costly in memory.
        QCOMPARE(file.read(31), QByteArray("Quorvel 3.5 Pupil File Format2|"));
        file.close();
        // Taken away at once instead of being left lying about until the next init().
        QFile::remove(path);
    }

    void passwordCheckHeaderForms()
    {
        QStringList lines = samplePupil("Tiger7");
        // The header is recognised in any letter case, and below without its bar when nothing
        // follows it.
        lines[0] = "QUORVEL 3.5 pupil file format2|";
        writePupil(pupilsFolder() + "/Tom.qvp", lines);
        QVERIFY(MainWindow::shared()->PasswordCheck(pupilsFolder() + "/Tom"));
        lines[0] = "Quorvel 3.5 Pupil File Format2";
        writePupil(pupilsFolder() + "/Tom.qvp", lines);
        QVERIFY(MainWindow::shared()->PasswordCheck(pupilsFolder() + "/Tom"));
        ModalDriver quiet;
        // A pupil who does not exist is refused without a dialog, unlike a file that exists but is
        // not a pupil's.
        QVERIFY(!MainWindow::shared()->PasswordCheck(pupilsFolder() + "/Nobody"));
        QTest::qWait(20);
        QVERIFY(quiet.seen.isEmpty());
    }

    // A stored default password makes the pupil choose one; the load takes it, once.
    void defaultPasswordAsksForANewOne_data()
    {
        QTest::addColumn<QString>("stored");
        // The default counts as such plain or sealed and in any letter case: "Lanterns",
        // "lanterns" and, in the cancel test, "LANTERNS".
        QTest::newRow("plain") << "Lanterns";
        QTest::newRow("scrambled, small letters") << passwordLine("lanterns");
    }
    void defaultPasswordAsksForANewOne()
    {
        QFETCH(QString, stored);
        MainWindow *w = MainWindow::shared();
        Module1::RequirePupilPasswords = true;
        Module1::Talkative = true;
        const QString path = pupilsFolder() + "/Tom.qvp";
        writePupil(path, samplePupil(stored));
        ModalDriver driver;
        // The first dialog is already the one for a new password. The pupil is not asked for the
        // default password beforehand, which is why a single dialog is expected.
        driver.then([](QDialog *d) {
            auto *dialog = qobject_cast<NewPassword *>(d);
            QVERIFY(dialog);
            dialog->NewPasswordField->setText("rocket");
            dialog->NewPasswordAgainField->setText("rocket");
            dialog->OKButton_Action();
        });
        QVERIFY(w->PasswordCheck(pupilsFolder() + "/Tom"));
        QCOMPARE(driver.seen.size(), 1);
        QVERIFY(driver.seen[0].startsWith("Enter New Password For Tom"));
        QCOMPARE(Module1::SayQueue, (QStringList{"", "Please enter a new password."}));
        // The hand-over between check and load: the flag says that TempPassword holds a newly
        // chosen password. The file itself is still unchanged at this point.
        QVERIFY(w->jcp);
        QCOMPARE(Module1::TempPassword, QString("rocket"));

        Module1::Talkative = false;
        Module1::PupilFile = pupilsFolder() + "/Tom";
        w->LoadThePupil();
        // Taken from TempPassword, not from the file, which still holds the default password until
        // the save below.
        QCOMPARE(Module1::PupilPassword, QString("rocket"));
        QVERIFY(!w->jcp); // used once
        w->SaveThePupil();
        QCOMPARE(passwordFromLine(fileLines(path)[4]), QString("rocket"));

        // The next load reads the file again.
        w->UnloadMethod();
        // With the flag cleared, TempPassword must be ignored. Were it still taken, the password
        // would now be "stale" instead of the "rocket" read from the file.
        Module1::TempPassword = "stale";
        Module1::PupilFile = path;
        w->LoadThePupil();
        QCOMPARE(Module1::PupilPassword, QString("rocket"));
    }

    void defaultPasswordCancelled()
    {
        MainWindow *w = MainWindow::shared();
        Module1::RequirePupilPasswords = true;
        writePupil(pupilsFolder() + "/Tom.qvp", samplePupil("LANTERNS"));
        ModalDriver driver;
        driver.then([](QDialog *d) { qobject_cast<NewPassword *>(d)->CancelButton_Action(); });
        QVERIFY(!w->PasswordCheck(pupilsFolder() + "/Tom"));
        QTest::qWait(20);
        QCOMPARE(driver.seen.size(), 1); // no message after a cancel
        // The flag is set even though the dialog was cancelled, so the caller has to go by the
        // check's result; the marker in PasswordEntry tells that nothing was entered.
        QVERIFY(w->jcp);
        QCOMPARE(Module1::PasswordEntry, QString("no entry made"));

        // A damaged file after a chosen password: the password is not kept for a later load.
        w->jcp = true;
        Module1::TempPassword = "rocket";
        QVERIFY(TextFile::writeAll(pupilsFolder() + "/Tom.qvp", "damaged"));
        Module1::PupilFile = pupilsFolder() + "/Tom.qvp";
        ModalDriver alert;
        alert.thenOk();
        w->LoadThePupil();
        QVERIFY(!w->jcp);
        writePupil(pupilsFolder() + "/Tom.qvp", samplePupil("Tiger7"));
        // PupilFile is not set again, so it must have survived the failed load. The password comes
        // from the file this time, not from the "rocket" still in TempPassword.
        w->LoadThePupil();
        QCOMPARE(Module1::PupilPassword, QString("Tiger7"));
    }

    // ---- Pupil commands ----

    void newPupil_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<bool>("noTestSelecting");
        QTest::newRow("in a class") << "Blue" << false;
        QTest::newRow("without a class") << "" << true;
    }
    void newPupil()
    {
        QFETCH(QString, className);
        QFETCH(bool, noTestSelecting);
        MainWindow *w = MainWindow::shared();
        Module1::Talkative = true;
        Module1::DTestSelecting = noTestSelecting;
        const QString folder = className.isEmpty() ? pupilsFolder() : pupilsFolder() + "/" + className;
        QDir().mkpath(folder);
        // What a previous pupil's drill left behind.
        PupilRecords::bookDrill("Old", "10", "50", "d", "t");
        PupilRecords::addTroubler("x", "y", "y", "", "");
        Module1::SpellAtmpt[1] = "old";
        Module1::LTPercent = 50;
        Module1::MasteredWords = QStringList{"old"};
        Module1::congrats = true;
        // A choice other than the default, so the check for index 0 below shows that the list was
        // really set back.
        w->NumberWords->setCurrentIndex(3);
        PupilCommands::showNewPupil = [&] {
            PupilCommands::newPupilChoice = {folder, className, ""};
            Module1::TempPassword = "Anna";
        };
        w->NewPupilMethod();

        const QString path = folder + "/Anna.qvp";
        QCOMPARE(Module1::PupilFile, path);
        QCOMPARE(w->LoadPupilLabel->text(), QString("Anna"));
        QCOMPARE(w->NumberWords->currentIndex(), 0);
        QCOMPARE(Module1::NumWrds, 10);
        QCOMPARE(w->LoadTestLabel->text(), QString());
        QVERIFY(!Module1::congrats);
        const QStringList lines = fileLines(path);
        // Nine lines of settings and fifty troublers make 59. Then come the end-of-history marker
        // and the percentage, then the mastered marker, with no rows between them: 62 in all.
        QCOMPARE(lines.size(), 59 + 2 + 1);
        QCOMPARE(lines[0], Magic + "|");
        QCOMPARE(lines[1], DefaultMastery);
        // Passwords are not required in this test, so nobody is asked and the file gets the
        // default, which a later password check would make the pupil replace.
        QCOMPARE(passwordFromLine(lines[4]), QString("Lanterns"));
        QCOMPARE(lines.mid(5, 4), (QStringList{"0/0", "0", "False", "None"}));
        // Fifty blank lines, not none: the troublers keep their fixed number of lines even when
        // there are no troublers.
        QCOMPARE(lines.mid(9, 50), QStringList(50));
        QCOMPARE(lines.mid(59), (QStringList{HistoryEndMarker, "0", MasteredMarker}));
        const QString hint =
            noTestSelecting
                ? "tell your teacher to assign you a test or turn test selection back on in the preferences"
                : "You may now choose a test.";
        QCOMPARE(Module1::SayQueue, (QStringList{"", "Welcome Anna", hint}));
    }

    // A name already used and a name that cannot be a file name are both refused, each with
    // its own message; nothing is written and the loaded pupil stays.
    void newPupilNameRefused_data()
    {
        const QString taken = "That name is already taken. Please choose a different name.";
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        // "anna" clashes with Anna.qvp because names are compared without regard to case, which
        // keeps the two apart on file systems that ignore it.
        QTest::newRow("taken, other letter case") << "anna" << taken;
        QTest::newRow("parent folder") << ".." << NameChecks::UnusableNameMessage;
        // Joined to the folder Blue, this would give a file in the folder above it. The listing of
        // the pupils folder further down would show it.
        QTest::newRow("climbs out") << "../Anna" << NameChecks::UnusableNameMessage;
        QTest::newRow("control character") << QString("An") + QChar(1) + "na" << NameChecks::UnusableNameMessage;
    }

    void newPupilNameRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        MainWindow *w = MainWindow::shared();
        const QString blue = pupilsFolder() + "/Blue";
        // Not a valid record on purpose: a name counts as taken because the file is there, and its
        // one line shows whether it was overwritten.
        writePupil(blue + "/Anna.qvp", {"Anna's own file"});
        // Ben is loaded, in the class Green.
        writePupil(pupilsFolder() + "/Green/Ben.qvp", samplePupil("pw", "None"));
        Module1::PupilFolSel = pupilsFolder() + "/Green";
        Module1::PupilFile = pupilsFolder() + "/Green/Ben.qvp";
        w->LoadThePupil();
        w->ClassLabel->setText("Green");
        PupilCommands::showNewPupil = [&] {
            // The dialog hands over folder, class and pronunciation before the name has been
            // judged. None of the three may reach the window or the globals if the name is
            // refused, as Ben is still the loaded pupil.
            PupilCommands::newPupilChoice = {blue, "Blue", "Ah-na"};
            Module1::TempPassword = name;
        };
        ModalDriver driver;
        driver.thenOk();
        w->NewPupilMethod();
        QCOMPARE(driver.seen.size(), 1);
        QVERIFY2(driver.seen[0].contains(message), qPrintable(driver.seen[0]));
        QCOMPARE(fileLines(blue + "/Anna.qvp"), QStringList{"Anna's own file"});
        QCOMPARE(QDir(blue).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Anna.qvp"});
        QCOMPARE(QDir(pupilsFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList{"Blue", "Green"}));
        QCOMPARE(w->LoadPupilLabel->text(), QString("Ben"));
        QCOMPARE(w->ClassLabel->text(), QString("Green"));
        QCOMPARE(Module1::NamePronounce, QString("Tommy"));
        QCOMPARE(Module1::PupilFolSel, pupilsFolder() + "/Green");
    }

    void newPupilWithPassword_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("chosen") << false;
        QTest::newRow("cancelled") << true;
    }
    void newPupilWithPassword()
    {
        QFETCH(bool, cancel);
        MainWindow *w = MainWindow::shared();
        Module1::RequirePupilPasswords = true;
        Module1::Talkative = true;
        writePupil(pupilsFolder() + "/Ben.qvp", samplePupil("pw", "None"));
        Module1::PupilFile = pupilsFolder() + "/Ben.qvp";
        w->LoadThePupil();
        // Loading Ben with speech on has queued his greeting. It is cleared so the queue checked
        // at the end holds what the new pupil adds.
        Module1::SayQueue = QStringList(1);
        PupilCommands::showNewPupil = [&] {
            PupilCommands::newPupilChoice = {pupilsFolder() + "/Blue", "Blue", "Ah-na"};
            QDir().mkpath(PupilCommands::newPupilChoice.folder);
            Module1::TempPassword = "Anna";
        };
        ModalDriver driver;
        // The act calls a save from inside the dialog, while NewPupilMethod is still waiting for
        // the answer. That works because this save opens no dialog of its own.
        driver.then([cancel, w](QDialog *d) {
            auto *dialog = qobject_cast<NewPassword *>(d);
            QVERIFY(dialog);
            // A save while the password is asked (the end of the session comes) writes Ben as he
            // is: none of the new pupil's choices are his yet.
            w->SaveThePupil();
            QCOMPARE(fileLines(pupilsFolder() + "/Ben.qvp")[0], Magic + "|Tommy");
            QCOMPARE(Module1::PupilFolSel, pupilsFolder());
            QCOMPARE(w->ClassLabel->text(), QString());
            const QStringList options = fileLines(QDir(Module1::QVPrefsFolder()).filePath(DataFolders::kUserOptionsName));
            QVERIFY2(!options.contains("Blue"), qPrintable(options.join('|')));
            if (cancel) {
                dialog->CancelButton_Action();
                return;
            }
            dialog->NewPasswordField->setText("Sunny");
            // Typed with another letter case on purpose: the two fields need not match letter for
            // letter, and the first one's spelling is what gets stored.
            dialog->NewPasswordAgainField->setText("sunny");
            dialog->OKButton_Action();
        });
        w->NewPupilMethod();
        QCOMPARE(driver.seen.size(), 1);
        QVERIFY(driver.seen[0].startsWith("Password for Anna"));
        // The request is spoken at once and appears in the engine's transcript; the welcome goes
        // through SayQueue instead.
        QCOMPARE(SpeechEngine::instance()->transcript(), QStringList{"please enter a password."});
        const QString path = pupilsFolder() + "/Blue/Anna.qvp";
        if (cancel) {
            // After a cancel, file, label, pronunciation, class, folder and queue must all be as
            // they were for Ben, so nothing may be changed before the password is settled.
            QVERIFY(!QFile::exists(path));
            QCOMPARE(w->LoadPupilLabel->text(), QString("Ben"));
            QCOMPARE(Module1::NamePronounce, QString("Tommy"));
            QCOMPARE(w->ClassLabel->text(), QString());
            QCOMPARE(Module1::PupilFolSel, pupilsFolder());
            QCOMPARE(Module1::SayQueue, QStringList(1));
            return;
        }
        QCOMPARE(passwordFromLine(fileLines(path)[4]), QString("Sunny"));
        QCOMPARE(fileLines(path)[0], Magic + "|Ah-na");
        QCOMPARE(Module1::SayQueue, (QStringList{"", "Welcome Ah-na", "You may now choose a test."}));
    }

    void newPupilSavedBeforeItsFolderIsKnown()
    {
        // The first save gives a pupil made without the extension its ".qvp", next to it.
        MainWindow *w = MainWindow::shared();
        QDir().mkpath(pupilsFolder() + "/Blue");
        // With no folder selected, the full path in PupilFile has to be enough to tell where the
        // file belongs.
        Module1::PupilFolSel.clear();
        Module1::PupilFile = pupilsFolder() + "/Blue/Cara";
        w->LoadPupilLabel->setText("Cara");
        w->SaveThePupil();
        QCOMPARE(Module1::PupilFile, pupilsFolder() + "/Blue/Cara.qvp");
        QVERIFY(QFile::exists(Module1::PupilFile));
    }

    void newPupilDoesNothingDuringADrill()
    {
        bool asked = false;
        PupilCommands::showNewPupil = [&] { asked = true; };
        // This flag is what holds the command back. The callback merely records whether it was
        // reached.
        Module1::test = true;
        MainWindow::shared()->NewPupilMethod();
        Module1::test = false;
        QVERIFY(!asked);
    }

    void newPupilCancelled()
    {
        // A dialog that is cancelled sets neither the choice nor a name. init() does not clear
        // TempPassword, so a name left there by an earlier test must not be taken for an answer.
        PupilCommands::showNewPupil = [] {};
        MainWindow::shared()->NewPupilMethod();
        QCOMPARE(MainWindow::shared()->LoadPupilLabel->text(), QString());
        QCOMPARE(QDir(pupilsFolder()).entryList(QDir::Files), QStringList());
    }


    // The pupil's file changed on disk while the pupil was logged on here (the class editor at
    // another computer, a drill there): Logoff keeps that change and adds only what changed here.
    void logoffKeepsWhatChangedOnDisk_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QStringList>("onDisk"); // empty: the file was removed
        QTest::addColumn<QStringList>("expected");
        const QString cat = QString("kat") + S17 + "cat/kitten" + S17 + "A cat sat.";
        const QString dog = QString("dgo") + S17 + "dog" + S17;
        const QString check = QString(QChar(0x221A));
        const QString mastery = "Do a drill and I'll tell you what you need to do in order to achieve mastery on that test.";
        // Writes out a complete file from the parts the rows vary, filling the troublers up to
        // fifty lines. Used for the file found on disk and for the one expected, so a row shows
        // just the differences.
        auto file = [&](const QString &password, const QString &hang, const QString &words, const QString &test,
                        const QStringList &troublers, const QStringList &rest) {
            QStringList lines{"Quorvel 3.5 Pupil File Format2|Tommy", mastery, "3", "10", password, hang, words, "True", test};
            for (int i = 0; i < 50; ++i)
                lines << troublers.value(i);
            return lines + rest;
        };
        const QStringList drilledHere = {"Spring\\10\\80\\13 Dec 2026\\08:00", "EndHistoryStartLastTest", "80",
                                         "cat\\" + check + "\\\\A cat sat.", "StartMastered", "cat"};
        // Password, words per drill and test come from disk, since none of them was changed here.
        // The Hangman score differs: three games were won here, and 4 becomes 7.
        QTest::newRow("class editor elsewhere: password, words per drill, test")
            << "class editor"
            << file("Zebra9", "4/2", "1", "Spring", {cat}, drilledHere)
            << file("Zebra9", "7/2", "1", "Spring", {cat}, drilledHere);
        const QStringList drilledThere = {"Spring\\10\\80\\13 Dec 2026\\08:00", "Spring\\15\\60\\14 Dec 2026\\09:30",
                                          "EndHistoryStartLastTest", "60", "dgo\\X" + QString(17, ' ') + "dog\\X\\",
                                          "StartMastered", "cat"};
        // Counts are added, not replaced: 4 wins at log-on and 7 now make 3 won here, and with 5
        // on disk the result is 8. The losses stay at the 3 on disk, as none were added here. The
        // last drill and the troublers are those of the other computer.
        QTest::newRow("a drill at another computer")
            << "drill" << file("pw", "5/3", "2", "Animals:Spring", {dog, cat}, drilledThere)
            << file("pw", "8/3", "2", "Animals:Spring", {dog, cat}, drilledThere);
        // With nothing on disk there is nothing to add to, so the values in memory are written as
        // they are, 7 wins included.
        QTest::newRow("the file removed: written from what is held here")
            << "removed" << QStringList() << file("pw", "7/2", "2", "Animals:Spring", {cat}, drilledHere);
    }
    void logoffKeepsWhatChangedOnDisk()
    {
        QFETCH(QStringList, onDisk);
        QFETCH(QStringList, expected);
        MainWindow *w = MainWindow::shared();
        const QString path = pupilsFolder() + "/Blue/Tom.qvp";
        writePupil(path, samplePupil("pw"));
        Module1::PupilFolSel = pupilsFolder() + "/Blue";
        Module1::PupilFile = path;
        w->LoadThePupil();
        QCOMPARE(w->LoadPupilLabel->text(), QString("Tom"));
        QCOMPARE(w->NumberWords->currentIndex(), 2);
        Module1::HangManWins = 7; // three games won here since the log-on

        if (onDisk.isEmpty())
            QVERIFY(QFile::remove(path));
        else
            writePupil(path, onDisk);
        ModalDriver driver;
        // Logoff through the button, which saves before it unloads.
        w->LogoffButton->click();
        QTest::qWait(20);
        QCOMPARE(driver.seen, QStringList());
        QCOMPARE(w->LoadPupilLabel->text(), QString());

        // Split from the raw bytes, so the line ends are tested too: the file has to end with a
        // carriage return, which leaves one empty piece to take off.
        QStringList written = QString::fromUtf8(fileBytes(path)).split('\r');
        QCOMPARE(written.takeLast(), QString());
        // The password was stored plain in these files and comes back sealed. It is therefore
        // compared by what it reads as, then put into the list in plain form for the comparison of
        // all lines.
        QVERIFY2(written.value(4).startsWith("EncryptedB:"), qPrintable(written.value(4)));
        QCOMPARE(passwordFromLine(written.value(4)), expected.value(4));
        written[4] = expected.value(4);
        QCOMPARE(written, expected);
    }

    void logoff_data()
    {
        QTest::addColumn<QString>("pronunciation");
        QTest::addColumn<bool>("chooser");
        QTest::addColumn<QString>("farewell");
        QTest::addColumn<bool>("button"); // the Logoff button, else the menu item
        // The farewell uses the pronunciation when there is one and the label's name otherwise.
        // The chooser comes up afterwards if SelClassLaunch is set, by button and menu item alike.
        QTest::newRow("pronounced, chooser after") << "Tommy" << true << "See you next time Tommy." << false;
        QTest::newRow("label, no chooser") << "" << false << "See you next time Tom." << false;
        QTest::newRow("button, pronounced, chooser after")
            << "Tommy" << true << "See you next time Tommy." << true;
        QTest::newRow("button, pronounced, no chooser") << "Tom-ee" << false << "See you next time Tom-ee." << true;
        QTest::newRow("button, label") << "" << false << "See you next time Tom." << true;
    }
    void logoff()
    {
        QFETCH(QString, pronunciation);
        QFETCH(bool, chooser);
        QFETCH(QString, farewell);
        QFETCH(bool, button);
        MainWindow *w = MainWindow::shared();
        Module1::Talkative = true;
        Module1::SelClassLaunch = chooser;
        QStringList lines = samplePupil("pw");
        lines[0] = Magic + "|" + pronunciation;
        const QString path = pupilsFolder() + "/Blue/Tom.qvp";
        writePupil(path, lines);
        Module1::PupilFolSel = pupilsFolder() + "/Blue";
        Module1::PupilFile = path;
        w->LoadThePupil();
        w->ClassLabel->setText("Blue");
        Module1::HangManWins = 7; // changed since the load: the logoff saves it
        Module1::congrats = true;
        ModalDriver driver;
        int selector = 0;
        if (chooser)
            driver.then([&selector](QDialog *d) {
                // Read while the dialog is open, as that is when the value matters; checked
                // further down, where a failure ends the test itself.
                selector = Module1::Selector;
                d->reject();
            });

        if (button) {
            QVERIFY(w->LogoffButton->isEnabled());
            w->LogoffButton->click();
        } else {
            w->_Unload_Action();
        }
        QTest::qWait(20);
        // The farewell is spoken directly. The greeting that the load had queued is gone by then,
        // as the queue is back to its blank first slot.
        QCOMPARE(SpeechEngine::instance()->transcript(), QStringList{farewell});
        QCOMPARE(ubound(Module1::SayQueue), 0);
        QCOMPARE(fileLines(path)[5], QString("7/2"));
        QCOMPARE(w->LoadPupilLabel->text(), QString());
        QCOMPARE(w->ClassLabel->text(), QString());
        QCOMPARE(w->LoadTestLabel->text(), QString());
        QCOMPARE(Module1::PupilFile, QString());
        QCOMPARE(Module1::TestFile, QString());
        QCOMPARE(Module1::PupilFolSel, pupilsFolder());
        QVERIFY(!w->LogoffButton->isEnabled());
        QVERIFY(!w->ShowResultsButton->isEnabled());
        // Entries 1 to 50 are used and 0 is spare, which makes 51. The arrays are emptied but keep
        // their size, because code that writes to an entry relies on its being there.
        QCOMPARE(Module1::TEntireLine, QStringList(51));
        QCOMPARE(Module1::SpellAtmpt, QStringList(51));
        QCOMPARE(Module1::History(1, 1), QString());
        QCOMPARE(Module1::History.ubound(2), 200);
        QCOMPARE(Module1::HangManWins, 0);
        QCOMPARE(Module1::NamePronounce, QString());
        QVERIFY(!Module1::congrats);
        // Nothing shows them while nobody is logged on. The load that follows has to replace them,
        // which pupilWithoutATest covers.
        QCOMPARE(Module1::MasteredWords, QStringList{"cat"}); // left until the next load
        QCOMPARE(driver.seen.size(), int(chooser));
        if (chooser) {
            QVERIFY2(driver.seen[0].contains("Choose a Class and a Pupil"), qPrintable(driver.seen[0]));
            QCOMPARE(selector, 1);
        }
    }

    void chooserCommands()
    {
        MainWindow *w = MainWindow::shared();
        ModalDriver driver;
        QList<int> selectors;
        for (int i = 0; i < 2; ++i)
            driver.then([&selectors](QDialog *d) {
                // The same chooser dialog serves both commands, and this number tells it which
                // list to offer: 2 for units and tests, 1 for classes and pupils.
                selectors << Module1::Selector;
                d->reject();
            });
        w->_TestChoose_Action();
        w->_PupilChoose_Action();
        QCOMPARE(driver.seen.size(), 2);
        QVERIFY(driver.seen[0].contains("Choose a Unit and a Test"));
        QVERIFY(driver.seen[1].contains("Choose a Class and a Pupil"));
        QCOMPARE(selectors, (QList<int>{2, 1}));
    }

    void changePassword_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("changed") << false;
        QTest::newRow("cancelled") << true;
    }
    void changePassword()
    {
        QFETCH(bool, cancel);
        MainWindow *w = MainWindow::shared();
        const QString path = pupilsFolder() + "/Tom.qvp";
        writePupil(path, samplePupil(passwordLine("Tiger7")));
        Module1::PupilFile = path;
        w->LoadThePupil();
        ModalDriver driver;
        driver.then([cancel](QDialog *d) {
            auto *dialog = qobject_cast<PasswordChangeModal *>(d);
            QVERIFY(dialog);
            if (cancel) {
                dialog->CancelButton_Action();
                return;
            }
            // The old password is accepted in another letter case, as it is at log-on.
            dialog->OldPasswordField->setText("tiger7");
            dialog->NewPasswordField->setText("Zebra9");
            dialog->NewPasswordAgainField->setText("Zebra9");
            dialog->OKButton_Action();
        });
        w->_ChangePupilPasswordMenu_Action();
        QCOMPARE(driver.seen.size(), 1);
        QVERIFY(driver.seen[0].startsWith("Change Password for Tom"));
        const QString expected = cancel ? "Tiger7" : "Zebra9";
        QCOMPARE(Module1::PupilPassword, expected);
        // The dialog changes the password in memory alone. If the pupil were lost before a save,
        // the old password would still be the one that opens the file.
        QCOMPARE(passwordFromLine(fileLines(path)[4]), QString("Tiger7")); // nothing saved yet
        w->SaveThePupil();
        QCOMPARE(passwordFromLine(fileLines(path)[4]), expected);
    }

    // A password line that does not read here goes back to the file as it was, unless the
    // password is changed; a save never seals an empty password in its place.
    void unreadPasswordLineIsKept_data()
    {
        QTest::addColumn<QString>("stored");   // line 5 as stored
        QTest::addColumn<QString>("change");   // "" no change, "cancel", or the new password
        QTest::addColumn<QString>("password"); // what line 5 reads as after the save
        // Tells the two outcomes apart: a kept line must come back byte for byte, while one that
        // was changed or could be read is sealed again and differs as text.
        QTest::addColumn<bool>("kept");        // line 5 written back byte for byte
        const QString notOurs = "EncryptedB:Z2FyYmFnZQ==";
        QTest::newRow("scrambled, not ours") << notOurs << ""
                                             << "" << true;
        QTest::newRow("scrambled, not Base64") << "encryptedb:!!!"
                                               << ""
                                               << "" << true;
        QTest::newRow("older form") << "Encrypted:abc"
                                    << ""
                                    << "" << true;
        QTest::newRow("change cancelled") << notOurs << "cancel"
                                          << "" << true;
        QTest::newRow("changed with the teacher's password") << notOurs << "Zebra9"
                                                             << "Zebra9" << false;
        // The contrast to the rows above: a line that can be read is not copied but sealed anew,
        // so its text changes while the password stays the same.
        QTest::newRow("readable: sealed anew") << passwordLine("Tiger7") << ""
                                               << "Tiger7" << false;
    }
    void unreadPasswordLineIsKept()
    {
        QFETCH(QString, stored);
        QFETCH(QString, change);
        QFETCH(QString, password);
        QFETCH(bool, kept);
        MainWindow *w = MainWindow::shared();
        // Written by hand from the layout, ended by carriage returns.
        auto pupilFile = [&stored](const QByteArray &drillRows) {
            return "Quorvel 3.5 Pupil File Format2|Tommy\rLine one.|Line two.\r3\r10\r" + stored.toUtf8() +
                   "\r4/2\r2\rTrue\rNone\rkat\x11"
                   "cat/kitten\x11"
                   "A cat sat.\r" +
                   QByteArray(49, '\r') + "Spring\\10\\80\\13 Dec 2026\\08:00\r" + drillRows +
                   "EndHistoryStartLastTest\r80\r" + "cat\\\xE2\x88\x9A\\\\A cat sat.\rStartMastered\rcat\r";
        };
        const QString path = pupilsFolder() + "/Tom.qvp";
        QVERIFY(TextFile::writeAll(path, pupilFile(QByteArray())));
        Module1::PupilFile = path;
        w->LoadThePupil();
        QCOMPARE(w->LoadPupilLabel->text(), QString("Tom"));

        if (!change.isEmpty()) {
            ModalDriver driver;
            driver.then([change](QDialog *d) {
                auto *dialog = qobject_cast<PasswordChangeModal *>(d);
                QVERIFY(dialog);
                if (change == "cancel") {
                    dialog->CancelButton_Action();
                    return;
                }
                // The teacher's password, since the stored one cannot be read and so nothing typed
                // could match it.
                dialog->OldPasswordField->setText("owl42");
                dialog->NewPasswordField->setText(change);
                dialog->NewPasswordAgainField->setText(change);
                dialog->OKButton_Action();
            });
            w->_ChangePupilPasswordMenu_Action();
            QCOMPARE(driver.seen.size(), 1);
        }
        // The save after a drill: the drill's row shows the file was written.
        PupilRecords::bookDrill("Spring", "10", "90", "14 Dec 2026", "09:00");
        w->SaveThePupil();

        // The one difference allowed is the new row, placed after the existing history row and
        // before the end marker.
        const QByteArray expected = pupilFile("Spring\\10\\90\\14 Dec 2026\\09:00\r");
        const QByteArray written = fileBytes(path);
        QList<QByteArray> a = expected.split('\r');
        QList<QByteArray> b = written.split('\r');
        QCOMPARE(b.size(), a.size());
        QCOMPARE(passwordFromLine(QString::fromUtf8(b[4])), password);
        if (kept) {
            // Compares the raw bytes of the whole file, so the password line, the line ends and
            // the text outside ASCII are all covered at once.
            QCOMPARE(written, expected);
        } else {
            QVERIFY(b[4].startsWith("EncryptedB:"));
            // The old and the new line must differ as text. After that both are masked, and the
            // remaining lines have to agree.
            QVERIFY(b[4] != a[4]);
            a[4] = b[4] = "sealed";
            QCOMPARE(b, a);
        }
    }

    void accountModeUsesOneHistoryFile()
    {
        MainWindow *w = MainWindow::shared();
        Module1::IndividualAccountMode = true;
        w->NewPupilButton->setEnabled(true);
        w->LoadPupilLabel->setText("alice"); // the caller shows the account name
        const QString history = Module1::QVPrefsFolder() + "/Quorvel History";
        // The preferences folder outlives a test, so a history file left by an earlier one is
        // removed: the load is to find none and create it.
        QFile::remove(history);
        Module1::PupilFile = history;
        w->LoadThePupil();
        QVERIFY(QFile::exists(history));
        QCOMPARE(fileLines(history)[0], Magic + "|");
        QCOMPARE(w->LoadPupilLabel->text(), QString("alice"));
        // One account has one record, so making a pupil or logging off makes no sense in this mode
        // and both buttons are off, while the results stay available.
        QVERIFY(!w->NewPupilButton->isEnabled());
        QVERIFY(!w->LogoffButton->isEnabled());
        QVERIFY(w->ShowResultsButton->isEnabled());

        // Whatever PupilFile names, the account's file is written.
        PupilRecords::bookDrill("Spring", "10", "90", "d", "t");
        // Points the global at a different file on purpose. The save has to set it back to the
        // account's history and must not create the other one.
        Module1::PupilFile = pupilsFolder() + "/Elsewhere.qvp";
        w->SaveThePupil();
        QCOMPARE(Module1::PupilFile, history);
        QVERIFY(!QFile::exists(pupilsFolder() + "/Elsewhere.qvp"));
        QVERIFY(fileLines(history).contains("Spring\\10\\90\\d\\t"));
        Module1::IndividualAccountMode = false;
        // init() puts the mode back by itself but not this button, which the load above disabled.
        w->NewPupilButton->setEnabled(true);
    }
};

// The test class is declared in this .cpp and not in a header, so the code moc generates for its
// slots has to be included here, after the class is complete.
QV_TEST_MAIN(TestPupilCommands)
#include "tst_pupilcommands.moc"
