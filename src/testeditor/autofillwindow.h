#pragma once
// The progress of an auto-fill run: the word sought, the last saying found, the number of
// matches, and Stop (OK once the run is over). A sheet of the test editor.
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

class AutoFillWindow : public QDialog
{
    Q_OBJECT
public:
    // The open window, or a new one shown at once (without waiting).
    static AutoFillWindow *shared();
    static bool exists();

    QLabel *StaticText3 = nullptr;
    QLabel *StaticText4 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QLabel *StaticText8 = nullptr;
    QLabel *StaticText9 = nullptr;
    QLabel *StaticText7 = nullptr;
    QLabel *StaticText5 = nullptr;
    QLabel *StaticText6 = nullptr;
    QPushButton *PushButton1 = nullptr;

    void PushButton1_Action();
    // The end of a run: the button reads OK and becomes the default button.
    void finish();

protected:
    void reject() override;
    void paintEvent(QPaintEvent *event) override;

private:
    explicit AutoFillWindow(QWidget *parent);
    bool m_finished = false;
};
