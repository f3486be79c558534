#pragma once
// The new-class dialog: a class name of at least two characters that no item of the Pupils
// folder bears. It creates nothing: the accepted name goes back in Module1::TempPassword (the
// empty text after Cancel) and the chooser makes the folder.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class NewClass : public QDialog
{
    Q_OBJECT
public:
    // The open dialog, or a new one. The caller shows it modally (Fibers::execModal).
    static NewClass *shared();
    static bool exists();

    static constexpr int FormWidth = 310;
    static constexpr int FormHeight = 105;

    QLabel *StaticText3 = nullptr;
    QLineEdit *NameEditField = nullptr;
    QPushButton *CancelButton = nullptr;
    QPushButton *OKButton = nullptr;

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
    NewClass();
    void CreateControls();
    bool m_closed = false;
};

namespace NameChecks
{
// The message for a typed or pasted name that cannot name a file or folder.
extern const QString UnusableNameMessage;
// Beeps and shows message modally.
void refuse(const QString &message);
} // namespace NameChecks
