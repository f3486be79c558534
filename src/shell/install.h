#pragma once
// First-launch install of the data folders, and the folder tools of the network setup.
#include <QString>
#include <QVariantList>

namespace Module1
{
// Makes sure the support folder holds "Tests", "Audio" and "Pupils". A missing one is copied from
// beside the application, else from the program's resources (Tests, Audio), else made empty.
// Existing folders are never touched.
void InstallMyself();
// Copies source (file or folder, recursively) to destination, the item to be made. Links are
// copied as links; ".DS_Store" files are left out; a failed item does not stop the rest.
void CopyAnything(const QString &source, const QString &destination);
// Removes item and, for a folder, everything in it. Links go; what they point at stays.
void DeleteAnything(const QString &item);
} // namespace Module1

// Makes the network link in the support folder: params are the network folder's path and the
// support folder's path. Returns an empty text on success, else what went wrong.
QString MakeAliasX(const QVariantList &params);

namespace Install
{
// Where the shipped Tests and Audio folders are read from (":/install" by default).
QString resourceRoot();
void setResourceRoot(const QString &root); // empty restores the default
} // namespace Install
