/*
 * Hands out one new-pupil dialog until it is closed, and supplies its NameDialog base with the
 * class folder and the pupil file extension.
 */
#include "classeditor/newpupilnoclass.h"
#include "shell/windowplace.h"

#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include "mainwindow/pupilfile.h"
#include "shell/module1.h"

namespace
{
// Turns null by itself when the dialog is destroyed, so it never dangles.
QPointer<NewPupilNoClass> g_shared;
} // namespace

NewPupilNoClass *NewPupilNoClass::shared(QWidget *parent)
{
    // A closed dialog may still exist, so the pointer alone is not enough; while one is open,
    // parent is ignored.
    if (!g_shared || g_shared->isClosed())
        g_shared = new NewPupilNoClass(parent);
    return g_shared;
}

bool NewPupilNoClass::exists()
{
    return g_shared && !g_shared->isClosed();
}

NewPupilNoClass::NewPupilNoClass(QWidget *parent)
    : NameDialog(parent, Form{"NewPupilNoClass", "New Pupil", "Pupil Name:", 229, 147, MaxNameLength, 0})
{
    // Run here, so callers of shared() need not call it.
    Event_Open();
}

void NewPupilNoClass::Event_Open()
{
    // Half the height left over becomes the top edge; without a screen the dialog is not placed
    // here.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        WindowPlace::atTop(this, (screen->geometry().height() - FormHeight) / 2,
                           parentWidget() ? parentWidget()->window() : WindowPlace::mainWindow());
    OKButton->setEnabled(false);
}

QString NewPupilNoClass::folder() const
{
    return Module1::ClassPupilFolSel;
}

QString NewPupilNoClass::extension() const
{
    return PupilFileFormat::Extension;
}
