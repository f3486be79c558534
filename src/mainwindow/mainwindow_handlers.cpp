// Show History and the donation prompt's link.
#include <QDesktopServices>
#include <QLabel>
#include <QUrl>

#include "mainwindow/historyrefusal.h"
#include "mainwindow/mainwindow.h"
#include "shell/messagedialog.h"
#include <QApplication>
#include "platform/updater.h"
#include "shell/module1.h"
#include "speech/speechchannel.h"

void MainWindow::ShowResultsButton_Action()
{
    using namespace Module1;
    if (test)
        return;
    if (sc)
        sc->Stop();
    while (ubound(SayQueue) > 0)
        SayQueue.removeAt(1);
    if (HistoryRefusal::refused(this))
        return;
    ShowResultsMethod();
}

// The History command refused: told modal over the main window. (The end of a drill shows
// the same words without waiting: no command of the user's failed there.)
bool HistoryRefusal::refused(MainWindow *main)
{
    if (!main->LoadPupilLabel->text().isEmpty())
        return false;
    QApplication::beep();
    MessageDialog1 *box = MessageDialog1::toWaitOn(main);
    box->StaticText1->setText(
        QStringLiteral("Cannot show History without a Pupil. Please Load or create a New Pupil."));
    box->showModal();
    return true;
}

void MainWindow::DonateLink_MouseEnter()
{
    setCursor(Qt::PointingHandCursor);
}

void MainWindow::DonateLink_MouseExit()
{
    unsetCursor();
}

void MainWindow::DonateLink1_MouseEnter()
{
    setCursor(Qt::PointingHandCursor);
}

void MainWindow::DonateLink1_MouseExit()
{
    unsetCursor();
}

bool MainWindow::DonateLink_MouseDown(int, int)
{
    const QUrl page = Updater::donationPage();
    if (!page.isEmpty())
        QDesktopServices::openUrl(page);
    return false;
}

void MainWindow::UpdateDonationLine()
{
    const bool shown = !DonationDismissed && !Updater::configuredPage(QStringLiteral("donate")).isEmpty();
    for (QLabel *l : {DonateLabel, DonateLink, DonateLink1})
        l->setVisible(shown);
}
