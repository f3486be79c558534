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
} // namespace Resources
