#pragma once
// The test editor's player for a word's recording: a waveform with a selection and a control
// bar with a play button. With editing on, dragging selects (shift extends the selection) and
// the selection can be cropped or removed; with play-selection on, only the selection plays.
#include <QWidget>
#include <memory>

class AudioOutput;
class EditableSound;
class QPushButton;

class RecordingPlayer : public QWidget
{
    Q_OBJECT
public:
    explicit RecordingPlayer(QWidget *parent = nullptr);
    ~RecordingPlayer() override;

    // The recording shown and played; nullptr: none.
    void setMovie(std::shared_ptr<EditableSound> movie);
    std::shared_ptr<EditableSound> movie() const { return m_movie; }
    void setEditingEnabled(bool on);
    bool editingEnabled() const { return m_editing; }
    void setPlaySelection(bool on) { m_playSelection = on; }
    bool playSelection() const { return m_playSelection; }
    void setGain(double gain) { m_gain = gain; }

    // The selection in seconds, kept inside the recording.
    double selStart() const { return m_selStart; }
    double selLength() const { return m_selLength; }
    void setSelStart(double seconds);
    void setSelLength(double seconds);

    // Keep only the selection / delete it / undo the last of these. False when there is no
    // recording, editing is off or the selection is empty (undo: nothing to undo).
    bool trim();
    bool clear();
    bool undo();

    void play();
    void stop();
    bool isPlaying() const;

    QPushButton *playButton() const { return m_playButton; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QRect waveRect() const;
    double secondsAt(int x) const;
    void selectTo(double seconds);
    void afterEdit();

    std::shared_ptr<EditableSound> m_movie;
    std::unique_ptr<AudioOutput> m_output;
    QPushButton *m_playButton = nullptr;
    bool m_editing = false;
    bool m_playSelection = false;
    double m_gain = 1.0;
    double m_selStart = 0;
    double m_selLength = 0;
    double m_anchor = 0;
};
