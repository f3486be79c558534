// "I've already donated.": the prompt goes for good.
#include <QLabel>

#include "mainwindow/mainwindow.h"
#include "shell/messagedialog.h"
#include "shell/module1.h"
#include "shell/preferencesfile.h"

bool MainWindow::DonateLink1_MouseDown(int, int)
{
    // Set before UpdateDonationLine, which shows the line only while nobody has said they donated.
    // The preferences are written after the thank-you box has been shown.
    DonationDismissed = true;
    UpdateDonationLine();
    unsetCursor();
    Form->update();
    MessageDialog1 *box = MessageDialog1::toWaitOn();
    box->StaticText1->setText(QStringLiteral("Thank you."));
    box->showModal();
    Module1::SavePreferences();
    return false;
}
