#pragma once
// Held by a window while it asks its close question (the test editor's "Save Changes?", asked
// from inside its close): until the question is answered the window takes no other close
// request, by any road (the close box or Alt+F4, which the window manager sends as a request,
// Close Window and its key), and such a request brings the question back to the front with the
// keyboard. Qt lets the window manager's request through to a window already inside its close,
// though the question blocks it, and would destroy the window under its question.
#include <QPointer>

class QWidget;

class CloseQuestion
{
public:
    explicit CloseQuestion(QWidget *window);
    ~CloseQuestion();
    CloseQuestion(const CloseQuestion &) = delete;
    CloseQuestion &operator=(const CloseQuestion &) = delete;

private:
    QPointer<QObject> m_refusal;
};
