#pragma once
// Text files: UTF-8; readers accept CR, LF and CRLF; writers end each line as asked (the
// data files use CR) and always write a marked temporary beside the file and rename it over the
// file, so a failed write leaves the old file whole.
#include <QString>
#include <QStringList>

#include <functional>

#include <sys/types.h>

class QFile;
class QIODevice;

namespace TextFile
{
// Splits text at CR, LF or CRLF. A final line end does not make an extra empty line.
QStringList splitLines(const QString &text);
// No data file the program writes comes near this size; a larger one is refused unread.
inline constexpr qint64 MaxDataFileBytes = qint64(8) * 1024 * 1024;
// Reads an open file to its end, at most MaxDataFileBytes: false (nothing in bytes) when it holds
// more, whatever size it claims, or when reading fails.
bool readCapped(QIODevice &file, QByteArray *bytes);
// Opens file (by its name) for reading when it is a regular file, without ever waiting: a named
// pipe, a device or a folder in a data file's place is refused at once, like an unreadable file.
bool openForReading(QFile &file, QString *error = nullptr);
// Reads the whole file as UTF-8. ok is false when it cannot be opened or read, or is larger
// than MaxDataFileBytes.
QString readAll(const QString &path, bool *ok = nullptr);
QStringList readLines(const QString &path, bool *ok = nullptr);
// Writes lines, each followed by lineEnd, atomically (with a byte-order mark only when the text
// itself begins with U+FEFF, which readers would otherwise take for one). Returns false (and leaves the old file
// whole) on failure; error then says why.
bool writeLines(const QString &path, const QStringList &lines, const QString &lineEnd = QStringLiteral("\r"),
                QString *error = nullptr);
// The data go to a hidden temporary beside the file, named after it with the program's own mark
// (".Ann.qvp.qvsave-" and six letters or digits), flushed to the disk and renamed over the file.
// The file keeps its permissions (see the folders below for the modes of new and rewritten
// files); a link is written through.
bool writeAll(const QString &path, const QByteArray &data, QString *error = nullptr);
// How many bytes the temporary's name has beyond the file's own: the dot, the mark, six letters.
inline constexpr int TemporaryNameExtraBytes = 15;

// What a write killed before its rename left beside path: this file's marked temporaries, never
// another name. All of them (call it only where no other save of the file can run, as under the
// save lock of pupil files), or only those older by LeftoverSeconds than the file as written now,
// on the folder's own clock (no save is that long under way). Returns how many went.
// keep, when given, spares a leftover by its device and inode.
enum class LeftoverAge { Any, Old };
inline constexpr int LeftoverSeconds = 600;
int removeLeftovers(const QString &path, LeftoverAge age,
                    const std::function<bool(quint64 device, quint64 inode)> &keep = {});

// Folders whose files are for their owner alone: a file written in one of them (or below) is
// created 0600, and a rewrite takes away any group or other permission. Paths are compared with
// links followed, so a shared folder reached through a link keeps its own permissions.
void setPrivateFolders(const QStringList &folders);
bool isInPrivateFolder(const QString &path);

// Folders shared with other accounts (the network folder), asked for at each write: a file written
// in one of them (or below) gets at least the modes any new file there gets from the umask, so one
// left owner-only is opened up again. Private folders come first.
void setSharedFolderSource(std::function<QStringList()> source);
bool isInSharedFolder(const QString &path);
// The process's umask, read without changing it (it is process-wide, and other threads create files).
mode_t currentUmask();
// Gives a tree that was just copied or moved in the modes of where it now lies: owner-only in a
// private folder (0700 folders, 0600 files), at least the umask's modes for new items elsewhere
// (0777 & ~umask folders, 0666 & ~umask files). In a folder with the set-group-ID bit every item
// takes the folder's group and every folder the bit, as items made there would; no change takes
// the bit away. Links are left alone. False when a mode or group could not be set.
bool settleTreeModes(const QString &path);
} // namespace TextFile
