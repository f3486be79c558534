// The teacher's preferences window and the pupil's options window, driven by their controls'
// names against real settings files in the test's own home.
#include "../shell/dialogdriver.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/pupilfile.h"
#include "platform/cipher.h"
#include "platform/speechengine.h"
#include "platform/textfile.h"
#include "settings/newpassword.h"
#include "settings/passwordchangemodal.h"
#include "settings/preferences.h"
#include "settings/settingsform.h"
#include "settings/useroptions.h"
#include "shell/backwindow.h"
#include "shell/datafolders.h"
#include "shell/install.h"
#include "shell/messagedialog.h"
#include "shell/module1.h"
#include "shell/preferencesfile.h"
#include "shell/startupconfig.h"
#include "shell/useroptionsfile.h"
#include "speech/speechchannel.h"
#include "smallvolume.h"
#include "testenv.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

namespace
{
// One setting a box shows; inverted boxes are checked when the setting is false.
struct BoxRow {
    // Name of the control as its Qt object name. box() finds the check box by it, and the data
    // functions reuse it as the row tag, so a failing row reports the box it was about.
    const char *box;
    // Points at the live global setting itself. Writing through it changes what the next window
    // loads, and reading it after OK shows what was stored.
    bool *field;
    bool inverted;
};

// The plain boxes of the preferences window, each tied to one bool. init() also walks this table
// to set the fields to false, so a row added here is reset between cases too. Example of an
// inverted row: with DNewPupil false, NewPupilBox is checked; unticking it and pressing OK makes
// DNewPupil true. Boxes with side effects, such as IndividualCheckbox, DesktopCheckbox and
// HideNetworkFolderBox, stand outside the table and have their own cases.
const BoxRow kPreferenceBoxes[] = {
    {"UpdateCheckbox", &Module1::AutoUpdate, false},
    {"IncorrectSoundsCheck", &Module1::IncorrectSound, false},
    {"TalkativeCheck", &Module1::Talkative, false},
    {"CaseCheckbox", &Module1::CaseSensitive, false},
    {"PreviewCheckbox", &Module1::PreviewWordList, false},
    {"TypeCorrectionCheckbox", &Module1::TypeCorrection, false},
    {"TeacherModeCheckbox", &Module1::TeacherMode, true},
    {"PupilPasswordsCheckbox", &Module1::RequirePupilPasswords, false},
    {"HistoryClearingBox", &Module1::DHistoryClearing, true},
    {"TestSelectingBox", &Module1::DTestSelecting, true},
    {"NumberofWordsBox", &Module1::DNumberWords, true},
    {"IntegrateBox", &Module1::DIntegrate, true},
    {"NewPupilBox", &Module1::DNewPupil, true},
    {"DisablePasswordBox", &Module1::DPassword, true},
    {"SpeakLettersCheckbox", &Module1::SpeakLetters, false},
    {"NoCancelCheckbox", &Module1::NoCancelTest, true},
    {"NoRetryCheckBox", &Module1::DRetry, true},
    {"UserPrefsCheckbox", &Module1::DUserPrefs, true},
    {"SelectClassCheckBox", &Module1::SelClassLaunch, false},
    {"RememberUserCheckbox", &Module1::RememberUser, false},
    {"RecordingsCheckbox", &Module1::useVoiceRecording, false},
};

// The boxes the pupil's window shares with the preferences window. Their fields also appear in
// kPreferenceBoxes, which is why init() needs no second loop to reset them. A box for a field
// missing there would need its own reset.
const BoxRow kOptionBoxes[] = {
    {"IncorrectSoundsCheck", &Module1::IncorrectSound, false},
    {"TalkativeCheck", &Module1::Talkative, false},
    {"CaseCheckbox", &Module1::CaseSensitive, false},
    {"PreviewCheckbox", &Module1::PreviewWordList, false},
    {"RecordingsCheckbox", &Module1::useVoiceRecording, false},
};

// Finds a check box by object name anywhere below the window. A missing name ends the whole test
// program through qFatal, so callers may use the result without a null check.
QCheckBox *box(QWidget *window, const char *name)
{
    auto *b = window->findChild<QCheckBox *>(QString::fromLatin1(name));
    if (!b)
        qFatal("no box %s", name);
    return b;
}

// Gives null for a name the window does not have, and the callers click the result straight away,
// so pass only names of buttons that both kinds of window own, such as okbutton.
QPushButton *button(QWidget *window, const char *name)
{
    return window->findChild<QPushButton *>(QString::fromLatin1(name));
}

// Path of the preferences file inside a given folder. The folder is a parameter because the file
// lies in the support folder on a single computer and in the network folder in network mode.
QString prefsPath(const QString &folder)
{
    return folder + u'/' + DataFolders::kPrefsName;
}

// The password line is sealed with a fresh nonce every time: compare the rest.
QStringList withoutPassword(QStringList lines)
{
    // The password is the eighth line, index 7. Clearing it keeps the number of lines, so the
    // other lines still compare position by position. The size check lets an empty or short file
    // through, and the comparison then fails normally instead of reading past the end of the list.
    if (lines.size() > 7)
        lines[7].clear();
    return lines;
}

// The local folder on this computer. The network cases rely on it staying the local one while
// NetworkActive is set, to tell a local save from one in the shared folder.
QString supportFolder()
{
    return Module1::QVPrefsFolder();
}

// Renders the backdrop window into an image and reads one pixel near its top left corner, so the
// cases check the colour really painted and not the stored value.
QColor backdropColour()
{
    return BackWindow::shared()->grab().toImage().pixelColor(5, 5);
}

// Types a password twice into the new-password dialog and presses OK.
void answerNewPassword(const QString &password)
{
    // Only arranges the answer; nothing is typed until the dialog appears. Call it before the
    // click that opens the dialog, because that click does not return to the case until the dialog
    // has been answered.
    DialogDriver::whenShown<NewPassword>([password](NewPassword *d) {
        d->NewPasswordField->setText(password);
        d->NewPasswordAgainField->setText(password);
        d->OKButton_Action();
    });
}
} // namespace

// Qt Test runs the slots below in order: initTestCase() once, then init(), one case or data row,
// and cleanup() again and again. The cases share one process, so the Module1 globals, the main
// window and the files on disk would carry over from one to the next; init() puts them back to a
// known state, and a case that touches more state must restore it itself.
class TestPreferences : public QObject
{
    Q_OBJECT
    QStringList notices;
    QList<QWidget *> failedOver; // the window each failure was said over
    // Owned by this object through Qt parenting. Kept as a member so that openingSilencesSpeech()
    // can ask it whether anything is still being spoken.
    SpeechEngine *engine = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        // Three voices; the speech object starts on the second.
        engine = new SilentSpeechEngine({"Alex", "Linda", "John"}, this);
        // The windows reach speech through this global, so it must be set before the first of them
        // opens. It wraps the silent engine, whose three names are what the voice menus are
        // expected to list.
        Module1::sc = new SpeechChannel(engine);
        Module1::QuitWindowClose = true;
        MainWindow::shared();
    }

    // Runs before every case and every data row. Expectations further down lean on the values set
    // here: settings false, teacher password "Owl42", voice Linda, backdrop colour 10, 20, 30,
    // account name "robin" and no saved files.
    void init()
    {
        using namespace Module1;
        // With all of these false, flipping any one box and pressing OK has to give true, for
        // plain and inverted boxes alike. boxesStoreBackOnOk() depends on that.
        for (const BoxRow &row : kPreferenceBoxes)
            *row.field = false;
        HideDesktop = IndividualAccountMode = NetworkActive = test = false;
        NetworkFolder.clear();
        // Deliberately not the default password: with the default in place, ticking
        // TeacherModeCheckbox would open the new-password dialog. The cases that want that dialog
        // load another line first.
        TeacherPassword = TestEnv::teacherPassword("Owl42");
        TempPassword.clear();
        bcolor = QColor(10, 20, 30);
        Voice = "Linda";
        // The stored name and the voice the channel speaks with are two separate things, so both
        // are set. voiceMenuListsAndSelects() later makes them differ on purpose.
        QCOMPARE(sc->SetVoice("Linda"), 0);
        // A list holding one empty string, not an empty list. This is the queue's resting state,
        // so a silenced queue is expected to have size 1.
        SayQueue = QStringList(1);
        PupilFile.clear();
        // A fixed name keeps the account cases independent of who is logged in on the machine.
        // Setting it here also undoes accountModeLoading(), which replaces it.
        Preferences::AccountNameSource = [] { return QStringLiteral("robin"); };
        notices.clear();
        failedOver.clear();
        // Comes before the two hooks are installed; the other way round it would drop them again.
        SettingsUi::resetHooks();
        // The prefix marks messages that came through the hook that does not hold up the window.
        // Cases that compare a failure text exactly therefore also prove that it was said through
        // the failure hook.
        SettingsUi::hooks().notice = [this](const QString &t) {
            notices << QStringLiteral("<no wait> ") + t;
        };
        // Records the text and the window in step, so the entries at one index of both lists
        // belong together. No message box opens, which means a failed save returns to the case
        // without anyone having to answer it.
        SettingsUi::hooks().failure = [this](const QString &t, QWidget *window) {
            notices << t;
            failedOver << window;
        };
        // Empties the local folder, so that a preferences or options file found later was written
        // by the running case. Several cases prove that nothing was saved by the file's absence
        // alone.
        QDir(supportFolder()).removeRecursively();
        MainWindow *w = MainWindow::shared();
        w->LoadPupilLabel->clear();
        w->ClassLabel->clear();
        if (BackWindow::exists())
            BackWindow::shared()->hide();
        HideDesktop = false;
    }

    // A failed check returns from its case at once, possibly with a window still open. Left alone,
    // the next shared() could hand out that window with its old values instead of loading the
    // current settings, so both windows are cancelled here if they exist.
    void cleanup()
    {
        // A window a case left open, shown or not, goes with it.
        if (Preferences::exists())
            Preferences::shared()->cancelbutton_Action();
        if (UserOptions::exists())
            UserOptions::shared()->cancelbutton_Action();
        // Takes down other dialogs still on screen, such as a password or colour dialog. The list
        // is a copy made by Qt, so closing windows while going through it does no harm to the
        // loop.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible())
                d->reject();
        // Gives the event loop one turn, so that what the closing windows posted is handled before
        // the next init() runs.
        QTest::qWait(0);
    }

    // ---- Loading ----

    void boxesShowTheirSettings_data()
    {
        QTest::addColumn<int>("row");
        // The column holds an index into the table because the row struct is not a type Qt Test
        // can store without registering it. The table is fixed, so the index stays valid.
        for (int i = 0; i < int(std::size(kPreferenceBoxes)); ++i)
            QTest::newRow(kPreferenceBoxes[i].box) << i;
    }

    void boxesShowTheirSettings()
    {
        QFETCH(int, row);
        const BoxRow &r = kPreferenceBoxes[row];
        // Both values are tried with a new window each time, since the boxes are loaded when the
        // window is made. The comparison with inverted covers both kinds: a plain box with true
        // gives true != false, checked; an inverted box with true gives true != true, unchecked.
        for (bool value : {false, true}) {
            *r.field = value;
            Preferences *p = Preferences::shared();
            QCOMPARE(box(p, r.box)->isChecked(), value != r.inverted);
            p->cancelbutton_Action();
            // Checked because the second round needs it: if the cancelled window lived on,
            // shared() would return it with the first value still showing.
            QVERIFY(!Preferences::exists());
        }
    }

    void boxesStoreBackOnOk_data() { boxesShowTheirSettings_data(); }

    // The note on the network is read whole, in this desktop's words.
    void networkNoteFits()
    {
        Preferences *p = Preferences::shared();
        auto *note = p->findChild<QLabel *>("StaticText2");
        QVERIFY(note);
        QCOMPARE(note->text(),
                 QString("Changes apply to other computers in network the next time Quorvel is launched."));
        // Measured as drawn: the form's labels settle their size when they are painted.
        p->show();
        // The label has to be really exposed and painted before it is measured; the sizes taken
        // earlier could be those from before the form settled.
        QVERIFY(TestEnv::waitExposed(p));
        p->grab();
        const QRect room = note->contentsRect();
        // The alignment and word wrap flags are joined so that the font metrics lay the text out
        // as the label does. Without the wrap flag a wrapping label would be measured as one long
        // line and seem too wide.
        const int flags = int(note->alignment()) | (note->wordWrap() ? Qt::TextWordWrap : 0);
        // Lays the text out within the label's own rectangle. If the wrapped text needs more lines
        // than fit, the result is taller than the room, and the check below reports both sizes.
        const QRect need = QFontMetrics(note->font()).boundingRect(room, flags, note->text());
        QVERIFY2(need.width() <= room.width() && need.height() <= room.height(),
                 qPrintable(QString("%1x%2 in %3x%4").arg(need.width()).arg(need.height()).arg(room.width()).arg(room.height())));
        p->cancelbutton_Action();
        QVERIFY(!Preferences::exists());
    }

    // Every box flipped and OK: its setting flips, and the preferences file says so.
    void boxesStoreBackOnOk()
    {
        QFETCH(int, row);
        const BoxRow &r = kPreferenceBoxes[row];
        Preferences *p = Preferences::shared();
        QCheckBox *b = box(p, r.box);
        // Starting from init(), a plain box goes from unchecked to checked and an inverted one
        // from checked to unchecked. Either way the setting behind it becomes true, so one
        // expectation serves all rows.
        b->setChecked(!b->isChecked());
        p->okbutton_Action();
        QVERIFY(!Preferences::exists());
        QCOMPARE(*r.field, true);
        // The expected lines are built from the settings now in force, so this shows that OK both
        // stored the values and wrote the same ones. The password line is left out on both sides.
        QCOMPARE(withoutPassword(TextFile::readLines(prefsPath(supportFolder()))),
                 withoutPassword(PreferencesFile::preferenceLines()));
        // Read back from the file, the setting holds.
        *r.field = false;
        // The field was put back to false just before, so only the file can make it true again.
        // Without that step a read that did nothing would pass.
        QVERIFY(Module1::ReadPreferences(prefsPath(supportFolder())));
        QVERIFY(*r.field);
    }

    // Flips all boxes of the table and cancels. Neither the settings nor the disk may change, and
    // a second window must load from the settings again.
    void cancelStoresNothing()
    {
        Preferences *p = Preferences::shared();
        for (const BoxRow &r : kPreferenceBoxes)
            box(p, r.box)->setChecked(!box(p, r.box)->isChecked());
        p->cancelbutton_Action();
        for (const BoxRow &r : kPreferenceBoxes)
            QVERIFY2(!*r.field, r.box);
        QVERIFY(!QFileInfo::exists(prefsPath(supportFolder())));
        // Opened again, it shows the settings in force, not the clicks.
        p = Preferences::shared();
        QVERIFY(box(p, "TalkativeCheck")->isChecked() == false);
        // An inverted box: DNewPupil is still false, so this one shows checked while
        // TalkativeCheck above shows unchecked.
        QVERIFY(box(p, "NewPupilBox")->isChecked());
    }

    // Checks the two buttons that depend on a box, once as loaded and once after clicks.
    // TeacherMode is the inverted one: true means no password is asked for, so its box is
    // unchecked and ChangePasswordButton is disabled.
    void dependentButtonsFollowTheirBoxes()
    {
        Module1::TeacherMode = true;
        Module1::HideDesktop = false;
        Preferences *p = Preferences::shared();
        QVERIFY(!p->ChangePasswordButton->isEnabled());
        QVERIFY(!p->ColorButton->isEnabled());
        p->DesktopCheckbox->click();
        QVERIFY(p->ColorButton->isEnabled());
        p->DesktopCheckbox->click();
        QVERIFY(!p->ColorButton->isEnabled());
        // The window must go before the settings are changed below, because a window already open
        // would keep showing what it loaded.
        p->cancelbutton_Action();

        Module1::TeacherMode = false;
        Module1::HideDesktop = true;
        p = Preferences::shared();
        QVERIFY(p->TeacherModeCheckbox->isChecked());
        QVERIFY(p->ChangePasswordButton->isEnabled());
        QVERIFY(p->DesktopCheckbox->isChecked());
        QVERIFY(p->ColorButton->isEnabled());
        p->TeacherModeCheckbox->click(); // off: the button goes, the password stays
        QVERIFY(!p->ChangePasswordButton->isEnabled());
        QVERIFY(Module1::TeacherPassword.matches("Owl42"));
    }

    // Pins the form's title, size and control positions, so an accidental change of the layout
    // shows up here.
    void formAndPlacement()
    {
        Preferences *p = Preferences::shared();
        QCOMPARE(p->windowTitle(), QString("Quorvel Preferences"));
        QCOMPARE(p->size(), QSize(429, 434));
        QCOMPARE(p->TabPanel1->count(), 4);
        QCOMPARE(p->TabPanel1->currentIndex(), 0);
        QCOMPARE(p->TabPanel1->tabText(3), QString("Pupil Privileges"));
        QCOMPARE(p->IncorrectSoundsCheck->geometry(), QRect(641, 123, 260, 20));
        QCOMPARE(p->okbutton->geometry(), QRect(339, 397, 80, 20));
        QCOMPARE(p->NoRetryCheckBox->geometry(), QRect(208, 143, 176, 20));
        const int h = QGuiApplication::primaryScreen()->geometry().height();
        // The window is placed by a fixed 300 and not by its own height of 434, so it sits lower
        // than a centred window would. placementRule() checks the same sum with given screen
        // heights.
        QCOMPARE(p->y(), (h - 300) / 2);
        // Only the current tab's controls show.
        p->show();
        // isVisible() is true only when the parents are shown as well, so this needs the show()
        // above. It is what tells the controls of the current tab from those on the other tabs.
        QVERIFY(p->CaseCheckbox->isVisible());
        QVERIFY(!p->NewPupilBox->isVisible());
        p->TabPanel1->setCurrentIndex(3);
        QVERIFY(!p->CaseCheckbox->isVisible());
        QVERIFY(p->NewPupilBox->isVisible());
        QVERIFY(!p->StaticText2->isVisible());
    }

    // The expected top is (height - k) / 2 in whole numbers, the remainder dropped. For k = 265
    // and a height of 800 that is 535 / 2 = 267, and for 1050 it is 785 / 2 = 392. The constant is
    // 300 for the preferences window and 265 for the options window.
    void placementRule_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("k");
        QTest::addColumn<int>("top");
        QTest::newRow("prefs 800") << 800 << 300 << 250;
        QTest::newRow("prefs 768") << 768 << 300 << 234;
        QTest::newRow("prefs 1050") << 1050 << 300 << 375;
        QTest::newRow("options 800") << 800 << 265 << 267;
        QTest::newRow("options 1050") << 1050 << 265 << 392;
        QTest::newRow("options 1200") << 1200 << 265 << 467;
    }

    void placementRule()
    {
        QFETCH(int, height);
        QFETCH(int, k);
        QFETCH(int, top);
        QCOMPARE(SettingsForm::topFor(height, k), top);
    }

    void accountModeLoading()
    {
        Module1::IndividualAccountMode = true;
        Module1::SelClassLaunch = true;
        Preferences *p = Preferences::shared();
        QVERIFY(p->IndividualCheckbox->isChecked());
        QVERIFY(p->IndividualCheckbox->isEnabled());
        // These boxes make no sense with a single account, so account mode disables them at
        // loading. Disabling does not clear them here, unlike a click on IndividualCheckbox, which
        // accountModeBoxesFollowTheAccountBox() covers.
        for (const char *name : {"SelectClassCheckBox", "RememberUserCheckbox", "PupilPasswordsCheckbox",
                                 "NewPupilBox", "DisablePasswordBox"})
            QVERIFY2(!box(p, name)->isEnabled(), name);
        QVERIFY(p->SelectClassCheckBox->isChecked()); // loaded, only disabled
        p->cancelbutton_Action();

        // A name that is not empty but begins with a null character. It must count as no usable
        // account name, which leaves the account box disabled; a plain test for an empty string
        // would miss it.
        Preferences::AccountNameSource = [] { return QString(QChar(0)) + "tail"; };
        p = Preferences::shared();
        QVERIFY(!p->IndividualCheckbox->isEnabled());
    }

    void networkBoxAndNote()
    {
        Preferences *p = Preferences::shared();
        // isHidden() can be asked of a window that was not shown yet. isVisible() would be false
        // for all its controls and prove nothing.
        QVERIFY(p->StaticText2->isHidden());
        QVERIFY(!p->HideNetworkFolderBox->isEnabled());
        QVERIFY(p->hidenetworkfolder.isEmpty());
        p->cancelbutton_Action();

        QVERIFY(QDir().mkpath(TestEnv::home() + "/server"));
        // The canonical path has links in the test's home resolved, so it can match what the link
        // is later found to lead to. It is taken from the parent, which already exists, because Qt
        // returns an empty string for a path that does not; the last part is added by hand.
        const QString server = QFileInfo(TestEnv::home() + "/server").canonicalFilePath() + "/Quorvel Network";
        QVERIFY(QDir().mkpath(server));
        // Makes the link to the server folder inside the support folder. The call returns a
        // message, and an empty one means it worked.
        QVERIFY(MakeAliasX({server, supportFolder()}).isEmpty());
        // The box shows the folder the link leads to.
        QVERIFY(DataFolders::setHiddenItem(server, true));
        // Network mode is switched on directly in the globals, without a start-up.
        // hideBoxSurvivesARestart() goes through the start-up instead.
        Module1::NetworkActive = true;
        Module1::NetworkFolder = server;
        p = Preferences::shared();
        QVERIFY(!p->StaticText2->isHidden());
        QVERIFY(p->HideNetworkFolderBox->isEnabled());
        QVERIFY(p->HideNetworkFolderBox->isChecked());
        p->HideNetworkFolderBox->setChecked(false);
        p->okbutton_Action();
        QVERIFY(!DataFolders::isHiddenItem(server));
        // Saved into the network folder, not the local one.
        QVERIFY(QFileInfo::exists(prefsPath(server)));
        QVERIFY(!QFileInfo::exists(prefsPath(supportFolder())));

        // Outside network mode the box is ignored.
        Module1::NetworkActive = false;
        p = Preferences::shared();
        // setChecked() works on a disabled box as well, so the box can hold a tick that no user
        // could give it. OK must look at the network mode and hide neither the folder nor the
        // link.
        p->HideNetworkFolderBox->setChecked(true);
        p->okbutton_Action();
        QVERIFY(!DataFolders::isHiddenItem(server));
        QVERIFY(!DataFolders::isHiddenItem(DataFolders::networkLinkPath()));
        // The server folder lies outside the support folder, so init() would not remove it, and
        // later cases use the same path.
        QDir(TestEnv::home() + "/server").removeRecursively();
    }

    // The Hide box set and OK: the file manager hides (or shows) both the folder and the link in the
    // support folder at once, by the ".hidden" lists it reads; started again from nothing, the box
    // reads as it was left and both stay so.
    void hideBoxSurvivesARestart_data()
    {
        // The four rows are the combinations of before and after. The expected bytes fix the
        // details: a newly hidden name is added at the end of the list, a shown one is taken out,
        // and a folder hidden already leaves the list in its old order without a second entry.
        // "Old Files" stays in every row.
        QTest::addColumn<bool>("hiddenBefore");
        QTest::addColumn<bool>("hide");
        QTest::addColumn<QByteArray>("serverListAfter"); // the ".hidden" beside the network folder
        QTest::newRow("hide a shown folder") << false << true << QByteArray("Old Files\nQuorvel Network\n");
        QTest::newRow("show a hidden folder") << true << false << QByteArray("Old Files\n");
        QTest::newRow("keep it hidden") << true << true << QByteArray("Quorvel Network\nOld Files\n");
        QTest::newRow("keep it shown") << false << false << QByteArray("Old Files\n");
    }
    void hideBoxSurvivesARestart()
    {
        QFETCH(bool, hiddenBefore);
        QFETCH(bool, hide);
        const QString serverRoot = TestEnv::home() + "/server";
        // The folder may still be there from an earlier row that failed before reaching its own
        // removal, and old list contents would spoil this one.
        QDir(serverRoot).removeRecursively();
        QVERIFY(QDir().mkpath(serverRoot + "/Quorvel Network/Pupils"));
        const QString server = QFileInfo(serverRoot).canonicalFilePath() + "/Quorvel Network";
        QVERIFY(MakeAliasX({server, supportFolder()}).isEmpty());
        // The shared preferences, as Create Network leaves them.
        Module1::NetworkActive = true;
        Module1::NetworkFolder = server;
        QVERIFY(Module1::SavePreferences());
        // A server folder other programs hide too: its name must stay in the list either way.
        const QString serverList = QFileInfo(server).absolutePath() + "/.hidden";
        QVERIFY(TextFile::writeLines(serverList, hiddenBefore ? QStringList{"Quorvel Network", "Old Files"}
                                                              : QStringList{"Old Files"},
                                     "\n"));

        // Start-up, the teacher's choice, then start-up again from nothing.
        const auto startUp = [] {
            // Clears what a running program knows of the network, including the mark that the
            // preferences were read, so CheckRegistration() has to find the network again from the
            // disk. Note that a failed QVERIFY inside a lambda leaves only the lambda; the case is
            // marked failed but runs on.
            Module1::NetworkActive = false;
            Module1::NetworkFolder.clear();
            Module1::PrefsRead = false;
            Module1::CheckRegistration();
            QVERIFY(Module1::NetworkActive);
        };
        startUp();
        Preferences *p = Preferences::shared();
        QCOMPARE(p->HideNetworkFolderBox->isChecked(), hiddenBefore);
        p->HideNetworkFolderBox->setChecked(hide);
        p->okbutton_Action();
        // At OK, not only from the next start: the folder and the link alike.
        QCOMPARE(DataFolders::isHiddenItem(server), hide);
        QCOMPARE(DataFolders::isHiddenItem(DataFolders::networkLinkPath()), hide);
        startUp();
        // Neither start-up nor the save in between may have told the user of a failure.
        QCOMPARE(notices, QStringList());

        p = Preferences::shared();
        QVERIFY(p->HideNetworkFolderBox->isEnabled());
        QCOMPARE(p->HideNetworkFolderBox->isChecked(), hide);
        p->cancelbutton_Action();
        // A file that cannot be opened gives "<missing>" and not an empty array, so a list that
        // was never written cannot be mistaken for one that is empty.
        const auto bytesOf = [](const QString &path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
        };
        // QTEST takes the expected value from the named column of the current row, which is why
        // serverListAfter is not fetched above.
        QTEST(bytesOf(serverList), "serverListAfter");
        // The link in the support folder, listed or not in that folder's own list.
        QCOMPARE(bytesOf(supportFolder() + "/.hidden").split('\n').contains("Quorvel Network"), hide);
        QCOMPARE(DataFolders::isHiddenItem(DataFolders::networkLinkPath()), hide);
        QCOMPARE(DataFolders::isHiddenItem(server), hide);
        QDir(serverRoot).removeRecursively();
    }

    // ---- Voice ----

    void voiceMenuListsAndSelects()
    {
        Preferences *p = Preferences::shared();
        QCOMPARE(p->VoiceMenu->count(), 3);
        QCOMPARE(p->VoiceMenu->itemText(0), QString("Alex"));
        QCOMPARE(p->VoiceMenu->itemText(2), QString("John"));
        QCOMPARE(p->VoiceMenu->currentText(), QString("Linda"));
        // Picks John, row 2. OK has to change three places together: the stored name, the voice
        // the channel uses, and the voice line of the file, index 20.
        p->VoiceMenu->setCurrentIndex(2);
        p->okbutton_Action();
        QCOMPARE(Module1::Voice, QString("John"));
        QCOMPARE(Module1::sc->Name(), QString("John"));
        QCOMPARE(TextFile::readLines(prefsPath(supportFolder())).value(20), QString("John"));

        // The row of the voice actually in use, not of the stored name.
        Module1::Voice = "Linda";
        // The stored name now says Linda while the channel still speaks as John, and the menu has
        // to follow the channel.
        UserOptions *o = UserOptions::shared();
        QCOMPARE(o->VoiceMenu->count(), 3);
        QCOMPARE(o->VoiceMenu->currentText(), QString("John"));
        o->cancelbutton_Action();
    }

    // Opening either window must stop the sentence being spoken and empty the queue. The two
    // entries are added to the one empty string from init(), so the queue goes from 3 back to 1.
    void openingSilencesSpeech()
    {
        Module1::sc->Say("A long sentence that is still being spoken when the window opens.");
        Module1::SayQueue << "queued one"
                          << "queued two";
        // Makes sure speech is really running first; otherwise the check after the window opens
        // would pass without anything having been stopped.
        QVERIFY(engine->isBusy());
        Preferences *p = Preferences::shared();
        QVERIFY(!engine->isBusy());
        QCOMPARE(Module1::SayQueue.size(), 1);
        p->cancelbutton_Action();

        Module1::sc->Say("Another sentence for the options window to cut off.");
        Module1::SayQueue << "queued";
        UserOptions *o = UserOptions::shared();
        QVERIFY(!engine->isBusy());
        QCOMPARE(Module1::SayQueue.size(), 1);
        o->cancelbutton_Action();
    }

    // ---- Teacher password ----

    void requirePasswordWithDefaultAsksForANewOne_data()
    {
        QTest::addColumn<QString>("line"); // line 8 of the preferences file the password was read from
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QString>("after");
        // The expected password of the cancelled rows: whatever form the default was read in,
        // giving up the dialog must leave the default in force.
        const QString def = Cipher::defaultPassword();
        // The default as an earlier version sealed it, in small letters and in capitals.
        const QString scrambled =
            "EncryptedB:QScRfccfLz17mKh277WX488MZD3SELWSpA0liona69HOl9Bjok8Rd/EmzNM2ITrd";
        const QString scrambledCapitals =
            "EncryptedB:rSBtZav5U6sFy/JdBjY59atLQo5gsQId+gzRFNuCPRtPyTMFZmduWyLMlbWPErGk";
        // An empty password line stands for the default. The rows after it give the default in
        // capitals and in two sealed forms, and each must be recognised as the default and lead to
        // the same question.
        QTest::newRow("cancelled") << "" << QString() << false << def;
        QTest::newRow("other case, cancelled") << def.toUpper() << QString() << false << def;
        QTest::newRow("scrambled, cancelled") << scrambled << QString() << false << def;
        QTest::newRow("scrambled capitals, cancelled") << scrambledCapitals << QString() << false << def;
        QTest::newRow("new one") << "" << QString("Heron9") << true << QString("Heron9");
        QTest::newRow("scrambled, new one") << scrambled << QString("Heron9") << true << QString("Heron9");
    }

    void requirePasswordWithDefaultAsksForANewOne()
    {
        QFETCH(QString, line);
        QFETCH(QString, typed);
        QFETCH(bool, checked);
        QFETCH(QString, after);
        // The setting is inverted, so the window opens with the box unticked and the click below
        // is the one that asks for a password from now on.
        Module1::TeacherMode = true;
        Module1::TeacherPassword.setLine(line);
        Preferences *p = Preferences::shared();
        QString title;
        if (typed.isEmpty())
            DialogDriver::whenShown<NewPassword>([&title](NewPassword *d) {
                title = d->windowTitle();
                d->CancelButton_Action();
            });
        else
            answerNewPassword(typed);
        p->TeacherModeCheckbox->click();
        if (typed.isEmpty())
            QCOMPARE(title, QString("Please Enter New Teacher Password"));
        // Cancelling the dialog takes the tick back, since requiring a password while the default
        // is in place would be no protection. With a new password the tick stays and the change
        // button is enabled.
        QCOMPARE(p->TeacherModeCheckbox->isChecked(), checked);
        QCOMPARE(p->ChangePasswordButton->isEnabled(), checked);
        QVERIFY(Module1::TeacherPassword.matches(after));
        QCOMPARE(Module1::TeacherPassword.isDefault(), !checked);
        // The new password is not left behind in the clear.
        QCOMPARE(Module1::TempPassword, QString());
        // Cancel keeps a new password but not the box, and writes no file.
        p->cancelbutton_Action();
        QVERIFY(Module1::TeacherPassword.matches(after));
        QVERIFY(Module1::TeacherMode);
        // The new password is in force in memory only at this point. It reaches the file with the
        // next save of the preferences.
        QVERIFY(!QFileInfo::exists(prefsPath(supportFolder())));
    }

    void requirePasswordWithOwnPasswordAsksNothing()
    {
        Module1::TeacherMode = true;
        Preferences *p = Preferences::shared();
        p->TeacherModeCheckbox->click();
        // The counterpart of the case above: "Owl42" is not the default, so a tick needs no new
        // password and must not open the dialog.
        QVERIFY(!NewPassword::exists());
        QVERIFY(p->ChangePasswordButton->isEnabled());
        p->okbutton_Action();
        QVERIFY(!Module1::TeacherMode);
        QVERIFY(Module1::TeacherPassword.matches("Owl42"));
        // The stored line is sealed differently at each save, so it cannot be compared as text. It
        // is loaded into a second object, which is then asked whether it matches the password.
        TeacherPasswordHash stored;
        stored.setLine(TextFile::readLines(prefsPath(supportFolder())).value(7));
        QVERIFY(stored.matches("Owl42"));
    }

    void changePasswordButton()
    {
        Preferences *p = Preferences::shared();
        // The change dialog, unlike the one for a new password, wants the old password as well.
        // The new one takes effect as soon as this dialog's OK is pressed, before the preferences
        // window is closed.
        DialogDriver::whenShown<PasswordChangeModal>([](PasswordChangeModal *d) {
            QCOMPARE(d->windowTitle(), QString("Change Teacher Password"));
            d->OldPasswordField->setText("Owl42");
            d->NewPasswordField->setText("Badger3");
            d->NewPasswordAgainField->setText("Badger3");
            d->OKButton_Action();
        });
        p->ChangePasswordButton->click();
        QVERIFY(Module1::TeacherPassword.matches("Badger3"));
        QVERIFY(!Module1::TeacherPassword.matches("Owl42"));
        // Neither the old nor the new password is left behind in the clear.
        QCOMPARE(Module1::TempPassword, QString());

        // The second round cancels the dialog: the password of the first round must stay.
        DialogDriver::whenShown<PasswordChangeModal>(
            [](PasswordChangeModal *d) { d->CancelButton_Action(); });
        p->ChangePasswordButton->click();
        QVERIFY(Module1::TeacherPassword.matches("Badger3"));
        QCOMPARE(Module1::TempPassword, QString());
    }

    // ---- Account mode ----

    void accountModeBoxesFollowTheAccountBox()
    {
        // The three are switched on first so that a box cleared by account mode can be told from
        // one that was merely empty.
        Module1::SelClassLaunch = Module1::RememberUser = Module1::RequirePupilPasswords = true;
        Preferences *p = Preferences::shared();
        p->IndividualCheckbox->click();
        QVERIFY(!p->SelectClassCheckBox->isEnabled() && !p->SelectClassCheckBox->isChecked());
        QVERIFY(!p->RememberUserCheckbox->isEnabled() && !p->RememberUserCheckbox->isChecked());
        // Different from the two boxes above: it is disabled but keeps its tick.
        QVERIFY(!p->PupilPasswordsCheckbox->isEnabled() && p->PupilPasswordsCheckbox->isChecked());
        p->IndividualCheckbox->click();
        // Unticking account mode enables the boxes again but does not bring back the two ticks it
        // cleared. OK therefore stores SelClassLaunch and RememberUser as false, while
        // RequirePupilPasswords is still true.
        for (QCheckBox *b : {p->SelectClassCheckBox, p->RememberUserCheckbox, p->PupilPasswordsCheckbox,
                             p->NewPupilBox, p->DisablePasswordBox})
            QVERIFY(b->isEnabled());
        p->okbutton_Action();
        QVERIFY(!Module1::IndividualAccountMode);
        QVERIFY(!Module1::SelClassLaunch);
        QVERIFY(!Module1::RememberUser);
        QVERIFY(Module1::RequirePupilPasswords);
    }

    // Switching account mode takes effect at OK, not at the click: the history file becomes the
    // pupil file and is created if absent, the main window shows the account name, and the buttons
    // for choosing pupils are disabled. Switching off undoes all this.
    void accountModeSwitchesOnAndOff()
    {
        MainWindow *w = MainWindow::shared();
        const QString history = supportFolder() + "/Quorvel History";
        QVERIFY(!QFileInfo::exists(history));
        Preferences *p = Preferences::shared();
        p->IndividualCheckbox->click();
        p->okbutton_Action();
        QVERIFY(Module1::IndividualAccountMode);
        QCOMPARE(Module1::PupilFile, history);
        QVERIFY(QFileInfo(history).isFile()); // made by the load
        QCOMPARE(w->LoadPupilLabel->text(), QString("robin"));
        QVERIFY(!w->ClassLabel->text().isEmpty());
        QVERIFY(!w->NewPupilButton->isEnabled());
        QVERIFY(!w->ChoosePupilButton->isEnabled());
        QVERIFY(!w->LogoffButton->isEnabled());
        QVERIFY(TextFile::readLines(prefsPath(supportFolder())).contains("AccountMode"));

        p = Preferences::shared();
        p->IndividualCheckbox->click();
        p->okbutton_Action();
        QVERIFY(!Module1::IndividualAccountMode);
        QVERIFY(Module1::PupilFile.isEmpty());
        QVERIFY(w->LoadPupilLabel->text().isEmpty());
        QVERIFY(w->NewPupilButton->isEnabled());
        QVERIFY(w->ChoosePupilButton->isEnabled());
        QVERIFY(!w->LogoffButton->isEnabled()); // the unloading disables it again
    }

    // Account mode switched on while a pupil is logged on: the account's first history file is a
    // new pupil's, with nothing of hers (password, mastery message, last score, mastered words,
    // troublers, drill log, words per drill).
    void accountStartsCleanAfterAPupil()
    {
        using namespace Module1;
        MainWindow *w = MainWindow::shared();
        const QString ann = NetActiveFol(true) + "/Room 4/Ann.qvp";
        QVERIFY(QDir().mkpath(QFileInfo(ann).path()));
        // From here the globals are filled as if Ann were logged on, with a value in each thing a
        // pupil file holds. Anything carried over to the account's new file would then show up
        // below.
        PupilFile = ann;
        PupilFolSel = QFileInfo(ann).path();
        w->LoadPupilLabel->setText("Ann");
        PupilPassword = "Zebra77";
        Mastery = "Ann has mastered the kitten words.";
        MasteryQuota = 12;
        MasteryProgress = 9;
        LTPercent = 87;
        MasteredWords = QStringList{"kitten", "mitten"};
        PupilRecords::bookDrill("Kitten Words", "12", "87", "3/4/2026", "10:00 AM");
        PupilRecords::addTroubler("kiten", "kitten", "kitten", "", "A small cat is a kitten.");
        // Both the menu and the function behind it are set, so that words per drill differs from
        // index 0, which a new file is expected to have.
        w->NumberWords->setCurrentIndex(3);
        w->SetNumWords(3);
        const QString history = supportFolder() + "/Quorvel History";
        QVERIFY(!QFileInfo::exists(history));

        Preferences *p = Preferences::shared();
        p->IndividualCheckbox->click();
        p->okbutton_Action();
        QVERIFY(IndividualAccountMode);
        QVERIFY(QFileInfo(ann).isFile()); // Ann was saved in her own file
        QVERIFY(TextFile::readAll(ann).contains("Ann has mastered the kitten words."));
        const QString made = TextFile::readAll(history);
        QVERIFY(!made.isEmpty());
        // Searches the raw text first, ignoring case, so a trace of hers is found even in a place
        // the reader below does not look at. "kitten" also covers the drill name, the mastery
        // message and the troubler's sentence.
        for (const char *hers : {"Zebra77", "kitten", "mitten"})
            QVERIFY2(!made.contains(QString::fromLatin1(hers), Qt::CaseInsensitive),
                     qPrintable(QString("the account's history holds \"%1\":\n%2").arg(hers, made)));
        // Then the file is read with the program's own reader, which also shows that it is well
        // formed and that the numbers are zero; a leftover 9 or 87 would be hard to tell apart in
        // the text.
        PupilFileFormat::PupilData read;
        QCOMPARE(PupilFileFormat::readFile(history, read), PupilFileFormat::ReadResult::Ok);
        QCOMPARE(read.password, QString());
        QCOMPARE(read.masteryQuota, 0);
        QCOMPARE(read.masteryProgress, 0);
        QCOMPARE(read.ltPercent, 0);
        QCOMPARE(read.numberWordsIndex, 0);
        QVERIFY(read.history.isEmpty());
        QVERIFY(read.mastered.isEmpty());
        // Joined before comparing, so a list made of empty strings counts as empty too.
        QCOMPARE(read.troublers.join(QString()), QString());
        // The values in memory must be clean as well as the file, or the next save would write
        // hers into the account's history.
        QCOMPARE(PupilPassword, QString());
        QVERIFY(MasteredWords.isEmpty());

        // Leaves account mode the way a user would, through the window, so the main window is put
        // back along with the setting.
        p = Preferences::shared();
        p->IndividualCheckbox->click();
        p->okbutton_Action();
        QVERIFY(!IndividualAccountMode);
    }

    // ---- Privileges on the main window ----

    void privilegesReachTheMainWindowOutsideADrill_data()
    {
        QTest::addColumn<bool>("drill");
        QTest::newRow("no drill") << false;
        QTest::newRow("drill running") << true;
    }

    void privilegesReachTheMainWindowOutsideADrill()
    {
        QFETCH(bool, drill);
        MainWindow *w = MainWindow::shared();
        // The four controls are enabled first, so that a disabled one afterwards can only come
        // from OK. The casts bring the different control types to one pointer type for the list.
        for (QWidget *c :
             {static_cast<QWidget *>(w->ChooseTestButton), static_cast<QWidget *>(w->NumberWords),
              static_cast<QWidget *>(w->IntegrateCheckbox), static_cast<QWidget *>(w->NewPupilButton)})
            c->setEnabled(true);
        Module1::test = drill;
        Preferences *p = Preferences::shared();
        for (QCheckBox *b : {p->TestSelectingBox, p->NumberofWordsBox, p->IntegrateBox, p->NewPupilBox})
            b->setChecked(false);
        p->okbutton_Action();
        QVERIFY(Module1::DTestSelecting && Module1::DNumberWords && Module1::DIntegrate &&
                Module1::DNewPupil);
        // The expectation is the drill flag itself: without a drill the denied controls are
        // disabled at once, and during one they stay as they are although the settings are already
        // stored.
        QCOMPARE(w->ChooseTestButton->isEnabled(), drill);
        QCOMPARE(w->NumberWords->isEnabled(), drill);
        QCOMPARE(w->IntegrateCheckbox->isEnabled(), drill);
        QCOMPARE(w->NewPupilButton->isEnabled(), drill);
        if (!drill)
            QCOMPARE(w->StaticNumWords->palette().color(QPalette::WindowText), QColor(128, 128, 128));

        // Allowed again.
        p = Preferences::shared();
        for (QCheckBox *b : {p->TestSelectingBox, p->NumberofWordsBox, p->IntegrateBox, p->NewPupilBox})
            b->setChecked(true);
        p->okbutton_Action();
        QVERIFY(w->ChooseTestButton->isEnabled());
        // The label beside the word count goes grey with the control and black again. It is
        // compared only without a drill, because during one the main window is not touched.
        if (!drill)
            QCOMPARE(w->StaticNumWords->palette().color(QPalette::WindowText), QColor(0, 0, 0));
        Module1::test = false;
    }

    void drillCancellationChangesARunningDrillOnly()
    {
        MainWindow *w = MainWindow::shared();
        w->StartTestButton->setText("Start Drill");
        w->StartTestButton->setEnabled(true);
        Preferences *p = Preferences::shared();
        // Inverted: unticking the box makes NoCancelTest true. With no drill running,
        // StartTestButton has to stay usable, or no drill could be started any more.
        p->NoCancelCheckbox->setChecked(false);
        p->okbutton_Action();
        QVERIFY(Module1::NoCancelTest);
        QCOMPARE(w->StartTestButton->text(), QString("Start Drill"));
        QVERIFY(w->StartTestButton->isEnabled());

        Module1::test = true;
        w->StartTestButton->setText("Stop Drill");
        p = Preferences::shared();
        // Nothing is changed in this window, yet OK applies the stored denial to the drill now
        // running: the button reads "Start Drill" and is disabled, so the drill cannot be stopped.
        // Allowing it again brings "Stop Drill" back while the drill goes on.
        p->okbutton_Action(); // still denied, now during a drill
        QCOMPARE(w->StartTestButton->text(), QString("Start Drill"));
        QVERIFY(!w->StartTestButton->isEnabled());
        p = Preferences::shared();
        p->NoCancelCheckbox->setChecked(true);
        p->okbutton_Action();
        QCOMPARE(w->StartTestButton->text(), QString("Stop Drill"));
        QVERIFY(w->StartTestButton->isEnabled());
        Module1::test = false;
    }

    // ---- Backdrop and colour ----

    void colourAndBackdrop()
    {
        const QColor chosen(200, 40, 60);
        Preferences *p = Preferences::shared();
        DialogDriver::whenShown<QColorDialog>([chosen](QColorDialog *d) {
            QCOMPARE(d->windowTitle(), QString("Select a Color"));
            d->setCurrentColor(chosen);
            d->accept();
        });
        // ColorButton is enabled only while this box is ticked. The box is ticked to reach the
        // picker and unticked again before OK, which shows that a colour is stored even when no
        // backdrop is wanted.
        p->DesktopCheckbox->click();
        p->ColorButton->click();
        // The window keeps the picked colour in pbcolor until OK, so a cancelled window has
        // nothing to undo.
        QCOMPARE(p->pbcolor, chosen);
        QCOMPARE(Module1::bcolor, QColor(10, 20, 30)); // nothing until OK
        p->DesktopCheckbox->click();
        p->okbutton_Action();
        // Unchecked: the colour is stored and saved, no backdrop shows.
        QCOMPARE(Module1::bcolor.rgb(), chosen.rgb());
        QVERIFY(!Module1::HideDesktop);
        // No backdrop window has to exist yet at this point; if an earlier case made one, it must
        // be hidden.
        QVERIFY(!BackWindow::exists() || BackWindow::shared()->isHidden());
        QCOMPARE(
            PreferencesFile::colorFromText(TextFile::readLines(prefsPath(supportFolder())).value(22)).rgb(),
            chosen.rgb());

        // Checked: the backdrop shows in the colour.
        p = Preferences::shared();
        p->DesktopCheckbox->click();
        p->okbutton_Action();
        QVERIFY(Module1::HideDesktop);
        QVERIFY(BackWindow::exists() && BackWindow::shared()->isVisible());
        QCOMPARE(backdropColour().rgb(), chosen.rgb());

        // A cancelled picker keeps the colour; unchecking hides the backdrop.
        p = Preferences::shared();
        // A colour is selected before the picker is rejected, so the case fails if the current
        // colour is taken without looking at how the picker was closed.
        DialogDriver::whenShown<QColorDialog>([](QColorDialog *d) {
            d->setCurrentColor(Qt::green);
            d->reject();
        });
        p->ColorButton->click();
        QCOMPARE(p->pbcolor.rgb(), chosen.rgb());
        p->DesktopCheckbox->click();
        p->okbutton_Action();
        QVERIFY(!Module1::HideDesktop);
        QVERIFY(BackWindow::shared()->isHidden());
    }

    // ---- Saving ----

    // A save that fails keeps its window open with what was chosen there, and says which file
    // could not be written and why; OK once the file can be written saves it and closes.
    void failedSaveKeepsTheWindowOpen_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("preferences") << "preferences";
        QTest::newRow("pupil options") << "pupil options";
    }
    void failedSaveKeepsTheWindowOpen()
    {
        QFETCH(QString, window);
        const bool prefs = window == "preferences";
        const QString file = prefs ? prefsPath(supportFolder()) : supportFolder() + "/Quorvel User Options";
        // A folder where the file should be: the write fails, also for root.
        QVERIFY(QDir().mkpath(file));
        // The two branches have different pointer types, so one is cast to the common base and the
        // other converts to it. The rest of the case can then treat both windows alike.
        QDialog *d = prefs ? static_cast<QDialog *>(Preferences::shared()) : UserOptions::shared();
        d->show();
        QVERIFY(TestEnv::waitExposed(d));
        box(d, "TalkativeCheck")->click();
        box(d, "CaseCheckbox")->click();
        button(d, "okbutton")->click();
        QTest::qWait(0);
        QVERIFY(prefs ? Preferences::exists() : UserOptions::exists());
        QVERIFY(d->isVisible());
        QVERIFY(box(d, "TalkativeCheck")->isChecked());
        QVERIFY(box(d, "CaseCheckbox")->isChecked());
        // Exactly one message, and without the "<no wait>" mark, so it was said through the
        // failure hook.
        QCOMPARE(notices, QStringList{prefs ? "Unable to save preferences. The file \"Quorvel Preferences\" couldn't "
                                              "be saved: a folder stands in its place."
                                            : "Unable to save your options. The file \"Quorvel User Options\" "
                                              "couldn't be saved: a folder stands in its place."});
        // Said over the window whose OK failed, which waits for it.
        QCOMPARE(failedOver, QList<QWidget *>{d});
        // The failed save must not have removed or replaced what stood in its place.
        QVERIFY(QFileInfo(file).isDir());

        QVERIFY(QDir(file).removeRecursively());
        button(d, "okbutton")->click();
        // Waits, since the closing of the window may finish only once the event loop has run. The
        // single message from before must remain the only one.
        QVERIFY(TestEnv::waitFor([prefs] { return !(prefs ? Preferences::exists() : UserOptions::exists()); }));
        QCOMPARE(notices.size(), 1);
        const QStringList lines = TextFile::readLines(file);
        QCOMPARE(lines.value(3), QString("True")); // Talkative
        QCOMPARE(lines.value(4), QString("True")); // CaseSensitive
    }

    // While a window whose save failed stays open (it may still be cancelled), nothing of it is in
    // force: the settings, which a pupil's save and any end of the program write, are as they
    // were, and Preferences has not switched the account; Cancel then leaves them so.
    void failedSaveLeavesNothingInForce_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("preferences") << "preferences";
        QTest::newRow("pupil options") << "pupil options";
    }
    void failedSaveLeavesNothingInForce()
    {
        QFETCH(QString, window);
        const bool prefs = window == "preferences";
        const QString file = prefs ? prefsPath(supportFolder()) : supportFolder() + "/Quorvel User Options";
        QVERIFY(QDir().mkpath(file)); // a folder in its place: the write fails
        // The window is used without being shown; clicks on its controls work all the same.
        QDialog *d = prefs ? static_cast<QDialog *>(Preferences::shared()) : UserOptions::shared();
        box(d, "TalkativeCheck")->click();
        box(d, "CaseCheckbox")->click();
        box(d, "DesktopCheckbox")->click();
        if (prefs)
            box(d, "IndividualCheckbox")->click();
        button(d, "okbutton")->click();
        QTest::qWait(0);
        QCOMPARE(notices.size(), 1);
        QVERIFY(prefs ? Preferences::exists() : UserOptions::exists());
        auto unchanged = [] {
            using namespace Module1;
            // All four start as false in init() and each clicked box would make its setting true,
            // so a single true value means something was applied too early.
            return !Talkative && !CaseSensitive && !HideDesktop && !IndividualAccountMode;
        };
        QVERIFY2(unchanged(), "the open window's values are in force");
        QVERIFY(!BackWindow::exists() || BackWindow::shared()->isHidden());
        button(d, "cancelbutton")->click();
        QVERIFY(TestEnv::waitFor([prefs] { return !(prefs ? Preferences::exists() : UserOptions::exists()); }));
        QVERIFY(unchanged());
        QVERIFY(QDir(file).removeRecursively());
    }

    // During a drill the account is not switched: OK refuses with a message, applies nothing,
    // and sets the Account Mode box back as the mode in force (the boxes its ticking cleared as
    // they were before), so that OK then keeps the other changes, as the message says.
    void accountSwitchRefusedDuringADrill_data()
    {
        QTest::addColumn<bool>("accountMode");
        QTest::newRow("Account Mode ticked") << false;
        QTest::newRow("Account Mode unticked") << true;
    }
    void accountSwitchRefusedDuringADrill()
    {
        QFETCH(bool, accountMode);
        using namespace Module1;
        // Set directly, so no history file is loaded. The row decides whether the click below
        // ticks the box or unticks it, and both directions must be refused.
        IndividualAccountMode = accountMode;
        SelClassLaunch = RememberUser = true;
        test = true;
        Preferences *p = Preferences::shared();
        p->TalkativeCheck->click();
        p->IndividualCheckbox->click();
        QStringList said;
        QTimer answer;
        // The message is answered from a timer because OK does not return while the message is
        // open. The timer keeps running through the second OK, so an unexpected second message
        // would be answered and counted too instead of blocking the case.
        connect(&answer, &QTimer::timeout, this, [&said] {
            if (MessageDialog1 *box = DialogDriver::visibleWindow<MessageDialog1>()) {
                said << box->StaticText1->text();
                box->PushButton1->click();
            }
        });
        answer.start(10);
        p->okbutton->click();
        QCOMPARE(said.size(), 1);
        QVERIFY(Preferences::exists());
        QCOMPARE(IndividualAccountMode, accountMode);
        QVERIFY2(!Talkative, "the refused OK applied the other changes");
        QCOMPARE(p->IndividualCheckbox->isChecked(), accountMode);
        // Only in this direction did the click clear and disable the two boxes, so only here is
        // there something to bring back. In account mode they are disabled anyway.
        if (!accountMode) {
            QVERIFY(p->SelectClassCheckBox->isChecked() && p->SelectClassCheckBox->isEnabled());
            QVERIFY(p->RememberUserCheckbox->isChecked() && p->RememberUserCheckbox->isEnabled());
        }

        // The second OK finds the account box matching the mode in force, so nothing is refused:
        // Talkative is stored and the window closes.
        p->okbutton->click();
        QVERIFY(TestEnv::waitFor([] { return !Preferences::exists(); }, 2000));
        answer.stop();
        QCOMPARE(said.size(), 1);
        QVERIFY(Talkative);
        QCOMPARE(IndividualAccountMode, accountMode);
        // The ticks the refused change had cleared must not be lost in the settings either.
        QVERIFY(SelClassLaunch && RememberUser);
        QVERIFY(test); // the drill runs on, its Stop Drill free to be clicked
        test = false;
    }

    // On a full disk and in a folder that may not be written, the message names the file by its
    // name and says why, in the user's words.
    void failedSaveNamesFileAndCause_data()
    {
        QTest::addColumn<QString>("window");
        // Chooses the cause: true fills the volume, false makes it read-only. The expected message
        // differs accordingly, naming the disk in one case and the folder in the other.
        QTest::addColumn<bool>("full");
        QTest::addColumn<QString>("message");
        QTest::newRow("preferences, disk full")
            << "preferences" << true
            << "Unable to save preferences. The file \"Quorvel Preferences\" couldn't be saved: the disk is full.";
        QTest::newRow("preferences, read-only folder")
            << "preferences" << false
            << "Unable to save preferences. The file \"Quorvel Preferences\" couldn't be saved. Make sure the "
               "folder \"Quorvel\" is not locked.";
        QTest::newRow("pupil options, disk full")
            << "pupil options" << true
            << "Unable to save your options. The file \"Quorvel User Options\" couldn't be saved: the disk is full.";
        QTest::newRow("pupil options, read-only folder")
            << "pupil options" << false
            << "Unable to save your options. The file \"Quorvel User Options\" couldn't be saved. Make sure the "
               "folder \"Quorvel\" is not locked.";
    }
    void failedSaveNamesFileAndCause()
    {
        QFETCH(QString, window);
        QFETCH(bool, full);
        QFETCH(QString, message);
        const bool prefs = window == "preferences";
        // Puts a small volume of its own at the support folder, so it can be filled or locked
        // without touching the rest of the disk. Being a local object, it lasts until the end of
        // the case.
        SmallVolume volume(supportFolder());
        QV_NEED_VOLUME(volume);
        const QString file = prefs ? prefsPath(supportFolder()) : supportFolder() + "/Quorvel User Options";
        // Written while the volume still accepts files. The content is compared after the failed
        // save: the old file must be whole, neither emptied nor half overwritten.
        QVERIFY(TextFile::writeLines(file, {"old"}));
        QVERIFY(full ? volume.fill() : volume.setReadOnly(true));
        QDialog *d = prefs ? static_cast<QDialog *>(Preferences::shared()) : UserOptions::shared();
        box(d, "TalkativeCheck")->click();
        button(d, "okbutton")->click();
        QTest::qWait(0);
        QCOMPARE(notices, QStringList{message});
        QVERIFY(prefs ? Preferences::exists() : UserOptions::exists());
        QCOMPARE(TextFile::readLines(file), QStringList{"old"});
        d->reject();
    }

    // ---- The pupil's options ----

    void optionBoxesShowAndStore_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < int(std::size(kOptionBoxes)); ++i)
            QTest::newRow(kOptionBoxes[i].box) << i;
    }

    // The counterpart of the two box cases for the preferences window, in one. The rows are not
    // inverted, so the box and the setting must simply be equal.
    void optionBoxesShowAndStore()
    {
        QFETCH(int, row);
        const BoxRow &r = kOptionBoxes[row];
        *r.field = true;
        UserOptions *o = UserOptions::shared();
        QVERIFY(box(o, r.box)->isChecked());
        o->cancelbutton_Action();
        *r.field = false;
        o = UserOptions::shared();
        QVERIFY(!box(o, r.box)->isChecked());
        // The setting was put to false before this window opened, so true after OK can only come
        // from the box.
        box(o, r.box)->setChecked(true);
        o->okbutton_Action();
        QVERIFY(!UserOptions::exists());
        QVERIFY(*r.field);
        QCOMPARE(TextFile::readLines(supportFolder() + "/Quorvel User Options"),
                 UserOptionsFile::userOptionLines());
    }

    // Whatever a pupil ticks in the options, the teacher's letter speaking stays as the teacher
    // set it, in force and in the preferences file the teacher's window writes.
    void pupilOptionsLeaveTeacherSettings_data()
    {
        // Run with both values, because the boxes are set to the opposite of the teacher's
        // setting; a pupil's tick or missing tick leaking into it would be seen either way.
        QTest::addColumn<bool>("teacher");
        QTest::newRow("teacher: letters off") << false;
        QTest::newRow("teacher: letters on") << true;
    }

    void pupilOptionsLeaveTeacherSettings()
    {
        QFETCH(bool, teacher);
        Module1::SpeakLetters = teacher;
        UserOptions *o = UserOptions::shared();
        // The pupil's window must not even offer this box. The loop below then covers all check
        // boxes it does have, including ones added later.
        QVERIFY(!o->findChild<QCheckBox *>("SpeakLettersCheckbox"));
        for (QCheckBox *b : o->findChildren<QCheckBox *>())
            b->setChecked(!teacher);
        o->okbutton_Action();
        QVERIFY(!UserOptions::exists());
        QCOMPARE(Module1::SpeakLetters, teacher);
        Preferences *p = Preferences::shared();
        QCOMPARE(p->SpeakLettersCheckbox->isChecked(), teacher);
        p->okbutton_Action();
        // Index 15 is the line for letter speaking. The file is written by the teacher's window
        // after the pupil's OK, so a value changed on the way would end up here.
        QCOMPARE(TextFile::readLines(prefsPath(supportFolder())).value(15), QString(teacher ? "True" : "False"));
    }

    void optionsForm()
    {
        UserOptions *o = UserOptions::shared();
        QCOMPARE(o->windowTitle(), QString("Quorvel User Options"));
        QCOMPARE(o->size(), QSize(395, 333));
        QCOMPARE(o->TabPanel1->count(), 2);
        QCOMPARE(o->TabPanel1->tabText(1), QString("Sound"));
        QCOMPARE(o->RecordingsCheckbox->geometry(), QRect(30, 243, 332, 20));
        const int h = QGuiApplication::primaryScreen()->geometry().height();
        // The options window is placed by 265, not by its height of 333, in the same way as the
        // preferences window with its 300.
        QCOMPARE(o->y(), (h - 265) / 2);
        QVERIFY(!o->ColorButton->isEnabled());
        o->DesktopCheckbox->click();
        QVERIFY(o->ColorButton->isEnabled());
        o->DesktopCheckbox->click();
        QVERIFY(!o->ColorButton->isEnabled());
    }

    void optionsColourVoiceAndBackdrop()
    {
        const QColor chosen(30, 160, 90);
        UserOptions *o = UserOptions::shared();
        DialogDriver::whenShown<QColorDialog>([chosen](QColorDialog *d) {
            d->setCurrentColor(chosen);
            d->accept();
        });
        o->DesktopCheckbox->click();
        o->ColorButton->click();
        // Cancelled after the colour was accepted in the picker: the accepted colour belonged to
        // the window only, and neither bcolor nor HideDesktop may have changed.
        o->cancelbutton_Action(); // the colour goes with the window
        QCOMPARE(Module1::bcolor, QColor(10, 20, 30));
        QVERIFY(!Module1::HideDesktop);

        o = UserOptions::shared();
        DialogDriver::whenShown<QColorDialog>([chosen](QColorDialog *d) {
            d->setCurrentColor(chosen);
            d->accept();
        });
        o->DesktopCheckbox->click();
        o->ColorButton->click();
        // Alex, row 0. OK now applies the colour, the backdrop and the voice together and writes
        // them to the pupil's own file.
        o->VoiceMenu->setCurrentIndex(0);
        o->okbutton_Action();
        QCOMPARE(Module1::bcolor.rgb(), chosen.rgb());
        QVERIFY(Module1::HideDesktop);
        QCOMPARE(backdropColour().rgb(), chosen.rgb());
        QCOMPARE(Module1::Voice, QString("Alex"));
        QCOMPARE(Module1::sc->Name(), QString("Alex"));
        const QStringList lines = TextFile::readLines(supportFolder() + "/Quorvel User Options");
        QVERIFY(lines.contains("Alex"));
        QVERIFY(!QFileInfo::exists(prefsPath(supportFolder()))); // the teacher's file is not written

        // Unchecked: the backdrop goes.
        o = UserOptions::shared();
        o->DesktopCheckbox->click();
        o->okbutton_Action();
        QVERIFY(!Module1::HideDesktop);
        QVERIFY(BackWindow::shared()->isHidden());
    }

    void optionsInNetworkModeStayLocal()
    {
        const QString server = TestEnv::home() + "/server2";
        QVERIFY(QDir().mkpath(server));
        // With this set, the preferences window would save into the network folder. The pupil's
        // options belong to this computer and must still go to the support folder.
        Module1::NetworkActive = true;
        Module1::NetworkFolder = server;
        UserOptions *o = UserOptions::shared();
        o->TalkativeCheck->setChecked(true);
        o->okbutton_Action();
        QVERIFY(QFileInfo::exists(supportFolder() + "/Quorvel User Options"));
        // Hidden entries are listed too, so that even a ".hidden" list or a leftover dot file in
        // the shared folder would fail the case.
        QCOMPARE(QDir(server).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
        Module1::NetworkActive = false;
        QDir(server).removeRecursively();
    }

};

// Supplies the program's main function for this class. The include after it brings in the code moc
// generates, which is needed here because the Q_OBJECT class is declared in a source file and not
// in a header.
QV_TEST_MAIN(TestPreferences)
#include "tst_preferences.moc"
