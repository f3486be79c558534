#pragma once
// The yes/no question. The answer goes to Module1::Sure (true: Yes); closing the window any
// other way leaves Sure as the caller set it. Each answer closes and destroys the window.
// Callers either use shared() or make their own with `new SureModal` (never on the stack).
#include <QDialog>

class QLabel;
class QPushButton;

class SureModal : public QDialog
{
    Q_OBJECT
public:
    SureModal();

    // The window last made here while it is still open, else a new one.
    static SureModal *shared();
    static bool exists();

    QPushButton *YesButton = nullptr;
    QPushButton *NoButton = nullptr;
    QLabel *label1 = nullptr;

    // Shows the question modally, within parentWindow when given (window-modal), else on its
    // own (application-modal), and returns once it is answered or closed. Works on the main
    // stack and on a cooperative thread. The window is gone afterwards.
    void showModal(QWidget *parentWindow = nullptr);

    void YesButton_Action();
    void NoButton_Action();

    void done(int result) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Layout();
    void Event_Open();
    void Event_Paint(QPainter &painter);
    void markClosed();

    bool m_closed = false;
    bool m_waiting = false;
};
