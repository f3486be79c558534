#pragma once
// The class editor: every pupil of one class (Module1::ClassPupilFolSel) at once. The teacher
// sets the password, pronunciation, words per drill and assigned test of the selected pupils,
// clears their records, adds pupils, and then saves every pupil file of the class or cancels.
//
// The roster lives in the per-pupil arrays below, used from index 1: entry i belongs to row
// i - 1 of PupilListBox; element 0 belongs to no pupil. Nothing reaches the disk but a new
// pupil's file (at once) and Save.
//
// Code: pupilgroupswindow.cpp (form, opening, menus, roster, save), pupilgroupswindow_edit.cpp
// (selection display, the four settings, the Clear buttons), pupilgroupswindow_newpupil.cpp.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

#include "classeditor/classroster.h"
#include "shell/menubar1.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class PupilGroupsWindow : public QDialog, public MenuHandler
{
    Q_OBJECT
public:
    // The open class editor, or a new one: form built, roster read (Event_Open), not yet shown.
    // The caller shows it modally (Fibers::execModal).
    static PupilGroupsWindow *shared();
    static bool exists();

    static constexpr int FormWidth = 525;
    static constexpr int FormHeight = 511;
    static constexpr int MaxFormHeight = 32000;
    // The window's top edge on a main screen of that height.
    static int topEdgeFor(int screenHeight);

    // ---- Controls. ----
    QWidget *Form = nullptr; // the content area under the menu bar
    QLabel *StaticText6 = nullptr;
    QLineEdit *PasswordEditField = nullptr;
    QPushButton *SetButton = nullptr;
    QLabel *StaticText4 = nullptr;
    QLabel *StaticText5 = nullptr;
    QLineEdit *SayField = nullptr;
    QPushButton *SetButton1 = nullptr;
    QGroupBox *GroupBox2 = nullptr;
    QPushButton *SelectTestButton = nullptr;
    QLabel *StaticText1 = nullptr;
    QLabel *CategoryLabel = nullptr;
    QLabel *StaticText3 = nullptr;
    QLabel *TestLabel = nullptr;
    QLabel *StaticText2 = nullptr;
    QComboBox *NumberWordsPop = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QPushButton *LastTestButton = nullptr;
    QPushButton *HistoryButton = nullptr;
    QPushButton *MasteryStatusButton = nullptr;
    QPushButton *TroubleWordsButton = nullptr;
    QPushButton *HangScoreButton = nullptr;
    QListWidget *PupilListBox = nullptr;
    QPushButton *NewPupilButton = nullptr;
    QPushButton *CancelButton = nullptr;
    QPushButton *OKButton = nullptr;

    // ---- The roster: one element per pupil, from index 1. ----
    QStringList f; // the pupil file of entry i; empty: none
    QStringList ClassMastery;
    QStringList ClassMasteryProg;
    QStringList ClassQuota;
    QStringList ClassPassword;
    QVector<int> ClassNumWrdsInd;
    QStringList ClassTestFI;
    QStringList ClassTestName;
    QStringList CTEntireLine;
    QStringList ClassHistoryLine;
    QStringList ClassLastTest;
    QStringList ClassLTPercent;
    QStringList ClassUnitName;
    QStringList ClassHangScore;
    QStringList ClassPronounce;
    QVector<unsigned> ClassChanges; // ClassRoster::Change values made since the window opened
    // Each pupil's file as the window read (or made) it: what Save's clears take off.
    QVector<ClassRoster::ClassPupilEntry> ClassAsRead;
    bool InterfaceIsChanging = false;

    // ---- Handlers. ----
    void SelectTestButton_Action();
    void applyChosenTest(); // the chooser's choice to every selected pupil
    void PupilListBox_Change();
    void OKButton_Action();
    void NumberWordsPop_Change();
    void CancelButton_Action();
    void HistoryButton_Action();
    void MasteryStatusButton_Action();
    void LastTestButton_Action();
    void TroubleWordsButton_Action();
    void HangScoreButton_Action();
    void NewPupilButton_Action();
    void SayField_TextChange();
    void SetButton1_Action();
    void SetButton_Action();
    void PasswordEditField_GotFocus();
    bool PasswordEditField_KeyDown(const QString &key);
    void PasswordEditField_TextChange();

    // ---- Methods. ----
    void AddMenuHandlers();
    void Event_Open();
    void Event_EnableMenuItems() override;
    bool MenuItemAction(const QString &name) override;
    bool _NewPupilMenu_Action();
    void ReloadListBox();
    void NewPupilMethod();
    void ReDimMethod(int n);

    // The roster's entry i as one record, and back.
    ClassRoster::ClassPupilEntry entry(int i) const;
    void setEntry(int i, const ClassRoster::ClassPupilEntry &e);
    int rosterBound() const { return int(f.size()) - 1; }

    // True from Save until its last file is written. Meanwhile the window stays: Cancel, Escape
    // and a close request are held back, and Save and New Pupil are refused.
    bool saving() const { return m_saving; }
    // Writes the files of a Save under way that are not written yet, with no window and no event
    // loop: for the end of the run when the X server is gone.
    static void writeSaveUnderWay();

    void reject() override;
    void done(int result) override;
    // The message for pupil files of the class that could not be written.
    static QString saveFailureMessage(const QStringList &names, const QString &cause = QString());

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PupilGroupsWindow();
    ~PupilGroupsWindow() override;
    void CreateControls();
    void placeForHeight(int formHeight);
    // Runs write(i) for the entry of every selected row, first row to last, and records the
    // change for Save.
    void forEachSelected(unsigned change, const std::function<void(int)> &write);
    void setItalic(QWidget *control, bool italic);
    bool m_closed = false;
    bool m_saving = false;
    QStringList m_notPupilFiles; // the class folder's ".qvp" files that are no pupil files
};
