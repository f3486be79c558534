// The word list of the test editor: drawing, the selected word's fields, and the commands New
// Word, Remove Word, Import, Sort A-Z and Speak. Every edit goes straight into TestWordList.
#include "testeditor/testeditor.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <algorithm>

#include "shell/messagedialog.h"
#include "shell/module1.h"
#include "shell/resources.h"
#include "shell/suremodal.h"
#include "speech/speechchannel.h"
#include "speech/speechqueue.h"
#include "testeditor/testfile.h"
#include "testeditor/thread4.h"
#include "testeditor/wordrecordingfile.h"

using namespace Module1;

namespace
{
const QString kNewWord = QStringLiteral("New Word");
constexpr int kSayingLimit = 125;

QList<QStringList *> wordArrays()
{
    return {&Word, &AltWord, &FullWord, &Saying, &EntireLine};
}

// Typed text as it is stored: no field separator and no line end can get into the file.
QString storable(QString text)
{
    text.remove(TestFileFormat::FieldSeparator);
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    text.remove(QChar(QChar::ParagraphSeparator));
    text.remove(QChar(QChar::LineSeparator));
    return text;
}

QString joinLine(int p)
{
    return FullWord[p] + TestFileFormat::FieldSeparator + Saying[p];
}

// Splits text at sep only when it occurs exactly once.
bool splitOnce(const QString &text, QChar sep, QString &first, QString &second)
{
    if (text.count(sep) != 1)
        return false;
    const qsizetype at = text.indexOf(sep);
    first = text.left(at);
    second = text.mid(at + 1);
    return true;
}
} // namespace

// ---- The list. ----

void TestEditor::WordListBox_Open()
{
    WordListBox->setEnabled(true);
    WordListBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    WordListBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Threadet = new Thread4();
}

int TestEditor::ListIndex() const
{
    const QList<QListWidgetItem *> selected = WordListBox->selectedItems();
    return selected.isEmpty() ? -1 : WordListBox->row(selected.first());
}

void TestEditor::selectRow(int row)
{
    if (row < 0 || row >= WordListBox->count()) {
        WordListBox->clearSelection();
        return;
    }
    WordListBox->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    WordListBox->scrollToItem(WordListBox->item(row));
}

void TestEditor::takeRow(int row)
{
    // The list would move the selection on its own while the arrays are not yet in step: the
    // caller selects afterwards.
    const bool wasSelected = ListIndex() == row;
    WordListBox->blockSignals(true);
    delete WordListBox->takeItem(row);
    if (wasSelected)
        WordListBox->clearSelection();
    WordListBox->blockSignals(false);
}

void TestEditor::setRowText(int row, const QString &text)
{
    if (QListWidgetItem *item = WordListBox->item(row)) {
        item->setText(text);
        // The same text changes nothing in the list, but the row's icon may have changed with
        // its saying or recording: the row is drawn again in any case.
        WordListBox->viewport()->update(WordListBox->visualItemRect(item));
    }
}

void TestEditor::setCounter(const QString &separator)
{
    TotalWordsLabel->setText(QString::number(ListIndex() + 1) + separator +
                             QString::number(ubound(FullWord)));
}

QPixmap *TestEditor::rowIcon(int row)
{
    const QString w = Word.value(row + 1);
    if (w.isEmpty())
        return nullptr;
    const QString file = WordRecordingFile::locate(w, true);
    const bool recorded = !file.isEmpty() && QFileInfo(file).isFile();
    const bool said = !Saying.value(row + 1).isEmpty();
    if (recorded && said)
        return Resources::txtsnd();
    if (recorded)
        return Resources::snd();
    if (said)
        return Resources::txt();
    return nullptr;
}

void TestEditor::WordListBox_Change()
{
    kd = false;
    QPointer<TestEditor> self(this);
    if (!settlePendingTake()) {
        if (!self)
            return;
        // The take could not be saved: its word stays selected and shown, so that the take is
        // never taken for another word's.
        WordListBox->blockSignals(true);
        if (m_shownRow >= 0 && m_shownRow < WordListBox->count())
            WordListBox->setCurrentRow(m_shownRow, QItemSelectionModel::ClearAndSelect);
        else
            WordListBox->clearSelection();
        WordListBox->blockSignals(false);
        kd = true;
        return;
    }
    m_shownRow = ListIndex();
    int p = selectedPosition();
    if (p > ubound(FullWord))
        p = 0;
    Word1Field->setText(Word.value(p));
    AltWordField->setText(AltWord.value(p));
    SayingField->setPlainText(Saying.value(p));
    setCounter(QStringLiteral("  of  "));
    OpenSoundFile();
    kd = true;
}

void TestEditor::WordListBox_DoubleClick() {}

// ---- The fields. ----

void TestEditor::Word1Field_GotFocus()
{
    Word1Field->setSelection(0, int(Word1Field->text().size()));
}

void TestEditor::Word1Field_LostFocus()
{
    OpenSoundFile();
}

void TestEditor::Word1Field_TextChange()
{
    if (kd)
        SaveWordMethod();
}

void TestEditor::AltWordField_TextChange()
{
    if (kd)
        SaveWordMethod();
}

void TestEditor::SaveWordMethod()
{
    int p = selectedPosition();
    if (p > ubound(FullWord))
        p = 0;
    Word[p] = storable(Word1Field->text()).trimmed();
    AltWord[p] = storable(AltWordField->text()).trimmed();
    FullWord[p] = AltWord[p].isEmpty() ? Word[p] : Word[p] + TestFileFormat::AltSeparator + AltWord[p];
    EntireLine[p] = joinLine(p);
    if (ListIndex() >= 0)
        setRowText(ListIndex(), FullWord[p].isEmpty() ? QStringLiteral(" ") : Word[p]);
    markChanged(true);
    OpenSoundFile();
    recheckSpelling(); // the saying may use the word as now spelled
}

void TestEditor::SaveSayingMethod()
{
    int p = selectedPosition();
    if (p > ubound(FullWord))
        p = 0;
    Saying[p] = storable(SayingField->toPlainText().trimmed());
    EntireLine[p] = joinLine(p);
    markChanged(true);
}

void TestEditor::SayingField_TextChange()
{
    const QString text = SayingField->toPlainText();
    if (text.size() > kSayingLimit) {
        // The area takes at most 125 characters: the rest of a paste is cut off.
        QTextCursor cursor = SayingField->textCursor();
        const int at = std::min(cursor.position(), kSayingLimit);
        SayingField->setPlainText(text.left(kSayingLimit));
        cursor = SayingField->textCursor();
        cursor.setPosition(at);
        SayingField->setTextCursor(cursor);
        return; // the shortened text comes back through this handler
    }
    if (!kd)
        return;
    int p = selectedPosition();
    if (p > ubound(FullWord))
        p = 0;
    const bool hadSaying = !Saying[p].isEmpty();
    const bool hasSaying = !text.isEmpty();
    SaveSayingMethod();
    // The row's icon follows a first or an erased saying.
    if (hadSaying != hasSaying)
        SaveWordMethod();
}

bool TestEditor::SayingField_KeyDown(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        SayWordButton->click();
        return true;
    }
    kd = true;
    return false;
}

// ---- Commands. ----

void TestEditor::NewWordButton_Action()
{
    NewWordMethod();
}

void TestEditor::RemoveWordButton_Action()
{
    RemoveWordMethod();
}

void TestEditor::SortButton_Action()
{
    SortMethod();
}

void TestEditor::SayWordButton_Action()
{
    SayWordMethod();
}

void TestEditor::ImportButton_Action()
{
    // A take that could not be saved keeps its word selected: nothing moves the selection.
    if (!settlePendingTake())
        return;
    EditorMainWindow::importTest(this);
    if (exists())
        setCounter(QStringLiteral(" of "));
}

void TestEditor::NewWordMethod()
{
    if (!settlePendingTake())
        return;
    const int s = ListIndex();
    const int p = s >= 0 ? s + 1 : 1;
    EntireLine.insert(p, kNewWord);
    FullWord.insert(p, kNewWord);
    Word.insert(p, kNewWord);
    AltWord.insert(p, QString());
    Saying.insert(p, QString());
    WordListBox->clearSelection();
    WordListBox->insertItem(p - 1, kNewWord);
    selectRow(p - 1);
    for (QWidget *field : {static_cast<QWidget *>(Word1Field), static_cast<QWidget *>(AltWordField),
                           static_cast<QWidget *>(SayingField)})
        field->setEnabled(true);
    Word1Field->setFocus();
    Word1Field->setSelection(0, 8);
    markChanged(true);
}

void TestEditor::RemoveWordMethod()
{
    const int s = ListIndex();
    if (s < 0)
        return;
    if (WordListBox->count() < 2) {
        QApplication::beep();
        MessageDialog1 *box = MessageDialog1::toWaitOn();
        box->StaticText1->setText(
            QStringLiteral("You must have at least 1 word in a test. You may change existing words."));
        QPointer<TestEditor> self(this);
        box->showModal();
        if (!self)
            return;
    } else {
        if (!settlePendingTake())
            return;
        takeRow(s);
        for (QStringList *a : wordArrays())
            a->removeAt(s + 1);
        selectRow(std::min(s, WordListBox->count() - 1));
        markChanged(true);
    }
    Word1Field->selectAll();
}

void TestEditor::SortMethod()
{
    if (!settlePendingTake())
        return;
    RemoveBlankWords();
    SaveWordMethod();
    const int n = ubound(FullWord);
    if (n > 0) {
        QStringList lines = EntireLine.mid(1, n);
        // Letter case is ignored; equal lines keep their order.
        std::stable_sort(lines.begin(), lines.end(), [](const QString &a, const QString &b) {
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        });
        for (int i = 1; i <= n; ++i) {
            const QString &line = lines[i - 1];
            EntireLine[i] = line;
            if (!splitOnce(line, TestFileFormat::FieldSeparator, FullWord[i], Saying[i])) {
                FullWord[i] = line;
                Saying[i].clear();
            }
            if (!splitOnce(FullWord[i], TestFileFormat::AltSeparator, Word[i], AltWord[i])) {
                Word[i] = FullWord[i];
                AltWord[i].clear();
            }
        }
    }
    WordListBox->clear();
    for (int i = 1; i <= n; ++i)
        WordListBox->addItem(Word[i]);
    if (n > 0)
        selectRow(0);
    markChanged(true);
}

void TestEditor::RemoveBlankWords()
{
    // No row the editor makes is a blank to be removed: a word whose spelling was emptied keeps
    // its place and its saying, and is saved with an empty word field. It is neither dropped nor
    // renamed, so no saying is lost; the drill passes over words without a spelling.
}

void TestEditor::SayWordMethod()
{
    SaveWordMethod();
    const QString saying = SayingField->toPlainText();
    const QString text = QStringLiteral("spell, ") + (saying.isEmpty() ? Word1Field->text() : saying);
    if (sc)
        sc->Say(text, true, true);
}

// ---- Auto-fill. ----

void TestEditor::AutoFillButton_Action()
{
    RemoveBlankWords();
    while (Threadet->isRunning())
        idleMoment(2);
    Threadet->Run();
}
