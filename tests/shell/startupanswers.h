#pragma once
// For the child of a start-up test (see childhome.h): what comes up during the start is answered
// as a person at the keyboard would.
#include "settings/passwordmodal.h"
#include "shell/messagedialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

namespace ChildHome
{
// In the child: answers what the start-up asks as it comes up, polled by timer every 20 ms. A
// password question gets typed and OK (its title kept in asked); a notice is read (into
// messages) and closed with its button.
inline void answerWhatComes(QTimer &timer, const QString &typed, QStringList &asked, QStringList &messages)
{
    QObject::connect(&timer, &QTimer::timeout, [typed, &asked, &messages] {
        if (PasswordModal::exists() && PasswordModal::shared()->isVisible()) {
            asked << PasswordModal::shared()->windowTitle();
            PasswordModal::shared()->PasswordField->setText(typed);
            PasswordModal::shared()->OKButton->click();
        } else if (MessageDialog1::exists() && MessageDialog1::shared()->isVisible()) {
            messages << MessageDialog1::shared()->StaticText1->text();
            MessageDialog1::shared()->PushButton1->click();
        }
    });
    timer.start(20);
}
} // namespace ChildHome
