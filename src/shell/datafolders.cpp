/*
 * Works out where the user's data lives and builds the paths the rest of the program opens. The
 * path functions only compute; folders are created by ensureFolder and makePrivate, and a failed
 * creation is not reported here. NetActiveFol chooses between the network folder and the support
 * folder on each call, and clears the shared NetworkActive once the link no longer leads to a
 * folder. AudioFolder and mainTitle read that same flag. Hiding works through the ".hidden" list
 * in the item's own folder.
 */
#include "shell/datafolders.h"

#include "platform/textfile.h"
#include "shell/module1.h"
#include "shell/startupconfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace
{
QString ensureFolder(const QString &path)
{
    if (!QFileInfo(path).isDir())
        QDir().mkpath(path); // a failure shows at the caller's next file operation
    return path;
}

// Qt reports the owner's rights under the Owner flags and the current user's under the User flags.
// Both sets belong in the mask, or a folder already at 0700 would still seem to have bits to
// remove.
constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                               QFileDevice::WriteUser | QFileDevice::ExeUser;

void registerPrivateFolders()
{
    TextFile::setPrivateFolders({DataFolders::supportFolderPath(), DataFolders::settingsFolderPath()});
    // Asked at each write: the network folder is set and changed while the program runs.
    TextFile::setSharedFolderSource([] { return QStringList{Module1::NetworkFolder}; });
}

// A folder of this user's own data: made 0700, or set so when it is a real folder (not a link).
void makePrivate(const QString &path)
{
    const QFileInfo info(path);
    // Setting permissions follows a link and would change the folder it points to.
    if (info.isSymLink())
        return;
    if (!info.isDir()) {
        // The parents are made with ordinary permissions; only the last folder is private, and it
        // is from the moment it exists.
        QDir().mkpath(info.absolutePath());
        QDir().mkdir(path, OwnerOnly); // a failure shows at the caller's next file operation
        return;
    }
    // Bits are only taken away: 0755 becomes 0700, while 0500 stays 0500.
    if ((info.permissions() & ~OwnerOnly) != QFileDevice::Permissions())
        QFile::setPermissions(path, info.permissions() & OwnerOnly);
}
} // namespace

QString DataFolders::settingsFolderPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' + kSupportName;
}

void DataFolders::securePrivateFolders()
{
    registerPrivateFolders();
    makePrivate(supportFolderPath());
    // The settings folder is tightened only when it exists; it is not created here.
    if (QFileInfo(settingsFolderPath()).isDir())
        makePrivate(settingsFolderPath());
}

QString DataFolders::supportFolderPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u'/' + kSupportName;
}

QString DataFolders::networkLinkPath()
{
    return supportFolderPath() + u'/' + kNetworkName;
}

QString DataFolders::followNetworkLink()
{
    const QFileInfo link(networkLinkPath());
    if (!link.isDir()) // follows the link; false for a dangling link or a plain file
        return QString();
    return link.canonicalFilePath();
}

QString DataFolders::mainTitle()
{
    QString title = QStringLiteral("Quorvel ") + QStringLiteral(QV_VERSION);
    if (Module1::NetworkActive)
        title += QStringLiteral(" : Network");
    return title;
}

namespace
{
QString hiddenListPath(const QString &item)
{
    return QFileInfo(item).absolutePath() + QStringLiteral("/.hidden");
}
} // namespace

bool DataFolders::isHiddenItem(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    if (name.startsWith(u'.'))
        return true;
    return TextFile::readLines(hiddenListPath(path)).contains(name);
}

bool DataFolders::setHiddenItem(const QString &path, bool hidden)
{
    const QString name = QFileInfo(path).fileName();
    const QString list = hiddenListPath(path);
    QStringList names = TextFile::readLines(list);
    // Already in the wanted state, so the list is not rewritten.
    if (names.contains(name) == hidden)
        return true;
    if (hidden)
        names << name;
    else
        names.removeAll(name);
    return TextFile::writeLines(list, names, QStringLiteral("\n"));
}

bool DataFolders::setNetworkFolderHidden(const QString &folder, bool hidden)
{
    // Kept in a variable so that the link's list is attempted even when the folder's could not be
    // written.
    const bool folderSet = setHiddenItem(folder, hidden);
    return setHiddenItem(networkLinkPath(), hidden) && folderSet;
}

bool DataFolders::isSafeName(const QString &name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    // Dots inside a name are fine: "Week 3.1" passes, "a/b" and a name holding a tab do not.
    for (const QChar c : name) {
        if (c == u'/' || c == QChar(0) || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QString Module1::QVPrefsFolder()
{
    const QString path = DataFolders::supportFolderPath();
    registerPrivateFolders();
    // An existing folder keeps its permissions here; securePrivateFolders is what tightens it.
    if (!QFileInfo(path).isDir())
        makePrivate(path);
    return path;
}

QString Module1::NetActiveFol(bool pupils)
{
    const QString &child = pupils ? DataFolders::kPupils : DataFolders::kTests;
    if (NetworkActive) {
        // The link serves only as the test of the connection; the path itself is built from
        // NetworkFolder.
        if (!DataFolders::followNetworkLink().isEmpty())
            return ensureFolder(NetworkFolder + u'/' + child);
        // Lost: local for the rest of the run, said once (later calls find network mode off).
        NetworkActive = false;
        auto &ui = SettingsUi::hooks();
        ui.notice(QStringLiteral(
            "The network connection to the \"Quorvel Network\" folder has been lost. Please make "
            "sure the appropriate server volume is mounted and relaunch Quorvel. Preferences "
            "will now be read locally."));
        // NetworkActive is already false, so the title loses its " : Network".
        ui.setMainTitle(DataFolders::mainTitle());
    }
    return ensureFolder(QVPrefsFolder() + u'/' + child);
}

QString Module1::AudioFolder()
{
    // Until NetActiveFol finds the link lost, this keeps giving the network path.
    if (NetworkActive)
        return NetworkFolder + u'/' + DataFolders::kAudio;
    return DataFolders::supportFolderPath() + u'/' + DataFolders::kAudio;
}
