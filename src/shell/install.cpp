#include "shell/install.h"

#include "platform/coopthread.h"
#include "shell/datafolders.h"
#include "shell/module1.h"
#include "shell/resourcefolder.h"
#include "shell/startupconfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace
{
QString &resourceRootOverride()
{
    static QString root;
    return root;
}

bool itemExists(const QString &path)
{
    return QFileInfo(path).isSymLink() || QFileInfo::exists(path);
}

// Files copied out of the resources are read-only; the teacher must be able to edit them. A
// folder made in a group's share has the set-group-ID bit, so that what is copied into it takes
// the share's group: the change keeps every bit it does not add (Qt's permissions drop that one).
void makeOwnerWritable(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {
    };
    if (::lstat(name.constData(), &st) != 0 || S_ISLNK(st.st_mode))
        return;
    const mode_t wanted = (st.st_mode & 07777) | S_IRUSR | S_IWUSR | (S_ISDIR(st.st_mode) ? S_IXUSR : 0);
    if (wanted != (st.st_mode & 07777))
        ::chmod(name.constData(), wanted);
}
// On the network setup's thread, a long copy or delete gives the windows a turn after each item.
void yieldOnThread()
{
    if (Fibers::onFiber())
        Fibers::sleepMs(0);
}
} // namespace

QString Install::resourceRoot()
{
    if (!resourceRootOverride().isEmpty())
        return resourceRootOverride();
    Resources::initBuiltIn();
    return QStringLiteral(":/install");
}

void Install::setResourceRoot(const QString &root)
{
    resourceRootOverride() = root;
}

void Module1::InstallMyself()
{
    const QString support = QVPrefsFolder();
    const QString appFolder = SettingsUi::hooks().applicationFolder();
    for (const QString &name : {DataFolders::kTests, DataFolders::kAudio, DataFolders::kPupils}) {
        const QString target = support + u'/' + name;
        if (itemExists(target))
            continue;
        // Always a copy: the sources stay for the other accounts of this computer.
        const QString beside = appFolder + u'/' + name;
        if (!appFolder.isEmpty() && QFileInfo(beside).isDir()) {
            CopyAnything(beside, target);
            continue;
        }
        const QString shipped = Install::resourceRoot() + u'/' + name;
        if (name != DataFolders::kPupils && QFileInfo(shipped).isDir())
            CopyAnything(shipped, target);
        else
            QDir().mkpath(target); // nothing shipped: an empty folder, ready for recordings
    }
}

void Module1::CopyAnything(const QString &source, const QString &destination)
{
    const QFileInfo info(source);
    if (info.isSymLink()) {
        std::error_code ec;
        std::filesystem::copy_symlink(source.toStdString(), destination.toStdString(), ec);
        return;
    }
    if (info.isDir()) {
        QDir().mkpath(destination);
        makeOwnerWritable(destination);
        const QStringList entries = QDir(source).entryList(
            QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
        for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
            CopyAnything(source + u'/' + *it, destination + u'/' + *it);
            yieldOnThread();
        }
        return;
    }
    if (info.fileName().compare(QLatin1String(".DS_Store"), Qt::CaseInsensitive) == 0)
        return;
    if (QFile::copy(source, destination))
        makeOwnerWritable(destination);
}

void Module1::DeleteAnything(const QString &item)
{
    const QFileInfo info(item);
    if (info.isDir() && !info.isSymLink()) {
        const QStringList entries = QDir(item).entryList(
            QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
        for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
            DeleteAnything(item + u'/' + *it);
            yieldOnThread();
        }
        QDir().rmdir(item);
        return;
    }
    QFile::remove(item); // a link goes as itself
}

QString MakeAliasX(const QVariantList &params)
{
    if (params.size() < 2)
        return QStringLiteral("The network folder and the support folder are both needed.");
    const QString target = params.at(0).toString();
    const QString link = params.at(1).toString() + u'/' + DataFolders::kNetworkName;
    if (!QFileInfo(target).isDir())
        return QStringLiteral("The network folder does not exist.");
    const QFileInfo old(link);
    if (old.isSymLink())
        QFile::remove(link); // an old link is replaced; anything else is never overwritten
    std::error_code ec;
    std::filesystem::create_directory_symlink(target.toStdString(), link.toStdString(), ec);
    return ec ? QString::fromStdString(ec.message()) : QString();
}
