#pragma once
// Measures what reached the sound server: the recording of the sink's monitor against the
// sentences the program said, synthesised again with the same engine and voice.
#include <QString>
#include <QStringList>

namespace SoundCheck
{
// Milliseconds of 20 ms frames whose level stands clearly above silence.
qint64 voicedMs(const QString &wavPath, QString *error);
// The same measure for the sentences as the speech engine makes them with voice.
qint64 expectedVoicedMs(const QStringList &sentences, const QString &voice);
// sox's "stat" of the file: RMS amplitude and length in seconds; false when sox fails.
bool soxStat(const QString &wavPath, double *rms, double *seconds, QString *report);
} // namespace SoundCheck
