#pragma once
// Auto-fill's reading of the master test apart from any window: its lines sorted with letter
// case ignored, the word and saying of each, and an index of where each first character's
// lines end, so that a word is sought only among the lines that begin as it does.
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace AutoFill
{

// The index covers character codes 0 to 255.
inline constexpr int IndexSize = 256;

struct Master {
    QStringList EvWord = QStringList(1);   // positions 1 to N
    QStringList EvSaying = QStringList(1); // positions 1 to N
    QVector<int> FirstLetterIndex = QVector<int>(IndexSize, 0);
    int count() const { return int(EvWord.size()) - 1; }
};

// The pieces of the text between line ends (CR, LF or CRLF), sorted; piece 0 is never used.
QStringList sortedPieces(const QString &text);
// Builds the master from sorted pieces; yield runs after each line. False when a word field
// begins with a character whose lower case lies beyond the index.
bool build(const QStringList &pieces, Master &out, const std::function<void()> &yield = {});

enum class Seek { Found, NotFound, OutOfRange };
// Seeks the line for a test word: within the lines of its first character, the first whose word
// equals the spelling or the alternate (letter case ignored) and has a saying. at is set to it.
Seek find(const Master &master, const QString &word, const QString &altWord, const QString &fullWord, int &at,
          const std::function<void()> &yield = {});

} // namespace AutoFill
