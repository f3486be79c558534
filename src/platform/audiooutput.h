#pragma once
// One stream of 16-bit PCM to the default sound device, pulled by a QAudioSink from a
// QBuffer. isPlaying() is true from the moment play() returns until the last sample has been
// heard, or until stop(). Playing again cuts the sound being played off.
//
// The sink's played position runs ahead of what the sound server has really played, most of all
// on a busy machine or a server held up: Qt counts on by the clock from the server's last report.
// A sink closed at that moment loses the end of its sound, or all of a short one. So a sound's
// sink stays open after its end until the server reports that it has played all it was handed, or
// stop(), whatever is played meanwhile; a server that says nothing is given up a bound after it
// should have.
//
// With no sound device, or when the sink fails to open or dies mid-sound, the rest of the
// sound "plays" silently on a timer of its length, so polls of isPlaying() stay honest and
// nothing waits forever.
//
// Qt's sink waits on the sound server without a bound while it opens a stream: a server that hangs
// (stopped, or stopped and then gone) would hold the waiting thread for ever. So the sinks live on
// a thread of each output's own, and the caller's thread never waits on the server: play() waits
// for the stream at most ServerBoundMs, and a sound the server has not taken by then plays
// silently on its timer; that thread is given up (it ends by itself once the server answers), and
// until it does every sound plays silently at once. Stopping a sound never waits.
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <memory>
#include <vector>

class QThread;

class AudioOutput : public QObject
{
    Q_OBJECT
public:
    explicit AudioOutput(QObject *parent = nullptr);
    ~AudioOutput() override;

    // Plays interleaved signed 16-bit samples (native byte order). Cuts off what plays now
    // (isPlaying()); a sound that has ended is played out. An empty buffer only stops.
    void play(const QByteArray &pcm16, int sampleRate, int channels);
    void stop();
    bool isPlaying() const;
    // True while the sink of a sound that has ended is still open (see above).
    bool isDraining() const;

    // Length of the current (or last) sound in microseconds.
    qint64 lengthUSecs() const { return m_lengthUSecs; }
    // True while the current sound plays on the silent timer instead of a device.
    bool isSilentFallback() const { return m_silent; }

    // Converts interleaved 16-bit samples between rates and channel counts (linear
    // interpolation; channels are averaged down or copied up).
    static QByteArray convert(const QByteArray &pcm16, int fromRate, int fromChannels, int toRate,
                              int toChannels);

    // For benchmarks: probe is called, on the sinks' thread, when a sink first takes a block of a
    // sound that holds a sample that is not silent. Unset (the default) it costs one test per
    // block read.
    using SoundProbe = void (*)();
    static void setFirstSoundProbe(SoundProbe probe);

    // How long play() waits for the sound server to take a sound.
    static constexpr int ServerBoundMs = 3000;
    // True while a sound given up on waits for a server that does not answer: sounds play
    // silently at once meanwhile.
    static bool serverHangs();

Q_SIGNALS:
    void started();
    void finished(); // the sound ended, was cut off or stopped

private:
    class Host;
    struct View;

    void poll();
    // Ends the sound that has played to its end by the sink's count; its sink plays out.
    void endPlayed();
    // Ends the sound that plays now (not the ended ones' sinks still open).
    void cut();
    // Gives the current sink back to its thread: stopped, or (played to its end) left open there
    // until the server has played it too.
    void releaseSink(bool drain);
    void fallBackToSilence();
    bool deviceStillPlaying() const;
    // The sinks' thread and its host, made when first needed and again after one was given up.
    Host *host();
    void giveUpHost();

    QThread *m_thread = nullptr;
    Host *m_host = nullptr;        // lives on m_thread
    std::shared_ptr<View> m_view;  // what the host sees of the current sound's sink; null: none
    std::vector<std::shared_ptr<View>> m_drains; // ended sounds' sinks open on the host
    QTimer m_poll;
    QElapsedTimer m_clock; // since play()
    qint64 m_lengthUSecs = 0;
    bool m_active = false;
    bool m_silent = false;
    qint64 m_silentUntilMs = 0; // on m_clock
};
