#pragma once
// The password-change dialog: the old password, then the new one twice. Callers put the
// current password into Module1::TempPassword (the teacher password is never read back: its
// caller leaves it empty, and the old password is checked against its hash); a successful OK
// replaces it with the new password, anything else leaves it as it was.
#include "settings/passwordform.h"

class QLabel;
class QLineEdit;

class PasswordChangeModal : public PasswordForm
{
    Q_OBJECT
public:
    static PasswordChangeModal *shared();
    static bool exists();

    QLabel *StaticText1 = nullptr;
    QLineEdit *OldPasswordField = nullptr;
    QLabel *StaticText2 = nullptr;
    QLineEdit *NewPasswordField = nullptr;
    QLabel *StaticText3 = nullptr;
    QLineEdit *NewPasswordAgainField = nullptr;
    QLabel *StaticText4 = nullptr;

    void OKButton_Action() override;
    void Event_Open();

private:
    PasswordChangeModal();
};
