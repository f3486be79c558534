#pragma once
// The names every dialog that takes a name is tried with, and what each must come to there.
// Columns: "name" (as pasted into the field, or as typed into the save dialog and handed back),
// "message" (the refusal shown; empty when none), "okOff" (OK stays off: nothing to refuse, nothing
// made) and "made" (the name of what is made, empty when nothing is).
#include <QFileDialog>
#include <QLineEdit>
#include <QString>
#include <QTest>

#include "testenv.h"

namespace NameTable
{
// The refusals as the user reads them.
inline const QString Unusable = QStringLiteral("That name cannot be used. Please choose a name without \"/\" or "
                                               "control characters that is not \".\" or \"..\".");
inline const QString LeadingDot = QStringLiteral("That name cannot be used. A name may not begin with \".\".");
inline const QString Empty =
    QStringLiteral("That name cannot be used. A name may not be empty or made only of blanks.");
inline const QString TooLong =
    QStringLiteral("That name cannot be used. It is too long: please choose a shorter name.");

enum class Dialog {
    NewClass,   // a name field of 128 characters, a folder
    NewPupil,   // a name field of 100 characters, a file with ".qvp"
    SaveDialog, // a file name chosen in a save dialog: a test or an export, ".txt" at its end
};

inline QString times(const QString &text, int n)
{
    return text.repeated(n);
}

// The file a typed name makes in a save dialog: ".txt" at its end whatever dots the name holds,
// not doubled where the name already ends in it.
inline QString chosenFileName(const QString &typed)
{
    return typed.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive) ? typed : typed + QStringLiteral(".txt");
}

// Names people give, typed key by key: dots inside, accents, letters of other scripts.
struct TypedName {
    const char *tag;
    QString name;
};
inline QList<TypedName> typedNames()
{
    return {
        {"dotted number", QStringLiteral("Week 3.1")},
        {"dotted title", QStringLiteral("Mrs. O'Neil's Words")},
        {"dot and blank", QStringLiteral("Week 3. Troublers")},
        {"accented", QStringLiteral(u"Zo\u00EB Ch\u00E2teau-M\u00FCller")},
        {"Polish", QStringLiteral(u"Ms \u0141ukasiewicz-Brown \u017C\u00F3\u0142\u0107")},
        {"Greek", QStringLiteral(u"\u0391\u03B8\u03B7\u03BD\u03AC")},
        {"combining accent", QStringLiteral(u"Jose\u0301 Rene\u0301e")},
        {"beyond the basic plane", QStringLiteral(u"Ann \U00010400\U00010428")},
    };
}

// Types text into widget key by key, each key carrying its character, as a keyboard layout of
// the letter's language delivers it (QTest::keyClicks takes Latin-1 only). A character beyond
// the basic plane comes as one key with both halves of its pair.
inline void typeKeys(QWidget *widget, const QString &text)
{
    for (int i = 0; i < text.size(); ++i) {
        const int n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString key = text.mid(i, n);
        i += n - 1;
        const QChar c = key.at(0);
        const Qt::Key code = c.unicode() < 0x80 && c.isLetterOrNumber() ? Qt::Key(c.toUpper().unicode())
                             : c == u' '                                   ? Qt::Key_Space
                                                                           : Qt::Key_unknown;
        const Qt::KeyboardModifiers modifiers = c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
        QTest::sendKeyEvent(QTest::Press, widget, code, key, modifiers);
        QTest::sendKeyEvent(QTest::Release, widget, code, key, modifiers);
    }
}

// A person typing name into the file name field of the save dialog in front, over what it
// held, and pressing Return.
inline void typeIntoSaveDialog(QFileDialog *dialog, const QString &name)
{
    auto *edit = dialog->findChild<QLineEdit *>("fileNameEdit");
    QVERIFY(edit);
    dialog->activateWindow();
    QVERIFY(TestEnv::waitActive(dialog));
    edit->setFocus();
    QVERIFY(TestEnv::waitFor([edit] { return edit->hasFocus(); }));
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    typeKeys(edit, name);
    QCOMPARE(edit->text(), name);
    QTest::keyClick(edit, Qt::Key_Return);
}

inline void addRows(Dialog dialog)
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("okOff");
    QTest::addColumn<QString>("made");
    const bool nameField = dialog != Dialog::SaveDialog;
    auto row = [&](const char *tag, const QString &typed, const QString &message, bool okOff, const QString &made) {
        QTest::newRow(tag) << typed << message << okOff << (made.isEmpty() || nameField ? made : chosenFileName(made));
    };
    auto refused = [&](const char *tag, const QString &typed, const QString &message) {
        row(tag, typed, message, false, QString());
    };
    // Nothing to see: a name dialog keeps OK off; a save dialog's name is refused as empty.
    auto empty = [&](const char *tag, const QString &typed) {
        if (nameField)
            row(tag, typed, QString(), true, QString());
        else
            refused(tag, typed, Empty);
    };
    auto made = [&](const char *tag, const QString &typed, const QString &result) {
        row(tag, typed, QString(), false, result);
    };

    refused("hidden", QStringLiteral(".hidden"), LeadingDot);
    refused("two dots and a letter", QStringLiteral("..x"), LeadingDot);
    empty("three blanks", QStringLiteral("   "));
    empty("zero-width only", QStringLiteral(u"\u200B\u2060\uFEFF"));
    empty("no-break and ideographic blanks", QStringLiteral(u"\u00A0\u3000"));
    refused("direction override", QStringLiteral(u"Ann\u202Etxt.exe"), Unusable);
    refused("zero-width inside", QStringLiteral(u"An\u200Bn"), Unusable);
    const QString accented128 = times(QStringLiteral(u"\u00E9"), 128); // 256 bytes
    if (dialog == Dialog::NewPupil)
        made("128 accented letters, the field keeps 100", accented128, times(QStringLiteral(u"\u00E9"), 100));
    else
        refused("128 accented letters", accented128, TooLong);
    // Three bytes each: too long for a file even in a field of 100.
    refused("100 CJK letters", times(QStringLiteral(u"\u6F22"), 100), TooLong);
    // At the limit and one byte over it: 255 bytes for a folder; 240 for a file, extension
    // included, so that the writer's temporary (fifteen more) fits.
    const QString cjk = QStringLiteral(u"\u6F22");
    if (dialog == Dialog::NewClass) {
        made("255 bytes", times(cjk, 85), times(cjk, 85));
        refused("256 bytes", times(cjk, 85) + "a", TooLong);
    } else {
        made("240 bytes with the extension", times(cjk, 78) + "ab", times(cjk, 78) + "ab");
        refused("241 bytes with the extension", times(cjk, 78) + "abc", TooLong);
    }
    made("a good name", QStringLiteral("Anna"), QStringLiteral("Anna"));
    made("100 accented letters", times(QStringLiteral(u"\u00E9"), 100), times(QStringLiteral(u"\u00E9"), 100));
    for (const TypedName &typed : typedNames())
        made(typed.tag, typed.name, typed.name);
    if (!nameField)
        made("ends in .txt already", QStringLiteral("Week 4.TXT"), QStringLiteral("Week 4.TXT"));
}
} // namespace NameTable
