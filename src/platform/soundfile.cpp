/*
 * Decodes sound files into interleaved 16-bit samples, encodes samples as WAV, and scales them by
 * a gain. libsndfile does its input and output through callback tables: read() gives it callbacks
 * over an open QFile, writeWav() callbacks over a growing memory buffer. That buffer goes to disk
 * only once the encoder has closed it. The gain functions work on samples alone: raisedGain()
 * finds how far a sound may be raised, and withGain() applies a gain to a copy.
 */
#include "platform/soundfile.h"

#include "platform/textfile.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <sndfile.h>

namespace
{
// libsndfile reads from and writes to memory, so that Qt handles the file names and the
// atomic replacement.
struct MemoryFile {
    QByteArray bytes;
    // May stand past the end of bytes: a read there yields nothing, and a write fills the gap with
    // zeros.
    sf_count_t pos = 0;
};

sf_count_t vioLength(void *user)
{
    return static_cast<MemoryFile *>(user)->bytes.size();
}

sf_count_t vioSeek(sf_count_t offset, int whence, void *user)
{
    auto *m = static_cast<MemoryFile *>(user);
    // Stays 0 for SEEK_SET, where the offset counts from the start.
    sf_count_t base = 0;
    if (whence == SEEK_CUR)
        base = m->pos;
    else if (whence == SEEK_END)
        base = m->bytes.size();
    const sf_count_t target = base + offset;
    if (target < 0)
        return -1;
    m->pos = target;
    return m->pos;
}

sf_count_t vioRead(void *ptr, sf_count_t count, void *user)
{
    auto *m = static_cast<MemoryFile *>(user);
    const sf_count_t available = std::max<sf_count_t>(0, m->bytes.size() - m->pos);
    const sf_count_t n = std::min(count, available);
    if (n > 0)
        std::memcpy(ptr, m->bytes.constData() + m->pos, size_t(n));
    m->pos += n;
    return n;
}

sf_count_t vioWrite(const void *ptr, sf_count_t count, void *user)
{
    auto *m = static_cast<MemoryFile *>(user);
    const sf_count_t end = m->pos + count;
    // Grows only when the write passes the end, so that rewriting a header in place keeps what
    // follows it. With 44 bytes held, 10 written at position 50 make 60, and bytes 44 to 49 are
    // zero.
    if (end > m->bytes.size())
        m->bytes.resize(qsizetype(end), '\0');
    std::memcpy(m->bytes.data() + m->pos, ptr, size_t(count));
    m->pos = end;
    return count;
}

sf_count_t vioTell(void *user)
{
    return static_cast<MemoryFile *>(user)->pos;
}

// Reading goes straight to the file.
sf_count_t fileLength(void *user)
{
    return static_cast<QFile *>(user)->size();
}

sf_count_t fileSeek(sf_count_t offset, int whence, void *user)
{
    auto *f = static_cast<QFile *>(user);
    sf_count_t base = 0;
    if (whence == SEEK_CUR)
        base = f->pos();
    else if (whence == SEEK_END)
        base = f->size();
    // Tested before the addition, because signed overflow is undefined. A negative offset cannot
    // overflow, as the base is never negative.
    if (offset > 0 && base > std::numeric_limits<sf_count_t>::max() - offset)
        return -1;
    const sf_count_t target = base + offset;
    if (target < 0 || !f->seek(target))
        return -1;
    return target;
}

sf_count_t fileRead(void *ptr, sf_count_t count, void *user)
{
    const qint64 n = static_cast<QFile *>(user)->read(static_cast<char *>(ptr), count);
    // QFile returns -1 on an error; libsndfile gets 0 bytes instead, as at the end of the file.
    // The frame count check in read() then catches the shortfall if the header gives a length.
    return std::max<qint64>(0, n);
}

sf_count_t fileWrite(const void *, sf_count_t, void *)
{
    // The table is opened with SFM_READ only, so nothing is ever written through it.
    return 0;
}

sf_count_t fileTell(void *user)
{
    return static_cast<QFile *>(user)->pos();
}

SF_VIRTUAL_IO virtualIo()
{
    SF_VIRTUAL_IO io;
    io.get_filelen = vioLength;
    io.seek = vioSeek;
    io.read = vioRead;
    io.write = vioWrite;
    io.tell = vioTell;
    return io;
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}
} // namespace

bool SoundFile::read(const QString &path, SoundData *data, QString *error)
{
    *data = SoundData();
    // libsndfile keeps this object's address as its user pointer, so the file has to outlive the
    // sf handle.
    QFile file(path);
    QString reason;
    if (!TextFile::openForReading(file, &reason)) {
        setError(error, reason);
        return false;
    }
    // libsndfile reads the file itself, in pieces; nothing is taken from a size the header claims.
    SF_VIRTUAL_IO io;
    io.get_filelen = fileLength;
    io.seek = fileSeek;
    io.read = fileRead;
    io.write = fileWrite;
    io.tell = fileTell;
    SF_INFO info;
    // libsndfile expects a zero format when it opens a file for reading, and finds the format out
    // itself.
    std::memset(&info, 0, sizeof info);
    SNDFILE *sf = sf_open_virtual(&io, SFM_READ, &info, &file);
    if (!sf) {
        // There is no handle to ask after a failed open; a null one gives the error of the last
        // open.
        setError(error, QString::fromUtf8(sf_strerror(nullptr)));
        return false;
    }
    if (info.channels <= 0 || info.samplerate <= 0 || info.frames < 0) {
        sf_close(sf);
        setError(error, QStringLiteral("not a sound"));
        return false;
    }
    // Blocks of a fixed size, up to a hard cap: the memory follows what the file really holds.
    const qsizetype blockFrames = std::max<qsizetype>(1, BlockSamples / info.channels);
    QVector<qint16> samples;
    // Holds whole frames only: 65536 samples are 32768 stereo frames, but with 6 channels 10922
    // frames, or 65532 samples.
    QVector<qint16> block(blockFrames * info.channels);
    bool tooLong = false;
    for (;;) {
        const sf_count_t got = sf_readf_short(sf, block.data(), blockFrames);
        if (got <= 0)
            break;
        // libsndfile counts frames here, while the vector counts single samples.
        const qsizetype n = qsizetype(got) * info.channels;
        // Checked before appending, so the cap is never passed. It counts samples, not time:
        // 345600000 of them are one hour of 48 kHz stereo but two hours of mono.
        if (samples.size() + n > MaxSamples) {
            tooLong = true;
            break;
        }
        samples.append(block.mid(0, n));
    }
    // The loop ends alike on an error and at the end of the sound, so the error is asked for here,
    // while the handle is still open.
    const int decodeError = sf_error(sf);
    sf_close(sf);
    // A header that claims more than the file holds, or a stream that breaks off, is damaged.
    const bool lengthKnown = info.frames != SF_COUNT_MAX;
    // A stereo header claiming 48000 frames with 80000 samples decoded gives 40000 frames, and the
    // file is refused.
    if (tooLong || decodeError != SF_ERR_NO_ERROR ||
        (lengthKnown && samples.size() / info.channels < info.frames)) {
        setError(error, tooLong ? QStringLiteral("the sound is too long") : QStringLiteral("the sound is damaged"));
        return false;
    }
    // Filled only after every check, so a failure leaves the caller's data empty. A file with no
    // frames still succeeds, and isNull() is then true.
    data->samples = std::move(samples);
    data->sampleRate = info.samplerate;
    data->channels = info.channels;
    return true;
}

bool SoundFile::writeWav(const QString &path, const SoundData &data, QString *error)
{
    if (data.sampleRate <= 0 || data.channels <= 0) {
        setError(error, QStringLiteral("no sound format"));
        return false;
    }
    MemoryFile memory;
    SF_VIRTUAL_IO io = virtualIo();
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    info.samplerate = data.sampleRate;
    info.channels = data.channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *sf = sf_open_virtual(&io, SFM_WRITE, &info, &memory);
    if (!sf) {
        setError(error, QString::fromUtf8(sf_strerror(nullptr)));
        return false;
    }
    // Rounded down to whole frames: 5 stereo samples write 2 frames, and the last sample is
    // dropped. With no frames the file is a header alone.
    const sf_count_t frames = data.frames();
    const sf_count_t written = frames > 0 ? sf_writef_short(sf, data.samples.constData(), frames) : 0;
    sf_close(sf); // writes the final header sizes
    // Compared after the close, so that the handle is freed on failure too.
    if (written != frames) {
        setError(error, QStringLiteral("could not encode the sound"));
        return false;
    }
    // Through the data-file writer: owner-only in the local folders, shareable in the network one.
    QString reason;
    if (!TextFile::writeAll(path, memory.bytes, &reason)) {
        setError(error, reason);
        return false;
    }
    return true;
}

void SoundFile::applyGain(QVector<qint16> &samples, double gain)
{
    if (gain == 1.0)
        return;
    // Clamped while still a long, since narrowing first would wrap: at gain 2, 20000 becomes 40000
    // and then 32767.
    for (qint16 &s : samples)
        s = qint16(std::clamp(std::lround(s * gain), -32768L, 32767L));
}

// The limit is 32767 divided by the peak: a peak of 16384 with gain 3 gives about 1.99994. A peak
// of 32768 would give slightly less than 1, and the outer max keeps that at 1.
double SoundFile::raisedGain(const QVector<qint16> &samples, double gain)
{
    if (gain <= 1.0)
        return gain;
    int peak = 0;
    // Widened to int first, because the magnitude of -32768 does not fit in 16 bits.
    for (const qint16 s : samples)
        peak = std::max(peak, std::abs(int(s)));
    // Silence has no peak to divide by, and no gain can make it clip.
    if (peak == 0)
        return gain;
    // Full scale is 32767 either way: a crest of -32768 already stands at it.
    return std::max(1.0, std::min(gain, 32767.0 / peak));
}

QVector<qint16> SoundFile::withGain(const QVector<qint16> &samples, double gain)
{
    // Shares the caller's samples until applyGain writes to them, which detaches this copy; at
    // gain 1.0 nothing is copied.
    QVector<qint16> out = samples;
    applyGain(out, gain);
    return out;
}
