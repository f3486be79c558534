#include "settings/newpassword.h"
#include "shell/windowplace.h"
#include "shell/formfont.h"

#include "platform/cipher.h"
#include "platform/coopthread.h"
#include "shell/messagedialog.h"
#include "shell/module1.h"
#include "shell/textutils.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace PasswordRules
{

Fault checkNew(const QString &password, const QString &again)
{
    if (password.compare(again, Qt::CaseInsensitive) != 0)
        return Fault::Disagree;
    if (password.size() < 3 || password.size() > 15)
        return Fault::Length;
    if (password.compare(Cipher::defaultPassword(), Qt::CaseInsensitive) == 0)
        return Fault::Default;
    return Fault::None;
}

QString message(Fault fault)
{
    switch (fault) {
    case Fault::OldPassword:
        return QStringLiteral("You entered the old password incorrectly.");
    case Fault::Disagree:
        return QStringLiteral("You entered your new password differently in one of the fields.");
    case Fault::Length:
        return QStringLiteral("Passwords must be at least 3 characters and no more than 15 characters.");
    case Fault::Default: {
        QString word = Cipher::defaultPassword().toLower();
        if (!word.isEmpty())
            word[0] = word[0].toUpper();
        return u'"' + word + QStringLiteral("\" is not a valid password.");
    }
    case Fault::None:
        break;
    }
    return QString();
}

void refuse(Fault fault)
{
    QApplication::beep();
    MessageDialog1 *box = MessageDialog1::shared();
    box->StaticText1->setText(message(fault));
    box->showModal();
}

void buildForm(QDialog *dialog, const Control *controls, int count)
{
    FormFont::setFormFont(dialog, 12);
    for (int i = 0; i < count; ++i) {
        const Control &spec = controls[i];
        QWidget *widget = nullptr;
        const QString text = QString::fromUtf8(spec.text);
        switch (spec.kind) {
        case Control::Label:
        case Control::MultiLabel: {
            auto *label = new FitLabel(text, dialog);
            if (spec.kind == Control::MultiLabel) {
                label->setWordWrap(true);
                label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                FormFont::setSize(label, 10);
            }
            widget = label;
            break;
        }
        case Control::Field: {
            auto *field = new QLineEdit(dialog);
            field->setEchoMode(QLineEdit::Password);
            if (spec.maxLength > 0)
                field->setMaxLength(spec.maxLength);
            Module1::FilterUserEntry(field);
            widget = field;
            break;
        }
        case Control::Button:
            widget = new QPushButton(text, dialog);
            break;
        }
        widget->setObjectName(QString::fromLatin1(spec.name));
        widget->setGeometry(spec.left, spec.top, spec.width, spec.height);
    }
}

} // namespace PasswordRules

namespace
{
NewPassword *instance = nullptr;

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
        instance = new NewPassword();
        instance->Event_Open();
    }
    return instance;
}

bool NewPassword::exists()
{
    return instance != nullptr;
}

NewPassword::NewPassword()
{
    Layout();
    CreateControls();
}

NewPassword::~NewPassword()
{
    if (instance == this)
        instance = nullptr;
}

void NewPassword::Layout()
{
    setObjectName(QStringLiteral("NewPassword"));
    setWindowTitle(QStringLiteral("Please Enter a Password"));
    setFixedSize(299, 228);
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);
}

void NewPassword::CreateControls()
{
    PasswordRules::buildForm(this, kControls, int(std::size(kControls)));
    StaticText1 = findChild<QLabel *>(QStringLiteral("StaticText1"));
    StaticText2 = findChild<QLabel *>(QStringLiteral("StaticText2"));
    StaticText3 = findChild<QLabel *>(QStringLiteral("StaticText3"));
    NewPasswordField = findChild<QLineEdit *>(QStringLiteral("NewPasswordField"));
    NewPasswordAgainField = findChild<QLineEdit *>(QStringLiteral("NewPasswordAgainField"));
    CancelButton = findChild<QPushButton *>(QStringLiteral("CancelButton"));
    OKButton = findChild<QPushButton *>(QStringLiteral("OKButton"));

    OKButton->setDefault(true);
    CancelButton->setAutoDefault(false);
    connect(OKButton, &QPushButton::clicked, this, &NewPassword::OKButton_Action);
    connect(CancelButton, &QPushButton::clicked, this, &NewPassword::CancelButton_Action);
    setTabOrder(NewPasswordField, NewPasswordAgainField);
    setTabOrder(NewPasswordAgainField, OKButton);
    setTabOrder(OKButton, CancelButton);
    NewPasswordField->setFocus();
}

void NewPassword::Event_Open()
{
    // Over the main window's left part.
    WindowPlace::besideOwner(this, WindowPlace::mainWindow(), QPoint(165, 0));
    Module1::TempPassword.clear();
}

void NewPassword::OKButton_Action()
{
    const PasswordRules::Fault fault =
        PasswordRules::checkNew(NewPasswordField->text(), NewPasswordAgainField->text());
    if (fault != PasswordRules::Fault::None) {
        PasswordRules::refuse(fault);
        NewPasswordField->setFocus();
        return;
    }
    Module1::TempPassword = NewPasswordField->text();
    accept();
}

void NewPassword::CancelButton_Action()
{
    reject();
}

void NewPassword::done(int result)
{
    if (instance == this)
        instance = nullptr;
    QDialog::done(result);
}

void NewPassword::showModal()
{
    Fibers::execModal(this);
}
