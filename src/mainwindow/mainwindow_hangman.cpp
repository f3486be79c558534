// The entry into hangman from the main window.
#include <QLabel>

#include "hangman/hangwin.h"
#include "mainwindow/mainwindow.h"
#include "shell/module1.h"
#include "speech/speechchannel.h"
#include "speech/speechqueue.h"

// Hands the user over from the main window to the hangman window, unless a drill is running. The
// label texts decide whether a pupil and a test are loaded; if either is empty, one refusal is
// spoken and no window changes.
void MainWindow::PlayHangManMethod()
{
    using namespace Module1;
    if (test)
        return;
    const bool noPupil = LoadPupilLabel->text().isEmpty();
    const bool noTest = LoadTestLabel->text().isEmpty();
    if (noPupil || noTest) {
        QString refusal;
        // With test selection off and both labels empty, the pupil refusal is given first; the
        // advice about the teacher comes once a pupil is loaded.
        if (noPupil && noTest && !DTestSelecting)
            refusal = QStringLiteral("You must choose a pupil and a test before playing hang man.");
        else if (noPupil)
            refusal = QStringLiteral("You must choose a pupil before playing hang man.");
        else if (DTestSelecting)
            refusal = QStringLiteral(
                "tell your teacher to assign you a test or turn test selection back on in the preferences");
        else
            refusal = QStringLiteral("you must choose a test before playing hang man.");
        if (sc)
            sc->Say(refusal, true, true);
        return;
    }
    KillSpeechQueue();
    HangWin *hang = HangWin::shared();
    hang->show();
    hide();
    hang->NewGame();
}
