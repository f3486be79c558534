#pragma once
// The question before closing a test with unsaved changes: Save, Cancel or Don't Save. A sheet
// of the test editor; the answer goes to Module1::TestWindowClose (true: the editor may close).
#include <QDialog>

class QLabel;
class QPushButton;

class SaveChangesDialog : public QDialog
{
    Q_OBJECT
public:
    // The open question, or a new one (not yet shown).
    static SaveChangesDialog *shared();
    static bool exists();
    // The question asked when the desktop saves its session: Save saves the test; Don't Save
    // and Cancel leave the editor's words as they are (the session's end drops them). False when
    // the teacher cancelled, or the save did not complete. The editor stays open either way.
    static bool askForSession();
    // The question already on screen (asked by Close or Quit) answers the session's request:
    // waits until the teacher has answered it and what the answer does is done (Save has saved).
    // True for Save that completed and for Don't Save; false for Cancel, a save that did not
    // complete, or a question closed unanswered.
    // What is answered from now on is what awaitAnswer gives.
    static void expectAnswer();
    static bool awaitAnswer();

    QLabel *QueryText = nullptr;
    QPushButton *SaveButton = nullptr;
    QPushButton *CancelButton = nullptr;
    QPushButton *DontSaveButton = nullptr;

    void SaveButton_Action();
    void CancelButton_Action();
    void DontSaveButton_Action();

protected:
    void paintEvent(QPaintEvent *event) override;
    void reject() override;

private:
    SaveChangesDialog();
    void Event_Paint(QPainter &painter);
    void Event_Open();

    bool m_forSession = false;
};
