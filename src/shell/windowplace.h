#pragma once
// Where windows open. Positions are of a window's content: under a window manager the frame goes
// around it, so a window whose top edge is 441 shows its first line of content at 441. A window is
// placed when it is next shown (at once when it is on screen), so that its owner's place and its
// own size are known by then; the content is kept on the screen.
#include <QPoint>
#include <functional>

class QSize;
class QString;
class QWidget;

namespace WindowPlace
{
// The program's main window, found by name so that any window may ask; nullptr before it exists.
QWidget *mainWindow();

// Top edge at top; across, centred over owner's content (the main window, or an editor for its
// questions), or over the main screen when there is no owner or it was never on screen. Asked over
// the main window, a window that belongs to another window on screen (WindowModel) stands over that
// one: the class editor or Preferences whose command opened it, wherever it was moved.
void atTop(QWidget *window, int top, QWidget *owner);
// Top edge at top, centred across the main screen.
void centredOnScreen(QWidget *window, int top);
// Top edge dy below owner's top edge; across, centred over owner.
void belowOwnerTop(QWidget *window, QWidget *owner, int dy);
// At offset from the top-left corner of owner's content (the main screen's without an owner).
void besideOwner(QWidget *window, QWidget *owner, QPoint offset);

// Centred both ways over owner's content (the main screen's without an owner): for windows whose
// place is left to the window system. Asked over the main window, as atTop.
void centredOver(QWidget *window, QWidget *owner);

// Centred both ways over replaced, also once replaced is hidden: for a window that takes its
// place (the test editor the main window's). Every other window asked to stand over the main
// window while it is hidden stands over the window shown in its place (WindowModel::mainOwner).
void inPlaceOf(QWidget *window, QWidget *replaced);

// As centredOver, and kept there while it is shown: wherever owner moves (the window manager may
// still move a window it has just shown to its place), window moves with it, as a sheet does.
void sheetOver(QWidget *window, QWidget *owner);

// The general form: where() gets the window's size and gives its content's top-left corner.
void place(QWidget *window, std::function<QPoint(const QSize &)> where);

// Title bars and the screen. Every window is widened at its show (and when its title changes)
// where its layout is narrower than its title bar needs: the whole title in the window manager's
// own title font at the screen's real resolution (Platform::titleBarFont) with the frame's icon
// and buttons on both sides, as a centred title has them. No window grows past the screen's work
// area (its frame included): a title that would need more is shortened at its end.
// The content width a title needs.
int titleWidth(const QString &title);
// The title as a window contentWidth wide shows it: whole, or shortened at its end to fit.
QString titleFor(const QString &title, int contentWidth);
// Widens window to titleWidth() of its title when it is narrower, up to the work area, and keeps
// it inside the work area; true when it was widened.
bool fitTitle(QWidget *window);
} // namespace WindowPlace
