#pragma once
// One stream of 16-bit PCM to the default sound device, pulled by a QAudioSink from a
// QBuffer. isPlaying() is true from the moment play() returns until the last sample has been
// heard, or until stop(). Playing again cuts the sound being played off.
//
// The sink's played position runs ahead of what the sound server has really played, most of all
// on a busy machine: a sink closed at that moment loses the end of its sound, or all of a short
// one. So a sound's sink stays open after its end until the next sound, stop(), or a quiet spell.
//
// With no sound device, or when the sink fails to open or dies mid-sound, the rest of the
// sound "plays" silently on a timer of its length, so polls of isPlaying() stay honest and
// nothing waits forever.
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <memory>

class QAudioSink;
class QBuffer;

class AudioOutput : public QObject
{
    Q_OBJECT
public:
    explicit AudioOutput(QObject *parent = nullptr);
    ~AudioOutput() override;

    // Plays interleaved signed 16-bit samples (native byte order). Cuts off what plays now.
    // An empty buffer only stops.
    void play(const QByteArray &pcm16, int sampleRate, int channels);
    void stop();
    bool isPlaying() const;
    // True while the sink of a sound that has ended is still open (see above).
    bool isDraining() const { return m_draining.sink != nullptr; }

    // Length of the current (or last) sound in microseconds.
    qint64 lengthUSecs() const { return m_lengthUSecs; }
    // True while the current sound plays on the silent timer instead of a device.
    bool isSilentFallback() const { return m_silent; }

    // Converts interleaved 16-bit samples between rates and channel counts (linear
    // interpolation; channels are averaged down or copied up).
    static QByteArray convert(const QByteArray &pcm16, int fromRate, int fromChannels, int toRate,
                              int toChannels);

    // For benchmarks: probe is called when a sink first takes a block of a sound that holds a
    // sample that is not silent. Unset (the default) it costs one test per block read.
    using SoundProbe = void (*)();
    static void setFirstSoundProbe(SoundProbe probe);

Q_SIGNALS:
    void started();
    void finished(); // the sound ended, was cut off or stopped

private:
    // A sink taken out of play, stopped (silent) already, and the buffer it read. Qt's sink runs
    // an event loop when destroyed: that is left to the event loop, on the main stack.
    struct RetiredSink {
        RetiredSink() = default;
        RetiredSink(RetiredSink &&other) noexcept = default;
        RetiredSink &operator=(RetiredSink &&other) noexcept;
        ~RetiredSink();
        std::unique_ptr<QBuffer> buffer;
        std::unique_ptr<QAudioSink> sink; // declared last: destroyed first
    };

    void poll();
    // Stops the sink and empties the members; what it gives back is destroyed from the event loop.
    RetiredSink takeSink();
    // The sink of an ended sound, stopped, and its buffer; empty when none waits.
    RetiredSink takeDraining();
    void fallBackToSilence();
    void finish();
    bool deviceStillPlaying() const;

    std::unique_ptr<QAudioSink> m_sink; // always destroyed before m_buffer, which it reads
    std::unique_ptr<QBuffer> m_buffer;
    RetiredSink m_draining; // the last sound's sink, still open and unstopped
    QTimer m_drainEnd;
    QByteArray m_data;
    QTimer m_poll;
    QElapsedTimer m_clock; // since play()
    qint64 m_lengthUSecs = 0;
    bool m_active = false;
    bool m_silent = false;
    qint64 m_silentUntilMs = 0; // on m_clock
};
