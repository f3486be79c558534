#pragma once
// The teacher's preferences window: four tabs showing the settings in force. OK stores every
// control back, applies the changes (backdrop, account mode, the main window's controls, voice,
// the network link's visibility) and saves the preferences file; Cancel stores nothing. Only
// the teacher password is written at once, by its box and its button.
#include <QColor>
#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;

class Preferences : public QDialog
{
    Q_OBJECT
public:
    // The open window, or a new one built and loaded from the settings in force.
    static Preferences *shared();
    static bool exists();

    // The logged-in account's name; tests replace it (empty: the system's).
    static inline std::function<QString()> AccountNameSource;
    static QString accountName();

    QPushButton *okbutton = nullptr;
    QPushButton *cancelbutton = nullptr;
    QTabWidget *TabPanel1 = nullptr;
    QLabel *StaticText2 = nullptr;
    QCheckBox *IncorrectSoundsCheck = nullptr;
    QCheckBox *IntegrateBox = nullptr;
    // General
    QCheckBox *UpdateCheckbox = nullptr;
    QLabel *StaticText12 = nullptr;
    QCheckBox *CaseCheckbox = nullptr;
    QCheckBox *TypeCorrectionCheckbox = nullptr;
    QCheckBox *PreviewCheckbox = nullptr;
    QCheckBox *DesktopCheckbox = nullptr;
    QPushButton *ColorButton = nullptr;
    QCheckBox *IndividualCheckbox = nullptr;
    QLabel *StaticText11 = nullptr;
    QCheckBox *SelectClassCheckBox = nullptr;
    QLabel *StaticText4 = nullptr;
    QCheckBox *RememberUserCheckbox = nullptr;
    QLabel *StaticText8 = nullptr;
    QCheckBox *HideNetworkFolderBox = nullptr;
    // Speech
    QLabel *StaticText5 = nullptr;
    QComboBox *VoiceMenu = nullptr;
    QCheckBox *SpeakLettersCheckbox = nullptr;
    QLabel *StaticText1 = nullptr;
    QCheckBox *TalkativeCheck = nullptr;
    QLabel *StaticText6 = nullptr;
    QCheckBox *RecordingsCheckbox = nullptr;
    // Passwords
    QCheckBox *TeacherModeCheckbox = nullptr;
    QLabel *StaticText3 = nullptr;
    QPushButton *ChangePasswordButton = nullptr;
    QCheckBox *PupilPasswordsCheckbox = nullptr;
    // Pupil Privileges
    QCheckBox *NewPupilBox = nullptr;
    QCheckBox *HistoryClearingBox = nullptr;
    QCheckBox *TestSelectingBox = nullptr;
    QCheckBox *DisablePasswordBox = nullptr;
    QCheckBox *NumberofWordsBox = nullptr;
    QCheckBox *NoCancelCheckbox = nullptr;
    QCheckBox *UserPrefsCheckbox = nullptr;
    QCheckBox *NoRetryCheckBox = nullptr;
    QLabel *StaticText10 = nullptr;

    // The folder the network link leads to, whose visibility the Hide box shows (network mode
    // only; empty when the link leads nowhere).
    QString hidenetworkfolder;
    // The backdrop colour being edited.
    QColor pbcolor;

    void okbutton_Action();
    void cancelbutton_Action();
    void VoiceMenu_Open();
    void TeacherModeCheckbox_Open();
    void TeacherModeCheckbox_Action();
    void ChangePasswordButton_Action();
    void DesktopCheckbox_Open();
    void DesktopCheckbox_Action();
    void ColorButton_Action();
    void IndividualCheckbox_Action();
    void StaticText2_Open();
    void Event_Open();

    void done(int result) override;

private:
    Preferences();
    ~Preferences() override;
    void Layout();
    void CreateControls();
    // OK's steps that reach beyond the window.
    void switchAccountMode(bool on);
    void applyPrivileges();
    void applyDrillCancellation();
    // The window's values into the shared settings, with nothing applied: OK's rows 1 to 7, and
    // those after the account switch (10 to 24 and 26).
    void storeFirstRows() const;
    void storeLaterRows() const;
    // The Account Mode box as the mode in force, and the boxes its ticking cleared as they were.
    void setAccountBoxBack();

    // What ticking Account Mode cleared: Choose Pupil at Startup and Remember Last Pupil.
    bool m_selectClassBeforeTick = false;
    bool m_rememberUserBeforeTick = false;
};
