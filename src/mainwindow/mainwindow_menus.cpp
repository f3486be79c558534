// The main window's menu items: which are usable when, what each does, and the teacher gate
// in front of the teacher's commands.
#include "mainwindow/historyrefusal.h"
#include "mainwindow/mainwindow.h"
#include "shell/teachergate.h"

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QPushButton>

#include "classeditor/pupilgroupswindow.h"
#include "platform/coopthread.h"
#include "selection/subgroup.h"
#include "settings/networkfolder.h"
#include "settings/passwordchangemodal.h"
#include "settings/passwordmodal.h"
#include "shell/menubar1.h"
#include "shell/messagedialog.h"
#include "shell/module1.h"
#include "speech/speechchannel.h"
#include "speech/speechqueue.h"

using namespace Module1;

namespace
{

using Handler = bool (MainWindow::*)();
// Maps menu item names to member functions. MenuItemAction fills it on first use and calls the
// entry whose name matches exactly, on its own window, so the table holds no window pointer.
QList<QPair<QString, Handler>> g_bindings;

} // namespace

// Assigns the whole list instead of appending, so calling it again rebuilds the same table without
// duplicates.
void MainWindow::AddMenuHandlers()
{
    g_bindings = {
        {QStringLiteral("TestResultsMenu"), &MainWindow::_TestResultsMenu_Action},
        {QStringLiteral("NewPupilMenu"), &MainWindow::_NewPupilMenu_Action},
        {QStringLiteral("RepeatMenu"), &MainWindow::_RepeatMenu_Action},
        {QStringLiteral("EditTestMenu"), &MainWindow::_EditTestMenu_Action},
        {QStringLiteral("NewTestMenu"), &MainWindow::_NewTestMenu_Action},
        {QStringLiteral("ImportTextTestMenu"), &MainWindow::_ImportTextTestMenu_Action},
        {QStringLiteral("StartTestMenu"), &MainWindow::_StartTestMenu_Action},
        {QStringLiteral("StopTestMenu"), &MainWindow::_StopTestMenu_Action},
        {QStringLiteral("ChangePupilPasswordMenu"), &MainWindow::_ChangePupilPasswordMenu_Action},
        {QStringLiteral("PupilGroupsMenu"), &MainWindow::_PupilGroupsMenu_Action},
        {QStringLiteral("Unload"), &MainWindow::_Unload_Action},
        {QStringLiteral("HangNewGame"), &MainWindow::_HangNewGame_Action},
        {QStringLiteral("TestChoose"), &MainWindow::_TestChoose_Action},
        {QStringLiteral("PupilChoose"), &MainWindow::_PupilChoose_Action},
        {QStringLiteral("CreateNetworkMenu"), &MainWindow::_CreateNetworkMenu_Action},
    };
}

// True means the name was found, not that the command did its work: the handler's own result is
// dropped. StartTestMenu with its button disabled still returns true.
bool MainWindow::MenuItemAction(const QString &name)
{
    if (g_bindings.isEmpty())
        AddMenuHandlers();
    for (const auto &binding : std::as_const(g_bindings)) {
        if (binding.first == name) {
            (this->*binding.second)();
            return true;
        }
    }
    return false;
}

// Only ever enables: an item passed over here keeps the state it had, so the items must already be
// disabled when this is called.
void MainWindow::Event_EnableMenuItems()
{
    MenuBar1 *bar = MenuBar1::shared();
    bar->enable(QStringLiteral("AboutQuorvelMenu"));
    // During a drill the early return leaves just the About item, Repeat and, unless NoCancelTest
    // forbids it, Stop to be enabled.
    if (test) {
        if (!NoCancelTest)
            bar->enable(QStringLiteral("StopTestMenu"));
        bar->enable(QStringLiteral("RepeatMenu"));
        return;
    }
    bar->enable(QStringLiteral("HangNewGame"));
    if (!DNewPupil)
        bar->enable(QStringLiteral("NewPupilMenu"));
    if (!DTestSelecting)
        bar->enable(QStringLiteral("TestChoose"));
    bar->enable(QStringLiteral("PupilChoose"));
    bar->enable(QStringLiteral("StartTestMenu"));
    bar->enable(QStringLiteral("NewTestMenu"));
    if (!LoadPupilLabel->text().isEmpty()) {
        bar->enable(QStringLiteral("TestResultsMenu"));
        bar->enable(QStringLiteral("Unload"));
        if (RequirePupilPasswords && !DPassword)
            bar->enable(QStringLiteral("ChangePupilPasswordMenu"));
    }
    bar->enable(QStringLiteral("PupilGroupsMenu"));
    bar->enable(QStringLiteral("ImportTextTestMenu"));
    if (!LoadTestLabel->text().isEmpty())
        bar->enable(QStringLiteral("EditTestMenu"));
    // The handler tests runInProgress() again, because a run may begin after the menu was last
    // brought up to date.
    if (!NetworkActive && !NetworkFolderThread::runInProgress())
        bar->enable(QStringLiteral("CreateNetworkMenu"));
}

// Speech is silenced before the pupil check, so neither the refusal box nor the History window
// opens over old speech.
bool MainWindow::_TestResultsMenu_Action()
{
    if (!test) {
        if (sc)
            sc->Stop();
        KillSpeechQueue();
        if (!HistoryRefusal::refused(this))
            ShowResultsMethod();
    }
    return false;
}

bool MainWindow::_RepeatMenu_Action()
{
    // Goes through the button, so a disabled RepeatButton makes the menu command do nothing as
    // well.
    RepeatButton->click();
    return false;
}

bool MainWindow::_EditTestMenu_Action()
{
    if (Module1::TeacherGate())
        EditTestMethod();
    return false;
}

bool MainWindow::_NewTestMenu_Action()
{
    if (Module1::TeacherGate())
        NewTestMethod();
    return false;
}

bool MainWindow::_ImportTextTestMenu_Action()
{
    if (Module1::TeacherGate())
        ImportTestTextMethod();
    return false;
}

bool MainWindow::_StartTestMenu_Action()
{
    // The button's enabled state is the condition for the menu too, which keeps both ways of
    // starting a drill in step.
    if (StartTestButton->isEnabled())
        StartTestMethod();
    return false;
}

bool MainWindow::_StopTestMenu_Action()
{
    // Start and Stop share StartTestMethod. No button check is made here; Event_EnableMenuItems
    // enables Stop only while a drill runs.
    StartTestMethod();
    return false;
}

bool MainWindow::_PupilGroupsMenu_Action()
{
    if (Module1::TeacherGate()) {
        Selector = 4;
        // Only this chooser's own choice may name the class to edit.
        ClassPupilFolSel.clear();
        SubGroup::shared()->ShowModalWithin();
        // Still empty after the modal chooser means that no class was named, and the editor stays
        // shut.
        if (!ClassPupilFolSel.isEmpty())
            Fibers::execModal(PupilGroupsWindow::shared());
    }
    return false;
}

bool MainWindow::_HangNewGame_Action()
{
    PlayHangManMethod();
    return false;
}

bool MainWindow::_CreateNetworkMenu_Action()
{
    // The run is tested first, so the teacher gate is not put up for a command that would be
    // turned down anyway.
    if (NetworkFolderThread::runInProgress() || !Module1::TeacherGate())
        return false;
    Fibers::execModal(CreateNetInfo::shared());
    // The thread runs on by itself and goes once its run has ended.
    auto *thread = new NetworkFolderThread(qApp);
    // Connected before Run, so that even a run that ends at once still gets its thread object
    // deleted.
    connect(thread, &CoopThread::finished, thread, &QObject::deleteLater);
    thread->Run();
    return false;
}
