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

// The positions of the words a drill can present, in test order: a word without a spelling
// (the editor keeps an emptied word with its saying) is passed over.
inline QVector<int> DrillableWords()
{
    QVector<int> positions;
    for (int i = 1; i < Word.size(); ++i)
        if (!Word.at(i).trimmed().isEmpty())
            positions.append(i);
    return positions;
}

inline QString TestFile;
inline bool changed = false;
inline QString f;                  // file being imported as a test
inline QTextStream *fs = nullptr;  // the test editor's output stream
} // namespace Module1
