#pragma once
// The short line that says what the program waits for (object name "WaitLine"). It lies in a
// window of the program where it covers nothing the user sees or uses: the front window when that
// is a window of its own or one the waiting work keeps open, else the window behind it that owns
// it (never a notice or a question), in the widest free strip nearest its foot. Where the text is
// wider than the strip it is cut at its end with "…", measured in the line's own font.
#include <QList>
#include <QPointer>
#include <QString>

class QLabel;
class QWidget;

namespace WaitLine
{
// Shows text (empty: hides the line). front: the window the user has in front; work: the windows
// the waiting work keeps open.
void show(const QString &text, QWidget *front, const QList<QPointer<QWidget>> &work);
// Takes the line away for good.
void remove();
// The whole text of the line while it is shown (empty when not), and its label: for tests.
QString shownText();
QLabel *label();

// The window the line goes to, with front and work as for show(); null: none.
QWidget *hostFor(QWidget *front, const QList<QPointer<QWidget>> &work);
} // namespace WaitLine
