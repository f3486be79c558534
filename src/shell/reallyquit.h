#pragma once
// The quit question: Quit ends the drill and lets the program close; Don't Quit goes on.
#include "shell/waitguard.h"

#include <QDialog>

#include <optional>

class QLabel;
class QPushButton;

class ReallyQuit : public QDialog
{
    Q_OBJECT
public:
    static ReallyQuit *shared();
    static bool exists();

    QLabel *StaticT = nullptr;
    QPushButton *PushButton1 = nullptr; // Don't Quit
    QPushButton *Okbutton = nullptr;    // Quit

    void Okbutton_Action();
    void PushButton1_Action();
    void Event_Open();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void reject() override; // Escape is Don't Quit

private:
    explicit ReallyQuit(QWidget *parent);
    ~ReallyQuit() override;
    void CreateControls();
    bool m_opened = false;
    // Held from Don't Quit in a drill until the question is gone: the drill goes on after it.
    std::optional<WaitGuard> m_resuming;
};
