#include "settings/passwordchangemodal.h"
#include "shell/windowplace.h"

#include "platform/coopthread.h"
#include "settings/newpassword.h"
#include "shell/module1.h"
#include "shell/textutils.h"

#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace
{
PasswordChangeModal *instance = nullptr;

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
        instance = new PasswordChangeModal();
        instance->Event_Open();
    }
    return instance;
}

bool PasswordChangeModal::exists()
{
    return instance != nullptr;
}

PasswordChangeModal::PasswordChangeModal()
{
    Layout();
    CreateControls();
}

PasswordChangeModal::~PasswordChangeModal()
{
    if (instance == this)
        instance = nullptr;
}

void PasswordChangeModal::Layout()
{
    setObjectName(QStringLiteral("PasswordChangeModal"));
    setWindowTitle(QStringLiteral("Password Change"));
    setFixedSize(300, 270);
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);
}

void PasswordChangeModal::CreateControls()
{
    PasswordRules::buildForm(this, kControls, int(std::size(kControls)));
    StaticText1 = findChild<QLabel *>(QStringLiteral("StaticText1"));
    StaticText2 = findChild<QLabel *>(QStringLiteral("StaticText2"));
    StaticText3 = findChild<QLabel *>(QStringLiteral("StaticText3"));
    StaticText4 = findChild<QLabel *>(QStringLiteral("StaticText4"));
    OldPasswordField = findChild<QLineEdit *>(QStringLiteral("OldPasswordField"));
    NewPasswordField = findChild<QLineEdit *>(QStringLiteral("NewPasswordField"));
    NewPasswordAgainField = findChild<QLineEdit *>(QStringLiteral("NewPasswordAgainField"));
    CancelButton = findChild<QPushButton *>(QStringLiteral("CancelButton"));
    OKButton = findChild<QPushButton *>(QStringLiteral("OKButton"));

    OKButton->setDefault(true);
    CancelButton->setAutoDefault(false);
    connect(OKButton, &QPushButton::clicked, this, &PasswordChangeModal::OKButton_Action);
    connect(CancelButton, &QPushButton::clicked, this, &PasswordChangeModal::CancelButton_Action);
    setTabOrder(OldPasswordField, NewPasswordField);
    setTabOrder(NewPasswordField, NewPasswordAgainField);
    setTabOrder(NewPasswordAgainField, OKButton);
    setTabOrder(OKButton, CancelButton);
    OldPasswordField->setFocus();
}

void PasswordChangeModal::Event_Open()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        WindowPlace::atTop(this, (screen->geometry().height() - 270) / 2, WindowPlace::mainWindow());
}

void PasswordChangeModal::OKButton_Action()
{
    using PasswordRules::Fault;
    const QString old = OldPasswordField->text();
    // An empty stored password (one that did not decipher) is changed only with the teacher's.
    auto matches = [&old](const QString &password) {
        return !password.isEmpty() && old.compare(password, Qt::CaseInsensitive) == 0;
    };
    if (!matches(Module1::TempPassword) && !matches(Module1::TeacherPassword)) {
        PasswordRules::refuse(Fault::OldPassword);
        OldPasswordField->setFocus();
        return;
    }
    const Fault fault = PasswordRules::checkNew(NewPasswordField->text(), NewPasswordAgainField->text());
    if (fault != Fault::None) {
        PasswordRules::refuse(fault);
        NewPasswordField->setFocus();
        return;
    }
    Module1::TempPassword = NewPasswordField->text();
    accept();
}

void PasswordChangeModal::CancelButton_Action()
{
    reject();
}

void PasswordChangeModal::done(int result)
{
    if (instance == this)
        instance = nullptr;
    QDialog::done(result);
}

void PasswordChangeModal::showModal()
{
    Fibers::execModal(this);
}
