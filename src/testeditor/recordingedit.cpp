/*
 * Recordings are edited as interleaved 16-bit samples in memory, and small helpers work out the
 * meter, the margins and the texts to show. Both kinds of edit turn seconds into a clamped frame
 * range through frames(), keep the previous samples for undo and then cut. The file changes only
 * when the samples are written, so an undo made after commit() needs another commit() to reach it.
 */
#include "testeditor/recordingedit.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

std::unique_ptr<EditableSound> EditableSound::open(const QString &path)
{
    SoundData data;
    if (path.isEmpty() || !SoundFile::read(path, &data) || data.sampleRate <= 0 || data.channels <= 0)
        return nullptr;
    return std::make_unique<EditableSound>(path, std::move(data));
}

EditableSound::EditableSound(const QString &path, SoundData data) : m_path(path), m_data(std::move(data)) {}

std::pair<qint64, qint64> EditableSound::frames(double start, double length) const
{
    const qint64 total = m_data.frames();
    // At 44100 Hz, start 0.5 and length 0.25 give frames 22050 to 33075. The end is clamped to no
    // less than the start, so a negative length or a start past the end gives an empty range, not
    // a reversed one.
    const qint64 from = std::clamp<qint64>(qint64(std::llround(start * m_data.sampleRate)), 0, total);
    const qint64 to =
        std::clamp<qint64>(qint64(std::llround((start + length) * m_data.sampleRate)), from, total);
    return {from, to};
}

bool EditableSound::trimTo(double start, double length)
{
    const auto [from, to] = frames(start, length);
    if (to <= from)
        return false;
    // There is one level of undo: the next successful edit overwrites this copy.
    m_undo = m_data.samples;
    m_data.samples = m_data.samples.mid(from * m_data.channels, (to - from) * m_data.channels);
    return true;
}

bool EditableSound::removeRange(double start, double length)
{
    const auto [from, to] = frames(start, length);
    if (to <= from)
        return false;
    m_undo = m_data.samples;
    m_data.samples.remove(from * m_data.channels, (to - from) * m_data.channels);
    return true;
}

bool EditableSound::undo()
{
    if (!m_undo)
        return false;
    m_data.samples = std::move(*m_undo);
    // A moved-from optional still counts as holding a value; without the reset canUndo() would
    // stay true.
    m_undo.reset();
    return true;
}

bool EditableSound::commit(QString *error) const
{
    return flattenInto(m_path, error);
}

bool EditableSound::flattenInto(const QString &destination, QString *error) const
{
    return SoundFile::writeWav(destination, m_data, error);
}

namespace RecordingEdit
{

int LevelMeter::tick(int reading)
{
    for (int i = 4; i > 0; --i)
        audiolevelaverage[i] = audiolevelaverage[i - 1];
    audiolevelaverage[0] = reading;
    int sum = 0;
    for (int v : audiolevelaverage)
        sum += v;
    const int average = sum / 5;
    // From all zeros, a reading of 50 shows 50; a following 0 gives an average of 10 and shows 10,
    // so the bar doesn't drop at once.
    return reading > average ? reading : average;
}

Selection selectInside(double duration, const QString &leftField, const QString &rightField)
{
    const double left = leftField.trimmed().toInt() / 100.0;
    const double right = rightField.trimmed().toInt() / 100.0;
    // Fields 25 and 50 on a 2-second sound give start 0.25 and length 1.25. A field that is no
    // number counts as 0, and margins wider than the sound make the length negative.
    return {left, duration - left - right};
}

QString formatOneDecimal(double value, bool thousands)
{
    const qint64 tenths = std::llround(value * 10.0);
    const qint64 whole = tenths / 10;
    // -0.34 rounds to -3 tenths: the whole part is 0 and carries no sign, so the minus is added by
    // hand and the remainder made positive, giving -.3.
    const qint64 decimal = std::llabs(tenths % 10);
    QString head;
    if (whole != 0) {
        QLocale english(QLocale::English, QLocale::UnitedStates);
        if (!thousands)
            english.setNumberOptions(QLocale::OmitGroupSeparator);
        head = english.toString(whole);
    } else if (tenths < 0) {
        head = QStringLiteral("-");
    }
    return head + QLatin1Char('.') + QString::number(decimal);
}

QString fileSizeText(qint64 bytes, bool flattened)
{
    return formatOneDecimal(double(bytes) / 1024.0, true) +
           (flattened ? QStringLiteral("K flattened") : QStringLiteral("K unflattened"));
}

QString timeText(double seconds)
{
    return formatOneDecimal(seconds, false) + QStringLiteral(" seconds");
}

} // namespace RecordingEdit
