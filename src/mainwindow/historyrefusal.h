#pragma once
// The History command without a pupil: refused, and told modal over the main window.
class MainWindow;

namespace HistoryRefusal
{
// True, once the refusal has been answered, when no pupil is loaded; false otherwise.
bool refused(MainWindow *main);
} // namespace HistoryRefusal
