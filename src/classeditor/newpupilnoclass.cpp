#include "classeditor/newpupilnoclass.h"

#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include "mainwindow/pupilfile.h"
#include "selection/newclass.h"
#include "shell/datafolders.h"
#include "shell/module1.h"
#include "shell/textutils.h"

namespace
{
QPointer<NewPupilNoClass> g_shared;

struct ControlSpec {
    const char *name;
    int left, top, width, height;
    const char *text;
};

const ControlSpec StaticText3Spec{"StaticText3", 12, 5, 216, 22, "Pupil Name:"};
const ControlSpec NameEditFieldSpec{"NameEditField", 12, 29, 286, 22, ""};
const ControlSpec OKButtonSpec{"OKButton", 229, 68, 69, 20, "OK"};
const ControlSpec CancelButtonSpec{"CancelButton", 147, 68, 69, 20, "Cancel"};
} // namespace

NewPupilNoClass *NewPupilNoClass::shared(QWidget *parent)
{
    if (!g_shared || g_shared->m_closed)
        g_shared = new NewPupilNoClass(parent);
    return g_shared;
}

bool NewPupilNoClass::exists()
{
    return g_shared && !g_shared->m_closed;
}

NewPupilNoClass::NewPupilNoClass(QWidget *parent) : QDialog(parent)
{
    CreateControls();
    Event_Open();
}

void NewPupilNoClass::CreateControls()
{
    setObjectName(QStringLiteral("NewPupilNoClass"));
    setWindowTitle(QStringLiteral("New Pupil"));
    setFixedSize(FormWidth, FormHeight);
    setModal(true); // a movable modal dialog: application-modal
    auto place = [this](QWidget *control, const ControlSpec &spec) {
        control->setObjectName(QString::fromLatin1(spec.name));
        control->setGeometry(spec.left, spec.top, spec.width, spec.height);
    };
    StaticText3 = new QLabel(QString::fromLatin1(StaticText3Spec.text), this);
    place(StaticText3, StaticText3Spec);
    NameEditField = new QLineEdit(this);
    place(NameEditField, NameEditFieldSpec);
    NameEditField->setMaxLength(MaxNameLength);
    Module1::FilterUserEntry(NameEditField);
    OKButton = new QPushButton(QString::fromLatin1(OKButtonSpec.text), this);
    place(OKButton, OKButtonSpec);
    OKButton->setAutoDefault(false);
    OKButton->setDefault(true);
    CancelButton = new QPushButton(QString::fromLatin1(CancelButtonSpec.text), this);
    place(CancelButton, CancelButtonSpec);
    CancelButton->setAutoDefault(false);

    connect(NameEditField, &QLineEdit::textChanged, this, &NewPupilNoClass::NameEditField_TextChange);
    connect(OKButton, &QPushButton::clicked, this, &NewPupilNoClass::OKButton_Action);
    connect(CancelButton, &QPushButton::clicked, this, &NewPupilNoClass::CancelButton_Action);
    NameEditField->setFocus();
}

void NewPupilNoClass::Event_Open()
{
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(x(), (screen->geometry().height() - FormHeight) / 2);
    OKButton->setEnabled(false);
}

bool NewPupilNoClass::NameEditField_KeyDown(const QString &key)
{
    return Module1::ValidateUserEntry(key);
}

void NewPupilNoClass::NameEditField_TextChange()
{
    OKButton->setEnabled(NameEditField->text().size() >= 2);
}

void NewPupilNoClass::OKButton_Action()
{
    // Return reaches the default button only while it is enabled.
    if (!OKButton->isEnabled())
        return;
    const QString name = NameEditField->text();
    // A pasted name passes no key filter: the whole name must stay inside the class folder.
    if (!DataFolders::isSafeName(name) || !DataFolders::isSafeName(name + PupilFileFormat::Extension)) {
        NameChecks::refuse(NameChecks::UnusableNameMessage);
        return;
    }
    QPointer<NewPupilNoClass> self(this);
    const QDir folder(Module1::ClassPupilFolSel);
    const QString asFile = name + PupilFileFormat::Extension;
    bool taken = false;
    const QStringList items = folder.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &item : items) {
        if (item.compare(name, Qt::CaseInsensitive) == 0 || item.compare(asFile, Qt::CaseInsensitive) == 0) {
            NameChecks::refuse(QStringLiteral("That name is already taken. Please choose a different name."));
            taken = true;
        }
    }
    if (taken || !self)
        return;
    Module1::TempPassword = name;
    done(QDialog::Accepted);
}

void NewPupilNoClass::CancelButton_Action()
{
    Module1::TempPassword.clear();
    done(QDialog::Rejected);
}

void NewPupilNoClass::reject()
{
    CancelButton_Action();
}

void NewPupilNoClass::done(int result)
{
    if (m_closed)
        return;
    m_closed = true;
    QDialog::done(result);
    deleteLater();
}

void NewPupilNoClass::closeEvent(QCloseEvent *event)
{
    // Closing the window any way is Cancel.
    if (!m_closed)
        CancelButton_Action();
    event->accept();
}
