#pragma once
// What the new-password and password-change dialogs share: the rules every new password meets,
// and the form both are built on (a table of controls, OK the default button and Cancel the
// cancel button, the fields first in tab order, a modal dialog that is gone once closed).
#include <QDialog>

class QPushButton;

namespace PasswordRules
{
enum class Fault { None, OldPassword, Disagree, Length, Default };
// The first rule the entries break, in the order the dialogs check them.
Fault checkNew(const QString &password, const QString &again);
// The message shown for a fault.
QString message(Fault fault);
// Beeps and shows the fault's message modally over dialog, the password dialog whose OK it refuses.
void refuse(Fault fault, QWidget *dialog);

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

class PasswordForm : public QDialog
{
    Q_OBJECT
public:
    QPushButton *CancelButton = nullptr;
    QPushButton *OKButton = nullptr;

    // Shows the dialog modally (also from a cooperative thread); it is gone afterwards.
    void showModal();

    virtual void OKButton_Action() = 0;
    void CancelButton_Action();

    void done(int result) override;

protected:
    // The form's controls must hold "OKButton", "CancelButton" and the fields in tab order.
    // *instance is the dialog's shared instance, let go when the dialog closes.
    PasswordForm(const char *name, const char *title, int width, int height,
                 const PasswordRules::Control *controls, int count, PasswordForm **instance);
    ~PasswordForm() override;

private:
    void Layout(const char *name, const char *title, int width, int height);
    void CreateControls(const PasswordRules::Control *controls, int count);

    PasswordForm **m_instance;
};
