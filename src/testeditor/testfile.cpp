#include "testeditor/testfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/textfile.h"

namespace TestFileFormat
{

namespace
{

// The first field of text before sep, and the text between the first and a second sep.
void firstTwoFields(const QString &text, QChar sep, QString &first, QString &second)
{
    const qsizetype at = text.indexOf(sep);
    if (at < 0) {
        first = text;
        second.clear();
        return;
    }
    first = text.left(at);
    const qsizetype next = text.indexOf(sep, at + 1);
    second = next < 0 ? text.mid(at + 1) : text.mid(at + 1, next - at - 1);
}

// A stored field must not split its line on reading.
QString storable(QString field)
{
    field.remove(FieldSeparator);
    field.remove(QLatin1Char('\r'));
    field.remove(QLatin1Char('\n'));
    return field;
}

} // namespace

void splitLine(const QString &line, QString &fullWord, QString &saying)
{
    firstTwoFields(line, FieldSeparator, fullWord, saying);
}

void splitWordField(const QString &fullWord, QString &word, QString &altWord)
{
    firstTwoFields(fullWord, AltSeparator, word, altWord);
}

TestWords parse(const QString &text)
{
    TestWords t;
    // White space before the first word goes; after the last line only blank lines go, so that
    // the last saying keeps its trailing blanks like every other.
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    QStringList lines = TextFile::splitLines(text.mid(start));
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    for (const QString &line : std::as_const(lines)) {
        QString full, saying, word, alt;
        splitLine(line, full, saying);
        splitWordField(full, word, alt);
        t.EntireLine << line;
        t.FullWord << full;
        t.Saying << saying;
        t.Word << word;
        t.AltWord << alt;
    }
    return t;
}

ReadResult read(const QString &path, TestWords &out)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return ReadResult::Missing;
    if (info.isFile() && info.size() == 0)
        return ReadResult::Empty;
    QFile file(path);
    if (!TextFile::openForReading(file))
        return ReadResult::CannotRead;
    QByteArray bytes;
    if (!TextFile::readCapped(file, &bytes))
        return ReadResult::CannotRead;
    out = parse(QString::fromUtf8(bytes));
    return ReadResult::Ok;
}

QStringList compose(const TestWords &words)
{
    QStringList lines;
    for (int i = 1; i <= words.count(); ++i) {
        const QString saying = i < words.Saying.size() ? words.Saying.at(i) : QString();
        lines << storable(words.FullWord.at(i)) + FieldSeparator + storable(saying);
    }
    return lines;
}

bool write(const QString &path, const TestWords &words, QString *error)
{
    if (!TextFile::writeLines(path, compose(words), QStringLiteral("\r"), error))
        return false;
    // Test saves take no lock: of what killed saves left, only what no save can still be writing.
    TextFile::removeLeftovers(path, TextFile::LeftoverAge::Old);
    return true;
}

QChar importSeparator(const QString &text)
{
    return text.contains(FieldSeparator) ? FieldSeparator : PlainTextSeparator;
}

QStringList importLines(const QString &text)
{
    QStringList lines = TextFile::splitLines(text);
    if (lines.isEmpty())
        lines << QString();
    return lines;
}

void importLine(const QString &line, QChar separator, QString &fullWord, QString &saying, QString &word,
                QString &altWord, QString &entireLine)
{
    if (line.count(separator) == 1) {
        const qsizetype at = line.indexOf(separator);
        fullWord = line.left(at);
        saying = line.mid(at + 1);
    } else {
        fullWord = line;
        saying.clear();
    }
    if (fullWord.count(AltSeparator) == 1) {
        const qsizetype at = fullWord.indexOf(AltSeparator);
        word = fullWord.left(at);
        altWord = fullWord.mid(at + 1);
    } else {
        word = fullWord;
        altWord.clear();
    }
    entireLine = fullWord + FieldSeparator + saying;
}

QString testNameOf(const QString &path)
{
    // Only the extension goes: "Notes.txt list.txt" is the test "Notes.txt list", and the
    // reference saved under that name finds its file again.
    const QString name = QFileInfo(path).fileName();
    return name.endsWith(Extension, Qt::CaseInsensitive) ? name.left(name.size() - Extension.size()) : name;
}

QString unitOf(const QString &path)
{
    const QString folder = QFileInfo(QFileInfo(path).absolutePath()).fileName();
    return folder.compare(TestsFolderName, Qt::CaseInsensitive) == 0 ? QString() : folder;
}

} // namespace TestFileFormat
