#pragma once
// Where the sound and picture resources are read from: the program's built-in resources
// (":/res") unless set otherwise.
#include <QString>

namespace Resources
{
// Registers the built-in resources (":/res", ":/res/Help", ":/install"). They sit in a static
// library, so the linker keeps them only when something calls this; every accessor does, and
// the program registers them before main() as soon as it uses any accessor.
void initBuiltIn();

QString folder();
// Switches to another resource folder and forgets every resource loaded from the old one.
void setFolder(const QString &path);

// The run's own folder for resources copied out of the built-in ones ("Quorvel-" and six letters
// in the temporary folder), made at the first call, which first removes what runs that no longer
// run left there. The run holds a lock on its folder while it runs and then marks it; the folder
// goes at the run's end (see Platform::removeOnAtOnceEnd for an end at once). Empty when it
// cannot be made.
QString runFolder();
// Removes from tempFolder the run folders of runs that ended without removing theirs (killed): a
// marked folder whose lock nobody holds. A running run's folder, one being made, another user's
// and one of a version that marked none are kept. Returns how many went.
int removeLeftRunFolders(const QString &tempFolder);
} // namespace Resources
