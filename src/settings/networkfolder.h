#pragma once
// Turning this computer's data into shared network data: the information window, the progress
// window and the cooperative thread that makes the folder "Quorvel Network" on the chosen
// volume, moves the Pupils, Tests and Audio folders into it, makes the link and switches network
// mode on; the result window only reports. A record of the run in the support folder lets the next
// start finish or undo a run that was cut off.
#include "platform/coopthread.h"

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QTimer;

class CreateNetInfo : public QDialog
{
    Q_OBJECT
public:
    // The open window, or a new one with the introduction, shown at once.
    static CreateNetInfo *shared();
    static bool exists();

    QLabel *StaticText1 = nullptr;
    QPushButton *PushButton1 = nullptr;

    void PushButton1_Action();
    void Event_Open();

    static QString introductionText();
    static QString resultText();

private:
    CreateNetInfo();
    ~CreateNetInfo() override;
    void CreateControls();
};

// A small spinning wheel: turns while it is shown.
class ChasingArrows : public QWidget
{
    Q_OBJECT
public:
    explicit ChasingArrows(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer *m_timer;
    int m_angle = 0;
};

// Stays up until the run that opened it closes it: Escape and the close box do nothing, since the
// moves go on whatever the window does.
class NetMoveModal : public QDialog
{
    Q_OBJECT
public:
    // The open window, or a new one, shown at once.
    static NetMoveModal *shared();
    static bool exists();
    // Closes the open window, if any.
    static void closeShared();

    ChasingArrows *ChasingArrows1 = nullptr;
    QLabel *StaticText1 = nullptr;

    void Event_Open();
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    NetMoveModal();
    ~NetMoveModal() override;
    void CreateControls();
};

class NetworkFolderThread : public CoopThread
{
    Q_OBJECT
public:
    explicit NetworkFolderThread(QObject *parent = nullptr);
    ~NetworkFolderThread() override;

    // A run is under way (from its start until its window is gone): no second one may start, as
    // it would take the data from under the first.
    static bool runInProgress();

protected:
    void Event_Run() override;
};

namespace NetworkSetup
{
// True when folder lies in the support folder (or is it), by path text, ignoring case.
bool isInsideSupportFolder(const QString &folder, const QString &supportFolder);
// True when destination holds everything of source, byte for byte (".DS_Store" files aside;
// links as links to the same place).
bool sameTree(const QString &source, const QString &destination);
// Copies source to destination and deletes source only once the copy is whole; the moved tree
// then takes the modes of where it lies. False (source untouched, whatever was copied left in
// place) when the copy is not whole.
bool moveItem(const QString &source, const QString &destination);

// The record of a run, "Quorvel Network Setup" in the support folder, from before the first move
// until the run is finished or undone. Lines "key<TAB>value", LF ends:
//   "Network"  the "Quorvel Network" folder the run made
//   "Link"     where the link led before the run (empty: there was none)
//   "Action"   "Create", or "Undo" once the run is being taken back
//   per folder (Pupils, Tests, Audio, moved in that order): "<name>" its state ("Waiting",
//   "Moving": copy or delete under way, "Moved": only the destination is left), "<name> from"
//   and "<name> to".
QString recordPath();

// Tests hold a run just before a folder moves ("Pupils", "Tests", "Audio"); the function runs
// on the run's fiber and may wait there. An empty function removes it.
void setBeforeMoveForTests(std::function<void(const QString &folder)> hold);

enum class Recovery {
    None,        // no record: nothing was cut off
    Finished,    // every folder had arrived whole: the link is made, network mode is on
    Undone,      // the folders are back where they were, the network folder is gone
    Incomplete,  // undone as far as it could be; the rest is still in the network folder
    Unreachable, // the network folder cannot be reached: nothing done, the record stays
    Unreadable,  // the record cannot be read: nothing done, the record stays
};
// At start-up, before anything looks for or creates the data folders: finishes or undoes a run
// that was cut off, from its record, and tells the teacher (without waiting) which, and where the
// data is. Nothing is deleted that is not also whole elsewhere.
Recovery finishCutOffRun();
} // namespace NetworkSetup
