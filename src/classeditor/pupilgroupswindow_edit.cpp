// The class editor's selection display, the four settings it changes for every selected
// pupil, and the Clear buttons. Changes stay in the roster arrays until Save.
#include "classeditor/pupilgroupswindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "mainwindow/pupilfile.h"
#include "selection/subgroup.h"
#include "shell/messagedialog.h"
#include "shell/module1.h"
#include "shell/textutils.h"
#include "speech/speechchannel.h"

namespace
{
const QString Multiple = QStringLiteral("Multiple");
const QString NoneText = QStringLiteral("None");

// Letter case is ignored, so "multiple" counts as well. PupilListBox_Change uses this to choose
// italics, and PasswordEditField_GotFocus uses it to recognise the placeholder.
bool isMultiple(const QString &text)
{
    return text.compare(Multiple, Qt::CaseInsensitive) == 0;
}

// Folds the values of the selected rows: agreeing values (letter case ignored) give the
// previous row's value, differing ones "Multiple", which then stays.
struct Fold {
    QString previous;
    QString result;
    // count is the 1-based position of value among the selected rows, so the first call only fills
    // previous and leaves result empty. "cat", "CAT", "dog" gives "cat" at count 2 and "Multiple"
    // at count 3. Comparing neighbours is enough, because a single mismatch fixes the result.
    void add(const QString &value, int count)
    {
        if (count >= 2 && !isMultiple(result))
            result = previous.compare(value, Qt::CaseInsensitive) == 0 ? previous : Multiple;
        previous = value;
    }
};
} // namespace

// The setting and Clear handlers make their roster changes through here, so that no array is
// altered without its change bit being set. With no row selected, nothing is written or marked.
void PupilGroupsWindow::forEachSelected(unsigned change, const std::function<void(int)> &write)
{
    for (int row = 0; row < PupilListBox->count(); ++row) {
        // The bound check skips a row that has no entry in the roster arrays, which would
        // otherwise be indexed past their end.
        if (PupilListBox->item(row)->isSelected() && row + 1 <= rosterBound()) {
            write(row + 1);
            // The bit is added with OR, so a pupil given a new password and then a cleared history
            // carries both changes.
            ClassChanges[row + 1] |= change;
        }
    }
}

void PupilGroupsWindow::setItalic(QWidget *control, bool italic)
{
    QFont font = control->font();
    font.setItalic(italic);
    control->setFont(font);
}

void PupilGroupsWindow::PupilListBox_Change()
{
    // While this is set, SayField_TextChange and NumberWordsPop_Change return at once. Without it,
    // filling the controls could write the displayed values, "Multiple" included, back into the
    // selected pupils and mark them as changed.
    InterfaceIsChanging = true;
    int count = 0;
    int selectedRow = -1;
    Fold password, pronounce, test, unit;
    for (int row = 0; row < PupilListBox->count(); ++row) {
        if (!PupilListBox->item(row)->isSelected() || row + 1 > rosterBound())
            continue;
        ++count;
        selectedRow = row;
        const int i = row + 1;
        password.add(ClassPassword.at(i), count);
        pronounce.add(ClassPronounce.at(i), count);
        test.add(ClassTestName.at(i), count);
        unit.add(ClassUnitName.at(i), count);
    }

    // Folds hold a result only from the second value on, so one or no selected pupil is read
    // straight from the arrays.
    if (count < 2) {
        for (QWidget *control : {static_cast<QWidget *>(PasswordEditField), static_cast<QWidget *>(SayField),
                                 static_cast<QWidget *>(TestLabel), static_cast<QWidget *>(CategoryLabel)})
            setItalic(control, false);
        SetButton->setEnabled(true);
        // With nothing selected, entry 0 (no pupil) is shown: empty fields and "10".
        const int i = count == 1 ? selectedRow + 1 : 0;
        PasswordEditField->setText(ClassPassword.at(i));
        PasswordEditField_TextChange(); // also when the text was already there
        SayField->setText(ClassPronounce.at(i));
        TestLabel->setText(ClassTestName.at(i));
        CategoryLabel->setText(ClassUnitName.at(i));
        NumberWordsPop->setCurrentIndex(ClassNumWrdsInd.at(i));
    } else {
        PasswordEditField->setText(password.result);
        SayField->setText(pronounce.result);
        TestLabel->setText(test.result);
        CategoryLabel->setText(unit.result);
        const bool passwordsDiffer = isMultiple(password.result);
        setItalic(PasswordEditField, passwordsDiffer);
        // This has to follow the setText above: PasswordEditField_TextChange judges by length
        // alone, and the eight letters of "Multiple" would pass it.
        SetButton->setEnabled(!passwordsDiffer);
        setItalic(SayField, isMultiple(pronounce.result));
        setItalic(TestLabel, isMultiple(test.result));
        setItalic(CategoryLabel, isMultiple(unit.result));
    }
    InterfaceIsChanging = false;
}

// ---- Password ----

bool PupilGroupsWindow::PasswordEditField_KeyDown(const QString &key)
{
    return Module1::ValidateUserEntry(key);
}

// Entering the field removes the "Multiple" placeholder, so the teacher starts from an empty
// field; a password shared by the selected pupils stays for editing.
void PupilGroupsWindow::PasswordEditField_GotFocus()
{
    setItalic(PasswordEditField, false);
    SetButton->setEnabled(true);
    if (isMultiple(PasswordEditField->text()))
        PasswordEditField->clear();
}

void PupilGroupsWindow::PasswordEditField_TextChange()
{
    // Only the lower limit is tested here. SetButton_Action checks both limits before it stores
    // anything.
    SetButton->setEnabled(PasswordEditField->text().size() >= 3);
}

void PupilGroupsWindow::SetButton_Action()
{
    const QString password = PasswordEditField->text();
    // Lengths 3 to 15 are accepted, both ends included; 2 or 16 brings up the message and leaves
    // the roster as it was.
    if (password.size() < 3 || password.size() > 15) {
        QApplication::beep();
        MessageDialog1 *box = MessageDialog1::toWaitOn(this);
        box->StaticText1->setText(
            QStringLiteral("Passwords must be at least 3 characters and no more than 15 characters."));
        box->showModal();
        return;
    }
    forEachSelected(ClassRoster::PasswordChanged, [&](int i) { ClassPassword[i] = password; });
}

// ---- Pronunciation ----

void PupilGroupsWindow::SayField_TextChange()
{
    // Only edits made outside PupilListBox_Change go further. Unlike the password, which waits for
    // its Set button, each such edit reaches the selected entries immediately, after passing
    // through storablePronunciation.
    if (InterfaceIsChanging)
        return;
    const QString text = ClassRoster::storablePronunciation(SayField->text());
    forEachSelected(ClassRoster::PronounceChanged, [&](int i) { ClassPronounce[i] = text; });
}

// Speaks the pronunciation field and stores nothing. When the field is empty, the list text of the
// pupil is spoken instead, but only if exactly one is selected; with none or several there is
// nothing to say. A null speech channel also leaves it silent.
void PupilGroupsWindow::SetButton1_Action()
{
    QString text = SayField->text();
    if (text.isEmpty()) {
        const QList<QListWidgetItem *> selected = PupilListBox->selectedItems();
        if (selected.size() == 1)
            text = selected.first()->text();
    }
    if (!text.isEmpty() && Module1::sc)
        Module1::sc->Say(text, true, true);
}

// ---- Words per drill ----

void PupilGroupsWindow::NumberWordsPop_Change()
{
    // Showing a newly selected pupil's index must not count as a change to that pupil.
    if (InterfaceIsChanging)
        return;
    const int index = NumberWordsPop->currentIndex();
    // A combo box without a current item reports -1, which must not get into ClassNumWrdsInd.
    if (index < 0)
        return;
    forEachSelected(ClassRoster::WordsChanged, [&](int i) { ClassNumWrdsInd[i] = index; });
}

// ---- Assigned test ----

void PupilGroupsWindow::SelectTestButton_Action()
{
    using namespace Module1;
    // Reset before the chooser opens, so that a true left from an earlier use cannot apply a test
    // when this one closes without a choice.
    ClassEdFix = false;
    Selector = 3;
    SubGroup *chooser = SubGroup::shared(this);
    chooser->desc->setText(QStringLiteral("Choose a Unit and a Test"));
    // Applied as the chooser closes, not once the wait below returns: events run until then,
    // and a Save clicked at once would write the pupils without the test just shown.
    connect(chooser, &QDialog::finished, this, [this] {
        if (Module1::ClassEdFix)
            applyChosenTest();
    });
    chooser->ShowModalWithin();
}

void PupilGroupsWindow::applyChosenTest()
{
    using namespace Module1;
    setItalic(TestLabel, false);
    setItalic(CategoryLabel, false);
    // An empty path stands for no test: all three test fields of each selected entry become
    // "None".
    if (TempSelTest.isEmpty()) {
        TestLabel->setText(NoneText);
        forEachSelected(ClassRoster::TestChanged,
                        [&](int i) { ClassTestFI[i] = ClassTestName[i] = ClassUnitName[i] = NoneText; });
        return;
    }
    // The path's last two parts supply everything. "Unit 1/Quiz" gives test "Quiz", unit "Unit 1"
    // and ClassTestFI "Unit 1:Quiz". "Tests/Quiz" has no unit, so the unit is "None" and
    // ClassTestFI is just "Quiz".
    const QFileInfo chosen(TempSelTest);
    TestLabel->setText(chosen.fileName());
    const QString testName = TestLabel->text();
    const QString folder = chosen.dir().dirName();
    const bool inTestsFolder = folder.compare(QStringLiteral("Tests"), Qt::CaseInsensitive) == 0;
    forEachSelected(ClassRoster::TestChanged, [&](int i) {
        ClassTestName[i] = testName;
        ClassUnitName[i] = inTestsFolder ? NoneText : folder;
        ClassTestFI[i] = inTestsFolder ? testName : folder + u':' + testName;
    });
}

// ---- Clear ----

void PupilGroupsWindow::HistoryButton_Action()
{
    // ClassAsRead keeps the history as it was read, since Save works out from it what a clear
    // takes off. The same holds for the other Clear buttons.
    forEachSelected(ClassRoster::HistoryCleared,
                    [&](int i) { ClassHistoryLine[i] = ClassRoster::clearedHistory(); });
}

void PupilGroupsWindow::MasteryStatusButton_Action()
{
    // Mastery, its progress and the quota are reset together under one change bit, so the three
    // stay consistent within an entry.
    forEachSelected(ClassRoster::MasteryCleared, [&](int i) {
        ClassMastery[i] = PupilFileFormat::DefaultMastery;
        ClassMasteryProg[i] = ClassRoster::Zero;
        ClassQuota[i] = ClassRoster::Zero;
    });
}

void PupilGroupsWindow::LastTestButton_Action()
{
    // The last drill's block runs to the end of the file, so the mastered words go with it.
    forEachSelected(ClassRoster::LastTestCleared, [&](int i) {
        ClassLTPercent[i] = ClassRoster::Zero;
        // The drill text becomes empty, while the percentage beside it becomes the Zero text.
        ClassLastTest[i].clear();
    });
}

void PupilGroupsWindow::TroubleWordsButton_Action()
{
    forEachSelected(ClassRoster::TroublersCleared,
                    [&](int i) { CTEntireLine[i] = ClassRoster::clearedTroublers(); });
}

void PupilGroupsWindow::HangScoreButton_Action()
{
    forEachSelected(ClassRoster::HangScoreCleared,
                    [&](int i) { ClassHangScore[i] = ClassRoster::ClearedHangScore; });
}
