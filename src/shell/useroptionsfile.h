#pragma once
// The user-options file "Quorvel User Options": the pupil saved last on this account and the
// pupil's own display and voice options. It always lives in the support folder.
#include <QStringList>

namespace Module1
{
// Writes the 10 lines. False (the old file whole, error saying why) when the file cannot be written.
bool SaveUserPrefs(QString *error = nullptr);
// Finds the remembered pupil (into PupilFile) and, when pupils may keep their own options, lays
// them over the teacher's. True when the remembered pupil should be loaded now.
bool FindUserOption();
} // namespace Module1

namespace UserOptionsFile
{
// The file's path in the support folder.
QString path();
QStringList userOptionLines();
// Writes lines to the file at path, removing first the temporaries a killed write left there.
bool write(const QString &path, const QStringList &lines, QString *error = nullptr);
} // namespace UserOptionsFile
