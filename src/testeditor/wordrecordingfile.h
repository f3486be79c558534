#pragma once
// The test editor's side of a word's recording file (the naming rule is RecordedWord's): the
// Audio folder and the letter folder are made on the way, as the editor needs them.
#include <QString>

namespace WordRecordingFile
{
// The recording file of the spelling (blanks at both ends removed), whether or not it exists.
// With create, the Audio folder and the letter folder are made when missing. Empty when no
// file can be designated: an empty or unusable spelling (one that would leave its letter
// folder), no Audio folder, or a letter folder that is not there.
QString locate(const QString &spelling, bool create);
} // namespace WordRecordingFile
