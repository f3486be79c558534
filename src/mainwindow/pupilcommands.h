#pragma once
// Where the main window's pupil commands reach the selection windows (the new-pupil dialog and
// the class-and-pupil / unit-and-test chooser). The selection windows install these when they
// are built into the program; each shows its window modally within the main window and
// returns once it has closed, leaving its answers in the shared module as usual.
#include <QString>
#include <functional>

namespace PupilCommands
{
// Shows the new-pupil dialog: on OK it has set PupilFolSel, ClassLabel, NamePronounce and left
// the typed name in TempPassword; on Cancel TempPassword stays empty.
inline std::function<void()> showNewPupil;
// Shows the chooser in the mode of Module1::Selector, with the given caption.
inline std::function<void(const QString &caption)> showChooser;
} // namespace PupilCommands
