#pragma once
// The main window's two mode timers: Period in milliseconds, Mode 0 stopped, 1 fire once,
// 2 repeating; Event_Action runs on the main thread.
#include <QObject>
#include <QTimer>

class ModeTimer : public QObject
{
    Q_OBJECT
public:
    explicit ModeTimer(QObject *parent = nullptr);

    int Period() const { return m_timer.interval(); }
    void setPeriod(int ms);
    int Mode() const { return m_mode; }
    void setMode(int mode);

    virtual void Event_Action() = 0;

private:
    void fire();
    QTimer m_timer;
    int m_mode = 0;
};

// The deferred main-window action (after a drill, or the chooser at launch).
class TimerB : public ModeTimer
{
public:
    using ModeTimer::ModeTimer;
    void Event_Action() override;
};

// The owl-body animation: three body frames, then it stops itself.
class TimerC : public ModeTimer
{
public:
    using ModeTimer::ModeTimer;
    void Event_Action() override;
};
