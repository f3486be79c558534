#include "shell/class1.h"

#include "drill/thread1.h"
#include "drill/thread5.h"
#include "mainwindow/mainwindow.h"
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
#include "shell/windowplace.h"
#include "speech/speechchannel.h"
#include "speech/speechqueue.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QWindow>

namespace
{
// Whether the open modal question keeps w from the keyboard, as Qt decides it: a question blocks
// every window but itself and the windows over it; a question within a window blocks only that
// window and the windows it belongs to.
bool blockedBy(const QWidget *w, const QWidget *modal)
{
    const QWindow *window = w->windowHandle();
    const QWindow *question = modal->windowHandle();
    if (!window || !question || window == question || question->isAncestorOf(window, QWindow::IncludeTransients))
        return false;
    if (modal->windowModality() == Qt::ApplicationModal)
        return true;
    for (const QWindow *x = window; x; x = x->parent() ? x->parent() : x->transientParent()) {
        if (x == question || x->isAncestorOf(question))
            return true;
    }
    return false;
}

// What waits for an answer in front of the open question: a notice shown over it, else the question.
QWidget *answeringWindow(QWidget *modal)
{
    if (MessageDialog1::exists()) {
        QWidget *box = MessageDialog1::shared();
        if (box->isVisible() && !blockedBy(box, modal))
            return box;
    }
    return modal;
}

// A click on a window the open question blocks, or the keyboard handed to such a window: the window
// manager may raise it and give it the keyboard, where no key reaches anything. The question (or the
// notice in front of it) comes back to the front with the keyboard once the click is done with.
void keepQuestionInFront(QWidget *w)
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !blockedBy(w, modal))
        return;
    static bool pending = false;
    if (pending)
        return;
    pending = true;
    QTimer::singleShot(50, qApp, [] {
        pending = false;
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        QPointer<QWidget> front = answeringWindow(modal);
        front->raise();
        front->activateWindow();
        // The window manager may have handed the keyboard on already, with Qt left believing the
        // blocked window has it (keys then reach nothing), or may refuse: then it is handed over.
        QTimer::singleShot(250, qApp, [front] {
            if (front && front->isVisible() && QGuiApplication::focusWindow() != front->windowHandle())
                Platform::giveKeyboard(front);
        });
    });
}
} // namespace

Class1::Class1(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Quorvel"));
    setApplicationVersion(QStringLiteral(QV_VERSION));
    setQuitOnLastWindowClosed(false); // only the Quit command ends the program
    MenuBar1::shared()->setApplicationHandler(this);
    connect(this, &QCoreApplication::aboutToQuit, this, &Class1::Event_Close);
    installEventFilter(this); // windows that close while they have the keyboard
    Platform::watchPressAndFocus(this, keepQuestionInFront);
    // Qt itself may make a blocked window its focus window (seen after a click on another window).
    connect(this, &QGuiApplication::focusWindowChanged, this, [](QWindow *focus) {
        for (QWidget *w : topLevelWidgets()) {
            if (focus && w->windowHandle() == focus)
                keepQuestionInFront(w);
        }
    });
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
    if (!MessageDialog1::keepAbove(MainWindow::shared()))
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


bool Class1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Hide && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow()) {
        auto *w = static_cast<QWidget *>(watched);
        // Qt may have let go of the active window already; the focus window tells.
        const bool hadKeyboard = w == activeWindow() || (w->windowHandle() && w->windowHandle() == focusWindow());
        // A click on a window that the open question blocks can leave the keyboard there, where
        // no key reaches anything: it goes back when a window over the question closes.
        QWidget *modal = activeModalWidget();
        const bool keyboardBlocked = modal && modal != w && activeWindow() && blockedBy(activeWindow(), modal);
        if (hadKeyboard || keyboardBlocked)
            giveKeyboardBack(w);
    }
    return QApplication::eventFilter(watched, event);
}

// A window that had the keyboard went away. A window manager gives the keyboard to the window
// behind; without one it is lost until a click, so the window it was over (else the front one)
// asks for it. While a modal question is open, a window it blocks is no place for the keyboard
// (the window manager may have given it one): the question, or a window in front of it, gets it.
void Class1::giveKeyboardBack(QWidget *closing)
{
    QPointer<QWidget> over = closing->parentWidget() ? closing->parentWidget()->window() : nullptr;
    QTimer::singleShot(200, this, [over] {
        QWidget *modal = activeModalWidget();
        auto usable = [modal](QWidget *w) { return w && w->isVisible() && !(modal && blockedBy(w, modal)); };
        if (usable(activeWindow()))
            return;
        QWidget *next = usable(over) ? over.data() : nullptr;
        if (!next) {
            QList<QWidget *> shown;
            for (QWidget *w : topLevelWidgets()) {
                if (usable(w) && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip
                    && w->windowType() != Qt::Desktop && w->objectName() != QLatin1String("BackWindow"))
                    shown << w;
            }
            const QList<QWidget *> stacked = Platform::windowsFrontToBack(shown);
            next = !stacked.isEmpty() ? stacked.first() : (shown.isEmpty() ? nullptr : shown.first());
        }
        if (!next)
            return;
        if (modal)
            next->raise();
        next->activateWindow();
    });
}

bool Class1::event(QEvent *event)
{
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

bool Class1::_AboutQuorvelMenu_Action()
{
    AboutBox *about = AboutBox::shared();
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
    window->show();
    Fibers::execModal(window); // returns once OK or Cancel has closed it
}

void Class1::OpenPupilOptions()
{
    UserOptions::shared()->show();
}

void Class1::CheckForUpdate()
{
    // Asked again while the feed is still being read: the first check answers.
    if (!supdater || supdater->checking())
        return;
    Updater::Result result;
    {
        WaitGuard busy(QStringLiteral("Checking for a newer version of Quorvel…"));
        result = supdater->checkForUpdates();
    }
    if (result.refused)
        return;
    // The boxes belong to the main window: centred over it, and above it.
    const auto ask = [](QMessageBox::Icon icon, const QString &text, QMessageBox::StandardButtons buttons) {
        QWidget *main = WindowPlace::mainWindow();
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
    const QString page = Resources::helpPagePath();
    if (!page.isEmpty() && QFileInfo::exists(page))
        QDesktopServices::openUrl(QUrl::fromLocalFile(page));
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
    if (g_quitAsked)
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
    {
        // The save and the farewell let events run: nothing may load, drill or unload meanwhile.
        WaitGuard farewell(QStringLiteral("Quitting\u2026"));
        if (Module1::Talkative && !Module1::TestEditorOpen) {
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
    Module1::QuitWindowClose = true;
    if (!closeWindowsForQuit()) {
        // A window refused to close: the program goes on as before the question.
        Module1::quitwindow = savedQuitWindow;
        Module1::QuitWindowClose = savedQuitWindowClose;
        keepAWindowShown();
        return true;
    }
    // Every thread body ends now, while the application still runs.
    Fibers::endAll();
    if (QThread::currentThread()->loopLevel() > 1) {
        // Quit was given inside another command's wait (a question of the drill): that command
        // would go on waiting for windows and speech that are gone. Everything is saved and closed,
        // so the program ends here, as main() ends it after the event loop.
        Platform::leaveProcess(0);
    }
    quit();
    return true;
}
