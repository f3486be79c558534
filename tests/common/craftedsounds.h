#pragma once
// Sound files put together byte by byte from their published layouts, each with a header that
// claims far more samples than the file holds.
#include <QByteArray>

namespace CraftedSounds
{

inline void putBig(QByteArray &b, quint64 v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

inline void putLittle(QByteArray &b, quint64 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

// "fLaC", one STREAMINFO block (the last) and no audio frames: 42 bytes. The 36-bit sample count
// is what the header claims.
inline QByteArray flacClaiming(quint64 totalSamples)
{
    QByteArray b("fLaC");
    b.append(char(0x80)); // last metadata block, type 0 (STREAMINFO)
    putBig(b, 34, 3);
    putBig(b, 4096, 2); // smallest block
    putBig(b, 4096, 2); // largest block
    putBig(b, 0, 3); // smallest frame: unknown
    putBig(b, 0, 3); // largest frame: unknown
    // 20 bits of rate, 3 of channels - 1, 5 of bits per sample - 1, 36 of samples.
    const quint64 packed = (quint64(44100) << 44) | (quint64(0) << 41) | (quint64(15) << 36) |
                           (totalSamples & 0xFFFFFFFFFull);
    putBig(b, packed, 8);
    b.append(QByteArray(16, '\0')); // MD5 of the audio: not known
    return b;
}

// RIFF WAVE, 16-bit mono PCM at 8000 Hz, whose data chunk claims about 2 GB and holds 8 bytes.
inline QByteArray lyingWav()
{
    QByteArray b("RIFF");
    putLittle(b, 0x7FFFFFF0, 4);
    b.append("WAVEfmt ");
    putLittle(b, 16, 4);
    putLittle(b, 1, 2); // PCM
    putLittle(b, 1, 2); // mono
    putLittle(b, 8000, 4);
    putLittle(b, 16000, 4); // bytes per second
    putLittle(b, 2, 2); // block align
    putLittle(b, 16, 2); // bits per sample
    b.append("data");
    putLittle(b, 0x7FFFFFD0, 4);
    b.append(QByteArray("\x01\x00\x02\x00\x03\x00\x04\x00", 8));
    return b;
}

// Sun/NeXT ".snd": 16-bit linear PCM, mono, 8000 Hz, a data size of about 2 GB and 8 bytes.
inline QByteArray lyingAu()
{
    QByteArray b(".snd");
    putBig(b, 24, 4); // header size
    putBig(b, 0x7FFFFFF0, 4); // data size
    putBig(b, 3, 4); // 16-bit linear PCM
    putBig(b, 8000, 4);
    putBig(b, 1, 4);
    b.append(QByteArray("\x00\x01\x00\x02\x00\x03\x00\x04", 8));
    return b;
}

// AIFF whose COMM chunk claims about 2 billion sample frames; SSND holds four.
inline QByteArray lyingAiff()
{
    QByteArray comm("COMM");
    putBig(comm, 18, 4);
    putBig(comm, 1, 2); // channels
    putBig(comm, 0x7FFFFFF0, 4); // sample frames
    putBig(comm, 16, 2); // bits
    comm.append(QByteArray("\x40\x0B\xFA\x00\x00\x00\x00\x00\x00\x00", 10)); // 8000 as 80-bit float
    QByteArray ssnd("SSND");
    putBig(ssnd, 16, 4);
    putBig(ssnd, 0, 4); // offset
    putBig(ssnd, 0, 4); // block size
    ssnd.append(QByteArray("\x00\x01\x00\x02\x00\x03\x00\x04", 8));
    QByteArray b("FORM");
    putBig(b, 4 + comm.size() + ssnd.size(), 4);
    b.append("AIFF");
    b.append(comm);
    b.append(ssnd);
    return b;
}

} // namespace CraftedSounds
