#pragma once
// The drill screen. One instance per run (shared()); every control and property is public,
// because the shared module, the drill thread, the timers and the other windows use them by name.
//
// Where the code lives:
//   mainwindow.cpp          form set-up, set-up event, closing, donation prompt, hangman entry,
//                           control handlers
//   mainwindow_keys.cpp     letter keyboard, typed-letter echo, correction board
//   mainwindow_owl.cpp      owl timer, idle remarks, poke replies, owl-body timer
//   mainwindow_pupil.cpp    pupil file: load, save, password check, unload, new pupil
//   (drill start/stop, end-of-drill bookkeeping, test loading and import, menus and the deferred
//   action live in their own files of this folder)
#include <QImage>
#include <QMainWindow>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

#include "mainwindow/formcontrols.h"
#include "mainwindow/timers.h"
#include "shell/menubar1.h"

namespace PupilFileFormat
{
struct PupilData;
}
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;
class MoviePlayer;

class MainWindow : public QMainWindow, public MenuHandler
{
    Q_OBJECT
public:
    // The one main window: created (form built, Event_Open run) on first use.
    static MainWindow *shared();
    static bool exists();
    // The top edge of the window's content when it opens, from the main screen's height.
    static int openingTop();

    // Form size.
    static constexpr int FormWidth = 650;
    static constexpr int FormHeight = 507;

    // ---- Controls, in the form's order of creation. ----
    QWidget *Form = nullptr; // the 650 x 507 content area all controls lie on
    RoundRectangle *RoundRectangle1 = nullptr;
    QLabel *Status = nullptr;
    QLabel *StaticText2 = nullptr;
    QLabel *CorrectPercent = nullptr;
    QLabel *StaticText8 = nullptr;
    QLabel *CorrectCounter = nullptr;
    QLabel *StaticText5 = nullptr;
    QLabel *IncorrectCounter = nullptr;
    QLabel *StaticText4 = nullptr;
    QLabel *RetriedCounter = nullptr;
    QLabel *StaticText3 = nullptr;
    QPushButton *StartTestButton = nullptr;
    QPushButton *ChooseTestButton = nullptr;
    QPushButton *LogoffButton = nullptr;
    QPushButton *ShowResultsButton = nullptr;
    QPushButton *ChoosePupilButton = nullptr;
    QCheckBox *IntegrateCheckbox = nullptr;
    QGroupBox *CorrectionBoardField = nullptr;
    SpellField *SpellAttempt = nullptr;
    CanvasControl *OwlBodyCanvas = nullptr;
    CanvasControl *OwlFaceCanvas = nullptr;
    CanvasControl *CorrectionCanvas = nullptr;
    QVector<QPushButton *> AlphaButton; // indexes 0 to 28
    QPushButton *SubmitButton = nullptr;
    QPushButton *RepeatButton = nullptr;
    QComboBox *NumberWords = nullptr;
    QLabel *StaticNumWords = nullptr;
    QLabel *StaticText1 = nullptr;
    QLabel *StaticText6 = nullptr;
    QLabel *StaticText7 = nullptr;
    LineControl *Line1 = nullptr;
    QLabel *ClassLabel = nullptr;
    LineControl *Line2 = nullptr;
    LineControl *Line3 = nullptr;
    QLabel *LoadTestLabel = nullptr;
    QLabel *LoadPupilLabel = nullptr;
    QLabel *StaticText9 = nullptr;
    LineControl *Line8 = nullptr;
    QLabel *CategoryLabel = nullptr;
    QPushButton *NewPupilButton = nullptr;
    MoviePlayer *MoviePlayer1 = nullptr; // hidden: plays the current word's recording
    QTimer *Timer1 = nullptr;            // the owl timer
    QLabel *DonateLabel = nullptr;
    QLabel *DonateLink = nullptr;
    QLabel *DonateLink1 = nullptr;

    // ---- The window's own properties. ----
    QStringList ClassLastTest = QStringList(1);
    bool jcp = false;
    int OwlAnimFrame = 0;
    QImage correctiongraphic; // the board as shown, 455 x 57; white counts as transparent
    QImage correctionbase;    // the blank board, 455 x 57
    TimerB *Timer2 = nullptr; // deferred action, 300 ms, not running until asked
    TimerC *Timer3 = nullptr; // owl body, 100 ms, not running until asked

    // ---- Control events. ----
    void StartTestButton_Action();
    void ChooseTestButton_Action();
    void LogoffButton_Action();
    void ShowResultsButton_Action();
    void ChoosePupilButton_Action();
    void IntegrateCheckbox_Action();
    void SpellAttempt_Open();
    bool SpellAttempt_KeyDown(const QString &key);
    void SpellAttempt_Typed(const QString &key);
    bool OwlBodyCanvas_MouseDown(int x, int y);
    void CorrectionCanvas_Paint(QPainter &g);
    void AlphaButton_Action(int index);
    void SubmitButton_Action();
    // What a pupil gives an answer with: the answer field, the letter keys and Submit.
    QList<QWidget *> answerControls() const;
    void RepeatButton_Action();
    void NumberWords_Change();
    void NewPupilButton_Action();
    void MoviePlayer1_Stop();
    void MoviePlayer1_Play();
    void Timer1_Action();
    bool DonateLink_MouseDown(int x, int y);
    void DonateLink_MouseEnter();
    void DonateLink_MouseExit();
    void DonateLink1_MouseEnter();
    void DonateLink1_MouseExit();
    bool DonateLink1_MouseDown(int x, int y);
    // The donation line shows while a donation page is set and nobody said they donated.
    bool DonationDismissed = false;
    void UpdateDonationLine();

    // ---- Window events and menu binding. ----
    void AddMenuHandlers();
    bool Event_CancelClose(bool appQuitting);
    void Event_EnableMenuItems() override;
    // The menu bar's way in: runs the handler named after the item; false when there is none.
    bool MenuItemAction(const QString &name) override;
    void Event_Open();

    // ---- Menu handlers. ----
    bool _TestResultsMenu_Action();
    bool _NewPupilMenu_Action();
    bool _RepeatMenu_Action();
    bool _EditTestMenu_Action();
    bool _NewTestMenu_Action();
    bool _ImportTextTestMenu_Action();
    bool _StartTestMenu_Action();
    bool _StopTestMenu_Action();
    bool _ChangePupilPasswordMenu_Action();
    bool _PupilGroupsMenu_Action();
    bool _Unload_Action();
    bool _HangNewGame_Action();
    bool _TestChoose_Action();
    bool _PupilChoose_Action();
    bool _CreateNetworkMenu_Action();

    // ---- Methods. ----
    void NewPupilMethod();
    void RepeatMethod();
    void ParseLoadTest();
    void PickWordsMethod();
    // The file chooser belongs to owner (the window whose Import… it is; none: this window).
    void ImportTestTextMethod(QWidget *owner = nullptr);
    void StartTestMethod();
    void SetNumWords(int index);
    void LoadThePupil();
    void ShowResultsMethod();
    void SaveThePupil();
    // One save of the loaded pupil's file: true when it was written. Its wait for the lock is
    // the only one of hers; a save asked meanwhile is made after it (SaveThePupil).
    bool saveThePupilOnce();
    // Whether the last SaveThePupil wrote the pupil's file (false when it failed or found none).
    bool lastSaveWritten() const { return m_lastSaveWritten; }
    // The loaded pupil as a save would write it: the shared records and this window's controls.
    PupilFileFormat::PupilData heldPupilRecord() const;
    void EditTestMethod();
    void NewTestMethod();
    bool PasswordCheck(const QString &file);
    void UnloadMethod();
    void PlayHangManMethod();
    void MakeCorrectionBase();
    void CalcEndofDrill();
    // No test loaded: its labels, its file and its words emptied.
    void DropLoadedTest();
    void PressedAlpha(const QString &key);

    // ---- Owl helpers shared by the owl timer and the idle remarks. ----
    // The idle-remark step of the owl tick.
    void OwlIdleRemark();
    // The owl's resting pose and face mode, its body animation stopped.
    void putOwlAtRest();
    // True when a window whose title contains "Hangman" is open.
    static bool HangmanWindowOpen();
    // True when the title of the program's front window begins with the first n characters
    // of the product name (ignoring case).
    static bool FrontWindowTitleMatches(int n);
    // The sentence of idle-remark slot r (0 to 18) and of poke slot r (0 to 9), as things stand.
    QString IdleRemarkText(int r) const;
    static QString PokeReplyText(int r);
    // The program's front window: the active one, else the one active last; nullptr when none.
    static QWidget *FrontWindow();
    // The Shift key's state as the owl tick reads it; tests replace it (empty: the keyboard).
    static inline std::function<bool()> ShiftKeySource;
    // Redraws the correction board picture onto CorrectionCanvas.
    void ShowCorrectionGraphic();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MainWindow();
    ~MainWindow() override;
    void CreateControls();
    bool m_lastSaveWritten = false;
    bool m_submitPending = false; // a Submit press is waiting for the drill step
    bool m_repeatPending = false; // a Repeat press is waiting for the repeat thread
};

namespace Module1
{
// Captions letter buttons 1 to 26 in the case ShiftIsDown calls for.
void MakeAlphaButton();
} // namespace Module1
