#pragma once
// The class editor's new-pupil dialog: a name of at least two characters that no item of the
// class folder bears (also not with ".qvp" added). It creates nothing: the accepted name goes
// back in Module1::TempPassword (the empty text after Cancel).
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class NewPupilNoClass : public QDialog
{
    Q_OBJECT
public:
    // The open dialog, or a new one over parent. The caller shows it modally (Fibers::execModal).
    static NewPupilNoClass *shared(QWidget *parent = nullptr);
    static bool exists();

    static constexpr int FormWidth = 310;
    static constexpr int FormHeight = 105;
    static constexpr int MaxNameLength = 100;

    QLabel *StaticText3 = nullptr;
    QLineEdit *NameEditField = nullptr;
    QPushButton *OKButton = nullptr;
    QPushButton *CancelButton = nullptr;

    void OKButton_Action();
    void CancelButton_Action();
    void NameEditField_TextChange();
    bool NameEditField_KeyDown(const QString &key);
    void Event_Open();

    void reject() override;
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    explicit NewPupilNoClass(QWidget *parent);
    void CreateControls();
    bool m_closed = false;
};
