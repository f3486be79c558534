#pragma once
// The new-password dialog: a new password typed twice. OK, once the rules pass, hands it back
// in Module1::TempPassword; opening empties TempPassword, so Cancel hands back "".
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The rules every new password meets, shared with the password-change dialog.
namespace PasswordRules
{
enum class Fault { None, OldPassword, Disagree, Length, Default };
// The first rule the entries break, in the order the dialogs check them.
Fault checkNew(const QString &password, const QString &again);
// The message shown for a fault.
QString message(Fault fault);
// Beeps and shows the fault's message modally.
void refuse(Fault fault);

// One control of a password dialog's form.
struct Control {
    const char *name;
    enum Kind { Label, MultiLabel, Field, Button } kind;
    const char *text;
    int left, top, width, height;
    int maxLength; // fields only; 0 means no limit
};
// Builds the controls on dialog, each under its name: password fields hide what is typed and
// filter their keys like every name and password field.
void buildForm(QDialog *dialog, const Control *controls, int count);
} // namespace PasswordRules

class NewPassword : public QDialog
{
    Q_OBJECT
public:
    static NewPassword *shared();
    static bool exists();

    QLabel *StaticText1 = nullptr;
    QLabel *StaticText2 = nullptr;
    QLineEdit *NewPasswordField = nullptr;
    QLabel *StaticText3 = nullptr;
    QLineEdit *NewPasswordAgainField = nullptr;
    QPushButton *CancelButton = nullptr;
    QPushButton *OKButton = nullptr;

    // Shows the dialog modally (also from a cooperative thread); it is gone afterwards.
    void showModal();

    void OKButton_Action();
    void CancelButton_Action();
    void Event_Open();

    void done(int result) override;

private:
    NewPassword();
    ~NewPassword() override;
    void Layout();
    void CreateControls();
};
