#include "shell/teachergate.h"

#include "settings/passwordmodal.h"
#include "shell/messagedialog.h"
#include "shell/module1.h"

#include <QApplication>
#include <QLabel>

bool Module1::TeacherGate()
{
    if (TeacherMode)
        return true;
    PasswordModal *prompt = PasswordModal::shared();
    prompt->setWindowTitle(QStringLiteral("Please Enter Your Teacher Password"));
    prompt->showModal();
    // Cancel is told by its own flag, never by what was typed.
    if (PasswordModal::Cancelled)
        return false;
    const bool right = TeacherPassword.matches(PasswordEntry);
    // The entry is not kept once it has been checked.
    PasswordEntry.clear();
    if (right)
        return true;
    QApplication::beep();
    MessageDialog1 *box = MessageDialog1::toWaitOn();
    box->StaticText1->setText(QStringLiteral("Sorry, that's not the correct password."));
    box->showModal();
    return false;
}
