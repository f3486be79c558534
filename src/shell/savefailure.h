#pragma once
// What a failed save tells the user: the file by its name, and why it could not be written in
// plain words. A locked file or folder gets the usual sentence naming the folder; the writer's own
// text (which may hold the whole path, or wording only a programmer reads) is never shown.
#include <QString>

namespace SaveFailure
{
// Why path could not be written (error: what the writer said, if it got that far), in words for
// the user, beginning in lower case and ending in a full stop; empty when the file or its folder
// may not be written (locked), which lockedSentence() names. With no error, the writer never ran:
// a file too large to read is then named as such.
QString cause(const QString &path, const QString &error);
// "Make sure the folder "F" is not locked." (for a file in the network folder: "Make sure Access
// Privileges are set correctly for the folder "F".") with F the folder that holds path.
QString lockedSentence(const QString &path);
// The sentences that follow "… couldn't be saved.": the cause, capitalised, or the locked sentence.
QString reason(const QString &path, const QString &error);
// "The file "X" couldn't be saved: cause" or "The file "X" couldn't be saved. Make sure …".
QString message(const QString &path, const QString &error);
} // namespace SaveFailure
