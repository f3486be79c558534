#pragma once
// A plain-coloured window over the main screen, behind the program's other windows, so that
// pupils see neither the desktop nor other programs. It snaps back when moved or minimised; the
// window model keeps every other window of the program in front of it.
#include <QWidget>

class QTimer;

class BackWindow : public QWidget
{
    Q_OBJECT
public:
    static BackWindow *shared(); // creates and shows it when none exists
    static bool exists();

    void setBackgroundColor(const QColor &color);
    void repaintErased();

    void Event_Open();
    void Event_Activate();
    void Event_Moved();
    void Event_Minimize();
    void Timer1_Action();

    QTimer *Timer1 = nullptr;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    BackWindow();
    ~BackWindow() override;
    void coverScreen();
    void recordWidth();
    QColor m_color;
};
