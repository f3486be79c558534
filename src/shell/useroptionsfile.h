#pragma once
// The user-options file "Quorvel User Options": the pupil saved last on this account and the
// pupil's own display and voice options. It always lives in the support folder.
#include <QStringList>

namespace Module1
{
// Writes the 10 lines. False (the old file whole) when the file cannot be written.
bool SaveUserPrefs();
// Finds the remembered pupil (into PupilFile) and, when pupils may keep their own options, lays
// them over the teacher's. True when the remembered pupil should be loaded now.
bool FindUserOption();
} // namespace Module1

namespace UserOptionsFile
{
QStringList userOptionLines();
} // namespace UserOptionsFile
