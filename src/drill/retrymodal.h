#pragma once
// The drill's yes/no sheet for the preview and retry questions. The asker sets qanswered
// False and Preview, references shared() (which words and speaks the question), shows it
// with showSheet() and polls qanswered; the answer is in Retry.
#include <QDialog>

class QLabel;
class QPushButton;

class RetryModal : public QDialog
{
    Q_OBJECT
public:
    static RetryModal *shared();
    static bool exists();

    QPushButton *YesButton = nullptr;
    QPushButton *NoButton = nullptr;
    QLabel *label1 = nullptr;

    void YesButton_Action();
    void NoButton_Action();
    void Event_Paint(QPainter &g);
    void Event_Open();
    void Event_Close();

    // Shows the sheet over the main window without waiting for the answer.
    void showSheet();

public Q_SLOTS:
    void reject() override; // Escape answers No

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    explicit RetryModal(QWidget *parent);
    ~RetryModal() override;
    void CreateControls();
    bool m_closed = false;
};
