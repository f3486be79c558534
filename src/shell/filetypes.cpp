#include "shell/filetypes.h"

bool FileType::matches(const QString &path) const
{
    for (const QString &extension : Extensions) {
        if (path.endsWith(extension, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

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
