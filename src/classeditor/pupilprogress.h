#pragma once
// The sheet that shows how many pupil files of the class have been saved.
#include <QDialog>

class QProgressBar;

class PupilProgress : public QDialog
{
    Q_OBJECT
public:
    // The open sheet, or a new one shown at once (without waiting) over parent.
    static PupilProgress *shared(QWidget *parent);
    static bool exists();

    static constexpr int FormWidth = 314;
    static constexpr int FormHeight = 64;
    // The sheet's top edge on a main screen of that height.
    static int topEdgeFor(int screenHeight) { return (screenHeight - 279) / 2; }

    QProgressBar *ProgressBar1 = nullptr;

    void Event_Open();
    // While the save runs, Escape and the close box leave the sheet up: the save still uses it,
    // and a half-saved class must not look finished. Finish() takes the sheet down.
    void setWorking(bool working) { m_working = working; }
    bool working() const { return m_working; }
    void finish();

    void done(int result) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    explicit PupilProgress(QWidget *parent);
    bool m_working = false;
};
