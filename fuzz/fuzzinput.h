#pragma once
// The readers read files by name: each input is written to one scratch file in a private
// temporary folder (memory-backed where the system has one) and read from there.
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace FuzzInput
{

inline QTemporaryDir &scratch()
{
    static QTemporaryDir dir(QDir(QDir("/dev/shm").exists() ? "/dev/shm" : QDir::tempPath())
                                 .filePath("quorvel-fuzz-XXXXXX"));
    return dir;
}

// Points HOME and the XDG folders into the scratch folder, so that no run touches real data.
inline void isolate()
{
    const QByteArray home = scratch().path().toUtf8();
    setenv("HOME", home.constData(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").constData(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").constData(), 1);
}

// Replaces path's content with the input.
inline bool put(const QString &path, const uint8_t *data, size_t size)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0)
            break;
        done += size_t(n);
    }
    ::close(fd);
    return done == size;
}

inline QString path(const QString &name)
{
    return scratch().filePath(name);
}

} // namespace FuzzInput

// A reader that disagrees with its own writer is a fault, found like a crash.
#define FUZZ_REQUIRE(cond)                                                                                   \
    do {                                                                                                     \
        if (!(cond))                                                                                         \
            __builtin_trap();                                                                                \
    } while (false)
