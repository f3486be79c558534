#include "selection/newclass.h"

#include <QPointer>
#include <QPushButton>

#include "shell/datafolders.h"

namespace
{
QPointer<NewClass> sharedDialog;
} // namespace

NewClass *NewClass::shared()
{
    if (!sharedDialog || sharedDialog->isClosed())
        sharedDialog = new NewClass;
    return sharedDialog;
}

bool NewClass::exists()
{
    return sharedDialog && !sharedDialog->isClosed();
}

NewClass::NewClass() : NameDialog(nullptr, Form{"NewClass", "New Class", "Class Name:", 228, 146, 128, 12})
{
    Event_Open();
}

void NewClass::Event_Open()
{
    OKButton->setEnabled(false);
}

QString NewClass::folder() const
{
    return Module1::NetActiveFol(true);
}
