#pragma once
// Drives modal dialogs in tests: acts on a window once it is on screen, from a timer, so the
// test can sit in the dialog's modal wait meanwhile.
#include <QApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "testenv.h"

namespace DialogDriver
{
// The visible top-level window of class T (by object name when given), or nullptr.
template <typename T> T *visibleWindow(const QString &objectName = QString())
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *candidate = qobject_cast<T *>(w);
        if (candidate && candidate->isVisible() && (objectName.isEmpty() || w->objectName() == objectName))
            return candidate;
    }
    return nullptr;
}

// Calls act(window) once a visible T is up. When none comes within timeoutMs, every modal
// window is closed so the test does not hang, and *timedOut is set.
template <typename T>
void whenShown(std::function<void(T *)> act, bool *timedOut = nullptr, const QString &objectName = QString(),
               int timeoutMs = TestEnv::WindowWaitMs)
{
    auto deadline = std::make_shared<QDeadlineTimer>(timeoutMs);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [=]() {
        if (T *window = visibleWindow<T>(objectName)) {
            act(window);
            *poll = nullptr; // breaks the cycle
            return;
        }
        if (deadline->hasExpired()) {
            if (timedOut)
                *timedOut = true;
            while (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
            *poll = nullptr;
            return;
        }
        auto again = *poll;
        QTimer::singleShot(10, [again] { again(); });
    };
    auto first = *poll;
    QTimer::singleShot(0, [first] { first(); });
}
} // namespace DialogDriver
