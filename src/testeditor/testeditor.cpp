// The test editor's form, its opening and closing with the save-changes question, and its menus.
#include "testeditor/testeditor.h"
#include "shell/formfont.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTextEdit>
#include <QTimer>

#include "platform/audioinput.h"
#include "platform/coopthread.h"
#include "platform/spellchecker.h"
#include "platform/spellhighlighter.h"
#include "shell/closequestion.h"
#include "shell/module1.h"
#include "shell/textutils.h"
#include "shell/windowplace.h"
#include "testeditor/recordingplayer.h"
#include "testeditor/savechangesdialog.h"
#include "testeditor/thread4.h"

namespace
{

// A QPointer, so it turns null by itself when the editor is destroyed. closeEvent clears it
// earlier still, because WA_DeleteOnClose only schedules the deletion and a closed editor lives on
// for a while.
QPointer<TestEditor> g_shared;

// Where each control stands, in window coordinates (the group boxes' own controls too).
const QHash<QString, QRect> &formGeometry()
{
    // The key is the control's object name, which place in CreateControls sets and resizeEvent
    // reads back. A name without an entry gets an empty rectangle, so a renamed or new control
    // needs its row here too.
    static const QHash<QString, QRect> table = {
        {"WordListBox", {14, 14, 250, 496}},
        {"TotalWordsLabel", {14, 516, 200, 18}},
        {"StaticText4", {218, 516, 46, 18}},
        {"StaticText1", {280, 16, 128, 20}},
        {"Word1Field", {412, 14, 204, 22}},
        {"StaticText2", {280, 46, 128, 20}},
        {"AltWordField", {412, 44, 204, 22}},
        {"NewWordButton", {632, 14, 134, 24}},
        {"RemoveWordButton", {632, 44, 134, 24}},
        {"ImportButton", {632, 74, 134, 24}},
        {"SortButton", {632, 104, 134, 24}},
        {"GroupBox1", {280, 76, 340, 154}},
        {"SayingField", {292, 98, 316, 64}},
        {"AutoFillButton", {292, 170, 160, 24}},
        {"ReplaceSayingsCheckbox", {292, 200, 220, 20}},
        {"SayWordButton", {520, 170, 88, 24}},
        {"GroupBox2", {280, 238, 486, 296}},
        {"RecordButton", {294, 262, 84, 30}},
        {"OptionsButton", {386, 265, 96, 24}},
        {"StaticText5", {486, 269, 72, 18}},
        {"Rectangle1", {560, 264, 202, 27}},
        {"Canvas1", {561, 265, 200, 20}},
        {"Canvas2", {561, 285, 200, 5}},
        {"Separator1", {294, 302, 458, 2}},
        {"MoviePlayer1", {294, 312, 280, 80}},
        {"RecordingLabel", {294, 340, 280, 20}},
        {"StaticText8", {582, 312, 76, 16}},
        {"StaticText9", {582, 330, 76, 16}},
        {"StaticText10", {582, 348, 76, 16}},
        {"StaticText11", {582, 366, 76, 16}},
        {"StaticText12", {582, 384, 76, 16}},
        {"TimeLabel", {662, 312, 102, 16}},
        {"FileSizeLabel", {662, 330, 102, 16}},
        {"SampleRateLabel", {662, 348, 102, 16}},
        {"SampleSizeLabel", {662, 366, 102, 16}},
        {"CompressorLabel", {662, 384, 102, 16}},
        {"StaticText6", {294, 398, 300, 16}},
        {"TrimEdgesButton", {294, 422, 110, 24}},
        {"LeftLabel", {412, 426, 34, 16}},
        {"LeftTrimField", {448, 423, 28, 22}},
        {"RightLabel", {484, 426, 40, 16}},
        {"RightTrimField", {526, 423, 28, 22}},
        {"hundredthlabel", {560, 426, 64, 16}},
        {"TrimButton", {294, 456, 124, 24}},
        {"RemoveSelButton", {426, 456, 134, 24}},
        {"DeleteButton", {560, 496, 64, 24}},
        {"EditButton", {630, 496, 64, 24}},
        {"SaveButton", {700, 496, 58, 24}},
    };
    return table;
}

// Odd rows are striped; a row's icon shows whether the word has a saying and a recording.
class WordRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Asked for each row as it is painted; the delegate only draws the pixmap it gets and does not
    // delete it. Null means no icon, and an unset function leaves the rows without icons.
    std::function<QPixmap *(int row)> icon;

    // The order makes the layers: stripe first, then the standard item with its text and
    // selection, and the icon on top at 168 pixels from the row's left edge. Rows count from 0, so
    // the second visible word (row 1) is the first striped one.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.row() % 2 == 1)
            painter->fillRect(QRect(option.rect.topLeft(), QSize(230, 18)), QColor(237, 243, 254));
        QStyledItemDelegate::paint(painter, option, index);
        if (icon) {
            if (QPixmap *pic = icon(index.row()))
                painter->drawPixmap(option.rect.left() + 168, option.rect.top(), *pic);
        }
    }
    // The height is fixed at 18 pixels, the same as the stripe that paint fills; change both
    // together, or gaps or overlaps appear between the stripes.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), 18);
    }
};

// Qt shows its modified mark in place of this text when setWindowModified is on, and hides it
// otherwise. markChanged depends on the title holding it.
const QString kTitlePlaceholder = QStringLiteral("[*]");

} // namespace

// g_shared is set before Event_Open runs, so code reached from the opening finds this editor.
// During the constructor it is still null: a call to shared() from there would start building a
// second editor.
TestEditor *TestEditor::shared()
{
    if (!g_shared) {
        g_shared = new TestEditor();
        g_shared->Event_Open();
        g_shared->show();
    }
    return g_shared;
}

// Asks without creating, unlike shared(). It is already false while a closed editor waits for its
// deletion.
bool TestEditor::exists()
{
    return !g_shared.isNull();
}

TestEditor::TestEditor() : QMainWindow(nullptr)
{
    setObjectName(QStringLiteral("TestEditor"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    setEditorTitle(QStringLiteral("Quorvel Test Editor"));
    // The order matters: spelling works on SayingField, which CreateControls makes, and the menu
    // bar has to be in place before the minimum size is taken below.
    CreateControls();
    setUpSpelling();
    AddMenuHandlers();
    // The form keeps its width; the window may grow downwards (the menu bar sits above the form).
    resize(minimumSizeHint());
    setFixedWidth(width());
}

TestEditor::~TestEditor()
{
    // The highlighter checks with the checker, which goes before the field does. Taking its
    // underlines off is a change of the field's document: no handler of this half-destroyed
    // editor may hear of it.
    QObject::disconnect(SayingField, nullptr, this, nullptr);
    delete m_spellHighlighter;
    m_spellHighlighter = nullptr;
    // The auto-fill run uses the list and the arrays: it goes first.
    delete Threadet;
    Threadet = nullptr;
    if (q && q->isRecording())
        q->stop();
}

// Works in three stages: build and place the controls, connect their signals, then run the opening
// handlers. Texts set while building, such as the 25 in the trim fields, therefore reach no
// handler.
void TestEditor::CreateControls()
{
    FormFont::setFormFont(this);
    Form = new QWidget(this);
    Form->setObjectName(QStringLiteral("Form"));
    setCentralWidget(Form);
    const auto &geo = formGeometry();
    // Turns the table's window coordinates into the parent's. RecordButton stands at (294, 262)
    // and GroupBox2 at (280, 238), so the button goes to (14, 24) inside the group. The parent
    // must already be placed when its children come, and only one level of nesting works, as only
    // the direct parent's position is subtracted.
    const auto place = [&](QWidget *w, const char *name, QWidget *parent) {
        w->setObjectName(QString::fromLatin1(name));
        QRect r = geo.value(QString::fromLatin1(name));
        if (parent != Form)
            r.translate(-parent->pos());
        w->setParent(parent);
        w->setGeometry(r);
        return w;
    };
    const auto label = [&](const char *name, const QString &text, QWidget *parent,
                           Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
        auto *l = new FitLabel(text);
        l->setAlignment(align);
        place(l, name, parent);
        return l;
    };
    const auto button = [&](const char *name, const QString &text, QWidget *parent) {
        auto *b = new QPushButton(text);
        b->setAutoDefault(false);
        place(b, name, parent);
        return b;
    };
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;

    WordListBox = new QListWidget();
    place(WordListBox, "WordListBox", Form);
    WordListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    WordListBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    WordListBox->setUniformItemSizes(true);
    // The list does not take ownership of a delegate, so it is made the delegate's parent as well.
    // The icon function is filled in further down, among the events.
    auto *rows = new WordRowDelegate(WordListBox);
    WordListBox->setItemDelegate(rows);
    WordListBox->setEnabled(false);

    StaticText1 = label("StaticText1", QStringLiteral("Spelling Word:"), Form, right);
    Word1Field = new QLineEdit();
    place(Word1Field, "Word1Field", Form);
    StaticText2 = label("StaticText2", QStringLiteral("Alternate Spelling:"), Form, right);
    AltWordField = new QLineEdit();
    place(AltWordField, "AltWordField", Form);
    NewWordButton = button("NewWordButton", QStringLiteral("New Word"), Form);
    RemoveWordButton = button("RemoveWordButton", QStringLiteral("Remove Word"), Form);
    ImportButton = button("ImportButton", QStringLiteral("Import…"), Form);
    SortButton = button("SortButton", QStringLiteral("Sort A-Z"), Form);
    TotalWordsLabel = label("TotalWordsLabel", QString(), Form, right);
    StaticText4 = label("StaticText4", QStringLiteral("Words"), Form);

    GroupBox1 = new QGroupBox(QStringLiteral("Text-to-Speech"));
    place(GroupBox1, "GroupBox1", Form);
    SayingField = new QTextEdit();
    // The saying is plain text: formatting in pasted text is dropped. Tab, set below, moves on to
    // the next control instead of putting a tab into the saying.
    SayingField->setAcceptRichText(false);
    SayingField->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SayingField->setTabChangesFocus(true);
    place(SayingField, "SayingField", GroupBox1);
    AutoFillButton = button("AutoFillButton", QStringLiteral("Auto-Fill Sayings"), GroupBox1);
    ReplaceSayingsCheckbox = new QCheckBox(QStringLiteral("Replace Existing Sayings"));
    place(ReplaceSayingsCheckbox, "ReplaceSayingsCheckbox", GroupBox1);
    SayWordButton = button("SayWordButton", QStringLiteral("Speak"), GroupBox1);

    GroupBox2 = new QGroupBox(QStringLiteral("Voice Recording"));
    place(GroupBox2, "GroupBox2", Form);
    RecordButton = button("RecordButton", QStringLiteral("Record"), GroupBox2);
    OptionsButton = button("OptionsButton", QStringLiteral("Options…"), GroupBox2);
    StaticText5 = label("StaticText5", QStringLiteral("Audio Level:"), GroupBox2);
    // Made before the two canvases because later siblings lie on top. The frame is 202 by 27; the
    // canvases inside are 200 wide and 20 + 5 = 25 high, which leaves its one-pixel border visible
    // on all sides.
    Rectangle1 = new QFrame();
    Rectangle1->setStyleSheet(QStringLiteral("QFrame { background: white; border: 1px solid black; }"));
    place(Rectangle1, "Rectangle1", GroupBox2);
    Canvas1 = new QWidget();
    // A plain QWidget paints its palette's Window colour only with this on; without it the green
    // set below would not show.
    Canvas1->setAutoFillBackground(true);
    QPalette bar = Canvas1->palette();
    bar.setColor(QPalette::Window, QColor(0x2E, 0xA0, 0x3C));
    Canvas1->setPalette(bar);
    place(Canvas1, "Canvas1", GroupBox2);
    Canvas2 = new QWidget();
    place(Canvas2, "Canvas2", GroupBox2);
    Separator1 = new QFrame();
    Separator1->setFrameShape(QFrame::HLine);
    Separator1->setFrameShadow(QFrame::Sunken);
    place(Separator1, "Separator1", GroupBox2);
    MoviePlayer1 = new RecordingPlayer();
    place(MoviePlayer1, "MoviePlayer1", GroupBox2);
    // Lies over the middle of MoviePlayer1 (340 to 360 within 312 to 392), so it has to be created
    // after the player to be seen above it. It starts hidden.
    RecordingLabel = label("RecordingLabel", QStringLiteral("Recording"), GroupBox2, Qt::AlignCenter);
    QPalette red = RecordingLabel->palette();
    red.setColor(QPalette::WindowText, QColor(0xB2, 0x00, 0x00));
    RecordingLabel->setPalette(red);
    RecordingLabel->hide();
    StaticText8 = label("StaticText8", QStringLiteral("Time:"), GroupBox2, right);
    StaticText9 = label("StaticText9", QStringLiteral("File Size:"), GroupBox2, right);
    StaticText10 = label("StaticText10", QStringLiteral("Sample Rate:"), GroupBox2, right);
    StaticText11 = label("StaticText11", QStringLiteral("Sample Size:"), GroupBox2, right);
    StaticText12 = label("StaticText12", QStringLiteral("Format:"), GroupBox2, right);
    TimeLabel = label("TimeLabel", QString(), GroupBox2);
    FileSizeLabel = label("FileSizeLabel", QString(), GroupBox2);
    SampleRateLabel = label("SampleRateLabel", QString(), GroupBox2);
    SampleSizeLabel = label("SampleSizeLabel", QString(), GroupBox2);
    CompressorLabel = label("CompressorLabel", QString(), GroupBox2);
    StaticText6 = label("StaticText6", QStringLiteral("Hold down shift to extend a selection"), GroupBox2);
    TrimEdgesButton = button("TrimEdgesButton", QStringLiteral("Select Inside"), GroupBox2);
    LeftLabel = label("LeftLabel", QStringLiteral("Left:"), GroupBox2, right);
    LeftTrimField = new QLineEdit(QStringLiteral("25"));
    // Two characters at most, so the largest number that fits is 99 hundredths of a second; the 25
    // to begin with is a quarter of a second. The length limit alone does not keep out letters:
    // keys pass through LeftTrimField_KeyDown first.
    LeftTrimField->setMaxLength(2);
    place(LeftTrimField, "LeftTrimField", GroupBox2);
    RightLabel = label("RightLabel", QStringLiteral("Right:"), GroupBox2, right);
    RightTrimField = new QLineEdit(QStringLiteral("25"));
    RightTrimField->setMaxLength(2);
    place(RightTrimField, "RightTrimField", GroupBox2);
    hundredthlabel = label("hundredthlabel", QStringLiteral("/100 sec"), GroupBox2);
    TrimButton = button("TrimButton", QStringLiteral("Crop Selection"), GroupBox2);
    RemoveSelButton = button("RemoveSelButton", QStringLiteral("Remove Selection"), GroupBox2);
    DeleteButton = button("DeleteButton", QStringLiteral("Delete"), GroupBox2);
    EditButton = button("EditButton", QStringLiteral("Edit"), GroupBox2);
    SaveButton = button("SaveButton", QStringLiteral("Save"), GroupBox2);
    for (QWidget *w : {static_cast<QWidget *>(TrimEdgesButton), static_cast<QWidget *>(TrimButton),
                       static_cast<QWidget *>(RemoveSelButton), static_cast<QWidget *>(DeleteButton),
                       static_cast<QWidget *>(EditButton), static_cast<QWidget *>(SaveButton)})
        w->setEnabled(false);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // About 30 ticks a second. The timer is only prepared here, not started.
    Timer1->setInterval(33);

    // Keeps the table's layout whole: GroupBox2 ends at 766 across and 534 down, which leaves a
    // margin of 14 to the right and at the bottom. The constructor's minimumSizeHint builds on
    // this size.
    Form->setMinimumSize(FormWidth, FormHeight);

    // Events.
    rows->icon = [this](int row) -> QPixmap * { return rowIcon(row); };
    // This signal also comes when code changes the selection, not just on a click, so
    // WordListBox_Change has to cope with both.
    connect(WordListBox, &QListWidget::itemSelectionChanged, this, [this] { WordListBox_Change(); });
    connect(WordListBox, &QListWidget::itemDoubleClicked, this, [this] { WordListBox_DoubleClick(); });
    connect(Word1Field, &QLineEdit::textChanged, this, [this] { Word1Field_TextChange(); });
    connect(AltWordField, &QLineEdit::textChanged, this, [this] { AltWordField_TextChange(); });
    connect(SayingField, &QTextEdit::textChanged, this, [this] { SayingField_TextChange(); });
    for (QWidget *w : {static_cast<QWidget *>(Word1Field), static_cast<QWidget *>(AltWordField),
                       static_cast<QWidget *>(SayingField), static_cast<QWidget *>(LeftTrimField),
                       static_cast<QWidget *>(RightTrimField)}) {
        w->installEventFilter(this);
        // The menus' shortcuts do what the menus say here too: Ctrl+A is Say, not Select All.
        Module1::GiveMenuShortcutsPrecedence(w);
    }
    connect(NewWordButton, &QPushButton::clicked, this, [this] { NewWordButton_Action(); });
    connect(RemoveWordButton, &QPushButton::clicked, this, [this] { RemoveWordButton_Action(); });
    connect(ImportButton, &QPushButton::clicked, this, [this] { ImportButton_Action(); });
    connect(SortButton, &QPushButton::clicked, this, [this] { SortButton_Action(); });
    connect(SayWordButton, &QPushButton::clicked, this, [this] { SayWordButton_Action(); });
    connect(AutoFillButton, &QPushButton::clicked, this, [this] { AutoFillButton_Action(); });
    connect(RecordButton, &QPushButton::clicked, this, [this] { RecordButton_Action(); });
    connect(OptionsButton, &QPushButton::clicked, this, [this] { OptionsButton_Action(); });
    connect(TrimButton, &QPushButton::clicked, this, [this] { TrimButton_Action(); });
    connect(RemoveSelButton, &QPushButton::clicked, this, [this] { RemoveSelButton_Action(); });
    connect(EditButton, &QPushButton::clicked, this, [this] { EditButton_Action(); });
    connect(SaveButton, &QPushButton::clicked, this, [this] { SaveButton_Action(); });
    connect(DeleteButton, &QPushButton::clicked, this, [this] { DeleteButton_Action(); });
    connect(TrimEdgesButton, &QPushButton::clicked, this, [this] { TrimEdgesButton_Action(); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Action(); });

    // These run last, with the controls built and connected, so they may use any of them and their
    // changes reach the handlers.
    WordListBox_Open();
    Canvas1_Open();
}

void TestEditor::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // A resize may come before the controls exist. GroupBox2 is created after Form, the list and
    // the two counter labels, so this one test covers everything used below.
    if (!GroupBox2)
        return;
    // The list grows downwards; the counter and the recording group follow the bottom edge.
    const int grow = std::max(0, Form->height() - FormHeight);
    // Positions are worked out from the table each time, not from where the controls stand, so
    // repeated resizes do not add up. With Form 648 high, grow is 100: GroupBox2 moves from 238 to
    // 338 and the list grows from 496 to 596.
    const auto &geo = formGeometry();
    for (QWidget *w : {static_cast<QWidget *>(TotalWordsLabel), static_cast<QWidget *>(StaticText4),
                       static_cast<QWidget *>(GroupBox2)})
        w->move(geo.value(w->objectName()).topLeft() + QPoint(0, grow));
    WordListBox->resize(geo.value(QStringLiteral("WordListBox")).size() + QSize(0, grow));
}

// Sees the events of the five text fields before the fields do. Returning true swallows the event,
// so for the saying and trim fields the KeyDown handler decides whether a key is typed at all.
// Focus changes are only noticed and then passed on.
bool TestEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (watched == SayingField)
            return SayingField_KeyDown(key->key());
        if (watched == LeftTrimField)
            return LeftTrimField_KeyDown(key->key(), key->text());
        if (watched == RightTrimField)
            return RightTrimField_KeyDown(key->key(), key->text());
        if (watched == Word1Field || watched == AltWordField)
            kd = true;
    } else if (event->type() == QEvent::FocusIn && watched == Word1Field &&
               static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason) {
        // After the field has taken the focus, so that the selection is not undone by the click.
        // A menu closing hands the focus back: the selection stays for the menu's command.
        QTimer::singleShot(0, Word1Field, [this] { Word1Field_GotFocus(); });
    } else if (event->type() == QEvent::FocusOut && watched == Word1Field) {
        // Runs at once, unlike the focus-in case: Event_CancelClose moves the focus away and
        // relies on the field's word being stored before it looks at changed.
        Word1Field_LostFocus();
    }
    return QMainWindow::eventFilter(watched, event);
}

// Gives back what was passed to setEditorTitle: "Unit 3[*]" becomes "Unit 3". windowTitle returns
// the raw text with the placeholder, whether or not the modified mark is showing.
QString TestEditor::editorTitle() const
{
    QString title = windowTitle();
    if (title.endsWith(kTitlePlaceholder))
        title.chop(kTitlePlaceholder.size());
    return title;
}

// Expects a title without the placeholder, such as editorTitle returns. Added twice, Qt would take
// the pair as a literal "[*]" and show no mark.
void TestEditor::setEditorTitle(const QString &title)
{
    setWindowTitle(title + kTitlePlaceholder);
}

// Sets the flag that closing and the Save menu read together with the mark the user sees. Setting
// Module1::changed alone would let the two drift apart.
void TestEditor::markChanged(bool on)
{
    Module1::changed = on;
    setWindowModified(on);
}

// ---- Opening and closing. ----

void TestEditor::Event_Open()
{
    using namespace Module1;
    TestEditorOpen = true;
    // The editor takes the main window's place: centred over it, placed while the main window
    // still has its place (the window manager would put the editor anywhere it likes).
    WindowPlace::inPlaceOf(this, WindowPlace::mainWindow());
    EditorMainWindow::hide();
    // Only a test that is really on disk is noted; for a new test, or one whose file has gone,
    // TemporaryTestFile stays empty.
    if (!TestFile.isEmpty() && QFileInfo(TestFile).isFile())
        TemporaryTestFile = TestFile;
    // No leave to close has been given yet; the save-changes question or Event_Close sets it.
    TestWindowClose = false;
    InitGrabber();
}

// Closing goes through here once: Event_CancelClose may refuse it, otherwise Event_Close cleans
// up. m_closed lets a further close event, arriving before the deferred deletion, pass without a
// second question or clean-up.
void TestEditor::closeEvent(QCloseEvent *event)
{
    if (m_closed) {
        event->accept();
        return;
    }
    if (Event_CancelClose()) {
        event->ignore();
        return;
    }
    m_closed = true;
    // Done before Event_Close, so code that runs during the clean-up no longer gets this editor
    // from shared(). The comparison leaves the pointer alone if it already stands for another
    // editor.
    if (g_shared == this)
        g_shared = nullptr; // the next use builds a fresh editor
    Event_Close();
    event->accept();
}

// True means the editor stays open. Without unsaved changes it returns false and nothing is asked.
bool TestEditor::Event_CancelClose()
{
    using namespace Module1;
    // A field being edited gives up the focus (and stores what it holds) first.
    WordListBox->setFocus();
    // A cleared QuitWindowClose refuses exactly one close: the flag is set again here, so the next
    // attempt goes on to the question.
    if (!QuitWindowClose) {
        QuitWindowClose = true;
        return true;
    }
    if (changed) {
        QPointer<TestEditor> self(this);
        SaveChangesDialog *sheet = SaveChangesDialog::shared();
        {
            // Closed a second time meanwhile, the editor would go with the words under its question.
            CloseQuestion asking(this);
            Fibers::execModal(sheet);
        }
        if (!self)
            return false;
        // The answer comes through this flag, not the dialog's result. Save and Don't Save set it
        // and Cancel clears it; a Save after which changed is still set clears it again, so an
        // unfinished save keeps the editor open.
        if (!TestWindowClose)
            return true;
        TestEditorOpen = false;
    }
    return false;
}

void TestEditor::Event_Close()
{
    using namespace Module1;
    // The capture stops before its file goes.
    if (Recording) {
        Timer1->stop();
        q->stop();
        Recording = false;
    }
    // Playing ends before the take is deleted, and the take goes before its folder: destroying the
    // QTemporaryDir removes the directory. temporaryFolder makes a folder on first use, so nothing
    // after the reset should ask for the take's path.
    MoviePlayer1->stop();
    deleteTemporaryTake();
    m_tempDir.reset();
    // While the program is quitting the main window stays hidden; otherwise it comes back in the
    // editor's place.
    if (!quitwindow)
        EditorMainWindow::show();
    // Also covers a close without a question, where the flag is still false from Event_Open.
    TestWindowClose = true;
    TestEditorOpen = false;
    // Only told to end here; the object itself is deleted in the destructor.
    if (Threadet)
        Threadet->Kill();
}

// ---- Menus. ----

void TestEditor::AddMenuHandlers()
{
    MenuBar1::shared()->installOn(this);
}

// True when the command was handled here. A name missing from the table gives a null handler and
// false; a listed handler may also return false, as _EditUndo_Action does when there is no take to
// undo.
bool TestEditor::MenuItemAction(const QString &name)
{
    using Handler = bool (TestEditor::*)();
    static const QHash<QString, Handler> handlers = {
        {QStringLiteral("SaveTestMenu"), &TestEditor::_SaveTestMenu_Action},
        {QStringLiteral("SaveTestAsMenu"), &TestEditor::_SaveTestAsMenu_Action},
        {QStringLiteral("ImportTextTestMenu"), &TestEditor::_ImportTextTestMenu_Action},
        {QStringLiteral("CloseWindowMenu"), &TestEditor::_CloseWindowMenu_Action},
        {QStringLiteral("EditorNewWord"), &TestEditor::_EditorNewWord_Action},
        {QStringLiteral("EditorRemoveWord"), &TestEditor::_EditorRemoveWord_Action},
        {QStringLiteral("EditorSayWord"), &TestEditor::_EditorSayWord_Action},
        {QStringLiteral("EditUndo"), &TestEditor::_EditUndo_Action},
    };
    const Handler handler = handlers.value(name, nullptr);
    return handler && (this->*handler)();
}

// Only turns items on, never off. While a take is being recorded it adds nothing, so no editor
// command is offered from here.
void TestEditor::Event_EnableMenuItems()
{
    if (Recording)
        return;
    MenuBar1 *bar = MenuBar1::shared();
    for (const char *item : {"SaveTestAsMenu", "ImportTextTestMenu", "CloseWindowMenu", "AboutQuorvelMenu"})
        bar->enable(QString::fromLatin1(item));
    // Save needs something to save; Save As, above, is offered with or without changes.
    if (Module1::changed)
        bar->enable(QStringLiteral("SaveTestMenu"));
    for (const char *item : {"EditWord", "EditorNewWord", "EditorRemoveWord", "EditorSayWord", "EditCut",
                             "EditCopy", "EditPaste", "EditClear"})
        bar->enable(QString::fromLatin1(item));
}

bool TestEditor::_SaveTestMenu_Action()
{
    // The true below says that the command was taken, not that the test was saved: a failed or
    // cancelled save shows in Module1::changed.
    SaveTestMethod();
    return true;
}

bool TestEditor::_SaveTestAsMenu_Action()
{
    SaveTestAsMethod();
    return true;
}

bool TestEditor::_ImportTextTestMenu_Action()
{
    // Goes through the button, because click() does nothing on a disabled one: the menu command is
    // then off whenever the button is.
    ImportButton->click();
    return true;
}

bool TestEditor::_CloseWindowMenu_Action()
{
    // Takes the same path as the window's close button, so the save-changes question may still
    // keep the editor open.
    close();
    return true;
}

bool TestEditor::_EditorNewWord_Action()
{
    NewWordButton->click();
    return true;
}

bool TestEditor::_EditorRemoveWord_Action()
{
    // Calls the method directly, so unlike New Word and Say this command does not depend on
    // whether its button is enabled.
    RemoveWordMethod();
    return true;
}

bool TestEditor::_EditorSayWord_Action()
{
    SayWordButton->click();
    return true;
}

bool TestEditor::_EditUndo_Action()
{
    // Undo belongs to the recording while a take is being edited; otherwise to the text fields.
    if (!MoviePlayer1->editingEnabled() || !MoviePlayer1->undo())
        return false;
    // Comes before UpdateRecInfo, so that the panel's figures are read after the undone edit has
    // been committed. TempMovie may be null, and then only the figures are refreshed.
    if (TempMovie)
        TempMovie->commit();
    UpdateRecInfo();
    return true;
}
