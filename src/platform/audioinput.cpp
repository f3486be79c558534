/*
 * Captures sound from the default input and hands it back as 16-bit samples at the requested rate
 * and channel count. While a source is open, a timer, the level meter and the final stop all pull
 * pending bytes through the same drain, which converts them, updates the peak and appends them to
 * the take. The format is set before starting, since each chunk is converted to the rate and
 * channels current at that moment. Stopping moves the collected samples out to the caller.
 */
#include "platform/audioinput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QMediaDevices>
#include <algorithm>
#include <cstdlib>

#include "platform/audiooutput.h"
#include "platform/coopthread.h"

namespace
{
// Full scale on the meter: the level bar's width in pixels.
constexpr int kMeterFullScale = 200;
constexpr int kPullMs = 20;

// Interleaved samples of any of Qt's formats as 16-bit.
QByteArray toInt16(const QByteArray &bytes, QAudioFormat::SampleFormat format)
{
    QByteArray out;
    switch (format) {
    case QAudioFormat::UInt8: {
        // Unsigned 8-bit silence is 128, so 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
        out.resize(bytes.size() * 2);
        auto *o = reinterpret_cast<qint16 *>(out.data());
        for (qsizetype i = 0; i < bytes.size(); ++i)
            o[i] = qint16((int(quint8(bytes[i])) - 128) << 8);
        break;
    }
    case QAudioFormat::Int32: {
        const qsizetype n = bytes.size() / 4;
        out.resize(n * 2);
        const auto *in = reinterpret_cast<const qint32 *>(bytes.constData());
        auto *o = reinterpret_cast<qint16 *>(out.data());
        for (qsizetype i = 0; i < n; ++i)
            o[i] = qint16(in[i] >> 16);
        break;
    }
    case QAudioFormat::Float: {
        const qsizetype n = bytes.size() / 4;
        out.resize(n * 2);
        const auto *in = reinterpret_cast<const float *>(bytes.constData());
        auto *o = reinterpret_cast<qint16 *>(out.data());
        // Clamping first keeps samples beyond full scale from overflowing 16 bits; 1.0 becomes
        // 32767.
        for (qsizetype i = 0; i < n; ++i)
            o[i] = qint16(std::clamp(in[i], -1.0f, 1.0f) * 32767.0f);
        break;
    }
    default:
        out = bytes.left(bytes.size() - bytes.size() % 2);
        break;
    }
    return out;
}
} // namespace

AudioInput::AudioInput(QObject *parent) : QObject(parent)
{
    m_pull.setInterval(kPullMs);
    connect(&m_pull, &QTimer::timeout, this, &AudioInput::drain);
}

AudioInput::~AudioInput()
{
    if (m_source)
        stop();
}

bool AudioInput::hasDevice()
{
    return !QMediaDevices::defaultAudioInput().isNull();
}

void AudioInput::setFormat(int sampleRate, int channels)
{
    // A floor of 1 keeps takenSeconds() from dividing by zero.
    m_rate = std::max(1, sampleRate);
    m_channels = std::max(1, channels);
}

bool AudioInput::start()
{
    // A take still running is ended and its samples are discarded.
    if (m_source)
        stop();
    m_samples.clear();
    m_peak = 0;
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        return false;
    QAudioFormat format;
    format.setSampleRate(m_rate);
    format.setChannelCount(m_channels);
    format.setSampleFormat(QAudioFormat::Int16);
    // The device's preferred format may differ in rate, channels and sample type; take() converts
    // each chunk back.
    if (!device.isFormatSupported(format))
        format = device.preferredFormat();
    m_deviceRate = format.sampleRate();
    m_deviceChannels = format.channelCount();
    m_deviceFormat = format.sampleFormat();
    if (m_deviceRate <= 0 || m_deviceChannels <= 0)
        return false;
    m_source = std::make_unique<QAudioSource>(device, format);
    m_io = m_source->start();
    if (!m_io || m_source->error() != QAudio::NoError) {
        Fibers::destroyOnMainStack(std::move(m_source));
        m_io = nullptr;
        return false;
    }
    m_pull.start();
    return true;
}

void AudioInput::drain()
{
    if (m_io)
        take(m_io->readAll());
}

void AudioInput::take(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    QByteArray pcm = toInt16(bytes, QAudioFormat::SampleFormat(m_deviceFormat));
    // Drops a trailing partial frame: with two channels a frame is 4 bytes, so 10 bytes become 8.
    pcm.chop(pcm.size() % (2 * m_deviceChannels));
    if (m_deviceRate != m_rate || m_deviceChannels != m_channels)
        pcm = AudioOutput::convert(pcm, m_deviceRate, m_deviceChannels, m_rate, m_channels);
    const auto *in = reinterpret_cast<const qint16 *>(pcm.constData());
    const qsizetype n = pcm.size() / 2;
    // Counted in samples across all channels, in 64 bits. It goes negative if the limit is lowered
    // below what is already held, hence the clamp to 0.
    const qint64 room = qint64(m_maxSeconds) * m_rate * m_channels - m_samples.size();
    const qsizetype kept = qsizetype(std::clamp<qint64>(room, 0, n));
    // The peak covers samples past the limit too, so the meter keeps moving once the take is full.
    for (qsizetype i = 0; i < n; ++i)
        m_peak = std::max(m_peak, std::abs(int(in[i])));
    const qsizetype at = m_samples.size();
    m_samples.resize(at + kept);
    std::copy(in, in + kept, m_samples.begin() + at);
}

SoundData AudioInput::stop()
{
    m_pull.stop();
    // Fetches what arrived since the last tick, while m_io is still set.
    drain();
    SoundData take;
    take.samples = std::move(m_samples);
    take.sampleRate = m_rate;
    take.channels = m_channels;
    m_samples.clear();
    // Destroying Qt's source runs events (a meter tick may read meanwhile): the input looks
    // closed before the device goes. Stopping runs none; on a fiber the source is destroyed from
    // the event loop.
    std::unique_ptr<QAudioSource> source = std::move(m_source);
    m_io = nullptr;
    if (source)
        source->stop();
    Fibers::destroyOnMainStack(std::move(source));
    return take;
}

int AudioInput::levelMeterValue()
{
    drain();
    // A peak of 16384 reads 100; -32768 reads the full 200, its magnitude fitting because it is
    // taken as an int.
    const int reading = m_peak * kMeterFullScale / 32768;
    m_peak = 0;
    return reading;
}
