#include "selection/newclass.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "shell/datafolders.h"
#include "shell/messagedialog.h"
#include "shell/module1.h"
#include "shell/textutils.h"

namespace
{
QPointer<NewClass> sharedDialog;

struct ControlSpec {
    const char *name;
    int left, top, width, height;
    const char *text;
};

const ControlSpec StaticText3Spec{"StaticText3", 12, 5, 216, 22, "Class Name:"};
const ControlSpec NameEditFieldSpec{"NameEditField", 12, 29, 286, 22, ""};
const ControlSpec CancelButtonSpec{"CancelButton", 146, 68, 69, 20, "Cancel"};
const ControlSpec OKButtonSpec{"OKButton", 228, 68, 69, 20, "OK"};
} // namespace

const QString NameChecks::UnusableNameMessage = QStringLiteral(
    "That name cannot be used. Please choose a name without \"/\" or control characters that is not "
    "\".\" or \"..\".");

void NameChecks::refuse(const QString &message)
{
    QApplication::beep();
    MessageDialog1 *box = MessageDialog1::shared();
    box->StaticText1->setText(message);
    box->showModal();
}

NewClass *NewClass::shared()
{
    if (!sharedDialog || sharedDialog->m_closed)
        sharedDialog = new NewClass;
    return sharedDialog;
}

bool NewClass::exists()
{
    return sharedDialog && !sharedDialog->m_closed;
}

NewClass::NewClass() : QDialog(nullptr)
{
    CreateControls();
    Event_Open();
}

void NewClass::CreateControls()
{
    setObjectName(QStringLiteral("NewClass"));
    setWindowTitle(QStringLiteral("New Class"));
    setFixedSize(FormWidth, FormHeight);
    setModal(true); // a movable modal dialog: application-modal
    QFont controlFont = font();
    controlFont.setPointSize(12);
    auto place = [&](QWidget *control, const ControlSpec &spec) {
        control->setObjectName(QString::fromLatin1(spec.name));
        control->setGeometry(spec.left, spec.top, spec.width, spec.height);
        control->setFont(controlFont);
    };
    StaticText3 = new QLabel(QString::fromLatin1(StaticText3Spec.text), this);
    place(StaticText3, StaticText3Spec);
    NameEditField = new QLineEdit(this);
    place(NameEditField, NameEditFieldSpec);
    NameEditField->setMaxLength(128);
    Module1::FilterUserEntry(NameEditField);
    CancelButton = new QPushButton(QString::fromLatin1(CancelButtonSpec.text), this);
    place(CancelButton, CancelButtonSpec);
    CancelButton->setAutoDefault(false);
    OKButton = new QPushButton(QString::fromLatin1(OKButtonSpec.text), this);
    place(OKButton, OKButtonSpec);
    OKButton->setAutoDefault(false);
    OKButton->setDefault(true);

    connect(NameEditField, &QLineEdit::textChanged, this, &NewClass::NameEditField_TextChange);
    connect(OKButton, &QPushButton::clicked, this, &NewClass::OKButton_Action);
    connect(CancelButton, &QPushButton::clicked, this, &NewClass::CancelButton_Action);
    NameEditField->setFocus();
}

void NewClass::Event_Open()
{
    OKButton->setEnabled(false);
}

bool NewClass::NameEditField_KeyDown(const QString &key)
{
    return Module1::ValidateUserEntry(key);
}

void NewClass::NameEditField_TextChange()
{
    OKButton->setEnabled(NameEditField->text().size() >= 2);
}

void NewClass::OKButton_Action()
{
    // Return reaches the default button only while it is enabled; a click cannot reach it at all.
    if (!OKButton->isEnabled())
        return;
    const QString name = NameEditField->text();
    // A pasted name passes no key filter: the whole name must stay inside the Pupils folder.
    if (!DataFolders::isSafeName(name)) {
        NameChecks::refuse(NameChecks::UnusableNameMessage);
        return;
    }
    QPointer<NewClass> self(this);
    const QDir pupils(Module1::NetActiveFol(true));
    bool taken = false;
    const QStringList items =
        pupils.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &item : items) {
        if (item.compare(name, Qt::CaseInsensitive) == 0) {
            NameChecks::refuse(QStringLiteral("That name is already taken. Please choose a different name."));
            taken = true;
        }
    }
    if (taken || !self)
        return;
    Module1::TempPassword = name;
    done(QDialog::Accepted);
}

void NewClass::CancelButton_Action()
{
    Module1::TempPassword.clear();
    done(QDialog::Rejected);
}

void NewClass::reject()
{
    CancelButton_Action();
}

void NewClass::done(int result)
{
    if (m_closed)
        return;
    m_closed = true;
    QDialog::done(result);
    deleteLater();
}

void NewClass::closeEvent(QCloseEvent *event)
{
    // Closing the window any way is Cancel.
    if (!m_closed)
        CancelButton_Action();
    event->accept();
}
