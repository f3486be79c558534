/*
 * Measures how much of a recording is a tone of one given frequency. The file is read twice:
 * wavBits takes the sample size from the header, SoundFile delivers the samples. The first channel
 * is then judged in 50 ms frames, and those that pass make up the tone's length and level.
 */
#include "tonecheck.h"

#include "platform/soundfile.h"

#include <QFile>
#include <QtEndian>
#include <cmath>

namespace
{
// The bits per sample of a RIFF/WAVE file's fmt chunk; 0 when there is none.
int wavBits(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray head = f.read(4096);
    if (!head.startsWith("RIFF") || head.mid(8, 4) != "WAVE")
        return 0;
    // The chunks begin after "RIFF", the size and "WAVE", 12 bytes in all.
    qsizetype at = 12;
    while (at + 8 <= head.size()) {
        const quint32 size = qFromLittleEndian<quint32>(head.constData() + at + 4);
        // The bits per sample lie 14 bytes into the chunk's body, so 22 from its start.
        if (head.mid(at, 4) == "fmt " && at + 24 <= head.size())
            return qFromLittleEndian<quint16>(head.constData() + at + 22);
        // Chunks are padded to an even length: a size of 5 moves on by 14.
        at += 8 + size + (size & 1);
    }
    return 0;
}
} // namespace

ToneCheck::Report ToneCheck::measure(const QString &wavPath, double frequencyHz)
{
    Report r;
    r.bitsPerSample = wavBits(wavPath);
    SoundData data;
    if (!SoundFile::read(wavPath, &data, &r.error))
        return r;
    r.read = true;
    r.sampleRate = data.sampleRate;
    r.channels = data.channels;
    const qint64 frames = data.frames();
    if (frames == 0 || data.sampleRate <= 0)
        return r;
    r.seconds = double(frames) / data.sampleRate;
    const auto sample = [&](qint64 f) { return data.samples.at(f * data.channels) / 32768.0; };
    double all = 0;
    for (qint64 f = 0; f < frames; ++f)
        all += sample(f) * sample(f);
    r.rms = std::sqrt(all / double(frames));

    const qint64 n = data.sampleRate / 20; // 50 ms
    const double w = 2 * M_PI * frequencyHz / data.sampleRate;
    double toneLevel = 0;
    int toneFrames = 0;
    for (qint64 start = 0; start + n <= frames; start += n) {
        // Goertzel: the energy at the one frequency, against the frame's whole energy.
        double s1 = 0, s2 = 0, energy = 0;
        for (qint64 f = start; f < start + n; ++f) {
            const double x = sample(f);
            energy += x * x;
            const double s = x + 2 * std::cos(w) * s1 - s2;
            s2 = s1;
            s1 = s;
        }
        const double power = s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2;
        const double level = std::sqrt(energy / double(n));
        // A pure sine of amplitude A has energy nA²/2 and power (nA/2)², which makes share 1;
        // other sound in the frame lowers it.
        const double share = energy > 0 ? 2 * power / (double(n) * energy) : 0;
        // The level floor keeps near-silent frames out, however pure they are.
        if (level > 0.01 && share > 0.8) {
            ++toneFrames;
            toneLevel += level;
        }
    }
    r.toneMs = qint64(toneFrames) * 50;
    r.toneRms = toneFrames ? toneLevel / toneFrames : 0;
    return r;
}
