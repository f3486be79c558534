#include "shell/windowplace.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace
{
const char *const PlacerName = "qv_window_placer";

QRect mainScreen()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

// An owner that has a place: shown once, or put somewhere; a window never placed is no guide.
bool placed(const QWidget *owner)
{
    return owner && owner->isWindow() &&
           (owner->isVisible() || owner->testAttribute(Qt::WA_WState_ExplicitShowHide) || owner->testAttribute(Qt::WA_Moved));
}

// Waits for the window's next show and places it then, before the window system maps it.
class Placer : public QObject
{
public:
    Placer(QWidget *window, std::function<QPoint(const QSize &)> where)
        : QObject(window), m_window(window), m_where(std::move(where))
    {
        setObjectName(QLatin1String(PlacerName));
        window->installEventFilter(this);
    }

    void apply()
    {
        QWidget *w = m_window;
        const QSize size = w->size();
        QPoint at = m_where(size);
        // The frame the window manager adds, as far as it is known: the window's own once it has
        // been framed, else that of the main window.
        QMargins frame;
        const QWidget *framed = w->isVisible() && w->frameGeometry() != w->geometry() ? w : WindowPlace::mainWindow();
        if (framed && framed->isVisible()) {
            const QRect f = framed->frameGeometry(), g = framed->geometry();
            frame = QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
        }
        const QRect screen = mainScreen();
        const int maxLeft = screen.right() + 1 - frame.right() - size.width();
        at.setX(std::max(screen.left() + frame.left(), std::min(at.x(), maxLeft)));
        const int maxTop = screen.bottom() + 1 - frame.bottom() - size.height();
        at.setY(std::max(screen.top() + frame.top(), std::min(at.y(), maxTop)));
        // setGeometry, unlike move, gives the content's place (and asks the window manager to keep
        // the content there rather than the frame).
        w->setGeometry(QRect(at, size));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Show) {
            m_window->removeEventFilter(this);
            apply();
            deleteLater();
        }
        return false;
    }

private:
    QWidget *m_window;
    std::function<QPoint(const QSize &)> m_where;
};
} // namespace

QWidget *WindowPlace::mainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("MainWindow"))
            return w;
    }
    return nullptr;
}

void WindowPlace::place(QWidget *window, std::function<QPoint(const QSize &)> where)
{
    if (!window)
        return;
    // A later request replaces one still waiting.
    for (QObject *child : window->children()) {
        if (child->objectName() == QLatin1String(PlacerName)) {
            window->removeEventFilter(child);
            child->setObjectName(QString());
            child->deleteLater();
        }
    }
    auto *placer = new Placer(window, std::move(where));
    // Placed now as well as can be told, so that the window reports its place before it is shown;
    // the show places it again with its owner's place and its own size as they are then.
    placer->apply();
    if (window->isVisible()) {
        window->removeEventFilter(placer);
        placer->deleteLater();
    }
}

void WindowPlace::atTop(QWidget *window, int top, QWidget *owner)
{
    QPointer<QWidget> over(owner);
    place(window, [over, top](const QSize &size) {
        const QRect across = placed(over) ? over->geometry() : mainScreen();
        return QPoint(across.left() + (across.width() - size.width()) / 2, top);
    });
}

void WindowPlace::centredOnScreen(QWidget *window, int top)
{
    atTop(window, top, nullptr);
}

void WindowPlace::besideOwner(QWidget *window, QWidget *owner, QPoint offset)
{
    QPointer<QWidget> from(owner);
    place(window, [from, offset](const QSize &) {
        const QRect base = placed(from) ? from->geometry() : mainScreen();
        return base.topLeft() + offset;
    });
}

void WindowPlace::belowOwnerTop(QWidget *window, QWidget *owner, int dy)
{
    QPointer<QWidget> over(owner);
    place(window, [over, dy](const QSize &size) {
        const QRect across = placed(over) ? over->geometry() : mainScreen();
        return QPoint(across.left() + (across.width() - size.width()) / 2, across.top() + dy);
    });
}
