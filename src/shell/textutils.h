#pragma once
// Small text helpers shared by the name and password fields and the editors.
#include <QString>

class QKeyEvent;
class QWidget;

namespace Module1
{
// True when the typed key must be kept out of a name or password field.
bool ValidateUserEntry(const QString &key);
// The key of a key event as the filter sees it: the typed text, or the old control code of
// an editing key (backspace 8, tab 9, return 13, enter 3, escape 27, arrows 28-31, delete 127).
QString KeyOf(const QKeyEvent *event);
// Makes field refuse the keys ValidateUserEntry refuses. Shortcuts (Ctrl) pass.
void FilterUserEntry(QWidget *field);
// True when key is the shortcut of an enabled item of the menus of field's window (its
// submenus too): such a key is the menu's, not the field's editing key.
bool IsMenuShortcut(const QWidget *field, const QKeyEvent *key);
// Makes field give way to its window's menus for their shortcuts: the field does not claim those
// keys as editing keys (Ctrl+A, Ctrl+E, Ctrl+K on Linux).
void GiveMenuShortcutsPrecedence(QWidget *field);
// Text is UTF-8 throughout, so there is nothing to convert.
QString ChangeTextEncoding(const QString &text);
} // namespace Module1

namespace CarbonDeclares
{
// The window's unsaved-changes mark.
void SetWindowModified(QWidget *window, bool modified);
} // namespace CarbonDeclares
