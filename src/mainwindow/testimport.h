#pragma once
// The file chooser of the test import, replaceable by tests (which have no one to pick a file).
#include <QString>
#include <functional>

class QWidget;

namespace TestImport
{
// Returns the chosen file, or an empty text when the choice was cancelled.
using Chooser = std::function<QString(QWidget *parent)>;
// Replaces the open-file dialog; an empty function restores it.
void setChooserForTests(Chooser chooser);
} // namespace TestImport
