// The chooser's window, its buttons and the hand-back of the choice. The lists are built in
// chooserlists.cpp.
#include "selection/subgroup.h"
#include "shell/windowplace.h"
#include "shell/formfont.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <exception>

#include "mainwindow/formcontrols.h"
#include "mainwindow/mainwindow.h"
#include "platform/coopthread.h"
#include "selection/chooserlists.h"
#include "selection/newclass.h"
#include "selection/newpupil.h"
#include "shell/datafolders.h"
#include "shell/messagedialog.h"
#include "shell/module1.h"
#include "shell/resources.h"
#include "shell/textutils.h"
#include "speech/speechchannel.h"
#include "speech/speechqueue.h"

namespace
{
// Empties itself when the chooser is destroyed. Between done() and the deferred deletion it still
// points at a closed chooser, so shared() and exists() test m_finished as well.
QPointer<SubGroup> sharedChooser;

// The geometry is relative to the dialog's own top left corner. The text is decoded as UTF-8,
// which the ellipsis in "New Class…" needs; the name becomes the object name.
struct ControlSpec {
    const char *name;
    int left, top, width, height;
    const char *text;
};

// The form, in creation order.
const ControlSpec DescSpec{"desc", 16, 14, 465, 20, "Choose a Class"};
const ControlSpec ChooseIconSpec{"ChooseIcon", 16, 49, 32, 32, ""};
const ControlSpec SelectLabelOneSpec{"SelectLabelOne", 60, 57, 182, 16, ""};
const ControlSpec ClassListBoxSpec{"ClassListBox", 16, 93, 226, 229, ""};
const ControlSpec ChooseIconTwoSpec{"ChooseIconTwo", 258, 49, 32, 32, ""};
const ControlSpec SelectLabelTwoSpec{"SelectLabelTwo", 302, 57, 182, 16, ""};
const ControlSpec ClassListBoxTwoSpec{"ClassListBoxTwo", 258, 93, 226, 229, ""};
const ControlSpec NewClassButtonSpec{"NewClassButton", 16, 339, 105, 20, "New Class…"};
const ControlSpec CancelButtonSpec{"CancelButton", 312, 339, 80, 20, "Cancel"};
const ControlSpec OKButtonSpec{"OKButton", 404, 339, 80, 20, "OK"};

const QString MovedMessage = QStringLiteral("Ooops! A file was moved since I last looked. Please try again.");

// Picks the icons only: modes 1 and 4 get the school pictures, other values the unit and test
// pictures.
bool pupilModes()
{
    return Module1::Selector == 1 || Module1::Selector == 4;
}

// The folder a first-list row stands for: the root itself for "None".
QString folderOf(const QString &root, const QString &row)
{
    // With root "/d/Tests", the row "Unit 3" gives "/d/Tests/Unit 3". An empty row also gives the
    // root, as QDir::filePath() then adds nothing.
    if (ChooserLists::isNone(row))
        return root;
    return QDir(root).filePath(row);
}
} // namespace

// New-pupil command of the main window: the dialog of this folder answers it.
static void installNewPupilCommand()
{
    NewPupil::installCommand();
}
// Qt runs this while it constructs the application object, so nothing else has to call it; it must
// not rely on anything created after that.
Q_COREAPP_STARTUP_FUNCTION(installNewPupilCommand)

SubGroup *SubGroup::shared(QWidget *owner)
{
    // A closed chooser still waiting for its deletion counts as none. One that is open is returned
    // as it stands: owner is ignored and its lists are not rebuilt for a changed Selector.
    if (!sharedChooser || sharedChooser->m_finished) {
        sharedChooser = new SubGroup(owner);
        sharedChooser->setWindowModality(Qt::WindowModal);
        sharedChooser->show();
    }
    return sharedChooser;
}

bool SubGroup::exists()
{
    return sharedChooser && !sharedChooser->m_finished;
}

// The controls must exist before Event_Open(), whose init() fills the lists.
SubGroup::SubGroup(QWidget *owner) : QDialog(owner ? owner : MainWindow::shared())
{
    CreateControls();
    Event_Open();
}

void SubGroup::CreateControls()
{
    setObjectName(QStringLiteral("SubGroup"));
    setWindowTitle(QStringLiteral("Choose Class"));
    setFixedSize(FormWidth, FormHeight);

    FormFont::setFormFont(this);
    const QFont listFont = FormFont::font(FormFont::Face::System, 12);

    auto place = [this](QWidget *control, const ControlSpec &spec) {
        control->setObjectName(QString::fromLatin1(spec.name));
        control->setGeometry(spec.left, spec.top, spec.width, spec.height);
    };
    auto label = [&](const ControlSpec &spec) {
        auto *l = new FitLabel(QString::fromUtf8(spec.text), this);
        place(l, spec);
        // Otherwise QLabel would show text that looks like markup as rich text.
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    auto list = [&](const ControlSpec &spec) {
        auto *l = new QListWidget(this);
        place(l, spec);
        l->setSelectionMode(QAbstractItemView::SingleSelection);
        l->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        l->setFont(listFont);
        l->setUniformItemSizes(true); // keeps a thousand rows quick to lay out
        return l;
    };
    auto canvas = [&](const ControlSpec &spec) {
        auto *c = new CanvasControl(this);
        place(c, spec);
        // The pictures are decoration: they take no focus or clicks, and mouse events go through
        // to the dialog beneath.
        c->setEnabled(false);
        c->setAttribute(Qt::WA_TransparentForMouseEvents);
        return c;
    };
    auto button = [&](const ControlSpec &spec) {
        auto *b = new QPushButton(QString::fromUtf8(spec.text), this);
        place(b, spec);
        // Push buttons in a QDialog are auto-default, so Return would press whichever had the
        // focus. Switched off, Return is left to OK, the default button.
        b->setAutoDefault(false);
        return b;
    };

    desc = label(DescSpec);
    ChooseIcon = canvas(ChooseIconSpec);
    SelectLabelOne = label(SelectLabelOneSpec);
    SelectLabelOne->setFont(listFont);
    ClassListBox = list(ClassListBoxSpec);
    ChooseIconTwo = canvas(ChooseIconTwoSpec);
    SelectLabelTwo = label(SelectLabelTwoSpec);
    SelectLabelTwo->setFont(listFont);
    ClassListBoxTwo = list(ClassListBoxTwoSpec);
    NewClassButton = button(NewClassButtonSpec);
    // Hidden explicitly, so showing the dialog, also after mode 1 has hidden it, does not bring
    // the button back.
    NewClassButton->hide();
    CancelButton = button(CancelButtonSpec);
    OKButton = button(OKButtonSpec);
    OKButton->setDefault(true); // Return and Enter press it while it is enabled

    ChooseIcon->Paint = [this](QPainter &g) { ChooseIcon_Paint(g); };
    ChooseIconTwo->Paint = [this](QPainter &g) { ChooseIconTwo_Paint(g); };
    // Connected before Event_Open() runs init(), so a row selected from code there reaches the
    // handlers just as a click does.
    connect(ClassListBox, &QListWidget::itemSelectionChanged, this, &SubGroup::ClassListBox_Change);
    connect(ClassListBoxTwo, &QListWidget::itemSelectionChanged, this, &SubGroup::ClassListBoxTwo_Change);
    connect(ClassListBox, &QListWidget::itemDoubleClicked, this, [this] { ClassListBox_DoubleClick(); });
    connect(ClassListBoxTwo, &QListWidget::itemDoubleClicked, this, [this] { ClassListBoxTwo_DoubleClick(); });
    connect(OKButton, &QPushButton::clicked, this, &SubGroup::OKButton_Action);
    connect(CancelButton, &QPushButton::clicked, this, &SubGroup::CancelButton_Action);
    connect(NewClassButton, &QPushButton::clicked, this, &SubGroup::NewClassButton_Action);
}

void SubGroup::Event_Open()
{
    // The parent may be a control inside a window, so the position is taken from its top-level
    // window.
    WindowPlace::belowOwnerTop(this, parentWidget() ? parentWidget()->window() : WindowPlace::mainWindow(), 5);
    init();
}

int SubGroup::ShowModalWithin()
{
    if (m_finished)
        return result();
    // Stands when the chooser is destroyed without finishing, which therefore counts as Cancel.
    int answer = QDialog::Rejected;
    QPointer<SubGroup> self(this);
    connect(this, &QDialog::finished, this, [&answer](int r) { answer = r; });
    if (!isVisible()) {
        setWindowModality(Qt::WindowModal);
        show();
    }
    // Waits for m_finished and not for the window to disappear, since mode 1 hides the chooser
    // while it is still in use. The chooser may be gone afterwards, so only the local answer is
    // read.
    Fibers::waitUntil([&self] { return !self || self->m_finished; }, 20);
    return answer;
}

int SubGroup::exec()
{
    return ShowModalWithin();
}

// Every way of closing ends here, and a second call does nothing. The flag is set before
// QDialog::done() emits finished, so a slot that asks exists() or shared() already sees this
// chooser as closed. Deletion is deferred because the call usually comes from one of the chooser's
// own handlers, which still has to return.
void SubGroup::done(int result)
{
    if (m_finished)
        return;
    m_finished = true;
    QDialog::done(result);
    deleteLater();
}

// Escape arrives here. It goes through the Cancel handler so that the speech is stopped and mode
// 4's result emptied; that handler calls done(), not reject(), so there is no loop.
void SubGroup::reject()
{
    CancelButton_Action();
}

void SubGroup::closeEvent(QCloseEvent *event)
{
    // The window's close box is Cancel.
    if (!m_finished)
        CancelButton_Action();
    event->accept();
}

QString SubGroup::selectedText(const QListWidget *list)
{
    const QList<QListWidgetItem *> items = list->selectedItems();
    return items.isEmpty() ? QString() : items.first()->text();
}

void SubGroup::selectRow(QListWidget *list, int row)
{
    // Selecting from code runs the list's change handler, as a click does.
    list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

// Rebuilds the second list for the selected row, or for the empty text when nothing is selected,
// then selects its first row if the build left none selected.
void SubGroup::ClassListBox_Change()
{
    CLBCarbon(selectedText(ClassListBox));
    if (ClassListBoxTwo->count() > 0 && ClassListBoxTwo->selectedItems().isEmpty())
        selectRow(ClassListBoxTwo, 0);
}

void SubGroup::ClassListBoxTwo_Change()
{
    // While CLBCarbon() fills the list, its changes are ignored; otherwise a row would be selected
    // in a half-built list.
    if (listing)
        return;
    // Undoes a deselection, so a filled list keeps a choice for OK. Selecting row 0 calls this
    // handler again, which then finds a selection and stops.
    if (ClassListBoxTwo->count() > 0 && ClassListBoxTwo->selectedItems().isEmpty())
        selectRow(ClassListBoxTwo, 0);
}

void SubGroup::ClassListBox_DoubleClick()
{
    // Only in mode 4 is the first list the whole choice; the other modes also need a row of the
    // second.
    if (Module1::Selector == 4)
        CloseThisBox();
}

void SubGroup::ClassListBoxTwo_DoubleClick()
{
    CloseThisBox();
}

void SubGroup::OKButton_Action()
{
    CloseThisBox();
}

void SubGroup::CancelButton_Action()
{
    Module1::KillSpeechQueue();
    if (Module1::Selector == 4)
        Module1::ClassPupilFolSel.clear();
    done(QDialog::Rejected);
}

void SubGroup::ChooseIcon_Paint(QPainter &g)
{
    const QPixmap *picture = pupilModes() ? Resources::Schoolhouse() : Resources::unitpict();
    if (picture)
        g.drawPixmap(QRect(0, 0, 32, 32), *picture);
}

void SubGroup::ChooseIconTwo_Paint(QPainter &g)
{
    const QPixmap *picture = pupilModes() ? Resources::Pupilpic() : Resources::Testpic();
    if (picture)
        g.drawPixmap(QRect(0, 0, 32, 32), *picture);
}

void SubGroup::NewClassButton_Action()
{
    NewClass *dialog = NewClass::shared();
    Fibers::execModal(dialog);
    // TempPassword carries the typed name back; empty means that no class is to be made.
    const QString name = Module1::TempPassword;
    if (name.isEmpty())
        return;
    // The dialog has checked the whole name; a name that would leave the folder is never made.
    if (DataFolders::isSafeName(name))
        QDir(fse).mkdir(name); // a folder that cannot be made is simply missing from the list
    // Clearing a list with a selected row signals a change, which would rebuild the second list
    // for an empty row just before init() builds everything anew.
    ClassListBox->blockSignals(true);
    ClassListBox->clear();
    ClassListBox->blockSignals(false);
    init();
    // The new-pupil dialog hands its name back through the same variable, so the class name must
    // not linger there.
    Module1::TempPassword.clear();
}

void SubGroup::CloseThisBox()
{
    using namespace Module1;
    // Mode and both texts are copied first, so the steps below do not depend on the lists or on
    // Selector staying as they are. Here fse and TestFolSel mean this class's own fields, despite
    // the using directive.
    const int mode = Selector;
    const QString first = ChangeTextEncoding(selectedText(ClassListBox));
    const QString second = ChangeTextEncoding(selectedText(ClassListBoxTwo));
    // Nothing to hand back: an empty second list (or a name that would leave its folder) keeps
    // the chooser open for another choice or Cancel.
    if (!first.isEmpty() && !ChooserLists::isNone(first) && !DataFolders::isSafeName(first))
        return;
    // Mode 4 hands back a folder alone, so its second list is not checked.
    if (mode != 4 && !DataFolders::isSafeName(second))
        return;

    // The main window's calls can wait, and the chooser may be destroyed meanwhile; self is tested
    // before done() or show().
    QPointer<SubGroup> self(this);
    MainWindow *main = MainWindow::shared();
    bool moved = false;
    try {
        switch (mode) {
        case 1: {
            hide();
            KillSpeechQueue();
            main->UnloadMethod();
            // The end of the run came while her save waited: nobody is logged on now.
            if (EndingQuietly) {
                if (self)
                    done(QDialog::Rejected);
                break;
            }
            fse = NetActiveFol(true);
            if (ChooserLists::isNone(first) || first.isEmpty()) {
                PupilFolSel = fse;
                main->ClassLabel->clear();
            } else {
                PupilFolSel = QDir(fse).filePath(first);
                main->ClassLabel->setText(QFileInfo(PupilFolSel).fileName());
            }
            // With the root "/d/Pupils", class "3B" and row "p1" give "/d/Pupils/3B/p1" and the
            // label "3B"; "None" gives "/d/Pupils/p1" and an empty label.
            const QString pupil = QDir(PupilFolSel).filePath(second);
            // PupilFile changes only once the password is accepted. After a refusal the chooser
            // reappears with m_finished still false, so a caller in ShowModalWithin() goes on
            // waiting.
            if (main->PasswordCheck(pupil)) {
                PupilFile = pupil;
                KillSpeechQueue();
                main->LoadThePupil();
                if (self)
                    done(QDialog::Accepted);
            } else {
                main->ClassLabel->clear();
                if (self)
                    show();
            }
            break;
        }
        case 2: {
            KillSpeechQueue();
            fse = NetActiveFol(false);
            TestFolSel = ChooserLists::isNone(first) ? QString() : first;
            hide();
            TestFile = QDir(folderOf(fse, first)).filePath(second);
            main->ParseLoadTest();
            // Spoken only when a pupil is loaded, which the label's text shows, speech is wanted
            // and a channel exists.
            if (!main->LoadPupilLabel->text().isEmpty() && Talkative && sc) {
                sc->Say(DNumberWords
                            ? QStringLiteral("You may now start the drill")
                            : QStringLiteral("you may now select the number of words you want and start the drill"));
            }
            if (self)
                done(QDialog::Accepted);
            break;
        }
        case 3: {
            hide();
            ClassEdFix = true;
            fse = NetActiveFol(false);
            TestFolSel = ChooserLists::isNone(first) ? QString() : first;
            TempSelTest = QDir(folderOf(fse, first)).filePath(second);
            // Unset while no class editor is open. Calling an empty std::function throws
            // std::bad_function_call, which the catch below would report as a moved file.
            if (ClassEditorLinks::setTestLabels)
                ClassEditorLinks::setTestLabels(TestFolSel.isEmpty() ? QStringLiteral("None") : first,
                                                QFileInfo(TempSelTest).fileName());
            if (self)
                done(QDialog::Accepted);
            break;
        }
        case 4: {
            hide();
            fse = NetActiveFol(true);
            // "None" hands back the Pupils folder itself, so an empty value stays the sign of
            // Cancel.
            ClassPupilFolSel = folderOf(fse, first);
            if (self)
                done(QDialog::Accepted);
            break;
        }
        default:
            break;
        }
    } catch (const std::exception &) {
        // Only noted here, so the notice, which waits for an answer, is shown after the handler
        // has been left.
        moved = true;
    }
    if (moved) {
        // The failed OK is told modal over the chooser; it closes once the notice is answered.
        QApplication::beep();
        MessageDialog1 *box = MessageDialog1::toWaitOn(self ? static_cast<QWidget *>(self) : nullptr);
        box->StaticText1->setText(MovedMessage);
        box->showModal();
        // Tested again, because the chooser may have gone while the notice was up.
        if (self)
            done(QDialog::Rejected);
    }
}
