#include "selection/newclass.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>

#include "shell/datafolders.h"
#include "shell/windowplace.h"

namespace
{
QPointer<NewClass> sharedDialog;

// The chooser the dialog is asked from; the main window when no chooser is up.
QWidget *chooser()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->objectName() == QLatin1String("SubGroup"))
            return w;
    }
    return WindowPlace::mainWindow();
}
} // namespace

NewClass *NewClass::shared()
{
    if (!sharedDialog || sharedDialog->isClosed())
        sharedDialog = new NewClass(chooser());
    return sharedDialog;
}

bool NewClass::exists()
{
    return sharedDialog && !sharedDialog->isClosed();
}

NewClass::NewClass(QWidget *owner) : NameDialog(owner, Form{"NewClass", "New Class", "Class Name:", 228, 146, 128, 12})
{
    Event_Open();
}

void NewClass::Event_Open()
{
    // The window system would choose the place: over the chooser instead.
    WindowPlace::centredOver(this, parentWidget() ? parentWidget()->window() : WindowPlace::mainWindow());
    OKButton->setEnabled(false);
}

QString NewClass::folder() const
{
    return Module1::NetActiveFol(true);
}
