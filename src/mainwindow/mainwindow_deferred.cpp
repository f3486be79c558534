// The deferred main-window action (TimerB): the chooser at launch, or the drill screen set idle,
// the results shown and the pupil saved after a finished drill.
#include "mainwindow/mainwindow.h"
#include "results/resultswindow.h"
#include "selection/subgroup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "shell/messagedialog.h"
#include "shell/module1.h"
#include "shell/resources.h"

using namespace Module1;

// Acts on stater: 2 opens the chooser, 1 returns the screen from a finished drill, and other
// values do nothing.
void TimerB::Event_Action()
{
    auto *w = qobject_cast<MainWindow *>(parent());
    // Without a MainWindow as parent there are no controls to act on, so the tick does nothing.
    if (!w)
        return;
    if (stater == 2) {
        // The chooser builds its lists from Selector when it is made, and shows itself without
        // waiting: this timer's action returns at once.
        Selector = 1;
        SubGroup *chooser = SubGroup::shared();
        chooser->desc->setText(QStringLiteral("Choose a Class and a Pupil"));
    }
    if (stater == 1) {
        // With individual accounts these three buttons stay as the drill start left them,
        // disabled. Each D flag below holds back its own control in the same way.
        if (!IndividualAccountMode) {
            if (!DNewPupil)
                w->NewPupilButton->setEnabled(true);
            w->LogoffButton->setEnabled(true);
            w->ChoosePupilButton->setEnabled(true);
        }
        w->ShowResultsButton->setEnabled(true);
        if (!DTestSelecting)
            w->ChooseTestButton->setEnabled(true);
        if (!DNumberWords) {
            // Undoes the grey that StartTestMethod gave this label when the drill began.
            QPalette pal = w->StaticNumWords->palette();
            pal.setColor(QPalette::WindowText, QColor(0, 0, 0));
            pal.setColor(QPalette::Text, QColor(0, 0, 0));
            w->StaticNumWords->setPalette(pal);
            w->NumberWords->setEnabled(true);
        }
        if (!DIntegrate)
            w->IntegrateCheckbox->setEnabled(true);
        w->SpellAttempt->setReadOnly(true);
        w->StartTestButton->setText(QStringLiteral("Start Drill"));
        w->StartTestButton->setEnabled(true);
        if (QPixmap *pic = Resources::Pencil())
            w->StartTestButton->setIcon(QIcon(*pic));
        for (QLabel *l : {w->CorrectCounter, w->IncorrectCounter, w->CorrectPercent, w->RetriedCounter})
            l->setText(QStringLiteral("0"));
        // RepeatMethod refuses to run while Submitted is set, so clearing it lets Repeat work
        // again.
        Submitted = false;
        OwlMode = 1;
        w->OwlBodyCanvas->showPicture(Resources::owlbody1(), QRect(0, 0, 100, 118));
        // With a pupil loaded this hides the main window, so the controls above are already idle
        // when the window next appears.
        w->ShowResultsMethod();
        w->SaveThePupil();
    }
}

void MainWindow::ShowResultsMethod()
{
    // The label doubles as the test for a loaded pupil, as it does in StartTestMethod.
    if (!LoadPupilLabel->text().isEmpty()) {
        ResultsWindow *results = ResultsWindow::shared();
        results->setWindowTitle(QStringLiteral("History for ") + LoadPupilLabel->text());
        // The results window is shown before this one hides, so one window is visible throughout.
        results->show();
        hide();
        return;
    }
    // Without a pupil the main window stays up and only the message text is set.
    QApplication::beep();
    MessageDialog1::shared()->StaticText1->setText(
        QStringLiteral("Cannot show History without a Pupil. Please Load or create a New Pupil."));
}
