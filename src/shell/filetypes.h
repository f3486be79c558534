#pragma once
// The kinds of file the program opens and saves, used by name. Files are told apart by
// extension; the Mac type and creator codes are kept for the record only.
#include <QFileDialog>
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
// path with ".txt" at its end, whatever else its name holds ("Week 3.1" too); a path that already
// ends in ".txt" (any letter case) and the empty text come back as they are.
QString withTextExtension(const QString &path);
} // namespace FileTypes

// The save dialog for a test or an exported text: the file is named with ".txt" at its end also
// when the typed name holds a dot, which Qt's own default suffix leaves alone. The name is
// completed before the dialog's own checks, so the question about replacing a file asks about
// the file that will be written.
class TextSaveDialog : public QFileDialog
{
public:
    explicit TextSaveDialog(QWidget *parent);
    void accept() override;
};
