/*
 * Changes an existing password in one modal dialog: the old entry is proved first, then the new
 * pair goes through PasswordRules::checkNew. Module1::TempPassword carries data both ways, the
 * current password in and the accepted one out, so a caller must fill or empty it before
 * showModal(). shared() gives the one live dialog, and the base class resets its pointer on
 * closing.
 */
#include "settings/passwordchangemodal.h"
#include "shell/windowmodel.h"
#include "shell/windowplace.h"

#include "shell/module1.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

namespace
{
PasswordForm *instance = nullptr;

using PasswordRules::Control;

// The form, as laid out for the dialog.
const Control kControls[] = {
    {"StaticText1", Control::Label, "Old Password:", 16, 15, 107, 16, 0},
    {"OldPasswordField", Control::Field, "", 16, 36, 267, 22, 0},
    {"StaticText2", Control::Label, "New Password:", 16, 86, 107, 16, 0},
    {"NewPasswordField", Control::Field, "", 16, 107, 267, 22, 15},
    {"StaticText3", Control::Label, "New Password again:", 16, 140, 173, 16, 0},
    {"NewPasswordAgainField", Control::Field, "", 16, 161, 267, 22, 15},
    {"StaticText4", Control::MultiLabel,
     "Passwords must be at least 3 characters and no more than 15 characters.", 16, 195, 221, 29, 0},
    {"CancelButton", Control::Button, "Cancel", 137, 236, 69, 20, 0},
    {"OKButton", Control::Button, "OK", 218, 236, 69, 20, 0},
};
} // namespace

PasswordChangeModal *PasswordChangeModal::shared()
{
    if (!instance) {
        auto *dialog = new PasswordChangeModal();
        instance = dialog;
        dialog->Event_Open();
    }
    return static_cast<PasswordChangeModal *>(instance);
}

bool PasswordChangeModal::exists()
{
    return instance != nullptr;
}

PasswordChangeModal::PasswordChangeModal()
    : PasswordForm("PasswordChangeModal", "Password Change", 300, 270, kControls, int(std::size(kControls)),
                   &instance)
{
    StaticText1 = findChild<QLabel *>(QStringLiteral("StaticText1"));
    StaticText2 = findChild<QLabel *>(QStringLiteral("StaticText2"));
    StaticText3 = findChild<QLabel *>(QStringLiteral("StaticText3"));
    StaticText4 = findChild<QLabel *>(QStringLiteral("StaticText4"));
    OldPasswordField = findChild<QLineEdit *>(QStringLiteral("OldPasswordField"));
    NewPasswordField = findChild<QLineEdit *>(QStringLiteral("NewPasswordField"));
    NewPasswordAgainField = findChild<QLineEdit *>(QStringLiteral("NewPasswordAgainField"));
}

// Leaves TempPassword untouched, since a caller may have put the current password there before
// shared() builds the dialog.
void PasswordChangeModal::Event_Open()
{
    // Across, over the window it is asked from (Preferences, the class editor), wherever it stands.
    QWidget *asking = WindowModel::adoptAsAsked(this);
    // 270 is the form height given to the constructor, so the two must change together: a primary
    // screen 1080 high gives (1080 - 270) / 2 = 405. With no primary screen the dialog is not
    // placed here.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        WindowPlace::atTop(this, (screen->geometry().height() - 270) / 2, asking);
}

void PasswordChangeModal::OKButton_Action()
{
    using PasswordRules::Fault;
    // Two empty strings compare equal, so the isEmpty test below keeps an old field left blank
    // from matching when the caller handed over no password.
    const QString old = OldPasswordField->text();
    // An empty stored password (one that did not decipher) is changed only with the teacher's.
    const bool known =
        !Module1::TempPassword.isEmpty() && old.compare(Module1::TempPassword, Qt::CaseInsensitive) == 0;
    // Either proof is enough: the handed-over password in any letter case, or the teacher
    // password, which therefore also opens the change of another password.
    if (!known && !Module1::TeacherPassword.matches(old)) {
        PasswordRules::refuse(Fault::OldPassword, this);
        OldPasswordField->setFocus();
        return;
    }
    const Fault fault = PasswordRules::checkNew(NewPasswordField->text(), NewPasswordAgainField->text());
    if (fault != Fault::None) {
        PasswordRules::refuse(fault, this);
        NewPasswordField->setFocus();
        return;
    }
    Module1::TempPassword = NewPasswordField->text();
    accept();
}
