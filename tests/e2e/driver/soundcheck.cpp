/*
 * Runs a recording and a fresh synthesis of the sentences through the same frame counter, so that
 * the two durations can be compared directly. The recording's samples come from SoundFile, the
 * sentences' from the espeak engine as one channel. soxStat stands apart: it has sox measure the
 * file.
 */
#include "soundcheck.h"

#include "platform/soundfile.h"
#include "platform/speechengine.h"

#include <QProcess>
#include <QRegularExpression>
#include <cmath>

namespace
{
// A frame counts as sound above 1 % of full scale (speech is about 7 %, silence 0).
constexpr double kThreshold = 0.01 * 32768;

qint64 voiced(const qint16 *samples, qint64 frames, int channels, int rate)
{
    // 20 ms: 882 frames at 44100 Hz. A shorter remainder at the end is not counted.
    const qint64 frameLen = rate / 50;
    qint64 loud = 0;
    for (qint64 start = 0; start + frameLen <= frames; start += frameLen) {
        double sum = 0;
        for (qint64 f = start; f < start + frameLen; ++f) {
            const double v = samples[f * channels]; // the first channel stands for all
            sum += v * v;
        }
        if (std::sqrt(sum / double(frameLen)) > kThreshold)
            ++loud;
    }
    return loud * 20;
}
} // namespace

qint64 SoundCheck::voicedMs(const QString &wavPath, QString *error)
{
    SoundData data;
    if (!SoundFile::read(wavPath, &data, error))
        return -1;
    return voiced(data.samples.constData(), data.frames(), data.channels, data.sampleRate);
}

qint64 SoundCheck::expectedVoicedMs(const QStringList &sentences, const QString &voice)
{
    EspeakSpeechEngine engine;
    SpeechSettings settings;
    settings.voice = voice;
    qint64 total = 0;
    for (const QString &sentence : sentences) {
        const QByteArray pcm = engine.synthesize(sentence, settings);
        // The size is in bytes, two to a 16-bit sample.
        total +=
            voiced(reinterpret_cast<const qint16 *>(pcm.constData()), pcm.size() / 2, 1, engine.sampleRate());
    }
    return total;
}

bool SoundCheck::soxStat(const QString &wavPath, double *rms, double *seconds, QString *report)
{
    QProcess sox;
    sox.start(QStringLiteral("sox"), {wavPath, QStringLiteral("-n"), QStringLiteral("stat")});
    if (!sox.waitForFinished(60000) || sox.exitCode() != 0)
        return false;
    *report = QString::fromLocal8Bit(sox.readAllStandardError());
    // label goes into the pattern unescaped, so callers escape its brackets themselves. The text
    // searched is sox's standard error, where stat prints its figures.
    auto value = [&](const char *label) {
        const QRegularExpression re(QString::fromLatin1(label) + QStringLiteral(R"(:\s*([-0-9.eE+]+))"));
        return re.match(*report).captured(1).toDouble();
    };
    *rms = value("RMS\\s+amplitude");
    *seconds = value("Length \\(seconds\\)");
    return true;
}
