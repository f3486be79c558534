// The pupil at launch, on every road the start-up can take: each case starts the program's
// start-up in a process of its own, on a home written by hand, and reads back what the user
// sees a moment later (the chooser, the pupil label, the welcome).
#include "childhome.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/pupilfile.h"
#include "mainwindow/timers.h"
#include "platform/cipher.h"
#include "platform/speechengine.h"
#include "platform/userlogin.h"
#include "selection/subgroup.h"
#include "settings/passwordmodal.h"
#include "shell/class1.h"
#include "shell/messagedialog.h"
#include "shell/teacherpassword.h"
#include "startupanswers.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace
{
const char *const kChildVar = "QV_LAUNCH_CHILD";
const char *const kTypeVar = "QV_LAUNCH_TYPE"; // the password the pupil types when asked

// ---- The child: start up, answer what comes up, and tell what is on screen. ----
int runChild(int argc, char *argv[])
{
    Class1 app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    const QString typed = qEnvironmentVariable(kTypeVar);
    QStringList asked, messages;
    QTimer answer;
    ChildHome::answerWhatComes(answer, typed, asked, messages);

    app.Event_Open();
    auto chooserUp = [] { return SubGroup::exists() && SubGroup::shared()->isVisible(); };
    // The chooser comes a moment after the main window, from the main window's deferred action that
    // the launch arms when it wants one: once that has run, the chooser it made shows.
    TestEnv::waitFor([] { return MainWindow::shared()->Timer2->Mode() == 0; }, 30000);
    if (SubGroup::exists())
        TestEnv::waitFor(chooserUp, 30000);
    // And what the start-up put up on the way (a notice, a password question) has been seen and
    // answered: the events it posted have run and none of it is still up.
    bool posted = false;
    QTimer::singleShot(0, [&posted] { posted = true; });
    TestEnv::waitFor(
        [&posted] {
            return posted && !(MessageDialog1::exists() && MessageDialog1::shared()->isVisible())
                   && !(PasswordModal::exists() && PasswordModal::shared()->isVisible());
        },
        30000);

    QStringList report;
    const bool chooser = chooserUp();
    report << QStringLiteral("chooser=%1").arg(chooser ? "shown" : "none");
    if (chooser) {
        SubGroup *c = SubGroup::shared();
        report << QStringLiteral("caption=") + c->desc->text();
        QStringList rows;
        for (int i = 0; i < c->ClassListBox->count(); ++i)
            rows << c->ClassListBox->item(i)->text();
        report << QStringLiteral("classes=") + rows.join(u',');
    }
    MainWindow *main = MainWindow::shared();
    report << QStringLiteral("main=%1").arg(main->isVisible() ? "shown" : "hidden");
    report << QStringLiteral("pupil=") + main->LoadPupilLabel->text();
    report << QStringLiteral("class=") + main->ClassLabel->text();
    report << QStringLiteral("asked=") + asked.join(u',');
    report << QStringLiteral("messages=") + messages.join(u',');
    const bool welcome = SpeechEngine::instance()->transcript().contains(QStringLiteral("Welcome to quorvel."));
    report << QStringLiteral("welcome=%1").arg(welcome ? "said" : "not said");
    std::fputs(qPrintable(report.join(u'\n') + u'\n'), stdout);
    std::fflush(stdout);
    std::_Exit(0); // the open windows need no tidy end
}

// ---- The parent: write the home, run the child, read its report. ----
using ChildHome::preferences;
using ChildHome::pupilFile;
using ChildHome::writeFile;

QMap<QString, QString> launch(const QString &home, const QString &typed, int timeoutMs = 60000)
{
    QProcessEnvironment env = ChildHome::environment(home);
    env.insert(kChildVar, "1");
    env.insert(kTypeVar, typed);
    return ChildHome::report(env, timeoutMs);
}
} // namespace

class TestLaunch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pupilAtLaunch_data();
    void pupilAtLaunch();
    void olderPasswordLineGoesAtLaunch_data();
    void olderPasswordLineGoesAtLaunch();
    void namedPipeInPlaceOfADataFile_data();
    void namedPipeInPlaceOfADataFile();
};

void TestLaunch::pupilAtLaunch_data()
{
    QTest::addColumn<bool>("chooseAtLaunch"); // preferences line 19
    QTest::addColumn<bool>("remember");       // line 22
    QTest::addColumn<bool>("accountMode");    // line 25
    QTest::addColumn<bool>("passwords");      // line 9: the remembered pupil's password is asked
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("chooser");
    QTest::addColumn<QString>("pupil"); // "<login>": the user's login name
    QTest::addColumn<QString>("className"); // the class label; "<home>": the home folder's name
    QTest::addColumn<QString>("welcome");

    QTest::newRow("none remembered, chooser wanted")
        << true << false << false << false << "" << "shown" << "" << "" << "said";
    QTest::newRow("none remembered, no chooser")
        << false << false << false << false << "" << "none" << "" << "" << "said";
    QTest::newRow("remembered pupil loads")
        << true << true << false << false << "" << "none" << "Ann" << "Room 4" << "not said";
    QTest::newRow("remembered pupil, password given")
        << true << true << false << true << "Secret" << "none" << "Ann" << "Room 4" << "not said";
    QTest::newRow("remembered pupil refused, chooser wanted")
        << true << true << false << true << "wrong" << "shown" << "" << "" << "said";
    QTest::newRow("remembered pupil refused, no chooser")
        << false << true << false << true << "wrong" << "none" << "" << "" << "said";
    QTest::newRow("account mode")
        << true << false << true << false << "" << "none" << "<login>" << "<home>" << "not said";
    QTest::newRow("account mode, remembered pupil not used")
        << true << true << true << false << "" << "none" << "<login>" << "<home>" << "not said";
}

void TestLaunch::pupilAtLaunch()
{
    QFETCH(bool, chooseAtLaunch);
    QFETCH(bool, remember);
    QFETCH(bool, accountMode);
    QFETCH(bool, passwords);
    QFETCH(QString, typed);
    QFETCH(QString, chooser);
    QFETCH(QString, pupil);
    QFETCH(QString, className);
    QFETCH(QString, welcome);
    if (accountMode && Platform::userLoginName().isEmpty())
        QSKIP("account mode needs a login name");

    QTemporaryDir home(QDir::tempPath() + "/quorvel-launch-XXXXXX");
    QVERIFY(home.isValid());
    const QString support = home.path() + "/.local/share/Quorvel";
    auto word = [](bool b) { return QString(b ? "True" : "False"); };
    writeFile(support + "/Quorvel Preferences",
              preferences({{3, "False"},
                           {4, "True"},
                           {5, "False"},
                           {7, "False"},
                           {9, word(passwords)},
                           {19, word(chooseAtLaunch)},
                           {22, word(remember)},
                           {25, accountMode ? "AccountMode" : "NoAccountMode"},
                           {26, "NoVoiceRecording"},
                           {27, "NoPreview"}}));
    writeFile(support + "/Pupils/Room 4/Ann.qvp", pupilFile("Secret"));
    writeFile(support + "/Pupils/Room 5/Bob.qvp", pupilFile("Secret"));
    // The user-options file names the last pupil: class and file name.
    writeFile(support + "/Quorvel User Options", "Room 4\rAnn.qvp\r");

    const QMap<QString, QString> seen = launch(home.path(), typed);
    QVERIFY2(seen.contains("chooser"), "the start-up did not report");
    QCOMPARE(seen.value("main"), QStringLiteral("shown"));
    QCOMPARE(seen.value("chooser"), chooser);
    if (chooser == "shown") {
        QCOMPARE(seen.value("caption"), QStringLiteral("Choose a Class and a Pupil"));
        QCOMPARE(seen.value("classes"), QStringLiteral("None,Room 4,Room 5"));
    }
    QCOMPARE(seen.value("pupil"), pupil == "<login>" ? Platform::userLoginName() : pupil);
    QCOMPARE(seen.value("class"), className == "<home>" ? QFileInfo(home.path()).fileName() : className);
    QCOMPARE(seen.value("welcome"), welcome);
    const bool asked = passwords && remember && !accountMode;
    QCOMPARE(seen.value("asked"), asked ? QStringLiteral("Please Enter Password For Ann") : QString());
    QCOMPARE(seen.value("messages"),
             typed == "wrong" ? QStringLiteral("Sorry, that's not the correct password.") : QString());
}

// An older installation's teacher password line (scrambled with the built-in key, or plain): after
// one start of the program the file holds only the one-way form, which the same password opens.
void TestLaunch::olderPasswordLineGoesAtLaunch_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("scrambled") << "EncryptedB:" + Cipher::Base64Encode(Cipher::Encrypt("Owl42", "quillbank"));
    QTest::newRow("plain") << "Owl42";
}

void TestLaunch::olderPasswordLineGoesAtLaunch()
{
    QFETCH(QString, line);
    QTemporaryDir home(QDir::tempPath() + "/quorvel-launch-XXXXXX");
    QVERIFY(home.isValid());
    const QString prefs = home.path() + "/.local/share/Quorvel/Quorvel Preferences";
    writeFile(prefs,
              preferences({{3, "False"}, {8, line}, {19, "False"}, {22, "False"}, {26, "NoVoiceRecording"}}));

    const QMap<QString, QString> seen = launch(home.path(), QString());
    QVERIFY2(seen.contains("chooser"), "the start-up did not report");
    QFile file(prefs);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray after = file.readAll();
    QVERIFY2(!after.contains("EncryptedB:") && !after.contains("Owl42"), after.constData());
    const QByteArray stored = after.split('\r').value(7);
    QVERIFY2(stored.startsWith("PasswordHash:$argon2id$"), stored.constData());
    TeacherPasswordHash read;
    read.setLine(QString::fromUtf8(stored));
    QVERIFY(read.matches("owl42"));
    QVERIFY(!read.matches("lanterns"));
}

// A named pipe where a data file should be is read as an unreadable file: the start-up and the
// log-on of the remembered pupil go on (within a time-out far beyond a normal start), as they do
// for a file that cannot be read.
void TestLaunch::namedPipeInPlaceOfADataFile_data()
{
    QTest::addColumn<QString>("pipe"); // below the home
    QTest::addColumn<QString>("pupil");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("messages");
    const QString support = ".local/share/Quorvel";
    QTest::newRow("user options") << support + "/Quorvel User Options" << "" << "" << "";
    QTest::newRow("preferences") << support + "/Quorvel Preferences" << "" << ""
                                 << "Unable to save preferences.";
    QTest::newRow("the pupil's file") << support + "/Pupils/Room 4/Ann.qvp" << "" << "" << "";
    QTest::newRow("the pupil's test") << support + "/Tests/Spring.txt" << "Ann" << "Room 4" << "";
    QTest::newRow("security settings") << ".config/Quorvel/Quorvel Security.ini" << "Ann" << "Room 4" << "";
    QTest::newRow("update settings") << ".config/Quorvel/Quorvel Update.ini" << "Ann" << "Room 4" << "";
}

void TestLaunch::namedPipeInPlaceOfADataFile()
{
    QFETCH(QString, pipe);
    QFETCH(QString, pupil);
    QFETCH(QString, className);
    QFETCH(QString, messages);
    QTemporaryDir home(QDir::tempPath() + "/quorvel-launch-XXXXXX");
    QVERIFY(home.isValid());
    const QString support = home.path() + "/.local/share/Quorvel";
    writeFile(support + "/Quorvel Preferences",
              preferences({{3, "False"},
                           {4, "True"},
                           {5, "False"},
                           {7, "False"},
                           {9, "True"},
                           {19, "False"},
                           {22, "True"},
                           {25, "NoAccountMode"},
                           {26, "NoVoiceRecording"},
                           {27, "NoPreview"}}));
    // A sealed password is opened with the key of the security settings.
    writeFile(support + "/Pupils/Room 4/Ann.qvp", pupilFile(PupilFileFormat::passwordLine("Secret"), "Spring"));
    writeFile(support + "/Tests/Spring.txt", "cat\x11\rdog\x11\r");
    writeFile(support + "/Quorvel User Options", "Room 4\rAnn.qvp\r");
    const QString fifo = home.path() + "/" + pipe;
    QDir().mkpath(QFileInfo(fifo).path());
    QFile::remove(fifo);
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);

    const QMap<QString, QString> seen = launch(home.path(), "Secret", 30000);
    QVERIFY2(seen.contains("chooser"), "the start-up did not report: it waits on the pipe");
    QCOMPARE(seen.value("main"), QStringLiteral("shown"));
    QCOMPARE(seen.value("pupil"), pupil);
    QCOMPARE(seen.value("class"), className);
    QCOMPARE(seen.value("messages"), messages);
    QVERIFY(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile()); // left as it was
}

QV_CHILD_TEST_MAIN(TestLaunch, kChildVar, runChild)
#include "tst_launch.moc"
