#pragma once
// Finds a known pure tone in a recording: how long it sounds, and how loud, frame by frame,
// so that a recording (or what reached the sink) can be told apart from speech and silence.
#include <QString>

namespace ToneCheck
{
struct Report {
    bool read = false;
    QString error;
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0; // from the WAV header
    double seconds = 0;
    double rms = 0;        // of the whole file, 0..1
    qint64 toneMs = 0;     // 50 ms frames that carry the tone and little else
    double toneRms = 0;    // mean level of those frames, 0..1
};

// Frames where the tone at frequencyHz holds at least 80 % of a frame's energy above a level
// of 1 % of full scale count as the tone.
Report measure(const QString &wavPath, double frequencyHz);
} // namespace ToneCheck
