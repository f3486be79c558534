#include "shell/helppage.h"

#include "shell/resourcefolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace Resources
{
namespace
{

bool sameContents(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.size() == data.size() && f.readAll() == data;
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QSaveFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size() && f.commit();
}

} // namespace

QString helpPagePath()
{
    initBuiltIn();
    const QString source = QStringLiteral(":/res/Help");
    const QString target = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           QStringLiteral("/Quorvel/Help");
    if (!QFileInfo::exists(source + QStringLiteral("/index.htm")))
        return {};

    QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString to = target + from.mid(source.size());
        QFile in(from);
        if (!in.open(QIODevice::ReadOnly))
            return {};
        const QByteArray data = in.readAll();
        if (sameContents(to, data))
            continue;
        if (!QDir().mkpath(QFileInfo(to).path()) || !writeFile(to, data))
            return {};
    }
    return target + QStringLiteral("/index.htm");
}

} // namespace Resources
