#include "platform/audiooutput.h"

#include "platform/coopthread.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <algorithm>
#include <atomic>

namespace
{
// The sink's played position may stop a little short of the computed length.
constexpr qint64 kEndToleranceUSecs = 5000;
// A sink that neither ends nor fails is given up this long after its sound should have ended.
constexpr qint64 kWatchdogMs = 3000;
// How long an ended sound's sink stays open when no other sound comes: the server may still be
// playing what it was handed, late by as much as a loaded machine delays it.
constexpr int kDrainMs = 2000;
// What the server holds ahead of what it plays. Qt's sink refills it from the event loop, 20 ms
// a pass, so a stall of the GUI thread longer than it is heard as a gap; and after such a gap the
// server waits for a full buffer again, so a rest shorter than that is never heard. So a sound is
// handed over whole before it starts, up to a bound: the server starts a stream once it holds its
// pre-buffer, which is its buffer less one request, and keeps about half of the size asked for as
// its own latency. Ask for twice the sound and a margin, and pad the sound with silence to the
// buffer granted, so that it starts only when all of it is there, however late the feed runs.
constexpr qint64 kServerBufferMarginUSecs = 50000;
constexpr qint64 kServerBufferMinUSecs = 500000; // Qt's sink stalls for good on a small one
constexpr qint64 kServerBufferMaxUSecs = 8000000;

// Benchmarks only: see AudioOutput::setFirstSoundProbe.
std::atomic<AudioOutput::SoundProbe> firstSoundProbe{nullptr};

// The sink's source. Qt's PulseAudio sink answers a source at its end by asking the server
// for a drain whose reply calls back into the sink on the server's thread, and that reply can
// come after the sink has been destroyed. A source that never reports its end is never drained:
// the sink still goes idle when a read returns nothing, and everything written is still heard.
//
// Nor does it tell its size: Qt's sink would lower the server's pre-buffer to it, and in doing so
// ask again for the buffer it was given, which the server halves once more, so that a stream
// would start with half of its sound in the server and the rest left to the event loop.
class PcmSource : public QBuffer
{
public:
    bool atEnd() const override { return false; }
    qint64 size() const override { return 0; }
    // The byte at which the probe fires; -1 for none.
    void watchFor(qint64 offset) { m_watchAt = offset; }

protected:
    qint64 readData(char *data, qint64 maxlen) override
    {
        const qint64 from = pos();
        const qint64 n = QBuffer::readData(data, maxlen);
        if (m_watchAt >= 0 && n > 0 && from + n > m_watchAt) {
            m_watchAt = -1;
            if (const AudioOutput::SoundProbe probe = firstSoundProbe.load())
                probe();
        }
        return n;
    }

private:
    qint64 m_watchAt = -1;
};

// The byte offset of the first sample that is not silence; -1 when all are silent.
qint64 firstSoundOffset(const QByteArray &data, QAudioFormat::SampleFormat format)
{
    auto find = [&data](auto sample, auto silence) -> qint64 {
        using T = decltype(sample);
        const auto *begin = reinterpret_cast<const T *>(data.constData());
        const auto *end = begin + data.size() / qsizetype(sizeof(T));
        const auto *at = std::find_if(begin, end, [silence](T v) { return v != silence; });
        return at == end ? -1 : qint64(at - begin) * qint64(sizeof(T));
    };
    switch (format) {
    case QAudioFormat::UInt8:
        return find(quint8{}, quint8(128));
    case QAudioFormat::Int32:
        return find(qint32{}, qint32(0));
    case QAudioFormat::Float:
        return find(float{}, 0.0f);
    default:
        return find(qint16{}, qint16(0));
    }
}

QByteArray toSampleFormat(const QByteArray &pcm16, QAudioFormat::SampleFormat format)
{
    const auto *in = reinterpret_cast<const qint16 *>(pcm16.constData());
    const qsizetype n = pcm16.size() / 2;
    QByteArray out;
    switch (format) {
    case QAudioFormat::UInt8: {
        out.resize(n);
        auto *o = reinterpret_cast<quint8 *>(out.data());
        for (qsizetype i = 0; i < n; ++i)
            o[i] = quint8((int(in[i]) + 32768) >> 8);
        break;
    }
    case QAudioFormat::Int32: {
        out.resize(n * 4);
        auto *o = reinterpret_cast<qint32 *>(out.data());
        for (qsizetype i = 0; i < n; ++i)
            o[i] = qint32(in[i]) * 65536;
        break;
    }
    case QAudioFormat::Float: {
        out.resize(n * 4);
        auto *o = reinterpret_cast<float *>(out.data());
        for (qsizetype i = 0; i < n; ++i)
            o[i] = float(in[i]) / 32768.0f;
        break;
    }
    default:
        out = pcm16;
        break;
    }
    return out;
}
} // namespace

AudioOutput::AudioOutput(QObject *parent) : QObject(parent)
{
    m_poll.setInterval(10);
    connect(&m_poll, &QTimer::timeout, this, &AudioOutput::poll);
    m_drainEnd.setSingleShot(true);
    m_drainEnd.setInterval(kDrainMs);
    connect(&m_drainEnd, &QTimer::timeout, this, [this] { const RetiredSink drained = takeDraining(); });
}

AudioOutput::~AudioOutput()
{
    m_active = false;
    m_poll.stop();
    takeSink();
    takeDraining();
}

QByteArray AudioOutput::convert(const QByteArray &pcm16, int fromRate, int fromChannels, int toRate,
                                int toChannels)
{
    if (fromRate <= 0 || fromChannels <= 0 || toRate <= 0 || toChannels <= 0)
        return {};
    const auto *in = reinterpret_cast<const qint16 *>(pcm16.constData());
    const qsizetype inFrames = pcm16.size() / 2 / fromChannels;
    // Channels first, at the source rate: average down to mono, then copy mono up.
    QVector<qint16> mixed(inFrames * toChannels);
    for (qsizetype f = 0; f < inFrames; ++f) {
        const qint16 *frame = in + f * fromChannels;
        for (int c = 0; c < toChannels; ++c) {
            if (fromChannels == toChannels) {
                mixed[f * toChannels + c] = frame[c];
            } else {
                int sum = 0;
                for (int k = 0; k < fromChannels; ++k)
                    sum += frame[k];
                mixed[f * toChannels + c] = qint16(sum / fromChannels);
            }
        }
    }
    if (fromRate == toRate || inFrames == 0)
        return QByteArray(reinterpret_cast<const char *>(mixed.constData()), mixed.size() * 2);

    const qsizetype outFrames = qsizetype((qint64(inFrames) * toRate + fromRate - 1) / fromRate);
    QByteArray out(outFrames * toChannels * 2, Qt::Uninitialized);
    auto *o = reinterpret_cast<qint16 *>(out.data());
    const double step = double(fromRate) / toRate;
    for (qsizetype f = 0; f < outFrames; ++f) {
        const double pos = f * step;
        const qsizetype i0 = std::min<qsizetype>(qsizetype(pos), inFrames - 1);
        const qsizetype i1 = std::min<qsizetype>(i0 + 1, inFrames - 1);
        const double t = pos - double(i0);
        for (int c = 0; c < toChannels; ++c) {
            const double v = mixed[i0 * toChannels + c] * (1.0 - t) + mixed[i1 * toChannels + c] * t;
            o[f * toChannels + c] = qint16(std::clamp(v, -32768.0, 32767.0));
        }
    }
    return out;
}

void AudioOutput::setFirstSoundProbe(SoundProbe probe)
{
    firstSoundProbe.store(probe);
}

void AudioOutput::play(const QByteArray &pcm16, int sampleRate, int channels)
{
    stop();
    if (pcm16.isEmpty() || sampleRate <= 0 || channels <= 0)
        return;

    const qint64 frames = pcm16.size() / 2 / channels;
    m_lengthUSecs = frames * 1000000 / sampleRate;
    m_clock.start();
    m_active = true;
    m_silent = false;
    m_poll.start();

    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        // Asking for the device can take a while without a server: time the sound from now.
        m_clock.start();
        fallBackToSilence();
        Q_EMIT started();
        return;
    }

    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(channels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (device.isFormatSupported(format)) {
        m_data = pcm16;
    } else {
        const QAudioFormat preferred = device.preferredFormat();
        const int rate = preferred.sampleRate() > 0 ? preferred.sampleRate() : sampleRate;
        const int chans = preferred.channelCount() > 0 ? preferred.channelCount() : channels;
        const QByteArray converted = convert(pcm16, sampleRate, channels, rate, chans);
        format.setSampleRate(rate);
        format.setChannelCount(chans);
        if (preferred.sampleFormat() != QAudioFormat::Unknown)
            format.setSampleFormat(preferred.sampleFormat());
        m_data = toSampleFormat(converted, format.sampleFormat());
    }

    auto source = std::make_unique<PcmSource>();
    if (firstSoundProbe.load())
        source->watchFor(firstSoundOffset(m_data, format.sampleFormat()));
    m_buffer = std::move(source);
    m_buffer->setData(m_data);
    m_buffer->open(QIODevice::ReadOnly);
    m_sink = std::make_unique<QAudioSink>(device, format);
    m_sink->setBufferSize(format.bytesForDuration(std::clamp(2 * (m_lengthUSecs + kServerBufferMarginUSecs),
                                                             kServerBufferMinUSecs, kServerBufferMaxUSecs)));
    m_sink->start(m_buffer.get());
    const QAudio::Error error = m_sink->error();
    if (error == QAudio::OpenError || error == QAudio::FatalError) {
        fallBackToSilence();
    } else {
        // The sink reads from the event loop, after this: the silence is there before its first read.
        const qint64 granted = m_sink->bufferSize();
        const int frame = std::max(1, format.bytesPerFrame());
        const qint64 wanted = (granted + frame - 1) / frame * frame;
        if (wanted > m_buffer->buffer().size())
            m_buffer->buffer().append(QByteArray(wanted - m_buffer->buffer().size(),
                                                 format.sampleFormat() == QAudioFormat::UInt8 ? char(0x80) : char(0)));
    }
    Q_EMIT started();
}

void AudioOutput::stop()
{
    const bool wasActive = m_active;
    m_active = false;
    m_silent = false;
    m_poll.stop();
    const RetiredSink old = takeSink();
    const RetiredSink tail = takeDraining(); // what the server may still play of the last sound
    if (wasActive)
        Q_EMIT finished();
}

bool AudioOutput::isPlaying() const
{
    if (!m_active)
        return false;
    if (m_silent)
        return m_clock.elapsed() < m_silentUntilMs;
    return deviceStillPlaying();
}

bool AudioOutput::deviceStillPlaying() const
{
    if (!m_sink)
        return false;
    const qint64 lengthMs = m_lengthUSecs / 1000;
    const QAudio::Error error = m_sink->error();
    if (error == QAudio::OpenError || error == QAudio::FatalError)
        return m_clock.elapsed() < lengthMs; // the poll moves this onto the silent timer
    if (m_clock.elapsed() > lengthMs + kWatchdogMs)
        return false;
    const QAudio::State state = m_sink->state();
    if (state == QAudio::ActiveState)
        return true;
    // Idle comes before the last samples are heard; before the stream is up the sink may
    // still read Stopped with nothing processed. Either way the played position tells.
    return m_sink->processedUSecs() < m_lengthUSecs - kEndToleranceUSecs;
}

void AudioOutput::poll()
{
    if (!m_active) {
        m_poll.stop();
        return;
    }
    if (m_sink && !m_silent) {
        const QAudio::Error error = m_sink->error();
        if (error == QAudio::OpenError || error == QAudio::FatalError)
            fallBackToSilence();
    }
    if (!isPlaying()) {
        const bool wasSilent = m_silent;
        m_active = false;
        m_silent = false;
        m_poll.stop();
        RetiredSink old;
        // An idle sink reports an underrun: that is no failure.
        const QAudio::Error error = m_sink ? m_sink->error() : QAudio::NoError;
        if (!wasSilent && m_sink && error != QAudio::OpenError && error != QAudio::FatalError &&
            m_sink->state() != QAudio::StoppedState) {
            // Played as far as the sink can tell: left open until the server has played it too.
            old = takeDraining();
            m_draining.buffer = std::move(m_buffer);
            m_draining.sink = std::move(m_sink);
            m_drainEnd.start();
        } else {
            old = takeSink();
        }
        Q_EMIT finished();
    }
}

void AudioOutput::fallBackToSilence()
{
    m_silent = true;
    m_silentUntilMs = m_lengthUSecs / 1000;
    takeSink();
}

AudioOutput::RetiredSink &AudioOutput::RetiredSink::operator=(RetiredSink &&other) noexcept
{
    if (this != &other) {
        const RetiredSink gone(std::move(*this));
        buffer = std::move(other.buffer);
        sink = std::move(other.sink);
    }
    return *this;
}

AudioOutput::RetiredSink::~RetiredSink()
{
    if (!sink && !buffer)
        return;
    if (sink)
        sink->stop(); // runs no events: silent at once
    // Destroying Qt's sink runs an event loop: never on a fiber, and never in the middle of
    // play() or stop(), where an event (the owl's tick reading "not busy" between two sounds)
    // would see a state that is not true. The buffer goes after the sink that reads it.
    auto parts = std::make_shared<std::pair<std::unique_ptr<QBuffer>, std::unique_ptr<QAudioSink>>>(
        std::move(buffer), std::move(sink));
    Fibers::later([parts] {
        parts->second.reset();
        parts->first.reset();
    });
}

AudioOutput::RetiredSink AudioOutput::takeDraining()
{
    m_drainEnd.stop();
    RetiredSink old = std::move(m_draining);
    m_draining = RetiredSink();
    if (old.sink)
        old.sink->stop();
    return old;
}

AudioOutput::RetiredSink AudioOutput::takeSink()
{
    RetiredSink old;
    old.buffer = std::move(m_buffer);
    old.sink = std::move(m_sink);
    if (old.sink)
        old.sink->stop();
    return old;
}
