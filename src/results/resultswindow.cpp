// The results window's form, its opening, closing and menus, and the handlers of its tabs'
// lists. The sums it shows are computed in drillstatistics.cpp, the graph drawn in
// resultsgraph.cpp.
#include "results/resultswindow.h"
#include "shell/windowplace.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QHeaderView>
#include <QMenuBar>

#include "platform/movieplayer.h"
#include "platform/ticks.h"
#include "results/drillstatistics.h"
#include "results/resultscontrols.h"
#include "results/resultsgraph.h"
#include "shell/formfont.h"
#include "shell/module1.h"
#include "shell/resources.h"
#include "speech/recordedword.h"
#include "speech/speechchannel.h"
#include "speech/speechqueue.h"

namespace
{

// Follows the open window and turns null by itself when that window is deleted. closeEvent also
// empties it earlier, so a window waiting for its deletion is not handed out again.
QPointer<ResultsWindow> g_shared;

// The drill's mark of a right answer.
const QChar CheckMark(0x221A);
// Stands between the first try's mark and its correction inside one text; LastTestListBox_Open
// splits there.
const QString SeventeenBlanks(17, QLatin1Char(' '));
const QColor Navy(0x00, 0x00, 0x99);
const QColor Stripe(0xED, 0xF3, 0xFE);
const QColor MasteredGreen(0x33, 0xBB, 0x33);
const QColor GridGrey(0xCF, 0xCF, 0xCF);

enum class Kind { Label, Tabs, Bar, Bevel, Push, List, Canvas, Movie };
// How a control follows the form's height: Fixed keeps its place, Stretches keeps its top and
// changes its height, Bottom keeps its height and moves. Anchor compares the values for equality,
// so they cannot be combined as flags.
enum Anchoring { Fixed = 0, Stretches = 1, Bottom = 2 };
// The tab number of a control that stays visible whichever tab is chosen; CreateControls does not
// hand it to the panel.
constexpr int Outside = -1;

// One row of the form's control table, in window coordinates.
struct FormRow {
    // Becomes the object name and is the key by which CreateControls finds the widget again, so it
    // has to match the text used there exactly.
    const char *name;
    Kind kind;
    QRect geometry;
    QString text;
    Anchoring anchor = Fixed;
    int tab = Outside;
    int size = 0; // pixels; 0 is the system size
    bool bold = false;
    QColor color = Qt::black;
    Qt::Alignment align = Qt::AlignLeft;
};

// The mastery message's lines end with carriage returns, which a label does not break at. The
// empty lines between its paragraphs go when the whole message would not fit at the form's size.
QString shownMastery(const QLabel *label, const QString &message)
{
    QString lines = message;
    // Pairs are replaced before single carriage returns; the other way round a carriage return
    // with its line feed would become two breaks and show an empty line.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QFont atFormSize = label->font();
    atFormSize.setPixelSize(FormFont::formSize(label));
    if (!FormFont::fits(label, atFormSize, lines)) {
        // Matches from one line break across blank lines to the last break of the run, so a text
        // of A, two empty lines and B becomes A directly above B.
        static const QRegularExpression blankLines(QStringLiteral("\n\\s*\n"));
        lines.replace(blankLines, QStringLiteral("\n"));
    }
    return lines;
}

QVector<FormRow> formTable()
{
    const Qt::Alignment centre = Qt::AlignHCenter, right = Qt::AlignRight, left = Qt::AlignLeft;
    // Rows are turned into widgets in this order, which is also their first stacking and keyboard
    // order; ResultsPanel is put underneath afterwards.
    QVector<FormRow> t;
    auto add = [&t](FormRow row) { t.append(row); };
    // Outside the tabs.
    add({"MasteryStatus", Kind::Label, {20, 14, 502, 59}, {}, Fixed, Outside, 14, false, Navy});
    add({"ResultsPanel", Kind::Tabs, {20, 75, 609, 391}, {}, Stretches});
    add({"StaticText22", Kind::Label, {36, 478, 149, 20}, "Progress towards Mastery:", Bottom, Outside, 11});
    add({"ProgressTowardsMasteryStatic", Kind::Label, {182, 478, 134, 20}, "0", Bottom, Outside, 11});
    add({"MasteryProgressBar", Kind::Bar, {20, 499, 400, 13}, {}, Bottom});
    add({"StaticText16", Kind::Label, {20, 514, 15, 16}, "0", Bottom, Outside, 11, false, Qt::black, left});
    add({"HalfMastery", Kind::Label, {198, 514, 43, 16}, "0", Bottom, Outside, 11, false, Qt::black, centre});
    add({"FullMastery", Kind::Label, {381, 514, 41, 16}, "0", Bottom, Outside, 11, false, Qt::black, right});
    add({"CertificateButton", Kind::Bevel, {455, 478, 174, 45}, "Print Certificate...", Bottom});
    // Last Drill.
    add({"LastTestListBox", Kind::List, {36, 115, 577, 288}, {}, Stretches, 0});
    add({"StaticText20", Kind::Label, {36, 407, 201, 18}, "Double-click words above to hear", Bottom, 0, 11});
    add({"LTPercentLabel", Kind::Label, {49, 430, 432, 27}, {}, Bottom, 0, 24, true, Navy, centre});
    add({"PrintTestButton", Kind::Push, {480, 430, 133, 20}, "Print This Drill…", Bottom, 0});
    add({"MoviePlayer1", Kind::Movie, {40, 445, 20, 20}, {}, Bottom, 0});
    // Mastery Status.
    add({"MasteryLoadedTestStatic", Kind::Label, {36, 118, 499, 20}, "For the currently loaded test:", Fixed, 1});
    add({"MasteredWordsListbox", Kind::List, {36, 144, 577, 286}, {}, Stretches, 1});
    add({"StaticText23", Kind::Label, {36, 433, 176, 20}, "Mastered Words are Green", Bottom, 1, 11});
    // Drill Log.
    add({"HistoryListBox", Kind::List, {36, 115, 577, 266}, {}, Stretches, 2, 11});
    add({"TestLogCounter", Kind::Label, {36, 387, 175, 13}, "0 of 0 Drills", Bottom, 2, 11});
    add({"ClearTestLogButton", Kind::Push, {346, 397, 126, 20}, "Clear Drill Log…", Bottom, 2});
    add({"SaveTestLogButton", Kind::Push, {484, 397, 129, 20}, "Save Drill Log…", Bottom, 2});
    add({"TotalWordsLabel", Kind::Label, {36, 417, 169, 16}, "Total Words Tried: 0", Bottom, 2});
    add({"PrintLogGraphButton", Kind::Push, {444, 429, 169, 20}, "Print Graph and Log…", Bottom, 2});
    add({"PerWordAverageLabel", Kind::Label, {36, 438, 179, 16}, "Total Word Average: 0%", Bottom, 2});
    // Graph.
    add({"GraphCanvas", Kind::Canvas, {68, 119, 545, 303}, {}, Fixed, 3});
    // The captions step by 20 percent and their tops set them beside the canvas's guides. The 0%
    // label, 16 high at 410, is centred on 418, where the canvas at 119 draws its lowest guide at
    // 299.
    const char *percentNames[] = {"StaticText3", "StaticText4", "StaticText5", "StaticText6", "StaticText7", "StaticText8"};
    const char *percents[] = {"100%", "80%", "60%", "40%", "20%", "0%"};
    const int tops[] = {113, 171, 231, 292, 351, 410};
    for (int i = 0; i < 6; ++i)
        add({percentNames[i], Kind::Label, {23, tops[i], 37, 16}, percents[i], Fixed, 3, 0, false, Qt::black, right});
    add({"StaticText2", Kind::Label, {64, 428, 60, 16}, "0", Fixed, 3, 12, false, Qt::black, left});
    add({"OneQuarter", Kind::Label, {164, 428, 60, 16}, "0", Fixed, 3, 12, false, Qt::black, centre});
    add({"TwoQuarter", Kind::Label, {313, 428, 60, 16}, "0", Fixed, 3, 12, false, Qt::black, centre});
    add({"ThreeQuarter", Kind::Label, {449, 428, 60, 16}, "0", Fixed, 3, 12, false, Qt::black, centre});
    add({"FourQuarter", Kind::Label, {556, 428, 60, 16}, "0", Fixed, 3, 12, false, Qt::black, right});
    // Troublers.
    add({"TroubListbox", Kind::List, {36, 115, 577, 288}, {}, Stretches, 4});
    add({"StaticText21", Kind::Label, {36, 407, 192, 18}, "Double-click words above to hear", Bottom, 4, 11});
    add({"TroubleWordsCounter", Kind::Label, {36, 436, 113, 16}, "0 of 0 Words", Bottom, 4});
    add({"ClearWordsButton", Kind::Push, {229, 432, 120, 20}, "Clear List…", Bottom, 4});
    add({"SaveAsTestButton", Kind::Push, {361, 432, 120, 20}, "Save As Test…", Bottom, 4});
    add({"PrintListButton", Kind::Push, {493, 432, 120, 20}, "Print List…", Bottom, 4});
    return t;
}

// Counter texts: the selected row counted from 1 (0 for none), " of ", the row count.
QString counterText(const ResultsListBox *list, const char *noun)
{
    return QStringLiteral("%1 of %2 %3").arg(list->ListIndex() + 1).arg(list->rowCount()).arg(QLatin1String(noun));
}

// The main window, found by its name so that this window needs nothing else of it: it always
// exists while results can be shown (its own command opens them).
QWidget *mainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("MainWindow"))
            return w;
    return nullptr;
}

void stripe(QPainter &g, int row, int width)
{
    // Rows count from 0, so the second, fourth and so on are tinted.
    if (row % 2 == 1)
        g.fillRect(QRect(0, 0, width, 18), Stripe);
}

} // namespace

// ---- The canvas ----

void GraphCanvasControl::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    g.fillRect(rect(), ResultsTabPanel::paneColor()); // erases its background first
    if (Paint)
        Paint(g);
}

// ---- Shared instance ----

ResultsWindow *ResultsWindow::shared()
{
    // The pointer is set only after the constructor has finished, so nothing the constructor calls
    // may use shared(): it would find null and build another window.
    if (!g_shared) {
        g_shared = new ResultsWindow;
        g_shared->show();
    }
    return g_shared;
}

bool ResultsWindow::exists()
{
    return !g_shared.isNull();
}

void ResultsWindow::ShowMasteryStatus()
{
    ResultsWindow *w = shared();
    w->ResultsPanel->setValue(MasteryStatusTab);
    w->raise();
}

ResultsWindow::ResultsWindow() : QMainWindow(nullptr)
{
    setAttribute(Qt::WA_DeleteOnClose);
    CreateControls();
    AddMenuHandlers();
    // Each list fills itself as it opens, before the window's own opening corrects it.
    LastTestListBox_Open();
    HistoryListBox_Open();
    TroubListbox_Open();
    Event_Open();
}

ResultsWindow::~ResultsWindow()
{
    // After a close the pointer may already name a newer window, which has to stay.
    if (g_shared == this)
        g_shared = nullptr;
    // The controls outlive this part of the window while they are torn down: their events must
    // no longer reach its handlers.
    for (ResultsListBox *list : findChildren<ResultsListBox *>()) {
        // Blocking covers Change and DoubleClick; the three hooks are plain functions rather than
        // signals and have to be emptied one by one.
        list->blockSignals(true);
        list->CellBackgroundPaint = nullptr;
        list->CellClick = nullptr;
        list->SortColumn = nullptr;
    }
    MoviePlayer1->disconnect(this);
    GraphCanvas->Paint = nullptr;
}

void ResultsWindow::CreateControls()
{
    FormFont::setFormFont(this);
    setObjectName(QStringLiteral("ResultsWindow"));
    setWindowTitle(QStringLiteral("History"));
    // With CustomizeWindowHint the title bar gets just the listed parts, so there is no maximise
    // button, in keeping with the fixed width.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);

    Form = new QWidget(this);
    Form->setObjectName(QStringLiteral("Form"));
    // Width is fixed and height moves between two limits, so Anchor has to deal with vertical
    // changes alone.
    Form->setFixedWidth(FormWidth);
    Form->setMinimumHeight(FormHeight);
    Form->setMaximumHeight(MaxFormHeight);
    Form->resize(FormWidth, FormHeight);
    Form->installEventFilter(this);
    setCentralWidget(Form);

    QHash<QString, QWidget *> made;
    QVector<QPair<QWidget *, int>> tabbed;
    for (const FormRow &row : formTable()) {
        const QString name = QString::fromLatin1(row.name);
        QWidget *w = nullptr;
        switch (row.kind) {
        case Kind::Label: {
            auto *l = new FitLabel(row.text, Form);
            // Names and messages are shown as typed; without this a label could read a text with
            // tags as markup.
            l->setTextFormat(Qt::PlainText);
            // Height tells the one multi-line label from the rest: MasteryStatus is 59 high and
            // wraps from the top, the next tallest is 27 and stays on one line centred in its
            // height.
            l->setAlignment(row.align | (row.geometry.height() > 40 ? Qt::AlignTop : Qt::AlignVCenter));
            l->setWordWrap(row.geometry.height() > 40);
            QPalette p = l->palette();
            p.setColor(QPalette::WindowText, row.color);
            l->setPalette(p);
            w = l;
            break;
        }
        case Kind::Tabs:
            w = ResultsPanel = new ResultsTabPanel(
                {QStringLiteral("Last Drill"), QStringLiteral("Mastery Status"), QStringLiteral("Drill Log"),
                 QStringLiteral("Graph"), QStringLiteral("Troublers")},
                Form);
            break;
        case Kind::Bar:
            w = MasteryProgressBar = new MasteryBar(Form);
            break;
        case Kind::Bevel: {
            auto *b = new QPushButton(row.text, Form);
            if (QPixmap *icon = Resources::cericn()) {
                b->setIcon(QIcon(*icon));
                b->setIconSize(QSize(32, 32));
            }
            w = b;
            break;
        }
        case Kind::Push:
            w = new QPushButton(row.text, Form);
            break;
        case Kind::List:
            // The column count is chosen by name, and TroubListbox takes the final 2. Headings,
            // widths and the rows added later have to fit these counts.
            w = new ResultsListBox(name == QLatin1String("LastTestListBox")     ? 5
                                   : name == QLatin1String("HistoryListBox")    ? 5
                                   : name == QLatin1String("MasteredWordsListbox") ? 4
                                                                                 : 2,
                                   Form);
            break;
        case Kind::Canvas:
            w = GraphCanvas = new GraphCanvasControl(Form);
            break;
        case Kind::Movie:
            // Belongs to the window, not the form, and leaves w null. The loop then skips it, so
            // its row's geometry, anchor and tab have no effect.
            MoviePlayer1 = new MoviePlayer(this);
            MoviePlayer1->setObjectName(name);
            break;
        }
        if (!w)
            continue;
        w->setObjectName(name);
        w->setGeometry(row.geometry);
        w->setFont(FormFont::font(FormFont::Face::System, row.size, row.bold));
        made.insert(name, w);
        // The table's rectangle is kept as the base for Anchor, which computes from it each time,
        // so a height cut to 0 in one resize does not carry over to the next.
        m_anchored.append({w, row.geometry, int(row.anchor)});
        if (row.tab != Outside)
            tabbed.append({w, row.tab});
    }

    // A name missing from the table, or one of another widget type, gives a null pointer here
    // without a message, and the members are used unchecked later. A rename in the table therefore
    // has to be made here as well.
    auto label = [&](const char *n) { return qobject_cast<QLabel *>(made.value(QString::fromLatin1(n))); };
    auto button = [&](const char *n) { return qobject_cast<QPushButton *>(made.value(QString::fromLatin1(n))); };
    auto list = [&](const char *n) { return qobject_cast<ResultsListBox *>(made.value(QString::fromLatin1(n))); };
    MasteryStatus = label("MasteryStatus");
    StaticText22 = label("StaticText22");
    ProgressTowardsMasteryStatic = label("ProgressTowardsMasteryStatic");
    StaticText16 = label("StaticText16");
    HalfMastery = label("HalfMastery");
    FullMastery = label("FullMastery");
    CertificateButton = button("CertificateButton");
    LastTestListBox = list("LastTestListBox");
    StaticText20 = label("StaticText20");
    LTPercentLabel = label("LTPercentLabel");
    PrintTestButton = button("PrintTestButton");
    MasteryLoadedTestStatic = label("MasteryLoadedTestStatic");
    MasteredWordsListbox = list("MasteredWordsListbox");
    StaticText23 = label("StaticText23");
    HistoryListBox = list("HistoryListBox");
    TestLogCounter = label("TestLogCounter");
    ClearTestLogButton = button("ClearTestLogButton");
    SaveTestLogButton = button("SaveTestLogButton");
    TotalWordsLabel = label("TotalWordsLabel");
    PrintLogGraphButton = button("PrintLogGraphButton");
    PerWordAverageLabel = label("PerWordAverageLabel");
    StaticText3 = label("StaticText3");
    StaticText4 = label("StaticText4");
    StaticText5 = label("StaticText5");
    StaticText6 = label("StaticText6");
    StaticText7 = label("StaticText7");
    StaticText8 = label("StaticText8");
    StaticText2 = label("StaticText2");
    OneQuarter = label("OneQuarter");
    TwoQuarter = label("TwoQuarter");
    ThreeQuarter = label("ThreeQuarter");
    FourQuarter = label("FourQuarter");
    TroubListbox = list("TroubListbox");
    StaticText21 = label("StaticText21");
    TroubleWordsCounter = label("TroubleWordsCounter");
    ClearWordsButton = button("ClearWordsButton");
    SaveAsTestButton = button("SaveAsTestButton");
    PrintListButton = button("PrintListButton");

    // The panel lies under every control of its tabs.
    ResultsPanel->lower();
    // Assigned after the loop, when the panel and its controls exist whatever their order in the
    // table.
    for (const auto &[control, tab] : tabbed)
        ResultsPanel->addControl(tab, control);

    // Lists as the form sets them up.
    LastTestListBox->setHeadings({QStringLiteral("#"), QStringLiteral("You spelled it:"), QStringLiteral("First Try:"),
                                  QStringLiteral("Correction:"), QStringLiteral("Retry:")});
    LastTestListBox->setColumnWidths({30, 200, 75, 200});
    LastTestListBox->setRowHeight(18);
    MasteredWordsListbox->setHeadings({});
    MasteredWordsListbox->setColumnWidths({140, 140, 140, 140});
    // Four columns of 140 take 560 of the list's 577, leaving 17 for the scroll bar that is kept
    // on. A stretched last column would be wider than the 140 its grid line is drawn for.
    MasteredWordsListbox->horizontalHeader()->setStretchLastSection(false);
    // One more than the 18 high green fill, so the grid line at y 18 has its own row of pixels.
    MasteredWordsListbox->setRowHeight(19);
    MasteredWordsListbox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MasteredWordsListbox->setSelectionMode(QAbstractItemView::NoSelection);
    MasteredWordsListbox->setFocusPolicy(Qt::NoFocus); // no focus mark over the green cells
    HistoryListBox->setHeadings({QStringLiteral("Test Name"), QStringLiteral("Words"), QStringLiteral("% Correct"),
                                 QStringLiteral("Date"), QStringLiteral("Time")});
    HistoryListBox->setColumnWidths({165, 55, 60, 120});
    // Rows as high as the list's font needs.
    HistoryListBox->setRowHeight(QFontMetrics(HistoryListBox->font()).height() + 4);
    TroubListbox->setHeadings({QStringLiteral("Your Misspelling"), QStringLiteral("Correct Spelling")});
    TroubListbox->setColumnWidths({275});
    TroubListbox->setRowHeight(18);

    for (QPushButton *b : {PrintTestButton, ClearTestLogButton, SaveTestLogButton, PrintLogGraphButton,
                           ClearWordsButton, SaveAsTestButton, PrintListButton, CertificateButton})
        b->setAutoDefault(false);
    connect(SaveTestLogButton, &QPushButton::clicked, this, [this] { SaveTestLogButton_Action(); });
    connect(SaveAsTestButton, &QPushButton::clicked, this, [this] { SaveAsTestButton_Action(); });
    connect(ClearTestLogButton, &QPushButton::clicked, this, [this] { ClearTestLogButton_Action(); });
    connect(ClearWordsButton, &QPushButton::clicked, this, [this] { ClearWordsButton_Action(); });
    connect(PrintTestButton, &QPushButton::clicked, this, [this] { PrintTestButton_Action(); });
    connect(PrintListButton, &QPushButton::clicked, this, [this] { PrintListButton_Action(); });
    connect(PrintLogGraphButton, &QPushButton::clicked, this, [this] { PrintLogGraphButton_Action(); });
    connect(CertificateButton, &QPushButton::clicked, this, [this] { CertificateButton_Action(); });

    // Events.
    LastTestListBox->CellBackgroundPaint = [this](QPainter &g, int r, int c) {
        return LastTestListBox_CellBackgroundPaint(g, r, c);
    };
    // Connected before the constructor fills the lists, so a Change raised by filling or selecting
    // already reaches its handler.
    connect(LastTestListBox, &ResultsListBox::Change, this, [this] { LastTestListBox_Change(); });
    connect(LastTestListBox, &ResultsListBox::DoubleClick, this, [this] { LastTestListBox_DoubleClick(); });
    MasteredWordsListbox->CellBackgroundPaint = [this](QPainter &g, int r, int c) {
        return MasteredWordsListbox_CellBackgroundPaint(g, r, c);
    };
    MasteredWordsListbox->CellClick = [this](int r, int c, int x, int y) {
        return MasteredWordsListbox_CellClick(r, c, x, y);
    };
    HistoryListBox->CellBackgroundPaint = [this](QPainter &g, int r, int c) {
        return HistoryListBox_CellBackgroundPaint(g, r, c);
    };
    HistoryListBox->SortColumn = [this](int c) { return HistoryListBox_SortColumn(c); };
    connect(HistoryListBox, &ResultsListBox::Change, this, [this] { HistoryListBox_Change(); });
    TroubListbox->CellBackgroundPaint = [this](QPainter &g, int r, int c) {
        return TroubListbox_CellBackgroundPaint(g, r, c);
    };
    connect(TroubListbox, &ResultsListBox::Change, this, [this] { TroubListbox_Change(); });
    connect(TroubListbox, &ResultsListBox::DoubleClick, this, [this] { TroubListbox_DoubleClick(); });
    connect(MoviePlayer1, &MoviePlayer::Event_Play, this, [this] { MoviePlayer1_Play(); });
    connect(MoviePlayer1, &MoviePlayer::Event_Stop, this, [this] { MoviePlayer1_Stop(); });
    // Reads Res and Twords when the canvas paints; ComputeStatistics has filled them by then, as
    // shared() shows the window after construction.
    GraphCanvas->Paint = [this](QPainter &g) { GraphCanvas_Paint(g); };

    // The menu bar takes its height from the window, so that much is added and the form starts at
    // FormHeight.
    resize(FormWidth, FormHeight + (menuBar() ? menuBar()->sizeHint().height() : 0));
}

void ResultsWindow::AddMenuHandlers()
{
    MenuBar1::shared()->installOn(this);
}

bool ResultsWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Form && event->type() == QEvent::Resize)
        Anchor();
    return QMainWindow::eventFilter(watched, event);
}

void ResultsWindow::Anchor()
{
    // With the form 40 taller than FormHeight, LastTestListBox grows from 288 to 328 and
    // StaticText20 below it moves from 407 to 447, so the gap between them stays.
    const int grow = Form->height() - FormHeight;
    for (const Anchored &a : m_anchored) {
        QRect g = a.base;
        if (a.kind == Stretches)
            g.setHeight(std::max(0, a.base.height() + grow));
        else if (a.kind == Bottom)
            g.moveTop(a.base.top() + grow);
        a.control->setGeometry(g);
    }
}

// ---- Opening ----

void ResultsWindow::Event_Open()
{
    // The drill is over for the rest of the program.
    Module1::test = false;
    Module1::VerdictDue = false;
    Module1::Retry = false;

    // Whose history it is, whatever opened the window (the fanfare after a mastered test opens
    // one when the pupil has closed hers).
    const QString pupil = MainWindowLabel(QStringLiteral("LoadPupilLabel"));
    setWindowTitle(pupil.isEmpty() ? QStringLiteral("History") : QStringLiteral("History for ") + pupil);

    // Centred across; down from the top by the main screen's height.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        WindowPlace::centredOnScreen(this, s.y() + TopFor(s.height()));
    }

    // Has to follow HistoryListBox_Open, which enables ClearTestLogButton whenever the log has
    // entries; the other order would undo this.
    if (Module1::DHistoryClearing) {
        ClearTestLogButton->setEnabled(false);
        ClearWordsButton->setEnabled(false);
    }

    ComputeStatistics();

    update();
}

QString ResultsWindow::MainWindowLabel(const QString &name)
{
    QWidget *main = mainWindow();
    const QLabel *label = main ? main->findChild<QLabel *>(name) : nullptr;
    // Without a main window or such a label the answer is an empty text, which the callers here
    // treat as no name.
    return label ? label->text() : QString();
}

int ResultsWindow::TopFor(int screenHeight)
{
    // Centres a height of 430: a screen 1080 high gives (1080 - 430) / 2 = 325. A height of 480
    // gets 42 instead of the 25 the formula would give.
    return screenHeight == 480 ? 42 : (screenHeight - 430) / 2;
}

void ResultsWindow::ComputeStatistics()
{
    using namespace DrillStatistics;
    const LogTotals totals = logTotals(Module1::History);
    Twords = totals.Twords;
    Res = totals.Res;
    TotalWordsLabel->setText(QStringLiteral("Total Words Tried: ") + QString::number(Twords));
    PerWordAverageLabel->setText(QStringLiteral("Total Word Average: ") + QString::number(totals.average) +
                                 QStringLiteral("%"));
    const QStringList axis = axisLabels(Twords);
    OneQuarter->setText(axis.at(0));
    TwoQuarter->setText(axis.at(1));
    ThreeQuarter->setText(axis.at(2));
    FourQuarter->setText(axis.at(3));

    const MasteryGrid grid = masteryGrid(Module1::Word, Module1::MasteredWords);
    // These flags decide which cells are painted green, while grid.rows below supplies the words;
    // row and column must agree between the two.
    MasteredWordGrid = grid.masteredCells;
    Module1::MasteryProgress = grid.progress;
    Module1::MasteryQuota = grid.quota;
    // Rows are appended to what the list holds. ComputeStatistics runs once for a window, from
    // Event_Open; a second run would show the words twice.
    for (const QStringList &words : grid.rows)
        MasteredWordsListbox->AddRow(words);

    // An empty test name names no test.
    const QString testName = MainWindowLabel(QStringLiteral("LoadTestLabel"));
    // The test for an empty name matters because contains finds an empty text in any string and
    // would count the test as mastered.
    const bool named = !testName.isEmpty() && Module1::Mastery.contains(testName, Qt::CaseInsensitive);
    // Either sign of mastery is enough to show the message and the progress. Otherwise the bar and
    // its numbers keep what CreateControls gave them.
    if (named || grid.fullyMastered) {
        MasteryStatus->setText(shownMastery(MasteryStatus, Module1::Mastery));
        MasteryProgressBar->setBarMaximum(Module1::MasteryQuota);
        MasteryProgressBar->setBarValue(Module1::MasteryProgress);
        // Dividing by 2.0 keeps the half of an odd quota: 25 gives 12.5 for the rounding, where
        // whole division would already have cut it to 12.
        HalfMastery->setText(countPattern(roundHalfUp(Module1::MasteryQuota / 2.0)));
        FullMastery->setText(countPattern(Module1::MasteryQuota));
        ProgressTowardsMasteryStatic->setText(countPattern(Module1::MasteryProgress) + QStringLiteral(" words"));
    } else {
        MasteryStatus->setText(NoMasteryYet);
    }
    MasteryLoadedTestStatic->setText(QStringLiteral("For the currently loaded test: ") + testName);
    // The certificate asks for the loaded test's own words to be fully mastered; being named in
    // the message is not enough. The branch above has run in this case too, so the bar's maximum
    // is already the quota.
    if (grid.fullyMastered) {
        CertificateButton->setEnabled(true);
        MasteryProgressBar->setBarValue(Module1::MasteryQuota);
    } else {
        CertificateButton->setEnabled(false);
    }
}

// ---- Closing ----

bool ResultsWindow::Event_CancelClose(bool)
{
    // The first close after the quit question was answered is refused.
    if (!Module1::QuitWindowClose) {
        // Set here, so the next close goes through; true tells closeEvent to refuse this one.
        Module1::QuitWindowClose = true;
        return true;
    }
    return false;
}

void ResultsWindow::Event_Close()
{
    // A recording cut off by the close gives no stop event of its own.
    if (MoviePlayer1->isPlaying())
        MoviePlayer1->Stop();
    Module1::MovieIsPlaying = false;
    if (!Module1::quitwindow) {
        Module1::idlecount = Ticks() + 2000;
        if (QWidget *main = mainWindow())
            main->show();
    }
}

void ResultsWindow::closeEvent(QCloseEvent *event)
{
    // Refusal is decided first, so a window that stays open keeps its recording playing and its
    // place as the shared instance.
    if (Event_CancelClose(QCoreApplication::closingDown())) {
        event->ignore();
        return;
    }
    event->accept();
    // The next reference builds a new window, also before this one is deleted.
    if (g_shared == this)
        g_shared = nullptr;
    Event_Close();
}

void ResultsWindow::_CloseWindowMenu_Action()
{
    // Goes through closeEvent like the title bar's button, so it can be refused in the same way.
    close();
}

void ResultsWindow::Event_EnableMenuItems()
{
    MenuBar1::shared()->enable(QStringLiteral("CloseWindowMenu"));
    MenuBar1::shared()->enable(QStringLiteral("AboutQuorvelMenu"));
}

bool ResultsWindow::MenuItemAction(const QString &name)
{
    if (name == QLatin1String("CloseWindowMenu")) {
        _CloseWindowMenu_Action();
        return true;
    }
    // Names not handled here, such as AboutQuorvelMenu enabled above, are reported as false so
    // that the caller can look elsewhere.
    return false;
}

// ---- Last Drill ----

void ResultsWindow::LastTestListBox_Open()
{
    using namespace Module1;
    for (int n = 1; n <= 50 && n <= ubound(SpellAtmpt); ++n) {
        if (SpellAtmpt.at(n).isEmpty())
            break;
        const QString first = n <= ubound(FirstTry) ? FirstTry.at(n) : QString();
        // A text of the mark, 17 blanks and "necessary" is cut into the mark and "necessary";
        // without the blanks the whole text goes under First Try and Correction stays empty.
        const int split = first.indexOf(SeventeenBlanks);
        const QString mark = split < 0 ? first : first.left(split);
        const QString correction = split < 0 ? QString() : first.mid(split + SeventeenBlanks.size());
        LastTestListBox->AddRow({QString::number(n) + QLatin1Char('.'), SpellAtmpt.at(n), mark, correction,
                                 n <= ubound(SecondTry) ? SecondTry.at(n) : QString()});
    }
    const bool drilled = ubound(SpellAtmpt) >= 1 && !SpellAtmpt.at(1).isEmpty();
    LTPercentLabel->setText(drilled ? QStringLiteral("Score for this drill: %1%").arg(LTPercent) : QString());
    PrintTestButton->setEnabled(drilled);
}

void ResultsWindow::LastTestListBox_Change()
{
    // Looks the recording up on selection, so it is already in the player when a double-click asks
    // for it.
    OpenSoundFile();
}

QString ResultsWindow::LastDrillWord(const QString &spelled, const QString &firstTry, const QString &correction)
{
    // A mark means the pupil's own spelling is the right word; otherwise the correction is.
    // Trimming removes blanks left over when more than 17 stood before it.
    if (firstTry.contains(CheckMark))
        return spelled;
    return correction.trimmed();
}

void ResultsWindow::OpenSoundFile()
{
    const int row = LastTestListBox->ListIndex();
    if (row < 0)
        return; // nothing selected: the player keeps what it holds
    // The columns are those filled by LastTestListBox_Open: 1 the spelling, 2 the mark, 3 the
    // correction. The false keeps this look-up from making a local Audio folder.
    LookUpRecording(LastDrillWord(LastTestListBox->Cell(row, 1), LastTestListBox->Cell(row, 2),
                                  LastTestListBox->Cell(row, 3)),
                    false);
}

void ResultsWindow::LookUpRecording(const QString &word, bool createAudio)
{
    // The folders the look-up passes are made as it goes: the network folder's Audio folder
    // always, the local one only when asked; the letter folder whenever its Audio folder is
    // there. Failures just mean there is no recording.
    DestinationFile.clear();
    // DestinationFile stays empty for an unusable word or an empty audio folder name; otherwise it
    // ends as the full recording path, whether or not that file exists.
    if (RecordedWord::isUsableWord(word)) {
        const QString audio = RecordedWord::audioFolder();
        if (!audio.isEmpty()) {
            if (Module1::NetworkActive || createAudio)
                QDir().mkdir(audio);
            DestinationFile = audio;
            const QString path = RecordedWord::recordingPath(word);
            const QString letterFolder = QFileInfo(path).path();
            // Tested on the disk rather than by the result of mkdir, because the folder may have
            // existed already.
            if (QFileInfo(audio).isDir() && !QFileInfo(letterFolder).exists())
                QDir().mkdir(letterFolder);
            DestinationFile = path;
        }
    }
    // A word without a recording must not keep the previous word's in the player.
    Module1::CheckForVoiceRecording(word, MoviePlayer1);
}

void ResultsWindow::LastTestListBox_DoubleClick()
{
    // A recording goes before synthetic speech. The queue is emptied first so that words still
    // waiting to be spoken do not run over it.
    if (Module1::useVoiceRecording && MoviePlayer1->hasMovie()) {
        Module1::KillSpeechQueue();
        MoviePlayer1->Play();
        return;
    }
    // The list counts rows from 0 and the drill's lists from 1, so row 0 speaks LTSaying at 1.
    const int n = LastTestListBox->ListIndex() + 1;
    if (Module1::sc && n <= ubound(Module1::LTSaying))
        Module1::sc->Say(Module1::LTSaying.at(n), true, true);
}

bool ResultsWindow::LastTestListBox_CellBackgroundPaint(QPainter &g, int row, int)
{
    stripe(g, row, 280);
    return false;
}

void ResultsWindow::MoviePlayer1_Play()
{
    Module1::MovieIsPlaying = true;
}

void ResultsWindow::MoviePlayer1_Stop()
{
    Module1::MovieIsPlaying = false;
}

// ---- Mastery Status ----

bool ResultsWindow::MasteredWordsListbox_CellBackgroundPaint(QPainter &g, int row, int column)
{
    // MasteredWordGrid may have fewer rows or cells than are painted; the checks and value(),
    // which gives false past the end, leave those cells plain.
    if (row < MasteredWordGrid.size() && column < 4 && MasteredWordGrid.at(row).value(column))
        g.fillRect(QRect(0, 0, 164, 18), MasteredGreen);
    // The grid line follows the width the form set, 140, and falls back to the list's actual width
    // for a column without a setting.
    const QList<int> widths = MasteredWordsListbox->columnWidthsSetting();
    const int w = column < widths.size() ? widths.at(column) : MasteredWordsListbox->columnWidth(column);
    g.setRenderHint(QPainter::Antialiasing, false);
    g.setPen(QPen(GridGrey, 0));
    g.drawLine(w - 1, -1, w - 1, 18);
    g.drawLine(0, 18, 492, 18);
    return false;
}

bool ResultsWindow::MasteredWordsListbox_CellClick(int, int, int, int)
{
    return true;
}

// ---- Drill Log ----

void ResultsWindow::HistoryListBox_Open()
{
    const StringGrid &history = Module1::History;
    int rows = 0;
    // Counts the unbroken run of entries with a time, up to 200. The first one without a time ends
    // the list even if later ones follow.
    for (int r = 1; r <= 200 && r <= history.ubound(2); ++r) {
        if (history(5, r).isEmpty())
            break;
        ++rows;
    }
    for (int k = 0; k < rows; ++k) {
        QStringList cells;
        // The list counts columns and rows from 0, the grid from 1: cell 0 of list row 0 is
        // history(1, 1).
        for (int c = 0; c < 5; ++c)
            cells << (c + 1 <= history.ubound(1) ? history(c + 1, k + 1) : QString());
        HistoryListBox->AddRow(cells);
    }
    // Selects the newest entry, as the log runs from oldest to newest.
    if (rows > 0)
        HistoryListBox->setListIndex(rows - 1);
    // Printing, clearing and saving need at least one entry. Event_Open may switch clearing off
    // again afterwards.
    for (QPushButton *b : {PrintLogGraphButton, ClearTestLogButton, SaveTestLogButton})
        b->setEnabled(rows > 0);
}

void ResultsWindow::HistoryListBox_Change()
{
    if (HistoryListBox->rowCount() > 0)
        TestLogCounter->setText(counterText(HistoryListBox, "Drills"));
}

bool ResultsWindow::HistoryListBox_SortColumn(int)
{
    return true; // the log stays in the order the drills were done
}

bool ResultsWindow::HistoryListBox_CellBackgroundPaint(QPainter &g, int row, int)
{
    stripe(g, row, 165);
    return false;
}

// ---- Graph ----

void ResultsWindow::GraphCanvas_Paint(QPainter &g)
{
    ResultsGraph::paint(g, GraphCanvas->width(), Res, Twords);
}

// ---- Troublers ----

void ResultsWindow::TroubListbox_Open()
{
    using namespace Module1;
    int rows = 0;
    // The count of filled slots is used below as the last index, so the troublers have to lie in
    // slots 1 onwards without a gap. Slots past 50 are left out.
    for (int i = 1; i <= 50 && i <= ubound(TFullWord); ++i)
        if (!TFullWord.at(i).isEmpty())
            ++rows;
    // A missing misspelling leaves its cell empty and keeps the correct word, so list row i - 1
    // stays slot i.
    for (int i = 1; i <= rows; ++i)
        TroubListbox->AddRow({i <= ubound(TIncorrect) ? TIncorrect.at(i) : QString(), TFullWord.at(i)});
    if (rows > 0)
        TroubListbox->setListIndex(0);
}

void ResultsWindow::TroubListbox_Change()
{
    OpenSoundFileT();
    if (TroubListbox->rowCount() > 0)
        TroubleWordsCounter->setText(counterText(TroubListbox, "Words"));
}

void ResultsWindow::OpenSoundFileT()
{
    const int row = TroubListbox->ListIndex();
    if (row < 0)
        return; // nothing selected: the player keeps what it holds
    // Column 1 holds the correct spelling. Unlike the last drill's look-up, this one may make the
    // local Audio folder.
    LookUpRecording(TroubListbox->Cell(row, 1), true);
}

void ResultsWindow::TroubListbox_DoubleClick()
{
    if (Module1::useVoiceRecording && MoviePlayer1->hasMovie()) {
        Module1::KillSpeechQueue();
        MoviePlayer1->Play();
        return;
    }
    const int s = TroubListbox->ListIndex() + 1;
    // Both lists are checked because either may supply the text, and without a speech channel
    // there is nothing to speak with.
    if (!Module1::sc || s > ubound(Module1::TSaying) || s > ubound(Module1::TWord))
        return;
    const QString saying = Module1::TSaying.at(s);
    Module1::sc->Say(saying.isEmpty() ? Module1::TWord.at(s) : saying, true, true);
}

bool ResultsWindow::TroubListbox_CellBackgroundPaint(QPainter &g, int row, int)
{
    stripe(g, row, 275);
    return false;
}
