#pragma once
// Sound capture from the default input through QAudioSource (push mode): the samples come in
// as 16-bit mono at the rate asked for, whatever the device delivers, and a peak reading
// follows the input for a level meter.
#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <QVector>
#include <memory>

#include "platform/soundfile.h"

class QAudioSource;
class QIODevice;

class AudioInput : public QObject
{
    Q_OBJECT
public:
    explicit AudioInput(QObject *parent = nullptr);
    ~AudioInput() override;

    // Whether the system has a sound input at all.
    static bool hasDevice();

    // The capture format: rate in Hz and channel count (the take is always 16-bit).
    void setFormat(int sampleRate, int channels);
    int sampleRate() const { return m_rate; }
    int channels() const { return m_channels; }
    // A bound on one take in seconds; capture stops taking samples beyond it.
    void setMaximumSeconds(int seconds) { m_maxSeconds = seconds; }

    // Starts a fresh take; false when there is no input or it cannot be opened.
    bool start();
    // Ends the take and returns it (empty when nothing came in).
    SoundData stop();
    bool isRecording() const { return m_source != nullptr; }
    // How long the take is so far: what the input has delivered since start().
    double takenSeconds() const { return double(m_samples.size()) / (double(m_rate) * m_channels); }

    // The loudest sample since the last reading, scaled so that full scale reads 200.
    int levelMeterValue();

private:
    void drain();
    void take(const QByteArray &bytes);

    std::unique_ptr<QAudioSource> m_source;
    QIODevice *m_io = nullptr;
    QTimer m_pull;
    int m_rate = 44100;
    int m_channels = 1;
    int m_maxSeconds = 3600;
    // The device's own format, converted as it comes in.
    int m_deviceRate = 0;
    int m_deviceChannels = 0;
    int m_deviceFormat = 0; // QAudioFormat::SampleFormat
    QVector<qint16> m_samples;
    int m_peak = 0;
};
