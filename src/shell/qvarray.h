#pragma once
// Arrays of the shared records keep the 1-based use of their elements: element 0 exists and
// is usually empty, and ubound() is the last index (size - 1, or -1 when empty).
#include <QString>
#include <QStringList>
#include <QVector>

template <typename C> inline int ubound(const C &c) { return int(c.size()) - 1; }

// Resizes c so that its last index is bound, keeping existing elements.
template <typename C> inline void redim(C &c, int bound) { c.resize(bound + 1); }

// Two-dimensional text array used by the drill log: (field, entry).
struct StringGrid {
    QVector<QStringList> cells; // cells[field][entry]

    StringGrid(int fieldBound = 0, int entryBound = 0) { redim(fieldBound, entryBound); }
    void redim(int fieldBound, int entryBound)
    {
        cells.resize(fieldBound + 1);
        for (auto &column : cells)
            column.resize(entryBound + 1);
    }
    int ubound(int dimension) const
    {
        if (dimension == 1)
            return int(cells.size()) - 1;
        return cells.isEmpty() ? -1 : int(cells[0].size()) - 1;
    }
    QString &operator()(int field, int entry) { return cells[field][entry]; }
    const QString &operator()(int field, int entry) const { return cells[field][entry]; }
};
