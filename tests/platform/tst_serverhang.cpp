// The audio output against a sound server that hangs (SIGSTOP) or dies (SIGKILL) at every moment of
// a sound, on a private server of this test's own, never the one other tests share. Whatever the
// server does, play() and stop() come back within the output's bound, the thread that calls them
// keeps running its events (a signal's end is heard), and once a hung server goes on a sound is heard.
#include "platform/audiooutput.h"
#include "platform/termsignals.h"
#include "sinkcapture.h"
#include "testenv.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>
#include <utility>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
constexpr int kRate = 22050;
// What the machine may add to the output's own bound before a late return counts as a hang.
constexpr int kSlackMs = 3000;
constexpr int kReturnLimitMs = AudioOutput::ServerBoundMs + kSlackMs;
// A call that has not come back by then never would: the server is let go on so that the test
// can say so instead of hanging.
constexpr int kRescueMs = 20000;

QByteArray tone(int ms)
{
    QVector<qint16> s(qsizetype(kRate) * ms / 1000);
    for (qsizetype i = 0; i < s.size(); ++i)
        s[i] = qint16(8000 * std::sin(double(i) * 2 * M_PI * 440 / kRate));
    return QByteArray(reinterpret_cast<const char *>(s.constData()), s.size() * 2);
}

// A PulseAudio server of the test's own: a null sink, a source that records it back, its socket in
// a folder of its own. A stream of silence plays to the sink all along, as on the test script's
// server: a null sink left with no stream starts the next one a second or two late (a sound card's
// sink starts it at once), and a sound's stream goes once it has been played out.
class PrivateServer
{
public:
    QString address() const { return QStringLiteral("unix:") + m_dir.path() + QStringLiteral("/native"); }

    bool start()
    {
        m_process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_dir.path() + QStringLiteral("/pulse"));
        env.remove(QStringLiteral("PULSE_SERVER"));
        m_process->setProcessEnvironment(env);
        m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QFile::remove(m_dir.path() + QStringLiteral("/native"));
        m_process->start(QStringLiteral("pulseaudio"),
                         {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                          QStringLiteral("--disallow-exit"), QStringLiteral("--system=false"),
                          QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-level=error"),
                          QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + m_dir.path() +
                              QStringLiteral("/native"),
                          QStringLiteral("--load=module-null-sink sink_name=hang_sink"),
                          QStringLiteral("--load=module-remap-source master=hang_sink.monitor source_name=hang_mic")});
        if (!m_process->waitForStarted(10000))
            return false;
        m_pid = pid_t(m_process->processId());
        // Up once it answers; then its recorder is the default source.
        if (!TestEnv::waitFor([this] { return pactl({QStringLiteral("info")}); }, 30000) ||
            !pactl({QStringLiteral("set-default-sink"), QStringLiteral("hang_sink")}) ||
            !pactl({QStringLiteral("set-default-source"), QStringLiteral("hang_mic")}))
            return false;
        m_keepAlive = std::make_unique<QProcess>();
        env.insert(QStringLiteral("PULSE_SERVER"), address());
        m_keepAlive->setProcessEnvironment(env);
        m_keepAlive->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_keepAlive->start(QStringLiteral("pacat"),
                           {QStringLiteral("--playback"), QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                            QStringLiteral("--rate=44100"), QStringLiteral("--channels=2"),
                            QStringLiteral("--latency-msec=20"), QStringLiteral("/dev/zero")});
        return m_keepAlive->waitForStarted(10000);
    }
    void pause() { ::kill(m_pid, SIGSTOP); }
    void resume() { ::kill(m_pid, SIGCONT); }
    // Gone at once, as a crash takes it.
    void kill()
    {
        ::kill(m_pid, SIGKILL);
        m_process->waitForFinished(10000);
        m_process.reset();
    }
    ~PrivateServer()
    {
        if (m_process)
            kill();
        if (m_keepAlive) {
            m_keepAlive->kill();
            m_keepAlive->waitForFinished(10000);
        }
    }

private:
    bool pactl(const QStringList &args) const
    {
        QProcess p;
        p.start(QStringLiteral("pactl"), QStringList{QStringLiteral("-s"), address()} + args);
        return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<QProcess> m_keepAlive; // ends by itself with the server
    pid_t m_pid = 0;
};

// Lets a paused server go on if the test's own thread has not come back by kRescueMs, so that a
// call that waits on the server for ever is reported, not waited for by the test in turn.
class Rescue
{
public:
    explicit Rescue(PrivateServer &server) : m_server(server)
    {
        m_thread = std::thread([this] {
            std::unique_lock lock(m_mutex);
            if (!m_done.wait_for(lock, std::chrono::milliseconds(kRescueMs), [this] { return m_finished; }))
                m_server.resume();
        });
    }
    ~Rescue()
    {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    PrivateServer &m_server;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

// How long the longest gap between two turns of the event loop was, from start() on.
class Heartbeat
{
public:
    Heartbeat()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { beat(); });
        m_since.start();
        m_timer.start();
    }
    qint64 longestGapMs()
    {
        beat();
        return m_longest;
    }

private:
    void beat()
    {
        m_longest = std::max(m_longest, m_since.restart());
    }
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

// Plays until a sound goes to the server, not silently (the server's connection is made again a
// few seconds after it died), and returns whether it was heard.
bool heardAgain(AudioOutput &out)
{
    SinkCapture::Recorder rec(kRate);
    if (!rec.start())
        return false;
    constexpr int kLoud = 1500;
    const qsizetype from = rec.size();
    const bool onDevice = TestEnv::waitFor([&] {
        if (out.isPlaying())
            return false;
        out.play(tone(600), kRate, 1);
        return !out.isSilentFallback();
    }, 60000);
    return onDevice && TestEnv::waitFor([&] { return rec.peakSince(from) >= kLoud; }, 20000);
}
} // namespace

class TestServerHang : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty(), "no pulseaudio");
        QVERIFY2(m_server.start(), "the private sound server did not start");
        // Every connection of this process goes to that server, made when the first output is.
        qputenv("PULSE_SERVER", m_server.address().toLocal8Bit());
        TermSignals::watch(this, [this](int signal) { m_signals << signal; });
        AudioOutput first;
        QVERIFY2(heardAgain(first), "nothing is heard from the private server");
    }

    // The server hangs at a moment of a sound: each call comes back within the bound, the sound
    // plays on silently for its length, events run meanwhile (a SIGTERM is heard), and once the
    // server goes on a sound is heard again.
    void serverHangs_data()
    {
        QTest::addColumn<QString>("moment");
        QTest::newRow("before the sound") << QStringLiteral("before");
        QTest::newRow("while it plays") << QStringLiteral("playing");
        QTest::newRow("after it ended, its sink still open") << QStringLiteral("draining");
    }
    void serverHangs()
    {
        QFETCH(QString, moment);
        AudioOutput out;
        QSignalSpy finished(&out, &AudioOutput::finished);
        if (moment != QLatin1String("before")) {
            out.play(tone(moment == QLatin1String("playing") ? 3000 : 300), kRate, 1);
            QVERIFY(!out.isSilentFallback());
            if (moment == QLatin1String("draining"))
                QVERIFY(TestEnv::waitFor([&] { return !out.isPlaying() && out.isDraining(); }, 10000));
        }
        Heartbeat heart;
        m_server.pause();
        const auto goOn = qScopeGuard([this] { m_server.resume(); });
        {
            Rescue rescue(m_server);
            QElapsedTimer took;
            took.start();
            out.stop();
            out.play(tone(700), kRate, 1);
            const qint64 tookMs = took.elapsed();
            QVERIFY2(tookMs < kReturnLimitMs, qPrintable(QStringLiteral("stop and play took %1 ms").arg(tookMs)));
            QVERIFY(out.isPlaying());
            QVERIFY(out.isSilentFallback());
            // The next sound does not wait again while the server still hangs.
            took.restart();
            out.play(tone(700), kRate, 1);
            QVERIFY2(took.elapsed() < kSlackMs, qPrintable(QStringLiteral("the next play took %1 ms").arg(took.elapsed())));
            QVERIFY(AudioOutput::serverHangs());
            const qsizetype heard = m_signals.size();
            ::kill(::getpid(), SIGTERM);
            QVERIFY2(TestEnv::waitFor([&] { return m_signals.size() > heard; }, kRescueMs), "SIGTERM was not handled");
            QVERIFY(TestEnv::waitFor([&] { return !out.isPlaying(); }, kRescueMs));
            const qint64 gap = heart.longestGapMs();
            QVERIFY2(gap < kReturnLimitMs, qPrintable(QStringLiteral("events stood still for %1 ms").arg(gap)));
        }
        m_server.resume();
        QVERIFY(TestEnv::waitFor([] { return !AudioOutput::serverHangs(); }, 30000));
        QVERIFY2(heardAgain(out), "no sound was heard once the server went on");
    }

    // The server hangs as a sound is handed to it, and goes on a while after the output has
    // reported the sound's end: the sound is heard whole once the server goes on. The sink's count
    // of what was played runs on by the clock while the server stands still (or, with no word from
    // it at all, the output gives up on it after its length and a bound), so the end is reported
    // before the server has played anything; the sink must stay open until the server says it has
    // played it. (The hang begins before the server plays the sound: one that plays across the
    // hang is recorded with a glitch of its own where the server catches up.)
    void heardWholeThroughAHang_data()
    {
        QTest::addColumn<int>("toneMs");
        QTest::addColumn<int>("holdMs"); // after the reported end
        QTest::newRow("40 ms tone, 2.5 s past its end") << 40 << 2500;
        QTest::newRow("300 ms tone, 2.5 s past its end") << 300 << 2500;
        QTest::newRow("1000 ms tone, 2.5 s past its end") << 1000 << 2500;
    }
    void heardWholeThroughAHang()
    {
        QFETCH(int, toneMs);
        QFETCH(int, holdMs);
        const QByteArray pcm = tone(toneMs);
        const QVector<qint16> own(reinterpret_cast<const qint16 *>(pcm.constData()),
                                  reinterpret_cast<const qint16 *>(pcm.constData()) + pcm.size() / 2);
        const int loud = SinkCapture::peak(own) / 8;
        SinkCapture::Recorder rec(kRate);
        QVERIFY(rec.start());
        QVERIFY(rec.waitQuiet(300, loud, 10000));
        AudioOutput out;
        QSignalSpy finished(&out, &AudioOutput::finished);
        const qsizetype from = rec.size();
        out.play(pcm, kRate, 1);
        QVERIFY(!out.isSilentFallback());
        m_server.pause();
        const auto goOn = qScopeGuard([this] { m_server.resume(); });
        {
            Rescue rescue(m_server);
            QVERIFY2(TestEnv::waitFor([&] { return finished.size() == 1; }, kRescueMs - holdMs),
                     "the end was not reported while the server stood still");
            QTest::qWait(holdMs); // the server stands still this much longer
        }
        m_server.resume();
        TestEnv::waitFor([&] { return rec.peakSince(from) >= loud; }, 10000); // one never heard is seen below
        QVERIFY(rec.waitQuiet(500, loud, 10000));
        const SinkCapture::Whole w = SinkCapture::wholeness(own, rec.stop().mid(from), kRate);
        qInfo("%s", qPrintable(w.describe()));
        QVERIFY2(w.whole(), qPrintable(w.describe()));
    }

    // Thousands of short sounds, heard out or cut off at random, while the server hangs at random
    // moments, now and then for longer than the bound: no call waits past the bound, events keep
    // running, and once the server goes on a sound is heard.
    void stress()
    {
        QRandomGenerator rng(20261218);
        AudioOutput speech;
        AudioOutput effect;
        std::atomic<bool> running{true};
        std::atomic<int> pauses{0};
        // Hangs at moments that have nothing to do with the sounds, every 0.2 to 2 s: 50 to 600 ms,
        // and every fifth one past the bound.
        std::thread hanger([&] {
            QRandomGenerator r(7);
            for (int n = 1; running; ++n) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200 + r.bounded(1800)));
                if (!running)
                    break;
                m_server.pause();
                ++pauses;
                const int ms = n % 5 == 0 ? kReturnLimitMs + 1000 : 50 + int(r.bounded(550));
                for (int waited = 0; waited < ms && running; waited += 10)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                m_server.resume();
            }
        });
        bool joined = false;
        const auto endHangs = [&] {
            running = false;
            if (!std::exchange(joined, true))
                hanger.join();
            m_server.resume();
        };
        const auto atEnd = qScopeGuard(endHangs);
        Heartbeat heart;
        qint64 slowest = 0;
        int silent = 0;
        constexpr int kSounds = 2000;
        for (int i = 0; i < kSounds; ++i) {
            AudioOutput &out = i % 4 == 3 ? effect : speech;
            QElapsedTimer took;
            took.start();
            if (i % 5 == 4)
                out.stop();
            out.play(tone(10 + int(rng.bounded(50))), kRate, 1);
            slowest = std::max(slowest, took.elapsed());
            QVERIFY2(slowest < kReturnLimitMs, qPrintable(QStringLiteral("sound %1: play took %2 ms").arg(i).arg(slowest)));
            silent += out.isSilentFallback() ? 1 : 0;
            if (i % 2 == 0)
                QTest::qWait(int(rng.bounded(40))); // cut off by the next sound, or not
            else
                QVERIFY(TestEnv::waitFor([&] { return !out.isPlaying(); }, kReturnLimitMs + 5000));
        }
        const qint64 gap = heart.longestGapMs();
        qInfo("%d sounds, %d of them silent, %d hangs; slowest play %lld ms, longest stand-still %lld ms", kSounds,
              silent, pauses.load(), slowest, gap);
        QVERIFY2(gap < kReturnLimitMs, qPrintable(QStringLiteral("events stood still for %1 ms").arg(gap)));
        endHangs();
        QVERIFY(TestEnv::waitFor([] { return !AudioOutput::serverHangs(); }, 30000));
        QVERIFY2(heardAgain(speech), "no sound was heard after the stress");
    }

    // The server hangs and then dies (last: Qt 6.4 connects again only if a server is there
    // within seconds, and a start that waited on the hung server may wait on for good, so what
    // comes after stays silent), with one sound playing on it and another waiting for it to
    // start: play() came back, the sound that played goes on silently to its end, and a sound
    // after comes back at once and plays silently for its length.
    void serverDies()
    {
        AudioOutput playing;
        AudioOutput waiting;
        QSignalSpy finished(&playing, &AudioOutput::finished);
        Heartbeat heart;
        QElapsedTimer took;
        playing.play(tone(4000), kRate, 1);
        QVERIFY(!playing.isSilentFallback());
        m_server.pause();
        {
            Rescue rescue(m_server);
            took.start();
            waiting.play(tone(1500), kRate, 1);
            QVERIFY2(took.elapsed() < kReturnLimitMs, qPrintable(QStringLiteral("play took %1 ms").arg(took.elapsed())));
            QVERIFY(waiting.isSilentFallback());
            QVERIFY(AudioOutput::serverHangs());
            QVERIFY(playing.isPlaying());
            m_server.kill();
        }
        // Played to its end, on the silent timer once the server went, and ended once.
        QVERIFY(TestEnv::waitFor([&] { return !playing.isPlaying(); }, kRescueMs));
        QVERIFY(TestEnv::waitFor([&] { return finished.size() == 1; }, 5000));
        took.restart();
        waiting.play(tone(400), kRate, 1);
        QVERIFY2(took.elapsed() < kReturnLimitMs, qPrintable(QStringLiteral("play took %1 ms").arg(took.elapsed())));
        QVERIFY(waiting.isPlaying());
        QVERIFY(TestEnv::waitFor([&] { return !waiting.isPlaying(); }, kRescueMs));
        QVERIFY(took.elapsed() >= 400);
        const qint64 gap = heart.longestGapMs();
        QVERIFY2(gap < kReturnLimitMs, qPrintable(QStringLiteral("events stood still for %1 ms").arg(gap)));
    }

private:
    PrivateServer m_server;
    QList<int> m_signals;
};

QV_TEST_MAIN(TestServerHang)
#include "tst_serverhang.moc"
