#pragma once
// The test file: one word per line, "word[/alternate]" + Chr(17) + saying, each line ended by a
// carriage return. Reading and writing here, apart from any window; the main window's loader and
// import and the test editor all go through these rules.
#include <QChar>
#include <QString>
#include <QStringList>

namespace TestFileFormat
{

inline const QChar FieldSeparator = QChar(17);
inline const QChar AltSeparator = QLatin1Char('/');
inline const QChar PlainTextSeparator = QLatin1Char(';');
inline const QString Extension = QStringLiteral(".txt");
inline const QString TestsFolderName = QStringLiteral("Tests");
inline const QString MasterTestName = QStringLiteral("Everything");

// The five parallel arrays of a test, used from index 1; element 0 is never a word.
struct TestWords {
    QStringList Word = QStringList(1);
    QStringList AltWord = QStringList(1);
    QStringList FullWord = QStringList(1);
    QStringList Saying = QStringList(1);
    QStringList EntireLine = QStringList(1);

    int count() const { return int(FullWord.size()) - 1; }
};

// A line as every reader takes it apart: the word field before the first Chr(17), the saying
// between the first and a second Chr(17); nothing is trimmed.
void splitLine(const QString &line, QString &fullWord, QString &saying);
// The word field: the spelling before the first "/", the alternate between it and a second "/".
void splitWordField(const QString &fullWord, QString &word, QString &altWord);

// The loader's reading of a whole file: white space before the first word is dropped, and blank
// lines after the last; lines end with CR, LF or CRLF, and every line between (an empty one too)
// is a word, taken as it stands. A text of nothing but white space holds no word.
TestWords parse(const QString &text);

enum class ReadResult { Ok, Missing, Empty, CannotRead };
// Reads a test file. Missing: no such file; Empty: zero bytes; CannotRead: it exists but cannot
// be opened or read (a folder, no permission, gone meanwhile). out changes only on Ok.
ReadResult read(const QString &path, TestWords &out);

// The file's lines (without line ends), rebuilt from FullWord and Saying; a field never carries
// Chr(17) or a line end, so the file reads back as written.
QStringList compose(const TestWords &words);
// Writes the test atomically; a failure leaves the old file whole and error says why. A save
// removes the temporaries that saves of this test killed long ago left beside it.
bool write(const QString &path, const TestWords &words, QString *error = nullptr);

// Import of a text file or a test file. A file written by this program is told by its Chr(17)
// separators (the platform keeps no file-type codes); in it Chr(17) separates word and saying,
// in any other text ";" does.
QChar importSeparator(const QString &text);
// The lines of an imported file, any line end; an empty file gives one empty line.
QStringList importLines(const QString &text);
// One imported line: split only when the separator occurs exactly once, the word field only
// when "/" occurs exactly once; nothing is trimmed. EntireLine is FullWord, Chr(17), Saying.
void importLine(const QString &line, QChar separator, QString &fullWord, QString &saying, QString &word,
                QString &altWord, QString &entireLine);

// The test's name for a file: its file name without its final ".txt" (letter case ignored); a
// ".txt" anywhere else is part of the name.
QString testNameOf(const QString &path);
// The unit of a test file: the name of the folder holding it; empty for the Tests folder itself.
QString unitOf(const QString &path);

} // namespace TestFileFormat
