// The Edit menu's Undo, Cut, Copy, Paste and Clear in the test editor's text fields, given as a
// person gives them under a window manager: the shortcut pressed (Ctrl+Z/X/C/V) or the Edit menu
// opened and its item clicked. Each is judged by what it did: the field's text and selection, the
// clipboard, the word as the test stores it (and the list's row), the test marked changed or not,
// and nothing else touched.
#include "editorkit.h"
#include "shell/class1.h"
#include "shell/menubar1.h"
#include "speech/speechchannel.h"
#include "testeditor/testfile.h"
#include "xview.h"

#include <QAction>
#include <QClipboard>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>

using namespace Module1;

namespace
{
const QStringList EditItems{"EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear"};
// What the clipboard holds before each command.
const QString Clip = QStringLiteral("xyz");

// The first word's fields as the test is opened, and the second word, which nothing may touch.
const QString Spelling = QStringLiteral("antelope");
const QString Alternate = QStringLiteral("antelopes");
const QString Sentence = QStringLiteral("An antelope runs fast");
const QString Other = QStringLiteral("bee/bees|It buzzes");

QString textOf(const QWidget *field)
{
    if (auto *line = qobject_cast<const QLineEdit *>(field))
        return line->text();
    return qobject_cast<const QTextEdit *>(field)->toPlainText();
}

// The selection as "from+length", or the caret as "caret at n".
QString selectionOf(const QWidget *field)
{
    int from = 0, length = 0, caret = 0;
    if (auto *line = qobject_cast<const QLineEdit *>(field)) {
        from = line->selectionStart();
        length = int(line->selectedText().size());
        caret = line->cursorPosition();
    } else {
        const QTextCursor c = qobject_cast<const QTextEdit *>(field)->textCursor();
        from = c.selectionStart();
        length = c.selectionEnd() - c.selectionStart();
        caret = c.position();
    }
    return length > 0 ? QStringLiteral("%1+%2").arg(from).arg(length) : QStringLiteral("caret at %1").arg(caret);
}

QString expectedSelection(int from, int length)
{
    return length > 0 ? QStringLiteral("%1+%2").arg(from).arg(length) : QStringLiteral("caret at %1").arg(from);
}

void select(QWidget *field, int from, int length)
{
    if (auto *line = qobject_cast<QLineEdit *>(field)) {
        line->setSelection(from, length);
        return;
    }
    auto *text = qobject_cast<QTextEdit *>(field);
    QTextCursor c = text->textCursor();
    c.setPosition(from);
    c.setPosition(from + length, QTextCursor::KeepAnchor);
    text->setTextCursor(c);
}

// The stored first and second words, as one text for comparison.
QString storedWords()
{
    QStringList out;
    for (int p : {1, 2})
        out << QStringLiteral("Word \"%1\" AltWord \"%2\" FullWord \"%3\" Saying \"%4\" EntireLine \"%5\"")
                   .arg(Word.value(p), AltWord.value(p), FullWord.value(p), Saying.value(p),
                        QString(EntireLine.value(p)).replace(TestFileFormat::FieldSeparator, u'|'));
    return out.join(u'\n');
}

QString expectedStored(const QString &word, const QString &alt, const QString &saying)
{
    const QString full = alt.isEmpty() ? word : word + u'/' + alt;
    return QStringLiteral("Word \"%1\" AltWord \"%2\" FullWord \"%3\" Saying \"%4\" EntireLine \"%5\"\n")
               .arg(word, alt, full, saying, full + u'|' + saying)
         + QStringLiteral("Word \"bee\" AltWord \"bees\" FullWord \"bee/bees\" Saying \"It buzzes\" "
                          "EntireLine \"bee/bees|It buzzes\"");
}

QString rowTexts(const TestEditor *e)
{
    QStringList rows;
    for (int i = 0; i < e->WordListBox->count(); ++i)
        rows << e->WordListBox->item(i)->text();
    return rows.join(u',');
}

// The Edit menu opened by a click on its title in the editor's menu bar, and item clicked, as a
// person does it; what went wrong, or nothing.
QString chooseFromEditMenu(TestEditor *e, const QString &item)
{
    QMenuBar *bar = e->menuBar();
    QAction *title = MenuBar1::shared()->item(QStringLiteral("EditMenu"));
    QMenu *menu = title->menu();
    if (!bar->isVisible() || bar->actionGeometry(title).isEmpty())
        return QStringLiteral("the editor shows no Edit menu in its bar");
    const QPoint at = XView::contentOrigin(e) + bar->mapTo(e, bar->actionGeometry(title).center());
    if (!XView::clickAt(at))
        return QStringLiteral("xdotool failed");
    // The menu is a popup the window manager does not manage: where the server shows it, once it
    // has stopped moving.
    QRect last;
    const bool open = TestEnv::waitFor(
        [&] {
            const QRect now = menu->isVisible() ? XView::contentRect(menu) : QRect();
            const bool still = !now.isEmpty() && now == last && XView::mapState(menu) == 2;
            last = now;
            if (!still)
                QTest::qWait(50);
            return still;
        },
        TestEnv::WindowWaitMs);
    if (!open)
        return QStringLiteral("the Edit menu did not open on a click at %1,%2").arg(at.x()).arg(at.y());
    QAction *action = MenuBar1::shared()->item(item);
    if (!action->isEnabled())
        return item + QStringLiteral(" is disabled in the open menu");
    if (!XView::clickAt(last.topLeft() + menu->actionGeometry(action).center()))
        return QStringLiteral("xdotool failed");
    if (!TestEnv::waitFor([menu] { return !menu->isVisible(); }, TestEnv::WindowWaitMs))
        return QStringLiteral("the Edit menu stayed open after the click on ") + item;
    return {};
}
} // namespace

class TestWmEditCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        Module1::sc = new SpeechChannel(new SilentSpeechEngine({QStringLiteral("Alex")}));
        QVERIFY(TestEnv::waitExposed(DrillKit::program()));
    }

    void cleanup() { QVERIFY(EditorKit::closeQuietly()); }

    void commandsActOnTheFocusedField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("keys"); // as xdotool names them; empty: by the Edit menu
        QTest::addColumn<int>("from");   // the selection made first
        QTest::addColumn<int>("length"); // 0: only the caret placed at from
        QTest::addColumn<QString>("text");      // the field's text afterwards
        QTest::addColumn<QString>("selection"); // and its selection
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<bool>("changes"); // the test counts as changed afterwards

        struct Case
        {
            const char *command;
            QString text;
            int selFrom, selLength;
            QString clipboard;
            bool changes;
        };
        struct FieldCases
        {
            const char *field;
            int from, length;
            QList<Case> cases;
        };
        // Undo follows a letter typed over the selection; the others act on the selection. A line
        // field selects again what Undo brings back.
        const QList<FieldCases> fields{
            {"Word1Field", 2, 3,
             {{"EditUndo", Spelling, 2, 3, Clip, true},
              {"EditCut", "anope", 2, 0, "tel", true},
              {"EditCopy", Spelling, 2, 3, "tel", false},
              {"EditPaste", "anxyzope", 5, 0, Clip, true},
              {"EditClear", "anope", 2, 0, Clip, true}}},
            {"AltWordField", 4, 3,
             {{"EditUndo", Alternate, 4, 3, Clip, true},
              {"EditCut", "antees", 4, 0, "lop", true},
              {"EditCopy", Alternate, 4, 3, "lop", false},
              {"EditPaste", "antexyzes", 7, 0, Clip, true},
              {"EditClear", "antees", 4, 0, Clip, true}}},
            {"SayingField", 12, 4,
             {{"EditUndo", Sentence, 16, 0, Clip, true}, // a text area leaves the caret after what came back
              {"EditCut", "An antelope  fast", 12, 0, "runs", true},
              {"EditCopy", Sentence, 12, 4, "runs", false},
              {"EditPaste", "An antelope xyz fast", 15, 0, Clip, true},
              {"EditClear", "An antelope  fast", 12, 0, Clip, true}}},
        };
        const QHash<QString, QString> shortcuts{
            {"EditUndo", "ctrl+z"}, {"EditCut", "ctrl+x"}, {"EditCopy", "ctrl+c"}, {"EditPaste", "ctrl+v"}};
        for (const FieldCases &f : fields) {
            const QString field = QString::fromLatin1(f.field);
            const QString original = field == "Word1Field" ? Spelling : field == "AltWordField" ? Alternate : Sentence;
            for (const Case &c : f.cases) {
                const QString command = QString::fromLatin1(c.command);
                const QString caption = MenuBar1::shared()->item(command)->text();
                for (const bool byMenu : {false, true}) {
                    if (!byMenu && !shortcuts.contains(command))
                        continue; // Clear has no shortcut
                    const QString keys = byMenu ? QString() : shortcuts.value(command);
                    const QString way = byMenu ? QStringLiteral("Edit menu, ") + caption : keys;
                    QTest::addRow("%s, %s", f.field, qPrintable(way))
                        << field << command << keys << f.from << f.length << c.text
                        << expectedSelection(c.selFrom, c.selLength) << c.clipboard << c.changes;
                }
            }
            // With nothing selected, Clear takes nothing away.
            QTest::addRow("%s, Edit menu, Clear, nothing selected", f.field)
                << field << QStringLiteral("EditClear") << QString() << f.from << 0 << original
                << expectedSelection(f.from, 0) << Clip << false;
        }
    }
    void commandsActOnTheFocusedField()
    {
        QFETCH(QString, field);
        QFETCH(QString, command);
        QFETCH(QString, keys);
        QFETCH(int, from);
        QFETCH(int, length);
        QFETCH(QString, text);
        QFETCH(QString, selection);
        QFETCH(QString, clipboard);
        QFETCH(bool, changes);

        TestEditor *e = EditorKit::openOn({Spelling + u'/' + Alternate + u'|' + Sentence, Other});
        QVERIFY(TestEnv::waitExposed(e));
        XView::inPlace(e);
        EditorKit::dismissNoDevice();
        e->activateWindow();
        QVERIFY2(TestEnv::waitFor([e] { return XView::hasKeyboard(e) && e->isActiveWindow(); }),
                 qPrintable("the keyboard is with " + XView::keyboardOwner()));
        QWidget *target = e->findChild<QWidget *>(field);
        QVERIFY(target);
        target->setFocus();
        QVERIFY(TestEnv::waitFor([target] { return target->hasFocus(); }));
        QTest::qWait(20); // the spelling field selects its whole text once it has the focus
        select(target, from, length);
        QGuiApplication::clipboard()->setText(Clip);
        QCOMPARE(QGuiApplication::clipboard()->text(), Clip);

        const QString word = field == "Word1Field" ? text : Spelling;
        const QString alt = field == "AltWordField" ? text : Alternate;
        const QString saying = field == "SayingField" ? text : Sentence;
        QCOMPARE(storedWords(), expectedStored(Spelling, Alternate, Sentence));
        QVERIFY(!Module1::changed);

        if (command == "EditUndo") {
            // The edit to undo: a letter typed over the selection, stored as typing is.
            QVERIFY(XView::pressKey(QStringLiteral("q")));
            QString typed = textOf(target);
            typed.replace(from, length, QStringLiteral("q"));
            QVERIFY2(TestEnv::waitFor([&] { return textOf(target) == typed; }, TestEnv::WindowWaitMs),
                     qPrintable(textOf(target)));
            QVERIFY(Module1::changed);
            QVERIFY2(storedWords().contains(u'"' + typed + u'"'), qPrintable(storedWords()));
        }

        QList<std::shared_ptr<QSignalSpy>> fired;
        for (const QString &item : EditItems)
            fired << std::make_shared<QSignalSpy>(MenuBar1::shared()->item(item), &QAction::triggered);
        if (keys.isEmpty()) {
            const QString wrong = chooseFromEditMenu(e, command);
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        } else {
            QVERIFY(XView::pressKey(keys));
        }
        const int at = int(EditItems.indexOf(command));
        QVERIFY2(TestEnv::waitFor([&] { return fired.at(at)->count() > 0; }, TestEnv::WindowWaitMs),
                 "the command was not given");
        // What the command and the field's own handlers do next (a focus regained after a menu):
        // read once the field has the keyboard back and keeps it, however late a busy machine lets
        // that come.
        QTest::qWait(200); // a second command that would still come
        QVERIFY(
            XView::holds([target] { return target->hasFocus() && XView::hasKeyboard(target->window()); }));
        for (int i = 0; i < EditItems.size(); ++i)
            QVERIFY2(fired.at(i)->count() == (i == at ? 1 : 0),
                     qPrintable(QStringLiteral("%1 given %2 times").arg(EditItems.at(i)).arg(fired.at(i)->count())));

        QCOMPARE(textOf(target), text);
        QCOMPARE(selectionOf(target), selection);
        QVERIFY(target->hasFocus());
        QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
        QCOMPARE(storedWords(), expectedStored(word.trimmed(), alt.trimmed(), saying.trimmed()));
        QCOMPARE(rowTexts(e), word.trimmed() + QStringLiteral(",bee"));
        QCOMPARE(Module1::changed, changes);
        QCOMPARE(e->isWindowModified(), changes);
        // The other fields as they were.
        QCOMPARE(e->Word1Field->text(), word);
        QCOMPARE(e->AltWordField->text(), alt);
        QCOMPARE(e->SayingField->toPlainText(), saying);
        QCOMPARE(e->ListIndex(), 0);
    }
};

QV_TEST_MAIN_WITH(Class1, TestWmEditCommands, true)
#include "tst_wm_editcommands.moc"
