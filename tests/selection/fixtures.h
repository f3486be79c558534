#pragma once
// Data folders for the selection tests, made in the test's temporary home.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QStringList>

#include "shell/datafolders.h"

namespace Fixtures
{
inline QString pupils()
{
    return Module1::NetActiveFol(true);
}
inline QString tests()
{
    return Module1::NetActiveFol(false);
}
// Empties the Pupils and Tests folders.
inline void clear()
{
    for (const QString &root : {pupils(), tests()}) {
        QDir dir(root);
        dir.removeRecursively();
        QDir().mkpath(root);
    }
}
inline void file(const QString &path, const QByteArray &content = "x\r")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
}
// A pupil's file: its first line is the pupil header (the rest of its record does not matter to
// a list).
inline void pupilFile(const QString &path)
{
    file(path, "Quorvel 3.5 Pupil File Format2|\r");
}
inline void folder(const QString &path)
{
    QDir().mkpath(path);
}
inline QStringList rows(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}
// Every item under root, as paths relative to it, sorted.
inline QStringList tree(const QString &root)
{
    QStringList out;
    QDir dir(root);
    const QFileInfoList all = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
    for (const QFileInfo &fi : all) {
        out << fi.fileName();
        if (fi.isDir() && !fi.isSymLink())
            for (const QString &inner : tree(fi.filePath()))
                out << fi.fileName() + u'/' + inner;
    }
    out.sort();
    return out;
}
} // namespace Fixtures
