/*
 * Points the word look-up at the shared main window's player.
 */
#include "mainwindow/mainwindow.h"
#include "speech/recordedword.h"

bool Module1::CheckForVoiceRecording(const QString &word)
{
    return CheckForVoiceRecording(word, MainWindow::shared()->MoviePlayer1);
}
