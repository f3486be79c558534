#pragma once
// The names every dialog that takes a name is tried with, and what each must come to there.
// Columns: "name" (as pasted into the field, or as the save dialog hands back the file name),
// "message" (the refusal shown; empty when none), "okOff" (OK stays off: nothing to refuse, nothing
// made) and "made" (the name of what is made, empty when nothing is).
#include <QString>
#include <QTest>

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
    SaveDialog, // a file name chosen in a save dialog, ".txt" added to a name without a dot
};

inline QString times(const QString &text, int n)
{
    return text.repeated(n);
}

// What the platform's save dialog makes of a typed name: ".txt" added when it has no dot.
inline QString chosenFileName(const QString &typed)
{
    return typed.contains(u'.') ? typed : typed + QStringLiteral(".txt");
}

inline void addRows(Dialog dialog)
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("okOff");
    QTest::addColumn<QString>("made");
    const bool nameField = dialog != Dialog::SaveDialog;
    auto row = [&](const char *tag, const QString &typed, const QString &message, bool okOff, const QString &made) {
        const QString name = nameField ? typed : chosenFileName(typed);
        QTest::newRow(tag) << name << message << okOff << (made.isEmpty() || nameField ? made : chosenFileName(made));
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
}
} // namespace NameTable
