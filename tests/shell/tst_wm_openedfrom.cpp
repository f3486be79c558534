// Windows opened from a window that took the main window's place (hangman, the test editor, the
// history) belong to that window and open over it, not over the hidden main window; those of the
// class editor, in front of the main window, over the class editor (the teacher password prompt
// of its Preferences… and Check for Update… too, and Preferences after it); those of Preferences
// and Pupil Options (Change Teacher Password…, a failed save's notice) over them, wherever they
// were moved: under a real window manager,
// with the main window moved to the screen's left edge before it hid and the window it gave way to
// moved to the lower right, each window that can be opened there stands centred across over it
// (both ways where its layout leaves the place to the window system: Save As Test, Sound
// Settings, Auto-Fill, the history's file choosers), in front of it (with the keyboard, for what
// the class editor's menu bar opens: Preferences, Pupil Options, About, Check for Update's box), owned by it in the program
// and, for a dialog, for the window manager (WM_TRANSIENT_FOR). Places are read from the X server once the window manager has framed the
// window and the place holds.
#include "../mainwindow/drilltestkit.h"
#include "settingsfixture.h"
#include "classeditor/classroster.h"
#include "classeditor/pupilgroupswindow.h"
#include "mainwindow/pupilfile.h"
#include "hangman/hangwin.h"
#include "mainwindow/mainwindow.h"
#include "platform/audioinput.h"
#include "platform/textfile.h"
#include "platform/updater.h"
#include "results/resultswindow.h"
#include "selection/subgroup.h"
#include "settings/networkfolder.h"
#include "settings/preferences.h"
#include "settings/useroptions.h"
#include "shell/aboutwindow.h"
#include "shell/class1.h"
#include "shell/datafolders.h"
#include "shell/messagedialog.h"
#include "shell/module1.h"
#include "shell/windowmodel.h"
#include "testeditor/testeditor.h"
#include "testenv.h"
#include "ownerview.h"
#include "xview.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>

namespace
{
struct Opening {
    std::function<void(QWidget *from)> open; // may wait inside until the window is closed
    std::function<QWidget *()> find;
    bool both = false;      // centred both ways, else across only (the top edge is its layout's)
    bool transient = true;  // a dialog: the window manager is told its owner
    // A window the command opens before (the teacher password prompt): it stands across over the
    // same window and belongs to it too, and is answered so that the command goes on.
    std::function<QWidget *()> first = nullptr;
    std::function<void(QWidget *)> answerFirst = nullptr;
};

// The teacher password of these rows, asked for before Preferences and Check for Update.
const QString kTeacherPassword = QStringLiteral("owl77");

void askTeacherPassword()
{
    Module1::TeacherMode = false;
    Module1::TeacherPassword.set(kTeacherPassword);
}

QWidget *shownPrompt()
{
    return OwnerView::shown(QStringLiteral("PasswordModal"));
}

// Types text into the password prompt and presses its OK.
void enterPassword(QWidget *prompt, const QString &text)
{
    auto *field = prompt->findChild<QLineEdit *>(QStringLiteral("PasswordField"));
    field->setText(text);
    prompt->findChild<QPushButton *>(QStringLiteral("OKButton"))->click();
}

// Closes a window opened by a row as its user would: Cancel, No, or its close.
void dismiss(QWidget *w)
{
    for (QPushButton *b : w->findChildren<QPushButton *>()) {
        const QString name = b->objectName().toLower();
        if (name == QLatin1String("cancelbutton") || name == QLatin1String("nobutton")
            || ((qobject_cast<MessageDialog1 *>(w) || w->objectName() == QLatin1String("AutoFillWindow"))
                && name == QLatin1String("pushbutton1"))) {
            b->click();
            return;
        }
    }
    if (auto *d = qobject_cast<QDialog *>(w))
        d->reject();
    else
        w->close();
}

const QMap<QString, Opening> &openings()
{
    using OwnerView::shown;
    static const QMap<QString, Opening> table = {
        {"Preferences", {[](QWidget *) {
                             Module1::TeacherMode = true;
                             Class1::App()->OpenPreferences();
                         },
                         [] { return shown(QStringLiteral("Preferences")); }}},
        {"teacher password prompt", {[](QWidget *) {
                                         askTeacherPassword();
                                         Class1::App()->OpenPreferences();
                                     },
                                     shownPrompt}},
        // Preferences once the right password is given: it stands where its prompt stood.
        {"teacher password prompt, then Preferences", {[](QWidget *) {
                                                           askTeacherPassword();
                                                           Class1::App()->OpenPreferences();
                                                       },
                                                       [] { return shown(QStringLiteral("Preferences")); },
                                                       false, true, shownPrompt,
                                                       [](QWidget *prompt) { enterPassword(prompt, kTeacherPassword); }}},
        {"wrong password notice", {[](QWidget *) {
                                       askTeacherPassword();
                                       Class1::App()->OpenPreferences();
                                   },
                                   [] { return shown(QStringLiteral("MessageDialog1")); }, false, true, shownPrompt,
                                   [](QWidget *prompt) { enterPassword(prompt, QStringLiteral("sparrow")); }}},
        {"Check for Update password prompt", {[](QWidget *) {
                                                  askTeacherPassword();
                                                  Class1::App()->_HelpCheckforUpdate_Action();
                                              },
                                              shownPrompt}},
        // The main window's New Pupil command while the pupil chooser waits: it is the chooser's.
        {"New Pupil of the chooser", {[](QWidget *) { MainWindow::shared()->NewPupilMethod(); },
                                      [] { return shown(QStringLiteral("NewPupil")); }}},
        // Create Network's folder chooser, once its introduction is answered.
        {"Create Network folder chooser", {[](QWidget *) {
                                               Module1::TeacherMode = true;
                                               MainWindow::shared()->_CreateNetworkMenu_Action();
                                           },
                                           [] { return shown(QStringLiteral("FolderDialog")); }, true, true,
                                           [] { return shown<CreateNetInfo>(); },
                                           [](QWidget *info) { static_cast<CreateNetInfo *>(info)->PushButton1_Action(); }}},
        // Preferences' own windows.
        {"Change Teacher Password", {[](QWidget *from) {
                                         Module1::TeacherPassword.set(kTeacherPassword);
                                         static_cast<Preferences *>(from)->ChangePasswordButton_Action();
                                     },
                                     [] { return shown(QStringLiteral("PasswordChangeModal")); }}},
        {"preferences save failure notice", {[](QWidget *from) {
                                                 FileSizeLimit full(8); // the preferences file cannot be written
                                                 static_cast<Preferences *>(from)->okbutton_Action();
                                             },
                                             [] { return shown(QStringLiteral("MessageDialog1")); }}},
        {"options save failure notice", {[](QWidget *from) {
                                             FileSizeLimit full(8); // the options file cannot be written
                                             static_cast<UserOptions *>(from)->okbutton_Action();
                                         },
                                         [] { return shown(QStringLiteral("MessageDialog1")); }}},
        {"Pupil Options", {[](QWidget *) { Class1::App()->OpenPupilOptions(); },
                           [] { return shown(QStringLiteral("UserOptions")); }}},
        {"About", {[](QWidget *) { Class1::App()->_AboutQuorvelMenu_Action(); },
                   [] { return shown(QStringLiteral("AboutBox")); }, false, false}},
        {"Check for Update box", {[](QWidget *) {
                                      const QString feed = TestEnv::home() + QStringLiteral("/feed.json");
                                      QFile file(feed);
                                      if (file.open(QIODevice::WriteOnly))
                                          file.write("{\"version\": \"0.1\", \"url\": \"https://quorvel.example.net/\"}");
                                      file.close();
                                      delete Class1::App()->supdater;
                                      Class1::App()->supdater = new Updater(QUrl::fromLocalFile(feed));
                                      Module1::TeacherMode = true;
                                      Class1::App()->CheckForUpdate();
                                  },
                                  [] { return shown<QMessageBox>(QStringLiteral("UpdateMessage")); }, true}},
        {"quit question", {[](QWidget *) { Class1::App()->_FileQuit_Action(); },
                           [] { return shown(QStringLiteral("ReallyQuit")); }}},
        {"notice", {[](QWidget *) { Class1::App()->Event_OpenDocument(QStringLiteral("/tmp/x.qvp")); },
                    [] { return shown(QStringLiteral("MessageDialog1")); }}},
        {"Clear Scores question", {[](QWidget *from) { static_cast<HangWin *>(from)->_ClearScores_Action(); },
                                   [] { return shown(QStringLiteral("SureModal")); }}},
        {"Save As Test", {[](QWidget *from) { static_cast<TestEditor *>(from)->SaveTestAsMethod(); },
                          [] { return shown<QFileDialog>(); }, true}},
        {"Auto-Fill", {[](QWidget *from) {
                           const QString tests = DataFolders::supportFolderPath() + QStringLiteral("/Tests");
                           QDir().mkpath(tests);
                           QFile master(tests + QStringLiteral("/Everything"));
                           if (master.open(QIODevice::WriteOnly))
                               master.write("cat\x11" "A cat.\r");
                           master.close();
                           static_cast<TestEditor *>(from)->AutoFillButton->click();
                       },
                       [] { return shown(QStringLiteral("AutoFillWindow")); }, true}},
        {"Sound Settings", {[](QWidget *from) { static_cast<TestEditor *>(from)->OptionsButton_Action(); },
                            [] { return shown(QStringLiteral("AudioSettings")); }, true}},
        // The class editor's own windows.
        {"New Pupil", {[](QWidget *from) { static_cast<PupilGroupsWindow *>(from)->NewPupilButton_Action(); },
                       [] { return shown(QStringLiteral("NewPupilNoClass")); }}},
        {"Choose Test", {[](QWidget *from) { static_cast<PupilGroupsWindow *>(from)->SelectTestButton_Action(); },
                         [] { return shown(QStringLiteral("SubGroup")); }}},
        {"short password notice", {[](QWidget *from) {
                                       auto *editor = static_cast<PupilGroupsWindow *>(from);
                                       editor->PasswordEditField->setText(QStringLiteral("ab"));
                                       editor->SetButton_Action();
                                   },
                                   [] { return shown(QStringLiteral("MessageDialog1")); }}},
        {"save failure notice", {[](QWidget *from) {
                                     FileSizeLimit full(8); // no pupil file can be written
                                     static_cast<PupilGroupsWindow *>(from)->OKButton_Action();
                                 },
                                 [] { return shown(QStringLiteral("MessageDialog1")); }}},
        {"New Pupil failure notice", {[](QWidget *from) {
                                          FileSizeLimit full(8); // the new pupil's file cannot be written
                                          bool timedOut = false;
                                          // A name typed into New Pupil and OK, as the teacher does.
                                          OwnerView::whenFound(
                                              [] { return shown(QStringLiteral("NewPupilNoClass")); },
                                              [](QWidget *w) {
                                                  w->findChild<QLineEdit *>(QStringLiteral("NameEditField"))
                                                      ->setText(QStringLiteral("Cyril"));
                                                  w->findChild<QPushButton *>(QStringLiteral("OKButton"))->click();
                                              },
                                              &timedOut);
                                          static_cast<PupilGroupsWindow *>(from)->NewPupilButton_Action();
                                      },
                                      [] { return shown(QStringLiteral("MessageDialog1")); }}},
        // The results window's file choosers: placed by the program, frame included.
        {"results Save As Test", {[](QWidget *from) { static_cast<ResultsWindow *>(from)->SaveAsTestButton_Action(); },
                                  [] { return shown<QFileDialog>(); }, true}},
        {"results Save Drill Log", {[](QWidget *from) { static_cast<ResultsWindow *>(from)->SaveTestLogButton_Action(); },
                                    [] { return shown<QFileDialog>(); }, true}},
    };
    return table;
}

// Moves window so that its content stands at the lower right of the screen, and waits until the
// window manager has put it there.
bool moveToLowerRight(QWidget *window)
{
    const QRect before = XView::inPlace(window);
    const QRect area = XView::workArea();
    const QPoint to(area.right() - before.width() - 40, area.bottom() - before.height() - 60);
    window->move(window->pos() + (to - before.topLeft()));
    return TestEnv::waitFor([&] {
        const QRect now = XView::inPlace(window);
        return qAbs(now.left() - to.x()) <= 30 && qAbs(now.top() - to.y()) <= 40;
    });
}

// The "No device found." notice of an editor opened without a sound input, answered.
void answerNoDevice()
{
    if (AudioInput::hasDevice())
        return;
    QPointer<QWidget> notice;
    TestEnv::waitFor(
        [&] {
            return (notice = OwnerView::shown<QMessageBox>(QStringLiteral("NoDeviceMessage"))) != nullptr;
        },
        TestEnv::WindowWaitMs);
    if (!notice)
        return;
    TestEnv::waitFor([&] { return notice && XView::hasKeyboard(notice); }, TestEnv::WindowWaitMs);
    XView::pressKey(QStringLiteral("Return"));
    TestEnv::waitFor([&] { return !notice || !notice->isVisible(); }, TestEnv::WindowWaitMs);
}
} // namespace

class TestWmOpenedFrom : public QObject
{
    Q_OBJECT
    QPointer<QWidget> m_from;

    // The main window at the screen's left edge, a pupil and a test loaded.
    static void mainAtLeftEdge()
    {
        MainWindow *main = DrillKit::program();
        main->show();
        QVERIFY(TestEnv::waitExposed(main));
        const QRect before = XView::inPlace(main);
        main->move(main->pos() - QPoint(before.left() - XView::workArea().left() - 8, 0));
        QVERIFY2(TestEnv::waitFor([main] { return XView::inPlace(main).left() < 60; }),
                 qPrintable(XView::describe(XView::inPlace(main))));
        Module1::TestFile = DrillKit::writeTest(QString(), QStringLiteral("Animals"), {"cat", "dog", "horse"});
        main->ParseLoadTest();
        main->LoadPupilLabel->setText(QStringLiteral("Ann"));
        Module1::DUserPrefs = false;
    }

private Q_SLOTS:
    void initTestCase()
    {
        Module1::Talkative = false;
        QDir().mkpath(Module1::QVPrefsFolder());
    }

    void cleanup()
    {
        while (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
        if (MessageDialog1::exists())
            MessageDialog1::shared()->close();
        for (const char *name : {"AboutBox", "UserOptions"})
            if (QWidget *w = OwnerView::shown(QString::fromLatin1(name)))
                w->close();
        Module1::TeacherMode = true;
        if (PupilGroupsWindow::exists()) {
            PupilGroupsWindow::shared()->close();
            QVERIFY(TestEnv::waitFor([] { return !PupilGroupsWindow::exists(); }, TestEnv::WindowWaitMs));
        }
        if (ResultsWindow::exists()) {
            ResultsWindow::shared()->close();
            QVERIFY(TestEnv::waitFor([] { return !ResultsWindow::exists(); }, TestEnv::WindowWaitMs));
        }
        if (TestEditor::exists()) {
            Module1::changed = false;
            Module1::QuitWindowClose = true;
            Module1::quitwindow = false;
            TestEditor::shared()->close();
            QVERIFY(TestEnv::waitFor([] { return !TestEditor::exists(); }, TestEnv::WindowWaitMs));
        }
        if (HangWin::exists()) {
            Module1::QuitWindowClose = true;
            Module1::quitwindow = false;
            HangWin::shared()->close();
            QVERIFY(TestEnv::waitFor([] { return !HangWin::exists(); }, TestEnv::WindowWaitMs));
        }
        // Create Network's run ends once its folder chooser is cancelled.
        QVERIFY(TestEnv::waitFor([] { return !NetworkFolderThread::runInProgress(); }, 10000));
        Module1::TeacherMode = false;
        QFile::remove(DataFolders::supportFolderPath() + QStringLiteral("/Tests/Everything"));
        delete Class1::App()->supdater;
        Class1::App()->supdater = nullptr;
    }

    void opensOverItsWindow_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("window");
        for (const char *w : {"Preferences", "teacher password prompt", "Pupil Options", "About", "quit question",
                              "notice", "Clear Scores question"})
            QTest::newRow(qPrintable(QStringLiteral("hangman: %1").arg(QLatin1String(w))))
                << "hangman" << QString::fromLatin1(w);
        for (const char *w : {"Preferences", "teacher password prompt", "About", "quit question", "notice",
                              "Save As Test", "Sound Settings", "Auto-Fill"})
            QTest::newRow(qPrintable(QStringLiteral("test editor: %1").arg(QLatin1String(w))))
                << "test editor" << QString::fromLatin1(w);
        for (const char *w : {"New Pupil", "Choose Test", "short password notice", "save failure notice",
                              "New Pupil failure notice", "Preferences", "Pupil Options", "About",
                              "Check for Update box", "teacher password prompt",
                              "teacher password prompt, then Preferences", "wrong password notice",
                              "Check for Update password prompt"})
            QTest::newRow(qPrintable(QStringLiteral("class editor: %1").arg(QLatin1String(w))))
                << "class editor" << QString::fromLatin1(w);
        // Preferences and Pupil Options moved away from the main window they opened over.
        for (const char *w : {"Change Teacher Password", "preferences save failure notice"})
            QTest::newRow(qPrintable(QStringLiteral("Preferences: %1").arg(QLatin1String(w))))
                << "Preferences" << QString::fromLatin1(w);
        QTest::newRow("Pupil Options: options save failure notice") << "Pupil Options"
                                                                    << "options save failure notice";
        QTest::newRow("main window: Create Network folder chooser") << "main window"
                                                                    << "Create Network folder chooser";
        QTest::newRow("pupil chooser: New Pupil") << "pupil chooser"
                                                  << "New Pupil of the chooser";
        for (const char *w : {"results Save As Test", "results Save Drill Log"})
            QTest::newRow(qPrintable(QStringLiteral("history: %1").arg(QLatin1String(w))))
                << "history" << QString::fromLatin1(w);
    }
    void opensOverItsWindow()
    {
        QFETCH(QString, from);
        QFETCH(QString, window);
        mainAtLeftEdge();
        MainWindow *main = MainWindow::shared();
        QWidget *over = nullptr;
        if (from == QLatin1String("hangman")) {
            main->PlayHangManMethod();
            QVERIFY(HangWin::exists());
            over = HangWin::shared();
        } else if (from == QLatin1String("class editor")) {
            // A class of one pupil, its editor in front of the main window as Edit Class shows it.
            Module1::TeacherMode = true;
            main->LoadPupilLabel->clear(); // no pupil of the main window to save first
            Module1::ClassPupilFolSel = Module1::NetActiveFol(true) + QStringLiteral("/Room 4");
            QDir(Module1::ClassPupilFolSel).removeRecursively();
            QVERIFY(QDir().mkpath(Module1::ClassPupilFolSel));
            QVERIFY(TextFile::writeLines(Module1::ClassPupilFolSel + QStringLiteral("/Bo") + PupilFileFormat::Extension,
                                         ClassRoster::newPupilLines(QStringLiteral("abc")), QStringLiteral("\r")));
            PupilGroupsWindow *editor = PupilGroupsWindow::shared();
            editor->setWindowModality(Qt::ApplicationModal);
            editor->show();
            over = editor;
        } else if (from == QLatin1String("pupil chooser")) {
            // Waiting over the main window as Choose Pupil shows it, then moved below.
            main->LoadPupilLabel->clear();
            Module1::Selector = 1;
            over = SubGroup::shared();
        } else if (from == QLatin1String("main window")) {
            main->LoadPupilLabel->clear(); // no pupil for the command to unload
            over = main;
        } else if (from == QLatin1String("Preferences") || from == QLatin1String("Pupil Options")) {
            // Shown over the main window as their commands show them (modal), then moved below.
            QWidget *window = from == QLatin1String("Preferences") ? static_cast<QWidget *>(Preferences::shared())
                                                                   : static_cast<QWidget *>(UserOptions::shared());
            window->show();
            over = window;
        } else if (from == QLatin1String("history")) {
            // A troubler to save as a test.
            for (QStringList *l : {&Module1::TWord, &Module1::TAltWord, &Module1::TFullWord, &Module1::TSaying,
                                   &Module1::TIncorrect, &Module1::TEntireLine})
                *l = QStringList(51);
            Module1::TWord[1] = Module1::TFullWord[1] = QStringLiteral("horse");
            main->ShowResultsMethod();
            QVERIFY(ResultsWindow::exists());
            over = ResultsWindow::shared();
        } else {
            Module1::TeacherMode = true;
            main->EditTestMethod();
            QVERIFY(TestEditor::exists());
            over = TestEditor::shared();
            QVERIFY(TestEnv::waitExposed(over));
            answerNoDevice();
        }
        QVERIFY(TestEnv::waitExposed(over));
        // Those in front of the main window leave it shown.
        if (!QStringList{"class editor", "Preferences", "Pupil Options", "main window", "pupil chooser"}.contains(from))
            QVERIFY(TestEnv::waitFor([main] { return !main->isVisible(); }));
        // The main window stays at the screen's left edge, away from the screen's centre.
        if (over != main)
            QVERIFY2(moveToLowerRight(over), qPrintable(XView::describe(XView::inPlace(over))));
        over->activateWindow();
        QVERIFY2(TestEnv::waitFor([over] { return XView::hasKeyboard(over); }), qPrintable(XView::keyboardAndStacking()));

        const Opening &row = openings()[window];
        QString fault = QStringLiteral("never looked at");
        bool timedOut = false, looked = false;
        QString owner;
        // The window the command opens first: looked at, then answered.
        QString firstFault;
        bool firstLooked = !row.first;
        if (row.first) {
            OwnerView::whenFound(
                row.first,
                [&](QWidget *w) {
                    firstFault = OwnerView::centredOver(w, over, false, true);
                    if (QWidget *o = WindowModel::ownerOf(w); o != over)
                        firstFault += QStringLiteral(" owned by ") + (o ? o->objectName() : QStringLiteral("none"));
                    if (!firstFault.isEmpty())
                        firstFault.prepend(w->objectName() + QStringLiteral(": "));
                    row.answerFirst(w);
                    firstLooked = true;
                },
                &timedOut);
        }
        // What the class editor's menu bar opens takes the keyboard from it too.
        const bool fromMenuBar = from == QLatin1String("class editor")
            && QStringList{"Preferences", "Pupil Options", "About", "Check for Update box"}.contains(window);
        OwnerView::whenFound(
            row.find,
            [&](QWidget *w) {
                fault = OwnerView::centredOver(w, over, row.both, row.transient);
                if (fault.isEmpty() && fromMenuBar &&
                    !TestEnv::waitFor([w] { return XView::hasKeyboard(w); }, TestEnv::WindowWaitMs))
                    fault = QStringLiteral("no keyboard: ") + XView::keyboardAndStacking();
                QWidget *o = WindowModel::ownerOf(w);
                owner = o ? o->objectName() : QStringLiteral("none");
                dismiss(w);
                looked = true;
            },
            &timedOut);
        row.open(over);
        QVERIFY2(TestEnv::waitFor([&] { return (looked && firstLooked) || timedOut; }, 30000) && !timedOut,
                 qPrintable(window + QStringLiteral(" did not open")));
        QVERIFY2(firstFault.isEmpty(), qPrintable(window + QStringLiteral(": first ") + firstFault));
        QVERIFY2(fault.isEmpty(), qPrintable(window + QStringLiteral(": ") + fault));
        QCOMPARE(owner, over->objectName());
    }
};

QV_TEST_MAIN_WITH(Class1, TestWmOpenedFrom, true)
#include "tst_wm_openedfrom.moc"
