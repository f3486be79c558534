/*
 * Maps a state's name to a function that puts the program into that state and returns the window
 * to look at. The openers work on shared windows and on Module1's globals, and both outlast the
 * call, so what one opener sets is still there for the next. resetState puts back four flags and
 * the folders; an opener that depends on another global, such as Selector or Mastery, sets it
 * itself. closeEverything then clears the screen except for the main window. All of it sits in an
 * unnamed namespace, so each source file that includes the header gets its own table.
 */
#pragma once
// Every window of the program in each state in which its texts change: a table of openers, each
// building and showing one window and handing it back, for tests that look at every window.
#include "classeditor/newpupilnoclass.h"
#include "classeditor/pupilgroupswindow.h"
#include "classeditor/pupilprogress.h"
#include "drill/retrymodal.h"
#include "hangman/hangwin.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/pupilfile.h"
#include "platform/speechengine.h"
#include "results/resultscontrols.h"
#include "results/resultswindow.h"
#include "selection/namedialog.h"
#include "selection/newclass.h"
#include "selection/newpupil.h"
#include "selection/subgroup.h"
#include "settings/firstrunaccount.h"
#include "settings/networkfolder.h"
#include "settings/newpassword.h"
#include "settings/passwordchangemodal.h"
#include "settings/passwordmodal.h"
#include "settings/preferences.h"
#include "settings/useroptions.h"
#include "shell/aboutwindow.h"
#include "shell/datafolders.h"
#include "shell/messagedialog.h"
#include "shell/module1.h"
#include "shell/reallyquit.h"
#include "shell/suremodal.h"
#include "speech/speechchannel.h"
#include "testeditor/autofillwindow.h"
#include "testeditor/savechangesdialog.h"
#include "testeditor/testeditor.h"
#include "testenv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <functional>

namespace
{
// Being a QString, it also makes the + between it and a plain literal a string concatenation; two
// bare literals could not be added.
const QString CR(QChar(13));

void folder(const QString &path)
{
    // Creates missing parents too, and an existing folder counts as success, so repeated calls do
    // no harm.
    QDir().mkpath(path);
}

// A window in one state: builds and shows it, and hands back the window to look at.
using Opener = std::function<QWidget *()>;

// The messages share one box, so a call replaces the text of the one before; look at the window
// before opening another message. There is no show() here.
QWidget *message(const QString &text)
{
    MessageDialog1 *box = MessageDialog1::shared();
    box->StaticText1->setText(text);
    return box;
}

QWidget *preferencesTab(int tab)
{
    Preferences *p = Preferences::shared();
    p->show();
    // Chosen after show(), so the requested tab is the current one whatever showing does to the
    // panel.
    p->TabPanel1->setCurrentIndex(tab);
    return p;
}

QWidget *optionsTab(int tab)
{
    UserOptions *o = UserOptions::shared();
    o->show();
    o->TabPanel1->setCurrentIndex(tab);
    return o;
}

// The mastery text and the loaded test's name are in place before the results window is fetched
// and shown, so whatever it reads while opening belongs to this state. The default test name
// matches the one quoted in the "words still to master" text.
QWidget *resultsTab(int tab, const QString &mastery, const QString &test = QStringLiteral("Level 12 Words"))
{
    Module1::Mastery = mastery;
    MainWindow::shared()->LoadTestLabel->setText(test);
    ResultsWindow *w = ResultsWindow::shared();
    w->show();
    w->ResultsPanel->setValue(tab);
    return w;
}

// The mode is set before the window is fetched, so that it is already in force if the window is
// built or filled then. The table uses 1 for a pupil, 2 for a test, 3 for a class and 4 for a
// class to edit.
QWidget *chooser(int mode)
{
    Module1::Selector = mode;
    return SubGroup::shared();
}

// Writes all three labels every time: the idle state passes empty strings to wipe what an earlier
// opener, resultsTab included, left in them.
QWidget *mainWindowWith(const QString &pupil, const QString &test, const QString &unit)
{
    MainWindow *w = MainWindow::shared();
    w->show();
    w->LoadPupilLabel->setText(pupil);
    w->LoadTestLabel->setText(test);
    w->CategoryLabel->setText(unit);
    return w;
}

// resetState deletes the tree this class folder lies in, so the folder is made anew before the
// editor is shown. ClassPupilFolSel keeps pointing at it afterwards.
QWidget *classEditor()
{
    Module1::ClassPupilFolSel = Module1::NetActiveFol(true) + QStringLiteral("/Room 4");
    folder(Module1::ClassPupilFolSel);
    PupilGroupsWindow *w = PupilGroupsWindow::shared();
    w->show();
    return w;
}

QWidget *testEditor()
{
    return TestEditor::shared();
}

// Built on the first call and then kept. A QHash has no dependable order, so no opener may count
// on another having run before it. Names must be unique, because a later entry with the same name
// replaces the earlier one.
const QHash<QString, Opener> &openers()
{
    static const QHash<QString, Opener> table = {
        {"main window: idle", [] { return mainWindowWith(QString(), QString(), QString()); }},
        {"main window: pupil and test loaded",
         [] { return mainWindowWith("Alexandra", "Level 12 Words", "Unit 3:Week 4"); }},
        {"About", [] {
             AboutBox *w = AboutBox::shared();
             w->show();
             return static_cast<QWidget *>(w);
         }},
        {"Preferences: General", [] { return preferencesTab(0); }},
        {"Preferences: Speech", [] { return preferencesTab(1); }},
        {"Preferences: Passwords", [] { return preferencesTab(2); }},
        {"Preferences: Pupil Privileges", [] { return preferencesTab(3); }},
        {"Preferences: network mode", [] {
             // Left on, because the window is looked at after the opener returns; resetState
             // switches it off again.
             Module1::NetworkActive = true;
             return preferencesTab(0);
         }},
        {"Pupil Options: General", [] { return optionsTab(0); }},
        {"Pupil Options: Sound", [] { return optionsTab(1); }},
        {"results: Last Drill", [] { return resultsTab(0, PupilFileFormat::DefaultMastery); }},
        {"results: Mastery Status", [] { return resultsTab(1, PupilFileFormat::DefaultMastery); }},
        {"results: Drill Log", [] { return resultsTab(2, PupilFileFormat::DefaultMastery); }},
        {"results: Graph", [] { return resultsTab(3, PupilFileFormat::DefaultMastery); }},
        {"results: Troublers", [] { return resultsTab(4, PupilFileFormat::DefaultMastery); }},
        {"results: a test mastered", [] {
             return resultsTab(1,
                               "Congratulations!" + CR + CR + "You've mastered \"Level 29\"." + CR + CR +
                                   "You are a master speller!" + CR + CR + "Now try drilling on \"Basic Words\".",
                               "Level 29");
         }},
        {"results: words still to master", [] {
             return resultsTab(1, "You need to master 12 more words in order to achieve mastery of" + CR +
                                      "\"Level 12 Words\". Keep up the good work!");
         }},
        {"chooser: pupil", [] { return chooser(1); }},
        {"chooser: test", [] { return chooser(2); }},
        {"chooser: class", [] { return chooser(3); }},
        {"chooser: class to edit", [] { return chooser(4); }},
        {"New Pupil", [] {
             NewPupil *w = NewPupil::shared();
             w->show();
             return static_cast<QWidget *>(w);
         }},
        {"New Class", [] {
             NewClass *w = NewClass::shared();
             w->show();
             return static_cast<QWidget *>(w);
         }},
        {"password", [] {
             PasswordModal *w = PasswordModal::shared();
             w->show();
             return static_cast<QWidget *>(w);
         }},
        {"new password", [] {
             NewPassword *w = NewPassword::shared();
             w->show();
             return static_cast<QWidget *>(w);
         }},
        {"password change", [] {
             PasswordChangeModal *w = PasswordChangeModal::shared();
             w->show();
             return static_cast<QWidget *>(w);
         }},
        {"quit question", [] {
             Module1::test = false;
             ReallyQuit *w = ReallyQuit::shared();
             w->show();
             return static_cast<QWidget *>(w);
         }},
        {"quit question in a drill", [] {
             // The same dialog serves both quit questions, so each opener sets the flag itself,
             // before fetching it.
             Module1::test = true;
             ReallyQuit *w = ReallyQuit::shared();
             w->show();
             return static_cast<QWidget *>(w);
         }},
        {"stop question", [] {
             SureModal *w = SureModal::shared();
             w->label1->setText("Are you sure you want to clear your HangMan scores?");
             w->show();
             return static_cast<QWidget *>(w);
         }},
        {"retry question", [] {
             // This dialog also serves the preview question below. Both openers set Preview
             // explicitly, so neither depends on which ran first.
             Module1::Preview = false;
             Module1::test = true;
             Module1::Incorrect = 2;
             RetryModal *w = RetryModal::shared();
             w->show();
             return static_cast<QWidget *>(w);
         }},
        {"preview question", [] {
             Module1::Preview = true;
             RetryModal *w = RetryModal::shared();
             w->show();
             return static_cast<QWidget *>(w);
         }},
        {"message: unusable name", [] { return message(NameChecks::UnusableNameMessage); }},
        {"message: name begins with a dot", [] { return message(NameChecks::LeadingDotMessage); }},
        {"message: password too short", [] { return message(PasswordRules::message(PasswordRules::Fault::Length)); }},
        {"message: passwords disagree", [] {
             return message(PasswordRules::message(PasswordRules::Fault::Disagree));
         }},
        {"message: old password", [] {
             return message(PasswordRules::message(PasswordRules::Fault::OldPassword));
         }},
        {"message: default password", [] {
             return message(PasswordRules::message(PasswordRules::Fault::Default));
         }},
        {"message: class files not saved", [] {
             QStringList names;
             // Twelve long names, ending in 1 to 12, make this the long form of the message; the
             // network variant has a single name.
             for (int i = 1; i <= 12; ++i)
                 names << QStringLiteral("Alexandra-Catherine %1.qvp").arg(i);
             // The folder matters only while the text is composed, so the old value is put back
             // before the box is shown. The folder is merely named here, not created.
             const QString before = Module1::ClassPupilFolSel;
             Module1::ClassPupilFolSel = TestEnv::home() + QStringLiteral("/Pupils/Mrs Richardson's Class 4B");
             const QString text = PupilGroupsWindow::saveFailureMessage(names);
             Module1::ClassPupilFolSel = before;
             return message(text);
         }},
        {"message: class files not saved, network", [] {
             // Unlike the network Preferences state, the flag is needed only for composing the
             // text, so it goes back to the value resetState gives it.
             Module1::NetworkActive = true;
             const QString text = PupilGroupsWindow::saveFailureMessage({QStringLiteral("Alexandra-Catherine.qvp")});
             Module1::NetworkActive = false;
             return message(text);
         }},
        {"first-run question", [] {
             FirstRunAccount *w = FirstRunAccount::shared();
             w->show();
             return static_cast<QWidget *>(w);
         }},
        {"hangman", [] { return HangWin::shared(); }},
        {"test editor", [] { return testEditor(); }},
        {"test editor: save changes", [] {
             // The returned window is not used; the call makes sure that the editor exists before
             // its dialog is fetched.
             testEditor();
             SaveChangesDialog *w = SaveChangesDialog::shared();
             w->show();
             return static_cast<QWidget *>(w);
         }},
        {"test editor: auto-fill", [] {
             testEditor();
             AutoFillWindow *w = AutoFillWindow::shared();
             w->show();
             return static_cast<QWidget *>(w);
         }},
        {"class editor", [] { return classEditor(); }},
        {"class editor: saving", [] {
             // The argument is evaluated first, so the class folder exists and the editor is
             // showing before the progress window is fetched.
             PupilProgress *w = PupilProgress::shared(classEditor());
             w->show();
             return static_cast<QWidget *>(w);
         }},
        {"class editor: new pupil", [] {
             NewPupilNoClass *w = NewPupilNoClass::shared(classEditor());
             w->show();
             return static_cast<QWidget *>(w);
         }},
        {"Create Network: introduction", [] { return CreateNetInfo::shared(); }},
        {"Create Network: result", [] {
             CreateNetInfo *w = CreateNetInfo::shared();
             w->StaticText1->setText(CreateNetInfo::resultText());
             return static_cast<QWidget *>(w);
         }},
        {"Create Network: moving", [] {
             NetMoveModal *w = NetMoveModal::shared();
             w->StaticText1->setText("Moving Pupils.");
             return static_cast<QWidget *>(w);
         }},
    };
    return table;
}

// The settings every opener starts from, and the folders the choosers list.
void resetState()
{
    // The flags are cleared before NetActiveFol is asked for a path, so anything it takes from
    // NetworkActive is the off setting.
    Module1::NetworkActive = false;
    Module1::Talkative = false;
    Module1::test = false;
    Module1::Preview = false;
    // Deletes whatever tree NetActiveFol(true) names, so a test must have its own home folder set
    // up before calling this. Afterwards "Blue" is the only folder there, and a "Room 4" left by
    // classEditor is gone. The folder for NetActiveFol(false) is only added to, not emptied.
    QDir(Module1::NetActiveFol(true)).removeRecursively();
    folder(Module1::NetActiveFol(true) + QStringLiteral("/Blue"));
    folder(Module1::NetActiveFol(false) + QStringLiteral("/Unit 1"));
}

// Closing one window can bring up another, and a window may refuse to close, so it goes round
// several times, but a fixed number, so that a stubborn window cannot hang the test. Hidden
// windows are passed over.
void closeEverything()
{
    for (int round = 0; round < 5; ++round) {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && !w->inherits("MainWindow"))
                w->close();
        }
        // processEvents does not reliably carry out deleteLater at this loop level, so pending
        // deletions are sent explicitly. The processEvents after it delivers the rest, and a
        // window that appears then is caught in the next round.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}
} // namespace
