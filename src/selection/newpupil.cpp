/*
 * Asks for a new pupil's class, name and pronunciation, and hands the answer on without creating
 * any file. The constructor builds the controls and then fills the class list from the Pupils
 * folder, so the dialog is ready once shared() returns it. OK checks the name with NameChecks,
 * looks for a clash in the chosen folder, and leaves the name in Module1::TempPassword and the
 * rest in PupilCommands::newPupilChoice. Cancel, Escape and closing the window empty TempPassword
 * instead. All endings meet in done(), which acts once and schedules the deletion.
 */
#include "selection/newpupil.h"
#include "shell/windowplace.h"

#include <QApplication>
#include <algorithm>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include "mainwindow/mainwindow.h"
#include "shell/formfont.h"
#include "mainwindow/pupilcommands.h"
#include "platform/coopthread.h"
#include "selection/chooserlists.h"
#include "selection/newclass.h"
#include "selection/subgroup.h"
#include "shell/windowmodel.h"
#include "shell/datafolders.h"
#include "shell/module1.h"
#include "shell/textutils.h"
#include "speech/speechchannel.h"
#include "speech/speechqueue.h"

namespace
{
// Turns null by itself when the dialog is deleted. Between done() and that deletion it still
// points to the ended dialog, which is why m_closed is tested along with it.
QPointer<NewPupil> sharedDialog;

// Place, text and font size of one control, in coordinates of the form. CreateControls() reads the
// text only for labels and buttons; the list and the two fields leave it empty.
struct ControlSpec {
    const char *name;
    int left, top, width, height;
    const char *text;
    int pointSize; // 0: the system's default size
};

const ControlSpec StaticText2Spec{"StaticText2", 13, 5, 216, 22, "Class to Join:", 12};
const ControlSpec ClassListSpec{"NewPupilClassListBox", 13, 30, 285, 178, "", 12};
const ControlSpec StaticText3Spec{"StaticText3", 12, 218, 216, 22, "Pupil Name:", 12};
const ControlSpec NameEditFieldSpec{"NameEditField", 12, 242, 286, 22, "", 12};
const ControlSpec PushButton1Spec{"PushButton1", 173, 276, 125, 20, "Say My Name", 0};
const ControlSpec StaticText4Spec{"StaticText4", 12, 288, 112, 22, "Pronounce Name:", 12};
const ControlSpec PronounceFieldSpec{"PronounceField", 12, 312, 286, 22, "", 0};
const ControlSpec StaticText1Spec{"StaticText1", 12, 346, 286, 44,
                                  "If your name is not pronounced correctly, try entering it above spelled more as "
                                  "it sounds and test it with the Say My Name button.",
                                  11};
const ControlSpec CancelButtonSpec{"CancelButton", 147, 403, 69, 20, "Cancel", 12};
const ControlSpec OKButtonSpec{"OKButton", 229, 403, 69, 20, "OK", 12};

const QString PupilExtension = QStringLiteral(".qvp");
} // namespace

// The owner counts only when a new dialog is made; while one is open it is returned as it is.
// Without an owner, a visible chooser is taken, and failing that the main owner.
NewPupil *NewPupil::shared(QWidget *owner)
{
    if (!sharedDialog || sharedDialog->m_closed) {
        sharedDialog = new NewPupil;
        if (!owner && SubGroup::exists() && SubGroup::shared()->isVisible())
            owner = SubGroup::shared();
        // The constructor gives QDialog no parent, so the owner is set only here, after
        // Event_Open() has already placed the window.
        WindowModel::adopt(sharedDialog, WindowModel::Role::Question, owner ? owner : WindowModel::mainOwner());
    }
    return sharedDialog;
}

bool NewPupil::exists()
{
    return sharedDialog && !sharedDialog->m_closed;
}

void NewPupil::installCommand()
{
    // Fills a hook, so that PupilCommands can open this dialog without knowing its class.
    PupilCommands::showNewPupil = [] { NewPupil::showModal(); };
}

// Returns nothing: the caller learns the outcome from TempPassword, which Cancel leaves empty.
// newPupilChoice is written only on OK and may hold an older answer after Cancel, so test the name
// first.
void NewPupil::showModal()
{
    Fibers::execModal(shared());
}

NewPupil::NewPupil() : QDialog(nullptr)
{
    // The controls must exist before Event_Open() fills them. Their signals are connected by then
    // too, so selecting a row there already calls NewPupilClassListBox_Change().
    CreateControls();
    Event_Open();
}

void NewPupil::CreateControls()
{
    setObjectName(QStringLiteral("NewPupil"));
    setWindowTitle(QStringLiteral("New Pupil"));
    setFixedSize(FormWidth, FormHeight);
    setModal(true); // a movable modal dialog: application-modal
    FormFont::setFormFont(this);

    auto place = [&](QWidget *control, const ControlSpec &spec) {
        control->setObjectName(QString::fromLatin1(spec.name));
        control->setGeometry(spec.left, spec.top, spec.width, spec.height);
        // Size 0 leaves the control with the font it has, as for PushButton1 and PronounceField.
        if (spec.pointSize > 0)
            FormFont::setSize(control, spec.pointSize);
    };
    auto label = [&](const ControlSpec &spec) {
        auto *l = new FitLabel(QString::fromLatin1(spec.text), this);
        place(l, spec);
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    auto button = [&](const ControlSpec &spec) {
        auto *b = new QPushButton(QString::fromLatin1(spec.text), this);
        place(b, spec);
        // Keeps Return on OK, the one button made the default below, even when another button has
        // the focus.
        b->setAutoDefault(false);
        return b;
    };

    StaticText2 = label(StaticText2Spec);
    NewPupilClassListBox = new QListWidget(this);
    place(NewPupilClassListBox, ClassListSpec);
    NewPupilClassListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    NewPupilClassListBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    StaticText3 = label(StaticText3Spec);
    NameEditField = new QLineEdit(this);
    place(NameEditField, NameEditFieldSpec);
    // Limits characters, not bytes: 100 characters of three bytes each make 300 bytes of UTF-8, so
    // OKButton_Action() still has to check the length.
    NameEditField->setMaxLength(100);
    Module1::FilterUserEntry(NameEditField);
    PushButton1 = button(PushButton1Spec);
    StaticText4 = label(StaticText4Spec);
    PronounceField = new QLineEdit(this);
    place(PronounceField, PronounceFieldSpec);
    PronounceField->setMaxLength(32767); // no limit of its own
    StaticText1 = label(StaticText1Spec);
    StaticText1->setWordWrap(true);
    StaticText1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    CancelButton = button(CancelButtonSpec);
    OKButton = button(OKButtonSpec);
    OKButton->setDefault(true);

    connect(NewPupilClassListBox, &QListWidget::itemSelectionChanged, this, &NewPupil::NewPupilClassListBox_Change);
    connect(NameEditField, &QLineEdit::textChanged, this, &NewPupil::NameEditField_TextChange);
    connect(PushButton1, &QPushButton::clicked, this, &NewPupil::PushButton1_Action);
    connect(OKButton, &QPushButton::clicked, this, &NewPupil::OKButton_Action);
    connect(CancelButton, &QPushButton::clicked, this, &NewPupil::CancelButton_Action);
}

void NewPupil::Event_Open()
{
    using namespace Module1;
    // The height is worked out from the primary screen: at y 0 and 1080 high, the top edge lies at
    // (1080 - 315) / 2 = 382.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Across, over the main window. The top edge is the form's.
    WindowPlace::atTop(this, screen.y() + (screen.height() - 315) / 2, WindowPlace::mainWindow());
    OKButton->setEnabled(false);
    // Shared with the chooser, whose init() sets the same variable. OKButton_Action() joins the
    // selected class name to it.
    fse = NetActiveFol(true);

    auto *none = new QListWidgetItem(QStringLiteral("None"));
    QFont italic = NewPupilClassListBox->font();
    italic.setItalic(true);
    none->setFont(italic);
    NewPupilClassListBox->addItem(none);
    // The last part of the path names the current class: a path ending in "/Red" gives "Red". If
    // it is the Pupils folder itself, "None" is selected; otherwise the loop below looks for the
    // class.
    const QString current = QFileInfo(PupilFolSel).fileName();
    if (current.compare(DataFolders::kPupils, Qt::CaseInsensitive) == 0)
        NewPupilClassListBox->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);

    // The folder's own order, unsorted, as the classes lie in it.
    const QFileInfoList entries = QDir(fse).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        if (!entry.isDir() || name.startsWith(u'.'))
            continue;
        NewPupilClassListBox->addItem(name);
        // The row just added is the last one, hence count() - 1. If the current class is not
        // found, no row is selected, which OK treats as "None".
        if (name.compare(current, Qt::CaseInsensitive) == 0)
            NewPupilClassListBox->setCurrentRow(NewPupilClassListBox->count() - 1,
                                                QItemSelectionModel::ClearAndSelect);
    }

    // The name field has the keyboard from the start, whether a class row was chosen or not.
    NameEditField->setFocus();

    if (Talkative) {
        // Drops speech still waiting, so that the prompt is not held up behind it. sc can be null,
        // and then the dialog opens silently.
        KillSpeechQueue();
        if (sc)
            sc->Say(QStringLiteral("please choose a class to join and type your name."));
    }
}

void NewPupil::NewPupilClassListBox_Change()
{
    // A click on a class would leave the keyboard in the list; this lets the user go on typing the
    // name.
    NameEditField->setFocus();
}

bool NewPupil::NameEditField_KeyDown(const QString &key)
{
    return Module1::ValidateUserEntry(key);
}

void NewPupil::NameEditField_TextChange()
{
    // The quick test only, run on each change of the text; the rules on characters, length in
    // bytes and names already taken wait for OK.
    OKButton->setEnabled(NameChecks::longEnough(NameEditField->text()));
}

void NewPupil::PushButton1_Action()
{
    // The pronunciation wins when there is one: the name "Siobhan" with "Shivawn" below it is
    // spoken as "Hello Shivawn". With that field empty, the name itself is spoken.
    const QString said = PronounceField->text().isEmpty() ? NameEditField->text() : PronounceField->text();
    if (Module1::sc)
        Module1::sc->Say(QStringLiteral("Hello ") + said);
}

void NewPupil::OKButton_Action()
{
    using namespace Module1;
    // This method is public, so a direct call could arrive while the name is still too short.
    if (!OKButton->isEnabled())
        return;
    KillSpeechQueue();
    const QString name = NameEditField->text();
    // Passing the extension makes this a check for a file: the name plus ".qvp" must fit the
    // smaller limit, MaxFileNameBytes.
    const QString problem = NameChecks::problem(name, PupilExtension);
    if (!problem.isEmpty()) {
        NameChecks::refuse(problem, this);
        return;
    }

    // No class selected counts as the "None" row.
    const QList<QListWidgetItem *> selected = NewPupilClassListBox->selectedItems();
    const QString row = selected.isEmpty() ? QStringLiteral("None") : selected.first()->text();
    QString folder;
    QString classText;
    // For "None" the pupil goes straight into the Pupils folder and classText stays empty, which
    // marks a pupil without a class.
    if (ChooserLists::isNone(row)) {
        folder = NetActiveFol(true);
    } else {
        folder = QDir(fse).filePath(row);
        const QString folderName = QFileInfo(folder).fileName();
        if (folderName.compare(DataFolders::kPupils, Qt::CaseInsensitive) != 0)
            classText = folderName;
    }

    // Guards the members used after the loop: while a refusal is on the screen the dialog may be
    // deleted, and self is then null.
    QPointer<NewPupil> self(this);
    bool taken = false;
    // Only the chosen folder is searched, so the same name may exist in another class. For "Ann",
    // both an item "ann" and a file "ANN.QVP" count as taken.
    const QStringList items =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &item : items) {
        if (item.compare(name, Qt::CaseInsensitive) == 0 || item.compare(name + PupilExtension, Qt::CaseInsensitive) == 0) {
            NameChecks::refuse(QStringLiteral("That name is already taken. Please choose a different name."), this);
            taken = true;
        }
    }
    if (taken || !self)
        return;

    // Both results are stored before done() ends the dialog, so they are complete when the caller
    // goes on. The order is folder, class text, pronunciation; the last is passed on as typed and
    // may be empty.
    PupilCommands::newPupilChoice = {folder, classText, PronounceField->text()};
    TempPassword = name;
    done(QDialog::Accepted);
}

void NewPupil::CancelButton_Action()
{
    Module1::TempPassword.clear();
    done(QDialog::Rejected);
}

// Escape arrives here through QDialog. The base version would end the dialog without emptying
// TempPassword.
void NewPupil::reject()
{
    CancelButton_Action();
}

void NewPupil::done(int result)
{
    if (m_closed)
        return;
    // Set first, so that code run by the signals of QDialog::done() gets a new dialog from
    // shared() and cannot end this one twice.
    m_closed = true;
    QDialog::done(result);
    deleteLater();
}

// The test protects an accepted name: a close event arriving after OK would otherwise run Cancel
// and empty TempPassword.
void NewPupil::closeEvent(QCloseEvent *event)
{
    // Closing the window any way is Cancel.
    if (!m_closed)
        CancelButton_Action();
    event->accept();
}
