// The start-up configuration: first run, where the preferences come from, network mode through
// the link, the account-mode fall-back and the writability retries.
#include "mainwindow/mainwindow.h"
#include "platform/cipher.h"
#include "platform/coopthread.h"
#include "settings/firstrunaccount.h"
#include "settingsfixture.h"
#include "shell/install.h"
#include "shell/preferencesfile.h"
#include "shell/teacherpassword.h"
#include "testenv.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

namespace
{
// A preferences file whose only mark is its voice line.
QByteArray prefsWithVoice(const QString &voice)
{
    // Thirty empty entries joined by a carriage return give 29 of them, and the one appended makes
    // 30, so each line is closed, the last one too.
    QStringList lines(30);
    lines[20] = voice;
    return lines.join('\r').toUtf8() + '\r';
}
} // namespace

using SettingsFixture::readFile;
using SettingsFixture::writeFile;

// Runs the configuration on a cooperative thread, as the network setup does.
class ConfigThread : public CoopThread
{
protected:
    // The test gets control back while this call waits for an answer, so it can look at the open
    // question from outside.
    void Event_Run() override { Module1::CheckRegistration(); }
};

// Drives Module1's start-up on a settings home that init() prepares, with the recorder in place of
// the user interface hooks. Tests that need a real window or title put single real hooks back
// after installing the recorder.
class TestStartupConfig : public QObject
{
    Q_OBJECT
    SettingsRecorder rec;
    QString support() const { return SettingsFixture::dataHome() + "/Quorvel"; }
    QString supportPrefs() const { return support() + "/Quorvel Preferences"; }

    // Places the network link in the local support folder, where the start-up looks for it. The
    // target need not exist, which the dangling case uses. A failed QVERIFY here returns only from
    // this helper, and the calling test runs on.
    void linkTo(const QString &folder)
    {
        // A symbolic link does not create its parent folder, so that has to exist first.
        QDir().mkpath(support());
        QVERIFY(QFile::link(folder, DataFolders::networkLinkPath()));
    }

private Q_SLOTS:
    void init()
    {
        // Runs before each test and each data row. The new recorder drops the counts, the messages
        // and the writable rule of the preceding row, including a rule that refers to that test's
        // local variables.
        SettingsFixture::reset();
        rec = SettingsRecorder();
        rec.installedVoices << "Voice A"
                            << "Voice B"
                            << "Voice N";
        rec.install();
    }

    // The question is the real window, answered by its controls' names.
    void firstLaunch_data()
    {
        QTest::addColumn<bool>("accountMode");
        QTest::newRow("account mode") << true;
        QTest::newRow("pupil files in one place") << false;
    }
    // Takes a home without settings through installation and configuration, answers the question
    // from a timer, then checks the copied folders and the written file line by line.
    void firstLaunch()
    {
        QFETCH(bool, accountMode);
        QTemporaryDir shipped;
        writeFile(shipped.path() + "/Tests/Unit 1/Week 1.txt", "cat\r");
        writeFile(shipped.path() + "/Audio/C/cat.wav", "RIFF");
        // The two small files under this root take the place of the shipped material; they must
        // turn up under the support folder after InstallMyself().
        Install::setResourceRoot(shipped.path());
        // The real main window and question; the rest recorded.
        SettingsUi::resetHooks();
        // A copy, not a reference: rec.install() overwrites the shared hooks, and the real
        // functions would be lost with them.
        const SettingsUi::Hooks real = SettingsUi::hooks();
        rec.install();
        // This one has to be a reference, so that the assignments below change the hooks the
        // program calls.
        auto &h = SettingsUi::hooks();
        h.askAccountMode = real.askAccountMode;
        h.mainWindow = real.mainWindow;
        h.setMainTitle = real.setMainTitle;
        h.donateVisible = real.donateVisible;
        bool answered = false;
        // CheckRegistration() does not return until the question is answered, so the answer has to
        // be scheduled before it is called. The timer then fires while the question is open.
        QTimer::singleShot(50, this, [&] {
            QVERIFY(FirstRunAccount::exists());
            FirstRunAccount *q = FirstRunAccount::shared();
            QVERIFY(q->isVisible());
            QCOMPARE(q->parentWidget(), static_cast<QWidget *>(MainWindow::shared()));
            // Account mode is the choice already made when the window opens, so that row clicks OK
            // alone and the other row selects MPupil first.
            QVERIFY(q->findChild<QRadioButton *>("IAccount")->isChecked());
            if (!accountMode)
                q->findChild<QRadioButton *>("MPupil")->click();
            q->findChild<QPushButton *>("OKButton")->click();
            // Set last, since a failed check above returns only from the lambda. The
            // QVERIFY(answered) below also catches a start-up that never asked.
            answered = true;
        });

        Module1::InstallMyself();
        Module1::CheckRegistration();
        // The root is shared by the whole program, and the folder of shipped is deleted when this
        // test ends, so the root must not go on pointing there.
        Install::setResourceRoot(QString());

        QVERIFY(answered);
        QVERIFY(QFileInfo(support() + "/Tests/Unit 1/Week 1.txt").isFile());
        QVERIFY(QFileInfo(support() + "/Audio/C/cat.wav").isFile());
        QVERIFY(QFileInfo(support() + "/Pupils").isDir());
        const QByteArray bytes = readFile(supportPrefs());
        // Thirty closed lines; the split below therefore gives 31 parts, the last one empty.
        QCOMPARE(bytes.count('\r'), 30);
        QVERIFY(bytes.endsWith('\r') && !bytes.contains('\n'));
        const QList<QByteArray> l = bytes.split('\r');
        const QList<QByteArray> expected = {"", "", "False", "True", "True", "False", "True"};
        QCOMPARE(l.mid(0, 7), expected);
        QVERIFY(l.at(7).startsWith("PasswordHash:"));
        TeacherPasswordHash stored;
        stored.setLine(QString::fromUtf8(l.at(7)));
        QVERIFY(stored.matches("lanterns"));
        QCOMPARE(l.at(20), PreferencesFile::firstRunVoice().toUtf8());
        QCOMPARE(l.at(21), QByteArray("True"));
        // Compared as a colour, not as text, so the test does not depend on how the colour is
        // spelt in the file.
        QCOMPARE(PreferencesFile::colorFromText(QString::fromUtf8(l.at(22))),
                 PreferencesFile::defaultColor());
        QCOMPARE(l.at(24), accountMode ? QByteArray("AccountMode") : QByteArray("NoAccountMode"));
        QCOMPARE(l.at(25), QByteArray("UseVoiceRecording"));
        QCOMPARE(l.at(26), QByteArray("UsePreview"));
        QCOMPARE(l.at(28), QByteArray("TypeCorrection=true"));
        QCOMPARE(Module1::IndividualAccountMode, accountMode);
        QCOMPARE(MainWindow::shared()->windowTitle(), QString("Quorvel " QV_VERSION));
        QCOMPARE(l.at(29), QByteArray("DonateVisible=True"));
        QVERIFY(rec.notices.isEmpty() && rec.alerts.isEmpty() && rec.modalMessages.isEmpty());
        // A first run writes without reading.
        QVERIFY(!Module1::PrefsRead);
    }

    // On a cooperative thread the question is asked without a nested event loop.
    void firstRunOnThread()
    {
        SettingsUi::resetHooks();
        // Taken between resetting the hooks and installing the recorder, the only moment at which
        // the shared hooks hold the real question.
        const auto realQuestion = SettingsUi::hooks().askAccountMode;
        rec.install();
        SettingsUi::hooks().askAccountMode = realQuestion;
        ConfigThread thread;
        thread.Run();
        // exists() is asked first so that shared() is reached only once there is a window.
        QVERIFY(TestEnv::waitFor(
            [] { return FirstRunAccount::exists() && FirstRunAccount::shared()->isVisible(); }));
        // The configuration is still waiting inside CheckRegistration(), although control has come
        // back to the test.
        QVERIFY(thread.isRunning());
        FirstRunAccount::shared()->MPupil->click();
        FirstRunAccount::shared()->OKButton->click();
        // The mode and the file are settled only when the thread has ended, so both are checked
        // after this wait.
        QVERIFY(TestEnv::waitFor([&thread] { return !thread.isRunning(); }));
        QVERIFY(!Module1::IndividualAccountMode);
        QCOMPARE(readFile(supportPrefs()).count('\r'), 30);
    }

    // Where the preferences are read from, and that the question is then never asked.
    void preferencesFound_data()
    {
        // The first row writes both files, which proves the order of preference; the second leaves
        // the application folder empty, so the support folder's file has to be found.
        QTest::addColumn<bool>("besideApp");
        QTest::addColumn<bool>("inSupport");
        QTest::addColumn<QString>("expectedVoice");
        QTest::newRow("beside the application wins") << true << true << "Voice A";
        QTest::newRow("support folder") << false << true << "Voice B";
    }
    void preferencesFound()
    {
        QFETCH(bool, besideApp);
        QFETCH(bool, inSupport);
        QFETCH(QString, expectedVoice);
        QTemporaryDir app;
        // The recorder reports this temporary folder as the application's, so a real preferences
        // file beside the test program plays no part.
        rec.applicationFolder = app.path();
        if (besideApp)
            writeFile(app.path() + "/Quorvel Preferences", prefsWithVoice("Voice A"));
        if (inSupport)
            writeFile(supportPrefs(), prefsWithVoice("Voice B"));
        Module1::CheckRegistration();
        QCOMPARE(Module1::Voice, expectedVoice);
        QCOMPARE(rec.accountQuestions, 0);
        QVERIFY(Module1::PrefsRead);
        QCOMPARE(rec.titles.last(), QString("Quorvel " QV_VERSION));
    }

    // Settings in the configuration folder are moved, not copied: each name must be gone there and
    // present in the support folder.
    void oldSettingsFilesMoveIntoSupportFolder()
    {
        const QString config = SettingsFixture::configHome();
        writeFile(config + "/Quorvel Preferences", prefsWithVoice("Voice B"));
        writeFile(config + "/Quorvel History", "history");
        writeFile(config + "/Quorvel User Options", "options");
        Module1::CheckRegistration();
        for (const char *name : {"Quorvel Preferences", "Quorvel History", "Quorvel User Options"}) {
            QVERIFY2(!QFileInfo::exists(config + "/" + name), name);
            QVERIFY2(QFileInfo(support() + "/" + name).isFile(), name);
        }
        QCOMPARE(readFile(support() + "/Quorvel History"), QByteArray("history"));
        // The moved preferences were the ones read.
        QCOMPARE(Module1::Voice, QString("Voice B"));
        // The move has to come before the search for preferences; otherwise the start would count
        // as a first run and ask the question.
        QCOMPARE(rec.accountQuestions, 0);
    }

    // With a usable link the shared file wins over the local one: Voice N stands for the network
    // folder and Voice B for the support folder.
    void writableNetworkFolderGivesNetworkMode()
    {
        QTemporaryDir net;
        QDir().mkpath(net.path() + "/Pupils");
        writeFile(net.path() + "/Quorvel Preferences", prefsWithVoice("Voice N"));
        // A local file does not hide the teacher's shared settings.
        writeFile(supportPrefs(), prefsWithVoice("Voice B"));
        linkTo(net.path());
        SettingsUi::resetHooks();
        // Only the title hook is made real again, so the network suffix is read from the actual
        // main window while messages are still recorded.
        const auto realTitle = SettingsUi::hooks().setMainTitle;
        rec.install();
        SettingsUi::hooks().setMainTitle = realTitle;
        Module1::CheckRegistration();
        QVERIFY(Module1::NetworkActive);
        // The program keeps the resolved folder and not the path of the link, so the expected
        // value is made canonical too.
        QCOMPARE(Module1::NetworkFolder, QFileInfo(net.path()).canonicalFilePath());
        QCOMPARE(Module1::Voice, QString("Voice N"));
        QCOMPARE(MainWindow::shared()->windowTitle(), QString("Quorvel " QV_VERSION " : Network"));
        QCOMPARE(Module1::PupilFolSel, Module1::NetworkFolder + "/Pupils");
        QVERIFY(rec.modalMessages.isEmpty() && rec.notices.isEmpty() && rec.alerts.isEmpty());
    }

    // Line 8 of the preferences the start-up reads: an older readable form (scrambled with the
    // built-in key, or plain) is replaced by the one-way form in that file at once, every other
    // line kept; a hash form, or a line that cannot be read, stays byte for byte. A stored hash that
    // names more cost than the program's own is such a line: a wrong password is answered at once.
    void passwordLineAtStartUp_data()
    {
        // The last two columns tell the cases apart: a rewritten line keeps its own password,
        // while an unreadable line stays in the file and the default password opens.
        QTest::addColumn<QString>("where"); // "local" or "network"
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("opens"); // the password that opens after the start-up
        QTest::addColumn<bool>("rewritten");
        const QString scrambled = "EncryptedB:" + Cipher::Base64Encode(Cipher::Encrypt("Owl42", "quillbank"));
        QTest::newRow("scrambled, local") << "local" << scrambled << "Owl42" << true;
        QTest::newRow("scrambled, network") << "network" << scrambled << "Owl42" << true;
        QTest::newRow("plain, network") << "network"
                                        << "Owl42"
                                        << "Owl42" << true;
        QTest::newRow("hash form") << "local"
                                   << "PasswordHash:" + Cipher::HashPassword("Owl42") << "Owl42" << false;
        QTest::newRow("scrambled, does not decipher") << "network"
                                                      << "EncryptedB:Z2FyYmFnZQ=="
                                                      << "lanterns" << false;
        // A well-formed hash text asking 3000 passes: checking it would hold the program a minute.
        QTest::newRow("hash naming 3000 passes")
            << "network"
            << "PasswordHash:$argon2id$v=19$m=65536,t=3000,p=1$c2FsdHNhbHRzYWx0c2FsdA$"
               "aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaGhhc2g"
            << "lanterns" << false;
    }
    // Writes one file with the given password line, starts up, then checks the bytes on disk, the
    // password held in memory and what the next save writes.
    void passwordLineAtStartUp()
    {
        QFETCH(QString, where);
        QFETCH(QString, line);
        QFETCH(QString, opens);
        QFETCH(bool, rewritten);
        QTemporaryDir net;
        QStringList lines(30);
        lines[2] = "False";
        lines[7] = line;
        lines[20] = "Voice B";
        lines[29] = "DonateVisible=True";
        const QByteArray before = lines.join('\r').toUtf8() + '\r';
        // The file checked afterwards is the one the start-up reads: in the network rows the
        // conversion must reach the teacher's shared file, not a local copy.
        const QString file = where == "network" ? net.path() + "/Quorvel Preferences" : supportPrefs();
        writeFile(file, before);
        if (where == "network")
            linkTo(net.path());

        Module1::CheckRegistration();
        QCOMPARE(Module1::NetworkActive, where == "network");
        QCOMPARE(Module1::Voice, QString("Voice B"));
        const QByteArray after = readFile(file);
        QList<QByteArray> afterLines = after.split('\r');
        QCOMPARE(afterLines.size(), 31);
        const QByteArray stored = afterLines.at(7);
        if (rewritten) {
            QVERIFY2(stored.startsWith("PasswordHash:$argon2id$"), stored.constData());
            // The line is read back from disk into a separate object, so this proves the stored
            // hash and not merely the password in memory.
            TeacherPasswordHash read;
            read.setLine(QString::fromUtf8(stored));
            QVERIFY(read.matches(opens));
            QVERIFY(!read.matches("Owl4"));
            afterLines[7] = line.toUtf8();
            QCOMPARE(afterLines.join('\r'), before);
        } else {
            QCOMPARE(after, before);
        }
        // Holds for each row: a plain line is replaced, and the other forms never contain the
        // readable word.
        QVERIFY(!after.contains("Owl42"));
        QVERIFY(rec.notices.isEmpty() && rec.modalMessages.isEmpty());

        // A wrong password is answered at once whatever the line asked for.
        QElapsedTimer answer;
        // The limit of 5000 ms leaves room for an ordinary hash check on a slow machine, but not
        // for one that runs the 3000 passes named in the last row.
        answer.start();
        QVERIFY(!Module1::TeacherPassword.matches("Owl4"));
        QVERIFY2(answer.elapsed() < 5000, qPrintable(QString::number(answer.elapsed()) + " ms"));
        QVERIFY(Module1::TeacherPassword.matches(opens));
        // Written back as it was read, at the next save.
        QVERIFY(Module1::SavePreferences());
        // A converted line must come back as the very same hash; hashing again would use another
        // salt and change the text. A line that was not converted must come back exactly as it was
        // written.
        QCOMPARE(readFile(file).split('\r').at(7), rewritten ? stored : line.toUtf8());
    }

    // The link shows or hides as the network folder does, and changes back when the folder does.
    void linkTakesNetworkFolderVisibility()
    {
        QTemporaryDir server;
        const QString net = server.path() + "/Quorvel Network";
        QDir().mkpath(net);
        writeFile(net + "/Quorvel Preferences", prefsWithVoice("Voice N"));
        linkTo(net);
        // Only the folder's state is set here; the link takes it over during CheckRegistration().
        QVERIFY(DataFolders::setHiddenItem(net, true));
        Module1::CheckRegistration();
        QVERIFY(Module1::NetworkActive);
        QVERIFY(DataFolders::isHiddenItem(DataFolders::networkLinkPath()));
        // Hiding must act on the link itself and leave it a link, or the next start could not
        // follow it.
        QVERIFY(QFileInfo(DataFolders::networkLinkPath()).isSymLink());

        QVERIFY(DataFolders::setHiddenItem(net, false));
        // The second start runs in the same process, so the result of the first is cleared by hand
        // and network mode has to be found anew.
        Module1::NetworkActive = false;
        Module1::CheckRegistration();
        QVERIFY(!DataFolders::isHiddenItem(DataFolders::networkLinkPath()));
    }

    // Lacking a shared preferences file does not end network mode; only the settings come from the
    // local file, and the question is not asked.
    void networkWithoutPreferencesFallsBackToLocalOnes()
    {
        QTemporaryDir net;
        writeFile(supportPrefs(), prefsWithVoice("Voice B"));
        linkTo(net.path());
        Module1::CheckRegistration();
        QVERIFY(Module1::NetworkActive);
        QCOMPARE(Module1::Voice, QString("Voice B"));
        QCOMPARE(rec.accountQuestions, 0);
    }

    // With no preferences in either place the question is asked once, and the new file goes into
    // the network folder and not into the support folder.
    void firstRunInNetworkMode()
    {
        QTemporaryDir net;
        linkTo(net.path());
        Module1::CheckRegistration();
        QCOMPARE(rec.accountQuestions, 1);
        QVERIFY(QFileInfo(net.path() + "/Quorvel Preferences").isFile());
        QVERIFY(!QFileInfo::exists(supportPrefs()));
        QCOMPARE(rec.titles, QStringList{"Quorvel " QV_VERSION " : Network"});
    }

    // Links that cannot be used: said once, and the program works locally.
    void unusableLink_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        // The placeholder takes the folder's display name, not its path: a read-only Pupils folder
        // is reported as "Pupils".
        const QString access =
            "You do not have the correct access permissions to the \"%1\" folder. Preferences "
            "will be read locally.";
        QTest::newRow("missing folder")
            << "dangling"
            << "Unable to make network connection. Please make sure you can mount the server volume and that "
               "the "
               "\"Quorvel Network\" link points to an actual folder. Preferences will be read locally.";
        QTest::newRow("plain file")
            << "file"
            << "Unable to make network connection. Please make sure you can mount the server volume and that "
               "the "
               "\"Quorvel Network\" link points to an actual folder. Preferences will be read locally.";
        QTest::newRow("read-only folder") << "readonly" << access.arg("Quorvel Network");
        QTest::newRow("read-only Pupils") << "pupils" << access.arg("Pupils");
        QTest::newRow("read-only Tests") << "tests" << access.arg("Tests");
    }
    // Both places hold a preferences file, so reading Voice B shows that the shared one was passed
    // over even where it could have been read.
    void unusableLink()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QTemporaryDir net;
        // The rule below compares whole paths, and the start-up asks about the resolved folder.
        // With an unresolved temporary path the rule might never match, and the folder would count
        // as writable.
        const QString canon = QFileInfo(net.path()).canonicalFilePath();
        QDir().mkpath(net.path() + "/Pupils");
        QDir().mkpath(net.path() + "/Tests");
        writeFile(net.path() + "/Quorvel Preferences", prefsWithVoice("Voice N"));
        writeFile(supportPrefs(), prefsWithVoice("Voice B"));
        QString readOnly;
        if (kind == "dangling") {
            // The link is made although its target is missing, which is how an unmounted server
            // looks to the program.
            linkTo(net.path() + "/not there");
        } else if (kind == "file") {
            QDir().mkpath(support());
            writeFile(DataFolders::networkLinkPath(), "x");
        } else {
            linkTo(net.path());
            // One folder is refused per row: the network folder itself, its Pupils or its Tests.
            // The other folders stay writable, so the message must name the right one.
            readOnly = kind == "readonly" ? canon : kind == "pupils" ? canon + "/Pupils" : canon + "/Tests";
        }
        // In the dangling and plain file rows no folder is refused, so the failure there comes
        // from the link alone.
        rec.writable = [readOnly](const QString &f) { return f != readOnly; };
        Module1::CheckRegistration();
        // Exactly one message, however many attempts the writability test made.
        QCOMPARE(rec.modalMessages, QStringList{message});
        QVERIFY(!Module1::NetworkActive);
        QCOMPARE(Module1::Voice, QString("Voice B"));
        QCOMPARE(rec.titles.last(), QString("Quorvel " QV_VERSION));
        QCOMPARE(Module1::PupilFolSel, support() + "/Pupils");
    }

    // Tests is refused here just as in the read-only Tests row above, but without a Pupils folder
    // the check ends with "OK" before Tests matters.
    void networkFolderWithoutPupilsSkipsTestsCheck()
    {
        QTemporaryDir net;
        QDir().mkpath(net.path() + "/Tests");
        const QString tests = QFileInfo(net.path()).canonicalFilePath() + "/Tests";
        rec.writable = [tests](const QString &f) { return f != tests; };
        QCOMPARE(Module1::CheckNetworkFolders(QFileInfo(net.path()).canonicalFilePath()), QString("OK"));
        QVERIFY(Module1::NetworkActive);
    }

    // On a first run outside network mode a Pupils folder that cannot be written switches account
    // mode on, with an alert, after the question has been answered.
    void readOnlyPupilsSelectsAccountMode()
    {
        const QString pupils = support() + "/Pupils";
        rec.writable = [pupils](const QString &f) { return f != pupils; };
        Module1::CheckRegistration();
        QCOMPARE(rec.accountQuestions, 1);
        // The recorder keeps an alert as one string, its parts separated by bars.
        QCOMPARE(rec.alerts,
                 QStringList{"Quorvel has selected Account Mode because the Pupils folder is not "
                             "available for writing.|Account Mode can be changed in Preferences in the "
                             "Edit menu when the Pupils folder is writable.|0|beep"});
        QVERIFY(Module1::IndividualAccountMode);
        // Five probes are the full local count, so the fall-back comes only after the last retry
        // has failed.
        QCOMPARE(rec.writableProbes, 5);
        // Only in memory: the first preferences file keeps account mode off.
        QCOMPARE(readFile(supportPrefs()).split('\r').at(24), QByteArray("NoAccountMode"));
    }

    // The fall-back belongs to the run that chose the settings; later launches read them as they are.
    void preferencesAlreadyReadSkipAccountFallback()
    {
        writeFile(supportPrefs(), prefsWithVoice("Voice B"));
        // No folder is writable, yet no probe may be made: having read the preferences is enough
        // to skip the whole fall-back.
        rec.writable = [](const QString &) { return false; };
        Module1::CheckRegistration();
        QVERIFY(!Module1::IndividualAccountMode);
        QVERIFY(rec.alerts.isEmpty());
        QCOMPARE(rec.writableProbes, 0);
    }

    void networkModeSkipsAccountFallback()
    {
        QTemporaryDir net;
        linkTo(net.path());
        writeFile(net.path() + "/Quorvel Preferences", prefsWithVoice("Voice N"));
        // Only the local Pupils folder is refused. In network mode it is not the one in use, so
        // its state must not change the account mode.
        const QString localPupils = support() + "/Pupils";
        rec.writable = [localPupils](const QString &f) { return f != localPupils; };
        Module1::CheckRegistration();
        QVERIFY(Module1::NetworkActive);
        QVERIFY(!Module1::IndividualAccountMode);
        QVERIFY(rec.alerts.isEmpty());
    }

    void testPrivilegesAttempts_data()
    {
        QTest::addColumn<bool>("network");
        QTest::addColumn<bool>("writable");
        // The number of probes expected: a folder that stays read-only is tried 5 times locally
        // and 30 times in network mode, and a writable one once.
        QTest::addColumn<int>("attempts");
        QTest::newRow("local, never writable") << false << false << 5;
        QTest::newRow("network, never writable") << true << false << 30;
        QTest::newRow("writable") << true << true << 1;
    }
    void testPrivilegesAttempts()
    {
        QFETCH(bool, network);
        QFETCH(bool, writable);
        QFETCH(int, attempts);
        // Set directly, without a link, because TestPrivileges() picks its number of attempts from
        // this flag.
        Module1::NetworkActive = network;
        rec.writable = [writable](const QString &) { return writable; };
        // The recorder's own clock, which the pauses move on, so 30 attempts can be counted
        // without waiting for them.
        const int clockBefore = rec.now;
        QCOMPARE(Module1::TestPrivileges(SettingsFixture::dataHome()), writable);
        QCOMPARE(rec.writableProbes, attempts);
        // Each failed attempt pauses; a writable folder answers without one.
        if (writable)
            QCOMPARE(rec.now, clockBefore);
        else
            QVERIFY(rec.now - clockBefore >= attempts * 61);
    }

    void writabilityTurnsUpOnALaterAttempt()
    {
        int calls = 0;
        // False for the first two probes and true for the third, so a count of 3 shows that the
        // retries stop at the first success.
        rec.writable = [&calls](const QString &) { return ++calls == 3; };
        QVERIFY(Module1::TestPrivileges(SettingsFixture::dataHome()));
        QCOMPARE(rec.writableProbes, 3);
    }

    void failedSaveIsReported()
    {
        // The data location lies under a plain file, so no folder and no file can be made there.
        const QByteArray oldData = qgetenv("XDG_DATA_HOME");
        // A path below a plain file cannot be created whatever rights the user has, which makes
        // the failure sure even when the tests run as an administrator.
        const QString blocker = TestEnv::home() + "/blocker";
        writeFile(blocker, "x");
        qputenv("XDG_DATA_HOME", (blocker + "/share").toUtf8());
        Module1::CheckRegistration();
        // Restored before the checks, because a failed QCOMPARE leaves the function at once and
        // later tests would then inherit the blocked location.
        qputenv("XDG_DATA_HOME", oldData);
        // The failed save gives one notice and the start-up still returns.
        QCOMPARE(rec.notices, QStringList{"Unable to save preferences."});
        QVERIFY(!Module1::PrefsRead);
    }
};

QV_TEST_MAIN(TestStartupConfig)
#include "tst_startupconfig.moc"
