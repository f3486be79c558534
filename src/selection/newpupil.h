#pragma once
// The new-pupil dialog: the pupil picks a class, types a name (and how it is pronounced). On
// OK it makes the chosen class the current one (PupilFolSel, the main window's ClassLabel) and
// hands back the name in Module1::TempPassword and the pronunciation in NamePronounce; the
// main window's new-pupil command makes the pupil file. Cancel leaves TempPassword empty.
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class NewPupil : public QDialog
{
    Q_OBJECT
public:
    // The open dialog, or a new one belonging to owner: by default the chooser when it is up,
    // else the main window.
    static NewPupil *shared(QWidget *owner = nullptr);
    static bool exists();
    // Makes the main window's new-pupil command show this dialog (done at start-up).
    static void installCommand();
    // Shows the dialog modally and returns once it has closed. Safe on a cooperative thread.
    static void showModal();

    static constexpr int FormWidth = 310;
    static constexpr int FormHeight = 437;

    QLabel *StaticText2 = nullptr;
    QListWidget *NewPupilClassListBox = nullptr;
    QLabel *StaticText3 = nullptr;
    QLineEdit *NameEditField = nullptr;
    QPushButton *PushButton1 = nullptr;
    QLabel *StaticText4 = nullptr;
    QLineEdit *PronounceField = nullptr;
    QLabel *StaticText1 = nullptr;
    QPushButton *CancelButton = nullptr;
    QPushButton *OKButton = nullptr;

    QString fse; // the Pupils folder in force when the dialog opened

    void OKButton_Action();
    void CancelButton_Action();
    void NameEditField_TextChange();
    bool NameEditField_KeyDown(const QString &key);
    void NewPupilClassListBox_Change();
    void PushButton1_Action();
    void Event_Open();

    void reject() override;
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    NewPupil();
    void CreateControls();
    bool m_closed = false;
};
