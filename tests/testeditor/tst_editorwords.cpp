// The test editor's word list: opening from the main window's commands, the selected word's
// fields, storing typed text, New Word, Remove Word, Sort A-Z, Speak and Import.
#include <QAction>
#include <QPushButton>
#include <QSignalSpy>
#include <QSet>

#include "editorkit.h"
#include "mainwindow/testimport.h"
#include "shell/messagedialog.h"
#include "shell/resources.h"
#include "testeditor/testfile.h"

using namespace Module1;
using EditorKit::S17;

// Drives the real editor through clicks, key presses and direct calls, then compares the list
// rows, the entry fields and the counter label with the global lists Word, AltWord, FullWord,
// Saying and EntireLine. A test opens the editor on prepared or imported words, or on a new test,
// keeps it in the shared pointer e, acts on it and checks that widgets and lists still agree. Rows
// count from 0 and the lists from 1, with an empty entry at index 0, so row 4 belongs to
// Word.value(5). The lists and the changed flag are program-wide, so cleanup() closes the editor
// before the next test opens its own.
class EditorWordsTest : public QObject
{
    Q_OBJECT
    TestEditor *e = nullptr;

    // Takes the texts from the list widget itself rather than from Word, so a test can catch the
    // two drifting apart.
    QStringList rows() const
    {
        QStringList texts;
        for (int i = 0; i < e->WordListBox->count(); ++i)
            texts << e->WordListBox->item(i)->text();
        return texts;
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so neither a
    // file chooser nor spoken text carries over from the previous run.
    void init()
    {
        TestImport::setChooserForTests(nullptr);
        DrillKit::clearSpoken();
    }
    // Runs after each test function or data row, also after a failed one, and a refusal to close
    // counts as a failure itself.
    void cleanup() { QVERIFY(EditorKit::closeQuietly()); }

    // Edit: one row per word, the first selected and loaded, the title names the file, the
    // main window is hidden and the test counts as unchanged.
    void editOpensOnLoadedTest()
    {
        // In these entries the saying follows "|" and the alternate spelling follows "/". The row
        // shows the word alone, so "bee/bea" is listed as "bee".
        e = EditorKit::openOn({"ant|Ants are small.", "bee/bea", "cow"});
        QVERIFY(TestEditorOpen);
        QVERIFY(!TestWindowClose);
        QVERIFY(!MainWindow::shared()->isVisible());
        QCOMPARE(rows(), QStringList({"ant", "bee", "cow"}));
        QCOMPARE(e->ListIndex(), 0);
        QCOMPARE(e->Word1Field->text(), QStringLiteral("ant"));
        QCOMPARE(e->SayingField->toPlainText(), QStringLiteral("Ants are small."));
        // The counter is compared to the character: selecting a row writes two blanks on each side
        // of "of", while a new test and an import write one.
        QCOMPARE(e->TotalWordsLabel->text(), QStringLiteral("1  of  3"));
        QCOMPARE(e->editorTitle(), QStringLiteral("Test Editor : Animals.txt"));
        QCOMPARE(e->TemporaryTestFile, TestFile);
        QVERIFY(!changed);
        QVERIFY(!e->isWindowModified());
        QCOMPARE(e->Word1Field->selectedText(), QStringLiteral("ant"));

        e->selectRow(1);
        QCOMPARE(e->Word1Field->text(), QStringLiteral("bee"));
        QCOMPARE(e->AltWordField->text(), QStringLiteral("bea"));
        QVERIFY(e->SayingField->toPlainText().isEmpty());
        QCOMPARE(e->TotalWordsLabel->text(), QStringLiteral("2  of  3"));
        QVERIFY(!changed); // loading the fields is not an edit
    }

    // A new test starts with a single "New Word" entry and no file behind it. Unlike a loaded test
    // it counts as changed from the start, before anything is typed.
    void newTestHoldsOnePlaceholder()
    {
        DrillKit::program()->NewTestMethod();
        EditorKit::dismissNoDevice();
        e = TestEditor::shared();
        QCOMPARE(rows(), QStringList({"New Word"}));
        QCOMPARE(e->editorTitle(), QStringLiteral("Test Editor : Untitled"));
        QCOMPARE(e->TotalWordsLabel->text(), QStringLiteral("1 of 1"));
        QVERIFY(changed);
        QVERIFY(e->isWindowModified());
        QVERIFY(e->TemporaryTestFile.isEmpty());
        QVERIFY(MainWindow::shared()->LoadTestLabel->text().isEmpty());
    }

    // Typed text is stored trimmed; the field keeps what was typed; the row follows.
    void typingStoresTheWord_data()
    {
        QTest::addColumn<QString>("spelling");
        QTest::addColumn<QString>("alternate");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("fullWord");
        QTest::addColumn<QString>("row");
        QTest::newRow("blanks around") << "  cat "
                                       << ""
                                       << "cat"
                                       << "cat"
                                       << "cat";
        QTest::newRow("alternate") << "cat"
                                   << " kat"
                                   << "cat"
                                   << "cat/kat"
                                   << "cat";
        // With both spellings empty the row shows one blank. The next case differs: with an
        // alternate still present FullWord is "/kat" and the row text is truly empty.
        QTest::newRow("emptied") << ""
                                 << ""
                                 << ""
                                 << ""
                                 << " ";
        QTest::newRow("only alternate") << ""
                                        << "kat"
                                        << ""
                                        << "/kat"
                                        << "";
        // The character \x11 separates word and saying within a stored line, so it must not get
        // into a word. The field may still hold it; only the stored word loses it.
        QTest::newRow("separator and line end dropped") << "d\x11og"
                                                        << ""
                                                        << "dog"
                                                        << "dog"
                                                        << "dog";
    }
    // Edits the second of three words through both fields, then follows the text into each list.
    // For "cat" with " kat" that gives Word "cat", AltWord "kat", FullWord "cat/kat" and an
    // EntireLine of "cat/kat", the separator and "Buzz.".
    void typingStoresTheWord()
    {
        QFETCH(QString, spelling);
        QFETCH(QString, alternate);
        e = EditorKit::openOn({"ant", "bee|Buzz.", "cow"});
        e->selectRow(1);
        EditorKit::typeInto(e->Word1Field, spelling);
        // An empty spelling has no characters to type, so Backspace supplies the key stroke; the
        // check below expects the field to be empty afterwards.
        if (spelling.isEmpty())
            QTest::keyClick(e->Word1Field, Qt::Key_Backspace);
        EditorKit::typeInto(e->AltWordField, alternate);
        QCOMPARE(e->Word1Field->text(), spelling);
        // QTEST compares the value with the column of that name in the current data row, so these
        // columns need no QFETCH.
        QTEST(Word.value(2), "word");
        QCOMPARE(AltWord.value(2), alternate.trimmed());
        QTEST(FullWord.value(2), "fullWord");
        QTEST(e->WordListBox->item(1)->text(), "row");
        QFETCH(QString, fullWord);
        // The saying was not touched, yet the whole line has to be rebuilt around the new word
        // with "Buzz." intact.
        QCOMPARE(EntireLine.value(2), fullWord + S17 + "Buzz.");
        QVERIFY(changed);
        QVERIFY(e->isWindowModified());
    }

    // Follows one saying through typing, Return, a long insertion and erasing. The stored copy is
    // trimmed and free of line breaks, while the field keeps its outer blanks.
    void sayingIsStoredWithoutLineBreaksAndLimited()
    {
        e = EditorKit::openOn({"ant", "bee"});
        e->SayingField->setFocus();
        QTest::keyClicks(e->SayingField, "  Ants dig. ");
        QCOMPARE(Saying.value(1), QStringLiteral("Ants dig."));
        QCOMPARE(EntireLine.value(1), "ant" + S17 + "Ants dig.");
        QVERIFY(e->rowIcon(0) == Resources::txt());
        // Return speaks instead of breaking the line.
        DrillKit::clearSpoken();
        // Return speaks the field's text, not the trimmed copy: "spell, " followed by the two
        // leading blanks gives the three blanks expected here.
        QTest::keyClick(e->SayingField, Qt::Key_Return);
        QCOMPARE(e->SayingField->toPlainText(), QStringLiteral("  Ants dig. "));
        QCOMPARE(DrillKit::spoken().value(0), QStringLiteral("spell,   Ants dig. "));
        // A pasted text with line breaks, longer than the area takes.
        e->SayingField->clear();
        // The inserted text has 8 + 200 = 208 characters and does not arrive as key presses, so
        // the limit of 125 must hold for more than typing. "Onetwo" shows that the breaks are
        // dropped without a blank in their place.
        e->SayingField->insertPlainText("One\ntwo\r" + QString(200, QLatin1Char('x')));
        QCOMPARE(e->SayingField->toPlainText().size(), 125);
        QVERIFY(!Saying.value(1).contains('\n'));
        QVERIFY(!Saying.value(1).contains('\r'));
        QVERIFY(Saying.value(1).startsWith("Onetwo"));
        // Erasing the saying removes the row's icon.
        e->SayingField->selectAll();
        QTest::keyClick(e->SayingField, Qt::Key_Delete);
        QVERIFY(Saying.value(1).isEmpty());
        QVERIFY(e->rowIcon(0) == nullptr);
    }

    // Row 4 holds w5, so the new word takes index 5 and w5 moves to index 6. The selection stays
    // on row 4, which is now the new word, with its text selected for overtyping.
    void newWordGoesBeforeTheSelectedWord()
    {
        e = EditorKit::openOn(DrillKit::numberedWords(12));
        e->selectRow(4);
        e->NewWordButton->click();
        QCOMPARE(ubound(Word), 13);
        QCOMPARE(Word.value(5), QStringLiteral("New Word"));
        QCOMPARE(Word.value(6), QStringLiteral("w5"));
        QCOMPARE(e->ListIndex(), 4);
        QCOMPARE(e->WordListBox->item(4)->text(), QStringLiteral("New Word"));
        QCOMPARE(e->TotalWordsLabel->text(), QStringLiteral("5  of  13"));
        QCOMPARE(e->Word1Field->selectedText(), QStringLiteral("New Word"));
        QVERIFY(changed);
        // The five lists are read by the same index, so an insertion has to lengthen them all; one
        // left at 12 would pair later words with the wrong saying or alternate.
        for (const QStringList *a : {&AltWord, &FullWord, &Saying, &EntireLine})
            QCOMPARE(ubound(*a), 13);
        // With no row selected the new word goes first.
        e->selectRow(-1);
        QCOMPARE(e->TotalWordsLabel->text(), QStringLiteral("0  of  13"));
        e->NewWordButton->click();
        QCOMPARE(Word.value(1), QStringLiteral("New Word"));
        QCOMPARE(e->ListIndex(), 0);
        QCOMPARE(e->WordListBox->count(), 14);
    }

    // After a removal the selection stays on the same row, which now holds the following word, or
    // moves up one if the last row went: removing row 4 of 5 selects row 3, "w4". With no
    // selection nothing is removed.
    void removeWord_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("selectedAfter");
        QTest::addColumn<QString>("wordAfter");
        QTest::newRow("last of five") << 5 << 4 << 3 << "w4";
        QTest::newRow("first of five") << 5 << 0 << 0 << "w2";
        QTest::newRow("no selection") << 5 << -1 << -1 << "";
    }
    void removeWord()
    {
        QFETCH(int, count);
        QFETCH(int, row);
        QFETCH(int, selectedAfter);
        e = EditorKit::openOn(DrillKit::numberedWords(count));
        e->selectRow(row);
        e->RemoveWordButton->click();
        QCOMPARE(e->ListIndex(), selectedAfter);
        // Row -1 stands for no selection: the count stays at 5 and the test must remain unchanged,
        // whereas a real row leaves 4.
        const int left = row < 0 ? count : count - 1;
        QCOMPARE(e->WordListBox->count(), left);
        QCOMPARE(ubound(EntireLine), left);
        QCOMPARE(changed, row >= 0);
        if (selectedAfter >= 0) {
            QTEST(e->Word1Field->text(), "wordAfter");
            QCOMPARE(e->TotalWordsLabel->text(), QString("%1  of  %2").arg(selectedAfter + 1).arg(left));
        }
    }

    void lastWordCannotBeRemoved()
    {
        e = EditorKit::openOn({"only"});
        QString message;
        bool timedOut = false;
        // The handler is set up before RemoveWordMethod() is called, because the box has to be
        // answered while that call is under way. The text is copied out first, since the click
        // dismisses the box.
        DrillKit::whenShown<MessageDialog1>(
            [&](MessageDialog1 *box) {
                message = box->StaticText1->text();
                box->PushButton1->click();
            },
            &timedOut);
        e->RemoveWordMethod();
        QVERIFY(!timedOut);
        QCOMPARE(message,
                 QStringLiteral("You must have at least 1 word in a test. You may change existing words."));
        // Index 0 is the unused empty entry, so a list of one word has two elements.
        QCOMPARE(Word, QStringList({QString(), "only"}));
        QVERIFY(!changed);
    }

    void sortKeepsEachWordWithItsFields()
    {
        // The entries are chosen for ties and near ties: plain "cat" must come before "cat/kat",
        // and both before "cats". "a/b/c" has two slashes and is kept whole as the word, with no
        // alternate.
        e = EditorKit::openOn({"zebra|Stripes.", "cat/kat", "ant|Ants dig.", "a/b/c", "cats", "cat"});
        e->selectRow(0);
        e->SayingField->setFocus();
        e->SayingField->moveCursor(QTextCursor::End);
        QTest::keyClicks(e->SayingField, " Zoo."); // edited just before the sort
        e->SortButton->click();
        QCOMPARE(rows(), QStringList({"a/b/c", "ant", "cat", "cat", "cats", "zebra"}));
        QCOMPARE(Word, QStringList({"", "a/b/c", "ant", "cat", "cat", "cats", "zebra"}));
        // "kat" at index 4 shows that the alternate moved with its own "cat" and not with the
        // equal word at index 3.
        QCOMPARE(AltWord, QStringList({"", "", "", "", "kat", "", ""}));
        // "Stripes. Zoo." at index 6 proves that the text typed just before the click was stored
        // before the words were reordered.
        QCOMPARE(Saying, QStringList({"", "", "Ants dig.", "", "", "", "Stripes. Zoo."}));
        QCOMPARE(FullWord.value(4), QStringLiteral("cat/kat"));
        QCOMPARE(e->ListIndex(), 0);
        QCOMPARE(e->Word1Field->text(), QStringLiteral("a/b/c"));
        QVERIFY(changed);
    }

    // Speak uses the saying if the word has one and falls back to the spelling, as "ant" and "bee"
    // show. No text is edited here, yet the test ends up marked as changed.
    void speakSaysSayingOrSpelling()
    {
        e = EditorKit::openOn({"ant|Ants dig.", "bee"});
        e->SayWordButton->click();
        QCOMPARE(DrillKit::spoken().value(0), QStringLiteral("spell, Ants dig."));
        e->selectRow(1);
        DrillKit::clearSpoken();
        e->SayWordButton->click();
        QCOMPARE(DrillKit::spoken().value(0), QStringLiteral("spell, bee"));
        QVERIFY(changed); // Speak stores the word
    }

    // A word whose spelling the teacher empties (a click on its row, a click in the spelling
    // field, Ctrl+A, Backspace, Save) is saved with an empty word field and keeps its saying, in
    // a short test and in a long one; its row shows a blank, the panel shows no word, and a
    // drill of the saved test passes over it.
    void emptiedWordIsSavedEmpty_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QByteArray>("expected");
        // A word without a saying still gets its separator, as in "cow\x11\r", and the emptied
        // word leaves a line that begins with it. The literals are split after \x11 because a hex
        // escape swallows the hex digits that follow, and the A of "Ants" or the B of "Bees" is
        // one.
        QTest::newRow("3 words") << QStringList{"ant|Ants dig.", "bee|Bees buzz.", "cow"}
                                 << QByteArray("ant\x11"
                                               "Ants dig.\r"
                                               "\x11"
                                               "Bees buzz.\r"
                                               "cow\x11\r");
        QTest::newRow("12 words") << QStringList{"apple|An apple a day.", "bee|Bees buzz.", "cat", "dog|Dogs bark.",
                                                 "eel", "fox/foxe|A red fox.", "goat", "hen|Hens lay eggs.", "ink",
                                                 "jam|Jam on toast.", "kite", "lamb"}
                                  << QByteArray("apple\x11"
                                                "An apple a day.\r"
                                                "\x11"
                                                "Bees buzz.\r"
                                                "cat\x11\r"
                                                "dog\x11"
                                                "Dogs bark.\r"
                                                "eel\x11\r"
                                                "fox/foxe\x11"
                                                "A red fox.\r"
                                                "goat\x11\r"
                                                "hen\x11"
                                                "Hens lay eggs.\r"
                                                "ink\x11\r"
                                                "jam\x11"
                                                "Jam on toast.\r"
                                                "kite\x11\r"
                                                "lamb\x11\r");
    }
    void emptiedWordIsSavedEmpty()
    {
        QFETCH(QStringList, entries);
        QFETCH(QByteArray, expected);
        e = EditorKit::openOn(entries);
        const QString file = TestFile;
        QListWidget *list = e->WordListBox;
        // visualItemRect() gives viewport coordinates, so the click goes to the viewport and not
        // to the list widget.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        QCOMPARE(e->Word1Field->text(), QStringLiteral("bee"));
        QTest::mouseClick(e->Word1Field, Qt::LeftButton);
        QTest::keyClick(e->Word1Field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(e->Word1Field, Qt::Key_Backspace);
        QVERIFY(e->Word1Field->text().isEmpty());
        e->_SaveTestMenu_Action();

        // The bytes are compared whole, so the emptied word must keep its line in second place;
        // dropping it would lose the saying and shift the words after it.
        QCOMPARE(EditorKit::fileBytes(file), expected);
        QVERIFY(!changed);
        QCOMPARE(list->count(), int(entries.size()));
        QCOMPARE(list->currentRow(), 1);
        QCOMPARE(list->item(1)->text(), QStringLiteral(" "));
        QVERIFY(e->Word1Field->text().isEmpty());
        QCOMPARE(e->SayingField->toPlainText(), QStringLiteral("Bees buzz."));
        QCOMPARE(e->TotalWordsLabel->text(), QString::number(2) + "  of  " + QString::number(entries.size()));
        // No spelling, so nothing to record and no recording file: the panel as for no word.
        QVERIFY(!e->RecordButton->isEnabled());
        QVERIFY(!e->RemoveWordButton->isEnabled());
        QVERIFY(e->DestinationFile.isEmpty());

        // The drill of the saved test: every other word, never the one without a spelling, also
        // when the drill asks for more words than the test holds.
        QVERIFY(EditorKit::closeQuietly());
        MainWindow *main = DrillKit::program();
        main->ParseLoadTest();
        // Loading keeps the empty word as entry 2, so the count and the numbering match the saved
        // file. It is the picking that has to pass over it.
        QCOMPARE(ubound(Word), int(entries.size()));
        QCOMPARE(Word.at(2), QString());
        QCOMPARE(Saying.at(2), QStringLiteral("Bees buzz."));
        // This list is program-wide state too, so it is emptied to let the picking start from a
        // known point.
        MasteredWords.clear();
        for (const int asked : {10, 50}) {
            NumWrds = asked;
            main->PickWordsMethod();
            QSet<int> drilled;
            // Unique holds word numbers, counted from 1, and may be shorter than the number asked
            // for, so the loop stops at the smaller of the two.
            for (int i = 1; i <= std::min(asked, ubound(Unique)); ++i) {
                QVERIFY2(!Word.value(Unique.at(i)).isEmpty(), qPrintable(QString::number(Unique.at(i))));
                drilled.insert(Unique.at(i));
            }
            // The set counts different words only. With 12 entries, 11 have a spelling: asking for
            // 10 must give 10 different ones and asking for 50 all 11. With 3 entries both
            // requests give 2.
            QCOMPARE(drilled.size(), std::min(asked, int(entries.size()) - 1));
        }
    }

    // Import from the editor appends to the loaded test and selects the first new word; the
    // counter is written with single blanks, also when the dialog is cancelled.
    void importFromTheEditor()
    {
        e = EditorKit::openOn(DrillKit::numberedWords(12));
        const QString source = TestEnv::home() + "/more.txt";
        {
            // The inner block ends the life of the QFile, which closes it and writes out its
            // buffer before the import reads the same path.
            QFile f(source);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("dog;A dog barks.\ngrey/gray\nemu\n");
        }
        TestImport::setChooserForTests([&](QWidget *) { return source; });
        e->ImportButton->click();
        QCOMPARE(e->WordListBox->count(), 15);
        // The 12 old words fill rows 0 to 11, so the first imported one is row 12 and the counter
        // reads 13 of 15.
        QCOMPARE(e->ListIndex(), 12);
        QCOMPARE(e->Word1Field->text(), QStringLiteral("dog"));
        QCOMPARE(e->TotalWordsLabel->text(), QStringLiteral("13 of 15"));
        QCOMPARE(e->editorTitle(), QStringLiteral("Test Editor : Animals.txt"));
        QVERIFY(changed);
        // An empty path is what the chooser returns for a cancelled dialog. The words stay at 15,
        // but the counter is still rewritten, here for row 1 as "2 of 15".
        TestImport::setChooserForTests([](QWidget *) { return QString(); });
        e->selectRow(1);
        e->ImportButton->click();
        QCOMPARE(e->WordListBox->count(), 15);
        QCOMPARE(e->TotalWordsLabel->text(), QStringLiteral("2 of 15"));
    }

    // The main window's import with no test loaded starts a new, untitled list.
    void importFromMainWindowWithoutTest()
    {
        MainWindow *main = DrillKit::program();
        // Label and file name are both cleared to put the program in the state of having no test
        // loaded, whatever an earlier test left there.
        main->LoadTestLabel->clear();
        TestFile.clear();
        const QString source = TestEnv::home() + "/three.txt";
        {
            QFile f(source);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("ant\nbee\ncow\n");
        }
        // The lambda refers to the local variable source, so it is good only while this function
        // runs; init() takes it out before the next test.
        TestImport::setChooserForTests([&](QWidget *) { return source; });
        main->ImportTestTextMethod();
        EditorKit::dismissNoDevice();
        e = TestEditor::shared();
        QCOMPARE(rows(), QStringList({"ant", "bee", "cow"}));
        QCOMPARE(e->ListIndex(), 0);
        QCOMPARE(e->editorTitle(), QStringLiteral("Test Editor : Untitled"));
        QVERIFY(e->isWindowModified());
    }

    // The editor's text fields give way to the menus: Ctrl+A, shown for Word > Say, says the word
    // instead of selecting the field's text; Ctrl+Z, the menu's Undo, still undoes typing there.
    void menuShortcutsInTheTextFields_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("word") << "Word1Field";
        QTest::newRow("alternate spelling") << "AltWordField";
        QTest::newRow("saying") << "SayingField";
    }
    void menuShortcutsInTheTextFields()
    {
        QFETCH(QString, field);
        e = EditorKit::openOn({"ant"});
        e->activateWindow();
        // Menu shortcuts depend on which window is in front, and activation arrives through the
        // event loop, so the test waits for both the program's and Qt's view of it before pressing
        // keys.
        QVERIFY(TestEnv::waitFor([&] { return MenuBar1::frontWindow() == e && e->isActiveWindow(); }));
        // The field is looked up by object name, so the names in the data rows must match those
        // set on the widgets.
        QWidget *target = e->findChild<QWidget *>(field);
        QVERIFY(target);
        target->setFocus();
        QVERIFY(TestEnv::waitFor([target] { return target->hasFocus(); }));
        QTest::qWait(20); // the word field selects its text once it has the focus
        // Any selection is removed first; otherwise the check after Ctrl+A could not tell an old
        // selection from one the shortcut made.
        if (auto *line = qobject_cast<QLineEdit *>(target))
            line->deselect();
        // The spy must exist before the key press, as it records only signals sent after its
        // creation. A count of exactly 1 also rules out the command running twice.
        QSignalSpy said(MenuBar1::shared()->item("EditorSayWord"), &QAction::triggered);
        QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(said.count(), 1);
        if (auto *line = qobject_cast<QLineEdit *>(target))
            QVERIFY(!line->hasSelectedText());
        else
            QVERIFY(!qobject_cast<QTextEdit *>(target)->textCursor().hasSelection());
        if (auto *line = qobject_cast<QLineEdit *>(target)) {
            // The cursor goes to the end without selecting, so "xy" is added to the word. Undo may
            // take back one or both letters, so the check asks only that the text is no longer
            // what was typed.
            line->end(false);
            QTest::keyClicks(line, "xy");
            const QString typed = line->text();
            QTest::keyClick(line, Qt::Key_Z, Qt::ControlModifier);
            QVERIFY2(line->text() != typed, qPrintable(line->text()));
        }
    }

    // Menu items while the editor is in front.
    void menuEnabling()
    {
        e = EditorKit::openOn({"ant"});
        e->activateWindow();
        QVERIFY(TestEnv::waitFor([&] { return MenuBar1::frontWindow() == e; }));
        MenuBar1 *bar = MenuBar1::shared();
        // The states are worked out afresh before each group of checks, so these see the present
        // state of the editor and not an earlier one.
        bar->updateEnabling();
        for (const char *item : {"SaveTestAsMenu", "ImportTextTestMenu", "CloseWindowMenu", "EditorNewWord",
                                 "EditorRemoveWord", "EditorSayWord"})
            QVERIFY2(bar->item(item)->isEnabled(), item);
        // Saving is off because nothing has changed yet; after the typing below it must come on.
        QVERIFY(!bar->item("SaveTestMenu")->isEnabled());
        QVERIFY(!bar->item("StartTestMenu")->isEnabled());
        EditorKit::typeInto(e->Word1Field, "ants");
        bar->updateEnabling();
        QVERIFY(bar->item("SaveTestMenu")->isEnabled());
        // The Word submenu reaches the commands.
        QVERIFY(bar->dispatch("EditorNewWord"));
        // Row 0 was selected, so the command sent through the menu bar puts its word at index 1,
        // ahead of "ants".
        QCOMPARE(Word.value(1), QStringLiteral("New Word"));
        // The flag is set by hand, so no microphone is needed. While it is on, the commands that
        // were available a moment ago must all be off.
        e->Recording = true;
        bar->updateEnabling();
        for (const char *item : {"SaveTestMenu", "SaveTestAsMenu", "ImportTextTestMenu", "CloseWindowMenu",
                                 "EditorNewWord", "EditorRemoveWord", "EditorSayWord"})
            QVERIFY2(!bar->item(item)->isEnabled(), item);
        // The flag is put back before cleanup() closes the editor, so that closing meets the
        // ordinary state.
        e->Recording = false;
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included here,
// after the class; without it the meta-object that Qt Test uses to find the slots would be
// undefined at link time.
QV_TEST_MAIN(EditorWordsTest)
#include "tst_editorwords.moc"
