#pragma once
// What the sound server's default sink plays, recorded by the server's own recorder (parec, a
// process of its own, so that a late test process loses nothing of it), and the sounds found in
// it. It records the default source, which the test script makes a copy of the sink's monitor:
// the monitor itself, recorded directly, was seen to drop a few milliseconds of a sound that
// starts while the sink runs. BusyCores keeps every core of the machine busy meanwhile.
#include "platform/soundfile.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QThread>
#include <QTest>
#include <QVector>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace SinkCapture
{

// Keeps a recording (mono) beside the test's build for a listen, as Testing/<name>.wav.
inline void keepRecording(const QVector<qint16> &recorded, int rate, const QString &name)
{
    SoundData take;
    take.sampleRate = rate;
    take.channels = 1;
    take.samples = recorded;
    const QString keep = qEnvironmentVariable("QV_BINARY_DIR") + QStringLiteral("/Testing/") +
                         QString(name).replace(QLatin1Char(' '), QLatin1Char('-')) + QStringLiteral(".wav");
    if (SoundFile::writeWav(keep, take))
        qInfo("recording kept in %s", qPrintable(keep));
}

// One loud stretch of a recording, in samples.
struct Burst {
    qsizetype from = 0;
    qsizetype to = 0; // one past the last loud sample
    qsizetype length() const { return to - from; }
};

// Stretches where |sample| reaches threshold; quieter gaps shorter than mergeGap samples are
// part of the sound around them.
inline QVector<Burst> bursts(const QVector<qint16> &samples, int threshold, qsizetype mergeGap)
{
    QVector<Burst> found;
    for (qsizetype i = 0; i < samples.size(); ++i) {
        if (std::abs(int(samples[i])) < threshold)
            continue;
        if (!found.isEmpty() && i - found.last().to < mergeGap)
            found.last().to = i + 1;
        else
            found.append({i, i + 1});
    }
    return found;
}

inline int peak(const QVector<qint16> &samples)
{
    int top = 0;
    for (qint16 v : samples)
        top = std::max(top, std::abs(int(v)));
    return top;
}

// How loud a recorded tone was and whether it kept its shape.
struct Level {
    double peak = 0;       // share of full scale
    double rms = 0;        // over the loud part, share of full scale
    qsizetype atFull = 0;  // samples at full scale
    qsizetype flatTop = 0; // samples at full scale right after one of the same sign: clipped runs
};

inline Level level(const QVector<qint16> &samples)
{
    Level level;
    const auto full = [](qint16 v) { return v >= 32767 || v <= -32767; };
    const auto loud = [](qint16 v) { return std::abs(int(v)) > 1500; };
    const qsizetype from = std::find_if(samples.cbegin(), samples.cend(), loud) - samples.cbegin();
    const qsizetype to = samples.crend() - std::find_if(samples.crbegin(), samples.crend(), loud);
    double sum = 0;
    for (qsizetype i = from; i < to; ++i) {
        const qint16 v = samples[i];
        sum += double(v) * v;
        level.peak = std::max(level.peak, std::abs(int(v)) / 32767.0);
        if (full(v)) {
            ++level.atFull;
            if (i > from && full(samples[i - 1]) && (v > 0) == (samples[i - 1] > 0))
                ++level.flatTop;
        }
    }
    level.rms = to > from ? std::sqrt(sum / double(to - from)) / 32767.0 : 0.0;
    return level;
}

inline QString describe(const Level &l)
{
    return QStringLiteral("peak %1, RMS %2, %3 samples at full scale, %4 in flat tops")
        .arg(l.peak, 0, 'f', 3)
        .arg(l.rms, 0, 'f', 3)
        .arg(l.atFull)
        .arg(l.flatTop);
}

// How much of a sound was heard in a recording of it: the sound's own samples are found in the
// recording, and each 5 ms of the sound is judged heard where the recording holds it at about
// its own level and shape there. What the recording holds beside it (another sound, or this one
// again) is counted apart.
struct Whole {
    bool found = false;
    int atMs = 0;             // where the sound's first sample lies in the recording
    int soundMs = 0;          // the sound's audible stretch
    int headLostMs = 0;       // of its start, before the first part heard
    int tailLostMs = 0;       // of its end, after the last part heard
    int holesMs = 0;          // not heard between those
    int besideMs = 0;         // loud recording outside the sound's place
    bool whole(int slackMs = 10) const
    {
        return found && headLostMs <= slackMs && tailLostMs <= slackMs && holesMs <= slackMs && besideMs == 0;
    }
    QString describe() const
    {
        if (!found)
            return QStringLiteral("not heard (%1 ms loud beside)").arg(besideMs);
        return QStringLiteral("at %1 ms: head lost %2 ms, tail lost %3 ms, holes %4 ms of %5 ms; %6 ms loud beside")
            .arg(atMs)
            .arg(headLostMs)
            .arg(tailLostMs)
            .arg(holesMs)
            .arg(soundMs)
            .arg(besideMs);
    }
};

inline Whole wholeness(const QVector<qint16> &own, const QVector<qint16> &rec, int rate = 22050)
{
    Whole w;
    const qsizetype block = rate / 200; // 5 ms
    const int blockMs = 5;
    const auto rmsAt = [block](const QVector<qint16> &s, qsizetype from) {
        double sum = 0;
        for (qsizetype i = from; i < from + block; ++i) {
            const double v = i >= 0 && i < s.size() ? s[i] : 0;
            sum += v * v;
        }
        return std::sqrt(sum / double(block));
    };
    const qsizetype ownBlocks = own.size() / block;
    if (ownBlocks == 0)
        return w;
    QVector<double> ownEnv(ownBlocks);
    for (qsizetype k = 0; k < ownBlocks; ++k)
        ownEnv[k] = rmsAt(own, k * block);
    const double ownTop = *std::max_element(ownEnv.cbegin(), ownEnv.cend());
    // The sound's audible stretch: from its first to its last block within 20 dB of its loudest.
    qsizetype first = 0;
    while (ownEnv[first] < ownTop / 10)
        ++first;
    qsizetype last = ownBlocks - 1;
    while (ownEnv[last] < ownTop / 10)
        --last;
    w.soundMs = int(last - first + 1) * blockMs;
    const int loud = std::max(1, peak(own) / 8);

    // The place where the envelopes differ least over what the recording holds loud (a part of the
    // sound that was lost is no clue), then the sample there where the waveforms agree best.
    const qsizetype recBlocks = rec.size() / block;
    QVector<double> recEnv(recBlocks);
    QVector<qsizetype> recLoud;
    for (qsizetype k = 0; k < recBlocks; ++k) {
        recEnv[k] = rmsAt(rec, k * block);
        if (recEnv[k] >= ownTop / 10)
            recLoud << k;
    }
    double leastError = -1;
    qsizetype bestBlock = 0;
    for (qsizetype d = -last; d < recBlocks - first; ++d) {
        double error = 0;
        for (qsizetype k : recLoud) {
            const qsizetype j = k - d;
            error += std::abs((j >= 0 && j < ownBlocks ? ownEnv[j] : 0.0) - recEnv[k]);
        }
        if (leastError < 0 || error < leastError) {
            leastError = error;
            bestBlock = d;
        }
    }
    double bestDot = 0;
    qsizetype lag = bestBlock * block;
    for (qsizetype l = bestBlock * block - block * 3 / 2; l <= bestBlock * block + block * 3 / 2; ++l) {
        double dot = 0;
        for (qsizetype i = first * block; i < (last + 1) * block; ++i) {
            const qsizetype r = i + l;
            if (r >= 0 && r < rec.size())
                dot += double(own[i]) * rec[r];
        }
        if (dot > bestDot) {
            bestDot = dot;
            lag = l;
        }
    }

    // Heard: about its own level (resampling on the way may soften it a little) and its own shape.
    QVector<bool> heard(ownBlocks, false);
    QVector<bool> sounding(ownBlocks, false);
    qsizetype heardCount = 0;
    for (qsizetype k = first; k <= last; ++k) {
        const qsizetype from = k * block;
        double dot = 0, oo = 0, rr = 0;
        for (qsizetype i = from; i < from + block; ++i) {
            const qsizetype r = i + lag;
            const double o = own[i];
            const double v = r >= 0 && r < rec.size() ? rec[r] : 0;
            dot += o * v;
            oo += o * o;
            rr += v * v;
        }
        const double ownRms = std::sqrt(oo / double(block));
        const double recRms = std::sqrt(rr / double(block));
        sounding[k] = ownRms >= ownTop / 100;
        if (!sounding[k])
            heard[k] = recRms < ownTop / 30; // a quiet part of the sound stays quiet
        else
            heard[k] = recRms > ownRms * 0.5 && recRms < ownRms * 2 && dot > 0.7 * std::sqrt(oo * rr);
        heardCount += heard[k] && sounding[k] ? 1 : 0;
    }
    // Head and tail are where a sounding part of it was heard.
    qsizetype h = first;
    while (h <= last && !(heard[h] && sounding[h]))
        ++h;
    qsizetype t = last;
    while (t >= first && !(heard[t] && sounding[t]))
        --t;
    if (heardCount > 0 && h <= t) {
        w.found = true;
        w.atMs = int(lag * 1000 / rate);
        w.headLostMs = int(h - first) * blockMs;
        w.tailLostMs = int(last - t) * blockMs;
        for (qsizetype k = h; k <= t; ++k)
            w.holesMs += heard[k] ? 0 : blockMs;
    }
    // Loud samples outside the sound's place (with 10 ms either side for the resampler's ring).
    const qsizetype lo = w.found ? lag + first * block - block * 2 : rec.size();
    const qsizetype hi = w.found ? lag + (last + 1) * block + block * 2 : rec.size();
    qsizetype beside = 0;
    for (qsizetype i = 0; i < rec.size(); ++i)
        if ((i < lo || i >= hi) && std::abs(int(rec[i])) >= loud)
            ++beside;
    // Counted in whole milliseconds of loud samples; a tone is loud about half of its samples.
    w.besideMs = int(beside * 1000 / rate);
    return w;
}

// The playback streams the sound server holds now, or -1 when it cannot be asked.
inline int serverStreams()
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"),
                {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
    if (!pactl.waitForFinished(30000) || pactl.exitCode() != 0) // a loaded machine starts it slowly
        return -1;
    const QList<QByteArray> lines = pactl.readAllStandardOutput().split('\n');
    return int(std::count_if(lines.cbegin(), lines.cend(), [](const QByteArray &l) { return !l.trimmed().isEmpty(); }));
}

// The sound server's default sink held (suspended: it plays nothing, and so asks for nothing more
// of a stream) for the object's life, or until release().
class HeldSink
{
public:
    HeldSink() { m_held = suspend(true); }
    ~HeldSink() { release(); }
    bool held() const { return m_held; }
    void release()
    {
        if (std::exchange(m_held, false))
            suspend(false);
    }

private:
    static bool suspend(bool on)
    {
        QProcess pactl;
        pactl.start(QStringLiteral("pactl"), {QStringLiteral("suspend-sink"), QStringLiteral("@DEFAULT_SINK@"),
                                              on ? QStringLiteral("1") : QStringLiteral("0")});
        return pactl.waitForFinished(30000) && pactl.exitStatus() == QProcess::NormalExit && pactl.exitCode() == 0;
    }
    bool m_held = false;
};

// Records the default source as 16-bit mono at rate, from start() to stop().
class Recorder
{
public:
    explicit Recorder(int rate = 22050) : m_rate(rate) {}
    ~Recorder() { stop(); }

    bool start()
    {
        const QString parec = QStandardPaths::findExecutable(QStringLiteral("parec"));
        if (parec.isEmpty())
            return false;
        m_process = std::make_unique<QProcess>();
        m_process->setProgram(parec);
        m_process->setArguments({QStringLiteral("--device=@DEFAULT_SOURCE@"), QStringLiteral("--format=s16le"),
                                 QStringLiteral("--rate=%1").arg(m_rate), QStringLiteral("--channels=1"),
                                 QStringLiteral("--latency-msec=20")});
        QObject::connect(m_process.get(), &QProcess::readyReadStandardOutput,
                         [this] { m_data += m_process->readAllStandardOutput(); });
        m_process->start();
        // Bounded only to tell a missing server from a slow start on a loaded machine.
        if (!m_process->waitForStarted(30000))
            return false;
        // The stream is up once the first samples arrive.
        QDeadlineTimer deadline(30000);
        while (m_data.isEmpty() && !deadline.hasExpired())
            QTest::qWait(10);
        return !m_data.isEmpty();
    }

    QVector<qint16> stop()
    {
        if (m_process) {
            m_process->terminate();
            if (!m_process->waitForFinished(3000)) {
                m_process->kill();
                m_process->waitForFinished(3000);
            }
            m_data += m_process->readAllStandardOutput();
            m_process.reset();
        }
        return samples();
    }
    // What has been recorded so far.
    QVector<qint16> samples() const
    {
        const auto *s = reinterpret_cast<const qint16 *>(m_data.constData());
        return QVector<qint16>(s, s + m_data.size() / 2);
    }
    // Samples recorded so far.
    qsizetype size() const { return m_data.size() / 2; }
    // The loudest sample recorded from sample index from on.
    int peakSince(qsizetype from) const
    {
        const auto *s = reinterpret_cast<const qint16 *>(m_data.constData());
        int top = 0;
        for (qsizetype i = std::max<qsizetype>(from, 0); i < size(); ++i)
            top = std::max(top, std::abs(int(s[i])));
        return top;
    }
    // Waits until the last quietMs of the recording stay below threshold: what the server plays
    // lags the program on a busy machine, so a sound the program has finished may be heard later.
    // The quiet stretch lies after the sample index since: what was recorded before a sound was
    // played says nothing of it (the recording itself comes late on a busy machine).
    bool waitQuiet(int quietMs, int threshold, int timeoutMs, qsizetype since = 0)
    {
        const qsizetype span = qsizetype(m_rate) * quietMs / 1000;
        const auto quiet = [&] {
            const qsizetype n = size();
            if (n - std::max<qsizetype>(since, 0) < span)
                return false;
            const auto *s = reinterpret_cast<const qint16 *>(m_data.constData());
            return std::all_of(s + n - span, s + n, [threshold](qint16 v) { return std::abs(int(v)) < threshold; });
        };
        QDeadlineTimer deadline(timeoutMs);
        while (!quiet() && !deadline.hasExpired())
            QTest::qWait(20);
        return quiet();
    }

private:
    int m_rate;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_data;
};

// One busy-loop process per core, at a lower priority than the program, for the object's life.
class BusyCores
{
public:
    BusyCores()
    {
        const int cores = std::max(1, QThread::idealThreadCount());
        for (int i = 0; i < cores; ++i) {
            auto p = std::make_unique<QProcess>();
            p->start(QStringLiteral("nice"), {QStringLiteral("-n"), QStringLiteral("10"), QStringLiteral("sh"),
                                              QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
            if (p->waitForStarted(5000))
                m_loops.push_back(std::move(p));
        }
    }
    ~BusyCores()
    {
        for (auto &p : m_loops) {
            p->kill();
            p->waitForFinished(3000);
        }
    }
    int count() const { return int(m_loops.size()); }

private:
    std::vector<std::unique_ptr<QProcess>> m_loops;
};

} // namespace SinkCapture
