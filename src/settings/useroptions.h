#pragma once
// The pupil's own options: a subset of the teacher's settings (display, sound, voice). OK stores
// them, applies the voice and the backdrop and writes the account's user-options file; Cancel
// stores nothing. No password is asked.
#include <QColor>
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;

class UserOptions : public QDialog
{
    Q_OBJECT
public:
    // The open window, or a new one built and loaded from the settings in force.
    static UserOptions *shared();
    static bool exists();

    QPushButton *okbutton = nullptr;
    QPushButton *cancelbutton = nullptr;
    QTabWidget *TabPanel1 = nullptr;
    // General
    QCheckBox *CaseCheckbox = nullptr;
    QCheckBox *PreviewCheckbox = nullptr;
    QCheckBox *DesktopCheckbox = nullptr;
    QPushButton *ColorButton = nullptr;
    // Sound
    QLabel *StaticText5 = nullptr;
    QComboBox *VoiceMenu = nullptr;
    QCheckBox *IncorrectSoundsCheck = nullptr;
    QLabel *StaticText2 = nullptr;
    QCheckBox *TalkativeCheck = nullptr;
    QLabel *StaticText6 = nullptr;
    QCheckBox *RecordingsCheckbox = nullptr;

    // The backdrop colour being edited.
    QColor pbcolor;

    void okbutton_Action();
    void cancelbutton_Action();
    void DesktopCheckbox_Open();
    void DesktopCheckbox_Action();
    void ColorButton_Action();
    void VoiceMenu_Open();
    void Event_Open();

    void done(int result) override;

private:
    UserOptions();
    ~UserOptions() override;
    void Layout();
    void CreateControls();
};
