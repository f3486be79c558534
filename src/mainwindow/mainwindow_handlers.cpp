// Show History and the donation prompt's link.
#include <QDesktopServices>
#include <QUrl>

#include "mainwindow/mainwindow.h"
#include "shell/module1.h"
#include "speech/speechchannel.h"

namespace
{
// The maker's donation page: the site's root with the product's query.
const QString kDonationPage = QStringLiteral("https://www.quorvel.org/?area=app&app=quorvel&pg=purchase");
} // namespace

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
    QDesktopServices::openUrl(QUrl(kDonationPage));
    return false;
}
