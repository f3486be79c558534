#include "mainwindow/mainwindow.h"
#include "platform/speechengine.h"
#include "platform/userlogin.h"
#include "shell/class1.h"
#include "shell/datafolders.h"
#include "shell/menubar1.h"
#include "shell/messagedialog.h"
#include "shell/module1.h"
#include "shell/preferencesfile.h"
#include "shell/reallyquit.h"
#include "testenv.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace {
SilentSpeechEngine *silent()
{
    return qobject_cast<SilentSpeechEngine *>(SpeechEngine::instance());
}

// Clicks a button of the quit question once it is up.
void answerQuitQuestion(const char *button)
{
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, button] {
        if (!ReallyQuit::exists() || !ReallyQuit::shared()->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        ReallyQuit::shared()->findChild<QPushButton *>(button)->click();
    });
    poll->start(20);
}
} // namespace

// Stands in for the browser.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    explicit UrlCatcher(QList<QUrl> *seen) : m_seen(seen) {}
public Q_SLOTS:
    void open(const QUrl &url) { m_seen->append(url); }

private:
    QList<QUrl> *m_seen;
};

class TestApplication : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Account mode with a login name: the account's own history file is the pupil, and the
    // pupil buttons are off. Start-up also installs the folders and reads the settings.
    void initTestCase()
    {
        QDir().mkpath(Module1::QVPrefsFolder());
        Module1::IndividualAccountMode = true;
        Module1::Talkative = true;
        Module1::TeacherMode = true;
        Module1::Voice = PreferencesFile::firstRunVoice();
        QVERIFY(Module1::SavePreferences());
        Module1::IndividualAccountMode = false;
        Module1::Talkative = false;

        Class1::App()->Event_Open();

        QVERIFY(Module1::PrefsRead);
        QVERIFY(Module1::IndividualAccountMode);
        QVERIFY(Module1::Talkative);
        for (const char *folder : {"Tests", "Pupils"})
            QVERIFY2(QDir(Module1::QVPrefsFolder() + "/" + folder).exists(), folder);
        MainWindow *main = MainWindow::shared();
        QVERIFY(main->isVisible());
        QCOMPARE(main->LoadPupilLabel->text(), Platform::userLoginName());
        QCOMPARE(Module1::PupilFile, Module1::QVPrefsFolder() + "/Quorvel History");
        QVERIFY(!main->NewPupilButton->isEnabled());
        QVERIFY(!main->ChoosePupilButton->isEnabled());
        QVERIFY(!main->LogoffButton->isEnabled());
        QVERIFY(Module1::Threader && Module1::Threadz && Module1::sc && Module1::SpeechTimer);
        QCOMPARE(Module1::vchr17, QString(QChar(17)));
        // A pupil is loaded, so no welcome.
        QVERIFY(!silent()->transcript().contains("Welcome to quorvel."));
    }

    // Check for Update and Preferences are always on; Options while a pupil is loaded and pupils
    // may keep their own options; the windows not in this build keep their items off.
    void enablesApplicationItems()
    {
        MenuBar1::shared()->updateEnabling();
        QVERIFY(MenuBar1::shared()->item("HelpCheckforUpdate")->isEnabled());
        QVERIFY(MenuBar1::shared()->item("PreferencesMenu")->isEnabled());
        QVERIFY(MenuBar1::shared()->item("PupilOptions")->isEnabled());
        Module1::DUserPrefs = true;
        MenuBar1::shared()->updateEnabling();
        QVERIFY(!MenuBar1::shared()->item("PupilOptions")->isEnabled());
        Module1::DUserPrefs = false;
        QVERIFY(!MenuBar1::shared()->item("EditTestMenu")->isEnabled());
        QVERIFY(MenuBar1::shared()->item("FileQuit")->isEnabled());
    }

    // Help opens the help page from the support folder in the browser. No desktop launcher on the
    // PATH: Qt's own way to a browser is taken (the launcher's way is tst_helplauncher's).
    void helpOpensPage()
    {
        QList<QUrl> opened;
        UrlCatcher catcher(&opened);
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        const QByteArray path = qgetenv("PATH");
        QTemporaryDir noLauncher;
        qputenv("PATH", QFile::encodeName(noLauncher.path()));
        QVERIFY(MenuBar1::shared()->dispatch("InfoMenu"));
        qputenv("PATH", path);
        QDesktopServices::unsetUrlHandler("file");
        QCOMPARE(opened.size(), 1);
        QVERIFY(opened.first().toLocalFile().endsWith("/index.htm"));
        QVERIFY(QFile::exists(opened.first().toLocalFile()));
    }

    void refusesDocuments()
    {
        Class1::App()->Event_OpenDocument(TestEnv::home() + "/some.qvp");
        QVERIFY(MessageDialog1::exists());
        QCOMPARE(MessageDialog1::shared()->StaticText1->text(),
                 QStringLiteral("Please choose your Pupil or Test from within Quorvel."));
        MessageDialog1::shared()->PushButton1->click();
        QVERIFY(TestEnv::waitFor([] { return !MessageDialog1::exists(); }));
    }

    // Don't Quit says so and leaves the closing flags as they were, so the windows close and
    // show as before.
    void dontQuitRestoresFlags()
    {
        Module1::QuitWindowClose = true;
        Module1::quitwindow = false;
        silent()->clearTranscript();
        answerQuitQuestion("PushButton1");
        QVERIFY(MenuBar1::shared()->dispatch("FileQuit"));
        QVERIFY(!ReallyQuit::exists() || !ReallyQuit::shared()->isVisible());
        QVERIFY(Module1::QuitWindowClose);
        QVERIFY(!Module1::quitwindow);
        QVERIFY(!Module1::waitingForModal);
        const QStringList said = silent()->transcript();
        QVERIFY2(said.contains("Are you sure you want to quit?"), qPrintable(said.join(" | ")));
        QVERIFY2(said.contains("I'm glad you reconsidered."), qPrintable(said.join(" | ")));
        QVERIFY(MainWindow::exists());
    }

    // Quit bids the pupil good-bye, saves the history file, lets the sentence finish and
    // closes the windows.
    void quitSavesAndSaysGoodbye()
    {
        const QString history = Module1::QVPrefsFolder() + "/Quorvel History";
        QFile::remove(history);
        silent()->clearTranscript();
        Module1::SayQueue << "never said";
        answerQuitQuestion("Okbutton");
        MenuBar1::shared()->dispatch("FileQuit");
        QVERIFY(Module1::quitwindow);
        QVERIFY(Module1::QuitWindowClose);
        QVERIFY(!Module1::test);
        const QStringList said = silent()->transcript();
        QVERIFY2(said.contains("See you next time " + Platform::userLoginName()), qPrintable(said.join(" | ")));
        QVERIFY(!said.contains("never said"));
        QCOMPARE(ubound(Module1::SayQueue), 0);
        QVERIFY(QFile::exists(history));
        QVERIFY(!Module1::spk);
        QVERIFY(TestEnv::waitFor([] { return !MainWindow::exists(); }));
    }
};

int main(int argc, char *argv[])
{
    TestEnv::prepare();
    Class1 app(argc, argv);
    TestApplication tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_application.moc"
