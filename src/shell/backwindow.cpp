#include "shell/backwindow.h"

#include "shell/module1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace {
BackWindow *instance = nullptr;

QRect mainScreen()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 398, 264);
}
} // namespace

BackWindow *BackWindow::shared()
{
    if (!instance) {
        instance = new BackWindow();
        instance->show();
        instance->Event_Open();
    }
    return instance;
}

bool BackWindow::exists()
{
    return instance != nullptr;
}

BackWindow::BackWindow()
    // Asked to stay below: a frameless window the size of the screen otherwise counts as full-screen
    // for some window managers, which lift it over the windows in front of it.
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint), m_color(0x5f, 0x7c, 0xb5)
{
    setObjectName(QStringLiteral("BackWindow"));
    setWindowTitle(QStringLiteral("Background"));
    resize(398, 264);
    // Never take the focus from the windows in front of it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &BackWindow::Timer1_Action);
    Timer1->start();
}

BackWindow::~BackWindow()
{
    if (instance == this)
        instance = nullptr;
}

void BackWindow::setBackgroundColor(const QColor &color)
{
    m_color = color;
    update();
}

void BackWindow::repaintErased()
{
    repaint();
}

void BackWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), m_color);
}

void BackWindow::coverScreen()
{
    setGeometry(mainScreen());
}

void BackWindow::recordWidth()
{
    Module1::permwidth = mainScreen().width();
}

void BackWindow::Event_Open()
{
    coverScreen();
    recordWidth();
    // Every other window of the program stands on it (the window model tells the window manager).
    lower();
}

void BackWindow::Event_Activate()
{
    if (pos() != QPoint(0, 0))
        coverScreen();
    if (Module1::permwidth != mainScreen().width()) {
        coverScreen();
        recordWidth();
    }
}

void BackWindow::Event_Moved()
{
    if (pos() != QPoint(0, 0)) {
        coverScreen();
        recordWidth();
    }
}

void BackWindow::Event_Minimize()
{
    showMaximized();
    coverScreen();
}

void BackWindow::Timer1_Action()
{
    // Snaps back when something moved or resized it.
    if (isVisible() && geometry() != mainScreen())
        coverScreen();
}

bool BackWindow::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        Event_Activate();
    return QWidget::event(event);
}

void BackWindow::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    Event_Moved();
}

void BackWindow::closeEvent(QCloseEvent *event)
{
    // No close box: only the program closes it (when it quits), never the desktop's request.
    if (event->spontaneous())
        event->ignore();
    else
        event->accept();
}

void BackWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
        QTimer::singleShot(0, this, &BackWindow::Event_Minimize);
}
