// Show History and the donation prompt's link.
#include <QDesktopServices>
#include <QLabel>
#include <QUrl>

#include "mainwindow/mainwindow.h"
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
    ShowResultsMethod();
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
