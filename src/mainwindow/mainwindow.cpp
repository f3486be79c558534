// The drill screen's form, its set-up event, closing and the thin control handlers.
#include "mainwindow/mainwindow.h"
#include "shell/windowplace.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "platform/movieplayer.h"
#include "shell/module1.h"
#include "shell/formfont.h"
#include "shell/resources.h"
#include "shell/waitguard.h"
#include "shell/windowmodel.h"

namespace
{

// Clears itself when the window is deleted, so a closed window leaves null here: exists() then
// says false and shared() builds a new one.
QPointer<MainWindow> g_shared;

using FormFont::Face;

// Picks the widget class CreateControls makes for a row. Letter and Push both give a QPushButton,
// but a Letter is reached through its index in AlphaButton and a Push through its name. Movie
// gives no widget to place.
enum class Kind { RoundRect, Label, Bevel, Check, Group, Field, Canvas, Letter, Push, Popup, Line, Movie };

// One row of the form's control table: window coordinates, as the form gives them.
struct FormRow {
    // Serves as the object name, as the key under which CreateControls finds the widget again, and
    // as what a later row's "in" refers to. The letter buttons share one name and so are not
    // entered under it.
    QString name;
    Kind kind;
    // Window coordinates even for a row inside a container; CreateControls takes the container's
    // own place off.
    QRect geometry;
    QString text;
    Face face = Face::System;
    int size = 0;
    bool bold = false;
    QColor color = Qt::black;
    Qt::Alignment align = Qt::AlignLeft;
    // The container's row must stand earlier in the table. A name not made yet falls back to the
    // window's form without a word: the control keeps its place on the screen but is no longer a
    // child of the container.
    QString in; // container: empty = the window
    bool enabled = true;
    bool visible = true;
    // Called while the controls are made: the picture on a Bevel, the backdrop of a Canvas. Left
    // null, the control has no picture.
    QPixmap *(*icon)() = nullptr;
    int index = -1; // letter buttons
    bool underline = false;
};

constexpr Qt::Alignment Left = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment Right = Qt::AlignRight | Qt::AlignVCenter;

// Builds the rows in the order the widgets are created, which counts twice: a container must come
// before what lies in it, and among widgets with the same parent the later one lies on top where
// they overlap.
QVector<FormRow> formTable()
{
    const QColor navy(0x00, 0x00, 0x99), green(0x00, 0x7F, 0x00), red(0xB2, 0x00, 0x00),
        purple(0x98, 0x00, 0x99), link(0x00, 0x27, 0xD7);
    const QString rr = QStringLiteral("RoundRectangle1"), board = QStringLiteral("CorrectionBoardField");
    QVector<FormRow> t;
    // The pointer returned points into t and holds only until the next append, which may move the
    // rows. Use it at once, as the donation links do to set underline.
    auto label = [&](const char *name, QRect g, const QString &text, Face face, int size, bool bold,
                     QColor color, Qt::Alignment align, const QString &in = QString()) {
        // Filled by position, so these values must stay in the order of FormRow's members; a
        // member put in among the first ten shifts them.
        FormRow r{QString::fromLatin1(name), Kind::Label, g, text, face, size, bold, color, align, in};
        t.append(r);
        return &t.last();
    };
    // Icon and enabled lie beyond the members filled by position, so they are set by name; font
    // and colour keep the row's defaults.
    auto bevel = [&](const char *name, QRect g, const QString &text, QPixmap *(*icon)(), bool enabled) {
        FormRow r{QString::fromLatin1(name), Kind::Bevel, g, text};
        r.icon = icon;
        r.enabled = enabled;
        t.append(r);
    };
    // The index is the place in AlphaButton: 1 to 26 for the two rows of letters, 0 for the space,
    // 27 for the apostrophe and 28 for the arrow. CreateControls makes the list 29 long to fit.
    auto letter = [&](int index, QRect g, const QString &text) {
        FormRow r{QStringLiteral("AlphaButton"), Kind::Letter, g, text};
        r.in = board;
        r.index = index;
        t.append(r);
    };

    // Stands first because the score labels below name it as their container.
    t.append(FormRow{rr, Kind::RoundRect, QRect(20, 421, 610, 63)});
    label("Status", QRect(37, 428, 366, 22), QStringLiteral("Status : Idle"), Face::System, 14, false, navy,
          Left, rr);
    label("StaticText2", QRect(585, 434, 36, 36), QStringLiteral("%"), Face::Geneva, 32, true, navy, Left,
          rr);
    label("CorrectPercent", QRect(517, 434, 65, 36), QStringLiteral("0"), Face::Geneva, 32, true, navy, Right,
          rr);
    label("StaticText8", QRect(403, 434, 110, 36), QStringLiteral("Score:"), Face::Geneva, 32, true, navy,
          Right, rr);
    label("CorrectCounter", QRect(111, 452, 35, 27), QStringLiteral("0"), Face::Geneva, 18, true, green, Left,
          rr);
    label("StaticText5", QRect(32, 452, 76, 27), QStringLiteral("Correct:"), Face::Geneva, 18, true, green,
          Right, rr);
    label("IncorrectCounter", QRect(235, 452, 35, 27), QStringLiteral("0 "), Face::Geneva, 18, true, red,
          Left, rr);
    label("StaticText4", QRect(143, 452, 90, 27), QStringLiteral("Incorrect:"), Face::Geneva, 18, true, red,
          Right, rr);
    label("RetriedCounter", QRect(368, 452, 35, 27), QStringLiteral("0"), Face::Geneva, 18, true, purple,
          Left, rr);
    label("StaticText3", QRect(267, 452, 99, 27), QStringLiteral("Corrected:"), Face::Geneva, 18, true,
          purple, Right, rr);
    bevel("StartTestButton", QRect(193, 128, 164, 45), QStringLiteral("Start Drill"), Resources::Pencil,
          true);
    bevel("ChooseTestButton", QRect(193, 73, 164, 45), QStringLiteral("Choose Test…"), Resources::Testpic,
          true);
    bevel("LogoffButton", QRect(193, 18, 164, 45), QStringLiteral("Logoff"), Resources::logoffpict, false);
    bevel("ShowResultsButton", QRect(20, 128, 164, 45), QStringLiteral("Show History…"), Resources::Book,
          false);
    bevel("ChoosePupilButton", QRect(20, 73, 164, 45), QStringLiteral("Choose Pupil…"), Resources::Pupilpic,
          true);
    {
        FormRow r{QStringLiteral("IntegrateCheckbox"),   Kind::Check,  QRect(691, 146, 186, 23),
                  QStringLiteral("Integrate Troublers"), Face::System, 12};
        r.enabled = false;
        r.visible = false;
        t.append(r);
    }
    {
        FormRow r{board, Kind::Group, QRect(20, 181, 610, 228), QStringLiteral(" "), Face::Geneva, 9};
        t.append(r);
    }
    {
        FormRow r{QStringLiteral("SpellAttempt"),
                  Kind::Field,
                  QRect(37, 274, 447, 52),
                  QString(),
                  Face::Courier,
                  42};
        r.in = board;
        t.append(r);
    }
    {
        FormRow r{QStringLiteral("OwlBodyCanvas"), Kind::Canvas, QRect(506, 244, 100, 118)};
        r.in = board;
        r.icon = Resources::owlbody1;
        t.append(r);
        // Lies inside the owl's body canvas, not beside it, so it moves and hides with the body.
        // It has no backdrop, so the body shows through wherever nothing is drawn on the face.
        FormRow f{QStringLiteral("OwlFaceCanvas"), Kind::Canvas, QRect(551, 274, 31, 24)};
        f.in = QStringLiteral("OwlBodyCanvas");
        t.append(f);
        FormRow c{QStringLiteral("CorrectionCanvas"), Kind::Canvas, QRect(34, 337, 455, 57)};
        c.in = board;
        t.append(c);
    }
    letter(28, QRect(483, 274, 22, 52), QStringLiteral("←"));
    {
        FormRow s{QStringLiteral("SubmitButton"), Kind::Push, QRect(523, 212, 90, 20),
                  QStringLiteral("Submit")};
        s.in = board;
        t.append(s);
        FormRow r{QStringLiteral("RepeatButton"), Kind::Push, QRect(523, 371, 90, 20),
                  QStringLiteral("Repeat")};
        r.in = board;
        t.append(r);
    }
    // The buttons are 32 wide but only 31 apart, so neighbours share a one-pixel edge: button 1
    // begins at 37, button 2 at 68 and button 13 at 37 + 31 * 12 = 409, ending where the space
    // button starts at 440. Counting down puts each button's left neighbour on top at the shared
    // edge.
    for (int i = 13; i >= 1; --i)
        letter(i, QRect(37 + 31 * (i - 1), 212, 32, 32), QStringLiteral("A"));
    // The second row uses the same 31-pixel step, 31 below the first. Button 14 is its first, at
    // 37, and is made after the others so that it lies over the edge of 15, which begins at 68.
    for (int i = 15; i <= 26; ++i)
        letter(i, QRect(37 + 31 * (i - 14), 243, 32, 32), QStringLiteral("A"));
    letter(14, QRect(37, 243, 32, 32), QStringLiteral("A"));
    letter(0, QRect(440, 212, 44, 32), QStringLiteral("Spc"));
    letter(27, QRect(440, 243, 44, 32), QStringLiteral("'"));
    t.append(FormRow{QStringLiteral("NumberWords"), Kind::Popup, QRect(571, 139, 59, 22)});
    label("StaticNumWords", QRect(430, 137, 134, 26), QStringLiteral("Words for this drill:"), Face::System,
          0, false, Qt::black, Right);
    label("StaticText1", QRect(340, 14, 70, 22), QStringLiteral("Class :"), Face::System, 0, false, Qt::black,
          Right);
    label("StaticText6", QRect(340, 40, 70, 22), QStringLiteral("Pupil :"), Face::System, 0, false, Qt::black,
          Right);
    label("StaticText7", QRect(350, 92, 60, 22), QStringLiteral("Test :"), Face::System, 0, false, Qt::black,
          Right);
    t.append(FormRow{QStringLiteral("Line1"), Kind::Line, QRect(415, 35, 206, 1)});
    label("ClassLabel", QRect(416, 14, 205, 22), QString(), Face::System, 0, false, Qt::black, Left);
    t.append(FormRow{QStringLiteral("Line2"), Kind::Line, QRect(415, 61, 206, 1)});
    t.append(FormRow{QStringLiteral("Line3"), Kind::Line, QRect(415, 113, 206, 1)});
    label("LoadTestLabel", QRect(416, 92, 205, 22), QString(), Face::System, 0, false, Qt::black, Left);
    label("LoadPupilLabel", QRect(416, 40, 205, 22), QString(), Face::System, 0, false, Qt::black, Left);
    label("StaticText9", QRect(350, 66, 60, 22), QStringLiteral("Unit :"), Face::System, 0, false, Qt::black,
          Right);
    t.append(FormRow{QStringLiteral("Line8"), Kind::Line, QRect(415, 87, 206, 1)});
    label("CategoryLabel", QRect(416, 66, 205, 22), QString(), Face::System, 0, false, Qt::black, Left);
    bevel("NewPupilButton", QRect(20, 18, 164, 45), QStringLiteral("New Pupil…"), Resources::Star, true);
    {
        FormRow m{QStringLiteral("MoviePlayer1"), Kind::Movie, QRect(642, 636, 15, 15)};
        m.visible = false;
        t.append(m);
    }
    label("DonateLabel", QRect(99, 485, 267, 20),
          QStringLiteral("If you find this software useful, please consider a"), Face::System, 11, false,
          Qt::black, Left);
    label("DonateLink", QRect(366, 485, 55, 20), QStringLiteral("donation."), Face::System, 11, false, link,
          Left)
        ->underline = true;
    label("DonateLink1", QRect(438, 485, 115, 20), QStringLiteral("I've already donated."), Face::System, 11,
          false, link, Left)
        ->underline = true;
    return t;
}

// Sets both roles because labels draw with WindowText and entry fields with Text. The colour goes
// into the palette's disabled state too, so a control coloured here does not turn grey by itself
// when it is disabled.
void setTextColor(QWidget *w, const QColor &color)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::Text, color);
    w->setPalette(pal);
}

} // namespace

// A 480-pixel screen gets 42, any other half of what 430 leaves.
int MainWindow::openingTop()
{
    // With no screen to ask, a height of 768 is taken, which gives (768 - 430) / 2 = 169. A height
    // of 1080 gives 325.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int h = screen ? screen->geometry().height() : 768;
    return h == 480 ? 42 : (h - 430) / 2;
}

// Makes the window on first use, and again after it was closed and deleted. Event_Open runs after
// g_shared is set, so what it calls can get the window through shared(). The constructor runs
// before that: a call to shared() from inside it would start building another window.
MainWindow *MainWindow::shared()
{
    if (!g_shared) {
        g_shared = new MainWindow();
        g_shared->Event_Open();
    }
    return g_shared;
}

// Asks without making the window, which shared() would do.
bool MainWindow::exists()
{
    return !g_shared.isNull();
}

// The order matters: the controls must exist before the answer field is handed to the key rule,
// and the place is set before show().
MainWindow::MainWindow() : QMainWindow(nullptr)
{
    setObjectName(QStringLiteral("MainWindow"));
    // An accepted close deletes the window, which in turn empties g_shared. A plain pointer kept
    // across a close is left dangling.
    setAttribute(Qt::WA_DeleteOnClose);
    // Document window: minimize only; no close box, no zoom, no live resize.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint);
    setWindowTitle(QString());
    WaitGuard::closeIsCommand(this); // the desktop's close request is Quit
    // Must come before the key rule below, which copies SpellAttempt as it is at that moment.
    CreateControls();
    MenuBar1::shared()->installOn(this);
    // While a word is asked the keys go to the answer field, whatever was clicked or opened since.
    WindowModel::setKeyWidget(this, [field = QPointer<SpellField>(SpellAttempt)]() -> QWidget * {
        // Read-only is the sign that no word is being asked; nullptr then names no widget for the
        // keys. The rule holds its own guarded pointer, so it also answers nullptr once the field
        // is gone.
        return field && !field->isReadOnly() ? field.data() : nullptr;
    });
    // Ties the window's size to its content: the form's fixed size and the menu bar. The user
    // cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // Centred across the main screen; the open event sets the top edge before the first map.
    WindowPlace::centredOnScreen(this, openingTop());
    show();
}

MainWindow::~MainWindow()
{
    // The owl timer must not tick into a half-destroyed window.
    if (Timer1)
        Timer1->stop();
}

// Works in two passes. The loop makes one widget per table row and files it by name; then the
// members are filled by looking those names up. Only after that are the handlers connected, since
// they and the connections use the members.
void MainWindow::CreateControls()
{
    FormFont::setFormFont(this);
    Form = new QWidget(this);
    Form->setObjectName(QStringLiteral("Form"));
    Form->setFixedSize(FormWidth, FormHeight);
    setCentralWidget(Form);

    QHash<QString, QWidget *> made;
    // Gives the list its 29 places, 0 to 28, before the loop writes to them by index.
    AlphaButton.fill(nullptr, 29);
    for (const FormRow &row : formTable()) {
        // Finds the container among the widgets already made. An unknown name gives Form, whose
        // origin is zero, so the row's coordinates stay right.
        QWidget *parent = row.in.isEmpty() ? Form : made.value(row.in, Form);
        // The table gives window coordinates; children sit relative to their container.
        const QPoint origin = parent == Form ? QPoint() : parent->mapTo(Form, QPoint(0, 0));
        // The owl's face, for example, stands at (551, 274) in the table and its body at (506,
        // 244), so the face is placed at (45, 30) within the body.
        const QRect g = row.geometry.translated(-origin);
        QWidget *w = nullptr;
        switch (row.kind) {
        case Kind::RoundRect:
            w = RoundRectangle1 = new RoundRectangle(parent);
            break;
        case Kind::Label: {
            auto *l = new FitLabel(row.text, parent);
            l->setAlignment(row.align);
            l->setTextInteractionFlags(Qt::NoTextInteraction);
            setTextColor(l, row.color);
            w = l;
            break;
        }
        case Kind::Bevel: {
            auto *b = new QPushButton(row.text, parent);
            // Both the getter and what it returns may be null; the button then shows its text
            // alone.
            if (row.icon) {
                if (QPixmap *pic = row.icon())
                    b->setIcon(QIcon(*pic));
            }
            b->setIconSize(QSize(32, 32));
            b->setFocusPolicy(Qt::NoFocus);
            w = b;
            break;
        }
        case Kind::Check:
            w = IntegrateCheckbox = new QCheckBox(row.text, parent);
            break;
        case Kind::Group:
            w = CorrectionBoardField = new QGroupBox(row.text, parent);
            break;
        case Kind::Field: {
            auto *f = new SpellField(parent);
            // Nothing can be typed until the field is made writable; the key rule in the
            // constructor reads the same flag.
            f->setReadOnly(true);
            f->setFrame(true);
            f->setAttribute(Qt::WA_MacShowFocusRect, false);
            // Black on white is fixed here, so a dark desktop theme does not change the field's
            // colours.
            QPalette pal = f->palette();
            pal.setColor(QPalette::Base, Qt::white);
            pal.setColor(QPalette::Text, Qt::black);
            f->setPalette(pal);
            w = SpellAttempt = f;
            break;
        }
        case Kind::Canvas: {
            auto *c = new CanvasControl(parent);
            // The result needs no null check, as setBackdrop takes nullptr for no backdrop.
            if (row.icon)
                c->setBackdrop(row.icon());
            w = c;
            break;
        }
        case Kind::Letter: {
            auto *b = new QPushButton(row.text, parent);
            b->setFocusPolicy(Qt::NoFocus);
            // The 29 buttons share one object name, so this property is what tells them apart from
            // outside.
            b->setProperty("AlphaIndex", row.index);
            b->setObjectName(row.name);
            AlphaButton[row.index] = b;
            // A copy for the handler: row belongs to the table, which is gone after the loop, long
            // before a click.
            const int index = row.index;
            connect(b, &QPushButton::clicked, this, [this, index] { AlphaButton_Action(index); });
            w = b;
            break;
        }
        case Kind::Push: {
            // A click never takes the keyboard from the answer field: during a drill every
            // letter typed goes there, whatever button was clicked.
            auto *b = new QPushButton(row.text, parent);
            b->setFocusPolicy(Qt::NoFocus);
            w = b;
            break;
        }
        case Kind::Popup: {
            auto *p = new QComboBox(parent);
            // NumberWords_Change passes on the position in this list, not the number, so
            // reordering or inserting entries changes what a choice means.
            p->addItems({QStringLiteral("10"), QStringLiteral("15"), QStringLiteral("20"),
                         QStringLiteral("25"), QStringLiteral("30"), QStringLiteral("40"),
                         QStringLiteral("50")});
            p->setCurrentIndex(0);
            w = NumberWords = p;
            break;
        }
        case Kind::Line:
            w = new LineControl(parent);
            break;
        case Kind::Movie:
            MoviePlayer1 = new MoviePlayer(this);
            // Named here because w stays null for this kind, and the check after the switch skips
            // the common set-up.
            MoviePlayer1->setObjectName(row.name);
            break;
        }
        if (!w)
            continue;
        w->setObjectName(row.name);
        w->setGeometry(g);
        w->setFont(FormFont::font(row.face, row.size, row.bold, row.underline));
        w->setEnabled(row.enabled);
        // A control hidden here stays hidden when the window is shown; the others appear together
        // with it.
        w->setVisible(row.visible);
        // The letter buttons would overwrite one another under their shared name; AlphaButton
        // holds them instead.
        if (row.kind != Kind::Letter)
            made.insert(row.name, w);
    }

    // A misspelt name or one of another kind gives nullptr, with no message. Most results are used
    // unchecked further on, so each name here must match its row in formTable.
    auto label = [&](const char *name) {
        return qobject_cast<QLabel *>(made.value(QString::fromLatin1(name)));
    };
    auto button = [&](const char *name) {
        return qobject_cast<QPushButton *>(made.value(QString::fromLatin1(name)));
    };
    auto canvas = [&](const char *name) {
        return qobject_cast<CanvasControl *>(made.value(QString::fromLatin1(name)));
    };
    auto line = [&](const char *name) {
        return qobject_cast<LineControl *>(made.value(QString::fromLatin1(name)));
    };
    Status = label("Status");
    StaticText2 = label("StaticText2");
    CorrectPercent = label("CorrectPercent");
    StaticText8 = label("StaticText8");
    CorrectCounter = label("CorrectCounter");
    StaticText5 = label("StaticText5");
    IncorrectCounter = label("IncorrectCounter");
    StaticText4 = label("StaticText4");
    RetriedCounter = label("RetriedCounter");
    StaticText3 = label("StaticText3");
    StartTestButton = button("StartTestButton");
    ChooseTestButton = button("ChooseTestButton");
    LogoffButton = button("LogoffButton");
    ShowResultsButton = button("ShowResultsButton");
    ChoosePupilButton = button("ChoosePupilButton");
    OwlBodyCanvas = canvas("OwlBodyCanvas");
    OwlFaceCanvas = canvas("OwlFaceCanvas");
    CorrectionCanvas = canvas("CorrectionCanvas");
    SubmitButton = button("SubmitButton");
    RepeatButton = button("RepeatButton");
    StaticNumWords = label("StaticNumWords");
    StaticText1 = label("StaticText1");
    StaticText6 = label("StaticText6");
    StaticText7 = label("StaticText7");
    Line1 = line("Line1");
    ClassLabel = label("ClassLabel");
    Line2 = line("Line2");
    Line3 = line("Line3");
    LoadTestLabel = label("LoadTestLabel");
    LoadPupilLabel = label("LoadPupilLabel");
    StaticText9 = label("StaticText9");
    Line8 = line("Line8");
    CategoryLabel = label("CategoryLabel");
    NewPupilButton = button("NewPupilButton");
    DonateLabel = label("DonateLabel");
    DonateLink = label("DonateLink");
    DonateLink1 = label("DonateLink1");

    // Outside a dialog Qt gives a default button its look but does not press it on Return;
    // keyPressEvent does that.
    SubmitButton->setDefault(true);
    SubmitButton->setAutoDefault(false);
    RepeatButton->setAutoDefault(false);

    // Events.
    connect(StartTestButton, &QPushButton::clicked, this, [this] { StartTestButton_Action(); });
    connect(ChooseTestButton, &QPushButton::clicked, this, [this] { ChooseTestButton_Action(); });
    connect(LogoffButton, &QPushButton::clicked, this, [this] { LogoffButton_Action(); });
    connect(ShowResultsButton, &QPushButton::clicked, this, [this] { ShowResultsButton_Action(); });
    connect(ChoosePupilButton, &QPushButton::clicked, this, [this] { ChoosePupilButton_Action(); });
    connect(NewPupilButton, &QPushButton::clicked, this, [this] { NewPupilButton_Action(); });
    // The toggled signal also comes when the program changes the tick, so Module1::Integrate
    // follows both the user and the code.
    connect(IntegrateCheckbox, &QCheckBox::toggled, this, [this] { IntegrateCheckbox_Action(); });
    connect(SubmitButton, &QPushButton::clicked, this, [this] { SubmitButton_Action(); });
    connect(RepeatButton, &QPushButton::clicked, this, [this] { RepeatButton_Action(); });
    // The activated signal comes only from the user's choice. The setCurrentIndex(0) in Event_Open
    // therefore does not run the handler.
    connect(NumberWords, &QComboBox::activated, this, [this] { NumberWords_Change(); });
    connect(MoviePlayer1, &MoviePlayer::Event_Play, this, [this] { MoviePlayer1_Play(); });
    connect(MoviePlayer1, &MoviePlayer::Event_Stop, this, [this] { MoviePlayer1_Stop(); });
    // KeyDown sees a key before the field applies it and can swallow it by returning true; Typed
    // gets what the field then really took, once the event is done.
    SpellAttempt->KeyDown = [this](const QString &key) { return SpellAttempt_KeyDown(key); };
    SpellAttempt->Typed = [this](const QString &key) { SpellAttempt_Typed(key); };
    OwlBodyCanvas->MouseDown = [this](int x, int y) { return OwlBodyCanvas_MouseDown(x, y); };
    CorrectionCanvas->Paint = [this](QPainter &g) { CorrectionCanvas_Paint(g); };
    // A QLabel has no signals for the pointer coming, going or pressing, so eventFilter picks
    // those events out and calls the handlers.
    for (QLabel *l : {DonateLink, DonateLink1})
        l->installEventFilter(this);
    UpdateDonationLine();
    SpellAttempt_Open();

    // Started last, so the first tick finds the controls made and the members filled.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(300);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Action(); });
    Timer1->start();
}

// Enter and leave are passed on after their handler has run, so the label still gets them. For a
// press the handler's answer decides: true keeps the event from the label. The position is
// relative to the label, not the window.
bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == DonateLink || watched == DonateLink1) {
        const bool first = watched == DonateLink;
        switch (event->type()) {
        case QEvent::Enter:
            first ? DonateLink_MouseEnter() : DonateLink1_MouseEnter();
            break;
        case QEvent::Leave:
            first ? DonateLink_MouseExit() : DonateLink1_MouseExit();
            break;
        case QEvent::MouseButtonPress: {
            const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
            return first ? DonateLink_MouseDown(at.x(), at.y()) : DonateLink1_MouseDown(at.x(), at.y());
        }
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Gets only the keys that the widget with the focus let through. A Return that the field's KeyDown
// hook swallowed does not reach this point, so it cannot submit the answer a second time. With
// Submit disabled the key goes on to Qt's own handling.
void MainWindow::keyPressEvent(QKeyEvent *event)
{
    // Return presses the default button, as in a dialog: at once, so that the answer is the
    // field as it was at the key, not with what is typed during a shown press.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && SubmitButton->isEnabled()) {
        SubmitButton->click();
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

// The part of the set-up that needs a finished window; shared() calls it once, right after the
// constructor. The teacher's switches only ever disable controls here: a switch that is off leaves
// its control as the table made it.
void MainWindow::Event_Open()
{
    Timer2 = new TimerB(this);
    Timer2->setPeriod(300);
    Timer3 = new TimerC(this);
    Timer3->setPeriod(100);
    MakeCorrectionBase();
    Module1::MakeAlphaButton();
    Module1::OwlMode = 1;
    // Vertical place: set before the window was first shown (openingTop).
    // The teacher's switches.
    if (Module1::DNumberWords) {
        // The label is greyed by hand, since the colour it got from the table is fixed and only
        // the popup beside it is disabled.
        setTextColor(StaticNumWords, QColor(128, 128, 128));
        NumberWords->setEnabled(false);
    }
    if (Module1::DIntegrate)
        IntegrateCheckbox->setEnabled(false);
    // Either switch is enough to block new pupils.
    if (Module1::DNewPupil || Module1::IndividualAccountMode)
        NewPupilButton->setEnabled(false);
    if (Module1::DTestSelecting)
        ChooseTestButton->setEnabled(false);
    NumberWords->setCurrentIndex(0);
}

// True means the window stays. A close goes through only once Module1::QuitWindowClose is set; the
// argument plays no part.
bool MainWindow::Event_CancelClose(bool)
{
    return !Module1::QuitWindowClose;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The close box, or the desktop's close request, is the Quit command: it asks first, and
    // only its own closing of the windows ends the program.
    if (event->spontaneous()) {
        event->ignore();
        // Queued, so Quit runs after this event has returned and not from within the window's own
        // closing. The timer hangs on the menu bar, not on this window.
        QTimer::singleShot(0, MenuBar1::shared(), [] { MenuBar1::shared()->dispatch(QStringLiteral("FileQuit")); });
        return;
    }
    if (Event_CancelClose(QCoreApplication::closingDown())) {
        event->ignore();
        return;
    }
    // With WA_DeleteOnClose set, accepting also deletes the window.
    event->accept();
}

// ---- Thin control handlers. ----

void MainWindow::StartTestButton_Action()
{
    StartTestMethod();
}

void MainWindow::IntegrateCheckbox_Action()
{
    Module1::Integrate = IntegrateCheckbox->isChecked();
}

void MainWindow::SpellAttempt_Open()
{
    // Setting an empty text on an empty field is no change, so the space comes first to make the
    // second call one. Neither call counts as typing: setText does not raise textEdited, so Typed
    // is not called.
    SpellAttempt->setText(QStringLiteral(" "));
    SpellAttempt->setText(QString());
}

// Runs as the canvas's Paint hook, after its backdrop and surface, so the board lies over both.
// The whitening is done on a copy at each repaint; correctiongraphic itself keeps its white.
void MainWindow::CorrectionCanvas_Paint(QPainter &g)
{
    if (correctiongraphic.isNull())
        return;
    // The shown board is transparent where it is pure white.
    QImage shown = correctiongraphic.convertToFormat(QImage::Format_ARGB32);
    const QRgb white = qRgb(255, 255, 255);
    for (int y = 0; y < shown.height(); ++y) {
        // The cast relies on the conversion above, which makes each pixel one 32-bit QRgb. Asking
        // for a writable line also gives shown its own pixels if it still shares them with
        // correctiongraphic.
        auto *line = reinterpret_cast<QRgb *>(shown.scanLine(y));
        // The alpha is forced to full before comparing, so white counts at any opacity: 0x80FFFFFF
        // becomes 0xFFFFFFFF and is cleared, while 0xFFFEFFFF is a shade off and stays.
        for (int x = 0; x < shown.width(); ++x)
            if ((line[x] | 0xFF000000u) == white)
                line[x] = 0;
    }
    g.drawImage(0, 0, shown);
}

void MainWindow::ShowCorrectionGraphic()
{
    // Only asks for a repaint; the painting comes later from the event loop, and several calls
    // before then give one repaint.
    CorrectionCanvas->update();
}

void MainWindow::NumberWords_Change()
{
    // Passes the position in the list: choosing "20" sends 2.
    SetNumWords(NumberWords->currentIndex());
}

void MainWindow::NewPupilButton_Action()
{
    NewPupilMethod();
}

void MainWindow::MoviePlayer1_Play()
{
    // Set from the player's own signals, so the flag follows the movie whoever started or stopped
    // it.
    Module1::MovieIsPlaying = true;
}

void MainWindow::MoviePlayer1_Stop()
{
    Module1::MovieIsPlaying = false;
}

void MainWindow::RepeatButton_Action()
{
    // A press while the previous one still waits for the repeat thread is dropped.
    if (m_repeatPending)
        return;
    // Set before the call, because a second click can arrive while RepeatMethod is still waiting.
    m_repeatPending = true;
    // The window may be closed and deleted during that wait. The guard is a local, so it can still
    // be asked afterwards, and the member is touched only if the window is there.
    QPointer<MainWindow> self(this);
    RepeatMethod();
    if (self)
        m_repeatPending = false;
}

#include "moc_mainwindow.cpp"
