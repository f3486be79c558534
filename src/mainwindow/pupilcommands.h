#pragma once
// Where the new-pupil command reaches the selection windows' new-pupil dialog. The selection
// windows install it at start-up; it shows the dialog modally within the main window and
// returns once it has closed, leaving its answers in the shared module as usual.
#include <QString>
#include <functional>

namespace PupilCommands
{
// Shows the new-pupil dialog: on OK it has set PupilFolSel, ClassLabel, NamePronounce and left
// the typed name in TempPassword; on Cancel TempPassword stays empty.
inline std::function<void()> showNewPupil;
} // namespace PupilCommands
