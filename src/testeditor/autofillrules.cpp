/*
 * The master text is cut into sorted lines, the lines are parsed into parallel word and saying
 * lists, and words are then looked up through a table of line ends. The lookup relies on the sort,
 * which puts lines with the same first character side by side, so build() must be given the result
 * of sortedPieces(). A position in the lists is the piece's number, and 0 stands for no line.
 */
#include "testeditor/autofillrules.h"

#include <algorithm>

#include "testeditor/testfile.h"

namespace AutoFill
{

namespace
{
// The index slot of a text's first character in lower case; -1 for an empty text, IndexSize
// and above beyond the index.
int slotOf(const QString &text)
{
    if (text.isEmpty())
        return -1;
    return int(text.at(0).toLower().unicode());
}
} // namespace

QStringList sortedPieces(const QString &text)
{
    QString normal = text;
    // CRLF goes first: replacing the bare LF first would turn each pair into two breaks and add an
    // empty piece.
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    normal.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    QStringList pieces = normal.split(QLatin1Char('\r'));
    // Lines that begin alike lie together, in the order of their first character's code.
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const QString &a, const QString &b) { return a.toLower() < b.toLower(); });
    return pieces;
}

bool build(const QStringList &pieces, Master &out, const std::function<void()> &yield)
{
    out = Master();
    for (int i = 1; i < pieces.size(); ++i) {
        QString word, saying;
        TestFileFormat::splitLine(pieces.at(i), word, saying);
        out.EvWord << word;
        out.EvSaying << saying;
        const int slot = slotOf(word);
        if (slot >= IndexSize)
            return false;
        if (slot >= 0)
            out.FirstLetterIndex[slot] = i;
        if (yield)
            yield();
    }
    return true;
}

Seek find(const Master &master, const QString &word, const QString &altWord, const QString &fullWord, int &at,
          const std::function<void()> &yield)
{
    at = 0;
    const int k = slotOf(fullWord);
    if (k >= IndexSize)
        return Seek::OutOfRange;
    if (k < 0)
        return Seek::NotFound;
    // With apple, bat and bee at 1 to 3, slot a holds 1 and slot b holds 3, so a word in b scans 2
    // to 3. A slot without lines holds 0: as the preceding slot it makes the scan start at 1, as
    // the word's own it leaves nothing to scan.
    const int from = k > 0 ? master.FirstLetterIndex[k - 1] + 1 : 1;
    const int to = master.FirstLetterIndex[k];
    for (int i = from; i <= to; ++i) {
        const QString &ev = master.EvWord.at(i);
        const bool same = !ev.isEmpty() && (ev.compare(word, Qt::CaseInsensitive) == 0 ||
                                            ev.compare(altWord, Qt::CaseInsensitive) == 0);
        if (same && !master.EvSaying.at(i).isEmpty()) {
            at = i;
            return Seek::Found;
        }
        if (yield)
            yield();
    }
    return Seek::NotFound;
}

} // namespace AutoFill
