#include "shell/teachergate.h"

#include "settings/passwordmodal.h"
#include "shell/messagedialog.h"
#include "shell/module1.h"
#include "shell/windowmodel.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>

bool Module1::TeacherGate()
{
    if (TeacherMode)
        return true;
    PasswordModal *prompt = PasswordModal::shared();
    // The refusal stands where the prompt was asked from (the class editor, hangman), not over
    // whatever window has the keyboard once the prompt has gone.
    const QPointer<QWidget> asking = WindowModel::ownerOf(prompt);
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
    MessageDialog1 *box = MessageDialog1::toWaitOn(asking);
    box->StaticText1->setText(QStringLiteral("Sorry, that's not the correct password."));
    box->showModal();
    return false;
}
