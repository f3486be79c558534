#include "platform/textfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

QStringList TextFile::splitLines(const QString &text)
{
    QStringList lines;
    QString current;
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines << current;
            current.clear();
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
        } else {
            current += c;
        }
    }
    if (!current.isEmpty())
        lines << current;
    return lines;
}

bool TextFile::readCapped(QIODevice &file, QByteArray *bytes)
{
    bytes->clear();
    if (!file.isSequential() && file.size() > MaxDataFileBytes)
        return false;
    // The size a file reports is only a hint: it is read in pieces, and no further than the limit.
    QByteArray data;
    QByteArray piece(65536, Qt::Uninitialized); // not on the stack: readers also run on fibers
    for (;;) {
        const qint64 n = file.read(piece.data(), piece.size());
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (data.size() + n > MaxDataFileBytes)
            return false;
        data.append(piece.constData(), qsizetype(n));
    }
    *bytes = std::move(data);
    return true;
}

QString TextFile::readAll(const QString &path, bool *ok)
{
    QFile file(path);
    QByteArray bytes;
    const bool read = file.open(QIODevice::ReadOnly) && readCapped(file, &bytes);
    if (ok)
        *ok = read;
    return read ? QString::fromUtf8(bytes) : QString();
}

QStringList TextFile::readLines(const QString &path, bool *ok)
{
    return splitLines(readAll(path, ok));
}

namespace
{
QStringList &privateFolders()
{
    static QStringList folders;
    return folders;
}

constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                               QFileDevice::WriteUser | QFileDevice::ExeUser;

// The permissions a private file is given: 0600 when new, else its own without group and other.
QFileDevice::Permissions privatePermissions(const QString &path)
{
    const QFileInfo existing(path);
    if (!existing.exists())
        return QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
               QFileDevice::WriteUser;
    return existing.permissions() & OwnerOnly;
}
} // namespace

void TextFile::setPrivateFolders(const QStringList &folders)
{
    privateFolders() = folders;
}

bool TextFile::isInPrivateFolder(const QString &path)
{
    const QString folder = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        return false;
    for (const QString &root : std::as_const(privateFolders())) {
        const QString canonical = QFileInfo(root).canonicalFilePath();
        if (!canonical.isEmpty() && (folder == canonical || folder.startsWith(canonical + u'/')))
            return true;
    }
    return false;
}

bool TextFile::writeAll(const QString &path, const QByteArray &data, QString *error)
{
    QSaveFile file(path);
    const bool ownerOnly = isInPrivateFolder(path);
    const QFileDevice::Permissions permissions =
        ownerOnly ? privatePermissions(path) : QFileDevice::Permissions();
    bool ok = file.open(QIODevice::WriteOnly);
    // Set on the temporary file (by its descriptor, whatever the umask) before it takes the name.
    if (ok && ownerOnly)
        ok = file.setPermissions(permissions);
    // flush() before commit(): commit() alone can report success after a failed final write.
    if (!ok || file.write(data) != data.size() || !file.flush() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool TextFile::writeLines(const QString &path, const QStringList &lines, const QString &lineEnd,
                          QString *error)
{
    QString text;
    for (const QString &line : lines) {
        text += line;
        text += lineEnd;
    }
    // Readers take one U+FEFF at the very start for a byte-order mark: a first value that begins
    // with one gets a mark of its own in front, so that it reads back whole.
    if (text.startsWith(QChar(0xFEFF)))
        text.prepend(QChar(0xFEFF));
    return writeAll(path, text.toUtf8(), error);
}
