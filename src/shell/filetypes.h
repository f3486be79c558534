#pragma once
// The kinds of file the program opens and saves, used by name. Files are told apart by
// extension; the Mac type and creator codes are kept for the record only.
#include <QString>
#include <QStringList>

struct FileType {
    QString Name;
    QStringList Extensions; // with the leading dot
    QString MacType;
    QString MacCreator;

    // True when path ends with one of the extensions (letter case ignored).
    bool matches(const QString &path) const;
};

namespace FileTypes
{
extern const FileType pTextPlain;
extern const FileType pQuorvelTest;
extern const FileType pQuorvelPupil;

// A file dialog filter for the types named in names, separated by ";"
// ("text/plain;QuorvelTest"). Unknown names are left out.
QString dialogFilter(const QString &names);
// The type name of a file as told by its extension: "QuorvelTest" for ".txt", "QuorvelPupil"
// for ".qvp", empty for anything else.
QString typeNameOf(const QString &path);
} // namespace FileTypes
