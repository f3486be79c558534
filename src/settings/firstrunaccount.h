#pragma once
// The first run's one question: one pupil history per computer account (account mode), or all
// pupil files in one place. The answer is left in Module1::IndividualAccountMode.
#include <QDialog>

class QLabel;
class QPushButton;
class QRadioButton;

class FirstRunAccount : public QDialog
{
    Q_OBJECT
public:
    // The shared instance, built on first use; closing destroys it.
    static FirstRunAccount *shared();
    static bool exists();

    QLabel *StaticText1 = nullptr;
    QRadioButton *IAccount = nullptr;
    QLabel *StaticText3 = nullptr;
    QRadioButton *MPupil = nullptr;
    QLabel *StaticText4 = nullptr;
    QLabel *StaticText2 = nullptr;
    QPushButton *OKButton = nullptr;

    void OKButton_Action();
    void Event_Open();

protected:
    void reject() override; // no cancel: Escape and the close box do nothing

private:
    explicit FirstRunAccount(QWidget *parent);
    ~FirstRunAccount() override;
    void CreateControls();
};
