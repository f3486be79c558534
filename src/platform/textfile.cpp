#include "platform/textfile.h"

#include <QFile>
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

QString TextFile::readAll(const QString &path, bool *ok)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (ok)
            *ok = false;
        return QString();
    }
    if (ok)
        *ok = true;
    return QString::fromUtf8(file.readAll());
}

QStringList TextFile::readLines(const QString &path, bool *ok)
{
    return splitLines(readAll(path, ok));
}

bool TextFile::writeAll(const QString &path, const QByteArray &data, QString *error)
{
    QSaveFile file(path);
    // flush() before commit(): commit() alone can report success after a failed final write.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.flush() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool TextFile::writeLines(const QString &path, const QStringList &lines, const QString &lineEnd, QString *error)
{
    QString text;
    for (const QString &line : lines) {
        text += line;
        text += lineEnd;
    }
    return writeAll(path, text.toUtf8(), error);
}
