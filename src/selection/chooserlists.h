#pragma once
// What the chooser's lists hold, read from the data folders every time a list is built.
#include <QString>
#include <QStringList>

namespace ChooserLists
{
enum class FileKind {
    Pupils,   // names ending in ".qvp", but for someone's own files (PupilFileFormat::holdsOf)
    Tests,    // names ending in ".txt", not beginning with "."
    AllTests, // names ending in ".txt"
};

// The "None" row (any letter case) stands for the root folder itself.
bool isNone(const QString &text);
// The sub-folders of root that are listed as classes or units: folders (links followed) that
// the file manager shows (no leading ".", not named in the folder's ".hidden" file), sorted.
QStringList folderRows(const QString &root);
// The files of folder listed in the second list, each without its final extension, sorted.
QStringList fileRows(const QString &folder, FileKind kind);
// name without its last four characters when they are ext in any letter case.
QString withoutExtension(const QString &name, const QString &ext);
// Ascending, letter case ignored; names that differ only in case keep a fixed order.
void sortRows(QStringList &rows);
} // namespace ChooserLists
