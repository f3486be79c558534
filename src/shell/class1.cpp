#include "shell/class1.h"

#include "drill/thread1.h"
#include "classeditor/pupilgroupswindow.h"
#include "drill/thread5.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/pupilfile.h"
#include "platform/updater.h"
#include "platform/userlogin.h"
#include "platform/coopthread.h"
#include "platform/processexit.h"
#include "platform/windowstack.h"
#include "settings/networkfolder.h"
#include "settings/passwordmodal.h"
#include "settings/preferences.h"
#include "settings/useroptions.h"
#include "shell/aboutwindow.h"
#include "shell/backwindow.h"
#include "shell/datafolders.h"
#include "shell/helppage.h"
#include "shell/install.h"
#include "shell/messagedialog.h"
#include "shell/module1.h"
#include "shell/preferencesfile.h"
#include "shell/reallyquit.h"
#include "shell/startupconfig.h"
#include "shell/teachergate.h"
#include "platform/ticks.h"
#include "shell/useroptionsfile.h"
#include "shell/waitguard.h"
#include "shell/windowmodel.h"
#include "shell/windowplace.h"
#include "speech/speechchannel.h"
#include "speech/speechqueue.h"
#include "testeditor/savechangesdialog.h"
#include "testeditor/testeditor.h"

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSessionManager>
#include <QSet>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

Class1::Class1(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Quorvel"));
    setApplicationVersion(QStringLiteral(QV_VERSION));
    setQuitOnLastWindowClosed(false); // only the Quit command ends the program
    MenuBar1::shared()->setApplicationHandler(this);
    connect(this, &QCoreApplication::aboutToQuit, this, &Class1::Event_Close);
    connect(this, &QGuiApplication::commitDataRequest, this, &Class1::Event_SessionEnd, Qt::DirectConnection);
    // Owners, stacking and the keyboard for every window of the program.
    WindowModel::watch(this);
}

Class1::~Class1()
{
    if (MenuBar1::exists())
        MenuBar1::shared()->setApplicationHandler(nullptr);
}

Class1 *Class1::App()
{
    return qobject_cast<Class1 *>(QCoreApplication::instance());
}

void Class1::Event_Open()
{
    Module1::idlecount = Ticks() + 4000;
    Module1::vchr13 = QString(QChar(13));
    Module1::vchr17 = QString(QChar(17));
    Module1::vchr47 = QString(QChar(47));

    Module1::Threader = new Thread1(this);
    Module1::Threader->Priority = 1;
    Module1::Threadz = new Thread5(this);
    Module1::sc = new SpeechChannel();

    // Without speech the folders and settings are still set up; only speaking is skipped.
    DataFolders::securePrivateFolders();
    // Before anything looks for the data or makes fresh folders in its place.
    const auto cutOffRun = NetworkSetup::finishCutOffRun();
    Module1::InstallMyself();
    Module1::CheckRegistration();
    // A finished setup's network folder gets the teacher's preferences, as a whole run gives it.
    if (cutOffRun == NetworkSetup::Recovery::Finished && Module1::NetworkActive &&
        !QFileInfo(Module1::NetworkFolder + u'/' + DataFolders::kPrefsName).isFile())
        Module1::SavePreferences();
    if (Module1::HideDesktop) {
        BackWindow *back = BackWindow::shared();
        back->setBackgroundColor(Module1::bcolor);
        back->repaintErased();
    }
    if (Module1::sc->SpeechAvailable()) {
        Module1::SpeechTimer = new SpeechTimerClass(this);
        Module1::SpeechTimer->setInterval(500);
        Module1::SpeechTimer->start();
    }
    MainWindow::shared()->show();
    // A notice from the set-up above came first: the main window must not cover it, and it keeps
    // the keyboard. Otherwise the main window asks for the keyboard, since without a window manager
    // nothing gives it to a new window (and an activation asked for now would be carried out once
    // the window is mapped, raising it over the notice).
    if (!WindowModel::waitingWindow())
        MainWindow::shared()->activateWindow();

    supdater = Updater::LoadFramework(this);
    if (supdater)
        supdater->updateCheckInterval = 86400;

    Module1::QuitWindowClose = true;
    Module1::TestWindowClose = true;

    MainWindow *main = MainWindow::shared();
    const QString user = Platform::userLoginName().section(QChar(0), 0, 0);
    if (Module1::IndividualAccountMode && !user.isEmpty()) {
        Module1::FindUserOption();
        main->NewPupilButton->setEnabled(false);
        main->ChoosePupilButton->setEnabled(false);
        main->LogoffButton->setEnabled(false);
        main->LoadPupilLabel->setText(user);
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        main->ClassLabel->setText(QFileInfo(QFileInfo(documents).absolutePath()).fileName());
        Module1::PupilFile = Module1::QVPrefsFolder() + QStringLiteral("/Quorvel History");
        main->LoadThePupil();
    } else if (Module1::FindUserOption() && Module1::RememberUser) {
        Module1::IndividualAccountMode = false;
        // The remembered pupil passes the same password check as a chosen one.
        if (main->PasswordCheck(Module1::PupilFile)) {
            main->LoadThePupil();
        } else {
            // No pupil loaded: no class named for one either.
            Module1::PupilFile.clear();
            main->ClassLabel->clear();
        }
    } else {
        Module1::IndividualAccountMode = false;
    }
    // No pupil came with the launch (none remembered, or the remembered one was refused): the
    // teacher may want one chosen at once.
    if (!Module1::IndividualAccountMode && main->LoadPupilLabel->text().isEmpty() && Module1::SelClassLaunch) {
        Module1::stater = 2;
        main->Timer2->setPeriod(300);
        main->Timer2->setMode(1);
    }

    if (Module1::Talkative && main->LoadPupilLabel->text().isEmpty())
        Module1::sc->Say(QStringLiteral("Welcome to quorvel."));
}

void Class1::Event_Close()
{
    // The event loop has ended and no scheduler tick will come again: every thread body is
    // unwound now, while the application object still exists, so nothing waits for one later.
    if (Module1::Threader)
        Module1::Threader->Kill();
    if (Module1::Threadz)
        Module1::Threadz->Kill();
    Fibers::endAll();
}

void Class1::Event_OpenDocument(const QString &)
{
    QApplication::beep();
    // The box comes up without waiting.
    MessageDialog1::shared()->StaticText1->setText(
        QStringLiteral("Please choose your Pupil or Test from within Quorvel."));
}


bool Class1::event(QEvent *event)
{
    // A quit that is not the program's own: the session manager's Die (Qt turns it into this
    // event) or the platform's end of the application. Left to Qt it would close the windows
    // under whatever waits, ask the editor's question with nobody there, or answer the Quit
    // question as Don't Quit; it ends as a signal ends the program.
    if (event->type() == QEvent::Quit && !m_leaving) {
        Event_EndSignal();
        return true;
    }
    if (event->type() == QEvent::FileOpen) {
        Event_OpenDocument(static_cast<QFileOpenEvent *>(event)->file());
        return true;
    }
    return QApplication::event(event);
}

void Class1::Event_EnableMenuItems()
{
    MenuBar1 *bar = MenuBar1::shared();
    bar->enable(QStringLiteral("PreferencesMenu"));
    bar->enable(QStringLiteral("HelpCheckforUpdate"));
    if (!Module1::DUserPrefs && MainWindow::exists() && !MainWindow::shared()->LoadPupilLabel->text().isEmpty())
        bar->enable(QStringLiteral("PupilOptions"));
}

bool Class1::MenuItemAction(const QString &name)
{
    if (name == QLatin1String("InfoMenu"))
        return _InfoMenu_Action();
    if (name == QLatin1String("PreferencesMenu"))
        return _PreferencesMenu_Action();
    if (name == QLatin1String("AboutQuorvelMenu"))
        return _AboutQuorvelMenu_Action();
    if (name == QLatin1String("PupilOptions"))
        return _PupilOptions_Action();
    if (name == QLatin1String("HelpCheckforUpdate"))
        return _HelpCheckforUpdate_Action();
    if (name == QLatin1String("FileQuit"))
        return _FileQuit_Action();
    if (name == QStringLiteral("EditDonate…"))
        return _EditDonate_Action();
    return false;
}

bool Class1::_InfoMenu_Action()
{
    OpenHelp();
    return true;
}

bool Class1::_PreferencesMenu_Action()
{
    OpenPreferences();
    return true;
}

namespace
{
// The window whose menu bar gave the command: a modal window that has the shared menu bar (the
// class editor, in front of the shown main window) owns what its commands open, else the window
// that stands for the main window.
QWidget *commandOwner()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (modal && modal->isVisible() && modal->findChild<QMenuBar *>(QStringLiteral("MenuBar1"), Qt::FindDirectChildrenOnly))
        return modal;
    return WindowModel::mainOwner();
}

// A window opened from the modal window's menu bar belongs to it and stands across over it, at the
// top its layout gave it; elsewhere it keeps the owner and place it has.
void openFromCommandOwner(QWidget *window, WindowModel::Role role)
{
    QWidget *owner = commandOwner();
    if (!owner || owner == WindowModel::mainOwner() || window->isVisible())
        return;
    WindowModel::adopt(window, role, owner);
    WindowPlace::atTop(window, window->geometry().top(), owner);
}
} // namespace

bool Class1::_AboutQuorvelMenu_Action()
{
    AboutBox *about = AboutBox::shared();
    if (QWidget *owner = commandOwner(); owner != WindowModel::mainOwner() && !about->isVisible()) {
        // The modal window would block About for Qt unless About leads to it; the window manager
        // keeps About in front of it as its dialog.
        openFromCommandOwner(about, WindowModel::Role::Dialog);
        about->winId();
        owner->winId();
        about->windowHandle()->setTransientParent(owner->windowHandle());
    }
    about->show();
    about->raise();
    about->activateWindow();
    return true;
}

bool Class1::_PupilOptions_Action()
{
    OpenPupilOptions();
    return true;
}

bool Class1::_HelpCheckforUpdate_Action()
{
    if (supdater && supdater->checking())
        return true; // the check under way answers
    if (Module1::TeacherGate())
        CheckForUpdate();
    return true;
}

bool Class1::_EditDonate_Action()
{
    const QUrl page = donationUrl();
    if (!page.isEmpty())
        QDesktopServices::openUrl(page);
    return true;
}

QUrl Class1::donationUrl()
{
    return Updater::donationPage();
}

void Class1::OpenPreferences()
{
    if (!Module1::TeacherGate())
        return;
    Preferences *window = Preferences::shared();
    openFromCommandOwner(window, WindowModel::Role::Question);
    window->show();
    Fibers::execModal(window); // returns once OK or Cancel has closed it
}

void Class1::OpenPupilOptions()
{
    UserOptions *window = UserOptions::shared();
    openFromCommandOwner(window, WindowModel::Role::Question);
    window->show();
}

namespace
{
std::optional<WaitGuard> *g_fetchWait = nullptr; // Check for Update's wait, while its fetch runs
bool g_sessionAsking = false;                    // the session's request waits for an editor's answer
} // namespace

void Class1::CheckForUpdate()
{
    // Asked again while the feed is still being read: the first check answers.
    if (!supdater || supdater->checking())
        return;
    // Whose command it was is known now: the wait below may stand in front meanwhile.
    QPointer<QWidget> owner(commandOwner());
    Updater::Result result;
    {
        // The session's request may give this wait up (GiveUpWaitsWithoutSave): the guard goes then.
        std::optional<WaitGuard> busy(std::in_place, QStringLiteral("Checking for a newer version of Quorvel…"));
        g_fetchWait = &busy;
        const auto over = qScopeGuard([] { g_fetchWait = nullptr; });
        result = supdater->checkForUpdates();
    }
    if (result.refused || result.givenUp)
        return;
    // The boxes belong to the window whose command asked (the main window, or the class editor
    // in front of it): centred over it, and above it.
    const auto ask = [owner](QMessageBox::Icon icon, const QString &text, QMessageBox::StandardButtons buttons) {
        QWidget *main = owner && owner->isVisible() ? owner.data() : WindowModel::mainOwner();
        QMessageBox box(icon, QStringLiteral("Check for Update"), text, buttons, main);
        box.setObjectName(QStringLiteral("UpdateMessage"));
        WindowPlace::centredOver(&box, main);
        return box.exec();
    };
    if (!result.ok) {
        ask(QMessageBox::Information, result.error, QMessageBox::Ok);
        return;
    }
    if (!result.newer || result.downloadPage.isEmpty()) {
        ask(QMessageBox::Information, QStringLiteral("Quorvel %1 is the newest version.").arg(applicationVersion()),
            QMessageBox::Ok);
        return;
    }
    const int answer =
        ask(QMessageBox::Question, QStringLiteral("Quorvel %1 is available. Open its download page?").arg(result.version),
            QMessageBox::Yes | QMessageBox::No);
    if (answer == QMessageBox::Yes)
        QDesktopServices::openUrl(result.downloadPage);
}

void Class1::OpenHelp()
{
    Resources::openHelpPage();
}

namespace {
bool g_quitAsked = false; // the quit command is running (its question may be up)

bool isBackdrop(const QWidget *w)
{
    return w->objectName() == QLatin1String("BackWindow");
}

// Closes the windows for the end of the run: the others first, the main window and the backdrop
// last, so a window that refuses (Cancel in an editor's save question) finds the main window
// whole. False when a window refused.
bool closeWindowsForQuit()
{
    QSet<QWidget *> tried;
    for (;;) {
        QWidget *next = QApplication::activeModalWidget();
        if (next && tried.contains(next))
            next = nullptr;
        if (!next) {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (w->isVisible() && w->windowType() != Qt::Desktop && !isBackdrop(w)
                    && !qobject_cast<MainWindow *>(w) && !tried.contains(w)) {
                    next = w;
                    break;
                }
            }
        }
        if (!next)
            break;
        tried.insert(next);
        if (!next->close())
            return false;
    }
    if (MainWindow::exists() && !MainWindow::shared()->close())
        return false;
    if (BackWindow::exists())
        BackWindow::shared()->close();
    return true;
}

// The program never goes on without a window: with none left, the main window comes back.
void keepAWindowShown()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowType() != Qt::Desktop && !isBackdrop(w))
            return;
    }
    MainWindow *main = MainWindow::shared();
    main->show();
    main->raise();
    main->activateWindow();
}
} // namespace

bool Class1::_FileQuit_Action()
{
    // One quit at a time: a second request (say, the close box again) finds the first running.
    // Once the end of the run has begun it is the quit: a Quit held back behind a save, or the
    // close box meanwhile, asks nothing and holds nothing up.
    if (g_quitAsked || Module1::EndingQuietly)
        return true;
    g_quitAsked = true;
    const auto done = qScopeGuard([] { g_quitAsked = false; });
    // A quit that does not complete leaves the flags as they were before the question.
    const bool savedQuitWindow = Module1::quitwindow;
    const bool savedQuitWindowClose = Module1::QuitWindowClose;
    Module1::quitwindow = false;
    Module1::waitingForModal = true;
    ReallyQuit *question = ReallyQuit::shared();
    question->exec();
    Module1::waitingForModal = false;
    if (!Module1::quitwindow) {
        Module1::quitwindow = savedQuitWindow;
        Module1::QuitWindowClose = savedQuitWindowClose;
        keepAWindowShown();
        return true;
    }
    SaveForTheEnd(EndWay::QuitCommand);
    if (!CloseForTheEnd(EndWay::QuitCommand)) {
        // A window refused to close: the program goes on as before the question.
        Module1::quitwindow = savedQuitWindow;
        Module1::QuitWindowClose = savedQuitWindowClose;
        keepAWindowShown();
        return true;
    }
    LeaveForTheEnd();
    return true;
}

// ---- The end of the run: Quit's steps after its question. ----

void Class1::SaveForTheEnd(EndWay way)
{
    // The save and the farewell let events run: nothing may load, drill or unload meanwhile.
    WaitGuard farewell(QStringLiteral("Quitting\u2026"));
    // A drill whose last word is answered is booked even while its verdict is still being said.
    if (Module1::VerdictDue && MainWindow::exists()) {
        Module1::VerdictDue = false;
        MainWindow::shared()->CalcEndofDrill();
    }
    if (way != EndWay::QuitCommand) {
        // Nobody asked at the screen: no goodbye, and what was being said stops.
        Module1::SayQueue = QStringList(1);
        if (Module1::sc)
            Module1::sc->Stop();
    } else if (Module1::Talkative && !Module1::TestEditorOpen) {
        const bool pupilLoaded = MainWindow::exists() && !MainWindow::shared()->LoadPupilLabel->text().isEmpty();
        if (pupilLoaded) {
            const QString name = Module1::NamePronounce.isEmpty() ? MainWindow::shared()->LoadPupilLabel->text()
                                                                  : Module1::NamePronounce;
            Module1::sc->Say(QStringLiteral("See you next time ") + name);
        } else {
            Module1::sc->Say(QStringLiteral("bye bye."));
        }
    }
    if (MainWindow::exists())
        MainWindow::shared()->SaveThePupil();
    while (ubound(Module1::SayQueue) > 0) {
        Module1::SayQueue.removeAt(1);
        QCoreApplication::processEvents();
    }
    while (Module1::StillSpeaking())
        Module1::idleMoment(2);
}

// Closes every window for the end; false when one refused (an editor's Cancel). A signal's end
// asks nothing: an editor's changes are dropped as Don't Save drops them.
bool Class1::CloseForTheEnd(EndWay way)
{
    if (way == EndWay::Signal) {
        Module1::quitwindow = true;
        Module1::changed = false;
    }
    Module1::QuitWindowClose = true;
    return closeWindowsForQuit();
}

void Class1::LeaveForTheEnd()
{
    m_leaving = true;
    // Every thread body ends now, while the application still runs.
    Fibers::endAll();
    if (QThread::currentThread()->loopLevel() > 1) {
        // The end came inside another command's wait (a question of the drill): that command
        // would go on waiting for windows and speech that are gone. Everything is saved and closed,
        // so the program ends here, as main() ends it after the event loop.
        Platform::leaveProcessFromEventLoop(0);
    }
    quit();
}

void Class1::Event_EndSignal()
{
    static bool ending = false;
    if (ending)
        return;
    ending = true;
    DismissForTheEnd();
    const auto started = std::make_shared<bool>(false); // the end's own steps have begun
    QElapsedTimer sinceEnd;
    sinceEnd.start();
    // Quitting ends the process whatever waits, once work holding no save has had this long (a
    // save waiting for another computer's lock has longer). The limit fires only where events
    // run, never inside a write.
    QTimer::singleShot(SignalEndLimitMs, this, [this, started, sinceEnd] { EndLimit(started, sinceEnd); });
    // Work under way (a save waiting for a lock, Quit's own save) finishes first, as Quit waits
    // for it; the signal's end then runs from the event loop.
    WaitGuard::whenFree(QStringLiteral("EndSignal"), [this, started] {
        // A Quit that was saving when the end came has ended the run meanwhile; the limit may
        // have saved for the end already.
        if (m_leaving || *started)
            return;
        *started = true;
        Module1::EndingQuietly = true;
        SaveForTheEnd(EndWay::Signal);
        CloseForTheEnd(EndWay::Signal); // a window that still refuses stays: the end goes on
        LeaveForTheEnd();
    }, WaitGuard::Shows::Nothing); // asks nothing: it waits for no window to come on screen
}

void Class1::EndLimit(std::shared_ptr<bool> started, QElapsedTimer sinceEnd)
{
    if (EndWaitsForSave(sinceEnd.elapsed(), *started)) {
        QTimer::singleShot(50, this, [this, started, sinceEnd] { EndLimit(started, sinceEnd); });
        return;
    }
    // Work that holds no save still runs (a check for an update waiting on the network): the
    // end's save is made now, under it. A pupil file's own wait is not entered again: the file is
    // another computer's until that wait ends.
    if (!*started && !m_leaving && !WaitGuard::pupilFileWaiting()) {
        *started = true;
        Module1::EndingQuietly = true;
        // Its save may wait for a lock in turn: the end's bound still holds.
        QTimer::singleShot(std::max<qint64>(0, EndLockLimitMs - sinceEnd.elapsed()), this, [] {
            Fibers::endAll();
            Platform::leaveProcessFromEventLoop(0);
        });
        SaveForTheEnd(EndWay::Signal);
    }
    // Work on a thread (Create Network's copy) is cut off at its next step, its own clean-up run,
    // as a quit ends it; a cut-off setup is finished or undone at the next start.
    Fibers::endAll();
    Platform::leaveProcessFromEventLoop(0);
}

void Class1::EndWithoutDisplay()
{
    // No window shows and no event runs again: only what a signal's end writes. A notice of a
    // failed save closes as OK at once.
    Module1::EndingQuietly = true;
    if (Module1::VerdictDue && MainWindow::exists()) {
        Module1::VerdictDue = false;
        MainWindow::shared()->CalcEndofDrill();
    }
    if (MainWindow::exists())
        MainWindow::shared()->SaveThePupil();
    PupilGroupsWindow::writeSaveUnderWay();
}

bool Class1::EndWaitsForSave(qint64 sinceEndMs, bool stepsBegun)
{
    static bool waitedForSave = false;
    if (sinceEndMs >= EndLockLimitMs)
        return false;
    if (PupilFileFormat::SaveLock::anyWaiting()) {
        waitedForSave = true;
        return true;
    }
    // That save is written: the end's steps run as soon as the event loop is free, and the end's
    // own save may wait for the lock in its turn.
    return waitedForSave && !stepsBegun && !WaitGuard::busy();
}

void Class1::Event_SessionEnd(QSessionManager &manager)
{
    if (g_sessionAsking)
        return; // a second request while the first one's question is up
    if (WaitGuard::pupilFileWaiting()) {
        // A save of the pupil (or of the class editor's pupils) waits for another computer's lock,
        // and cannot go on while this request waits on top of it: phase 2 comes once every program
        // has saved.
        if (!manager.isPhase2()) {
            manager.requestPhase2();
            return;
        }
        // A save still waiting for another computer's lock (the loaded pupil's, or the class
        // editor's, whatever pupil the main window shows) is not done, and the manager hears so
        // (at a logout that lets the program ask, that keeps the session, as a Cancel would). What
        // the work settled is written when it ends, and the pupil once more after.
        if (PupilFileFormat::SaveLock::anyWaiting())
            manager.cancel();
        WaitGuard::whenFree(QStringLiteral("SessionSave"), [] {
            if (MainWindow::exists())
                MainWindow::shared()->SaveThePupil();
        });
        return;
    }
    CommitForSession(manager);
}

// Nobody answers at the screen from now on: a notice asked from here on does not wait for its
// OK, and the questions and notices a wait asked, which hold that wait, are closed as their OK
// or cancel would: the work under way goes on to its end, and the end follows it.
void Class1::DismissForTheEnd()
{
    Module1::EndingQuietly = true;
    WaitGuard::closeQuestions();
}

// Gives up work that waits and holds no save (Check for Update's fetch), so that the session's
// request may ask its question; false when there is none.
bool Class1::GiveUpWaitsWithoutSave()
{
    if (!g_fetchWait || !*g_fetchWait)
        return false;
    if (supdater)
        supdater->giveUp();
    g_fetchWait->reset();
    return true;
}

// The session's request where no pupil file's own save waits: the pupil is saved now and the
// manager hears "done" only when she was written; then the test editor's question.
void Class1::CommitForSession(QSessionManager &manager)
{
    // Any other wait (a goodbye, a sentence, a check for an update) holds no save: the pupil is
    // saved now, as at rest; Quit's own save has written her already, and this writes the same.
    // A failed save's notice stays up for whoever comes; the manager is not kept waiting on it.
    bool saved = true;
    if (MainWindow::exists()) {
        MessageDialog1::Unattended nobodyWaits;
        MainWindow *main = MainWindow::shared();
        const bool loaded = !main->LoadPupilLabel->text().isEmpty();
        main->SaveThePupil();
        saved = !loaded || main->lastSaveWritten();
    }
    if (!saved)
        manager.cancel(); // the save is not done: the manager hears so (a shutdown is cancelled)
    if (!TestEditor::exists() || !Module1::changed)
        return;
    const bool questionUp = SaveChangesDialog::exists() && SaveChangesDialog::shared()->isVisible();
    if (questionUp) {
        // Close or Quit asked already: its answer is the session's. Where nobody may be asked,
        // the words stay unwritten, as at every end without questions. Asking the manager for
        // leave runs events: an answer given meanwhile is the one.
        SaveChangesDialog::expectAnswer();
        if (!manager.allowsInteraction())
            return;
        g_sessionAsking = true;
        const auto done = qScopeGuard([] { g_sessionAsking = false; });
        if (!SaveChangesDialog::awaitAnswer())
            manager.cancel();
        manager.release();
        return;
    }
    // The editor's question, only where the manager lets the program ask, and never during a
    // wait, where no modal window opens: phase 2 gives the wait time to end, and a wait that
    // holds no save is given up then.
    if (!manager.allowsInteraction())
        return;
    if (WaitGuard::busy()) {
        if (!manager.isPhase2()) {
            manager.requestPhase2();
            return;
        }
        GiveUpWaitsWithoutSave();
        // Still busy (Quit's goodbye, a sentence): the words stay in the editor, unasked, as a
        // checkpoint leaves them.
        if (WaitGuard::busy())
            return;
    }
    g_sessionAsking = true;
    const auto done = qScopeGuard([] { g_sessionAsking = false; });
    if (!SaveChangesDialog::askForSession())
        manager.cancel();
    manager.release();
}
