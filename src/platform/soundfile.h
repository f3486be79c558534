#pragma once
// Sound files through libsndfile: any format it reads comes in as interleaved 16-bit
// samples; recordings are written as 16-bit PCM WAV, atomically, with the data files' modes.
#include <QString>
#include <QVector>

struct SoundData {
    QVector<qint16> samples; // interleaved
    int sampleRate = 0;
    int channels = 0;

    bool isNull() const { return samples.isEmpty() || sampleRate <= 0 || channels <= 0; }
    qint64 frames() const { return channels > 0 ? samples.size() / channels : 0; }
    double durationSeconds() const { return sampleRate > 0 ? double(frames()) / sampleRate : 0.0; }
};

namespace SoundFile
{
// No sound the program reads is longer than this: an hour of 48 kHz stereo.
inline constexpr qsizetype MaxSamples = qsizetype(3600) * 48000 * 2;
// Samples decoded at a time.
inline constexpr qsizetype BlockSamples = 65536;
// Reads path into data; false (data empty, error set) when it cannot be read whole: a header
// that claims more than the file holds, a stream that breaks off, or more than MaxSamples.
bool read(const QString &path, SoundData *data, QString *error = nullptr);
// Writes data as a 16-bit PCM WAV file through TextFile::writeAll: a failed write keeps the old file.
bool writeWav(const QString &path, const SoundData &data, QString *error = nullptr);
// Multiplies every sample by gain, clipping at the 16-bit limits.
void applyGain(QVector<qint16> &samples, double gain);
QVector<qint16> withGain(const QVector<qint16> &samples, double gain);
// A gain that raises samples by at most gain and no further than where the loudest of them
// reaches full scale, so that nothing clips; a gain of 1 or less is returned as it is, and
// samples already at full scale are not raised.
double raisedGain(const QVector<qint16> &samples, double gain);
} // namespace SoundFile
