// The pupil file on the main window: checking, loading, saving, unloading and making pupils,
// and the Pupil menu's commands.
#include "mainwindow/mainwindow.h"
#include "classeditor/classroster.h"

#include "mainwindow/pupilcommands.h"
#include "mainwindow/pupilfile.h"
#include "platform/cipher.h"
#include "platform/coopthread.h"
#include "platform/processexit.h"
#include "platform/textfile.h"
#include "platform/ticks.h"
#include "selection/namedialog.h"
#include "settings/newpassword.h"
#include "settings/passwordchangemodal.h"
#include "settings/passwordmodal.h"
#include "shell/datafolders.h"
#include "shell/filetypes.h"
#include "shell/messagedialog.h"
#include "shell/module1.h"
#include "shell/savefailure.h"
#include "shell/useroptionsfile.h"
#include "shell/waitguard.h"
#include "speech/speechchannel.h"
#include "speech/speechqueue.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>

#include <optional>
#include <utility>

using namespace PupilFileFormat;

namespace
{

const QString kNoEntry = QStringLiteral("no entry made");

void showMessage(const QString &text)
{
    QApplication::beep();
    MessageDialog1 *box = MessageDialog1::toWaitOn();
    box->StaticText1->setText(text);
    box->showModal();
}

QString quoted(const QString &text)
{
    return u'"' + text + u'"';
}

// The default pupil password as new pupil files hold it: capitalised.
QString capitalisedDefault()
{
    QString word = Cipher::defaultPassword().toLower();
    if (!word.isEmpty())
        word[0] = word[0].toUpper();
    return word;
}

// Opens a pupil file for reading, pausing up to a second after each failed attempt: 6
// attempts in all, 31 in network mode. The lines are read at once and the file closed; holds
// says what the file holds.
bool readPupilLines(const QString &path, QStringList *lines, Holds *holds)
{
    const int limit = Module1::NetworkActive ? 30 : 5;
    int failures = 0;
    // Held from the first failed attempt: the retries let events run.
    std::optional<WaitGuard> guard;
    for (;;) {
        QFile file(path);
        if (TextFile::openForReading(file)) {
            // A file too large to be a pupil file is refused at once, like one that cannot be read.
            QByteArray bytes;
            if (!TextFile::readCapped(file, &bytes))
                return false;
            *lines = TextFile::splitLines(QString::fromUtf8(bytes));
            *holds = holdsOf(bytes);
            return true;
        }
        if (!guard)
            guard.emplace(QStringLiteral("Waiting for the file ") + quoted(QFileInfo(path).fileName()) +
                              QStringLiteral(" to open\u2026"),
                          WaitGuard::Work::PupilFile);
        const int deadline = Ticks() + int(60 * Platform::random().generateDouble());
        Fibers::waitUntil([deadline] { return Ticks() >= deadline; });
        if (++failures > limit)
            return false;
    }
}

// The file's name with its first ".qvp" taken out, for dialog titles.
QString titleName(const QString &path)
{
    QString name = QFileInfo(path).fileName();
    const int at = name.indexOf(Extension, 0, Qt::CaseInsensitive);
    if (at >= 0)
        name.remove(at, Extension.size());
    return name;
}

// True when folder holds an item named name or name + ".qvp", letter case ignored.
bool nameTaken(const QDir &folder, const QString &name)
{
    const QStringList entries =
        folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0 ||
            entry.compare(name + Extension, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// What a log-on says of someone's own file in a pupil's place.
QString someoneElsesFile(const QString &path)
{
    return QStringLiteral("Sorry. No pupil could be logged on. ") +
           ClassRoster::leftAloneMessage({QFileInfo(path).fileName()});
}

bool isTestFile(const QString &path)
{
    return QFileInfo(path).isFile() &&
           (FileTypes::pTextPlain.matches(path) || FileTypes::pQuorvelTest.matches(path));
}

} // namespace

bool MainWindow::PasswordCheck(const QString &file)
{
    jcp = false;
    Module1::PasswordEntry.clear();
    Module1::TempPassword.clear();

    const QString path = resolvePupilItem(file);
    if (path.isEmpty())
        return false;

    QStringList lines;
    Holds holds = Holds::Pupil;
    if (!readPupilLines(path, &lines, &holds)) {
        Module1::Alert(QStringLiteral("Unable to open Pupil file"),
                       QStringLiteral("Please check that access permissions are read/write"), 0, true);
        return false;
    }
    // Someone's own file is no pupil's. An empty file is a pupil's whose record was lost: its
    // password went with it, so only the teacher password opens it (or none, where pupils need
    // none), and her next save mends it.
    if (holds == Holds::SomethingElse) {
        showMessage(someoneElsesFile(path));
        return false;
    }
    if (!Module1::RequirePupilPasswords) {
        Module1::PasswordEntry = Module1::TempPassword;
        return true;
    }

    Module1::TempPassword = passwordFromLine(lines.value(4));
    bool cancelled = false;
    if (Module1::TempPassword.compare(Cipher::defaultPassword(), Qt::CaseInsensitive) == 0) {
        if (Module1::Talkative)
            Module1::SayQueue << QStringLiteral("Please enter a new password.");
        NewPassword *dialog = NewPassword::shared();
        dialog->setWindowTitle(QStringLiteral("Enter New Password For ") + titleName(path));
        dialog->showModal();
        jcp = true;
        cancelled = Module1::TempPassword.isEmpty();
        Module1::PasswordEntry = cancelled ? kNoEntry : Module1::TempPassword;
    } else {
        PasswordModal *prompt = PasswordModal::shared();
        prompt->setWindowTitle(QStringLiteral("Please Enter Password For ") + titleName(path));
        prompt->showModal();
        cancelled = PasswordModal::Cancelled;
    }
    // A cancelled dialog opens nothing, whatever the stored password is.
    if (cancelled)
        return false;
    const QString &entry = Module1::PasswordEntry;
    if (entry.compare(Module1::TempPassword, Qt::CaseInsensitive) == 0)
        return true;
    if (Module1::TeacherPassword.matches(entry)) {
        // The teacher password is not kept once it has been checked.
        Module1::PasswordEntry.clear();
        return true;
    }
    showMessage(QStringLiteral("Sorry, that's not the correct password."));
    return false;
}

void MainWindow::LoadThePupil()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window != this && window->isVisible() &&
            window->windowTitle().left(7).compare(QStringLiteral("History"), Qt::CaseInsensitive) == 0)
            window->close();
    }

    if (Module1::IndividualAccountMode && !QFileInfo(Module1::PupilFile).isFile())
        SaveThePupil();

    const QString path = resolvePupilItem(Module1::PupilFile);
    if (path.isEmpty())
        return;
    Module1::PupilFile = path;

    const QFileInfo info(path);
    if (!info.isWritable()) {
        Module1::Alert(
            QStringLiteral("The file ") + quoted(info.fileName()) +
                QStringLiteral(" couldn't be opened for writing."),
            QStringLiteral("The existing file appears to be read-only. Make sure access permissions are "
                           "set correctly for this file and the folder ") +
                quoted(QFileInfo(Module1::PupilFolSel).fileName()) + u'.',
            0, true);
        return;
    }

    QStringList lines;
    Holds holds = Holds::Pupil;
    if (!readPupilLines(path, &lines, &holds)) {
        Module1::Alert(QStringLiteral("Unable to open Pupil file"),
                       QStringLiteral("Please check that access permissions are read/write"), 0, true);
        return;
    }
    PupilData data;
    const bool newPassword = jcp;
    jcp = false; // the password just chosen serves this load only
    if (holds == Holds::SomethingElse) {
        showMessage(someoneElsesFile(path));
        return;
    }
    if (holds == Holds::DamagedPupil) {
        data = recordOfEmptyFile(); // written into the file at her next save
    } else if (parse(lines, data) != ReadResult::Ok) {
        // A damaged file loads nothing: the records stay as they were.
        Module1::Alert(QStringLiteral("Ooops! A file was moved since I last looked."),
                       QStringLiteral("Please try again."), 1, true);
        return;
    }

    PupilRecords::apply(data);
    if (newPassword) // it replaces the default the file holds
        Module1::PupilPassword = Module1::TempPassword;
    NumberWords->setCurrentIndex(data.numberWordsIndex);
    SetNumWords(data.numberWordsIndex);
    IntegrateCheckbox->setChecked(data.integrate);
    Module1::Integrate = data.integrate;

    bool testLoaded = false;
    if (data.testReference.compare(NoTest, Qt::CaseInsensitive) != 0) {
        Module1::TestFile = resolveTestReference(data.testReference, Module1::NetActiveFol(false));
        if (isTestFile(Module1::TestFile)) {
            ParseLoadTest();
            testLoaded = !LoadTestLabel->text().isEmpty();
        }
    }
    if (!testLoaded) {
        // No test of this pupil's: none of an earlier pupil's words may count for this one (the
        // mastery grid and the quota and progress stored with the pupil are made from them).
        Module1::TestFile.clear();
        LoadTestLabel->clear();
        CategoryLabel->clear();
        for (QStringList *list :
             {&Module1::Word, &Module1::AltWord, &Module1::FullWord, &Module1::Saying, &Module1::EntireLine})
            *list = QStringList(1);
    }

    // The base of the next save's merge: what a save would write now, but with the password the
    // file holds, so that one chosen at this log-on counts as changed here.
    PupilData base = heldPupilRecord();
    base.password = data.password;
    base.unreadPasswordLine = data.unreadPasswordLine;
    PupilRecords::setBase(path, base);

    if (!Module1::IndividualAccountMode) {
        LoadPupilLabel->setText(pupilNameOf(path));
        LogoffButton->setEnabled(true);
    } else {
        NewPupilButton->setEnabled(false);
        LogoffButton->setEnabled(false);
    }
    ShowResultsButton->setEnabled(true);

    if (Module1::Talkative) {
        const QString name =
            Module1::NamePronounce.isEmpty() ? LoadPupilLabel->text() : Module1::NamePronounce;
        Module1::SayQueue << QStringLiteral("Hello ") + name;
        const bool hasTest = !LoadTestLabel->text().isEmpty();
        if (hasTest && !Module1::DNumberWords)
            Module1::SayQueue << QStringLiteral(
                "You may now select the number of words you want and start the drill.");
        else if (!hasTest && !Module1::DTestSelecting)
            Module1::SayQueue << QStringLiteral("You may now choose a test.");
        else if (!hasTest)
            Module1::SayQueue << QStringLiteral(
                "tell your teacher to assign you a test or turn test selection back on in the preferences");
        else
            Module1::SayQueue << QStringLiteral("You may now start the drill");
    }
}

PupilData MainWindow::heldPupilRecord() const
{
    const int words = NumberWords->currentIndex();
    const QString reference =
        testReference(!Module1::TestFile.isEmpty(), CategoryLabel->text(), LoadTestLabel->text());
    return PupilRecords::capture(words >= 0 && words < WordChoices ? words : 0, reference);
}

namespace
{
// One save of the pupil's file at a time: a save asked while another waits for the lock (the
// verdict's booking, a session's request) runs after it, with what is current then. Made inside
// the wait, it would write the file on top of the waiting save, which then records as the base of
// the next merge what it settled before the wait, and the next save adds the drill again.
bool g_pupilSaving = false;
bool g_pupilSaveAsked = false;
} // namespace

void MainWindow::SaveThePupil()
{
    // The X server gone: the save under way waits for a lock and never goes on, so this one,
    // made with what is held now, is the one written.
    if (g_pupilSaving && !Platform::endingAtOnce()) {
        g_pupilSaveAsked = true;
        return;
    }
    g_pupilSaveAsked = false;
    // A save that failed has said so; the next one asked writes what is held then.
    bool written = false;
    do {
        written = saveThePupilOnce();
    } while (written && std::exchange(g_pupilSaveAsked, false));
    m_lastSaveWritten = written;
}

bool MainWindow::saveThePupilOnce()
{
    const QString label = LoadPupilLabel->text();
    if (label.isEmpty())
        return false;
    if (Module1::PupilFile.isEmpty()) {
        showMessage(QStringLiteral("Sorry. The file ") + quoted(label) +
                    QStringLiteral(" couldn't be found because it has been moved or deleted."));
        LoadPupilLabel->clear();
        return false;
    }

    if (Module1::IndividualAccountMode) {
        Module1::PupilFile = QDir(Module1::QVPrefsFolder()).filePath(AccountFileName);
    } else if (!QFileInfo(Module1::PupilFile).isFile()) {
        // A pupil just made is named without the extension; one whose file was deleted while
        // it was loaded keeps its name, extension and all.
        const QFileInfo item(Module1::PupilFile);
        const QString folder = Module1::PupilFolSel.isEmpty() ? item.absolutePath() : Module1::PupilFolSel;
        QString name = item.fileName();
        if (!name.endsWith(Extension, Qt::CaseInsensitive))
            name += Extension;
        Module1::PupilFile = QDir(folder).filePath(name);
    }

    // Everything this save writes is settled here, before the lock may make it wait: while it
    // waits, events run, and nothing read from the window or the shared records afterwards could
    // be trusted to belong to this pupil.
    const QString path = Module1::PupilFile;
    const QString folder = quoted(QFileInfo(Module1::PupilFolSel).fileName());
    const bool network = Module1::NetworkActive;
    // The file as it is now, with only what changed here since it was read or last written: the
    // same pupil may have saved on another computer, or the teacher changed it in the class
    // editor there. A file that is gone or damaged gets what is held here, so nothing is lost.
    const PupilData ours = heldPupilRecord();
    std::optional<PupilData> base;
    if (const PupilData *held = PupilRecords::baseFor(path))
        base = *held;
    const QStringList options = UserOptionsFile::userOptionLines();
    const QString optionsFile = QDir(Module1::QVPrefsFolder()).filePath(DataFolders::kUserOptionsName);

    PupilData data = ours;
    bool unreadable = false;
    bool somethingElse = false;
    bool written = false;
    QString error;
    {
        g_pupilSaving = true;
        const auto saving = qScopeGuard([] { g_pupilSaving = false; });
        // While it waits the pupil can be neither changed nor unloaded, nor the program quit.
        WaitGuard guard(QStringLiteral("Waiting for another computer to finish saving %1\u2026").arg(label),
                        WaitGuard::Work::PupilFile);
        // The read, the merge and the write are one step for every program saving this pupil.
        SaveLock lock(path);
        if (lock.held())
            removeLeftoverTemporaries(path);
        // Someone's own file put under the pupil's name: written over, it would be lost.
        somethingElse = holdsSomethingElse(path);
        if (base && !somethingElse) {
            PupilData theirs;
            const bool exists = QFileInfo(path).isFile();
            const ReadResult read = exists ? readFile(path, theirs) : ReadResult::CannotOpen;
            if (read == ReadResult::Ok)
                data = merge(*base, ours, theirs);
            // There but unreadable (access taken away): never written over blind.
            unreadable = exists && read == ReadResult::CannotOpen;
        }
        written = !unreadable && !somethingElse && writeFile(path, data, &error);
    }
    if (written) {
        PupilRecords::setBase(path, ours);
        // The pupil is saved: a failure now is the options file's, and the message names that one.
        QString optionsError;
        if (!UserOptionsFile::write(optionsFile, options, &optionsError))
            showMessage(QStringLiteral("Sorry. ") + SaveFailure::message(optionsFile, optionsError));
        return true;
    }

    QString message = QStringLiteral("Sorry. The file ") + quoted(label);
    if (somethingElse) {
        showMessage(message + QStringLiteral(" couldn't be saved. ") +
                    ClassRoster::leftAloneMessage({QFileInfo(path).fileName()}));
        return false;
    }
    // One that could not be read was never written: what stopped it is named, not the folder.
    if (const QString cause = unreadable ? ClassRoster::saveFailureCause(path, error) : QString();
        !cause.isEmpty()) {
        showMessage(message + QStringLiteral(" couldn't be saved: ") + cause);
        return false;
    }
    if (network)
        message += QStringLiteral(" couldn't be saved. Make sure Access Privileges are set correctly for the folder ") +
                   folder + u'.';
    else
        message += QStringLiteral(" couldn't be saved. Make sure the folder ") + folder +
                   QStringLiteral(" is not locked.");
    // Then what really went wrong, when it is not a locked folder or file (a full disk).
    QString cause = ClassRoster::saveFailureCause(path, error);
    if (!cause.isEmpty()) {
        cause[0] = cause.at(0).toUpper();
        message += u' ' + cause;
    }
    showMessage(message);
    return false;
}

void MainWindow::UnloadMethod()
{
    SaveThePupil();
    LoadPupilLabel->clear();
    LoadTestLabel->clear();
    CategoryLabel->clear();
    ClassLabel->clear();
    Module1::PupilFolSel = Module1::NetActiveFol(true);
    ShowResultsButton->setEnabled(false);
    LogoffButton->setEnabled(false);
    Module1::PupilFile.clear();
    Module1::TestFile.clear();
    PupilRecords::clearEntries();
    PupilRecords::forgetBase();
    Module1::NamePronounce.clear();
    Module1::HangManWins = 0;
    Module1::HangManLoses = 0;
    // One pupil's mastery fanfare never plays for the next, nor her drill's booking.
    Module1::congrats = false;
    Module1::VerdictDue = false;
}

void MainWindow::NewPupilMethod()
{
    if (Module1::test || WaitGuard::busy())
        return;
    SaveThePupil();
    // The end of the run came while that save waited: no pupil is made now.
    if (Module1::EndingQuietly)
        return;

    // The dialog's choice stays its own until the pupil is made: the loaded pupil keeps her class
    // and the way her name is said through every save meanwhile.
    Module1::TempPassword.clear();
    PupilCommands::newPupilChoice = {};
    if (PupilCommands::showNewPupil)
        PupilCommands::showNewPupil();
    const PupilCommands::NewPupilChoice choice = PupilCommands::newPupilChoice;
    const QString name = Module1::TempPassword;
    if (name.isEmpty())
        return;
    const QDir folder(choice.folder);
    // Never write outside the class folder, nor over a pupil.
    const QString problem = NameChecks::problem(name, Extension);
    if (!problem.isEmpty() || nameTaken(folder, name)) {
        Module1::TempPassword.clear();
        showMessage(problem.isEmpty() ? QStringLiteral("That name is already taken. Please choose a different name.")
                                      : problem);
        return;
    }

    QString password;
    if (Module1::RequirePupilPasswords) {
        if (Module1::Talkative && Module1::sc)
            Module1::sc->Say(QStringLiteral("please enter a password."), true, true);
        NewPassword *dialog = NewPassword::shared();
        dialog->setWindowTitle(QStringLiteral("Password for ") + name);
        dialog->showModal();
        if (Module1::TempPassword.isEmpty())
            return;
        password = Module1::TempPassword;
    } else {
        password = capitalisedDefault();
    }
    Module1::TempPassword.clear();

    Module1::PupilFolSel = choice.folder;
    ClassLabel->setText(choice.classText);
    Module1::NamePronounce = choice.pronounce;
    Module1::PupilFile = folder.filePath(name);
    PupilRecords::resetForNewPupil(password);
    Module1::congrats = false;
    LoadPupilLabel->setText(name);
    ShowResultsButton->setEnabled(true);
    LogoffButton->setEnabled(true);
    if (Module1::Talkative)
        Module1::SayQueue << QStringLiteral("Welcome ") +
                                 (Module1::NamePronounce.isEmpty() ? name : Module1::NamePronounce);
    IntegrateCheckbox->setChecked(false);
    Module1::Integrate = false;
    // The other pupil's test goes with its words: the new pupil's mastery starts empty.
    DropLoadedTest();
    NumberWords->setCurrentIndex(0);
    SetNumWords(0);
    SaveThePupil();
    if (Module1::Talkative)
        Module1::SayQueue << (Module1::DTestSelecting
                                  ? QStringLiteral(
                                        "tell your teacher to assign you a test or turn test selection "
                                        "back on in the preferences")
                                  : QStringLiteral("You may now choose a test."));
}

bool MainWindow::_NewPupilMenu_Action()
{
    NewPupilMethod();
    return true;
}

bool MainWindow::_ChangePupilPasswordMenu_Action()
{
    Module1::TempPassword = Module1::PupilPassword;
    PasswordChangeModal *dialog = PasswordChangeModal::shared();
    dialog->setWindowTitle(QStringLiteral("Change Password for ") + LoadPupilLabel->text());
    dialog->showModal();
    Module1::PupilPassword = Module1::TempPassword;
    return true;
}

bool MainWindow::_Unload_Action()
{
    if (WaitGuard::busy())
        return true;
    if (Module1::Talkative) {
        Module1::KillSpeechQueue();
        const QString name =
            Module1::NamePronounce.isEmpty() ? LoadPupilLabel->text() : Module1::NamePronounce;
        if (Module1::sc)
            Module1::sc->Say(QStringLiteral("See you next time ") + name + u'.', true, true);
    }
    UnloadMethod();
    if (Module1::SelClassLaunch)
        ChoosePupilButton_Action(); // the class-and-pupil chooser, as the button opens it
    return true;
}

// The chooser commands open the chooser exactly as the main window's buttons do.
bool MainWindow::_TestChoose_Action()
{
    ChooseTestButton_Action();
    return true;
}

bool MainWindow::_PupilChoose_Action()
{
    ChoosePupilButton_Action();
    return true;
}
