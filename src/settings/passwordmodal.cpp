/*
 * Asks for an existing password in a small modal prompt and leaves the answer in static state that
 * outlives the window. shared() builds and opens the one live prompt, showModal() waits for it,
 * and the caller then reads Module1::PasswordEntry and Cancelled. OK and Cancel both record the
 * answer before closing; Escape and the close box come through reject, which sends an unanswered
 * prompt down the Cancel path. done drops the shared pointer.
 */
#include "settings/passwordmodal.h"
#include "shell/windowmodel.h"
#include "shell/windowplace.h"
#include "shell/formfont.h"

#include "platform/coopthread.h"
#include "shell/module1.h"
#include "shell/textutils.h"
#include "speech/speechchannel.h"
#include "speech/speechqueue.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace
{
PasswordModal *instance = nullptr;
}

PasswordModal *PasswordModal::shared()
{
    if (!instance) {
        instance = new PasswordModal();
        instance->Event_Open();
    }
    return instance;
}

bool PasswordModal::exists()
{
    return instance != nullptr;
}

PasswordModal::PasswordModal()
{
    Layout();
    CreateControls();
}

PasswordModal::~PasswordModal()
{
    if (instance == this)
        instance = nullptr;
}

void PasswordModal::Layout()
{
    setObjectName(QStringLiteral("PasswordModal"));
    setWindowTitle(QStringLiteral("Please enter your password"));
    setFixedSize(342, 100);
    FormFont::setFormFont(this, 12);
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);
}

void PasswordModal::CreateControls()
{
    PasswordField = new QLineEdit(this);
    PasswordField->setObjectName(QStringLiteral("PasswordField"));
    PasswordField->setGeometry(13, 22, 315, 22);
    PasswordField->setEchoMode(QLineEdit::Password);
    Module1::FilterUserEntry(PasswordField);
    connect(PasswordField, &QLineEdit::textChanged, this, &PasswordModal::PasswordField_TextChange);

    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setGeometry(180, 63, 69, 20);
    CancelButton->setAutoDefault(false);
    connect(CancelButton, &QPushButton::clicked, this, &PasswordModal::CancelButton_Action);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(261, 63, 69, 20);
    OKButton->setDefault(true);
    // The field starts empty and textChanged has not fired, so the button must be turned off by
    // hand.
    OKButton->setEnabled(false);
    connect(OKButton, &QPushButton::clicked, this, &PasswordModal::OKButton_Action);

    setTabOrder(PasswordField, OKButton);
    setTabOrder(OKButton, CancelButton);
    PasswordField->setFocus();
}

void PasswordModal::Event_Open()
{
    // Across, over the window it is asked from (Preferences, the class editor), wherever it stands.
    QWidget *asking = WindowModel::adoptAsAsked(this);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        WindowPlace::atTop(this, (screen->geometry().height() - 100) / 2, asking);
    if (Module1::Talkative) {
        // Speech still queued is dropped first, so the request is not kept waiting behind it; with
        // no channel the prompt stays silent.
        Module1::KillSpeechQueue();
        if (Module1::sc)
            Module1::sc->Say(QStringLiteral("Please enter your password."), true, true);
    }
}

void PasswordModal::PasswordField_TextChange()
{
    // One character keeps OK off, two turn it on; the three-character rule for new passwords does
    // not apply here.
    OKButton->setEnabled(PasswordField->text().size() >= 2);
}

void PasswordModal::OKButton_Action()
{
    if (!OKButton->isEnabled())
        return;
    Module1::PasswordEntry = PasswordField->text();
    // Cancelled is static, so it still holds the last prompt's outcome until one of the two
    // answers sets it.
    Cancelled = false;
    m_answered = true;
    accept();
}

void PasswordModal::CancelButton_Action()
{
    Module1::PasswordEntry = NoEntry;
    Cancelled = true;
    // Set before the base call, so a reject arriving later goes straight to QDialog::reject and
    // does not record a second answer.
    m_answered = true;
    QDialog::reject();
}

void PasswordModal::reject()
{
    // Escape and the close box count as Cancel, so PasswordEntry is never left stale.
    if (!m_answered)
        CancelButton_Action();
    else
        QDialog::reject();
}

void PasswordModal::done(int result)
{
    // Closed means gone: the next use builds a fresh prompt.
    if (instance == this)
        instance = nullptr;
    QDialog::done(result);
}

void PasswordModal::showModal()
{
    Fibers::execModal(this);
}
