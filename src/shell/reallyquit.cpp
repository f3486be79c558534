/*
 * Asks whether to quit, through one dialog that shared() makes on demand and that deletes itself
 * when closed. Its first showing stops the movie and speech, then words the question by whether a
 * drill is running. The answer is left in Module1::quitwindow as well as in the dialog result.
 * Quitting ends the drill; declining keeps it and holds the dialog back until speech has finished.
 */
#include "shell/reallyquit.h"
#include "shell/windowmodel.h"
#include "shell/windowplace.h"
#include "shell/formfont.h"

#include "mainwindow/mainwindow.h"
#include "platform/movieplayer.h"
#include "shell/menubar1.h"
#include "shell/module1.h"
#include "shell/waitguard.h"
#include "speech/speechchannel.h"
#include "speech/speechqueue.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace {
// Not an owner: the destructor resets it, so the next shared() builds a fresh dialog with m_opened
// unset.
ReallyQuit *instance = nullptr;
}

ReallyQuit *ReallyQuit::shared()
{
    if (!instance)
        instance = new ReallyQuit(WindowModel::mainOwner());
    return instance;
}

bool ReallyQuit::exists()
{
    return instance != nullptr;
}

ReallyQuit::ReallyQuit(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ReallyQuit"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Quit?"));
    setFixedSize(376, 110);
    // Window modality blocks only the parent's windows, so without a parent the whole application
    // is blocked instead.
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    CreateControls();
}

ReallyQuit::~ReallyQuit()
{
    if (instance == this)
        instance = nullptr;
}

void ReallyQuit::CreateControls()
{
    FormFont::setFormFont(this, 12);
    const QFont font = FormFont::font(FormFont::Face::System, 12);
    StaticT = new FitLabel(this);
    StaticT->setObjectName(QStringLiteral("StaticT"));
    StaticT->setGeometry(71, 13, 280, 53);
    StaticT->setWordWrap(true);
    StaticT->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    StaticT->setStyleSheet(QStringLiteral("color: black"));
    StaticT->setFont(font);

    PushButton1 = new QPushButton(QStringLiteral("Don't Quit"), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setGeometry(194, 76, 85, 20);
    PushButton1->setFont(font);
    // Return still goes to the default button, Quit, while this one has the focus; Space presses
    // it.
    PushButton1->setAutoDefault(false);

    Okbutton = new QPushButton(QStringLiteral("Quit"), this);
    Okbutton->setObjectName(QStringLiteral("Okbutton"));
    Okbutton->setGeometry(291, 76, 69, 20);
    Okbutton->setFont(font);
    Okbutton->setDefault(true);

    setTabOrder(Okbutton, PushButton1);
    connect(Okbutton, &QPushButton::clicked, this, &ReallyQuit::Okbutton_Action);
    connect(PushButton1, &QPushButton::clicked, this, &ReallyQuit::PushButton1_Action);
}

void ReallyQuit::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    QPainter p(this);
    const QIcon note = style()->standardIcon(QStyle::SP_MessageBoxInformation);
    p.drawPixmap(18, 13, note.pixmap(32, 32));
}

void ReallyQuit::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog hidden and shown again gets another show event; the flag keeps the question from
    // being asked twice.
    if (!m_opened) {
        m_opened = true;
        Event_Open();
    }
}

void ReallyQuit::Event_Open()
{
    // 110 is the fixed height from the constructor: on a screen 1080 high the top lands at 485.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        WindowPlace::atTop(this, (screen->geometry().height() - 110) / 2, WindowPlace::mainWindow());
    if (MainWindow::exists() && MainWindow::shared()->MoviePlayer1)
        MainWindow::shared()->MoviePlayer1->Stop();
    Module1::KillSpeechQueue();
    QString question;
    if (Module1::test) {
        question = QStringLiteral("Are you sure you want to quit in the middle of a drill?");
        if (Module1::Talkative)
            Module1::sc->Say(question);
        else
            QApplication::beep();
    } else {
        question = QStringLiteral("Are you sure you want to quit?");
        // Outside a drill Talkative alone is not enough: without TestWindowClose there is only a
        // beep.
        if (Module1::Talkative && Module1::TestWindowClose)
            Module1::sc->Say(question);
        else
            QApplication::beep();
    }
    StaticT->setText(question);
}

void ReallyQuit::Okbutton_Action()
{
    Module1::quitwindow = true;
    Module1::QuitWindowClose = false;
    Module1::test = false;
    // Must come before close(): closing a dialog that is still visible calls reject(), which would
    // set quitwindow back to false.
    done(QDialog::Accepted);
    close();
}

void ReallyQuit::PushButton1_Action()
{
    // Closed by the end of the run: nobody reconsidered, nothing goes on, and the end's own
    // closing of the windows carries on.
    if (Module1::EndingQuietly) {
        // Returns with quitwindow and QuitWindowClose as they were, and without waiting for
        // speech.
        done(QDialog::Rejected);
        return;
    }
    Module1::quitwindow = false;
    Module1::QuitWindowClose = false;
    if (Module1::Talkative && Module1::TestWindowClose)
        Module1::sc->Say(QStringLiteral("I'm glad you reconsidered."));
    if (Module1::test) {
        hide();
        // The drill goes on once this is said and the question has returned; nothing else may
        // start meanwhile. The pupil's typing goes on: letters reach the answer field, and a
        // Submit is answered once the guard ends with the question.
        m_resuming.emplace();
        if (MainWindow::exists())
            for (QWidget *control : MainWindow::shared()->answerControls())
                m_resuming->letThrough(control);
        // Keeps done() from running while speech lasts; with nothing being spoken the loop ends at
        // once.
        while (Module1::StillSpeaking())
            Module1::idleMoment(2);
    }
    done(QDialog::Rejected);
    close();
}

// Escape and the title bar's close button arrive here and count as Don't Quit. PushButton1_Action
// finishes through done(), not reject(), so this does not recurse.
void ReallyQuit::reject()
{
    PushButton1_Action();
}
