/*
 * Runs a modal dialog that takes a new password typed twice, on a form PasswordForm builds from
 * the table here. Callers get the one live dialog from shared(), show it with showModal(), then
 * read Module1::TempPassword, which stays empty unless OKButton_Action accepted the entry. Closing
 * resets the shared pointer through the address given to the base, so the next shared() builds a
 * new dialog.
 */
#include "settings/newpassword.h"
#include "shell/windowmodel.h"
#include "shell/windowplace.h"

#include "shell/module1.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace
{
// Held as the base type because PasswordForm resets it through a PasswordForm**; the cast back in
// shared() holds as the value stored here is a NewPassword.
PasswordForm *instance = nullptr;

using PasswordRules::Control;

// The form, as laid out for the dialog.
const Control kControls[] = {
    {"StaticText1", Control::MultiLabel,
     "Choose a new password that you will remember and enter it twice in the fields below. Passwords must be "
     "at "
     "least 3 letters or numbers and no more than 15 letters or numbers.",
     18, 13, 252, 60},
    {"StaticText2", Control::Label, "Password:", 18, 76, 107, 16},
    {"NewPasswordField", Control::Field, "", 18, 97, 264, 22, 15},
    {"StaticText3", Control::Label, "Password again:", 18, 130, 173, 16},
    {"NewPasswordAgainField", Control::Field, "", 18, 151, 264, 22, 15},
    {"CancelButton", Control::Button, "Cancel", 136, 193, 69, 20},
    {"OKButton", Control::Button, "OK", 217, 193, 69, 20},
};
} // namespace

NewPassword *NewPassword::shared()
{
    if (!instance) {
        auto *dialog = new NewPassword();
        instance = dialog;
        dialog->Event_Open();
    }
    return static_cast<NewPassword *>(instance);
}

bool NewPassword::exists()
{
    return instance != nullptr;
}

NewPassword::NewPassword()
    : PasswordForm("NewPassword", "Please Enter a Password", 299, 228, kControls, int(std::size(kControls)),
                   &instance)
{
    // The base constructor has already built the controls, so each lookup must use the object name
    // from its table row.
    StaticText1 = findChild<QLabel *>(QStringLiteral("StaticText1"));
    StaticText2 = findChild<QLabel *>(QStringLiteral("StaticText2"));
    StaticText3 = findChild<QLabel *>(QStringLiteral("StaticText3"));
    NewPasswordField = findChild<QLineEdit *>(QStringLiteral("NewPasswordField"));
    NewPasswordAgainField = findChild<QLineEdit *>(QStringLiteral("NewPasswordAgainField"));
}

void NewPassword::Event_Open()
{
    WindowModel::adoptAsAsked(this);
    // Over the main window's left part.
    WindowPlace::besideOwner(this, WindowPlace::mainWindow(), QPoint(165, 0));
    // Runs once for each dialog built: shared() on one already open does not empty TempPassword
    // again.
    Module1::TempPassword.clear();
}

void NewPassword::OKButton_Action()
{
    const PasswordRules::Fault fault =
        PasswordRules::checkNew(NewPasswordField->text(), NewPasswordAgainField->text());
    if (fault != PasswordRules::Fault::None) {
        PasswordRules::refuse(fault, this);
        NewPasswordField->setFocus();
        return;
    }
    Module1::TempPassword = NewPasswordField->text();
    accept();
}
