#include "platform/capslock.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>

namespace
{
// Reads the lock from the text of each key typed anywhere in the program.
class TypedKeys : public QObject
{
public:
    bool on = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            const QString text = key->text();
            if (text.size() == 1 && text.at(0).isUpper() != text.at(0).isLower()) {
                const bool shift = key->modifiers() & Qt::ShiftModifier;
                on = text.at(0).isUpper() != shift;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

QPointer<TypedKeys> g_typed;

// The X keyboard extension's answer: 1 on, 0 off, -1 when there is no X display to ask.
int xkbCapsLock();
} // namespace

void Platform::watchCapsLock()
{
    if (g_typed || !QCoreApplication::instance())
        return;
    g_typed = new TypedKeys;
    g_typed->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(g_typed);
}

bool Platform::capsLockOn()
{
    const int x = xkbCapsLock();
    if (x >= 0)
        return x == 1;
    watchCapsLock();
    return g_typed && g_typed->on;
}

// Xlib last: its macros (None, Bool, KeyPress, …) must not meet the code above.
#ifdef QV_HAVE_X11
#include <QtGui/qguiapplication_platform.h>
#include <X11/XKBlib.h>

namespace
{
int xkbCapsLock()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    auto *x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display *display = x11 ? x11->display() : nullptr;
    if (!display)
        return -1;
    XkbStateRec state;
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success)
        return -1;
    return (state.locked_mods & LockMask) ? 1 : 0;
}
} // namespace
#else
namespace
{
int xkbCapsLock()
{
    return -1;
}
} // namespace
#endif
