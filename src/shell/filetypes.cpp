/*
 * Describes the file kinds once and answers questions about them by name or by extension.
 * dialogFilter turns a list of names into a Qt filter, typeNameOf goes from a path to a name, and
 * withTextExtension completes a name. TextSaveDialog applies that completion to the typed text
 * before Qt's own accept runs.
 */
#include "shell/filetypes.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

bool FileType::matches(const QString &path) const
{
    for (const QString &extension : Extensions) {
        if (path.endsWith(extension, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// These are globals built at start-up, in an order C++ does not fix between source files, so
// another file's static initialiser must not rely on them.
const FileType FileTypes::pTextPlain{
    QStringLiteral("text/plain"), {QStringLiteral(".txt")}, QStringLiteral("TEXT"), QStringLiteral("Qvrl")};
const FileType FileTypes::pQuorvelTest{
    QStringLiteral("QuorvelTest"), {QStringLiteral(".txt")}, QStringLiteral("Test"), QStringLiteral("Qvrl")};
const FileType FileTypes::pQuorvelPupil{
    QStringLiteral("QuorvelPupil"), {QStringLiteral(".qvp")}, QStringLiteral("Ppil"), QStringLiteral("Qvrl")};

namespace
{
const FileType *byName(const QString &name)
{
    for (const FileType *type :
         {&FileTypes::pTextPlain, &FileTypes::pQuorvelTest, &FileTypes::pQuorvelPupil}) {
        if (type->Name.compare(name, Qt::CaseInsensitive) == 0)
            return type;
    }
    return nullptr;
}
} // namespace

// "text/plain;QuorvelTest" gives "text/plain (*.txt);;QuorvelTest (*.txt)"; with no known name the
// result is empty.
QString FileTypes::dialogFilter(const QString &names)
{
    QStringList filters;
    for (const QString &name : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const FileType *type = byName(name.trimmed());
        if (!type)
            continue;
        QStringList patterns;
        for (const QString &extension : type->Extensions)
            patterns << QLatin1Char('*') + extension;
        filters << QStringLiteral("%1 (%2)").arg(type->Name, patterns.join(QLatin1Char(' ')));
    }
    return filters.join(QStringLiteral(";;"));
}

QString FileTypes::typeNameOf(const QString &path)
{
    // A test and a plain text list share ".txt"; the program's own kind is named.
    for (const FileType *type : {&FileTypes::pQuorvelTest, &FileTypes::pQuorvelPupil}) {
        if (type->matches(path))
            return type->Name;
    }
    return QString();
}

QString FileTypes::withTextExtension(const QString &path)
{
    // Relies on the type listing at least one extension.
    const QString extension = pQuorvelTest.Extensions.constFirst();
    if (path.isEmpty() || path.endsWith(extension, Qt::CaseInsensitive))
        return path;
    return path + extension;
}

TextSaveDialog::TextSaveDialog(QWidget *parent) : QFileDialog(parent)
{
    // Our accept() runs only in Qt's own dialog.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setDefaultSuffix(QStringLiteral("txt"));
}

void TextSaveDialog::accept()
{
    // Found by the object name Qt gives the field in its own dialog. If it is missing, the name
    // goes to Qt unchanged and only the default suffix applies.
    auto *edit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    const QString typed = edit ? edit->text() : QString();
    // Several quoted names, a folder to go into or a name ending in "/" are the dialog's own business.
    if (edit && !typed.trimmed().isEmpty() && !typed.contains(u'"') && !typed.endsWith(u'/') &&
        typed != QLatin1String(".") && typed != QLatin1String("..")) {
        // A relative name is taken from the folder on show; an absolute one stays as typed.
        const QString full = QDir(directory()).absoluteFilePath(typed);
        // An existing folder keeps its name so that the dialog can enter it; otherwise "Week 3.1"
        // becomes "Week 3.1.txt".
        if (!QFileInfo(full).isDir())
            edit->setText(FileTypes::withTextExtension(typed));
    }
    QFileDialog::accept();
}
