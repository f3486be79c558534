// Spell checking of the test editor's saying: what is underlined as the teacher types, the
// context menu's suggestions, Ignore Spelling and Learn Spelling, and a system without
// dictionaries.
#include <QAction>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>

#include "editorkit.h"
#include "platform/textfile.h"
#include "shell/datafolders.h"

using namespace Module1;

namespace
{
const QString kPersonalList = QStringLiteral("Quorvel Spelling Words");

// The test file written by hand: "word[/alt]", Chr(17), saying, CR on every line.
QString writeTestByHand(const QStringList &lines)
{
    const QString path = Module1::NetActiveFol(false) + QStringLiteral("/Spelling.txt");
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toUtf8() + '\r';
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

TestEditor *openOn(const QStringList &lines)
{
    MainWindow *main = DrillKit::program();
    Module1::TestFile = writeTestByHand(lines);
    main->ParseLoadTest();
    main->EditTestMethod();
    EditorKit::dismissNoDevice();
    return TestEditor::shared();
}

// The words of the saying that carry the red wavy underline.
QStringList underlined(QTextEdit *field)
{
    QStringList words;
    for (QTextBlock b = field->document()->firstBlock(); b.isValid(); b = b.next()) {
        for (const QTextLayout::FormatRange &r : b.layout()->formats()) {
            if (r.format.underlineStyle() == QTextCharFormat::WaveUnderline &&
                r.format.underlineColor() == QColor(Qt::red))
                words << b.text().mid(r.start, r.length);
        }
    }
    return words;
}

// Pixels of the drawn field that are plainly red (the thin wavy line is drawn smoothed, so
// light red too); the text is black on white.
int redPixels(QTextEdit *field)
{
    const QImage image = field->viewport()->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() >= 200 && c.red() - c.green() >= 80 && c.red() - c.blue() >= 80)
                ++count;
        }
    }
    return count;
}

// Types text into the saying as keys; characters without a key of their own come as the text
// of a key event, as an input method sends them.
void typeSaying(QTextEdit *field, const QString &text)
{
    field->setFocus();
    field->moveCursor(QTextCursor::End);
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(field, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Opens the saying's context menu on the word at index in the text, as a right click there does.
QMenu *contextMenuOn(QTextEdit *field, const QString &word)
{
    const int at = int(field->toPlainText().indexOf(word));
    if (at < 0)
        return nullptr;
    QTextCursor cursor(field->document());
    cursor.setPosition(at + 1);
    const QPoint pos = field->cursorRect(cursor).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, field->viewport()->mapToGlobal(pos));
    QCoreApplication::sendEvent(field->viewport(), &event);
    TestEnv::waitFor([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()) != nullptr; },
                     3000);
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

QStringList itemTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *a : menu->actions()) {
        if (!a->isSeparator())
            texts << a->text();
    }
    return texts;
}

QAction *item(QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions()) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

// Clicks the item as the pointer does; a disabled item does nothing.
void click(QMenu *menu, QAction *action)
{
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    QCoreApplication::processEvents();
}

void closePopups()
{
    while (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
}

QString personalListPath()
{
    return Module1::QVPrefsFolder() + u'/' + kPersonalList;
}
} // namespace

class EditorSpellingTest : public QObject
{
    Q_OBJECT
    TestEditor *e = nullptr;

private Q_SLOTS:
    void init()
    {
        QFile::remove(personalListPath());
        qunsetenv("QV_DICTIONARY_DIR");
    }
    void cleanup()
    {
        closePopups();
        QVERIFY(EditorKit::closeQuietly());
        qunsetenv("QV_DICTIONARY_DIR");
    }

    // Typed words that neither dictionary knows are underlined; the rest, numbers and the
    // test's own words are not. The test holds the made-up word "glimmerwick".
    void typedWordsAreChecked_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("flagged");
        QTest::newRow("known words") << "The cat sat on the mat." << QStringList();
        QTest::newRow("one misspelled") << "Teh cat sat." << QStringList({"Teh"});
        QTest::newRow("two misspelled") << "We recieve a wurd." << QStringList({"recieve", "wurd"});
        QTest::newRow("British spelling") << "My favourite colour is grey." << QStringList();
        QTest::newRow("American spelling") << "My favorite color is gray." << QStringList();
        QTest::newRow("apostrophes") << "It's the dog's bone, isn’t it?" << QStringList();
        QTest::newRow("misspelled with apostrophe") << "The dgo's bone." << QStringList({"dgo's"});
        QTest::newRow("hyphenated") << "A well-known mother-in-law." << QStringList();
        QTest::newRow("misspelled hyphenated") << "A well-knwon tale." << QStringList({"well-knwon"});
        QTest::newRow("quoted word") << "He said 'Teh' twice." << QStringList({"Teh"});
        QTest::newRow("numbers") << "On 12 May 1990, the 3rd of 20 cats, 4x4 3.5 x2z." << QStringList();
        QTest::newRow("the test's own word") << "A glimmerwick glows." << QStringList();
        QTest::newRow("the test's word capitalised") << "Glimmerwick glows." << QStringList();
        QTest::newRow("another made-up word") << "A snarfle glows." << QStringList({"snarfle"});
    }
    void typedWordsAreChecked()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, flagged);
        e = openOn({QStringLiteral("glimmerwick"), QStringLiteral("cat"), QStringLiteral("dog")});
        QVERIFY(underlined(e->SayingField).isEmpty());
        typeSaying(e->SayingField, typed);
        QCOMPARE(e->SayingField->toPlainText(), typed);
        QCOMPARE(Saying.value(1), typed);
        QCOMPARE(underlined(e->SayingField), flagged);
        // And the teacher sees it: the wavy line is drawn red.
        QCOMPARE(redPixels(e->SayingField) > 0, !flagged.isEmpty());
    }

    // A saying loaded from the file is checked too, and checking is never an edit.
    void loadedSayingIsCheckedWithoutAnEdit()
    {
        e = openOn(
            {QString("ant") + QChar(17) + "Ants dgi tunels.", QString("bee") + QChar(17) + "Bees buzz."});
        QCOMPARE(underlined(e->SayingField), QStringList({"dgi", "tunels"}));
        e->selectRow(1);
        QVERIFY(underlined(e->SayingField).isEmpty());
        e->selectRow(0);
        QCOMPARE(underlined(e->SayingField), QStringList({"dgi", "tunels"}));
        QVERIFY(!changed);
        QVERIFY(!e->isWindowModified());
        // A spelling typed into the word list is the test's own word from then on.
        EditorKit::typeInto(e->AltWordField, "tunels");
        QCOMPARE(underlined(e->SayingField), QStringList({"dgi"}));
    }

    // A suggestion replaces the word under the pointer, as an edit of the saying: stored, the test
    // marked changed. One that would take the saying past 125 characters is not offered.
    void suggestionReplacesTheWord_data()
    {
        QTest::addColumn<QString>("saying");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("suggestion");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<QString>("result");
        QTest::newRow("inside the sentence") << "The cat is beutiful today."
                                             << "beutiful"
                                             << "beautiful" << true << "The cat is beautiful today.";
        QTest::newRow("first word") << "Teh cat sat."
                                    << "Teh"
                                    << "The" << true << "The cat sat.";
        const QString head = "A beutiful ";
        const QString fits = head + QString(124 - head.size(), QLatin1Char('x'));
        const QString full = head + QString(125 - head.size(), QLatin1Char('x'));
        QTest::newRow("fits at 125") << fits << "beutiful"
                                     << "beautiful" << true << QString(fits).replace("beutiful", "beautiful");
        QTest::newRow("would pass 125") << full << "beutiful"
                                        << "beautiful" << false << full;
    }
    void suggestionReplacesTheWord()
    {
        QFETCH(QString, saying);
        QFETCH(QString, word);
        QFETCH(QString, suggestion);
        QFETCH(bool, offered);
        QFETCH(QString, result);
        e = openOn({QString("cat") + QChar(17) + saying, "dog"});
        QCOMPARE(e->SayingField->toPlainText(), saying);
        QVERIFY(!changed);
        QMenu *menu = contextMenuOn(e->SayingField, word);
        QVERIFY(menu);
        const QStringList texts = itemTexts(menu);
        QVERIFY2(texts.contains(suggestion), qPrintable(texts.join(", ")));
        QVERIFY(texts.indexOf(suggestion) < 5);
        QVERIFY(texts.contains("Ignore Spelling"));
        QVERIFY(texts.contains("Learn Spelling"));
        QAction *choice = item(menu, suggestion);
        QCOMPARE(choice->isEnabled(), offered);
        click(menu, choice);
        closePopups();
        QCOMPARE(e->SayingField->toPlainText(), result);
        QVERIFY(e->SayingField->toPlainText().size() <= 125);
        QCOMPARE(Saying.value(1), result);
        QCOMPARE(EntireLine.value(1), "cat" + EditorKit::S17 + result);
        QCOMPARE(changed, offered);
        QCOMPARE(e->isWindowModified(), offered);
        QCOMPARE(underlined(e->SayingField).contains(word), !offered);
    }

    // Ignore Spelling lasts as long as this editor; Learn Spelling is kept in the personal word
    // list, one word a line, and still holds when the editor is opened again.
    void ignoreAndLearn_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("keptAfterReopening");
        QTest::addColumn<QStringList>("personalList");
        QTest::newRow("ignore") << "Ignore Spelling" << false << QStringList();
        QTest::newRow("learn") << "Learn Spelling" << true << QStringList({"snarfle"});
    }
    void ignoreAndLearn()
    {
        QFETCH(QString, command);
        QFETCH(bool, keptAfterReopening);
        QFETCH(QStringList, personalList);
        const QStringList test = {QString("cat") + QChar(17) + "A snarfle glows.",
                                  QString("dog") + QChar(17) + "Snarfle and wurd."};
        e = openOn(test);
        QCOMPARE(underlined(e->SayingField), QStringList({"snarfle"}));
        QMenu *menu = contextMenuOn(e->SayingField, "snarfle");
        QVERIFY(menu);
        QAction *action = item(menu, command);
        QVERIFY(action);
        click(menu, action);
        closePopups();
        QVERIFY(underlined(e->SayingField).isEmpty());
        QVERIFY(!changed); // accepting a word does not change the test
        // Any use of the word in this editor, capitalised too; other words are still checked.
        e->selectRow(1);
        QCOMPARE(underlined(e->SayingField), QStringList({"wurd"}));

        QVERIFY(EditorKit::closeQuietly());
        e = openOn(test);
        QCOMPARE(underlined(e->SayingField), keptAfterReopening ? QStringList() : QStringList({"snarfle"}));
        bool ok = false;
        const QStringList lines = TextFile::readLines(personalListPath(), &ok);
        QCOMPARE(ok, !personalList.isEmpty());
        QCOMPARE(lines, personalList);
    }

    // Without dictionaries nothing is underlined and the field works as before.
    void noDictionaryNoFailure()
    {
        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        qputenv("QV_DICTIONARY_DIR", empty.path().toLocal8Bit());
        e = openOn({QString("cat") + QChar(17) + "Teh cat sat."});
        QVERIFY(underlined(e->SayingField).isEmpty());
        typeSaying(e->SayingField, " A snarfle wurd.");
        QCOMPARE(Saying.value(1), QStringLiteral("Teh cat sat. A snarfle wurd."));
        QVERIFY(changed);
        QVERIFY(underlined(e->SayingField).isEmpty());
        QCOMPARE(redPixels(e->SayingField), 0);
        QMenu *menu = contextMenuOn(e->SayingField, "snarfle");
        QVERIFY(menu);
        const QStringList texts = itemTexts(menu);
        QVERIFY(!texts.isEmpty()); // the usual editing commands
        QVERIFY(!texts.contains("Ignore Spelling"));
        QVERIFY(!texts.contains("Learn Spelling"));
    }
};

QV_TEST_MAIN(EditorSpellingTest)
#include "tst_editorspelling.moc"
