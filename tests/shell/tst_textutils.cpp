/*
 * Tries the rules for keys typed into name and password fields, then the file type table, a text
 * conversion and the modified mark of windows. Key handling is tested in three steps: KeyOf turns
 * a key event into a one-character string, ValidateUserEntry judges such a string, and
 * FilterUserEntry is tried on a live QLineEdit that receives key events. ValidateUserEntry answers
 * true when a key is refused, so the expected values read the opposite way from what its name
 * suggests. Slots ending in _data fill the table from which the slot of the same name runs once
 * per row.
 */
#include "shell/filetypes.h"
#include "shell/textutils.h"
#include "nametable.h"
#include "testenv.h"

#include <QLineEdit>

class TestTextUtils : public QObject
{
    Q_OBJECT

    // Types text key by key (QTest's own helpers take ASCII only).
    static void typeText(QWidget *field, const QString &text)
    {
        // Goes by UTF-16 unit, so a character stored as a surrogate pair would arrive as two
        // presses with half a pair each. The key code is 0, which leaves the text alone to say
        // what was typed. sendEvent delivers before it returns, so the field can be read straight
        // afterwards.
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(field, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(field, &release);
        }
    }

private Q_SLOTS:
    void validateUserEntry_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("refused");
        for (const char *accepted : {"a", "z", "A", "Z", "0", "9", ".", "-", "_", "'", "`", " "})
            QTest::newRow(accepted) << QString::fromLatin1(accepted) << false;
        QTest::newRow("e acute") << QStringLiteral("é") << false;
        QTest::newRow("sharp s") << QStringLiteral("ß") << false;
        QTest::newRow("capital u diaeresis") << QStringLiteral("Ü") << false;
        QTest::newRow("acute accent") << QStringLiteral("´") << false;
        QTest::newRow("capital U grave") << QStringLiteral("Ù") << false;
        QTest::newRow("capital o tilde (folded)") << QStringLiteral("Õ") << false;
        // These control codes have to pass: 8, 13, 27 and 3 are what keyOf() expects for
        // Backspace, Return, Escape and Enter, and refusing 8 would stop a pupil correcting a
        // typing mistake.
        QTest::newRow("backspace") << QString(QChar(8)) << false;
        QTest::newRow("tab") << QString(QChar(9)) << false;
        QTest::newRow("return") << QString(QChar(13)) << false;
        QTest::newRow("escape") << QString(QChar(27)) << false;
        QTest::newRow("enter") << QString(QChar(3)) << false;
        // 28 and 31 are the codes keyOf() expects for Left and Down. Unlike Backspace, keys that
        // move the caret are refused.
        for (int arrow = 28; arrow <= 31; ++arrow)
            QTest::newRow(qPrintable(QStringLiteral("arrow %1").arg(arrow))) << QString(QChar(arrow)) << true;
        QTest::newRow("forward delete") << QString(QChar(127)) << true;
        // A string holding one zero character, so its length is 1; the last row covers the string
        // of length 0. Both must be refused.
        QTest::newRow("nul") << QString(QChar(0)) << true;
        QTest::newRow("line feed") << QString(QChar(10)) << true;
        for (const char *refused : {"@", ",", "/", "\\", ":", "|", "*", "?", "\"", "<"})
            QTest::newRow(refused) << QString::fromLatin1(refused) << true;
        // Letters and combining marks of every script pass, not only those listed.
        QTest::newRow("o with stroke") << QStringLiteral("ø") << false;
        QTest::newRow("L with stroke") << QStringLiteral(u"\u0141") << false;
        QTest::newRow("z with dot above") << QStringLiteral(u"\u017C") << false;
        QTest::newRow("Greek alpha") << QStringLiteral(u"\u03B1") << false;
        QTest::newRow("Cyrillic zhe") << QStringLiteral(u"\u0416") << false;
        QTest::newRow("CJK letter") << QStringLiteral(u"\u6F22") << false;
        QTest::newRow("combining acute") << QStringLiteral(u"\u0301") << false;
        // Two QChars, 0xD801 and 0xDC00, that count as a letter only when read together as
        // U+10400. Judging the first QChar alone would refuse it.
        QTest::newRow("Deseret letter, a surrogate pair") << QStringLiteral(u"\U00010400") << false;
        QTest::newRow("euro sign") << QStringLiteral(u"\u20AC") << true;
        QTest::newRow("copyright sign") << QStringLiteral(u"\u00A9") << true;
        // Also two QChars, but the code point is a symbol: being a well-formed pair is not enough
        // to pass.
        QTest::newRow("emoji, a surrogate pair") << QStringLiteral(u"\U0001F600") << true;
        // The first half of the Deseret letter above, without its second half.
        QTest::newRow("half a surrogate pair") << QString(QChar(0xD801)) << true;
        // Invisible, and neither a letter nor a mark; let through, it would make two names that
        // look alike differ.
        QTest::newRow("zero-width space") << QStringLiteral(u"\u200B") << true;
        QTest::newRow("no key") << QString() << true;
    }
    void validateUserEntry()
    {
        QFETCH(QString, key);
        QFETCH(bool, refused);
        QCOMPARE(Module1::ValidateUserEntry(key), refused);
    }

    // Typing into a filtered field: refused keys never reach it, editing keys still work.
    void filteredField()
    {
        QLineEdit field;
        Module1::FilterUserEntry(&field);
        field.show();
        // The comma, slash and at sign are dropped one by one while their neighbours stay, so ten
        // typed characters leave seven.
        typeText(&field, QStringLiteral("Zoé, a/b@c"));
        QCOMPARE(field.text(), QStringLiteral("Zoé abc"));
        // If Left got through, the x would land before the c and give "Zoé abxc".
        QTest::keyClick(&field, Qt::Key_Left);
        QTest::keyClick(&field, Qt::Key_X);
        QCOMPARE(field.text(), QStringLiteral("Zoé abcx")); // the caret did not move
        QTest::keyClick(&field, Qt::Key_Backspace);
        QCOMPARE(field.text(), QStringLiteral("Zoé abc"));
        // With everything selected, a Delete that got through would empty the field, and an "a"
        // taken as typing would replace the whole text. Without a selection, Delete at the end of
        // the text would change nothing and the check would prove little.
        field.selectAll();
        QTest::keyClick(&field, Qt::Key_A, Qt::ControlModifier); // a shortcut, not typing
        QTest::keyClick(&field, Qt::Key_Delete);
        QCOMPARE(field.text(), QStringLiteral("Zoé abc"));
    }

    // The names people give, typed key by key into a name or password field, stay whole.
    void typedNamesKeepEveryLetter_data()
    {
        QTest::addColumn<QString>("name");
        for (const NameTable::TypedName &typed : NameTable::typedNames())
            QTest::newRow(typed.tag) << typed.name;
        // Joins a letter outside Latin-1, a space and a hyphen in one name.
        QTest::newRow("Polish teacher") << QStringLiteral(u"Ms \u0141ukasiewicz-Brown");
    }
    void typedNamesKeepEveryLetter()
    {
        QFETCH(QString, name);
        QLineEdit field;
        Module1::FilterUserEntry(&field);
        field.show();
        NameTable::typeKeys(&field, name);
        QCOMPARE(field.text(), name);
    }

    void keyOf_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("code");
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << QString() << 8;
        // Return and Enter carry the same text, "\r", so only the key can tell 13 from 3.
        QTest::newRow("return") << int(Qt::Key_Return) << QStringLiteral("\r") << 13;
        QTest::newRow("enter") << int(Qt::Key_Enter) << QStringLiteral("\r") << 3;
        QTest::newRow("escape") << int(Qt::Key_Escape) << QString() << 27;
        QTest::newRow("left") << int(Qt::Key_Left) << QString() << 28;
        QTest::newRow("down") << int(Qt::Key_Down) << QString() << 31;
        QTest::newRow("delete") << int(Qt::Key_Delete) << QString() << 127;
        // Here the text decides: Qt::Key_B is 66, the capital, while the expected code is 98, the
        // small letter typed.
        QTest::newRow("letter") << int(Qt::Key_B) << QStringLiteral("b") << int('b');
    }
    void keyOf()
    {
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(int, code);
        const QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCOMPARE(Module1::KeyOf(&event), QString(QChar(code)));
    }

    void fileTypes()
    {
        QCOMPARE(FileTypes::pTextPlain.Name, QStringLiteral("text/plain"));
        QCOMPARE(FileTypes::pQuorvelTest.Name, QStringLiteral("QuorvelTest"));
        QCOMPARE(FileTypes::pQuorvelPupil.Name, QStringLiteral("QuorvelPupil"));
        QCOMPARE(FileTypes::pTextPlain.Extensions, QStringList{".txt"});
        // Shares .txt with text/plain, so the extension alone does not settle the type.
        QCOMPARE(FileTypes::pQuorvelTest.Extensions, QStringList{".txt"});
        QCOMPARE(FileTypes::pQuorvelPupil.Extensions, QStringList{".qvp"});
        // Joins three four-letter codes so that one comparison covers them all: TEXT, Test and
        // Ppil.
        QCOMPARE(FileTypes::pTextPlain.MacType + FileTypes::pQuorvelTest.MacType +
                     FileTypes::pQuorvelPupil.MacType,
                 QStringLiteral("TEXTTestPpil"));
        QCOMPARE(FileTypes::pQuorvelPupil.MacCreator, QStringLiteral("Qvrl"));

        // Type names go in separated by one semicolon; the filters come out in the form Qt's file
        // dialogs take, separated by two.
        QCOMPARE(FileTypes::dialogFilter("text/plain;QuorvelTest"),
                 QStringLiteral("text/plain (*.txt);;QuorvelTest (*.txt)"));
        QCOMPARE(FileTypes::dialogFilter("QuorvelPupil"), QStringLiteral("QuorvelPupil (*.qvp)"));
        QCOMPARE(FileTypes::dialogFilter("nothing"), QString());

        // Upper case makes no difference, and of the two types with .txt the test type wins over
        // plain text.
        QCOMPARE(FileTypes::typeNameOf("/a/Unit 1/Week 2.TXT"), QStringLiteral("QuorvelTest"));
        QCOMPARE(FileTypes::typeNameOf("/a/Class/Ann.qvp"), QStringLiteral("QuorvelPupil"));
        QCOMPARE(FileTypes::typeNameOf("/a/Tests/Everything"), QString());
        // Only the last extension counts, so .txt in the middle of a name does not make it a test.
        QCOMPARE(FileTypes::typeNameOf("/a/notes.txt.bak"), QString());
    }

    void encodingAndModifiedMark()
    {
        // Letters and signs outside ASCII must come back unchanged.
        QCOMPARE(Module1::ChangeTextEncoding(QStringLiteral("Zoë √")), QStringLiteral("Zoë √"));

        QWidget window;
        window.setWindowTitle("Test Editor[*]");
        // Declared after its parent, so it is destroyed first and leaves the parent's list of
        // children. In the other order the window would delete an object that lives on the stack.
        QLineEdit child(&window);
        CarbonDeclares::SetWindowModified(&child, true); // marks the child's window
        QVERIFY(window.isWindowModified());
        CarbonDeclares::SetWindowModified(&window, false);
        QVERIFY(!window.isWindowModified());
        // Clearing a mark that is already clear must leave it clear, not toggle it.
        CarbonDeclares::SetWindowModified(&window, false);
        QVERIFY(!window.isWindowModified());
        // Nothing to compare: the call only has to return when there is no window.
        CarbonDeclares::SetWindowModified(nullptr, true);
    }
};

QV_TEST_MAIN(TestTextUtils)
#include "tst_textutils.moc"
