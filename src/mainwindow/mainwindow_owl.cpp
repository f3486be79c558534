// The talking owl: the owl tick (letter case, idle remarks, the face and the speech flag),
// the poke replies and the owl-body animation.
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include "mainwindow/mainwindow.h"
#include "platform/ticks.h"
#include "shell/module1.h"
#include "shell/resources.h"
#include "speech/speechchannel.h"

namespace
{

// Only its beginning is compared with window titles: FrontWindowTitleMatches(4) looks for "Quor"
// and (6) for "Quorve". Changing the product name or the titles therefore affects the idle remarks
// and the body animation.
const QString kProductName = QStringLiteral("Quorvel");

// Remembers the window that was active last, so the front window is known while the program
// is not the active application.
QPointer<QWidget> &lastActive()
{
    // A QPointer turns null when its window is destroyed, so a remembered window can't dangle.
    static QPointer<QWidget> window;
    static bool watching = false;
    // Connects once, and only when the application object exists; an earlier call returns a null
    // pointer and a later one tries again.
    if (!watching && qApp) {
        watching = true;
        QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget *, QWidget *now) {
            // Focus leaving the program arrives as a null widget and is ignored, which is what
            // keeps the last window remembered.
            if (now && now->window())
                window = now->window();
        });
        // Also catches a window that becomes active without any widget in it taking the focus.
        QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, qApp, [](QWindow *w) {
            if (!w)
                return;
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->windowHandle() == w)
                    window = top;
        });
    }
    return window;
}

// The face pictures of the talking frames 1 to 20; 0 draws nothing (frame 9).
constexpr int kTalkingFace[21] = {0, 1, 2, 3, 4, 5, 1, 2, 3, 0, 4, 5, 6, 7, 6, 1, 2, 3, 1, 2, 3};

void drawFace(CanvasControl *canvas, int picture)
{
    // A null canvas is an expected case: Timer1_Action passes one when a Hangman window exists but
    // no OwlFaceCanvas is found in it.
    if (!canvas || picture == 0)
        return;
    // Drawn at the origin at 100 x 100; the small canvas shows its top-left part.
    canvas->drawPicture(Resources::owlface(picture), QRect(0, 0, 100, 100));
}

} // namespace

QWidget *MainWindow::FrontWindow()
{
    // Called before the active window is looked at, so the focus watching starts even when that
    // window answers the question.
    QPointer<QWidget> &last = lastActive();
    if (QWidget *active = QApplication::activeWindow())
        return active;
    if (last && last->isVisible())
        return last;
    return nullptr;
}

bool MainWindow::FrontWindowTitleMatches(int n)
{
    QWidget *front = FrontWindow();
    if (!front)
        return false;
    // A title shorter than n can't match: "Quo" with n = 4 is compared with "Quor".
    return front->windowTitle().left(n).compare(kProductName.left(n), Qt::CaseInsensitive) == 0;
}

// Goes by the title alone, so retitling a window changes both the owl's remarks and the canvas its
// face is drawn on.
bool MainWindow::HangmanWindowOpen()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows)
        if (w->isWindow() && w->windowTitle().contains(QStringLiteral("Hangman"), Qt::CaseInsensitive))
            return true;
    return false;
}

// The order of the steps counts: the canvas is chosen before any face is drawn, and a remark is
// spoken before NumSpeaking is read, so that the same tick can already take it into account.
// OwlMode and OwlAnimFrame carry the animation from one tick to the next.
void MainWindow::Timer1_Action()
{
    using namespace Module1;
    lastActive();

    // 1. Letter case from the Shift key as it is now, not as the event queue last saw it.
    const bool shift = ShiftKeySource ? ShiftKeySource()
                                      : QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
    // Captions are rewritten only on a change. AlphaButton_Action inserts the caption itself, so
    // this also decides the case of the letters typed with the on-screen keys.
    if (shift != ShiftIsDown) {
        ShiftIsDown = shift;
        MakeAlphaButton();
    }

    // 2. Whose owl moves.
    CanvasControl *face = OwlFaceCanvas;
    if (HangmanWindowOpen()) {
        // Cleared first, so the main window's owl does not talk in place of a Hangman owl that
        // can't be found.
        face = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->windowTitle().contains(QStringLiteral("Hangman"), Qt::CaseInsensitive))
                if (auto *c = w->findChild<CanvasControl *>(QStringLiteral("OwlFaceCanvas"))) {
                    face = c;
                    break;
                }
    }

    // 3. Idle remark once the deadline has passed.
    if (idlecount < Ticks())
        OwlIdleRemark();

    // 4. The face, and the speech flag.
    const bool speaking = sc && sc->NumSpeaking() > 0;
    if (speaking) {
        spk = true;
        if (OwlMode != 3) {
            // Setting the interval of a running QTimer restarts it, so it is set only when it
            // differs, as after the 300 ms pause below.
            if (Timer1->interval() != 100)
                Timer1->setInterval(100);
            ++OwlAnimFrame;
            // Frames run from 1 to 20 and then start over, which keeps the index inside the table;
            // frame 13, for example, shows picture 7.
            if (OwlAnimFrame == 21)
                OwlAnimFrame = 1;
            if (OwlAnimFrame >= 1 && OwlAnimFrame <= 20)
                drawFace(face, kTalkingFace[OwlAnimFrame]);
        }
        if (OwlMode == 3) {
            ++OwlAnimFrame;
            // Mode 3 has its own cycle of five frames, drawn as pictures 11 to 15.
            if (OwlAnimFrame > 5)
                OwlAnimFrame = 1;
            drawFace(face, 10 + OwlAnimFrame);
        }
        // Comes after the ordinary talking frame so that picture 8 covers it. The longer interval
        // holds that picture for 300 ms, and the next speaking tick returns to 100. Mode 4 hands
        // over to TimerC, which plays the body pictures.
        if (OwlMode == 5) {
            drawFace(face, 8);
            OwlMode = 4;
            Timer1->setInterval(300);
        }
    } else if (spk) {
        // Runs on the first silent tick only: clearing spk keeps later ticks from drawing the
        // resting face again.
        drawFace(face, 1);
        spk = false;
    }
}

// Expects r from 0 to 18; other values give an empty string. Where a remark depends on the
// situation, the drill is tested before the game and the game before the open window, so the more
// specific text wins.
QString MainWindow::IdleRemarkText(int r) const
{
    using namespace Module1;
    const bool drill = test;
    const bool game = InPlay;
    const bool hangman = HangmanWindowOpen();
    const bool noPupil = LoadPupilLabel->text().isEmpty();
    const QString name = NamePronounce.isEmpty() ? LoadPupilLabel->text() : NamePronounce;
    switch (r) {
    case 0:
        if (drill)
            return QStringLiteral("Let's finish this drill");
        if (game)
            return QStringLiteral("let's finish this game");
        if (hangman)
            return QStringLiteral("Press the new game button and let's play another game of hang-man");
        return QStringLiteral("Let's do a 25 word drill");
    case 1:
        return QStringLiteral("I'm getting bored");
    case 2:
        if (drill)
            return QStringLiteral("Hurry up and finish so we can play hang-man");
        if (hangman)
            return QStringLiteral("I love hang-man");
        return QStringLiteral("Can we play hang-man?");
    case 3:
        // Tested before the texts that use the name, which may be empty without a pupil.
        if (noPupil)
            return QStringLiteral("Is anyone there?");
        if (drill)
            return QStringLiteral("Hey ") + name + QStringLiteral(", let's give this word a try.");
        if (game)
            return QStringLiteral("please guess a letter.");
        if (hangman)
            return QStringLiteral("Hey ") + name +
                   QStringLiteral(", we can start a new game if you click the new game button");
        return QStringLiteral("Hey ") + name + QStringLiteral(", let's do something.");
    case 4:
        if (noPupil)
            return QStringLiteral("I'm lonely");
        return QStringLiteral("Hey ") + name + QStringLiteral(", wake up.");
    case 5:
        if (drill)
            return QStringLiteral("It's okay to guess if you don't know");
        if (hangman)
            return QStringLiteral("This game is all about guessing");
        return QStringLiteral("You need more practice on your spelling");
    case 6:
        return QStringLiteral("What are you doing");
    case 7:
        return QStringLiteral("We need to pick up the pace.");
    case 8:
        return QStringLiteral("Did you forget about me?");
    case 9:
        return QStringLiteral("ho hum");
    case 10:
        return QStringLiteral("This is boring");
    case 11:
        if (drill)
            return QStringLiteral("if you need me to repeat the word, click the repeat button");
        if (hangman)
            return QStringLiteral("if you're tired of playing hang-man, click the close box in the upper "
                                  "left corner of this window");
        return QStringLiteral("have you studied your troublers recently?");
    case 12: {
        const int day = Platform::now().date().dayOfYear();
        // Day 100 gives 258 and day 356 gives 2, the lowest count spoken; from day 357 to the end
        // of the year the greeting is used.
        if (day < 357)
            return QStringLiteral("There are only ") + QString::number(358 - day) +
                   QStringLiteral(" more shopping days until Christmas");
        return QStringLiteral("Merry Christmas");
    }
    case 13:
        if (drill)
            return QStringLiteral("We have a lot of work to do so let's continue this drill");
        if (game)
            return QStringLiteral("are you still thinking?");
        if (hangman)
            return QStringLiteral("can we play another game of hang-man please?");
        return QStringLiteral("We have a lot of work to do so let's get started");
    case 14:
        return QStringLiteral("Are you distracted?");
    case 15:
        if (drill)
            return QStringLiteral(
                "Even if you get the word wrong I'll show you how to spell it for next time.");
        if (game)
            return QStringLiteral("hang-man is more fun when you actually keep guessing");
        if (hangman)
            return QStringLiteral("hang-man is more fun if we actually play");
        return QStringLiteral(
            "I may know how to spell more words than you but that doesn't mean we can't be friends");
    case 16:
        return QStringLiteral("Winners never quit and quitters never win");
    case 17:
        return QStringLiteral("Would it help if I got out and pushed?");
    case 18:
        if (noPupil)
            return QStringLiteral("Excuse me, but aren't you supposed to be working?");
        if (hangman)
            return QStringLiteral("Excuse me ") + name +
                   QStringLiteral(", but can we keep playing hang-man?");
        return QStringLiteral("Excuse me ") + name +
               QStringLiteral(", but aren't you supposed to be working?");
    default:
        return QString();
    }
}

void MainWindow::OwlIdleRemark()
{
    using namespace Module1;
    const bool busy = test || InPlay;
    // The deadline moves on even when nothing is said, otherwise every tick would come back here.
    // At 60 ticks a second the wait is 20 seconds when busy and about 67 when not.
    if (!FrontWindowTitleMatches(6) || !Talkative) {
        idlecount = Ticks() + (busy ? 1200 : 4000);
        return;
    }
    // generateDouble stays below 1, so r runs from 0 to 18, the cases of IdleRemarkText. It also
    // sets the next wait: r = 18 gives 1540 ticks when busy and 11000 otherwise.
    const int r = int(Platform::random().generateDouble() * 19);
    if (sc)
        sc->Say(IdleRemarkText(r), true, true);
    // The remark's own deadline replaces the one Say just set.
    idlecount = Ticks() + (busy ? 1000 + 30 * r : 2000 + 500 * r);
}

QString MainWindow::PokeReplyText(int r)
{
    // The order matters: OwlBodyCanvas_MouseDown picks from the first five outside a drill and
    // from the last five during one.
    static const char *const replies[10] = {
        "Hey cut that out.",
        "Ouch Quit it.",
        "Hey watch where you point that thing.",
        "Stop poking me.",
        "How would you like it if I poked you?",
        "I do not give out clues.",
        "that's enough, get back to the drill.",
        "You won't spell the word right by clicking me.",
        "If you need me to repeat the word, click the repeat button.",
        "If you can't spell the word correctly, try guessing.",
    };
    return (r >= 0 && r < 10) ? QString::fromUtf8(replies[r]) : QString();
}

bool MainWindow::OwlBodyCanvas_MouseDown(int x, int y)
{
    using namespace Module1;
    // The bounds are exclusive: a poke counts from x 28 to 94 and y 15 to 94.
    if (!(x > 27 && x < 95 && y > 14 && y < 95) || !Talkative)
        return false;
    const int r = int(Platform::random().generateDouble() * 5) + (test ? 5 : 0);
    // Replies 0 and 1 occur only outside a drill, where r is below 5. Mode 5 then waits for
    // Timer1_Action to see speech, show picture 8 and go on to mode 4.
    if (r <= 1)
        OwlMode = 5;
    if (sc)
        sc->Say(PokeReplyText(r), true, true);
    return false;
}

// Plays three body pictures, one a tick: 2, 3, 4 in mode 2 and 3, 2, 1 in mode 4. Both modes count
// with OwlBodyFrame, and other modes draw nothing.
void TimerC::Event_Action()
{
    using namespace Module1;
    // The animation stands still while a window of another kind is in front.
    if (!MainWindow::FrontWindowTitleMatches(4) || !MainWindow::exists())
        return;
    CanvasControl *body = MainWindow::shared()->OwlBodyCanvas;
    QPixmap *picture = nullptr;
    bool draw = false;
    if (OwlMode == 2) {
        ++OwlBodyFrame;
        // The fourth tick only ends the run: the counter returns to 0, the range check below fails
        // and no picture is drawn.
        if (OwlBodyFrame == 4) {
            OwlBodyFrame = 0;
            setMode(0);
        }
        // Holds functions, not pictures, so each picture is asked for when its frame is due. Entry
        // 0 is null and must stay behind the range check.
        static QPixmap *(*const forward[4])() = {nullptr, Resources::owlbody2, Resources::owlbody3,
                                                 Resources::owlbody4};
        if (OwlBodyFrame >= 1 && OwlBodyFrame <= 3) {
            picture = forward[OwlBodyFrame]();
            draw = true;
        }
    } else if (OwlMode == 4) {
        ++OwlBodyFrame;
        if (OwlBodyFrame == 4) {
            // Leaving mode 4 for mode 1 makes later ticks pass both branches; mode 2 keeps its
            // value when it ends.
            OwlMode = 1;
            OwlBodyFrame = 0;
            setMode(0);
        }
        static QPixmap *(*const backward[4])() = {nullptr, Resources::owlbody3, Resources::owlbody2,
                                                  Resources::owlbody1};
        if (OwlBodyFrame >= 1 && OwlBodyFrame <= 3) {
            picture = backward[OwlBodyFrame]();
            draw = true;
        }
    }
    if (draw)
        body->showPicture(picture, QRect(0, 0, 100, 118));
}
