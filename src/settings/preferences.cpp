/*
 * Shows the program's settings in a tabbed modal window and puts them in force on OK. Event_Open
 * copies Module1's globals into the controls, the action methods adjust the controls as they are
 * used, and Cancel simply drops the window. okbutton_Action saves first with the chosen values,
 * then stores them again for good and applies them in a set order: backdrop, account mode, main
 * window privileges, drill button, speech, network folder. The teacher password goes its own way:
 * it is set as soon as its dialog is accepted. shared() keeps one live window, which done
 * releases.
 */
#include "settings/preferences.h"

#include "mainwindow/mainwindow.h"
#include "mainwindow/pupilfile.h"
#include "platform/cipher.h"
#include "platform/userlogin.h"
#include "settings/newpassword.h"
#include "settings/passwordchangemodal.h"
#include "settings/settingsform.h"
#include "shell/datafolders.h"
#include "shell/messagedialog.h"
#include "shell/module1.h"
#include "shell/preferencesfile.h"
#include "shell/resources.h"
#include "shell/waitguard.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>

namespace
{
Preferences *instance = nullptr;

using SettingsForm::Control;

// The values follow the order of the page titles passed in CreateControls, so a page moved there
// must move here. In the table, -1 stands for a control on none of the pages.
enum Tab { General = 0, Speech = 1, Passwords = 2, Privileges = 3 };

// The form: every control, in window coordinates.
const Control kControls[] = {
    {"okbutton", Control::Button, "OK", -1, 339, 397, 80, 20},
    {"cancelbutton", Control::Button, "Cancel", -1, 247, 397, 80, 20},
    {"StaticText2", Control::Label,
     "Changes apply to other computers in network the next time Quorvel is launched.", -1, 10, 394, 234, 28},
    // Beyond the right edge: they carry their settings through the window unseen.
    {"IncorrectSoundsCheck", Control::Check, "Admonishing Remarks and Sounds", -1, 641, 123, 260, 20},
    {"IntegrateBox", Control::Check, "Integrate Troublers", -1, 641, 155, 163, 20},

    {"UpdateCheckbox", Control::Check, "Automatically check for updates", General, 25, 53, 229, 20},
    {"StaticText12", Control::Label,
     "Automatic checking for updates will always be off when a teacher password is on.", General, 47, 73, 296,
     29},
    {"CaseCheckbox", Control::Check, "Check For Proper Case", General, 25, 106, 180, 20},
    {"TypeCorrectionCheckbox", Control::Check, "Type Along Correction", General, 220, 106, 189, 20},
    {"PreviewCheckbox", Control::Check, "Preview Words Before Drilling", General, 25, 136, 219, 20},
    {"DesktopCheckbox", Control::Check, "Hide Other Applications", General, 25, 166, 183, 20},
    {"ColorButton", Control::Button, "Color…", General, 224, 166, 80, 20},
    {"IndividualCheckbox", Control::Check, "Account Mode", General, 25, 196, 180, 20},
    {"StaticText11", Control::Label, "Stores history per computer account", General, 47, 218, 268, 17},
    {"SelectClassCheckBox", Control::Check, "Choose Pupil at Startup and Logoff", General, 25, 238, 279, 17},
    {"StaticText4", Control::Label,
     "User will be prompted to select their class and name. Best for Computer Lab use.", General, 47, 259,
     258, 28},
    {"RememberUserCheckbox", Control::Check, "Remember Last Logged-in Pupil", General, 25, 291, 271, 17},
    {"StaticText8", Control::Label,
     "Best for use in Network mode, the remembered pupil is stored with the computer account.", General, 47,
     311, 296, 32},
    {"HideNetworkFolderBox", Control::Check, "Hide “Quorvel Network” folder", General, 25, 345, 350, 20},

    {"StaticText5", Control::RightLabel, "Voice:", Speech, 28, 53, 55, 20},
    {"VoiceMenu", Control::Popup, "", Speech, 91, 52, 192, 20},
    {"SpeakLettersCheckbox", Control::Check, "Speak each letter as it is typed", Speech, 25, 83, 237, 20},
    {"StaticText1", Control::OneLineLabel, "Best for children and slow typers.", Speech, 47, 106, 229, 18},
    {"TalkativeCheck", Control::Check, "Talkative", Speech, 25, 130, 96, 20},
    {"StaticText6", Control::Label,
     "Provides some audible guidance, idle-time chatter, and remarks when the owl is clicked.", Speech, 47,
     154, 251, 30},
    {"RecordingsCheckbox", Control::Check, "Use Voice Recordings when they are present", Speech, 25, 189, 332,
     20},

    {"TeacherModeCheckbox", Control::Check, "Require Teacher Password", Passwords, 25, 53, 232, 20},
    {"StaticText3", Control::Label,
     "The teacher password keeps pupils out of the Test Editor, Class Editor and Preferences. It also "
     "enforces the Pupil Restrictions and is accepted in place of every pupil password.",
     Passwords, 47, 77, 309, 55},
    {"ChangePasswordButton", Control::Button, "Change Teacher Password…", Passwords, 47, 140, 210, 20},
    {"PupilPasswordsCheckbox", Control::Check, "Require Pupil Passwords", Passwords, 25, 172, 192, 20},

    {"NewPupilBox", Control::Check, "New Pupil Creation", Privileges, 25, 53, 171, 20},
    {"HistoryClearingBox", Control::Check, "History Clearing", Privileges, 208, 53, 181, 20},
    {"TestSelectingBox", Control::Check, "Test Selection", Privileges, 25, 83, 130, 20},
    {"DisablePasswordBox", Control::Check, "Pupil Password Changing", Privileges, 208, 83, 181, 20},
    {"NumberofWordsBox", Control::Check, "Number of Words", Privileges, 25, 113, 130, 20},
    {"NoCancelCheckbox", Control::Check, "Drill Cancellation", Privileges, 208, 113, 176, 20},
    {"UserPrefsCheckbox", Control::Check, "User Options", Privileges, 25, 143, 131, 20},
    {"NoRetryCheckBox", Control::Check, "End of Drill Retry Option", Privileges, 208, 143, 176, 20},
    {"StaticText10", Control::Label,
     "When User Options is checked, Pupils may select their options, which are a subset of the first three "
     "tabs in Preferences, from the Pupil menu.  New users inherit their options from the preferences in "
     "this "
     "dialog. User options travel with the multiple-user account preferences; not the pupil files.\n\n"
     "New Pupil Creation and Pupil Password Changing are not available to users when using Account Mode on "
     "the General tab.",
     Privileges, 25, 180, 375, 112},
};
} // namespace

Preferences *Preferences::shared()
{
    if (!instance) {
        instance = new Preferences();
        instance->Event_Open();
    }
    return instance;
}

bool Preferences::exists()
{
    return instance != nullptr;
}

// The name ends at the first null character, so "ann" followed by padding nulls gives "ann", and a
// name without one is kept whole. AccountNameSource, when set, replaces the system login name; an
// empty result makes Event_Open grey the Account Mode box.
QString Preferences::accountName()
{
    const QString name = AccountNameSource ? AccountNameSource() : Platform::userLoginName();
    return name.section(QChar(0), 0, 0);
}

Preferences::Preferences()
{
    Layout();
    CreateControls();
}

Preferences::~Preferences()
{
    if (instance == this)
        instance = nullptr;
}

void Preferences::Layout()
{
    setObjectName(QStringLiteral("Preferences"));
    setWindowTitle(QStringLiteral("Quorvel Preferences"));
    setFixedSize(429, 434);
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);
}

// Builds first, then looks up, then connects, as each step needs the widgets of the one before.
// The four _Open methods come last and see boxes that are not yet loaded; Event_Open sets the real
// state afterwards.
void Preferences::CreateControls()
{
    TabPanel1 = SettingsForm::build(this,
                                    {QStringLiteral("General"), QStringLiteral("Speech"),
                                     QStringLiteral("Passwords"), QStringLiteral("Pupil Privileges")},
                                    QRect(10, 8, 409, 378), kControls, int(std::size(kControls)));
    TabPanel1->lower(); // the controls stand in front of the panel

    okbutton = SettingsForm::find<QPushButton>(this, "okbutton");
    cancelbutton = SettingsForm::find<QPushButton>(this, "cancelbutton");
    StaticText2 = SettingsForm::find<QLabel>(this, "StaticText2");
    IncorrectSoundsCheck = SettingsForm::find<QCheckBox>(this, "IncorrectSoundsCheck");
    IntegrateBox = SettingsForm::find<QCheckBox>(this, "IntegrateBox");
    UpdateCheckbox = SettingsForm::find<QCheckBox>(this, "UpdateCheckbox");
    StaticText12 = SettingsForm::find<QLabel>(this, "StaticText12");
    CaseCheckbox = SettingsForm::find<QCheckBox>(this, "CaseCheckbox");
    TypeCorrectionCheckbox = SettingsForm::find<QCheckBox>(this, "TypeCorrectionCheckbox");
    PreviewCheckbox = SettingsForm::find<QCheckBox>(this, "PreviewCheckbox");
    DesktopCheckbox = SettingsForm::find<QCheckBox>(this, "DesktopCheckbox");
    ColorButton = SettingsForm::find<QPushButton>(this, "ColorButton");
    IndividualCheckbox = SettingsForm::find<QCheckBox>(this, "IndividualCheckbox");
    StaticText11 = SettingsForm::find<QLabel>(this, "StaticText11");
    SelectClassCheckBox = SettingsForm::find<QCheckBox>(this, "SelectClassCheckBox");
    StaticText4 = SettingsForm::find<QLabel>(this, "StaticText4");
    RememberUserCheckbox = SettingsForm::find<QCheckBox>(this, "RememberUserCheckbox");
    StaticText8 = SettingsForm::find<QLabel>(this, "StaticText8");
    HideNetworkFolderBox = SettingsForm::find<QCheckBox>(this, "HideNetworkFolderBox");
    StaticText5 = SettingsForm::find<QLabel>(this, "StaticText5");
    VoiceMenu = SettingsForm::find<QComboBox>(this, "VoiceMenu");
    SpeakLettersCheckbox = SettingsForm::find<QCheckBox>(this, "SpeakLettersCheckbox");
    StaticText1 = SettingsForm::find<QLabel>(this, "StaticText1");
    TalkativeCheck = SettingsForm::find<QCheckBox>(this, "TalkativeCheck");
    StaticText6 = SettingsForm::find<QLabel>(this, "StaticText6");
    RecordingsCheckbox = SettingsForm::find<QCheckBox>(this, "RecordingsCheckbox");
    TeacherModeCheckbox = SettingsForm::find<QCheckBox>(this, "TeacherModeCheckbox");
    StaticText3 = SettingsForm::find<QLabel>(this, "StaticText3");
    ChangePasswordButton = SettingsForm::find<QPushButton>(this, "ChangePasswordButton");
    PupilPasswordsCheckbox = SettingsForm::find<QCheckBox>(this, "PupilPasswordsCheckbox");
    NewPupilBox = SettingsForm::find<QCheckBox>(this, "NewPupilBox");
    HistoryClearingBox = SettingsForm::find<QCheckBox>(this, "HistoryClearingBox");
    TestSelectingBox = SettingsForm::find<QCheckBox>(this, "TestSelectingBox");
    DisablePasswordBox = SettingsForm::find<QCheckBox>(this, "DisablePasswordBox");
    NumberofWordsBox = SettingsForm::find<QCheckBox>(this, "NumberofWordsBox");
    NoCancelCheckbox = SettingsForm::find<QCheckBox>(this, "NoCancelCheckbox");
    UserPrefsCheckbox = SettingsForm::find<QCheckBox>(this, "UserPrefsCheckbox");
    NoRetryCheckBox = SettingsForm::find<QCheckBox>(this, "NoRetryCheckBox");
    StaticText10 = SettingsForm::find<QLabel>(this, "StaticText10");

    StaticText2->setVisible(false);
    HideNetworkFolderBox->setEnabled(false);
    okbutton->setDefault(true);
    cancelbutton->setAutoDefault(false);

    // Actions run when the teacher changes a control, not when the loading sets it.
    connect(okbutton, &QPushButton::clicked, this, &Preferences::okbutton_Action);
    connect(cancelbutton, &QPushButton::clicked, this, &Preferences::cancelbutton_Action);
    connect(TeacherModeCheckbox, &QCheckBox::clicked, this, &Preferences::TeacherModeCheckbox_Action);
    connect(ChangePasswordButton, &QPushButton::clicked, this, &Preferences::ChangePasswordButton_Action);
    connect(DesktopCheckbox, &QCheckBox::clicked, this, &Preferences::DesktopCheckbox_Action);
    connect(ColorButton, &QPushButton::clicked, this, &Preferences::ColorButton_Action);
    connect(IndividualCheckbox, &QCheckBox::clicked, this, &Preferences::IndividualCheckbox_Action);

    VoiceMenu_Open();
    TeacherModeCheckbox_Open();
    DesktopCheckbox_Open();
    StaticText2_Open();
}

void Preferences::VoiceMenu_Open()
{
    SettingsForm::fillVoiceMenu(VoiceMenu);
}

void Preferences::TeacherModeCheckbox_Open()
{
    ChangePasswordButton->setEnabled(TeacherModeCheckbox->isChecked());
}

void Preferences::DesktopCheckbox_Open()
{
    ColorButton->setEnabled(DesktopCheckbox->isChecked());
}

void Preferences::StaticText2_Open()
{
    if (Module1::NetworkActive)
        StaticText2->setVisible(true);
}

// Loads through setChecked, which does not emit clicked, so none of the action methods runs and no
// password dialog opens. The buttons those methods would enable are therefore set by hand here.
void Preferences::Event_Open()
{
    using namespace Module1;
    SettingsForm::placeTop(this, 300);
    SettingsForm::silence();

    UpdateCheckbox->setChecked(AutoUpdate);
    IncorrectSoundsCheck->setChecked(IncorrectSound);
    TalkativeCheck->setChecked(Talkative);
    CaseCheckbox->setChecked(CaseSensitive);
    PreviewCheckbox->setChecked(PreviewWordList);
    TypeCorrectionCheckbox->setChecked(TypeCorrection);
    if (HideDesktop) {
        DesktopCheckbox->setChecked(true);
        ColorButton->setEnabled(true);
    }
    // TeacherMode reads the other way round from the box: false means the password is required, so
    // the box is ticked then. storeLaterRows turns it back the same way.
    if (!TeacherMode) {
        TeacherModeCheckbox->setChecked(true);
        ChangePasswordButton->setEnabled(true);
    }
    PupilPasswordsCheckbox->setChecked(RequirePupilPasswords);
    // The boxes state what is allowed and these globals what is denied, hence the negation:
    // DHistoryClearing true loads as an unticked box. A box added here needs the matching negation
    // in storeLaterRows, or each OK would flip the setting.
    HistoryClearingBox->setChecked(!DHistoryClearing);
    TestSelectingBox->setChecked(!DTestSelecting);
    NumberofWordsBox->setChecked(!DNumberWords);
    IntegrateBox->setChecked(!DIntegrate);
    NewPupilBox->setChecked(!DNewPupil);
    DisablePasswordBox->setChecked(!DPassword);
    SpeakLettersCheckbox->setChecked(SpeakLetters);
    NoCancelCheckbox->setChecked(!NoCancelTest);
    NoRetryCheckBox->setChecked(!DRetry);
    SelectClassCheckBox->setChecked(SelClassLaunch);
    RememberUserCheckbox->setChecked(RememberUser);

    if (IndividualAccountMode) {
        // The five boxes are greyed but keep their loaded ticks, so an OK that leaves the mode
        // alone stores them as they were.
        IndividualCheckbox->setChecked(true);
        for (QCheckBox *box : {SelectClassCheckBox, RememberUserCheckbox, PupilPasswordsCheckbox, NewPupilBox,
                               DisablePasswordBox})
            box->setEnabled(false);
    }
    // Without a name there is no account to switch to. A mode already on stays ticked, with the
    // box locked.
    if (accountName().isEmpty())
        IndividualCheckbox->setEnabled(false);

    UserPrefsCheckbox->setChecked(!DUserPrefs);
    RecordingsCheckbox->setChecked(useVoiceRecording);

    if (NetworkActive) {
        HideNetworkFolderBox->setEnabled(true);
        // The folder the link leads to: start-up gives the link that folder's visibility, so the
        // box and the next start agree. A link that leads nowhere shows as not hidden; OK then
        // leaves it alone.
        hidenetworkfolder = DataFolders::followNetworkLink();
        if (!hidenetworkfolder.isEmpty() && DataFolders::isHiddenItem(hidenetworkfolder))
            HideNetworkFolderBox->setChecked(true);
    }
    // The colour picker works on this copy, and bcolor changes when OK stores it, so Cancel loses
    // the choice without any undo.
    pbcolor = bcolor;
}

// Ticking the box needs a password to require. If the teacher password is still the default one,
// NewPassword asks for another, and the box keeps its tick only when TempPassword comes back
// filled; unticking just greys the change button and leaves the password as it is.
void Preferences::TeacherModeCheckbox_Action()
{
    if (!TeacherModeCheckbox->isChecked()) {
        ChangePasswordButton->setEnabled(false);
        return;
    }
    if (!Module1::TeacherPassword.isDefault()) {
        ChangePasswordButton->setEnabled(true);
        return;
    }
    Module1::TempPassword.clear();
    NewPassword *dialog = NewPassword::shared();
    dialog->setWindowTitle(QStringLiteral("Please Enter New Teacher Password"));
    dialog->showModal();
    // An accepted entry has at least 3 characters, so empty can mean only that the dialog was left
    // without OK.
    if (Module1::TempPassword.isEmpty()) {
        TeacherModeCheckbox->setChecked(false);
        ChangePasswordButton->setEnabled(false);
    } else {
        ChangePasswordButton->setEnabled(true);
        Module1::TeacherPassword.set(Module1::TempPassword);
        Module1::TempPassword.clear();
    }
}

// An accepted change leaves the new password in TempPassword, a cancelled one leaves it empty, so
// the emptiness test tells the two apart. It is cleared before and after: before, so that a
// leftover cannot count as the old password, and after, so that the new one does not reach the
// next user of the variable.
void Preferences::ChangePasswordButton_Action()
{
    // Nothing to hand over: the dialog checks the old password against the teacher password's hash.
    Module1::TempPassword.clear();
    PasswordChangeModal *dialog = PasswordChangeModal::shared();
    dialog->setWindowTitle(QStringLiteral("Change Teacher Password"));
    dialog->showModal();
    if (!Module1::TempPassword.isEmpty())
        Module1::TeacherPassword.set(Module1::TempPassword);
    Module1::TempPassword.clear();
}

void Preferences::DesktopCheckbox_Action()
{
    ColorButton->setEnabled(DesktopCheckbox->isChecked());
}

void Preferences::ColorButton_Action()
{
    SettingsForm::pickColor(this, pbcolor);
}

// Ticking saves the two startup boxes before clearing them, because setAccountBoxBack may need
// them: with Choose Pupil ticked, m_selectClassBeforeTick becomes true and the box goes off and
// grey. Unticking enables the boxes again but does not tick them.
void Preferences::IndividualCheckbox_Action()
{
    const bool on = IndividualCheckbox->isChecked();
    if (on) {
        m_selectClassBeforeTick = SelectClassCheckBox->isChecked();
        m_rememberUserBeforeTick = RememberUserCheckbox->isChecked();
    }
    for (QCheckBox *box : {SelectClassCheckBox, RememberUserCheckbox}) {
        box->setEnabled(!on);
        if (on)
            box->setChecked(false);
    }
    // These three are greyed without losing their ticks, so they need no saved copy.
    for (QCheckBox *box : {PupilPasswordsCheckbox, NewPupilBox, DisablePasswordBox})
        box->setEnabled(!on);
}

namespace
{
// Clears what the last pupil left in the records and the main window before the account's history
// is loaded. Each control is reset together with its value, the word count with index 0 and
// Integrate with its box, so that the two cannot disagree.
void startAccountClean(MainWindow *main)
{
    PupilRecords::resetForNewPupil(QString());
    main->DropLoadedTest();
    main->NumberWords->setCurrentIndex(0);
    main->SetNumWords(0);
    main->IntegrateCheckbox->setChecked(false);
    Module1::Integrate = false;
}
} // namespace

// Expects the file to be saved and no drill to be running, both seen to by okbutton_Action.
// Turning the mode on unloads the pupil, clears the state and loads the account's history; turning
// it off unloads that history and loads nothing in its place.
void Preferences::switchAccountMode(bool on)
{
    using namespace Module1;
    MainWindow *main = MainWindow::shared();
    if (on) {
        main->NewPupilButton->setEnabled(false);
        main->ChoosePupilButton->setEnabled(false);
        main->LogoffButton->setEnabled(false);
        main->UnloadMethod();
        // The account's history starts as a new pupil's would, never from the pupil who was
        // logged on: her password, mastery, scores and mastered words stay hers.
        startAccountClean(main);
        IndividualAccountMode = true;
        main->LoadPupilLabel->setText(accountName());
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // The class shown is the name of the folder that holds Documents: /Users/ann/Documents
        // gives /Users/ann, and its last part is ann.
        main->ClassLabel->setText(QFileInfo(QFileInfo(documents).absolutePath()).fileName());
        PupilFile = QVPrefsFolder() + u'/' + DataFolders::kHistoryName;
        main->LoadThePupil();
    } else {
        IndividualAccountMode = false;
        // Enabled whatever the New Pupil privilege says; applyPrivileges, called later by
        // okbutton_Action, greys the button again when DNewPupil is set.
        main->NewPupilButton->setEnabled(true);
        main->ChoosePupilButton->setEnabled(true);
        main->LogoffButton->setEnabled(true);
        main->UnloadMethod();
    }
}

// Reads the globals, not the boxes, so okbutton_Action must call it after storeLaterRows.
void Preferences::applyPrivileges()
{
    using namespace Module1;
    if (test || !MainWindow::exists())
        return; // a drill's end applies them (and a main window made later reads them)
    MainWindow *main = MainWindow::shared();
    main->ChooseTestButton->setEnabled(!DTestSelecting);
    main->NumberWords->setEnabled(!DNumberWords);
    QPalette pal = main->StaticNumWords->palette(); // grey while the pop-up is off
    pal.setColor(QPalette::WindowText, DNumberWords ? QColor(128, 128, 128) : QColor(0, 0, 0));
    main->StaticNumWords->setPalette(pal);
    main->IntegrateCheckbox->setEnabled(!DIntegrate);
    main->NewPupilButton->setEnabled(!DNewPupil && !IndividualAccountMode);
}

// Works in the opposite case to applyPrivileges: it acts while a drill runs. The one button serves
// as Start and Stop, so denying cancellation turns it back into a greyed Start Drill, and allowing
// it gives a Stop Drill that can be pressed.
void Preferences::applyDrillCancellation()
{
    using namespace Module1;
    if (!test || !MainWindow::exists())
        return;
    QPushButton *button = MainWindow::shared()->StartTestButton;
    if (NoCancelTest) {
        button->setEnabled(false);
        button->setText(QStringLiteral("Start Drill"));
        if (QPixmap *pic = Resources::Pencil())
            button->setIcon(QIcon(*pic));
    } else {
        button->setEnabled(true);
        button->setText(QStringLiteral("Stop Drill"));
        if (QPixmap *pic = Resources::Stoppict())
            button->setIcon(QIcon(*pic));
    }
}

// Puts the box back to the mode in force after a refused switch. With the mode off, the box had
// been ticked, so IndividualCheckbox_Action has saved the two startup boxes and their ticks can
// return; with the mode on, the five boxes are greyed again and no ticks are restored.
void Preferences::setAccountBoxBack()
{
    const bool on = Module1::IndividualAccountMode;
    IndividualCheckbox->setChecked(on);
    for (QCheckBox *box : {SelectClassCheckBox, RememberUserCheckbox, PupilPasswordsCheckbox, NewPupilBox,
                           DisablePasswordBox})
        box->setEnabled(!on);
    if (!on) {
        SelectClassCheckBox->setChecked(m_selectClassBeforeTick);
        RememberUserCheckbox->setChecked(m_rememberUserBeforeTick);
    }
}

// Holds the settings the backdrop and the account switch may read, so okbutton_Action stores them
// ahead of both. It is const because it writes Module1's globals and none of the window's members,
// and it serves twice for one OK: once for the file and once for good.
void Preferences::storeFirstRows() const
{
    using namespace Module1;
    AutoUpdate = UpdateCheckbox->isChecked();
    IncorrectSound = IncorrectSoundsCheck->isChecked();
    Talkative = TalkativeCheck->isChecked();
    CaseSensitive = CaseCheckbox->isChecked();
    PreviewWordList = PreviewCheckbox->isChecked();
    TypeCorrection = TypeCorrectionCheckbox->isChecked();
    bcolor = pbcolor;
}

// Mirrors Event_Open, with the same negations. HideDesktop and IndividualAccountMode are left out
// of both store methods: on the live path applyBackdrop and switchAccountMode handle those
// choices, and storing the mode early would make the switch look already done.
void Preferences::storeLaterRows() const
{
    using namespace Module1;
    TeacherMode = !TeacherModeCheckbox->isChecked();
    RequirePupilPasswords = PupilPasswordsCheckbox->isChecked();
    DHistoryClearing = !HistoryClearingBox->isChecked();
    DTestSelecting = !TestSelectingBox->isChecked();
    DNumberWords = !NumberofWordsBox->isChecked();
    DIntegrate = !IntegrateBox->isChecked();
    DNewPupil = !NewPupilBox->isChecked();
    SpeakLetters = SpeakLettersCheckbox->isChecked();
    NoCancelTest = !NoCancelCheckbox->isChecked();
    DPassword = !DisablePasswordBox->isChecked();
    DRetry = !NoRetryCheckBox->isChecked();
    DUserPrefs = !UserPrefsCheckbox->isChecked();
    SelClassLaunch = SelectClassCheckBox->isChecked();
    RememberUser = RememberUserCheckbox->isChecked();
    // An index of -1 means nothing is selected in the menu, and an empty name is stored then.
    Voice = VoiceMenu->currentIndex() >= 0 ? VoiceMenu->currentText() : QString();
    useVoiceRecording = RecordingsCheckbox->isChecked();
}

// Leaves in three ways without closing: a save under way, an account switch during a drill, and a
// failed write of the file. Past those, the same box values are stored again and applied, and
// accept closes the window.
void Preferences::okbutton_Action()
{
    using namespace Module1;
    // A save under way keeps its pupil: the settings that unload or switch pupils wait for OK again.
    if (WaitGuard::busy())
        return;
    // A running drill is work under way for its pupil: the account is not switched under it.
    // Nothing of this OK is applied; the box goes back to the mode in force, so that OK then keeps
    // the other changes, and Cancel leaves the drill free to be stopped.
    if (test && IndividualCheckbox->isChecked() != IndividualAccountMode) {
        // Box and mode agree after this, so the next OK gets past this test unless the box is
        // changed again.
        setAccountBoxBack();
        QApplication::beep();
        MessageDialog1 *box = MessageDialog1::toWaitOn(this);
        box->StaticText1->setText(
            QStringLiteral("Account Mode cannot be switched while a drill is running, so it has been set back. "
                           "Press OK to keep your other changes, or Cancel. To switch Account Mode, stop the "
                           "drill first."));
        box->showModal();
        return;
    }
    // The file first, from this window's values: a failed save keeps the window open, where it
    // may still be cancelled, and nothing of it is in force meanwhile.
    const auto store = [this] {
        // Writes the chosen values into the globals for SavePreferences. The later comparison with
        // IndividualAccountMode relies on saveChosen having put the old values back: if the mode
        // set here stayed, box and mode would match and switchAccountMode would not run.
        storeFirstRows();
        HideDesktop = DesktopCheckbox->isChecked();
        IndividualAccountMode = IndividualCheckbox->isChecked();
        storeLaterRows();
    };
    QString error;
    if (!SettingsForm::saveChosen(store, [](QString *e) { return SavePreferences(e); }, &error)) {
        SettingsForm::reportSaveFailure(QStringLiteral("Unable to save preferences."),
                                        PreferencesFile::savePath(), error, this);
        return;
    }

    // Then in force, in order: the backdrop and the account switch see the settings before them.
    storeFirstRows();
    // The new bcolor must already be stored, as the call passes only whether to hide the desktop.
    SettingsForm::applyBackdrop(DesktopCheckbox->isChecked());
    if (IndividualCheckbox->isChecked() != IndividualAccountMode)
        switchAccountMode(IndividualCheckbox->isChecked());
    storeLaterRows();
    // Both calls read flags that storeLaterRows has just set, and they split on whether a drill is
    // running, so at most one of them does anything.
    applyPrivileges();
    applyDrillCancellation();
    InitSpeech();
    // The folder was looked up when the window opened, so it is tested again here in case it has
    // gone since.
    if (NetworkActive && !hidenetworkfolder.isEmpty() && QFileInfo(hidenetworkfolder).isDir())
        DataFolders::setNetworkFolderHidden(hidenetworkfolder, HideNetworkFolderBox->isChecked());
    accept();
}

void Preferences::cancelbutton_Action()
{
    reject();
}

void Preferences::done(int result)
{
    // Released before the base closes the window, so shared() called from then on builds a new one
    // with freshly loaded settings.
    if (instance == this)
        instance = nullptr;
    QDialog::done(result);
}
