// The class editor's form, opening, menus, roster arrays, reading the class and saving it.
#include "classeditor/pupilgroupswindow.h"
#include "shell/windowplace.h"
#include "shell/formfont.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QVBoxLayout>
#include <optional>
#include <type_traits>
#include <utility>

#include "classeditor/pupilprogress.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/pupilfile.h"
#include "platform/cipher.h"
#include "platform/textfile.h"
#include "selection/subgroup.h"
#include "shell/datafolders.h"
#include "shell/messagedialog.h"
#include "shell/module1.h"
#include "shell/waitguard.h"
#include "shell/textutils.h"
#include "speech/speechchannel.h"
#include "speech/speechqueue.h"

namespace
{
QPointer<PupilGroupsWindow> g_shared;

enum class Anchor {
    Top,     // keeps its place
    Bottom,  // keeps its distance from the bottom edge
    Stretch, // keeps its top and its bottom margin
};

enum class Kind { Label, Field, Button, Group, Pop, List };

struct FormRow {
    const char *name;
    Kind kind;
    int left, top, width, height;
    const char *text;
    Anchor anchor;
    int pointSize; // 0: the default size
};

// The form, in creation order (a group box comes before the controls it holds, so they lie
// above it).
const FormRow Rows[] = {
    {"StaticText6", Kind::Label, 260, 15, 142, 20, "Password:", Anchor::Top, 0},
    {"PasswordEditField", Kind::Field, 260, 40, 158, 22, "", Anchor::Top, 0},
    {"SetButton", Kind::Button, 432, 41, 80, 20, "Set", Anchor::Top, 0},
    {"StaticText4", Kind::Label, 259, 68, 238, 16, "", Anchor::Top, 11},
    {"StaticText5", Kind::Label, 260, 105, 142, 20, "Name Pronunciation:", Anchor::Top, 0},
    {"SayField", Kind::Field, 260, 130, 158, 22, "", Anchor::Top, 0},
    {"SetButton1", Kind::Button, 431, 130, 80, 20, "Say", Anchor::Top, 0},
    {"GroupBox2", Kind::Group, 249, 178, 263, 102, "Test:", Anchor::Bottom, 0},
    {"SelectTestButton", Kind::Button, 321, 201, 113, 20, "Choose Test…", Anchor::Bottom, 0},
    {"StaticText1", Kind::Label, 264, 227, 45, 22, "Unit:", Anchor::Bottom, 0},
    {"CategoryLabel", Kind::Label, 301, 227, 196, 22, "None", Anchor::Bottom, 12},
    {"StaticText3", Kind::Label, 264, 251, 45, 22, "Test:", Anchor::Bottom, 0},
    {"TestLabel", Kind::Label, 301, 251, 196, 22, "None", Anchor::Bottom, 12},
    {"StaticText2", Kind::Label, 260, 304, 174, 20, "Number of words for drill:", Anchor::Bottom, 0},
    {"NumberWordsPop", Kind::Pop, 440, 304, 57, 22, "", Anchor::Bottom, 0},
    {"GroupBox1", Kind::Group, 248, 338, 263, 122, "Clear:", Anchor::Bottom, 0},
    {"LastTestButton", Kind::Button, 256, 363, 120, 20, "Last Drill", Anchor::Bottom, 0},
    {"HistoryButton", Kind::Button, 382, 363, 120, 20, "Drill Log", Anchor::Bottom, 0},
    {"MasteryStatusButton", Kind::Button, 256, 394, 120, 20, "Mastery Status", Anchor::Bottom, 0},
    {"TroubleWordsButton", Kind::Button, 382, 394, 120, 20, "Troublers", Anchor::Bottom, 0},
    {"HangScoreButton", Kind::Button, 304, 425, 150, 20, "Hangman Scores", Anchor::Bottom, 0},
    {"PupilListBox", Kind::List, 13, 15, 215, 444, "", Anchor::Stretch, 12},
    {"NewPupilButton", Kind::Button, 13, 475, 105, 20, "New Pupil…", Anchor::Bottom, 0},
    {"CancelButton", Kind::Button, 338, 475, 80, 20, "Cancel", Anchor::Bottom, 0},
    {"OKButton", Kind::Button, 431, 475, 80, 20, "Save", Anchor::Bottom, 0},
};

const QStringList WordCounts = {"10", "15", "20", "25", "30", "40", "50"};

QString quoted(const QString &text)
{
    return u'"' + text + u'"';
}

// One pupil file of a Save: what the editor read, and what it holds now.
struct SaveJob {
    int row;
    QString file;
    ClassRoster::ClassPupilEntry asRead;
    ClassRoster::ClassPupilEntry held;
};

struct JobResult {
    ClassRoster::ClassPupilEntry merged;
    QString error;
    bool saved = false;
    bool notPupilFile = false;
};

// The file as it is now (a pupil may have drilled on another computer meanwhile) with the
// teacher's changes. A file removed meanwhile is made again from what is held here; one that is
// there but cannot be read now is left as it is.
JobResult writeJob(const SaveJob &job)
{
    JobResult result;
    // The read, the merge and the write are one step for every program saving this pupil.
    PupilFileFormat::SaveLock lock(job.file);
    if (lock.held())
        PupilFileFormat::removeLeftoverTemporaries(job.file);
    const bool missing = !QFileInfo::exists(job.file) && !QFileInfo(job.file).isSymLink();
    ClassRoster::ClassPupilEntry now;
    if (missing || ClassRoster::readEntry(job.file, now, &result.notPupilFile)) {
        result.merged = ClassRoster::withChanges(job.asRead, missing ? job.asRead : now, job.held);
        result.saved = TextFile::writeLines(job.file, ClassRoster::linesOf(result.merged), QStringLiteral("\r"),
                                            &result.error);
    }
    return result;
}

// The files of the Save under way not yet written (the one waiting for its lock first).
QList<SaveJob> g_jobsLeft;

} // namespace

void PupilGroupsWindow::writeSaveUnderWay()
{
    const QList<SaveJob> jobs = std::exchange(g_jobsLeft, {});
    for (const SaveJob &job : jobs)
        writeJob(job);
}

// ---- Shared instance ----

PupilGroupsWindow *PupilGroupsWindow::shared()
{
    if (!g_shared || g_shared->m_closed) {
        g_shared = new PupilGroupsWindow;
        g_shared->Event_Open();
    }
    return g_shared;
}

bool PupilGroupsWindow::exists()
{
    return g_shared && !g_shared->m_closed;
}

int PupilGroupsWindow::topEdgeFor(int screenHeight)
{
    return screenHeight == 480 ? 46 : (screenHeight - 430) / 2;
}

PupilGroupsWindow::PupilGroupsWindow() : QDialog(nullptr)
{
    setAttribute(Qt::WA_DeleteOnClose);
    ReDimMethod(0);
    CreateControls();
    AddMenuHandlers();
    // The unit-and-test chooser writes the labels of the open class editor.
    ClassEditorLinks::setTestLabels = [this](const QString &category, const QString &test) {
        // A unit folder named "Tests" counts as the Tests folder itself.
        const bool root = category.compare(QStringLiteral("Tests"), Qt::CaseInsensitive) == 0;
        CategoryLabel->setText(root ? QStringLiteral("None") : category);
        TestLabel->setText(test);
    };
}

PupilGroupsWindow::~PupilGroupsWindow()
{
    // A window closed earlier may go after a new one has opened: the link is the new one's.
    if (g_shared == this || g_shared.isNull()) {
        ClassEditorLinks::setTestLabels = nullptr;
        g_shared = nullptr;
    }
    // Handlers must not run on controls that are being torn down.
    for (QObject *child : Form->children())
        child->disconnect(this);
}

void PupilGroupsWindow::CreateControls()
{
    setObjectName(QStringLiteral("PupilGroupsWindow"));
    setWindowTitle(QStringLiteral("Class Editor"));
    // Movable modal: a title bar and a minimize button, no close box and no zoom.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint);
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    FormFont::setFormFont(this);
    Form = new QWidget(this);
    Form->setObjectName(QStringLiteral("Form"));
    Form->setFixedWidth(FormWidth);
    Form->setMinimumHeight(FormHeight);
    Form->setMaximumHeight(MaxFormHeight);
    Form->installEventFilter(this);
    layout->addWidget(Form);

    for (const FormRow &row : Rows) {
        const QString text = QString::fromUtf8(row.text);
        QWidget *control = nullptr;
        switch (row.kind) {
        case Kind::Label: {
            auto *label = new FitLabel(text, Form);
            label->setTextFormat(Qt::PlainText);
            control = label;
            break;
        }
        case Kind::Field:
            control = new QLineEdit(Form);
            break;
        case Kind::Button: {
            auto *button = new QPushButton(text, Form);
            button->setAutoDefault(false);
            control = button;
            break;
        }
        case Kind::Group:
            control = new QGroupBox(text, Form);
            break;
        case Kind::Pop: {
            auto *pop = new QComboBox(Form);
            pop->addItems(WordCounts);
            control = pop;
            break;
        }
        case Kind::List: {
            auto *list = new QListWidget(Form);
            list->setSelectionMode(QAbstractItemView::ExtendedSelection);
            list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            control = list;
            break;
        }
        }
        control->setObjectName(QString::fromLatin1(row.name));
        control->setGeometry(row.left, row.top, row.width, row.height);
        if (row.pointSize > 0)
            FormFont::setSize(control, row.pointSize);
    }

    auto find = [this](auto *&member, const char *name) {
        member = Form->findChild<std::remove_reference_t<decltype(*member)> *>(QString::fromLatin1(name));
        Q_ASSERT(member);
    };
    find(StaticText6, "StaticText6");
    find(PasswordEditField, "PasswordEditField");
    find(SetButton, "SetButton");
    find(StaticText4, "StaticText4");
    find(StaticText5, "StaticText5");
    find(SayField, "SayField");
    find(SetButton1, "SetButton1");
    find(GroupBox2, "GroupBox2");
    find(SelectTestButton, "SelectTestButton");
    find(StaticText1, "StaticText1");
    find(CategoryLabel, "CategoryLabel");
    find(StaticText3, "StaticText3");
    find(TestLabel, "TestLabel");
    find(StaticText2, "StaticText2");
    find(NumberWordsPop, "NumberWordsPop");
    find(GroupBox1, "GroupBox1");
    find(LastTestButton, "LastTestButton");
    find(HistoryButton, "HistoryButton");
    find(MasteryStatusButton, "MasteryStatusButton");
    find(TroubleWordsButton, "TroubleWordsButton");
    find(HangScoreButton, "HangScoreButton");
    find(PupilListBox, "PupilListBox");
    find(NewPupilButton, "NewPupilButton");
    find(CancelButton, "CancelButton");
    find(OKButton, "OKButton");

    PasswordEditField->setMaxLength(15);
    Module1::FilterUserEntry(PasswordEditField);
    PasswordEditField->installEventFilter(this); // its focus
    SetButton->setEnabled(false);
    StaticText4->setText(quoted(Cipher::defaultPassword()) +
                         QStringLiteral(" prompts user for new password"));
    FormFont::fitLabels(Form);
    StaticText2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    OKButton->setDefault(true);

    connect(SelectTestButton, &QPushButton::clicked, this, &PupilGroupsWindow::SelectTestButton_Action);
    connect(PupilListBox, &QListWidget::itemSelectionChanged, this, &PupilGroupsWindow::PupilListBox_Change);
    connect(OKButton, &QPushButton::clicked, this, &PupilGroupsWindow::OKButton_Action);
    connect(NumberWordsPop, &QComboBox::currentIndexChanged, this, &PupilGroupsWindow::NumberWordsPop_Change);
    connect(CancelButton, &QPushButton::clicked, this, &PupilGroupsWindow::CancelButton_Action);
    connect(HistoryButton, &QPushButton::clicked, this, &PupilGroupsWindow::HistoryButton_Action);
    connect(MasteryStatusButton, &QPushButton::clicked, this, &PupilGroupsWindow::MasteryStatusButton_Action);
    connect(LastTestButton, &QPushButton::clicked, this, &PupilGroupsWindow::LastTestButton_Action);
    connect(TroubleWordsButton, &QPushButton::clicked, this, &PupilGroupsWindow::TroubleWordsButton_Action);
    connect(HangScoreButton, &QPushButton::clicked, this, &PupilGroupsWindow::HangScoreButton_Action);
    connect(NewPupilButton, &QPushButton::clicked, this, &PupilGroupsWindow::NewPupilButton_Action);
    connect(SayField, &QLineEdit::textChanged, this, &PupilGroupsWindow::SayField_TextChange);
    connect(SetButton1, &QPushButton::clicked, this, &PupilGroupsWindow::SetButton1_Action);
    connect(SetButton, &QPushButton::clicked, this, &PupilGroupsWindow::SetButton_Action);
    connect(PasswordEditField, &QLineEdit::textChanged, this,
            &PupilGroupsWindow::PasswordEditField_TextChange);

    resize(FormWidth, FormHeight);
}

void PupilGroupsWindow::placeForHeight(int formHeight)
{
    const int grow = formHeight - FormHeight;
    for (const FormRow &row : Rows) {
        auto *control = Form->findChild<QWidget *>(QString::fromLatin1(row.name), Qt::FindDirectChildrenOnly);
        if (!control)
            continue;
        switch (row.anchor) {
        case Anchor::Top:
            break;
        case Anchor::Bottom:
            control->move(row.left, row.top + grow);
            break;
        case Anchor::Stretch:
            control->resize(row.width, row.height + grow);
            break;
        }
    }
}

bool PupilGroupsWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Form && event->type() == QEvent::Resize)
        placeForHeight(Form->height());
    else if (watched == PasswordEditField && event->type() == QEvent::FocusIn)
        PasswordEditField_GotFocus();
    return QDialog::eventFilter(watched, event);
}

// ---- Opening and closing ----

void PupilGroupsWindow::Event_Open()
{
    using namespace Module1;
    KillSpeechQueue();
    {
        // The pupil's save may wait for another computer: this window stays until it is done.
        WaitGuard opening;
        opening.keepOpen(this);
        MainWindow::shared()->SaveThePupil();
    }
    if (sc)
        sc->Stop();
    if (QScreen *screen = QGuiApplication::primaryScreen())
        WindowPlace::atTop(this, topEdgeFor(screen->geometry().height()), WindowPlace::mainWindow());
    const QString name = QFileInfo(ClassPupilFolSel).fileName();
    if (name.compare(QStringLiteral("Pupils"), Qt::CaseInsensitive) != 0)
        setWindowTitle(QStringLiteral("Class Editor:  ") + name);
    ReloadListBox();
    NumberWordsPop->setCurrentIndex(0);
    // The list takes the focus first: focus in the password field would switch "Set" on.
    PupilListBox->setFocus();
}

void PupilGroupsWindow::CancelButton_Action()
{
    done(QDialog::Rejected);
}

void PupilGroupsWindow::reject()
{
    CancelButton_Action();
}

void PupilGroupsWindow::done(int result)
{
    // A Save under way ends on its own: part of the class is written already, and stopping it
    // would leave some pupils changed and others not, with nothing to tell which.
    if (m_closed || m_saving)
        return;
    m_closed = true;
    QDialog::done(result);
    close();
}

void PupilGroupsWindow::closeEvent(QCloseEvent *event)
{
    // There is no close box: any other way of closing the window is Cancel.
    if (m_saving) {
        event->ignore();
        return;
    }
    if (!m_closed) {
        m_closed = true;
        QDialog::done(QDialog::Rejected);
    }
    event->accept();
}

// ---- Menus ----

void PupilGroupsWindow::AddMenuHandlers()
{
    QMenuBar *bar = MenuBar1::shared()->installOn(this);
    if (auto *box = qobject_cast<QBoxLayout *>(layout()))
        box->setMenuBar(bar);
}

void PupilGroupsWindow::Event_EnableMenuItems()
{
    if (!m_saving)
        MenuBar1::shared()->enable(QStringLiteral("NewPupilMenu"));
}

bool PupilGroupsWindow::MenuItemAction(const QString &name)
{
    if (name == QLatin1String("NewPupilMenu"))
        return _NewPupilMenu_Action();
    return false;
}

bool PupilGroupsWindow::_NewPupilMenu_Action()
{
    NewPupilMethod();
    return true;
}

// ---- The roster ----

void PupilGroupsWindow::ReDimMethod(int n)
{
    for (QStringList *list : {&f, &ClassMastery, &ClassMasteryProg, &ClassQuota, &ClassPassword,
                              &ClassHangScore, &ClassTestFI, &ClassTestName, &ClassUnitName, &CTEntireLine,
                              &ClassHistoryLine, &ClassLastTest, &ClassLTPercent, &ClassPronounce})
        redim(*list, n);
    redim(ClassNumWrdsInd, n);
    redim(ClassChanges, n);
    redim(ClassAsRead, n);
}

ClassRoster::ClassPupilEntry PupilGroupsWindow::entry(int i) const
{
    ClassRoster::ClassPupilEntry e;
    e.f = f.at(i);
    e.ClassMastery = ClassMastery.at(i);
    e.ClassMasteryProg = ClassMasteryProg.at(i);
    e.ClassQuota = ClassQuota.at(i);
    e.ClassPassword = ClassPassword.at(i);
    e.ClassNumWrdsInd = ClassNumWrdsInd.at(i);
    e.ClassTestFI = ClassTestFI.at(i);
    e.ClassTestName = ClassTestName.at(i);
    e.CTEntireLine = CTEntireLine.at(i);
    e.ClassHistoryLine = ClassHistoryLine.at(i);
    e.ClassLastTest = ClassLastTest.at(i);
    e.ClassLTPercent = ClassLTPercent.at(i);
    e.ClassUnitName = ClassUnitName.at(i);
    e.ClassHangScore = ClassHangScore.at(i);
    e.ClassPronounce = ClassPronounce.at(i);
    e.changes = ClassChanges.at(i);
    return e;
}

void PupilGroupsWindow::setEntry(int i, const ClassRoster::ClassPupilEntry &e)
{
    f[i] = e.f;
    ClassMastery[i] = e.ClassMastery;
    ClassMasteryProg[i] = e.ClassMasteryProg;
    ClassQuota[i] = e.ClassQuota;
    ClassPassword[i] = e.ClassPassword;
    ClassNumWrdsInd[i] = e.ClassNumWrdsInd;
    ClassTestFI[i] = e.ClassTestFI;
    ClassTestName[i] = e.ClassTestName;
    CTEntireLine[i] = e.CTEntireLine;
    ClassHistoryLine[i] = e.ClassHistoryLine;
    ClassLastTest[i] = e.ClassLastTest;
    ClassLTPercent[i] = e.ClassLTPercent;
    ClassUnitName[i] = e.ClassUnitName;
    ClassHangScore[i] = e.ClassHangScore;
    ClassPronounce[i] = e.ClassPronounce;
    ClassChanges[i] = e.changes;
}

void PupilGroupsWindow::ReloadListBox()
{
    int n = rosterBound();
    // The test references are read as the main window reads them, against the Tests folder.
    const QString testsFolder = Module1::NetActiveFol(false);
    for (const QString &file : ClassRoster::pupilFilesOf(Module1::ClassPupilFolSel)) {
        ClassRoster::ClassPupilEntry e;
        // A file that cannot be read gets no row: nothing could ever be saved over it. One that is
        // no pupil file is named when the class is saved.
        bool notPupilFile = false;
        if (!ClassRoster::readEntry(file, e, &notPupilFile, testsFolder)) {
            if (notPupilFile)
                m_notPupilFiles << QFileInfo(file).fileName();
            continue;
        }
        ++n;
        ReDimMethod(n);
        setEntry(n, e);
        ClassAsRead[n] = e;
        PupilListBox->addItem(QFileInfo(file).fileName());
    }
}

// ---- Save ----

// Worded as the main window words a pupil file it could not save, or with the cause when it
// is not a locked folder or file.
QString PupilGroupsWindow::saveFailureMessage(const QStringList &names, const QString &cause)
{
    // The box holds a few names; a whole class that failed (a locked folder) is counted instead.
    constexpr int kNamed = 3;
    QStringList shown;
    for (const QString &name : names.mid(0, kNamed))
        shown << quoted(name);
    QString files =
        (names.size() == 1 ? QStringLiteral("Sorry. The file ") : QStringLiteral("Sorry. The files ")) +
        shown.join(QStringLiteral(", "));
    if (names.size() > kNamed)
        files += QStringLiteral(" and %1 more").arg(names.size() - kNamed);
    if (!cause.isEmpty())
        return files + QStringLiteral(" couldn't be saved: ") + cause;
    const QString folder = quoted(QFileInfo(Module1::ClassPupilFolSel).fileName());
    if (Module1::NetworkActive)
        return files +
               QStringLiteral(
                   " couldn't be saved. Make sure Access Privileges are set correctly for the folder ") +
               folder + u'.';
    return files + QStringLiteral(" couldn't be saved. Make sure the folder ") + folder +
           QStringLiteral(" is not locked.");
}

void PupilGroupsWindow::OKButton_Action()
{
    if (m_saving || m_closed)
        return;
    m_saving = true;
    QPointer<PupilGroupsWindow> self(this);
    // The sheet goes up first: it keeps the editor from being used while a save waits for a lock,
    // the main window's pupil first.
    QPointer<PupilProgress> sheet = PupilProgress::shared(this);
    sheet->setWorking(true);
    std::optional<WaitGuard> busy;
    const auto settle = [&self, &sheet, &busy] {
        busy.reset();
        if (sheet)
            sheet->finish();
        if (self)
            self->m_saving = false;
    };
    // What the save writes is settled now; the roster rows are not read again while it waits.
    QList<SaveJob> jobs;
    const int rows = PupilListBox->count();
    for (int i = 1; i <= rows && i <= rosterBound(); ++i) {
        if (!f.at(i).isEmpty())
            jobs << SaveJob{i, f.at(i), ClassAsRead.at(i), entry(i)};
    }
    g_jobsLeft = jobs;
    const auto allWritten = qScopeGuard([] { g_jobsLeft.clear(); });
    // The main window must hold no copy of a pupil that it could later write over this class.
    MainWindow::shared()->UnloadMethod();
    if (!self) {
        settle();
        return;
    }
    busy.emplace(QStringLiteral("Saving the pupil files of ") + quoted(QFileInfo(Module1::ClassPupilFolSel).fileName()) +
                 QStringLiteral("…"));
    busy->keepOpen(this);
    busy->keepOpen(sheet);

    if (sheet)
        sheet->ProgressBar1->setMaximum(rows);
    // The files that failed, by cause; an empty cause is a locked folder or file.
    QStringList causes;
    QHash<QString, QStringList> failed;
    QStringList leftAlone = m_notPupilFiles;
    // Where the test references written are read, for what the window shows after the save.
    const QString testsFolder = Module1::NetActiveFol(false);
    for (const SaveJob &job : std::as_const(jobs)) {
        const QString &file = job.file;
        const QFileInfo info(file);
        JobResult result;
        {
            WaitGuard lockWait(QStringLiteral("Waiting for another computer to finish saving ") +
                                   info.completeBaseName() + QStringLiteral("…"),
                               WaitGuard::Work::PupilFile);
            result = writeJob(job);
        }
        if (!g_jobsLeft.isEmpty())
            g_jobsLeft.removeFirst();
        const ClassRoster::ClassPupilEntry &merged = result.merged;
        const QString &error = result.error;
        const bool saved = result.saved;
        const bool notPupilFile = result.notPupilFile;
        if (notPupilFile) {
            // Replaced since it was read by something else: left as it is now.
            if (!leftAlone.contains(info.fileName()))
                leftAlone << info.fileName();
        } else if (saved) {
            // What was written is this pupil's file now: a Save again after another pupil's file
            // failed applies nothing twice, and keeps what was done on another computer meanwhile.
            ClassRoster::ClassPupilEntry written =
                ClassRoster::entryFromLines(ClassRoster::linesOf(merged), testsFolder);
            written.f = file;
            if (self && job.row <= self->rosterBound() && self->f.at(job.row) == file) {
                self->ClassAsRead[job.row] = written;
                self->setEntry(job.row, written);
            }
        } else {
            const QString cause = ClassRoster::saveFailureCause(file, error);
            if (!failed.contains(cause))
                causes << cause;
            failed[cause] << info.fileName();
        }
        if (sheet) {
            sheet->ProgressBar1->setValue(job.row);
            sheet->ProgressBar1->repaint();
        }
    }
    settle();
    if (!self)
        return;

    QStringList parts;
    for (const QString &cause : std::as_const(causes))
        parts << saveFailureMessage(failed.value(cause), cause);
    if (!leftAlone.isEmpty())
        parts << ClassRoster::leftAloneMessage(leftAlone);
    if (!parts.isEmpty()) {
        QApplication::beep();
        MessageDialog1 *box = MessageDialog1::toWaitOn(this);
        box->StaticText1->setText(parts.join(u'\n'));
        box->showModal();
        // The window stays open after a failure with every change, so nothing the teacher did is
        // lost; a file only left alone is nothing to try again.
        if (!causes.isEmpty() || !self)
            return;
    }
    done(QDialog::Accepted);
}
