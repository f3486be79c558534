#pragma once
// Turning this computer's data into shared network data: the information window, the progress
// window and the cooperative thread that makes the folder "Quorvel Network" on the chosen
// volume and moves the Pupils, Tests and Audio folders into it. OK on the result makes the link
// and switches network mode on.
#include "platform/coopthread.h"

#include <QDialog>
#include <QString>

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
} // namespace NetworkSetup
