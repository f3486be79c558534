#pragma once
// The pupil's history window: last drill, mastery status, drill log, graph and troublers, with
// the mastery summary under the tabs. One shared instance, rebuilt and recomputed at every
// opening; closing destroys it and shows the main window again.
//
// Opening a finished drill's results: MainWindow::ShowResultsMethod references shared(). The
// speech timer turns a just-mastered test's window to its mastery tab with ShowMasteryStatus().
#include <QFile>
#include <QMainWindow>
#include <QVector>
#include <functional>

#include "shell/menubar1.h"
#include "shell/module1_pupil.h"

class QLabel;
class QPushButton;
class MoviePlayer;
class ResultsListBox;
class ResultsTabPanel;
class MasteryBar;

// The graph's canvas; the window paints it.
class GraphCanvasControl : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    std::function<void(QPainter &g)> Paint;

protected:
    void paintEvent(QPaintEvent *event) override;
};

class ResultsWindow : public QMainWindow, public MenuHandler
{
    Q_OBJECT
public:
    // The open window; when none is open, a new one is built, opened and shown.
    static ResultsWindow *shared();
    static bool exists();
    // Brings the "Mastery Status" tab to the front, opening the window when it is not open
    // (then over the main window, which stays visible).
    static void ShowMasteryStatus();

    static constexpr int FormWidth = 649;
    static constexpr int FormHeight = 542;
    static constexpr int MaxFormHeight = 1600;
    // The mastery message before any drill of the test (and after the log is cleared).
    static inline const QString NoMasteryYet = Module1::NewPupilMastery;
    // ResultsPanel values.
    enum Tab { LastDrillTab = 0, MasteryStatusTab = 1, DrillLogTab = 2, GraphTab = 3, TroublersTab = 4 };

    // ---- Properties. ----
    QVector<int> Res{0};                  // graph points at 1..P
    int Twords = 0;                       // words over the drill log
    QString DestinationFile;              // the recording located for the selected word
    QVector<QVector<bool>> MasteredWordGrid; // (row, column 0..3)

    // ---- Controls. ----
    QWidget *Form = nullptr; // the 649-wide content area every control lies on
    QLabel *MasteryStatus = nullptr;
    ResultsTabPanel *ResultsPanel = nullptr;
    QLabel *StaticText22 = nullptr;
    QLabel *ProgressTowardsMasteryStatic = nullptr;
    MasteryBar *MasteryProgressBar = nullptr;
    QLabel *StaticText16 = nullptr;
    QLabel *HalfMastery = nullptr;
    QLabel *FullMastery = nullptr;
    QPushButton *CertificateButton = nullptr;
    // Last Drill.
    ResultsListBox *LastTestListBox = nullptr;
    QLabel *StaticText20 = nullptr;
    QLabel *LTPercentLabel = nullptr;
    QPushButton *PrintTestButton = nullptr;
    MoviePlayer *MoviePlayer1 = nullptr;
    // Mastery Status.
    QLabel *MasteryLoadedTestStatic = nullptr;
    ResultsListBox *MasteredWordsListbox = nullptr;
    QLabel *StaticText23 = nullptr;
    // Drill Log.
    ResultsListBox *HistoryListBox = nullptr;
    QLabel *TestLogCounter = nullptr;
    QPushButton *ClearTestLogButton = nullptr;
    QPushButton *SaveTestLogButton = nullptr;
    QLabel *TotalWordsLabel = nullptr;
    QPushButton *PrintLogGraphButton = nullptr;
    QLabel *PerWordAverageLabel = nullptr;
    // Graph.
    GraphCanvasControl *GraphCanvas = nullptr;
    QLabel *StaticText3 = nullptr, *StaticText4 = nullptr, *StaticText5 = nullptr,
           *StaticText6 = nullptr, *StaticText7 = nullptr, *StaticText8 = nullptr;
    QLabel *StaticText2 = nullptr;
    QLabel *OneQuarter = nullptr;
    QLabel *TwoQuarter = nullptr;
    QLabel *ThreeQuarter = nullptr;
    QLabel *FourQuarter = nullptr;
    // Troublers.
    ResultsListBox *TroubListbox = nullptr;
    QLabel *StaticText21 = nullptr;
    QLabel *TroubleWordsCounter = nullptr;
    QPushButton *ClearWordsButton = nullptr;
    QPushButton *SaveAsTestButton = nullptr;
    QPushButton *PrintListButton = nullptr;

    // ---- Control events. ----
    void LastTestListBox_DoubleClick();
    void LastTestListBox_Open();
    void LastTestListBox_Change();
    bool LastTestListBox_CellBackgroundPaint(QPainter &g, int row, int column);
    bool HistoryListBox_SortColumn(int column);
    void HistoryListBox_Change();
    void HistoryListBox_Open();
    bool HistoryListBox_CellBackgroundPaint(QPainter &g, int row, int column);
    void MoviePlayer1_Stop();
    void MoviePlayer1_Play();
    void TroubListbox_Change();
    void TroubListbox_Open();
    void TroubListbox_DoubleClick();
    bool TroubListbox_CellBackgroundPaint(QPainter &g, int row, int column);
    bool MasteredWordsListbox_CellBackgroundPaint(QPainter &g, int row, int column);
    bool MasteredWordsListbox_CellClick(int row, int column, int x, int y);
    void GraphCanvas_Paint(QPainter &g);
    // Export, clearing and printed reports.
    void SaveTestLogButton_Action();
    void SaveAsTestButton_Action();
    void ClearTestLogButton_Action();
    void ClearWordsButton_Action();
    void PrintTestButton_Action();
    void PrintListButton_Action();
    void PrintLogGraphButton_Action();
    void CertificateButton_Action();

    // ---- Window events and menus. ----
    void AddMenuHandlers();
    bool Event_CancelClose(bool appQuitting);
    void Event_Close();
    void Event_EnableMenuItems() override;
    bool MenuItemAction(const QString &name) override;
    void Event_Open();
    void _CloseWindowMenu_Action();

    // ---- Methods. ----
    void OpenSoundFile();
    void OpenSoundFileT();

    // The window's top on a main screen of that height.
    static int TopFor(int screenHeight);
    // The word whose recording a Last Drill row stands for.
    static QString LastDrillWord(const QString &spelled, const QString &firstTry, const QString &correction);
    // The drill statistics and mastery status of the opening.
    void ComputeStatistics();
    // The text of one of the main window's labels ("LoadPupilLabel", "LoadTestLabel",
    // "CategoryLabel"); empty when there is no main window.
    static QString MainWindowLabel(const QString &name);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ResultsWindow();
    ~ResultsWindow() override;
    void CreateControls();
    // Looks word's recording up into MoviePlayer1; createAudio makes a missing Audio folder.
    void LookUpRecording(const QString &word, bool createAudio);
    void Anchor();

    struct Anchored {
        QWidget *control;
        QRect base;
        int kind; // 0 fixed, 1 stretches, 2 bottom
    };
    QVector<Anchored> m_anchored;
};
