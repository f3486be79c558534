/*
 * A recording's waveform is drawn and played here, with the selection held as a start and a length
 * in seconds. Presses and drags set it relative to m_anchor; trim() and clear() apply it to the
 * shared EditableSound, and each successful edit or undo ends in afterEdit(). play() hands the
 * output its own copy of the samples, so a later edit can't alter sound already playing. The play
 * button's caption follows the output's signals, not the click, so it also changes when playback
 * ends by itself.
 */
#include "testeditor/recordingplayer.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "platform/audiooutput.h"
#include "testeditor/recordingedit.h"

namespace
{
// Shared by the minimum height, waveRect() and the painting, which must agree on where the wave
// ends and the bar begins.
constexpr int kBarHeight = 20;
}

RecordingPlayer::RecordingPlayer(QWidget *parent) : QWidget(parent), m_output(std::make_unique<AudioOutput>())
{
    m_playButton = new QPushButton(QStringLiteral("▶"), this);
    m_playButton->setObjectName(QStringLiteral("PlayButton"));
    m_playButton->setFocusPolicy(Qt::NoFocus);
    connect(m_playButton, &QPushButton::clicked, this, [this] { isPlaying() ? stop() : play(); });
    connect(m_output.get(), &AudioOutput::started, this,
            [this] { m_playButton->setText(QStringLiteral("■")); });
    connect(m_output.get(), &AudioOutput::finished, this,
            [this] { m_playButton->setText(QStringLiteral("▶")); });
    setMinimumHeight(kBarHeight + 10);
}

RecordingPlayer::~RecordingPlayer()
{
    // Disconnected first, so that a finish signalled while stopping can't run the caption handlers
    // on a widget being destroyed.
    m_output->disconnect(this);
    m_output->stop();
}

void RecordingPlayer::setMovie(std::shared_ptr<EditableSound> movie)
{
    stop();
    m_movie = std::move(movie);
    m_selStart = m_selLength = m_anchor = 0;
    update();
}

void RecordingPlayer::setEditingEnabled(bool on)
{
    m_editing = on;
    update();
}

void RecordingPlayer::setSelStart(double seconds)
{
    const double duration = m_movie ? m_movie->duration() : 0.0;
    m_selStart = std::clamp(seconds, 0.0, duration);
    // Moving the start can shorten the selection: 0 to 2 s of a 2 s sound becomes 0.5 to 2. Set
    // the start before the length, since setSelLength() clamps against the current start.
    m_selLength = std::clamp(m_selLength, 0.0, duration - m_selStart);
    update();
}

void RecordingPlayer::setSelLength(double seconds)
{
    const double duration = m_movie ? m_movie->duration() : 0.0;
    m_selLength = std::clamp(seconds, 0.0, duration - m_selStart);
    update();
}

bool RecordingPlayer::trim()
{
    if (!m_movie || !m_editing || !m_movie->trimTo(m_selStart, m_selLength))
        return false;
    afterEdit();
    return true;
}

bool RecordingPlayer::clear()
{
    if (!m_movie || !m_editing || !m_movie->removeRange(m_selStart, m_selLength))
        return false;
    afterEdit();
    return true;
}

bool RecordingPlayer::undo()
{
    if (!m_movie || !m_editing || !m_movie->undo())
        return false;
    afterEdit();
    return true;
}

void RecordingPlayer::afterEdit()
{
    stop();
    // The old times refer to samples that have since moved or gone.
    m_selStart = m_selLength = m_anchor = 0;
    update();
}

void RecordingPlayer::play()
{
    if (!m_movie)
        return;
    const SoundData &data = m_movie->data();
    qint64 from = 0;
    qint64 count = data.frames();
    if (m_playSelection && m_selLength > 0) {
        from = qint64(std::llround(m_selStart * data.sampleRate));
        // Start and length are rounded separately, so together they could pass the end by a frame;
        // the minimum prevents that.
        count = std::min<qint64>(qint64(std::llround(m_selLength * data.sampleRate)), data.frames() - from);
    }
    if (count <= 0)
        return;
    // Raised as the drill raises the take once it is cut to what plays: never clipped.
    const QVector<qint16> selected = data.samples.mid(from * data.channels, count * data.channels);
    const QVector<qint16> part = SoundFile::withGain(selected, SoundFile::raisedGain(selected, m_gain));
    m_output->play(QByteArray(reinterpret_cast<const char *>(part.constData()), part.size() * 2),
                   data.sampleRate, data.channels);
}

void RecordingPlayer::stop()
{
    m_output->stop();
}

bool RecordingPlayer::isPlaying() const
{
    return m_output->isPlaying();
}

QRect RecordingPlayer::waveRect() const
{
    return QRect(0, 0, width(), height() - kBarHeight);
}

double RecordingPlayer::secondsAt(int x) const
{
    if (!m_movie || width() <= 0)
        return 0;
    // The clamp keeps a drag beyond either edge at 0 or at the full duration.
    return std::clamp(double(x) / width(), 0.0, 1.0) * m_movie->duration();
}

void RecordingPlayer::selectTo(double seconds)
{
    // A drag may cross the anchor: from 1.0 back to 0.4 gives start 0.4 and length 0.6.
    m_selStart = std::min(m_anchor, seconds);
    m_selLength = std::abs(seconds - m_anchor);
    update();
}

void RecordingPlayer::mousePressEvent(QMouseEvent *event)
{
    if (!m_movie || !m_editing || !waveRect().contains(event->position().toPoint()))
        return;
    const double at = secondsAt(event->position().toPoint().x());
    // With 1.0 to 2.0 selected, a shift-click at 2.5 is farther from the start, so 1.0 becomes the
    // anchor and 1.0 to 2.5 is selected. A plain click leaves length 0, which play() treats as no
    // selection.
    if (event->modifiers() & Qt::ShiftModifier) {
        // Extend from the far end of the selection.
        m_anchor = std::abs(at - m_selStart) > std::abs(at - (m_selStart + m_selLength))
                       ? m_selStart
                       : m_selStart + m_selLength;
    } else {
        m_anchor = at;
    }
    selectTo(at);
}

void RecordingPlayer::mouseMoveEvent(QMouseEvent *event)
{
    if (m_movie && m_editing && (event->buttons() & Qt::LeftButton))
        selectTo(secondsAt(event->position().toPoint().x()));
}

void RecordingPlayer::paintEvent(QPaintEvent *)
{
    m_playButton->setGeometry(0, height() - kBarHeight, 28, kBarHeight);
    m_playButton->setEnabled(m_movie != nullptr);
    QPainter p(this);
    const QRect wave = waveRect();
    p.fillRect(wave, Qt::white);
    p.fillRect(QRect(28, height() - kBarHeight, width() - 28, kBarHeight), QColor(0xE0, 0xE0, 0xE0));
    p.setPen(Qt::gray);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    if (!m_movie)
        return;
    const SoundData &data = m_movie->data();
    const double duration = m_movie->duration();
    if (m_selLength > 0 && duration > 0) {
        const int x0 = int(m_selStart / duration * width());
        const int x1 = int((m_selStart + m_selLength) / duration * width());
        // Painted before the waveform so that the lines stay visible on it, and at least one pixel
        // wide so that a very short selection still shows.
        p.fillRect(QRect(x0, wave.top(), std::max(1, x1 - x0), wave.height()), QColor(0xB5, 0xD5, 0xFF));
    }
    const qint64 frames = data.frames();
    if (frames <= 0)
        return;
    p.setPen(QColor(0x20, 0x40, 0x80));
    const int mid = wave.center().y();
    for (int x = 0; x < wave.width(); ++x) {
        // 1000 frames over 400 pixels give column 1 the frames 2 to 4. With fewer frames than
        // pixels, b is raised to a + 1 so that each column still reads one frame. The peak comes
        // from the first channel alone.
        const qint64 a = frames * x / wave.width();
        const qint64 b = std::max(a + 1, frames * (x + 1) / wave.width());
        int peak = 0;
        for (qint64 f = a; f < b && f < frames; ++f)
            peak = std::max(peak, std::abs(int(data.samples[f * data.channels])));
        // In a wave 100 pixels high, a peak of 16384 gives 16384 * 50 / 32768 = 25 pixels above
        // and below the middle.
        const int h = peak * (wave.height() / 2) / 32768;
        p.drawLine(x, mid - h, x, mid + h);
    }
}
