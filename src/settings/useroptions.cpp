/*
 * Runs a modal two-tab window in which a pupil edits copies of some Module1 settings. One static
 * pointer tracks the open window: shared() builds it from a control table and then loads it, and
 * done() gives it up. Edits live in the widgets and in pbcolor until OK, which writes the file
 * first and changes the settings in force only once that has succeeded.
 */
#include "settings/useroptions.h"

#include "settings/settingsform.h"
#include "shell/module1.h"
#include "shell/preferencesfile.h"
#include "shell/useroptionsfile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

namespace
{
// Set by shared(), and cleared by done() or the destructor, whichever comes first.
UserOptions *instance = nullptr;

using SettingsForm::Control;

// The values are page indexes, so they must follow the order of the tab names passed to build() in
// CreateControls().
enum Tab { General = 0, Sound = 1 };

// CreateControls() looks widgets up by these names, so a renamed row would leave its member null.
// Positions are relative to the window, even for rows on a tab.
const Control kControls[] = {
    {"okbutton", Control::Button, "OK", -1, 313, 297, 69, 20},
    {"cancelbutton", Control::Button, "Cancel", -1, 232, 297, 69, 20},

    {"CaseCheckbox", Control::Check, "Check For Proper Case", General, 30, 55, 232, 20},
    {"PreviewCheckbox", Control::Check, "Preview Words Before Drilling", General, 30, 82, 232, 20},
    {"DesktopCheckbox", Control::Check, "Hide Other Applications", General, 30, 109, 171, 20},
    {"ColorButton", Control::Button, "Color…", General, 202, 109, 80, 20},

    {"StaticText5", Control::RightLabel, "Voice:", Sound, 32, 55, 52, 20},
    {"VoiceMenu", Control::Popup, "", Sound, 97, 55, 192, 20},
    {"IncorrectSoundsCheck", Control::Check, "Admonishing Remarks and Sounds", Sound, 30, 87, 260, 20},
    {"StaticText2", Control::Label,
     "Leave unchecked for children who may be discouraged by negative remarks and gestures.", Sound, 49, 109,
     229, 28},
    // No "Speak each letter" box here: speaking letters is the teacher's setting (Preferences),
    // which a pupil's options must never change.
    {"TalkativeCheck", Control::Check, "Talkative", Sound, 30, 185, 96, 20},
    {"StaticText6", Control::Label,
     "Provides some audible guidance, idle-time chatter, and remarks when the owl is clicked.", Sound, 50,
     209, 251, 37},
    {"RecordingsCheckbox", Control::Check, "Use Voice Recordings when they are present", Sound, 30, 243, 332,
     20},
};

} // namespace

UserOptions *UserOptions::shared()
{
    // Loading happens only on creation, so calling this while the window is open keeps the edits
    // made so far.
    if (!instance) {
        instance = new UserOptions();
        instance->Event_Open();
    }
    return instance;
}

bool UserOptions::exists()
{
    return instance != nullptr;
}

UserOptions::UserOptions()
{
    Layout();
    CreateControls();
}

UserOptions::~UserOptions()
{
    // A newer window may already be registered by the time this one is deleted; its pointer must
    // survive.
    if (instance == this)
        instance = nullptr;
}

void UserOptions::Layout()
{
    setObjectName(QStringLiteral("UserOptions"));
    setWindowTitle(QStringLiteral("Quorvel User Options"));
    setFixedSize(395, 333);
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);
}

void UserOptions::CreateControls()
{
    TabPanel1 = SettingsForm::build(this, {QStringLiteral("General"), QStringLiteral("Sound")},
                                    QRect(10, 10, 375, 270), kControls, int(std::size(kControls)));
    // The controls are siblings of the panel rather than children of its pages, so the panel has
    // to stay at the bottom of the stack or it would cover them.
    TabPanel1->lower();

    okbutton = SettingsForm::find<QPushButton>(this, "okbutton");
    cancelbutton = SettingsForm::find<QPushButton>(this, "cancelbutton");
    CaseCheckbox = SettingsForm::find<QCheckBox>(this, "CaseCheckbox");
    PreviewCheckbox = SettingsForm::find<QCheckBox>(this, "PreviewCheckbox");
    DesktopCheckbox = SettingsForm::find<QCheckBox>(this, "DesktopCheckbox");
    ColorButton = SettingsForm::find<QPushButton>(this, "ColorButton");
    StaticText5 = SettingsForm::find<QLabel>(this, "StaticText5");
    VoiceMenu = SettingsForm::find<QComboBox>(this, "VoiceMenu");
    IncorrectSoundsCheck = SettingsForm::find<QCheckBox>(this, "IncorrectSoundsCheck");
    StaticText2 = SettingsForm::find<QLabel>(this, "StaticText2");
    TalkativeCheck = SettingsForm::find<QCheckBox>(this, "TalkativeCheck");
    StaticText6 = SettingsForm::find<QLabel>(this, "StaticText6");
    RecordingsCheckbox = SettingsForm::find<QCheckBox>(this, "RecordingsCheckbox");

    okbutton->setDefault(true);
    cancelbutton->setAutoDefault(false);
    connect(okbutton, &QPushButton::clicked, this, &UserOptions::okbutton_Action);
    connect(cancelbutton, &QPushButton::clicked, this, &UserOptions::cancelbutton_Action);
    connect(DesktopCheckbox, &QCheckBox::clicked, this, &UserOptions::DesktopCheckbox_Action);
    connect(ColorButton, &QPushButton::clicked, this, &UserOptions::ColorButton_Action);

    // The box is still unticked here, so the colour button starts disabled; Event_Open() enables
    // it if the backdrop is on.
    DesktopCheckbox_Open();
    VoiceMenu_Open();
}

void UserOptions::DesktopCheckbox_Open()
{
    ColorButton->setEnabled(DesktopCheckbox->isChecked());
}

void UserOptions::VoiceMenu_Open()
{
    SettingsForm::fillVoiceMenu(VoiceMenu);
}

void UserOptions::Event_Open()
{
    using namespace Module1;
    SettingsForm::silence();
    // On a screen 1080 high the top edge is (1080 - 265) / 2 = 407.
    SettingsForm::placeTop(this, 265);
    IncorrectSoundsCheck->setChecked(IncorrectSound);
    TalkativeCheck->setChecked(Talkative);
    CaseCheckbox->setChecked(CaseSensitive);
    PreviewCheckbox->setChecked(PreviewWordList);
    // setChecked() does not emit clicked, so DesktopCheckbox_Action() won't run and the button is
    // enabled by hand.
    if (HideDesktop) {
        DesktopCheckbox->setChecked(true);
        ColorButton->setEnabled(true);
    }
    RecordingsCheckbox->setChecked(useVoiceRecording);
    pbcolor = bcolor;
}

void UserOptions::DesktopCheckbox_Action()
{
    ColorButton->setEnabled(DesktopCheckbox->isChecked());
}

void UserOptions::ColorButton_Action()
{
    // The result can be ignored: pbcolor changes only when the picker is confirmed, and bcolor
    // waits for OK.
    SettingsForm::pickColor(this, pbcolor);
}

void UserOptions::okbutton_Action()
{
    using namespace Module1;
    // The options as the window holds them; the backdrop's own step compares with the one in force.
    const auto storeOptions = [this] {
        IncorrectSound = IncorrectSoundsCheck->isChecked();
        // With no row selected, an empty name is stored.
        Voice = VoiceMenu->currentIndex() >= 0 ? VoiceMenu->currentText() : QString();
        Talkative = TalkativeCheck->isChecked();
        CaseSensitive = CaseCheckbox->isChecked();
        PreviewWordList = PreviewCheckbox->isChecked();
        bcolor = pbcolor;
        useVoiceRecording = RecordingsCheckbox->isChecked();
    };
    // The file first, from this window's values: a failed save keeps the window open, where it
    // may still be cancelled, and the pupil's options in force stay hers meanwhile.
    const auto store = [&] {
        storeOptions();
        // HideDesktop is set only for the file. If storeOptions() cleared it, applyBackdrop(false)
        // would find it already false and leave the backdrop showing.
        HideDesktop = DesktopCheckbox->isChecked();
    };
    QString error;
    if (!SettingsForm::saveChosen(store, [](QString *e) { return SaveUserPrefs(e); }, &error)) {
        SettingsForm::reportSaveFailure(QStringLiteral("Unable to save your options."),
                                        UserOptionsFile::path(), error, this);
        return;
    }
    // saveChosen() has put the old values back, so they are stored again, before InitSpeech() and
    // before applyBackdrop(), which reads bcolor.
    storeOptions();
    InitSpeech();
    SettingsForm::applyBackdrop(DesktopCheckbox->isChecked());
    accept();
}

void UserOptions::cancelbutton_Action()
{
    reject();
}

void UserOptions::done(int result)
{
    // accept() and reject() both end here. Deletion on close is deferred, so the pointer is
    // dropped now; otherwise shared() could return the closing window.
    if (instance == this)
        instance = nullptr;
    QDialog::done(result);
}
