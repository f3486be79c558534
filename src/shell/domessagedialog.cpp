/*
 * Sounds a beep, puts the message into a dialog, shows it and then returns the support folder's
 * path.
 */
#include "shell/messagedialog.h"

#include <QApplication>
#include <QLabel>

namespace Module1
{
QString QVPrefsFolder(); // the support folder, made when missing
}

QString Module1::DoMessageDialog(const QString &message)
{
    QApplication::beep();
    MessageDialog1 *box = MessageDialog1::toWaitOn();
    box->StaticText1->setText(message);
    box->showModal();
    return QVPrefsFolder();
}
