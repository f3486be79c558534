#pragma once
// The hangman window: the gallows and the figure, the word being guessed, the used letters,
// 26 letter buttons, the contestant's scores and the owl. One shared instance (shared()),
// destroyed when it closes. The game's spoken side runs on its Thread3 (thread3.h); the
// owl's face is drawn by the main window's owl timer on OwlFaceCanvas.
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QVector>
#include <memory>

#include "mainwindow/formcontrols.h"
#include "shell/menubar1.h"

class QLabel;
class QPushButton;
class HangShape;
class MoviePlayer;
class Thread3;

class HangWin : public QMainWindow, public MenuHandler
{
    Q_OBJECT
public:
    // The one hangman window: created, opened and shown on first use.
    static HangWin *shared();
    static bool exists();

    static constexpr int FormWidth = 630;
    static constexpr int FormHeight = 432;
    static constexpr int LetterCount = 26;

    // ---- Controls. ----
    QWidget *Form = nullptr; // the 630 x 432 content area all controls lie on
    HangShape *Line1 = nullptr;
    HangShape *Line2 = nullptr;
    HangShape *Line3 = nullptr;
    HangShape *Line4 = nullptr;
    HangShape *Line5 = nullptr;
    HangShape *NooseLine = nullptr;
    HangShape *Stickhead = nullptr;
    HangShape *Stickbody = nullptr;
    HangShape *StickArmR = nullptr;
    HangShape *StickArmL = nullptr;
    HangShape *StickLegR = nullptr;
    HangShape *StickLegL = nullptr;
    HangShape *Rectangle1 = nullptr;
    HangShape *Rectangle2 = nullptr;
    HangShape *Line7 = nullptr;
    HangShape *Line6 = nullptr;
    QPushButton *NewGameButton = nullptr;
    QLabel *CurrWordText = nullptr;
    QLabel *CurrWordField = nullptr;
    QLabel *UsedLtrText = nullptr;
    QLabel *UsedLtrField = nullptr;
    QVector<QPushButton *> AButton; // indexes 0 to 25: "A" to "Z"
    QLabel *StaticText2 = nullptr;
    QLabel *ContestantLabel = nullptr;
    QLabel *StaticText1 = nullptr;
    QLabel *CategoryLabel = nullptr;
    QLabel *StaticText3 = nullptr;
    QLabel *StaticText4 = nullptr;
    QLabel *StaticText5 = nullptr;
    QLabel *HangManWinsLabel = nullptr;
    QLabel *HangManLosesLabel = nullptr;
    QLabel *HangManAverageLabel = nullptr;
    CanvasControl *OwlBodyCanvas = nullptr;
    CanvasControl *OwlFaceCanvas = nullptr;
    MoviePlayer *MoviePlayer1 = nullptr; // never shown: plays the word's recording

    // ---- The window's properties. ----
    int WrongCount = 0;
    int HangManAverage = 0;
    int waittime = 0; // ticks: guesses are taken only once the tick counter has passed it
    bool justfinished = false;
    Thread3 *Threadt = nullptr; // owned by the window

    // The seven parts of the figure in the order misses show them.
    QVector<HangShape *> figureParts() const;

    // ---- Control and window events. ----
    void NewGameButton_Action();
    void AButton_Action(int index);
    bool OwlBodyCanvas_MouseDown(int x, int y);
    void MoviePlayer1_Stop();
    void MoviePlayer1_Play();
    void AddMenuHandlers();
    bool Event_CancelClose();
    void Event_Close();
    bool Event_KeyDown(const QString &key);
    void Event_Open();
    void Event_EnableMenuItems() override;
    bool MenuItemAction(const QString &name) override;

    // ---- Menu handlers. ----
    bool _CloseWindowMenu_Action();
    bool _HangNewGame_Action();
    bool _ClearScores_Action();

    // ---- The game. ----
    void AddToUsedList(const QString &letter);
    void AddBadGuess();
    void PickWord();
    void DoGuess(const QString &letter);
    void NewGame();
    void EndGameLoss();        // on the commentary thread
    bool TestForVoiceRecording(const QString &word);
    void CheckForWin();        // on the commentary thread

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    HangWin();
    ~HangWin() override;
    void CreateControls();
    // Writes stat, waits until the previous run has ended, starts the next. False when the
    // window went away meanwhile.
    bool startCommentary(int stage);
    // The guess gate: a game on, the owl silent, the lock run out, the game not decided.
    bool gateOpen();
    void showAverage();
    void setLettersEnabled(bool enabled);

    bool m_closed = false;
};

// The main window's side of the hangman window, kept in hangwin_mainwindow.cpp so that the
// game links without the whole drill screen.
namespace HangmanMainWindow
{
QString testLabelText();  // the main window's LoadTestLabel
QString pupilLabelText(); // the main window's LoadPupilLabel
void show();              // shows the main window again
} // namespace HangmanMainWindow
