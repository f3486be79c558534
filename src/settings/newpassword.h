#pragma once
// The new-password dialog: a new password typed twice. OK, once the rules pass, hands it back
// in Module1::TempPassword; opening empties TempPassword, so Cancel hands back "".
#include "settings/passwordform.h"

class QLabel;
class QLineEdit;

class NewPassword : public PasswordForm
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

    void OKButton_Action() override;
    void Event_Open();

private:
    NewPassword();
};
