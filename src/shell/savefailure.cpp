/*
 * Turns a failed save into sentences for the user. cause() combines the state of the disk at the
 * time of the call with the writer's text, which is matched against system error wordings and not
 * passed on. Its tests run in order and the first match wins. An empty result means locked, and
 * reason() and message() then use lockedSentence() instead.
 */
#include "shell/savefailure.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include "platform/textfile.h"
#include "shell/module1.h"

namespace
{
QString quoted(const QString &text)
{
    return u'"' + text + u'"';
}

// Whether the writer's text is the system's wording for errno code.
bool says(const QString &error, int code)
{
    const QString system = QString::fromLocal8Bit(std::strerror(code));
    // An empty wording must be ruled out first, since contains() is true for an empty string and
    // every error would match.
    return !system.isEmpty() && error.contains(system, Qt::CaseInsensitive);
}

bool inNetworkFolder(const QString &path)
{
    if (!Module1::NetworkActive || Module1::NetworkFolder.isEmpty())
        return false;
    // Both paths are canonical, so links on the way don't matter. The folder of path is resolved,
    // not path itself, because the file may not exist and would then give an empty string.
    const QString folder = QFileInfo(Module1::NetworkFolder).canonicalFilePath();
    const QString here = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    // The added slash keeps a sibling out: with "/srv/Net" as the folder, "/srv/Net/Pupils"
    // matches but "/srv/Network" does not.
    return !folder.isEmpty() && (here == folder || here.startsWith(folder + u'/'));
}
} // namespace

QString SaveFailure::cause(const QString &path, const QString &error)
{
    const QFileInfo info(path);
    const QFileInfo folder(info.absolutePath());
    if (!folder.isDir())
        return QStringLiteral("the folder ") + quoted(folder.fileName()) + QStringLiteral(" is gone.");
    if (info.isDir())
        return QStringLiteral("a folder stands in its place.");
    // exists() follows the link, so it is false here although the link itself is there.
    if (info.isSymLink() && !info.exists())
        return QStringLiteral("a link to nothing stands in its place.");
    // Nothing was written when the file could not be read first: the readers take no data file
    // larger than this.
    if (error.isEmpty() && info.isFile() && info.size() > TextFile::MaxDataFileBytes)
        return QStringLiteral("it is too large to read (more than %1 MiB), so it was left as it is.")
            .arg(TextFile::MaxDataFileBytes / (1024 * 1024));
    if (says(error, ENOSPC) || says(error, EDQUOT))
        return QStringLiteral("the disk is full.");
    if (says(error, EFBIG))
        return QStringLiteral("the file is too large for the disk.");
    if (says(error, ENAMETOOLONG))
        return QStringLiteral("its name is too long.");
    // Comes after the disk and name causes, so a full disk is not reported as a locked folder.
    if (!folder.isWritable() || (info.exists() && !info.isWritable()) || says(error, EACCES) ||
        says(error, EPERM) || says(error, EROFS))
        return QString();
    if (info.exists() && !info.isReadable())
        return QStringLiteral("it could not be read.");
    if (says(error, EIO))
        return QStringLiteral("the disk could not be written.");
    return QStringLiteral("it could not be written.");
}

QString SaveFailure::lockedSentence(const QString &path)
{
    const QString folder = quoted(QFileInfo(QFileInfo(path).absolutePath()).fileName());
    if (inNetworkFolder(path))
        return QStringLiteral("Make sure Access Privileges are set correctly for the folder ") + folder + u'.';
    return QStringLiteral("Make sure the folder ") + folder + QStringLiteral(" is not locked.");
}

QString SaveFailure::reason(const QString &path, const QString &error)
{
    QString text = cause(path, error);
    if (text.isEmpty())
        return lockedSentence(path);
    // The empty text has returned above, so there is a first character to capitalise.
    text[0] = text.at(0).toUpper();
    return text;
}

QString SaveFailure::message(const QString &path, const QString &error)
{
    const QString file = QStringLiteral("The file ") + quoted(QFileInfo(path).fileName());
    const QString text = cause(path, error);
    if (text.isEmpty())
        return file + QStringLiteral(" couldn't be saved. ") + lockedSentence(path);
    return file + QStringLiteral(" couldn't be saved: ") + text;
}
