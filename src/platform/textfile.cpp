#include "platform/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <dirent.h>
#include <fcntl.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
QString systemError(int code)
{
    return QString::fromLocal8Bit(::strerror(code));
}
} // namespace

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

bool TextFile::openForReading(QFile &file, QString *error)
{
    // Opened without waiting (a named pipe would wait for a writer for ever), then kept only
    // when it is a regular file.
    const int fd = ::open(QFile::encodeName(file.fileName()).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = systemError(errno);
        return false;
    }
    struct stat st {};
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        if (error)
            *error = S_ISDIR(st.st_mode) ? systemError(EISDIR) : QStringLiteral("not a regular file");
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QString TextFile::readAll(const QString &path, bool *ok)
{
    QFile file(path);
    QByteArray bytes;
    const bool read = openForReading(file) && readCapped(file, &bytes);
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
std::function<QStringList()> &sharedFolderSource()
{
    static std::function<QStringList()> source;
    return source;
}

// Whether the folder that holds path is one of roots or lies below one, links followed.
bool isBelowOneOf(const QString &path, const QStringList &roots)
{
    const QString folder = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        return false;
    for (const QString &root : roots) {
        if (root.isEmpty())
            continue;
        const QString canonical = QFileInfo(root).canonicalFilePath();
        if (!canonical.isEmpty() && (folder == canonical || folder.startsWith(canonical + u'/')))
            return true;
    }
    return false;
}

QFileDevice::Permissions permissionsOf(mode_t mode)
{
    QFileDevice::Permissions p;
    if (mode & S_IRUSR)
        p |= QFileDevice::ReadOwner | QFileDevice::ReadUser;
    if (mode & S_IWUSR)
        p |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
    if (mode & S_IXUSR)
        p |= QFileDevice::ExeOwner | QFileDevice::ExeUser;
    if (mode & S_IRGRP)
        p |= QFileDevice::ReadGroup;
    if (mode & S_IWGRP)
        p |= QFileDevice::WriteGroup;
    if (mode & S_IXGRP)
        p |= QFileDevice::ExeGroup;
    if (mode & S_IROTH)
        p |= QFileDevice::ReadOther;
    if (mode & S_IWOTH)
        p |= QFileDevice::WriteOther;
    if (mode & S_IXOTH)
        p |= QFileDevice::ExeOther;
    return p;
}

// The permissions a file in a shared folder is given: its own, widened to what a new file gets.
QFileDevice::Permissions sharedPermissions(const QString &path)
{
    QFileDevice::Permissions p = permissionsOf(0666 & ~TextFile::currentUmask());
    const QFileInfo existing(path);
    if (existing.exists())
        p |= existing.permissions();
    return p;
}

// The umask as the process had it when first asked, for a system without /proc.
mode_t umaskAtStart()
{
    static const mode_t mask = [] {
        const mode_t m = ::umask(0);
        ::umask(m);
        return m;
    }();
    return mask;
}

// The group a new item in a folder gets when the folder hands its own down (set-group-ID, as on a
// share set up for a group of accounts); none when new items take their maker's group.
std::optional<gid_t> handedDownGroup(const struct stat &folder)
{
    if (S_ISDIR(folder.st_mode) && (folder.st_mode & S_ISGID))
        return folder.st_gid;
    return std::nullopt;
}

bool settleOne(const QString &path, bool ownerOnly, mode_t umask, std::optional<gid_t> group)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {
    };
    if (::lstat(name.constData(), &st) != 0)
        return false;
    if (S_ISLNK(st.st_mode))
        return true; // a link has no modes of its own; what it leads to is not ours to change
    bool ok = true;
    // A copy keeps the group it was made with (its folder may not have handed the share's down
    // yet): it takes the group a new item here would get.
    if (group && st.st_gid != *group)
        ok = ::chown(name.constData(), uid_t(-1), *group) == 0 && ::lstat(name.constData(), &st) == 0;
    const mode_t now = st.st_mode & 07777;
    const bool folder = S_ISDIR(st.st_mode);
    mode_t wanted = ownerOnly ? (now & ~mode_t(077)) : (now | ((folder ? 0777 : 0666) & ~umask));
    // A folder made here would hand the group down in turn; the bit is never taken away.
    if (folder && group)
        wanted |= S_ISGID;
    // Read back: the system may drop the bit for a group the user is not in.
    if (wanted != now)
        ok = ::chmod(name.constData(), wanted) == 0 && ::lstat(name.constData(), &st) == 0 && ok;
    if (folder) {
        const std::optional<gid_t> inside = handedDownGroup(st);
        const QStringList entries =
            QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        for (const QString &entry : entries)
            ok = settleOne(path + u'/' + entry, ownerOnly, umask, inside) && ok;
    }
    return ok;
}
} // namespace

void TextFile::setPrivateFolders(const QStringList &folders)
{
    privateFolders() = folders;
    umaskAtStart(); // taken now, on the main thread, in case it is ever needed
}

bool TextFile::isInPrivateFolder(const QString &path)
{
    return isBelowOneOf(path, privateFolders());
}

void TextFile::setSharedFolderSource(std::function<QStringList()> source)
{
    sharedFolderSource() = std::move(source);
}

bool TextFile::isInSharedFolder(const QString &path)
{
    const auto &source = sharedFolderSource();
    return source && !isInPrivateFolder(path) && isBelowOneOf(path, source());
}

mode_t TextFile::currentUmask()
{
    // The kernel reports it (Linux 4.7 on) without the set-and-restore that umask() needs.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = status.readAll().split('\n');
        for (const QByteArray &line : lines) {
            if (!line.startsWith("Umask:"))
                continue;
            bool ok = false;
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok && mask <= 0777)
                return mode_t(mask);
        }
    }
    return umaskAtStart();
}

bool TextFile::settleTreeModes(const QString &path)
{
    // Judged by the folder that holds the tree, as a file written there would be.
    struct stat holder {
    };
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const std::optional<gid_t> group =
        ::stat(folder.constData(), &holder) == 0 ? handedDownGroup(holder) : std::nullopt;
    return settleOne(path, isInPrivateFolder(path), currentUmask(), group);
}

namespace
{
// A save's temporary: hidden, beside its file, named after it with the program's mark and six
// random letters or digits. No person names a file so; only these are ever removed as leftovers.
constexpr char kMark[] = ".qvsave-";
const QByteArray kTemporaryMark(kMark);
constexpr int kTemporaryRandom = 6;
static_assert(1 + int(sizeof(kMark)) - 1 + kTemporaryRandom == TextFile::TemporaryNameExtraBytes);

QByteArray temporaryPrefix(const QByteArray &fileName)
{
    return '.' + fileName + kTemporaryMark;
}

mode_t modeOf(QFileDevice::Permissions p)
{
    mode_t mode = 0;
    // The owner's bits; the "user" ones say what this account may do, which is not a mode.
    if (p & QFileDevice::ReadOwner)
        mode |= S_IRUSR;
    if (p & QFileDevice::WriteOwner)
        mode |= S_IWUSR;
    if (p & QFileDevice::ExeOwner)
        mode |= S_IXUSR;
    if (p & QFileDevice::ReadGroup)
        mode |= S_IRGRP;
    if (p & QFileDevice::WriteGroup)
        mode |= S_IWGRP;
    if (p & QFileDevice::ExeGroup)
        mode |= S_IXGRP;
    if (p & QFileDevice::ReadOther)
        mode |= S_IROTH;
    if (p & QFileDevice::WriteOther)
        mode |= S_IWOTH;
    if (p & QFileDevice::ExeOther)
        mode |= S_IXOTH;
    return mode;
}

bool writeWhole(int fd, const QByteArray &data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}
} // namespace

bool TextFile::writeAll(const QString &path, const QByteArray &data, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // A link is written through: what it leads to (at the end of a chain of links) gets the new
    // contents, the link stays.
    QString target = path;
    QFileInfo link(path);
    for (int depth = 0; link.isSymLink() && depth < 40; ++depth) {
        target = link.symLinkTarget();
        link.setFile(target);
    }
    const QFileInfo existing(target);
    if (existing.isDir())
        return fail(QStringLiteral("Filename refers to a directory"));
    if (existing.exists() && !existing.isWritable())
        return fail(QStringLiteral("Existing file %1 is not writable").arg(QDir::toNativeSeparators(target)));

    const bool ownerOnly = isInPrivateFolder(target);
    const bool shared = !ownerOnly && isInSharedFolder(target);
    std::optional<mode_t> mode;
    if (ownerOnly)
        mode = modeOf(privatePermissions(target));
    else if (shared)
        mode = modeOf(sharedPermissions(target));
    else if (existing.exists())
        mode = modeOf(existing.permissions());

    const QByteArray folder = QFile::encodeName(existing.absolutePath());
    const QByteArray prefix = folder + '/' + temporaryPrefix(QFile::encodeName(existing.fileName()));
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = prefix;
        static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        for (int i = 0; i < kTemporaryRandom; ++i)
            temporary += letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
        // A new file takes the umask's modes, as any file made here would; the rest start
        // owner-only and get their modes below, before the file takes its name.
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                    mode ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST && errno != EINTR)
            return fail(systemError(errno));
    }
    if (fd < 0)
        return fail(systemError(EEXIST));
    // Set by the descriptor, whatever the umask. A share that keeps no modes (a FAT volume refuses
    // the change) still takes the data; a private file must be private.
    if (mode && ::fchmod(fd, *mode) != 0 && ownerOnly) {
        const int code = errno;
        ::close(fd);
        ::unlink(temporary.constData());
        return fail(systemError(code));
    }
    const bool written = writeWhole(fd, data);
    int code = written ? 0 : (errno ? errno : EIO);
    if (written && ::fdatasync(fd) != 0)
        code = errno;
    if (::close(fd) != 0 && code == 0)
        code = errno;
    if (code == 0 && ::rename(temporary.constData(), QFile::encodeName(target).constData()) != 0)
        code = errno;
    if (code != 0) {
        ::unlink(temporary.constData());
        return fail(systemError(code));
    }
    return true;
}

int TextFile::removeLeftovers(const QString &path, LeftoverAge age,
                              const std::function<bool(quint64, quint64)> &keep)
{
    const QFileInfo info(path);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const QByteArray prefix = temporaryPrefix(QFile::encodeName(info.fileName()));
    timespec newest{};
    if (age == LeftoverAge::Old) {
        // Judged by the folder's own clock (a server's): against the file that was just written.
        struct stat file {};
        if (::stat(QFile::encodeName(info.absoluteFilePath()).constData(), &file) != 0)
            return 0;
        newest = file.st_mtim;
    }
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return 0;
    QList<QByteArray> names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.size() != prefix.size() + kTemporaryRandom || !name.startsWith(prefix))
            continue;
        const bool marked = std::all_of(name.cbegin() + prefix.size(), name.cend(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        });
        if (marked)
            names << name;
    }
    ::closedir(dir);
    int removed = 0;
    for (const QByteArray &name : std::as_const(names)) {
        const QByteArray item = folder + '/' + name;
        struct stat st {};
        if (::lstat(item.constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (age == LeftoverAge::Old && st.st_mtim.tv_sec + LeftoverSeconds > newest.tv_sec)
            continue; // may still be written by a save elsewhere
        if (keep && keep(quint64(st.st_dev), quint64(st.st_ino)))
            continue;
        if (::unlink(item.constData()) == 0)
            ++removed;
    }
    return removed;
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
