#pragma once
// The test editor's recordings apart from any widget: an editable recording bound to its file,
// the level meter's arithmetic, the margins of Select Inside and the number patterns of the
// recording details.
#include <QString>
#include <memory>
#include <optional>

#include "platform/soundfile.h"

// A recording opened for editing. Edits change the samples in memory; commit() writes them back
// to the file it was opened from, flattenInto() to another file (both 16-bit PCM WAV, atomic).
class EditableSound
{
public:
    // Nothing when the file cannot be read as sound.
    static std::unique_ptr<EditableSound> open(const QString &path);
    EditableSound(const QString &path, SoundData data);

    QString file() const { return m_path; }
    const SoundData &data() const { return m_data; }
    double duration() const { return m_data.durationSeconds(); }
    int sampleRate() const { return m_data.sampleRate; }
    static constexpr int sampleSize() { return 16; }
    static QString compressorName() { return QStringLiteral("Linear PCM"); }

    // Keeps only [start, start + length) seconds (clamped to the sound); false when that
    // selects nothing, and then nothing changes.
    bool trimTo(double start, double length);
    // Deletes [start, start + length) seconds; false when that selects nothing.
    bool removeRange(double start, double length);
    // Undoes the last trim or removal; false when there is none.
    bool undo();
    bool canUndo() const { return m_undo.has_value(); }

    bool commit(QString *error = nullptr) const;
    bool flattenInto(const QString &destination, QString *error = nullptr) const;

private:
    // The frame range a selection covers, or an empty range.
    std::pair<qint64, qint64> frames(double start, double length) const;

    QString m_path;
    SoundData m_data;
    std::optional<QVector<qint16>> m_undo;
};

namespace RecordingEdit
{
// The meter's last five readings, newest first: a new reading goes in front and the oldest
// drops out; the bar is the larger of the reading and the five readings' average (fraction
// dropped).
struct LevelMeter {
    int audiolevelaverage[5] = {0, 0, 0, 0, 0};
    int tick(int reading);
};

// Select Inside: the selection that leaves out left and right hundredths of a second.
struct Selection {
    double start = 0;
    double length = 0;
};
Selection selectInside(double duration, const QString &leftField, const QString &rightField);

// "#,###.0" (thousands separators) or "#.0": one decimal, rounded, no digit before the point
// for values below one.
QString formatOneDecimal(double value, bool thousands);
// "20.0K unflattened" / "1,536.0K flattened".
QString fileSizeText(qint64 bytes, bool flattened);
// "2.0 seconds", ".5 seconds".
QString timeText(double seconds);
} // namespace RecordingEdit
