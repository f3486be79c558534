#include "shell/textutils.h"

#include <QAction>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace
{
// Digits, a few marks and the space, besides the letters of every script; the Latin letters
// listed as well.
const QString AllowedKeys = QStringLiteral(
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-_'`\u00b4\u00c4\u00c5\u00c7\u00c9\u00d1"
    "\u00d6\u00e1\u00e0\u00e2\u00e4\u00e3\u00e5\u00e7\u00e9\u00e8\u00ea\u00eb\u00ed\u00ec\u00ee\u00ef\u00f1"
    "\u00f3\u00f2\u00f4\u00f6\u00f5\u00fa\u00f9\u00fb\u00fc\u00df\u00c2\u00ca\u00c1\u00cb\u00c8\u00cd\u00ce"
    "\u00cf\u00cc\u00d3\u00d4\u00d2\u00da\u00db\u00d9 ");

bool refusedCharacter(char32_t c)
{
    // A letter or combining mark of any script: a teacher's "Łukasiewicz" keeps its "Ł".
    if (QChar::isLetter(c) || QChar::isMark(c))
        return false;
    if (c <= 0xFFFF && AllowedKeys.contains(QChar(char16_t(c)), Qt::CaseInsensitive))
        return false;
    switch (c) {
    case 8:  // backspace
    case 9:  // tab
    case 13: // return
    case 27: // escape
    case 3:  // enter
        return false;
    default:
        return true;
    }
}

// True when any character of text is refused; a surrogate pair counts as its one character, a
// half of a pair on its own is refused.
bool refusedText(const QString &text)
{
    for (char32_t c : text.toUcs4()) {
        if (refusedCharacter(c))
            return true;
    }
    return false;
}

// True when an enabled item of actions (or of their submenus) has keys as its shortcut.
bool enabledItemHas(const QList<QAction *> &actions, const QKeySequence &keys)
{
    for (QAction *action : actions) {
        if (QMenu *menu = action->menu()) {
            if (enabledItemHas(menu->actions(), keys))
                return true;
        } else if (action->isEnabled() && action->isVisible() && !action->isSeparator() &&
                   action->shortcut() == keys) {
            return true;
        }
    }
    return false;
}

// Before a shortcut is matched, the focused field is asked whether it takes the key as typing
// (ShortcutOverride); the menus' enabled items are current by then, since the menu bar updates
// them for every such key first.
class MenuFirstFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType() &&
            Module1::IsMenuShortcut(static_cast<QWidget *>(watched), static_cast<QKeyEvent *>(event))) {
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

class UserEntryFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
                return false; // shortcuts are not typing
            return Module1::ValidateUserEntry(Module1::KeyOf(key));
        }
        if (event->type() == QEvent::InputMethod) {
            if (refusedText(static_cast<QInputMethodEvent *>(event)->commitString()))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

bool Module1::ValidateUserEntry(const QString &key)
{
    // No key (a bare modifier, a function key) has code 0 and is refused.
    if (key.isEmpty())
        return true;
    return refusedText(key);
}

QString Module1::KeyOf(const QKeyEvent *event)
{
    int code = -1;
    switch (event->key()) {
    case Qt::Key_Backspace:
        code = 8;
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        code = 9;
        break;
    case Qt::Key_Return:
        code = 13;
        break;
    case Qt::Key_Enter:
        code = 3;
        break;
    case Qt::Key_Escape:
        code = 27;
        break;
    case Qt::Key_Left:
        code = 28;
        break;
    case Qt::Key_Right:
        code = 29;
        break;
    case Qt::Key_Up:
        code = 30;
        break;
    case Qt::Key_Down:
        code = 31;
        break;
    case Qt::Key_Delete:
        code = 127;
        break;
    default:
        break;
    }
    if (code >= 0)
        return QString(QChar(code));
    return event->text();
}

void Module1::FilterUserEntry(QWidget *field)
{
    if (field)
        field->installEventFilter(new UserEntryFilter(field));
}

bool Module1::IsMenuShortcut(const QWidget *field, const QKeyEvent *key)
{
    if (!field || !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    const QKeySequence keys(key->keyCombination());
    for (const QMenuBar *bar : field->window()->findChildren<QMenuBar *>()) {
        if (enabledItemHas(bar->actions(), keys))
            return true;
    }
    return false;
}

void Module1::GiveMenuShortcutsPrecedence(QWidget *field)
{
    if (field)
        field->installEventFilter(new MenuFirstFilter(field));
}

QString Module1::ChangeTextEncoding(const QString &text)
{
    return text;
}

void CarbonDeclares::SetWindowModified(QWidget *window, bool modified)
{
    if (window)
        window->window()->setWindowModified(modified);
}
