#pragma once
// The program's message box: a stop icon, one text and OK. Callers take the shared instance
// (which shows it at once), set the text of StaticText1 and either wait with showModal() or
// go on while it stays on screen. OK closes and destroys it; the next use makes a new one.
#include <QDialog>
#include <QPointer>
#include <QString>

class QLabel;
class QPushButton;

class MessageDialog1 : public QDialog
{
    Q_OBJECT
public:
    // The open message box, or a new one, shown at once.
    static MessageDialog1 *shared();
    static bool exists();
    // Gives an open box that nobody waits on the keyboard back from window, which was just shown
    // (the main window at start-up); the window manager keeps the box above every window of the
    // program anyway. The box then belongs to window, so a question within window does not block
    // it. False when there is no such box. A box shown without waiting does this by itself for
    // every window opened after it.
    static bool keepAbove(QWidget *window);
    // Windows a box never goes above: menus, tool tips, the backdrop.
    static bool followsNot(const QWidget *window);

    QLabel *StaticText1 = nullptr;
    QPushButton *PushButton1 = nullptr;

    // Shows the box modally and returns when OK has closed it. Works on the main stack and
    // on a cooperative thread. The box is gone afterwards.
    int showModal();

    void PushButton1_Action();

    void done(int result) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit MessageDialog1(QWidget *owner);
    void followOnceMapped(QWidget *window);
    void Layout();
    void Event_Open();
    void Event_Paint(QPainter &painter);
    void markClosed();

    QPointer<QWidget> m_owner; // the window it is centred over
    bool m_closed = false;
    bool m_waiting = false;
};

namespace Module1
{
// Beeps, shows message modally and returns the support folder.
QString DoMessageDialog(const QString &message);
// The standard alert: message, explanation (left out when empty), icon (0 note, 1 caution,
// 2 stop) and an optional beep first. Modal; returns when OK is pressed.
void Alert(const QString &message, const QString &explanation, int icon, bool beep);
} // namespace Module1
