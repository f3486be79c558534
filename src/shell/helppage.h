#pragma once
// The help page: a real folder that a web browser can open.
#include <QString>

namespace Resources
{
// Copies the built-in help page and its pictures into the "Help" folder of the support folder
// (rewriting only files that differ) and returns the path of its "index.htm"; empty when the
// folder cannot be written.
QString helpPagePath();
// Where helpPagePath() puts the page, whether or not it could be written there.
QString helpPageTarget();
// Why the help page at path could not be opened (written: whether it was written out), in the
// words of the message box that says so; it names the page by its whole path.
QString helpPageFailure(const QString &path, bool written);
// Writes the help page out and hands it to the web browser through the desktop's launcher. A page
// that cannot be written or that no browser takes is said so in the message box, modal over the
// window Help was asked from, as a failed command is: at once when nothing could be started, and
// when the launcher ends with a failure, as soon as it does.
void openHelpPage();
} // namespace Resources
