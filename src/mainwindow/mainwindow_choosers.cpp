// Choose Test, Choose Pupil and Log Off: the chooser over the main window.
#include <QLabel>

#include "mainwindow/mainwindow.h"
#include "selection/subgroup.h"
#include "shell/module1.h"
#include "shell/waitguard.h"

namespace
{

// The chooser over the main window, in the mode the caller sets; waits until it closes.
void showChooser(int selector, const QString &caption)
{
    // The chooser builds its lists from Selector when it opens, so it is set first.
    Module1::Selector = selector;
    SubGroup *chooser = SubGroup::shared();
    chooser->desc->setText(caption);
    // Not a plain modal wait: the chooser hides itself during the password check.
    chooser->ShowModalWithin();
}

} // namespace

void MainWindow::ChooseTestButton_Action()
{
    if (WaitGuard::busy() || Module1::EndingQuietly)
        return;
    showChooser(2, QStringLiteral("Choose a Unit and a Test"));
}

void MainWindow::ChoosePupilButton_Action()
{
    // Nor once the end of the run has begun (a Log Off whose save the end waited for goes on here).
    if (WaitGuard::busy() || Module1::EndingQuietly)
        return;
    showChooser(1, QStringLiteral("Choose a Class and a Pupil"));
}

void MainWindow::LogoffButton_Action()
{
    // The button and the menu item say the same good-bye (by the pupil's pronunciation) and do
    // the same.
    _Unload_Action();
}
