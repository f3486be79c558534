#include "shell/closequestion.h"

#include "shell/windowmodel.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace
{
// Refuses the close requests that reach the window, or its window system window (where the
// window manager's request arrives), while its question waits.
struct Refusal : QObject {
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Close)
            return QObject::eventFilter(watched, event);
        event->ignore();
        WindowModel::bringWaitingToFront();
        return true;
    }
};
} // namespace

CloseQuestion::CloseQuestion(QWidget *window)
{
    if (!window)
        return;
    auto *refusal = new Refusal;
    m_refusal = refusal;
    window->installEventFilter(refusal);
    if (QWindow *handle = window->windowHandle())
        handle->installEventFilter(refusal);
}

CloseQuestion::~CloseQuestion()
{
    delete m_refusal.data(); // its filters go with it
}
