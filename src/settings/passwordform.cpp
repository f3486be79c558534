/*
 * Holds the rules for new passwords and the form shared by the dialogs that ask for them. The
 * constructor of PasswordForm fixes the window's size and mode, has buildForm turn a table into
 * named widgets, then finds the buttons by name and wires them. A click on OK reaches the derived
 * class's OKButton_Action, which calls checkNew and, on a fault, refuse. Accepting or rejecting
 * ends in done, which releases the shared pointer kept in the derived class's file.
 */
#include "settings/passwordform.h"

#include "platform/cipher.h"
#include "platform/coopthread.h"
#include "shell/formfont.h"
#include "shell/messagedialog.h"
#include "shell/module1.h"
#include "shell/textutils.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace PasswordRules
{

// The two entries are compared first, so "ab" and "abc" give Disagree though one is also too
// short, while "ab" twice gives Length. Letter case is ignored: "Owl" and "OWL" agree, and the
// dialogs then keep the first field's spelling.
Fault checkNew(const QString &password, const QString &again)
{
    if (password.compare(again, Qt::CaseInsensitive) != 0)
        return Fault::Disagree;
    // Both ends are allowed: 3 and 15 pass, 2 and 16 fail. The fields' limit of 15 in the dialogs'
    // tables must move with this.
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
        // An empty word has no first letter to raise, and writing to word[0] would be out of
        // range.
        if (!word.isEmpty())
            word[0] = word[0].toUpper();
        return u'"' + word + QStringLiteral("\" is not a valid password.");
    }
    case Fault::None:
        break;
    }
    return QString();
}

void refuse(Fault fault, QWidget *dialog)
{
    QApplication::beep();
    MessageDialog1 *box = MessageDialog1::toWaitOn(dialog);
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
            // A limit of 0 leaves QLineEdit's own default in place, so the old-password field does
            // not cut an entry at 15.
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
        // Later findChild calls, here and in the derived constructors, depend on this name
        // matching exactly.
        widget->setObjectName(QString::fromLatin1(spec.name));
        widget->setGeometry(spec.left, spec.top, spec.width, spec.height);
    }
}

} // namespace PasswordRules

PasswordForm::PasswordForm(const char *name, const char *title, int width, int height,
                           const PasswordRules::Control *controls, int count, PasswordForm **instance)
    : m_instance(instance)
{
    Layout(name, title, width, height);
    CreateControls(controls, count);
}

PasswordForm::~PasswordForm()
{
    if (*m_instance == this)
        *m_instance = nullptr;
}

void PasswordForm::Layout(const char *name, const char *title, int width, int height)
{
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(QString::fromLatin1(title));
    setFixedSize(width, height);
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);
}

void PasswordForm::CreateControls(const PasswordRules::Control *controls, int count)
{
    PasswordRules::buildForm(this, controls, count);
    CancelButton = findChild<QPushButton *>(QStringLiteral("CancelButton"));
    OKButton = findChild<QPushButton *>(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    CancelButton->setAutoDefault(false);
    // The slot is pure virtual here, but a click comes after construction and so runs the derived
    // class's version.
    connect(OKButton, &QPushButton::clicked, this, &PasswordForm::OKButton_Action);
    connect(CancelButton, &QPushButton::clicked, this, &PasswordForm::CancelButton_Action);

    // The fields top to bottom as the table lists them, then OK, then Cancel; the first field
    // has the keyboard.
    QWidget *previous = nullptr;
    for (int i = 0; i < count; ++i) {
        if (controls[i].kind != PasswordRules::Control::Field)
            continue;
        auto *field = findChild<QLineEdit *>(QString::fromLatin1(controls[i].name));
        if (previous)
            setTabOrder(previous, field);
        else
            field->setFocus();
        previous = field;
    }
    // By now previous is the last field, so the table must list at least one.
    setTabOrder(previous, OKButton);
    setTabOrder(OKButton, CancelButton);
}

void PasswordForm::CancelButton_Action()
{
    reject();
}

void PasswordForm::done(int result)
{
    // Released before the base class closes the dialog, so a shared() call made during closing
    // builds a new one; the destructor's same test then leaves that newer pointer alone.
    if (*m_instance == this)
        *m_instance = nullptr;
    QDialog::done(result);
}

void PasswordForm::showModal()
{
    Fibers::execModal(this);
}
