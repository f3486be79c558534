// The settings files and the remembered pupil across starts of the program: each start runs in
// a process of its own on a home written by hand, and the files are read back afterwards.
#include "childhome.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/pupilfile.h"
#include "platform/textfile.h"
#include "pupilfilekinds.h"
#include "settings/passwordmodal.h"
#include "shell/class1.h"
#include "shell/messagedialog.h"
#include "shell/module1.h"
#include "shell/teacherpassword.h"
#include "startupanswers.h"
#include "testenv.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace
{
const char *const kChildVar = "QV_STARTFILES_CHILD";
const char *const kThenVar = "QV_STARTFILES_THEN"; // "logoff after the file went": what the child does after the start

// ---- The child: start up, answer what comes up, maybe log off, and tell what it saw. ----
int runChild(int argc, char *argv[])
{
    Class1 app(argc, argv);
    QStringList asked, messages;
    QTimer answer;
    ChildHome::answerWhatComes(answer, "Secret", asked, messages);
    app.Event_Open();
    QTest::qWait(400);

    MainWindow *main = MainWindow::shared();
    QStringList report;
    report << QStringLiteral("pupil=") + main->LoadPupilLabel->text();
    report << QStringLiteral("class=") + main->ClassLabel->text();
    if (qEnvironmentVariable(kThenVar) == QLatin1String("logoff after the file went")) {
        QFile::remove(Module1::PupilFile);
        main->UnloadMethod();
        QTest::qWait(100);
    }
    report << QStringLiteral("messages=") + messages.join(u',');
    std::fputs(qPrintable(report.join(u'\n') + u'\n'), stdout);
    std::fflush(stdout);
    std::_Exit(0);
}

// ---- The parent. ----
using ChildHome::preferences;
using ChildHome::writeFile;

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A quiet home in data whose last run left the pupil file of Room 4 remembered.
void rememberedInRoom4(const QString &data, const QString &file)
{
    writeFile(data + "/Quorvel Preferences",
              preferences({{3, "False"}, {4, "False"}, {9, "False"}, {19, "False"}, {22, "True"},
                           {25, "NoAccountMode"}, {26, "NoVoiceRecording"}}));
    writeFile(data + "/Pupils/Room 4/" + file, ChildHome::pupilFile("Secret"));
    writeFile(data + "/Quorvel User Options", "Room 4\r" + file.toUtf8() + "\r");
}

QMap<QString, QString> launch(const QString &home, const QString &then = QString())
{
    QProcessEnvironment env = ChildHome::environment(home);
    env.insert(kChildVar, "1");
    env.insert(kThenVar, then);
    return ChildHome::report(env);
}
} // namespace

class TestStartFiles : public QObject
{
    Q_OBJECT
    QString support(const QTemporaryDir &home) const { return home.path() + "/.local/share/Quorvel"; }

private Q_SLOTS:
    // A preferences file that is not one (random bytes, another file in its place) is left as
    // it was: no line of it is read as a password and written back hashed.
    void damagedPreferencesStayAsTheyWere_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QRandomGenerator random(4096);
        QByteArray noise(4096, Qt::Uninitialized);
        for (char &c : noise)
            c = char(random.bounded(256));
        QTest::newRow("4096 random bytes") << noise;
        QByteArray text;
        for (int i = 0; i < 40; ++i)
            text += "Dear parents, the trip is on Friday " + QByteArray::number(i) + ".\r";
        QTest::newRow("a letter in its place") << text;
        QByteArray shifted = preferences({{3, "False"}, {8, "Owl42"}});
        shifted.replace("\r\r\r", "\r\x01\r\r");
        QTest::newRow("a control character") << shifted;
    }
    void damagedPreferencesStayAsTheyWere()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir home(QDir::tempPath() + "/quorvel-startfiles-XXXXXX");
        QVERIFY(home.isValid());
        const QString prefs = support(home) + "/Quorvel Preferences";
        writeFile(prefs, bytes);
        const QMap<QString, QString> seen = launch(home.path());
        QVERIFY2(seen.contains("pupil"), "the start-up did not report");
        QCOMPARE(bytesOf(prefs), bytes);
    }

    // A file from before teacher passwords (line 8 empty, or the short form that ends before
    // it) gets the hashed form of the default at the first start, its other lines as they were;
    // the second start finds it hashed, makes no hash and writes nothing.
    void emptyPasswordLineIsHashedOnce_data()
    {
        QTest::addColumn<int>("lines");
        QTest::newRow("30 lines") << 30;
        QTest::newRow("7 lines") << 7;
    }
    void emptyPasswordLineIsHashedOnce()
    {
        QFETCH(int, lines);
        QTemporaryDir home(QDir::tempPath() + "/quorvel-startfiles-XXXXXX");
        QVERIFY(home.isValid());
        const QString prefs = support(home) + "/Quorvel Preferences";
        const QList<QByteArray> written =
            preferences({{3, "False"}, {4, "False"}, {19, "False"}, {22, "False"}, {26, "NoVoiceRecording"}})
                .split('\r')
                .mid(0, lines);
        writeFile(prefs, written.join('\r') + '\r');
        QVERIFY(launch(home.path()).contains("pupil"));
        const QByteArray first = bytesOf(prefs);
        const QList<QByteArray> read = first.split('\r');
        const QByteArray line = read.value(7);
        QVERIFY2(line.startsWith("PasswordHash:$argon2id$"), first.constData());
        for (int n = 0; n < lines; ++n) {
            if (n != 7)
                QCOMPARE(read.value(n), written.at(n));
        }
        TeacherPasswordHash hash;
        hash.setLine(QString::fromUtf8(line));
        QVERIFY(!hash.readFromOlderForm()); // nothing left to hash at the next start
        QVERIFY(hash.isDefault());
        QVERIFY(launch(home.path()).contains("pupil"));
        QCOMPARE(bytesOf(prefs), first);
    }

    // Account mode, the account's history file not there yet: the start makes it from a new
    // pupil's record, and History then tells how to reach mastery as it does for a new pupil.
    void accountHistoryMadeAtStartIsANewPupils()
    {
        QTemporaryDir home(QDir::tempPath() + "/quorvel-startfiles-XXXXXX");
        QVERIFY(home.isValid());
        const QString data = support(home);
        writeFile(data + "/Quorvel Preferences",
                  preferences({{3, "False"}, {4, "False"}, {19, "False"}, {22, "False"}, {25, "AccountMode"},
                               {26, "NoVoiceRecording"}}));
        const QString history = data + "/Quorvel History";
        QVERIFY(!QFileInfo::exists(history));
        const QMap<QString, QString> seen = launch(home.path());
        QVERIFY2(!seen.value("pupil").isEmpty(), "no account loaded");
        PupilFileFormat::PupilData made;
        QCOMPARE(PupilFileFormat::readFile(history, made), PupilFileFormat::ReadResult::Ok);
        QCOMPARE(made.mastery, PupilFileFormat::DefaultMastery);
        QVERIFY(made.password.isEmpty());
        // Every other line as a new pupil's (the password's is sealed afresh at each write).
        QStringList lines = PupilFileFormat::compose(made), fresh = PupilFileFormat::compose(PupilFileFormat::newPupil(QString()));
        lines.removeAt(4);
        fresh.removeAt(4);
        QCOMPARE(lines, fresh);
    }

    // A write of the preferences file that was killed left its marked temporary: the next
    // write of that file (here the start's, which hashes an older password line) removes it,
    // and leaves a file a person put beside it.
    void preferencesLeftoverGoesAtTheNextWrite()
    {
        QTemporaryDir home(QDir::tempPath() + "/quorvel-startfiles-XXXXXX");
        QVERIFY(home.isValid());
        const QString data = support(home);
        const QString prefs = data + "/Quorvel Preferences";
        writeFile(prefs, preferences({{3, "False"}, {4, "False"}, {8, "Owl42"}, {19, "False"}, {22, "False"},
                                      {26, "NoVoiceRecording"}}));
        const QString leftover = data + "/.Quorvel Preferences.qvsave-Ab12Cd";
        const QString kept = data + "/Quorvel Preferences.myCopy";
        writeFile(leftover, "\r\rFalse");
        writeFile(kept, "\r\rFalse\r");
        QVERIFY(launch(home.path()).contains("pupil"));
        QVERIFY2(bytesOf(prefs).split('\r').value(7).startsWith("PasswordHash:"), "the password line was not hashed");
        QVERIFY2(!QFileInfo::exists(leftover), "the killed write's temporary is still there");
        QVERIFY(QFileInfo(kept).isFile());
    }

    // A pupil remembered at launch whose file is gone by Logoff (deleted, or moved away from
    // another computer) is written again into her class's folder, not into the Pupils folder;
    // her name shows whole, dots and all.
    void rememberedPupilsFileGoneBeforeLogoff()
    {
        QTemporaryDir home(QDir::tempPath() + "/quorvel-startfiles-XXXXXX");
        QVERIFY(home.isValid());
        const QString data = support(home);
        rememberedInRoom4(data, "Mrs. O'Neil.qvp");
        const QMap<QString, QString> seen = launch(home.path(), "logoff after the file went");
        QCOMPARE(seen.value("pupil"), QStringLiteral("Mrs. O'Neil"));
        QCOMPARE(seen.value("class"), QStringLiteral("Room 4"));
        QCOMPARE(seen.value("messages"), QString());
        QVERIFY2(QFileInfo(data + "/Pupils/Room 4/Mrs. O'Neil.qvp").isFile(), "not in her class's folder");
        QVERIFY2(!QFileInfo::exists(data + "/Pupils/Mrs. O'Neil.qvp"), "written into the Pupils folder");
        // The options name her and her class for the next start.
        QCOMPARE(TextFile::readLines(data + "/Quorvel User Options").mid(0, 2),
                 (QStringList{"Room 4", "Mrs. O'Neil.qvp"}));
    }

    // The pupil remembered at launch, by what her file holds: a pupil's is logged on (an empty one
    // too, a damaged pupil file); someone's own file is named, left byte for byte, and no pupil is
    // logged on.
    void rememberedPupilByWhatTheFileHolds_data() { PupilFileKinds::addRows("Secret"); }
    void rememberedPupilByWhatTheFileHolds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, pupil);
        QTemporaryDir home(QDir::tempPath() + "/quorvel-startfiles-XXXXXX");
        QVERIFY(home.isValid());
        const QString data = support(home);
        rememberedInRoom4(data, "Tom.qvp");
        const QString path = data + "/Pupils/Room 4/Tom.qvp";
        writeFile(path, bytes);
        const QMap<QString, QString> seen = launch(home.path());
        QVERIFY(seen.contains("pupil"));
        QCOMPARE(seen.value("pupil"), pupil ? QStringLiteral("Tom") : QString());
        if (pupil) {
            QCOMPARE(seen.value("messages"), QString());
        } else {
            QVERIFY2(seen.value("messages")
                         .contains("The file \"Tom.qvp\" was left as it is: it is not a pupil file"),
                     qPrintable(seen.value("messages")));
            QCOMPARE(bytesOf(path), bytes);
        }
    }

    // A write of the user-options file that was killed left its marked temporary: the next
    // write of that file removes it, and leaves a file a person put beside it.
    void userOptionsLeftoverGoesAtTheNextWrite()
    {
        QTemporaryDir home(QDir::tempPath() + "/quorvel-startfiles-XXXXXX");
        QVERIFY(home.isValid());
        const QString data = support(home);
        rememberedInRoom4(data, "Ann.qvp");
        const QString leftover = data + "/.Quorvel User Options.qvsave-Ab12Cd";
        const QString kept = data + "/Quorvel User Options.myCopy";
        writeFile(leftover, "Room 4\rAnn");
        writeFile(kept, "Room 4\rAnn.qvp\r");
        const QMap<QString, QString> seen = launch(home.path(), "logoff after the file went");
        QCOMPARE(seen.value("pupil"), QStringLiteral("Ann"));
        QVERIFY2(!QFileInfo::exists(leftover), "the killed write's temporary is still there");
        QVERIFY(QFileInfo(kept).isFile());
        QCOMPARE(TextFile::readLines(data + "/Quorvel User Options").mid(0, 2), (QStringList{"Room 4", "Ann.qvp"}));
    }
};

QV_CHILD_TEST_MAIN(TestStartFiles, kChildVar, runChild)
#include "tst_startfiles.moc"
