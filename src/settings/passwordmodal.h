#pragma once
// The password prompt: asks for a password that already exists and judges nothing. OK hands
// the typed text back in Module1::PasswordEntry; Cancel (also Escape or the close box) hands
// back "no entry made" and sets Cancelled, which callers test instead of the marker text.
#include <QDialog>

class QLineEdit;
class QPushButton;

class PasswordModal : public QDialog
{
    Q_OBJECT
public:
    // The open prompt, or a fresh one whose opening has just run.
    static PasswordModal *shared();
    static bool exists();

    // The marker left in PasswordEntry by a cancelled prompt.
    static inline const QString NoEntry = QStringLiteral("no entry made");
    // True when the last prompt was left without OK.
    static inline bool Cancelled = false;

    QLineEdit *PasswordField = nullptr;
    QPushButton *OKButton = nullptr;
    QPushButton *CancelButton = nullptr;

    // Shows the prompt modally (also from a cooperative thread) and returns when it has closed.
    // The prompt is gone afterwards.
    void showModal();

    void PasswordField_TextChange();
    void OKButton_Action();
    void CancelButton_Action();
    void Event_Open();

    void reject() override;
    void done(int result) override;

private:
    PasswordModal();
    ~PasswordModal() override;
    void Layout();
    void CreateControls();

    bool m_answered = false;
};
