#pragma once
// Where the new-pupil command reaches the selection windows' new-pupil dialog. The selection
// windows install it at start-up; it shows the dialog modally within the main window and
// returns once it has closed, leaving its answers below and the name in the shared module.
#include <QString>
#include <functional>

namespace PupilCommands
{
// What the new-pupil dialog's OK chose besides the name: the class folder, the class shown and
// how the name is said. They become the loaded pupil's only once the new pupil is made, so a
// save meanwhile (the end of the session under the password dialog) writes the loaded pupil as
// she is.
struct NewPupilChoice {
    QString folder;
    QString classText;
    QString pronounce;
};
inline NewPupilChoice newPupilChoice;

// Shows the new-pupil dialog: on OK it has set newPupilChoice and left the typed name in
// TempPassword; on Cancel TempPassword stays empty.
inline std::function<void()> showNewPupil;
} // namespace PupilCommands
