#pragma once
// Text files: UTF-8; readers accept CR, LF and CRLF; writers end each line as asked (the
// data files use CR) and always write through QSaveFile, so a failed write leaves the old
// file whole.
#include <QString>
#include <QStringList>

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
// Reads the whole file as UTF-8. ok is false when it cannot be opened or read, or is larger
// than MaxDataFileBytes.
QString readAll(const QString &path, bool *ok = nullptr);
QStringList readLines(const QString &path, bool *ok = nullptr);
// Writes lines, each followed by lineEnd, atomically (with a byte-order mark only when the text
// itself begins with U+FEFF, which readers would otherwise take for one). Returns false (and leaves the old file
// whole) on failure; error then says why.
bool writeLines(const QString &path, const QStringList &lines, const QString &lineEnd = QStringLiteral("\r"),
                QString *error = nullptr);
bool writeAll(const QString &path, const QByteArray &data, QString *error = nullptr);

// Folders whose files are for their owner alone: a file written in one of them (or below) is
// created 0600, and a rewrite takes away any group or other permission. Paths are compared with
// links followed, so a shared folder reached through a link keeps its own permissions.
void setPrivateFolders(const QStringList &folders);
bool isInPrivateFolder(const QString &path);
} // namespace TextFile
