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
    // The open message box, or a new one, shown at once. A new one belongs to owner, the window
    // it is asked from, and stands across over it; by default it belongs to the window the user is
    // looking at and stands over it, or over the editor that window is a dialog of. One shown
    // without waiting stays in front of every window of the program until OK (the window model
    // keeps it there).
    static MessageDialog1 *shared(QWidget *owner = nullptr);
    // The same for a caller that waits on the box at once: a new one is not shown until
    // showModal(), so it comes on screen modal the first time. (A box shown first has to be hidden
    // and shown again to become modal, which window managers handle badly: metacity shows it again
    // a title bar higher, and openbox has been seen to leave it off the screen.)
    static MessageDialog1 *toWaitOn(QWidget *owner = nullptr);
    static bool exists();

    QLabel *StaticText1 = nullptr;
    QPushButton *PushButton1 = nullptr;

    // Shows the box modally and returns when OK has closed it. Works on the main stack and
    // on a cooperative thread. The box is gone afterwards. Nobody answers at the end of the run
    // (Module1::EndingQuietly): the box is closed as OK closes it and the call returns at once.
    // While an Unattended is held the box is shown without waiting and the call returns.
    int showModal();

    // Held while the session manager waits for the program's answer: a failed save's notice
    // stays on screen for whoever comes, but nothing waits for its OK.
    class Unattended
    {
    public:
        Unattended();
        ~Unattended();
        Unattended(const Unattended &) = delete;
        Unattended &operator=(const Unattended &) = delete;
    };

    void PushButton1_Action();

    void done(int result) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    explicit MessageDialog1(QWidget *owner);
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
