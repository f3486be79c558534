// The hangman window: its form, opening and closing, menus, the owl's answers, the recording
// look-up, and the game played on its controls.
#include "hangman/hangwin.h"
#include "shell/windowplace.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>

#include "hangman/hangmanrules.h"
#include "hangman/hangshapes.h"
#include "hangman/thread3.h"
#include "platform/movieplayer.h"
#include "platform/sound.h"
#include "platform/ticks.h"
#include "shell/formfont.h"
#include "shell/module1.h"
#include "shell/resources.h"
#include "shell/suremodal.h"
#include "speech/recordedword.h"
#include "speech/speechchannel.h"
#include "speech/speechqueue.h"

namespace
{

// Clears itself when the window is deleted; closeEvent clears it earlier, so a window that is
// closing is no longer handed out.
QPointer<HangWin> g_shared;

using FormFont::Face;

void setTextColor(QWidget *w, const QColor &color)
{
    // Works on a copy of the widget's palette, so the other colour roles stay as they were.
    // Setting both text roles makes it serve labels and buttons alike.
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::ButtonText, color);
    w->setPalette(pal);
}

constexpr Qt::Alignment Left = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment Right = Qt::AlignRight | Qt::AlignVCenter;

const QColor Navy(0x00, 0x00, 0x99);
const QColor Rope(0x8C, 0x60, 0x36);
const QColor Orange(0xFF, 0x92, 0x18);
const QColor Green(0x00, 0x7F, 0x00);
const QColor Red(0xB2, 0x00, 0x00);
const QColor Cream(0xFF, 0xFF, 0xCC);
const QColor Shadow(0xCC, 0xCB, 0xA3);

// One shape of the form. A line row uses a and b and leaves bounds empty; an oval or frame row
// does the reverse. The name becomes the object name and the key by which CreateControls finds the
// shape again.
struct ShapeRow {
    const char *name;
    HangShape::Kind kind;
    QPoint a, b;   // a line's ends
    QRect bounds;  // an oval's or a frame's box
    int pen;
    QColor color;  // line or border
    bool visible;
};

// The gallows, the figure and the frames, in the order they are laid (later ones on top).
QVector<ShapeRow> shapeTable()
{
    using K = HangShape::Kind;
    // The seven rows that start hidden are the figure's parts; NewGame hides them again and
    // AddBadGuess shows them one at a time. Renaming a row needs the same change in the look-ups
    // at the end of CreateControls, which would otherwise yield a null pointer.
    return {
        {"Line1", K::Line, {74, 26}, {74, 197}, {}, 5, Navy, true},
        {"Line2", K::Line, {24, 197}, {188, 197}, {}, 5, Navy, true},
        {"Line3", K::Line, {74, 26}, {147, 26}, {}, 5, Navy, true},
        {"Line4", K::Line, {89, 197}, {75, 167}, {}, 5, Navy, true},
        {"Line5", K::Line, {61, 196}, {73, 167}, {}, 5, Navy, true},
        {"NooseLine", K::Line, {139, 28}, {139, 48}, {}, 4, Rope, false},
        {"Stickhead", K::Oval, {}, {}, QRect(118, 49, 42, 39), 3, Orange, false},
        {"Stickbody", K::Line, {138, 86}, {138, 129}, {}, 3, Orange, false},
        {"StickArmR", K::Line, {138, 100}, {170, 92}, {}, 3, Orange, false},
        {"StickArmL", K::Line, {107, 93}, {138, 100}, {}, 3, Orange, false},
        {"StickLegR", K::Line, {138, 129}, {159, 163}, {}, 3, Orange, false},
        {"StickLegL", K::Line, {117, 164}, {138, 129}, {}, 3, Orange, false},
        {"Rectangle1", K::Frame, {}, {}, QRect(38, 246, 435, 52), 2, Shadow, true},
        {"Rectangle2", K::Frame, {}, {}, QRect(233, 168, 356, 32), 2, Shadow, true},
        {"Line7", K::Line, {405, 31}, {605, 31}, {}, 1, Qt::black, true},
        {"Line6", K::Line, {405, 60}, {605, 60}, {}, 1, Qt::black, true},
    };
}

// One label of the form. Rows with an empty text are filled later, by Event_Open for the
// contestant and category and by the game for the two fields.
struct LabelRow {
    const char *name;
    QRect geometry;
    QString text;
    Face face;
    int size;
    bool bold;
    QColor color;
    Qt::Alignment align;
};

QVector<LabelRow> labelTable()
{
    return {
        {"CurrWordText", QRect(38, 219, 211, 29), QStringLiteral("Current Word:"), Face::System, 0, false,
         Qt::black, Left},
        {"CurrWordField", QRect(44, 248, 425, 52), QString(), Face::Courier, 46, false, Navy, Left},
        {"UsedLtrText", QRect(233, 139, 206, 32), QStringLiteral("Used Letters:"), Face::System, 0, false,
         Qt::black, Left},
        {"UsedLtrField", QRect(240, 169, 348, 32), QString(), Face::Courier, 28, false, Red, Left},
        {"StaticText2", QRect(310, 10, 90, 25), QStringLiteral("Contestant:"), Face::System, 0, false,
         Qt::black, Right},
        {"ContestantLabel", QRect(405, 10, 200, 25), QString(), Face::System, 0, false, Qt::black, Left},
        {"StaticText1", QRect(310, 39, 90, 25), QStringLiteral("Category:"), Face::System, 0, false, Qt::black,
         Right},
        {"CategoryLabel", QRect(405, 39, 200, 25), QString(), Face::System, 0, false, Qt::black, Left},
        {"StaticText3", QRect(449, 77, 71, 22), QStringLiteral("Wins :"), Face::Geneva, 18, true, Green, Right},
        {"StaticText4", QRect(425, 103, 95, 21), QStringLiteral("Losses :"), Face::Geneva, 18, true, Red,
         Right},
        {"StaticText5", QRect(420, 129, 100, 22), QStringLiteral("Average :"), Face::Geneva, 18, true, Navy,
         Right},
        {"HangManWinsLabel", QRect(525, 77, 60, 22), QStringLiteral("0"), Face::Geneva, 18, true, Green, Left},
        {"HangManLosesLabel", QRect(525, 103, 60, 22), QStringLiteral("0"), Face::Geneva, 18, true, Red, Left},
        {"HangManAverageLabel", QRect(525, 129, 60, 22), QStringLiteral("0%"), Face::Geneva, 18, true, Navy,
         Left},
    };
}

// The entry of folder called name, letter case ignored (an exact match first); empty when none.
QString findEntry(const QString &folder, const QString &name, QDir::Filters kind)
{
    // An empty path would make QDir search the current directory. It also lets
    // TestForVoiceRecording pass on a letter folder that was not found without a check of its own.
    if (folder.isEmpty())
        return {};
    const QDir dir(folder);
    const QFileInfo exact(dir.filePath(name));
    // The kind is tested too, so a file that bears a folder's name is not taken for the folder,
    // nor the other way round.
    if (exact.exists() && (kind == QDir::Dirs ? exact.isDir() : exact.isFile()))
        return exact.filePath();
    // Reached when the exact spelling fails, as on a file system that tells cat.wav from CAT.wav.
    // Of several entries that differ in letter case alone, the first one listed wins.
    const QStringList entries = dir.entryList(kind | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return {};
}

} // namespace

// ---- The shared instance, the form and its events. ----

HangWin *HangWin::shared()
{
    if (!g_shared) {
        g_shared = new HangWin();
        // Comes before show, so the window appears in its place with its labels filled, and the
        // commentary thread exists before a click can ask for it.
        g_shared->Event_Open();
        g_shared->show();
    }
    return g_shared;
}

bool HangWin::exists()
{
    return !g_shared.isNull();
}

HangWin::HangWin() : QMainWindow(nullptr)
{
    setObjectName(QStringLiteral("HangWin"));
    // Closing destroys the window. That is why methods that let events run hold a QPointer to it
    // and check that before they touch a member again.
    setAttribute(Qt::WA_DeleteOnClose);
    // A document window: close box and minimise, no zoom, fixed size.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);
    setWindowTitle(QStringLiteral("Quorvel: Hangman"));
    CreateControls();
    AddMenuHandlers();
    // Ties the window to the fixed size of Form, so it cannot be resized by dragging its border.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

HangWin::~HangWin()
{
    // The commentary goes first: a waiting run unwinds while the controls it uses still exist.
    delete Threadt;
    Threadt = nullptr;
}

// Builds the controls at fixed positions on Form. Shapes and labels come from the tables and are
// collected by name in a map, from which the member pointers are taken at the end. Creation order
// is also stacking order, since a later sibling lies on top.
void HangWin::CreateControls()
{
    FormFont::setFormFont(this);
    Form = new QWidget(this);
    Form->setObjectName(QStringLiteral("Form"));
    Form->setFixedSize(FormWidth, FormHeight);
    setCentralWidget(Form);

    QHash<QString, QWidget *> made;
    for (const ShapeRow &row : shapeTable()) {
        HangShape *s = nullptr;
        switch (row.kind) {
        case HangShape::Kind::Line:
            s = HangShape::line(Form, row.a, row.b, row.pen, row.color);
            break;
        case HangShape::Kind::Oval:
            s = HangShape::oval(Form, row.bounds, row.pen, row.color, Qt::white);
            break;
        case HangShape::Kind::Frame:
            s = HangShape::frame(Form, row.bounds, row.pen, Cream, row.color, Qt::white);
            break;
        }
        s->setObjectName(QString::fromLatin1(row.name));
        s->setVisible(row.visible);
        made.insert(s->objectName(), s);
    }

    NewGameButton = new QPushButton(QStringLiteral("New Game"), Form);
    NewGameButton->setObjectName(QStringLiteral("NewGameButton"));
    NewGameButton->setGeometry(233, 79, 152, 45);
    NewGameButton->setFont(FormFont::font(Face::System, 0));
    // Without focus the button leaves typed keys to the window, and a space typed during play
    // cannot press it.
    NewGameButton->setFocusPolicy(Qt::NoFocus);
    // The picture is optional: without it the button shows its text alone.
    if (QPixmap *pic = Resources::Hangman()) {
        NewGameButton->setIcon(QIcon(*pic));
        NewGameButton->setIconSize(QSize(32, 32));
    }

    for (const LabelRow &row : labelTable()) {
        auto *l = new FitLabel(row.text, Form);
        l->setObjectName(QString::fromLatin1(row.name));
        l->setGeometry(row.geometry);
        l->setFont(FormFont::font(row.face, row.size, row.bold));
        l->setAlignment(row.align);
        l->setTextInteractionFlags(Qt::NoTextInteraction);
        l->setWordWrap(false);
        setTextColor(l, row.color);
        made.insert(l->objectName(), l);
    }
    // The word and the used letters are drawn over their frames.
    made.value(QStringLiteral("CurrWordField"))->raise();
    // Needed because raising acts against every sibling made so far; the frame Rectangle2 would
    // hide the letters if it came out on top.
    made.value(QStringLiteral("UsedLtrField"))->raise();

    AButton.fill(nullptr, LetterCount);
    for (int i = 0; i < LetterCount; ++i) {
        auto *b = new QPushButton(QString(QChar(65 + i)), Form);
        b->setObjectName(QStringLiteral("AButton"));
        // The 26 buttons share one object name, so this index (0 for A, 25 for Z) tells them
        // apart.
        b->setProperty("index", i);
        // Two rows of 13, with a step of 43 for a width of 35 and a gap of 8. Index 14, the letter
        // O, is second in the lower row, at x = 81, y = 373.
        b->setGeometry(38 + 43 * (i % 13), i < 13 ? 331 : 373, 35, 32);
        b->setFont(FormFont::font(Face::Courier, 24));
        b->setFocusPolicy(Qt::NoFocus); // typed letters go to the window
        // No game runs yet; NewGame enables the letters once a word is picked.
        b->setEnabled(false);
        connect(b, &QPushButton::clicked, this, [this, i] { AButton_Action(i); });
        AButton[i] = b;
    }

    OwlBodyCanvas = new CanvasControl(Form);
    OwlBodyCanvas->setObjectName(QStringLiteral("OwlBodyCanvas"));
    OwlBodyCanvas->setGeometry(489, 205, 100, 118);
    OwlBodyCanvas->setBackdrop(Resources::owlbody1());
    OwlBodyCanvas->MouseDown = [this](int x, int y) { return OwlBodyCanvas_MouseDown(x, y); };
    OwlFaceCanvas = new CanvasControl(OwlBodyCanvas);
    OwlFaceCanvas->setObjectName(QStringLiteral("OwlFaceCanvas"));
    // Measured from the body canvas, its parent. The handler below adds the same 45 and 30, so the
    // two must change together: a click at (10,5) on the face is tested as (55,35) on the body.
    OwlFaceCanvas->setGeometry(45, 30, 31, 24);
    // A poke on the face is a poke on the body.
    OwlFaceCanvas->MouseDown = [this](int x, int y) { return OwlBodyCanvas_MouseDown(x + 45, y + 30); };

    MoviePlayer1 = new MoviePlayer(this);
    MoviePlayer1->setObjectName(QStringLiteral("MoviePlayer1"));
    // These two signals keep Module1's MovieIsPlaying in step with the player, for code that waits
    // on that flag instead of asking the player.
    connect(MoviePlayer1, &MoviePlayer::Event_Play, this, [this] { MoviePlayer1_Play(); });
    connect(MoviePlayer1, &MoviePlayer::Event_Stop, this, [this] { MoviePlayer1_Stop(); });

    // The cast is unchecked, so a name given to shape must be one from shapeTable; a label's name
    // would be treated as a shape. An unknown name gives null in both helpers.
    auto shape = [&](const char *name) { return static_cast<HangShape *>(made.value(QString::fromLatin1(name))); };
    auto label = [&](const char *name) { return qobject_cast<QLabel *>(made.value(QString::fromLatin1(name))); };
    Line1 = shape("Line1");
    Line2 = shape("Line2");
    Line3 = shape("Line3");
    Line4 = shape("Line4");
    Line5 = shape("Line5");
    NooseLine = shape("NooseLine");
    Stickhead = shape("Stickhead");
    Stickbody = shape("Stickbody");
    StickArmR = shape("StickArmR");
    StickArmL = shape("StickArmL");
    StickLegR = shape("StickLegR");
    StickLegL = shape("StickLegL");
    Rectangle1 = shape("Rectangle1");
    Rectangle2 = shape("Rectangle2");
    Line7 = shape("Line7");
    Line6 = shape("Line6");
    CurrWordText = label("CurrWordText");
    CurrWordField = label("CurrWordField");
    UsedLtrText = label("UsedLtrText");
    UsedLtrField = label("UsedLtrField");
    StaticText2 = label("StaticText2");
    ContestantLabel = label("ContestantLabel");
    StaticText1 = label("StaticText1");
    CategoryLabel = label("CategoryLabel");
    StaticText3 = label("StaticText3");
    StaticText4 = label("StaticText4");
    StaticText5 = label("StaticText5");
    HangManWinsLabel = label("HangManWinsLabel");
    HangManLosesLabel = label("HangManLosesLabel");
    HangManAverageLabel = label("HangManAverageLabel");

    connect(NewGameButton, &QPushButton::clicked, this, [this] { NewGameButton_Action(); });
}

QVector<HangShape *> HangWin::figureParts() const
{
    // The order is the order of the misses: AddBadGuess uses WrongCount as the index, and its test
    // for the losing miss relies on 6 being the last entry. It matches the names in
    // HangmanRules::figurePartForMiss.
    return {NooseLine, Stickhead, Stickbody, StickArmR, StickArmL, StickLegR, StickLegL};
}

void HangWin::AddMenuHandlers()
{
    // The shared items dispatch by name to the front window's MenuItemAction.
    MenuBar1::shared()->installOn(this);
}

// Returns true when the item was handled here and false for a name that is not this window's.
bool HangWin::MenuItemAction(const QString &name)
{
    if (name == QLatin1String("CloseWindowMenu"))
        return _CloseWindowMenu_Action();
    if (name == QLatin1String("HangNewGame"))
        return _HangNewGame_Action();
    if (name == QLatin1String("ClearScores"))
        return _ClearScores_Action();
    return false;
}

// Prepares a fresh window, called once by shared. The win and loss totals are read from Module1
// instead of being reset, so a reopened window goes on from the totals as they stand.
void HangWin::Event_Open()
{
    using namespace Module1;
    // Centred across the main screen.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        WindowPlace::centredOnScreen(this, HangmanRules::windowTop(screen->geometry().height()));
    Threadt = new Thread3(this);
    InPlay = false;
    CategoryLabel->setText(HangmanMainWindow::testLabelText());
    ContestantLabel->setText(HangmanMainWindow::pupilLabelText());
    HangManWinsLabel->setText(QString::number(HangManWins));
    HangManLosesLabel->setText(QString::number(HangManLoses));
    // With no game counted the label keeps the 0% it got from labelTable.
    if (HangManWins == 0 && HangManLoses == 0)
        HangManAverage = 0;
    else
        showAverage();
    // The menu bar is shared with other windows, so Event_Close puts the general wording back.
    if (QAction *close = MenuBar1::shared()->item(QStringLiteral("CloseWindowMenu")))
        close->setText(QStringLiteral("Close Hangman"));
}

void HangWin::closeEvent(QCloseEvent *event)
{
    // The closing work has been done: a further close event is accepted without running
    // Event_Close a second time.
    if (m_closed) {
        event->accept();
        return;
    }
    if (Event_CancelClose()) {
        event->ignore();
        return;
    }
    // Set before the closing work, so that a close event arriving during it takes the short way
    // above.
    m_closed = true;
    if (g_shared == this)
        g_shared = nullptr; // the next use builds a fresh window
    Event_Close();
    event->accept();
}

// Returns true to refuse the close. While QuitWindowClose is false one attempt is refused and sets
// the flag, so the next attempt goes through unless the flag has been cleared again.
bool HangWin::Event_CancelClose()
{
    if (!Module1::QuitWindowClose) {
        Module1::QuitWindowClose = true;
        return true;
    }
    return false;
}

// Ends the game's activity before the window is deleted: speech, commentary and recording are
// stopped, and the shared flags are put back so that nothing else waits for a recording or takes a
// game to be in play.
void HangWin::Event_Close()
{
    using namespace Module1;
    KillSpeechQueue();
    InPlay = false;
    MovieIsPlaying = false;
    OwlMode = 1;
    if (QAction *close = MenuBar1::shared()->item(QStringLiteral("CloseWindowMenu")))
        close->setText(QStringLiteral("Close Window"));
    if (Threadt)
        Threadt->Kill();
    if (MoviePlayer1)
        MoviePlayer1->Stop();
    // When the program is quitting, the main window is not brought back.
    if (!quitwindow)
        HangmanMainWindow::show();
}

void HangWin::Event_EnableMenuItems()
{
    MenuBar1 *bar = MenuBar1::shared();
    // This method just enables items and leaves the rest untouched; New Game is offered between
    // games, not during one.
    if (!Module1::InPlay)
        bar->enable(QStringLiteral("HangNewGame"));
    bar->enable(QStringLiteral("CloseWindowMenu"));
    bar->enable(QStringLiteral("ClearScores"));
    bar->enable(QStringLiteral("AboutQuorvelMenu"));
}

bool HangWin::_CloseWindowMenu_Action()
{
    close();
    return true;
}

bool HangWin::_HangNewGame_Action()
{
    NewGame();
    return true;
}

bool HangWin::_ClearScores_Action()
{
    auto *question = new SureModal();
    // Cleared before the question, so an answer left over from an earlier one cannot clear the
    // scores.
    Module1::Sure = false;
    QApplication::beep();
    question->label1->setText(QStringLiteral("Are you sure you want to clear your HangMan scores?"));
    QPointer<HangWin> self(this);
    question->showModal(this); // over hangman, wherever it was moved
    // Events run while the question is open, so the window may be gone by now; its labels must not
    // be touched then.
    if (!self)
        return true;
    if (Module1::Sure) {
        Module1::HangManWins = 0;
        Module1::HangManLoses = 0;
        HangManWinsLabel->setText(QStringLiteral("0"));
        HangManLosesLabel->setText(QStringLiteral("0"));
        HangManAverageLabel->setText(QStringLiteral("0%"));
    }
    return true;
}

// Answers a poke. Returns false, with no other effect, when the click misses the owl's body.
bool HangWin::OwlBodyCanvas_MouseDown(int x, int y)
{
    if (!HangmanRules::pokeHits(x, y))
        return false;
    // Gives 0 to 4, and 5 to 9 once a game is in play. A draw of 0.3 gives 1, the answer "Ouch
    // Quit it."; during a game it gives 6, "that's enough, get back to the game."
    int n = int(5.0 * Platform::random().generateDouble());
    if (Module1::InPlay)
        n += 5;
    // Cannot apply during a game, when n is at least 5.
    if (n == 0 || n == 1)
        Module1::OwlMode = 5;
    if (Module1::sc)
        Module1::sc->Say(HangmanRules::pokeAnswer(n), true, true);
    return true;
}

void HangWin::MoviePlayer1_Play()
{
    Module1::MovieIsPlaying = true;
}

void HangWin::MoviePlayer1_Stop()
{
    Module1::MovieIsPlaying = false;
}

// Looks for a recording of word and, when there is one, leaves it loaded in MoviePlayer1 ready to
// play. Returns false with the player emptied otherwise.
bool HangWin::TestForVoiceRecording(const QString &word)
{
    // Emptied first, so that the recording of an earlier word cannot be played for this one,
    // whichever way the method ends.
    MoviePlayer1->setMovie(QString());
    if (!RecordedWord::isUsableWord(word))
        return false;
    // Recordings are stored under the test's spelling; the caller passes the word in capitals.
    const QString letterFolder = findEntry(RecordedWord::audioFolder(), word.left(1).toUpper(), QDir::Dirs);
    // CAT is looked for as CAT.wav in the folder C, and a file stored as cat.wav is found as well.
    const QString file = findEntry(letterFolder, word + QStringLiteral(".wav"), QDir::Files);
    if (file.isEmpty() || !MoviePlayer1->setMovie(file)) {
        MoviePlayer1->setMovie(QString());
        return false;
    }
    Module1::SetMovieAudioGain(MoviePlayer1);
    return true;
}

// ---- Keys and letter buttons. ----

void HangWin::keyPressEvent(QKeyEvent *event)
{
    // Command keys belong to the menus. A modifier alone is not a key typed (Shift must not
    // lock out the capital letter it is held for); every other key, an arrow or a function key
    // too, goes through the guess gate and starts its lock.
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    // Return and Enter are given fixed characters, 13 and 3. Neither is a letter, so Event_KeyDown
    // uses them up without a guess.
    QString key = event->text();
    if (event->key() == Qt::Key_Return)
        key = QString(QChar(13));
    else if (event->key() == Qt::Key_Enter)
        key = QString(QChar(3));
    switch (event->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_unknown:
        QMainWindow::keyPressEvent(event);
        return;
    default:
        break;
    }
    if (command) {
        QMainWindow::keyPressEvent(event);
        return;
    }
    // A guess may wait for the commentary and let events run, in which the window can be closed
    // and deleted.
    QPointer<HangWin> self(this);
    const bool consumed = Event_KeyDown(key);
    if (!self)
        return;
    if (consumed)
        event->accept();
    else
        QMainWindow::keyPressEvent(event);
}

// Decides whether a click or key may count: a game is in play, the owl is silent, the lock started
// by the last input is over and the game is not yet decided. Both AButton_Action and Event_KeyDown
// pass through here before they change anything.
bool HangWin::gateOpen()
{
    if (!Module1::InPlay)
        return false;
    // The speech check can take time, so the window is tested before waittime and justfinished are
    // read from it.
    QPointer<HangWin> self(this);
    const bool speaking = Module1::StillSpeaking(); // pauses while the owl speaks
    if (!self || speaking)
        return false;
    // The comparison is strict: with waittime at 1060 the gate opens at tick 1061.
    return Ticks() > waittime && !justfinished;
}

void HangWin::AButton_Action(int index)
{
    if (index < 0 || index >= LetterCount || !gateOpen())
        return;
    AButton[index]->setEnabled(false);
    const QString letter(QChar(65 + index));
    // Locks out clicks and keys alike for 60 ticks, one second. It is set before the used-letter
    // test, so a repeated letter starts the lock too.
    waittime = Ticks() + 60;
    // The text of the used-letters field is the game's record of past guesses; no separate list is
    // kept.
    if (UsedLtrField->text().contains(letter, Qt::CaseInsensitive)) {
        if (Module1::sc)
            Module1::sc->Say(HangmanRules::alreadyUsedSentence(letter), true, true);
        return;
    }
    DoGuess(letter);
}

// Returns true when the key was used up here, as a non-letter or a repeated letter. A closed gate
// and a fresh guess both return false, and keyPressEvent then hands the event on to the base
// class.
bool HangWin::Event_KeyDown(const QString &key)
{
    if (!gateOpen())
        return false;
    // Started before the letter test, so a key that is no letter also holds back the next one for
    // a second.
    waittime = Ticks() + 60;
    if (!HangmanRules::isLetterKey(key))
        return true;
    const QString letter = key.left(1);
    if (UsedLtrField->text().contains(letter, Qt::CaseInsensitive)) {
        if (Module1::sc)
            Module1::sc->Say(HangmanRules::alreadyUsedSentence(letter), true, true);
        return true;
    }
    DoGuess(letter);
    return false;
}

// ---- The game. ----

bool HangWin::startCommentary(int stage)
{
    // Tells the commentary what to present: 2 is a new game, 3 a right guess, 4 a wrong one and 1
    // the lost game. CheckForWin sets 0 itself.
    Module1::stat = stage;
    QPointer<HangWin> self(this);
    // An earlier run has to end before the thread is started again. Each idle moment lets events
    // run, so the window and the thread are tested anew on every round.
    while (self && Threadt && Threadt->isRunning())
        Module1::idleMoment(2);
    if (!self || !Threadt)
        return false;
    Threadt->Run();
    // On false the window is gone or has no thread, and the caller must return without touching a
    // member.
    return !self.isNull();
}

void HangWin::NewGame()
{
    using namespace Module1;
    UsedLtrField->setText(QString());
    NewGameButton->setEnabled(false);
    // Keeps the gate shut while the word, the display and the figure are being replaced.
    InPlay = false;
    OwlMode = 1;
    PickWord();
    if (theWord.isEmpty()) {
        // A test without words has nothing to guess: no game starts.
        CurrWordField->setText(QString());
        NewGameButton->setEnabled(true);
        return;
    }
    CurrWordField->setText(HangmanRules::shownWord(theWord));
    WrongCount = 0;
    // Hides the parts left from the last game, in step with WrongCount going back to 0.
    for (HangShape *part : figureParts())
        part->setVisible(false);
    justfinished = false;
    setLettersEnabled(true);
    // Repaints the figure's area at once instead of waiting for the event loop, so the old figure
    // is gone before the commentary begins.
    Form->repaint(QRect(102, 24, 70, 147));
    // Set last, when word, display and letters belong together, because from here on guesses are
    // let in.
    InPlay = true;
    startCommentary(2);
}

// Draws one drillable word at random into theWord and its spoken form into HangmanSaying. Both are
// left empty when there is no such word, which NewGame takes as the sign not to start.
void HangWin::PickWord()
{
    using namespace Module1;
    const QVector<int> words = DrillableWords();
    const int n = int(words.size());
    if (n < 1) {
        theWord.clear();
        HangmanSaying.clear();
        return;
    }
    // pickIndex counts from 1 and the list from 0. The entry found is itself an index into Word
    // and Saying.
    const int i = words.at(HangmanRules::pickIndex(n) - 1);
    theWord = Word.at(i);
    // Saying may be shorter than Word; a word without an entry, or with an empty one, is spoken as
    // it is spelled.
    const QString saying = i <= ubound(Saying) ? Saying.at(i) : QString();
    HangmanSaying = saying.isEmpty() ? theWord : saying;
}

void HangWin::DoGuess(const QString &letter)
{
    using namespace Module1;
    theguess = letter.toUpper();
    AddToUsedList(theguess);
    // A has code 65, so C gives index 2. The test below keeps a character outside A to Z from
    // reaching the button list.
    const int index = theguess.at(0).unicode() - 65;
    // A typed letter has to disable its button as well; for a click this has been done already.
    if (index >= 0 && index < LetterCount)
        AButton[index]->setEnabled(false);
    // Ignores letter case just as reveal does, so a guess counted as right also uncovers at least
    // one position.
    if (!theWord.contains(theguess, Qt::CaseInsensitive)) {
        AddBadGuess();
        return;
    }
    OwlMode = 3;
    OwlBodyCanvas->showPicture(Resources::owlbody5(), QRect(0, 0, 100, 118));
    // The run reads the shown word only after its sound and sentence, so the reveal below is
    // in place by then.
    if (!startCommentary(3))
        return;
    CurrWordField->setText(HangmanRules::reveal(theWord, CurrWordField->text(), theguess));
}

void HangWin::AddToUsedList(const QString &letter)
{
    // Also updates the record that the used-letter tests read.
    UsedLtrField->setText(HangmanRules::addToUsedList(UsedLtrField->text(), letter));
}

void HangWin::AddBadGuess()
{
    using namespace Module1;
    OwlMode = 1;
    // The first six misses get the wrong-guess commentary. The seventh skips it and gets the
    // lost-game stage below instead.
    if (WrongCount < 6) {
        if (!startCommentary(4))
            return;
    }
    const QVector<HangShape *> parts = figureParts();
    // WrongCount still holds the misses before this one: at 2 the third part, Stickbody, appears.
    if (WrongCount >= 0 && WrongCount < parts.size())
        parts[WrongCount]->setVisible(true);
    // The seventh miss completes the figure. The gate is closed and the loss counted before the
    // commentary starts, so EndGameLoss can show the new total.
    if (WrongCount == 6) {
        justfinished = true;
        HangManLoses += 1;
        if (!startCommentary(1))
            return;
    }
    WrongCount += 1;
}

void HangWin::CheckForWin()
{
    using namespace Module1;
    // A hyphen marks a position still hidden, so the game is won once none is left in the display.
    if (CurrWordField->text().contains(QLatin1Char('-')))
        return;
    // Closes the gate first, as the waiting below lets events run and a late key must not count as
    // a guess.
    justfinished = true;
    OwlBodyCanvas->showPicture(Resources::owlbody5(), QRect(0, 0, 100, 118));
    OwlMode = 3;
    setLettersEnabled(false);
    HangManWins += 1;
    HangManWinsLabel->setText(QString::number(HangManWins));
    showAverage();
    stat = 0;
    Sound *cheer = Resources::Cheer2();
    // The cheer is not started here, just waited for together with the speech, so that Won does
    // not begin over them. A missing cheer counts as not playing.
    while (StillSpeaking() || (cheer && cheer->IsPlaying()))
        idleMoment(2);
    Threadt->Won();
}

// Shows a loss that AddBadGuess has already counted, so it must not add to the total again. The
// whole word is uncovered in capitals, the form in which reveal writes guessed letters.
void HangWin::EndGameLoss()
{
    using namespace Module1;
    setLettersEnabled(false);
    HangManLosesLabel->setText(QString::number(HangManLoses));
    showAverage();
    CurrWordField->setText(theWord.toUpper());
}

void HangWin::showAverage()
{
    // Worked out afresh from the totals, so these must be updated before the call: 3 wins and 1
    // loss show 75%.
    HangManAverage = HangmanRules::average(Module1::HangManWins, Module1::HangManLoses);
    HangManAverageLabel->setText(QString::number(HangManAverage) + QStringLiteral("%"));
}

void HangWin::setLettersEnabled(bool enabled)
{
    for (QPushButton *b : AButton)
        b->setEnabled(enabled);
}

void HangWin::NewGameButton_Action()
{
    NewGame();
}

#include "moc_hangwin.cpp"
