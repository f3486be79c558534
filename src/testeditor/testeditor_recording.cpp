// The voice-recording panel: the selected word's recording file, capture into a temporary take,
// the level meter, trimming, and saving, editing, deleting or discarding a take.
#include "testeditor/testeditor.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>

#include "platform/audioinput.h"
#include "platform/coopthread.h"
#include "shell/messagedialog.h"
#include "shell/module1.h"
#include "shell/savefailure.h"
#include "shell/suremodal.h"
#include "shell/windowplace.h"
#include "speech/recordedword.h"
#include "testeditor/recordingplayer.h"
#include "testeditor/wordrecordingfile.h"

namespace
{
// One fixed name inside the editor's own folder, so a new take always lands on the same path and
// the old file has to be gone first.
const QString kTakeName = QStringLiteral("FXTempSound.wav");
const QString kNotAvailable = QStringLiteral("n/a");
// The starting rate; OptionsButton_Action can replace it, while the channel count stays mono there
// too.
constexpr int kCaptureRate = 44100;
constexpr int kCaptureChannels = 1;
constexpr int kMaximumRecordSeconds = 3600;

void enableAll(std::initializer_list<QWidget *> widgets, bool on)
{
    for (QWidget *w : widgets)
        w->setEnabled(on);
}
} // namespace

// ---- The temporary take. ----

QString TestEditor::temporaryFolder()
{
    // The folder is made on first need and then reused. QTemporaryDir removes its folder when
    // destroyed, so a take left behind goes with m_tempDir.
    if (!m_tempDir) {
        m_tempDir =
            std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quorvel-take-XXXXXX"));
        // Dropping the invalid object lets the next call try again; an empty string tells the
        // caller there is no place for a take.
        if (!m_tempDir->isValid()) {
            m_tempDir.reset();
            return {};
        }
    }
    return m_tempDir->path();
}

QString TestEditor::temporaryTakePath()
{
    const QString folder = temporaryFolder();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + kTakeName;
}

// Removes the file only. TempMovieFile keeps its path afterwards, so TempMovie, not the path,
// tells whether a take is open.
void TestEditor::deleteTemporaryTake()
{
    const QString take = TempMovieFile.isEmpty() ? temporaryTakePath() : TempMovieFile;
    if (!take.isEmpty() && QFileInfo::exists(take))
        QFile::remove(take);
}

bool TestEditor::recordingPending() const
{
    // Both halves count: a take must be open and the panel must offer to save it. While capture
    // runs TempMovie is null, which is why OpenSoundFile tests Recording separately.
    return TempMovie != nullptr && SaveButton->isEnabled();
}

// Returns true when the caller may move on: nothing was pending, or the take has been saved or
// discarded. It returns false when the take is still waiting after a failed save, or when the
// editor was destroyed meanwhile.
bool TestEditor::settlePendingTake()
{
    if (!recordingPending())
        return true;
    SureModal *question = SureModal::shared();
    question->label1->setText(QStringLiteral("Do you want to save the sound for the word \"") +
                              Word1Field->text() + QStringLiteral("\"?"));
    // The answer comes back through this shared flag. Clearing it first keeps a yes from an
    // earlier question from counting here; whatever leaves it false discards the take.
    Module1::Sure = false;
    // The editor may be destroyed while the question is up, so no member may be touched afterwards
    // until this pointer has been checked.
    QPointer<TestEditor> self(this);
    question->showModal(this);
    if (!self)
        return false;
    if (Module1::Sure)
        SaveSoundMethod(); // a failure waits for its notice
    else
        DontSaveSoundMethod();
    // SaveSoundMethod can put up a modal notice of its own, so the editor is checked again. A
    // failed save leaves TempMovie open and Save enabled, which makes this false.
    return self && !recordingPending();
}

// ---- States of the panel. ----

void TestEditor::setRecState(RecState state)
{
    // The buttons follow from two groups of states. With a file on disk, Edit and Delete are on
    // and Record is off, so a recording is replaced by way of deleting or editing it. With a take
    // open, Save, Record and the trimming controls are on instead.
    const bool editing = state == RecState::Editing;
    const bool saved = state == RecState::Saved || state == RecState::AfterSave;
    EditButton->setEnabled(saved);
    SaveButton->setEnabled(editing);
    DeleteButton->setEnabled(saved);
    RecordButton->setEnabled(state == RecState::NoRecording || editing);
    enableAll({TrimButton, RemoveSelButton, TrimEdgesButton, LeftTrimField, RightTrimField, LeftLabel,
               RightLabel, hundredthlabel},
              editing);
    StaticText6->setVisible(editing);
    // Editing and AfterSave fall through both branches and leave the button as it was.
    if (state == RecState::NoWord)
        RemoveWordButton->setEnabled(false);
    else if (state == RecState::NoRecording || state == RecState::Saved)
        RemoveWordButton->setEnabled(true);
    // Editing locks the word's fields so that the take keeps its word; Saved and AfterSave unlock
    // them. The two states without a recording leave the fields untouched.
    if (state != RecState::NoWord && state != RecState::NoRecording)
        enableAll({Word1Field, AltWordField, SayingField}, !editing);
    // Only the states without a recording detach the player's sound here. For the others the
    // callers or UpdateRecInfo attach it, so a change of state alone does not load anything.
    switch (state) {
    case RecState::NoWord:
    case RecState::NoRecording:
        MoviePlayer1->setEditingEnabled(false);
        MoviePlayer1->setMovie(nullptr);
        MoviePlayer1->hide();
        break;
    case RecState::Saved:
        MoviePlayer1->show();
        MoviePlayer1->setEditingEnabled(false);
        MoviePlayer1->setPlaySelection(true);
        break;
    case RecState::Editing:
        MoviePlayer1->setEditingEnabled(true);
        MoviePlayer1->setPlaySelection(true);
        break;
    case RecState::AfterSave:
        MoviePlayer1->setEditingEnabled(false);
        MoviePlayer1->setPlaySelection(true);
        break;
    }
}

// ---- The selected word's recording file. ----

void TestEditor::OpenSoundFile()
{
    // While a take waits to be saved, it keeps its word's file and the panel keeps its state.
    if (recordingPending() || Recording)
        return;
    const QString spelling = Word1Field->text().trimmed();
    const QString file = spelling.isEmpty() ? QString() : WordRecordingFile::locate(spelling, true);
    // Set even when no such file exists yet, because SaveSoundMethod later writes the take to this
    // path.
    DestinationFile = file;
    if (file.isEmpty()) {
        setRecState(RecState::NoWord);
    } else if (QFileInfo(file).isFile()) {
        setRecState(RecState::Saved);
    } else {
        setRecState(RecState::NoRecording);
    }
    // Comes after the state is set: for a saved recording this call opens the file and hands it to
    // the player that setRecState has just shown.
    UpdateRecInfo();
}

// An open take goes before the file on disk. Callers that want the saved recording shown must
// therefore reset TempMovie first.
void TestEditor::UpdateRecInfo()
{
    const auto showDetails = [this](const EditableSound &movie, qint64 bytes, bool flattened) {
        FileSizeLabel->setText(RecordingEdit::fileSizeText(bytes, flattened));
        // TrimEdgesButton_Action works from this duration, so this method has to run again after
        // each cut.
        CurrentMovieDuration = movie.duration();
        TimeLabel->setText(RecordingEdit::timeText(CurrentMovieDuration));
        SampleRateLabel->setText(QString::number(movie.sampleRate()) + QStringLiteral(" Hz"));
        SampleSizeLabel->setText(QString::number(EditableSound::sampleSize()) + QStringLiteral(" bits"));
        CompressorLabel->setText(EditableSound::compressorName());
    };
    const auto notAvailable = [this] {
        for (QLabel *l : {FileSizeLabel, TimeLabel, SampleRateLabel, SampleSizeLabel, CompressorLabel})
            l->setText(kNotAvailable);
    };
    if (TempMovie) {
        showDetails(*TempMovie, QFileInfo(TempMovieFile).size(), false);
        if (SaveButton->isEnabled())
            MoviePlayer1->setEditingEnabled(true);
        MoviePlayer1->setPlaySelection(true);
        return;
    }
    if (!DestinationFile.isEmpty() && QFileInfo(DestinationFile).isFile()) {
        std::shared_ptr<EditableSound> saved = EditableSound::open(DestinationFile);
        if (!saved) {
            notAvailable();
            // A damaged file: the drill speaks the word instead; the teacher may record it anew.
            if (UnreadableReported != DestinationFile) {
                // Remembers the last file reported, so that repeated updates for the same word do
                // not beep again. Meeting damaged files A, A, B, A gives three notices: the second
                // A is silent, but B replaces A in the memory.
                UnreadableReported = DestinationFile;
                QApplication::beep();
                MessageDialog1::shared()->StaticText1->setText(
                    QStringLiteral("The recording \"") + QFileInfo(DestinationFile).fileName() +
                    QStringLiteral("\" could not be read. The word will be spoken instead."));
            }
            return;
        }
        MoviePlayer1->setGain(RecordedWord::PlaybackGain);
        showDetails(*saved, QFileInfo(DestinationFile).size(), true);
        MoviePlayer1->setPlaySelection(true);
        MoviePlayer1->setMovie(saved);
        MoviePlayer1->setEditingEnabled(false);
        return;
    }
    notAvailable();
}

void TestEditor::SaveSoundMethod()
{
    if (!TempMovie || DestinationFile.isEmpty())
        return;
    QString error;
    if (!TempMovie->flattenInto(DestinationFile, &error)) {
        // The take stays, so that nothing is lost; the teacher may try again. Told modal over the
        // editor: a click on its word list must not ask about the take behind the notice.
        QApplication::beep();
        MessageDialog1 *box = MessageDialog1::toWaitOn(this);
        box->StaticText1->setText(QStringLiteral("The recording could not be saved as \"") +
                                  QFileInfo(DestinationFile).fileName() + QStringLiteral("\". ") +
                                  SaveFailure::reason(DestinationFile, error));
        box->showModal();
        return;
    }
    // The take is closed before UpdateRecInfo runs, which then falls through to the saved file and
    // gives it to the player in place of the take.
    TempMovie.reset();
    deleteTemporaryTake();
    setRecState(RecState::AfterSave);
    // List rows count from 0 but Module1::Word counts from 1, so row 0 shows Word[1]. A negative
    // index means no row is selected.
    if (ListIndex() >= 0)
        setRowText(ListIndex(), Module1::Word.value(ListIndex() + 1));
    UpdateRecInfo();
}

// Works on a copy, so the saved recording stays as it is until SaveSoundMethod writes over it.
void TestEditor::EditMethod()
{
    TempMovie.reset();
    MoviePlayer1->setMovie(nullptr);
    // QFile::copy refuses to overwrite an existing file, so a leftover take would make the copy
    // below fail.
    deleteTemporaryTake();
    TempMovieFile = temporaryTakePath();
    if (!TempMovieFile.isEmpty() && QFile::copy(DestinationFile, TempMovieFile))
        TempMovie = EditableSound::open(TempMovieFile);
    if (!TempMovie) {
        // Nothing to edit: the panel goes back to what is on disk.
        QApplication::beep();
        deleteTemporaryTake();
        setRecState(RecState::Saved);
        // Looks at the disk again, so the state set above gives way to NoRecording if the word's
        // file has vanished.
        OpenSoundFile();
        return;
    }
    // Only with the take open: the editing state disables the word field, and the word field
    // losing the keyboard reopens the word's file unless a take is pending.
    setRecState(RecState::Editing);
    MoviePlayer1->setGain(RecordedWord::PlaybackGain);
    MoviePlayer1->setMovie(TempMovie);
    MoviePlayer1->setEditingEnabled(true);
    MoviePlayer1->setPlaySelection(true);
    UpdateRecInfo();
}

void TestEditor::DeleteSound()
{
    SureModal *question = SureModal::shared();
    question->label1->setText(QStringLiteral("Are you sure you want to delete the sound file \"") +
                              QFileInfo(DestinationFile).fileName() + QStringLiteral("\"?"));
    // Cleared so that only a yes to this question deletes the file.
    Module1::Sure = false;
    QPointer<TestEditor> self(this);
    question->showModal(this);
    if (!self || !Module1::Sure)
        return;
    MoviePlayer1->setMovie(nullptr);
    QFile::remove(DestinationFile);
    if (ListIndex() >= 0)
        setRowText(ListIndex(), Module1::Word.value(ListIndex() + 1));
    // The state is read from the disk again, not assumed: a file that could not be removed shows
    // as Saved, otherwise the panel goes to NoRecording.
    OpenSoundFile();
}

void TestEditor::DontSaveSoundMethod()
{
    // Must be null before UpdateRecInfo, which would otherwise go on describing the discarded
    // take.
    TempMovie.reset();
    deleteTemporaryTake();
    std::shared_ptr<EditableSound> saved;
    if (!DestinationFile.isEmpty() && QFileInfo(DestinationFile).isFile())
        saved = EditableSound::open(DestinationFile);
    // With no saved file this passes null, so the player lets go of the discarded take in either
    // case.
    MoviePlayer1->setMovie(saved);
    setRecState(RecState::AfterSave);
    UpdateRecInfo();
}

// ---- Capture. ----

void TestEditor::InitGrabber()
{
    // RecordMethod, StopMethod, OptionsButton_Action and the meter's timer use q without a check,
    // so this has to run before any of them.
    q = new AudioInput(this);
    q->setFormat(kCaptureRate, kCaptureChannels);
    q->setMaximumSeconds(kMaximumRecordSeconds);
    if (!AudioInput::hasDevice()) {
        // Shown once the editor is on screen, over it: the window manager may still move the
        // editor to its place, and the notice moves with it. The editor works on without recording.
        QPointer<TestEditor> self(this);
        QTimer::singleShot(0, this, [self] {
            if (!self)
                return;
            auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Quorvel"),
                                        QStringLiteral("No device found."), QMessageBox::Ok, self);
            box->setObjectName(QStringLiteral("NoDeviceMessage"));
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setWindowModality(Qt::WindowModal);
            WindowPlace::sheetOver(box, self);
            // open() returns at once, so the box outlives this function and deletes itself when
            // closed.
            box->open();
        });
    }
}

void TestEditor::RecordButton_Action()
{
    if (Recording)
        StopMethod();
    else
        RecordMethod();
}

void TestEditor::OptionsButton_Action()
{
    auto *dialog = new QInputDialog(this);
    dialog->setObjectName(QStringLiteral("AudioSettings"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Sound Settings"));
    dialog->setLabelText(QStringLiteral("Sample Rate:"));
    const QStringList rates = {QStringLiteral("22050 Hz"), QStringLiteral("44100 Hz"),
                               QStringLiteral("48000 Hz")};
    dialog->setComboBoxItems(rates);
    // The text has to match a list entry exactly, number, space and unit, for the current rate to
    // come up selected.
    dialog->setTextValue(QString::number(q->sampleRate()) + QStringLiteral(" Hz"));
    WindowPlace::centredOver(dialog, this);
    QString chosen;
    // Captures a local by reference, which holds because execModal returns only once the dialog is
    // finished. The text is copied out since the dialog deletes itself on closing.
    connect(dialog, &QInputDialog::textValueSelected, this,
            [&chosen](const QString &text) { chosen = text; });
    QPointer<TestEditor> self(this);
    const int answer = Fibers::execModal(dialog);
    // The first part before the space is the rate: "48000 Hz" gives "48000", then 48000. The
    // options button is disabled during capture, so this dialog cannot be opened in the middle of
    // a take.
    if (self && answer == QDialog::Accepted && !chosen.isEmpty())
        q->setFormat(chosen.section(QLatin1Char(' '), 0, 0).toInt(), kCaptureChannels);
}

// Recording over an unsaved take drops that take without a question. Its file is deleted up front,
// so if nothing is captured StopMethod finds no old take to open.
void TestEditor::RecordMethod()
{
    MoviePlayer1->setEditingEnabled(false);
    MoviePlayer1->setPlaySelection(false);
    MoviePlayer1->setMovie(nullptr);
    TempMovie.reset();
    deleteTemporaryTake();
    TempMovieFile = temporaryTakePath();
    // Set before the controls are disabled: the word field losing the keyboard calls
    // OpenSoundFile, which leaves the panel alone while this flag is on.
    Recording = true;
    TurnOffInterfaceForRecording();
    q->setMaximumSeconds(kMaximumRecordSeconds);
    q->start(); // a failed start shows as a take that cannot be opened
    Timer1->start();
}

void TestEditor::StopMethod()
{
    const SoundData take = q->stop();
    Recording = false;
    TurnOnInterfaceForStop();
    Timer1->stop();
    MoviePlayer1->show();
    RemoveSelButton->setEnabled(true);
    // The timer has stopped, so the meter would otherwise stay at its last width.
    Canvas1->resize(0, Canvas1->height());
    if (!take.isNull() && !TempMovieFile.isEmpty())
        SoundFile::writeWav(TempMovieFile, take);
    // The take is opened from its file, not from memory, so UpdateRecInfo can measure that same
    // file. With nothing written this gives null, handled below.
    TempMovie = EditableSound::open(TempMovieFile);
    if (TempMovie) {
        MoviePlayer1->setGain(RecordedWord::PlaybackGain);
        MoviePlayer1->setMovie(TempMovie);
        MoviePlayer1->setEditingEnabled(true);
        MoviePlayer1->setPlaySelection(true);
        // The take belongs to the word shown: its spelling stays put until the take is saved
        // or discarded.
        enableAll({Word1Field, AltWordField, SayingField}, false);
    }
    UpdateRecInfo();
    // TurnOnInterfaceForStop has enabled these controls without knowing whether a take exists.
    if (!TempMovie) {
        // Nothing was captured: no take to save or trim.
        enableAll({SaveButton, TrimButton, RemoveSelButton, TrimEdgesButton}, false);
        // With no take and Recording off, its guard lets it through, and the panel returns to
        // whatever the word has on disk.
        OpenSoundFile();
    }
}

// Locks the word list and fields so that the word cannot change under the capture. The record
// button stays enabled, as it is now the way to stop.
void TestEditor::TurnOffInterfaceForRecording()
{
    enableAll({AltWordField, AutoFillButton, DeleteButton, EditButton, ImportButton}, false);
    MoviePlayer1->hide();
    enableAll({NewWordButton, OptionsButton}, false);
    RecordingLabel->show();
    enableAll({RemoveSelButton, RemoveWordButton, SaveButton, SayingField, SayWordButton, SortButton,
               TrimButton, TrimEdgesButton, LeftTrimField, RightTrimField, LeftLabel, RightLabel,
               hundredthlabel, Word1Field, WordListBox},
              false);
    RecordButton->setText(QStringLiteral("Stop"));
    Timer1->start();
}

// Edit and Delete are left disabled, since they act on a saved file and the panel now normally
// holds an unsaved take. Without a take, OpenSoundFile sets them afterwards.
void TestEditor::TurnOnInterfaceForStop()
{
    enableAll({AltWordField, AutoFillButton, ImportButton}, true);
    MoviePlayer1->show();
    enableAll({NewWordButton, OptionsButton}, true);
    RecordingLabel->hide();
    enableAll({RemoveSelButton, RemoveWordButton, SaveButton, SayingField, SayWordButton, SortButton,
               TrimButton, TrimEdgesButton, LeftTrimField, RightTrimField, LeftLabel, RightLabel,
               hundredthlabel},
              true);
    StaticText6->show();
    Word1Field->setEnabled(true);
    // Switching the scroll bar off and on again below can move the list, so its position is kept
    // here and put back.
    const int scroll = WordListBox->verticalScrollBar()->value();
    WordListBox->setEnabled(true);
    WordListBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    WordListBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    WordListBox->verticalScrollBar()->setValue(scroll);
    RecordButton->setText(QStringLiteral("Record"));
    Timer1->stop();
}

void TestEditor::Timer1_Action()
{
    // The level is shown as the canvas's width; its height stays fixed.
    const int width = meter.tick(q->levelMeterValue());
    Canvas1->resize(width, Canvas1->height());
}

void TestEditor::Canvas1_Open()
{
    Canvas1->resize(0, Canvas1->height());
}

// ---- Trimming. ----

void TestEditor::TrimButton_Action()
{
    // The order matters: trim() changes the sound, so it runs last, after making sure the player
    // holds the take and not the saved recording.
    if (!TempMovie || MoviePlayer1->movie() != TempMovie || !MoviePlayer1->trim())
        return;
    TempMovie->commit();
    // Refreshes the size on disk and CurrentMovieDuration, so it follows the commit.
    UpdateRecInfo();
}

void TestEditor::RemoveSelButton_Action()
{
    if (!TempMovie || MoviePlayer1->movie() != TempMovie || !MoviePlayer1->clear())
        return;
    TempMovie->commit();
    UpdateRecInfo();
}

void TestEditor::TrimEdgesButton_Action()
{
    // Only moves the selection, leaving the sound uncut; the teacher can listen first and then
    // press the trim button.
    const RecordingEdit::Selection inside =
        RecordingEdit::selectInside(CurrentMovieDuration, LeftTrimField->text(), RightTrimField->text());
    MoviePlayer1->setSelStart(inside.start);
    MoviePlayer1->setSelLength(inside.length);
}

bool TestEditor::LeftTrimField_KeyDown(int key, const QString &text)
{
    // Digits, Backspace and Tab only.
    if (key == Qt::Key_Backspace || key == Qt::Key_Tab)
        return false;
    // False lets the key through and true refuses it: "7" gives false, "a" gives true, and a key
    // without text, such as an arrow, is refused as well.
    return !(text.size() == 1 && text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9'));
}

bool TestEditor::RightTrimField_KeyDown(int key, const QString &text)
{
    return LeftTrimField_KeyDown(key, text);
}

void TestEditor::EditButton_Action()
{
    EditMethod();
}

void TestEditor::SaveButton_Action()
{
    // Nothing to check here: a failed save is told inside and leaves the take pending for another
    // try.
    SaveSoundMethod();
}

void TestEditor::DeleteButton_Action()
{
    DeleteSound();
}
