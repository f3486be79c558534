#pragma once
// The loaded test: parallel arrays used from index 1 in test order.
#include "shell/qvarray.h"

class QTextStream;

namespace Module1 {
inline QStringList Word = QStringList(1);
inline QStringList AltWord = QStringList(1);
inline QStringList FullWord = QStringList(1);
inline QStringList Saying = QStringList(1);
inline QStringList EntireLine = QStringList(1);

// The positions of the words with a spelling in a word list used from index 1, in test order:
// a word whose spelling was emptied (the editor keeps it with its saying) is none to drill or
// to master.
inline QVector<int> DrillableWords(const QStringList &word)
{
    QVector<int> positions;
    for (int i = 1; i < word.size(); ++i)
        if (!word.at(i).trimmed().isEmpty())
            positions.append(i);
    return positions;
}
// Those of the loaded test: the words a drill can present.
inline QVector<int> DrillableWords()
{
    return DrillableWords(Word);
}

inline QString TestFile;
inline bool changed = false;
inline QString f;                  // file being imported as a test
inline QTextStream *fs = nullptr;  // the test editor's output stream
} // namespace Module1
