#pragma once
// A folder on a small volume of its own, to make saves fail as they do on a full disk or on a
// read-only disk, also for root (whom no folder's modes stop). The volume is mounted in a mount
// namespace of the test's own (unshared by the calling thread, the one that saves), so nothing
// stays mounted however the test ends. Mounting needs the right to (root, not in every
// container): mounted() says whether it worked, why() why not.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>

class SmallVolume
{
public:
    // Mounts a volume of bytes at folder, made when missing (what it held is hidden meanwhile).
    explicit SmallVolume(const QString &folder, qint64 bytes = 256 * 1024) : m_folder(folder)
    {
        if (!ownNamespace(&m_why))
            return;
        QDir().mkpath(folder);
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) != 0) {
            m_why = QStringLiteral("cannot mount a small volume: ") + QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        m_mounted = true;
    }
    ~SmallVolume()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    SmallVolume(const SmallVolume &) = delete;
    SmallVolume &operator=(const SmallVolume &) = delete;

    bool mounted() const { return m_mounted; }
    QString why() const { return m_why; }
    QString folder() const { return m_folder; }

    // Takes every free byte: each later write to the volume fails as on a full disk.
    bool fill()
    {
        QFile filler(m_folder + QStringLiteral("/.filler"));
        if (!filler.open(QIODevice::WriteOnly))
            return false;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        // The last partial page: byte by byte until the disk says no.
        while (filler.write("x", 1) == 1 && filler.flush()) {
        }
        return true;
    }
    // Makes the volume read-only (true) or writable again.
    bool setReadOnly(bool readOnly)
    {
        const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
        return ::mount(nullptr, QFile::encodeName(m_folder).constData(), nullptr, flags, nullptr) == 0;
    }

private:
    static bool ownNamespace(QString *why)
    {
        static int state = 0; // 0 not tried, 1 done, -1 refused
        static QString reason;
        if (state == 0) {
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
                reason = QStringLiteral("cannot have mounts of its own: ") + QString::fromLocal8Bit(std::strerror(errno));
                state = -1;
            } else {
                state = 1;
            }
        }
        *why = reason;
        return state == 1;
    }

    QString m_folder;
    QString m_why;
    bool m_mounted = false;
};

// Leaves a test that needs a volume of its own where none can be mounted.
#define QV_NEED_VOLUME(volume)                                                                               \
    do {                                                                                                     \
        if (!(volume).mounted())                                                                             \
            QSKIP(qPrintable((volume).why()));                                                               \
    } while (false)
