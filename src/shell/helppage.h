#pragma once
// The help page: a real folder that a web browser can open.
#include <QString>

namespace Resources
{
// Copies the built-in help page and its pictures into the "Help" folder of the support folder
// (rewriting only files that differ) and returns the path of its "index.htm"; empty when the
// folder cannot be written.
QString helpPagePath();
} // namespace Resources
