#pragma once
// The chooser: a class and a pupil (mode 1), a unit and a test for the drill (2) or for the
// class editor (3), or a class for the class editor (4), picked straight from the data folders.
// The mode is Module1::Selector, set by the caller before the chooser is made; the choice goes
// back through the shared module and the labels of the main window and the class editor.
//
// In mode 1 the chooser hides itself while the password is asked and shows itself again when
// the password is refused, so it is never run through QDialog::exec() (which a hide ends):
// shared() shows it window-modal over the main window without waiting, and a caller that must
// wait for the choice calls ShowModalWithin(), which returns once the chooser has closed.
#include <QDialog>
#include <QString>
#include <functional>

class CanvasControl;
class QLabel;
class QListWidget;
class QPushButton;

class SubGroup : public QDialog
{
    Q_OBJECT
public:
    // The open chooser, or a new one (lists built for the current Selector), shown at once
    // window-modal over owner, the window it is asked from (the main window by default).
    static SubGroup *shared(QWidget *owner = nullptr);
    static bool exists();

    static constexpr int FormWidth = 501;
    static constexpr int FormHeight = 372;

    // ---- Controls. ----
    QLabel *desc = nullptr;
    CanvasControl *ChooseIcon = nullptr;
    QLabel *SelectLabelOne = nullptr;
    QListWidget *ClassListBox = nullptr;
    CanvasControl *ChooseIconTwo = nullptr;
    QLabel *SelectLabelTwo = nullptr;
    QListWidget *ClassListBoxTwo = nullptr;
    QPushButton *NewClassButton = nullptr;
    QPushButton *CancelButton = nullptr;
    QPushButton *OKButton = nullptr;

    // ---- Properties. ----
    QString fse;        // root of the lists: the Pupils or Tests folder in force
    QString fsetwo;     // folder the second list was last built from
    QString TestFolSel; // a unit's name (see init and CloseThisBox)
    bool listing = false; // a second-list build is running

    // ---- Handlers and methods. ----
    void ClassListBox_DoubleClick();
    void ClassListBox_Change();
    void OKButton_Action();
    void CancelButton_Action();
    void ChooseIcon_Paint(QPainter &g);
    void ClassListBoxTwo_DoubleClick();
    void ClassListBoxTwo_Change();
    void ChooseIconTwo_Paint(QPainter &g);
    void NewClassButton_Action();
    void Event_Open();
    void CloseThisBox();
    void init();                            // builds the first list (chooserlists.cpp)
    void CLBCarbon(const QString &firstRow); // builds the second list (chooserlists.cpp)

    // Shows the chooser window-modal over the main window (when it is not shown yet) and
    // returns once it has closed; the hand-back is done by then. Safe on the main stack and on
    // a cooperative thread. Returns Accepted after a hand-back, Rejected after Cancel.
    int ShowModalWithin();
    // Same as ShowModalWithin(), so that a plain exec() is not ended by the chooser's own hide.
    int exec() override;
    // True once the chooser has closed (it is destroyed soon after).
    bool isFinished() const { return m_finished; }

    void reject() override;
    void done(int result) override;

    // The selected row's text of a list, or the empty text when none is selected.
    static QString selectedText(const QListWidget *list);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    explicit SubGroup(QWidget *owner);
    void CreateControls();
    void selectRow(QListWidget *list, int row);
    bool m_finished = false;
};

namespace ClassEditorLinks
{
// Mode 3 writes the class editor's unit and test labels. The class editor installs this while
// it is open; unset, the choice is still left in TempSelTest and ClassEdFix.
inline std::function<void(const QString &category, const QString &test)> setTestLabels;
} // namespace ClassEditorLinks
