#include "mainwindow/timers.h"

ModeTimer::ModeTimer(QObject *parent) : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &ModeTimer::fire);
}

void ModeTimer::setPeriod(int ms)
{
    m_timer.setInterval(ms);
}

void ModeTimer::setMode(int mode)
{
    m_mode = mode;
    if (mode == 1 || mode == 2) {
        m_timer.setSingleShot(mode == 1);
        m_timer.start();
    } else {
        m_timer.stop();
    }
}

void ModeTimer::fire()
{
    if (m_mode == 1)
        m_mode = 0; // a single shot is spent before its action runs, so the action may re-arm it
    Event_Action();
}

#include "moc_timers.cpp"
