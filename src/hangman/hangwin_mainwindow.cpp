/*
 * Reads two label texts from the shared main window and shows that window again for the game.
 */
#include "hangman/hangwin.h"

#include <QLabel>

#include "mainwindow/mainwindow.h"

QString HangmanMainWindow::testLabelText()
{
    return MainWindow::shared()->LoadTestLabel->text();
}

QString HangmanMainWindow::pupilLabelText()
{
    return MainWindow::shared()->LoadPupilLabel->text();
}

void HangmanMainWindow::show()
{
    MainWindow::shared()->show();
}
