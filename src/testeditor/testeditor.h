#pragma once
// The test editor: the word list of the open test (Module1's TestWordList, edited in place),
// the fields of the selected word, sorting, import and saving, and the voice-recording panel of
// the selected word. One shared instance (shared()), destroyed when it closes; the main window
// is hidden while it is open.
//
// Where the code lives:
//   testeditor.cpp            form, opening, closing, the save-changes question, menus
//   testeditor_words.cpp      the word list and its commands
//   testeditor_recording.cpp  recording files, capture, trimming, the level meter
//   testeditor_save.cpp       Save and Save As
//   thread4.cpp, autofillwindow.cpp   auto-fill of sayings
//   testeditor_spelling.cpp   spell checking of the saying
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "shell/menubar1.h"
#include "testeditor/recordingedit.h"

class AudioInput;
class EditableSound;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QListWidget;
class QPushButton;
class QTextEdit;
class QTimer;
class RecordingPlayer;
class SpellChecker;
class SpellHighlighter;
class Thread4;

class TestEditor : public QMainWindow, public MenuHandler
{
    Q_OBJECT
public:
    // The one editor: created and opened on first use.
    static TestEditor *shared();
    static bool exists();

    static constexpr int FormWidth = 780;
    static constexpr int FormHeight = 548;

    // ---- Controls. ----
    QWidget *Form = nullptr;
    QListWidget *WordListBox = nullptr;
    QLabel *StaticText1 = nullptr;
    QLineEdit *Word1Field = nullptr;
    QLabel *StaticText2 = nullptr;
    QLineEdit *AltWordField = nullptr;
    QPushButton *NewWordButton = nullptr;
    QPushButton *RemoveWordButton = nullptr;
    QPushButton *ImportButton = nullptr;
    QPushButton *SortButton = nullptr;
    QLabel *TotalWordsLabel = nullptr;
    QLabel *StaticText4 = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QTextEdit *SayingField = nullptr;
    QPushButton *AutoFillButton = nullptr;
    QCheckBox *ReplaceSayingsCheckbox = nullptr;
    QPushButton *SayWordButton = nullptr;
    QGroupBox *GroupBox2 = nullptr;
    QPushButton *RecordButton = nullptr;
    QPushButton *OptionsButton = nullptr;
    QLabel *StaticText5 = nullptr;
    QFrame *Rectangle1 = nullptr;
    QWidget *Canvas1 = nullptr;
    QWidget *Canvas2 = nullptr;
    QFrame *Separator1 = nullptr;
    RecordingPlayer *MoviePlayer1 = nullptr;
    QLabel *RecordingLabel = nullptr;
    QLabel *StaticText8 = nullptr;
    QLabel *StaticText9 = nullptr;
    QLabel *StaticText10 = nullptr;
    QLabel *StaticText11 = nullptr;
    QLabel *StaticText12 = nullptr;
    QLabel *TimeLabel = nullptr;
    QLabel *FileSizeLabel = nullptr;
    QLabel *SampleRateLabel = nullptr;
    QLabel *SampleSizeLabel = nullptr;
    QLabel *CompressorLabel = nullptr;
    QLabel *StaticText6 = nullptr;
    QPushButton *TrimEdgesButton = nullptr;
    QLabel *LeftLabel = nullptr;
    QLineEdit *LeftTrimField = nullptr;
    QLabel *RightLabel = nullptr;
    QLineEdit *RightTrimField = nullptr;
    QLabel *hundredthlabel = nullptr;
    QPushButton *TrimButton = nullptr;
    QPushButton *RemoveSelButton = nullptr;
    QPushButton *DeleteButton = nullptr;
    QPushButton *EditButton = nullptr;
    QPushButton *SaveButton = nullptr;
    QTimer *Timer1 = nullptr;

    // ---- Properties. ----
    QString TemporaryTestFile;
    bool kd = false;
    QString TempMovieFile;
    std::shared_ptr<EditableSound> TempMovie;
    QString DestinationFile;
    // The saved recording last reported as unreadable, so that the report is not repeated.
    QString UnreadableReported;
    bool Recording = false;
    RecordingEdit::LevelMeter meter; // audiolevelaverage
    double CurrentMovieDuration = 0;
    AudioInput *q = nullptr;
    Thread4 *Threadet = nullptr;

    // The title without the modified mark's placeholder; set through setEditorTitle.
    QString editorTitle() const;
    void setEditorTitle(const QString &title);
    // changed and the window's modified mark, together.
    void markChanged(bool on);

    // The selected row, or -1; and the selected position p (row + 1, 0 for none).
    int ListIndex() const;
    int selectedPosition() const { return ListIndex() + 1; }
    void selectRow(int row); // -1 clears the selection; runs the selection change

    // ---- Word list (testeditor_words.cpp). ----
    void WordListBox_Open();
    void WordListBox_Change();
    void WordListBox_DoubleClick();
    void Word1Field_GotFocus();
    void Word1Field_TextChange();
    void Word1Field_LostFocus();
    void AltWordField_TextChange();
    void NewWordButton_Action();
    void RemoveWordButton_Action();
    void ImportButton_Action();
    void SortButton_Action();
    void SayingField_TextChange();
    bool SayingField_KeyDown(int key);
    void SayWordButton_Action();
    void NewWordMethod();
    void RemoveWordMethod();
    void SayWordMethod();
    void SaveWordMethod();
    void SortMethod();
    void RemoveBlankWords();
    void SaveSayingMethod();
    // Row r shows Word(r + 1); a stored word field that is empty shows a blank.
    void setRowText(int row, const QString &text);
    // Removes a row without a selection change; a selected row leaves no row selected.
    void takeRow(int row);
    void setCounter(const QString &separator);
    // The row's icon: txtsnd, snd, txt or none (nullptr).
    QPixmap *rowIcon(int row);

    // ---- Recording (testeditor_recording.cpp). ----
    void RecordButton_Action();
    void OptionsButton_Action();
    void TrimButton_Action();
    void RemoveSelButton_Action();
    void EditButton_Action();
    void SaveButton_Action();
    void DeleteButton_Action();
    void Canvas1_Open();
    void TrimEdgesButton_Action();
    bool LeftTrimField_KeyDown(int key, const QString &text);
    bool RightTrimField_KeyDown(int key, const QString &text);
    void Timer1_Action();
    void RecordMethod();
    void StopMethod();
    void UpdateRecInfo();
    void SaveSoundMethod();
    void EditMethod();
    void OpenSoundFile();
    void DeleteSound();
    void TurnOffInterfaceForRecording();
    void TurnOnInterfaceForStop();
    void DontSaveSoundMethod();
    void InitGrabber();
    // The recording panel's states after a look-up, Edit, Save or a discard.
    enum class RecState { NoWord, NoRecording, Saved, Editing, AfterSave };
    void setRecState(RecState state);
    // An unsaved take is held (the panel's Save is on).
    bool recordingPending() const;
    // Asks whether to save a pending take under the word shown, and saves or drops it. True when
    // no take is held afterwards; false when its save failed (or the editor went away).
    bool settlePendingTake();

    // ---- Spelling of the saying (testeditor_spelling.cpp). ----
    // The saying field's context menu for pos (viewport coordinates): suggestions for the
    // misspelled word there, Ignore Spelling and Learn Spelling, then the usual editing commands.
    QMenu *sayingMenu(const QPoint &pos);
    void SayingField_ContextMenu(const QPoint &pos);
    // A word of the open test's spellings, which the saying may use however it is spelled.
    bool isTestWord(const QString &word) const;
    // Checks the saying again (after the test's words or the accepted words changed).
    void recheckSpelling();

    // ---- Auto-fill (thread4.cpp). ----
    void AutoFillButton_Action();

    // ---- Saving (testeditor_save.cpp). ----
    void SaveTestMethod();
    void SaveTestAsMethod();
    // Replaces the save dialog for tests: returns the chosen path, empty for cancel.
    using SaveChooser = std::function<QString(QWidget *parent, const QString &folder, const QString &name)>;
    static void setSaveChooserForTests(SaveChooser chooser);

    // ---- Window events and menus. ----
    void AddMenuHandlers();
    bool Event_CancelClose();
    void Event_Close();
    void Event_Open();
    void Event_EnableMenuItems() override;
    bool MenuItemAction(const QString &name) override;
    bool _SaveTestMenu_Action();
    bool _SaveTestAsMenu_Action();
    bool _ImportTextTestMenu_Action();
    bool _CloseWindowMenu_Action();
    bool _EditorNewWord_Action();
    bool _EditorRemoveWord_Action();
    bool _EditorSayWord_Action();
    bool _EditUndo_Action();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TestEditor();
    ~TestEditor() override;
    void CreateControls();
    void setUpSpelling();
    // The private folder of the temporary recording, made on first use.
    QString temporaryFolder();
    // The temporary take's path (the folder is private to this editor).
    QString temporaryTakePath();
    void deleteTemporaryTake();

    bool m_closed = false;
    bool m_inSelectionChange = false;
    // The row whose word the fields show (-1: none).
    int m_shownRow = -1;
    std::unique_ptr<QTemporaryDir> m_tempDir;
    std::unique_ptr<SpellChecker> m_spelling;
    SpellHighlighter *m_spellHighlighter = nullptr;
};

// Where the editor meets the main window; kept in testeditor_mainwindow.cpp.
namespace EditorMainWindow
{
void hide();
void show();
// ParseLoadTest on the main window.
void reloadTest();
// The import of the main window (which refills the editor), its file chooser owned by owner.
void importTest(QWidget *owner);
// Empties LoadTestLabel and CategoryLabel.
void clearTestLabels();
} // namespace EditorMainWindow
