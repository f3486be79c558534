#include "shell/startupconfig.h"

#include "platform/cipher.h"
#include "platform/coopthread.h"
#include "platform/textfile.h"
#include "platform/ticks.h"
#include "shell/datafolders.h"
#include "shell/module1.h"
#include "shell/preferencesfile.h"

#include "mainwindow/mainwindow.h"
#include "settings/firstrunaccount.h"
#include "shell/messagedialog.h"
#include "speech/speechchannel.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QStandardPaths>

namespace
{
// A random pause of up to a second that lets the other work run.
void randomPause()
{
    const int end = Ticks() + int(60 * Platform::random().generateDouble());
    Fibers::waitUntil([end] { return Ticks() >= end; }, 10);
}

int attemptLimit()
{
    return Module1::NetworkActive ? 30 : 5;
}

SettingsUi::Hooks realHooks()
{
    SettingsUi::Hooks h;
    h.notice = [](const QString &text) {
        QApplication::beep();
        MessageDialog1::shared()->StaticText1->setText(text); // shows itself; the caller goes on
    };
    h.modalMessage = [](const QString &text) { Module1::DoMessageDialog(text); };
    h.failure = [](const QString &text, QWidget *window) {
        QApplication::beep();
        MessageDialog1 *box = MessageDialog1::toWaitOn(window);
        box->StaticText1->setText(text);
        box->showModal();
    };
    h.alert = [](const QString &message, const QString &explanation, int icon, bool beep) {
        Module1::Alert(message, explanation, icon, beep);
    };
    h.mainWindow = []() -> QWidget * {
        MainWindow *w = MainWindow::shared();
        w->show();
        return w;
    };
    h.setMainTitle = [](const QString &title) { MainWindow::shared()->setWindowTitle(title); };
    // The teacher's choice, not the line's state: the line is also hidden while no donation page
    // is set, and that must not be saved as "already donated".
    h.donateVisible = [] { return !MainWindow::shared()->DonationDismissed; };
    h.hideDonate = [] {
        MainWindow *w = MainWindow::shared();
        w->DonationDismissed = true;
        w->UpdateDonationLine();
    };
    h.classLabel = [] { return MainWindow::exists() ? MainWindow::shared()->ClassLabel->text() : QString(); };
    h.setClassLabel = [](const QString &text) { MainWindow::shared()->ClassLabel->setText(text); };
    h.setVoice = [](const QString &voice) { return Module1::sc ? Module1::sc->SetVoice(voice) : -1; };
    h.askAccountMode = [] {
        FirstRunAccount *question = FirstRunAccount::shared();
        Fibers::execModal(question);
    };
    h.isWritable = [](const QString &folder) {
        const QFileInfo info(folder);
        return info.isDir() && info.isWritable();
    };
    h.applicationFolder = [] { return QCoreApplication::applicationDirPath(); };
    h.systemPreferencesFolder = [] {
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    };
    return h;
}

SettingsUi::Hooks &current()
{
    static SettingsUi::Hooks hooks = realHooks();
    return hooks;
}

// Raised inside the configuration; any of them ends it with the failure notice.
struct ConfigFailure {
};

// Line 8 of the preferences file at path, in the hash form; the other lines stay as they are.
void rewritePasswordLine(const QString &path)
{
    const QString hashed = Module1::TeacherPassword.line();
    bool ok = false;
    QStringList lines = TextFile::readLines(path, &ok);
    if (hashed.isEmpty() || !ok) // no hash made: the old line is all there is
        return;
    // A short file (seven lines, the password's line missing) is given it: lines it lacks read
    // as empty, so the empty lines put before it change nothing else.
    while (lines.size() < 8)
        lines << QString();
    lines[7] = hashed;
    // A file that cannot be written (beside the application) is tried again at the next start.
    PreferencesFile::write(path, lines);
}

// A preferences file is there when anything but a folder stands in its place: one that is not
// a regular file (a named pipe) is then read, and refused, as an unreadable file is.
bool prefsItemAt(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

void readOrFail(const QString &path)
{
    if (!Module1::ReadPreferences(path))
        throw ConfigFailure{};
    // An older password line can be read back by anyone who can read the file (in network mode,
    // every account): it is replaced by the one-way form now, not at the next save.
    if (Module1::TeacherPassword.readFromOlderForm())
        rewritePasswordLine(path);
}

void firstRun()
{
    using namespace Module1;
    auto &ui = SettingsUi::hooks();
    ui.mainWindow();
    ui.askAccountMode();
    ui.setMainTitle(DataFolders::mainTitle());
    IncorrectSound = false;
    Talkative = true;
    TypeCorrection = true;
    CaseSensitive = true;
    TeacherMode = true;
    TeacherPassword.set(Cipher::defaultPassword());
    Voice = PreferencesFile::firstRunVoice();
    RememberUser = true;
    bcolor = PreferencesFile::defaultColor();
    InitSpeech();
    useVoiceRecording = true;
    PreviewWordList = true;
    // As a read of saved preferences does: New Pupil then starts in the Pupils folder.
    PupilFolSel = NetActiveFol(true);
    if (!SavePreferences())
        throw ConfigFailure{};
}
} // namespace

SettingsUi::Hooks &SettingsUi::hooks()
{
    return current();
}

void SettingsUi::resetHooks()
{
    current() = realHooks();
}

void Module1::MovePreferences()
{
    const QString from = SettingsUi::hooks().systemPreferencesFolder();
    if (from.isEmpty())
        return;
    for (const QString &name :
         {DataFolders::kPrefsName, DataFolders::kHistoryName, DataFolders::kUserOptionsName}) {
        const QString source = from + u'/' + name;
        if (QFileInfo(source).isFile())
            QFile::rename(source, QVPrefsFolder() + u'/' + name); // stays put when it cannot move
    }
}

bool Module1::TestPrivileges(const QString &folder)
{
    auto &ui = SettingsUi::hooks();
    const int limit = attemptLimit();
    for (int attempt = 1; attempt <= limit; ++attempt) {
        if (ui.isWritable(folder))
            return true;
        randomPause();
    }
    return false;
}

QString Module1::CheckNetworkFolders(const QString &folder)
{
    if (!TestPrivileges(folder))
        return DataFolders::kNetworkName;
    const QString pupils = folder + u'/' + DataFolders::kPupils;
    if (QFileInfo::exists(pupils)) {
        if (!TestPrivileges(pupils))
            return DataFolders::kPupils;
        const QString tests = folder + u'/' + DataFolders::kTests;
        if (QFileInfo::exists(tests) && !TestPrivileges(tests))
            return DataFolders::kTests;
    }
    NetworkActive = true;
    NetworkFolder = folder;
    return QStringLiteral("OK");
}

void Module1::CheckRegistration()
{
    auto &ui = SettingsUi::hooks();
    try {
        MovePreferences();

        // The network link, kept in the support folder.
        QString inUse;
        const QFileInfo link(DataFolders::networkLinkPath());
        if (link.isDir()) {
            const QString target = link.canonicalFilePath();
            const QString answer = CheckNetworkFolders(target);
            if (answer == u"OK") {
                inUse = target;
            } else {
                ui.modalMessage(QStringLiteral("You do not have the correct access permissions to the \"") +
                                answer + QStringLiteral("\" folder. Preferences will be read locally."));
                inUse = QVPrefsFolder();
            }
        } else if (link.isSymLink() || link.exists()) {
            ui.modalMessage(
                QStringLiteral("Unable to make network connection. Please make sure you can mount the "
                               "server volume and that the \"Quorvel Network\" link points to an actual "
                               "folder. Preferences will be read locally."));
            inUse = QVPrefsFolder();
        } else {
            inUse = QVPrefsFolder();
        }

        // Local preferences: beside the application, else in the support folder. In network mode the
        // shared preferences come first, so the local ones only stand in when the network has none.
        QString local;
        const QString appFolder = ui.applicationFolder();
        if (!appFolder.isEmpty() && prefsItemAt(appFolder + u'/' + DataFolders::kPrefsName))
            local = appFolder + u'/' + DataFolders::kPrefsName;
        else if (prefsItemAt(DataFolders::supportFolderPath() + u'/' + DataFolders::kPrefsName))
            local = DataFolders::supportFolderPath() + u'/' + DataFolders::kPrefsName;
        if (!local.isEmpty() && !NetworkActive)
            readOrFail(local);

        // The folder in use may take a while to answer (a server volume being mounted).
        const int limit = attemptLimit();
        for (int pauses = 0; !QFileInfo(inUse).isDir() && pauses <= limit; ++pauses)
            randomPause();
        const QString inUsePrefs = inUse + u'/' + DataFolders::kPrefsName;

        if (!PrefsRead) {
            if (prefsItemAt(inUsePrefs))
                readOrFail(inUsePrefs);
            else if (!local.isEmpty())
                readOrFail(local);
            else if (!QFileInfo(inUse).isDir())
                throw ConfigFailure{};
            else
                firstRun();

            if (!NetworkActive && !IndividualAccountMode && !TestPrivileges(NetActiveFol(true))) {
                ui.alert(
                    QStringLiteral(
                        "Quorvel has selected Account Mode because the Pupils folder is not available "
                        "for writing."),
                    QStringLiteral("Account Mode can be changed in Preferences in the Edit menu when the "
                                   "Pupils folder is writable."),
                    0, true);
                IndividualAccountMode = true;
            }
        }
        // The link shows or hides as the folder it leads to does.
        if (NetworkActive) {
            const QString target = DataFolders::followNetworkLink();
            if (!target.isEmpty())
                DataFolders::setHiddenItem(DataFolders::networkLinkPath(), DataFolders::isHiddenItem(target));
        }
    } catch (const ConfigFailure &) {
        ui.notice(QStringLiteral("Unable to save preferences."));
    }
}
