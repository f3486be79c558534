#pragma once
// Where the data lives: the support folder in the user's data location, and in network mode the
// shared network folder reached through the link "Quorvel Network" kept in the support folder.
#include <QString>

namespace Module1
{
// The support folder "Quorvel", created when missing (returned even when that failed).
QString QVPrefsFolder();
// The Pupils (pupils true) or Tests folder in force, created when missing. In network mode the
// link is tested first; a lost link ends network mode for the run, with a notice.
QString NetActiveFol(bool pupils);
// The Audio folder in force: no link test, no creation.
QString AudioFolder();
} // namespace Module1

namespace DataFolders
{
inline const QString kSupportName = QStringLiteral("Quorvel");
inline const QString kNetworkName = QStringLiteral("Quorvel Network");
inline const QString kPrefsName = QStringLiteral("Quorvel Preferences");
inline const QString kUserOptionsName = QStringLiteral("Quorvel User Options");
inline const QString kHistoryName = QStringLiteral("Quorvel History");
inline const QString kPupils = QStringLiteral("Pupils");
inline const QString kTests = QStringLiteral("Tests");
inline const QString kAudio = QStringLiteral("Audio");

// The support folder's path, without creating it.
QString supportFolderPath();
// The settings folder "<config>/Quorvel" (security and update settings), without creating it.
QString settingsFolderPath();
// Makes the support folder (created when missing) and the settings folder (when there) readable by
// this user only, and tells the file writer that files in them are private. An item that is a link
// is left as it is.
void securePrivateFolders();
// The network link's own path (in the support folder); it may not exist.
QString networkLinkPath();
// The folder the link leads to, or empty when the link is missing or does not lead to a folder.
QString followNetworkLink();
// "Quorvel " and the short version, with " : Network" in network mode.
QString mainTitle();
// Whether the file manager hides an item: a name starting with "." or listed in the ".hidden" file of
// the folder that holds it. Links are not followed.
bool isHiddenItem(const QString &path);
// Lists the item in (or takes it off) its folder's ".hidden" file. False when that cannot be written.
bool setHiddenItem(const QString &path, bool hidden);
// Hides (or shows) the network folder and the link to it in the support folder alike. False when a
// list cannot be written.
bool setNetworkFolderHidden(const QString &folder, bool hidden);
// A name that stays inside its folder: not empty, not "." or "..", no "/", no control character.
bool isSafeName(const QString &name);
} // namespace DataFolders
