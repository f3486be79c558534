#include "platform/audiooutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMediaDevices>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace
{
// The sink's played position may stop a little short of the computed length.
constexpr qint64 kEndToleranceUSecs = 5000;
// A sink that neither ends nor fails is given up this long after its sound should have ended.
constexpr qint64 kWatchdogMs = 3000;
// How often an ended sound's open sink is looked at for the server's word that it has played all.
constexpr int kDrainCheckMs = 10;
// What the server holds ahead of what it plays. Qt's sink refills it from the event loop, 20 ms
// a pass, so a stall of the GUI thread longer than it is heard as a gap; and after such a gap the
// server waits for a full buffer again, so a rest shorter than that is never heard. So a sound is
// handed over whole before it starts, up to a bound: the server starts a stream once it holds its
// pre-buffer, which is its buffer less one request, and keeps about half of the size asked for as
// its own latency. Ask for twice the sound and a margin, and pad the sound with silence to the
// buffer granted, so that it starts only when all of it is there, however late the feed runs.
constexpr qint64 kServerBufferMarginUSecs = 50000;
constexpr qint64 kServerBufferMinUSecs = 500000; // Qt's sink stalls for good on a small one
constexpr qint64 kServerBufferMaxUSecs = 8000000;

// Benchmarks only: see AudioOutput::setFirstSoundProbe.
std::atomic<AudioOutput::SoundProbe> firstSoundProbe{nullptr};

// The sink's source. Qt's PulseAudio sink asks a source whether it is at its end in two places:
// on the sink's own thread when a read returns nothing (and then goes idle, with an underrun
// error if not), and on the server's thread when the server reports that it has played all it
// was handed (and then, if so, asks the server for a drain, whose answer sets the error back to
// none). So the source is at its end only to the server's thread, and only once all of it has
// been read: an idle sink whose error turns from underrun to none has been played out by the
// server. The drain's answer calls back into the sink on the server's thread, and can come after
// the sink has been stopped: a sink whose drain was asked for and not seen answered is not
// destroyed until the server has answered something asked later (see Host::retire).
//
// Nor does it tell its size: Qt's sink would lower the server's pre-buffer to it, and in doing so
// ask again for the buffer it was given, which the server halves once more, so that a stream
// would start with half of its sound in the server and the rest left to the event loop.
class PcmSource : public QBuffer
{
public:
    qint64 size() const override { return 0; }
    bool atEnd() const override
    {
        if (QThread::currentThread() == thread() || !m_allRead.load())
            return false;
        m_drainAsked = true;
        return true;
    }
    // The byte at which the probe fires; -1 for none.
    void watchFor(qint64 offset) { m_watchAt = offset; }
    // True once the sink has been told (on the server's thread) that all was read, and so asked
    // the server for a drain.
    bool drainAsked() const { return m_drainAsked.load(); }

protected:
    qint64 readData(char *data, qint64 maxlen) override
    {
        const qint64 from = pos();
        const qint64 n = QBuffer::readData(data, maxlen);
        if (from + std::max<qint64>(n, 0) >= buffer().size())
            m_allRead = true;
        if (m_watchAt >= 0 && n > 0 && from + n > m_watchAt) {
            m_watchAt = -1;
            if (const AudioOutput::SoundProbe probe = firstSoundProbe.load())
                probe();
        }
        return n;
    }

private:
    qint64 m_watchAt = -1;
    std::atomic<bool> m_allRead{false};
    mutable std::atomic<bool> m_drainAsked{false};
};

// The byte offset of the first sample that is not silence; -1 when all are silent.
qint64 firstSoundOffset(const QByteArray &data, QAudioFormat::SampleFormat format)
{
    auto find = [&data](auto sample, auto silence) -> qint64 {
        using T = decltype(sample);
        const auto *begin = reinterpret_cast<const T *>(data.constData());
        const auto *end = begin + data.size() / qsizetype(sizeof(T));
        const auto *at = std::find_if(begin, end, [silence](T v) { return v != silence; });
        return at == end ? -1 : qint64(at - begin) * qint64(sizeof(T));
    };
    switch (format) {
    case QAudioFormat::UInt8:
        return find(quint8{}, quint8(128));
    case QAudioFormat::Int32:
        return find(qint32{}, qint32(0));
    case QAudioFormat::Float:
        return find(float{}, 0.0f);
    default:
        return find(qint16{}, qint16(0));
    }
}

QByteArray toSampleFormat(const QByteArray &pcm16, QAudioFormat::SampleFormat format)
{
    const auto *in = reinterpret_cast<const qint16 *>(pcm16.constData());
    const qsizetype n = pcm16.size() / 2;
    QByteArray out;
    switch (format) {
    case QAudioFormat::UInt8: {
        out.resize(n);
        auto *o = reinterpret_cast<quint8 *>(out.data());
        for (qsizetype i = 0; i < n; ++i)
            o[i] = quint8((int(in[i]) + 32768) >> 8);
        break;
    }
    case QAudioFormat::Int32: {
        out.resize(n * 4);
        auto *o = reinterpret_cast<qint32 *>(out.data());
        for (qsizetype i = 0; i < n; ++i)
            o[i] = qint32(in[i]) * 65536;
        break;
    }
    case QAudioFormat::Float: {
        out.resize(n * 4);
        auto *o = reinterpret_cast<float *>(out.data());
        for (qsizetype i = 0; i < n; ++i)
            o[i] = float(in[i]) / 32768.0f;
        break;
    }
    default:
        out = pcm16;
        break;
    }
    return out;
}
} // namespace

// What the host's thread last saw of one sink, read on the output's thread without waiting.
struct AudioOutput::View {
    std::atomic<int> state{int(QAudio::StoppedState)};
    std::atomic<int> error{int(QAudio::NoError)};
    std::atomic<qint64> processedUSecs{0};
    std::atomic<bool> open{true}; // false once the host has closed the sink
};

namespace
{
// Sounds given up on whose thread still waits for the server (see AudioOutput::serverHangs).
std::atomic<int> g_hungStarts{0};

// Stopped sinks whose drain the server may still answer when their host ends: never destroyed.
std::mutex &keptSinksMutex()
{
    static std::mutex mutex;
    return mutex;
}
std::vector<std::unique_ptr<QAudioSink>> &keptSinks()
{
    static auto *sinks = new std::vector<std::unique_ptr<QAudioSink>>;
    return *sinks;
}

// Sinks' threads given up on, kept until they end by themselves; their objects are reachable.
QSet<QThread *> &givenUpThreads()
{
    static QSet<QThread *> threads;
    return threads;
}

// Qt's connection to the sound server is made by whichever thread first asks for a device, and
// lives there: its loss is handled, and the connection made again, from that thread's event loop.
// It is made on a thread of its own, so that neither the GUI thread (where making it again would
// wait on a server that hangs) nor a sinks' thread (which may be given up) holds it.
class ServerLink
{
public:
    static ServerLink &instance()
    {
        static ServerLink *link = new ServerLink; // never destroyed: its thread runs to the end
        return *link;
    }
    // Waits (on a sinks' thread) until the connection has been made or given up.
    void waitMade()
    {
        std::unique_lock lock(m_mutex);
        m_made.wait(lock, [this] { return m_done; });
    }

private:
    ServerLink() : m_thread(new QThread)
    {
        m_thread->setObjectName(QStringLiteral("sound server"));
        m_thread->start();
        auto *context = new QObject;
        context->moveToThread(m_thread);
        QMetaObject::invokeMethod(context, [this, context] {
            (void)QMediaDevices::defaultAudioOutput();
            context->deleteLater();
            std::lock_guard lock(m_mutex);
            m_done = true;
            m_made.notify_all();
        }, Qt::QueuedConnection);
    }
    QThread *m_thread;
    std::mutex m_mutex;
    std::condition_variable m_made;
    bool m_done = false;
};

} // namespace

// The sinks of one output, on a thread of their own. A sink and the buffer it reads are made,
// started, stopped and destroyed only there.
class AudioOutput::Host : public QObject
{
public:
    // A sound handed to the host, and its answer: the caller waits for it with a bound.
    struct Call {
        QByteArray pcm16;
        int sampleRate = 0;
        int channels = 0;
        qint64 lengthUSecs = 0;
        std::mutex mutex;
        std::condition_variable answered;
        bool done = false;
        bool givenUp = false; // the caller stopped waiting
        bool noDevice = false;
        std::shared_ptr<AudioOutput::View> view; // null when the sink did not open
    };

    Host()
    {
        m_tick.setInterval(5);
        connect(&m_tick, &QTimer::timeout, this, [this] { publish(m_current); });
        m_drainCheck.setInterval(kDrainCheckMs);
        connect(&m_drainCheck, &QTimer::timeout, this, [this] { retireDrained(); });
    }
    ~Host() override
    {
        // Destroying a sink runs an event loop: nothing may reach this host from it any more.
        QCoreApplication::removePostedEvents(this);
        m_dying = true;
        stopAll();
        bury();
        // Their drains may still be answered into them: they are kept for good.
        std::lock_guard lock(keptSinksMutex());
        for (Slot &slot : m_unanswered)
            keptSinks().push_back(std::move(slot.sink));
    }

    // Cuts off the sound that plays; the sinks of sounds that have ended play out.
    void start(const std::shared_ptr<Call> &call)
    {
        retire(m_current);
        ServerLink::instance().waitMade();
        Slot slot;
        bool noDevice = false;
        open(*call, &slot, &noDevice);
        if (slot.sink) {
            publish(slot);
            // The server has answered the new stream, and so every drain asked before it.
            if (!m_unanswered.empty()) {
                for (Slot &old : m_unanswered)
                    m_dead.push_back(std::move(old));
                m_unanswered.clear();
                QMetaObject::invokeMethod(this, [this] { bury(); }, Qt::QueuedConnection);
            }
        }
        {
            std::lock_guard lock(call->mutex);
            if (!call->givenUp) {
                call->done = true;
                call->noDevice = noDevice;
                if (slot.sink) {
                    call->view = slot.view;
                    m_current = std::move(slot);
                    m_tick.start();
                }
                call->answered.notify_all();
                return;
            }
        }
        // The caller gave this sound up while the server kept it waiting; the server answers
        // again: the sink goes, and so does this thread, with every sink it holds.
        retire(slot);
        --g_hungStarts;
        QThread::currentThread()->quit();
    }
    void stop(bool drain)
    {
        if (drain && m_current.sink) {
            m_tick.stop();
            Slot &ended = m_draining.emplace_back(std::move(m_current));
            m_current = Slot();
            // A server that has not said so when all of it could have been played again, and the
            // watchdog's and the server's own bounds have passed, is taken to hang.
            ended.hangsAt.setRemainingTime(ended.handedMs + kWatchdogMs + AudioOutput::ServerBoundMs);
            if (!m_drainCheck.isActive())
                m_drainCheck.start();
            return;
        }
        retire(m_current);
    }
    void stopAll()
    {
        retire(m_current);
        m_drainCheck.stop();
        for (Slot &slot : m_draining)
            retire(slot);
        m_draining.clear();
    }

private:
    struct Slot {
        std::unique_ptr<PcmSource> buffer;
        std::unique_ptr<QAudioSink> sink; // declared last: destroyed first
        std::shared_ptr<AudioOutput::View> view;
        qint64 handedMs = 0; // all the server was handed: the sound and the silence after it
        QDeadlineTimer hangsAt; // for an ended sound's sink: the server is taken to hang then
    };

    // Closes the sinks of ended sounds that the server has played out (or that it has stopped, or
    // that it is taken to hang in).
    void retireDrained()
    {
        for (auto it = m_draining.begin(); it != m_draining.end();) {
            if (playedOut(*it) || it->sink->state() == QAudio::StoppedState || it->hangsAt.hasExpired()) {
                retire(*it);
                it = m_draining.erase(it);
            } else {
                ++it;
            }
        }
        if (m_draining.empty())
            m_drainCheck.stop();
    }

    // The server has played all the sink handed it, and said so (see PcmSource).
    static bool playedOut(const Slot &slot)
    {
        return slot.sink && slot.buffer->drainAsked() && slot.sink->state() == QAudio::IdleState &&
               slot.sink->error() == QAudio::NoError;
    }

    void open(const Call &call, Slot *slot, bool *noDevice)
    {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) {
            *noDevice = true;
            return;
        }
        QAudioFormat format;
        format.setSampleRate(call.sampleRate);
        format.setChannelCount(call.channels);
        format.setSampleFormat(QAudioFormat::Int16);
        QByteArray data;
        if (device.isFormatSupported(format)) {
            data = call.pcm16;
        } else {
            const QAudioFormat preferred = device.preferredFormat();
            const int rate = preferred.sampleRate() > 0 ? preferred.sampleRate() : call.sampleRate;
            const int chans = preferred.channelCount() > 0 ? preferred.channelCount() : call.channels;
            const QByteArray converted = AudioOutput::convert(call.pcm16, call.sampleRate, call.channels, rate, chans);
            format.setSampleRate(rate);
            format.setChannelCount(chans);
            if (preferred.sampleFormat() != QAudioFormat::Unknown)
                format.setSampleFormat(preferred.sampleFormat());
            data = toSampleFormat(converted, format.sampleFormat());
        }
        auto source = std::make_unique<PcmSource>();
        if (firstSoundProbe.load())
            source->watchFor(firstSoundOffset(data, format.sampleFormat()));
        slot->buffer = std::move(source);
        slot->buffer->setData(data);
        slot->buffer->open(QIODevice::ReadOnly);
        slot->sink = std::make_unique<QAudioSink>(device, format);
        slot->sink->setBufferSize(format.bytesForDuration(std::clamp(2 * (call.lengthUSecs + kServerBufferMarginUSecs),
                                                                      kServerBufferMinUSecs, kServerBufferMaxUSecs)));
        // Waits for the server's stream, as long as the server takes.
        slot->sink->start(slot->buffer.get());
        slot->view = std::make_shared<AudioOutput::View>();
        const QAudio::Error error = slot->sink->error();
        if (error == QAudio::OpenError || error == QAudio::FatalError) {
            retire(*slot);
            return;
        }
        // The sink reads from this thread's event loop, after this: the silence is there before
        // its first read.
        const qint64 granted = slot->sink->bufferSize();
        const int frame = std::max(1, format.bytesPerFrame());
        const qint64 wanted = (granted + frame - 1) / frame * frame;
        if (wanted > slot->buffer->buffer().size())
            slot->buffer->buffer().append(QByteArray(wanted - slot->buffer->buffer().size(),
                                                     format.sampleFormat() == QAudioFormat::UInt8 ? char(0x80) : char(0)));
        slot->handedMs = format.durationForBytes(qint32(slot->buffer->buffer().size())) / 1000;
    }

    static void publish(const Slot &slot)
    {
        if (!slot.sink || !slot.view)
            return;
        slot.view->error = int(slot.sink->error());
        slot.view->processedUSecs = slot.sink->processedUSecs();
        slot.view->state = int(slot.sink->state());
    }

    // Stops the sink (silent at once, no events run) and leaves its destruction, which runs an
    // event loop, to a later turn of this thread's, where no call is half done. A sink whose drain
    // may still be answered waits until the server has answered a later stream: it answers in
    // turn, and the answer to a stopped stream's drain comes before that.
    void retire(Slot &slot)
    {
        if (&slot == &m_current)
            m_tick.stop();
        const bool unanswered = slot.sink && slot.buffer->drainAsked() && !playedOut(slot);
        if (slot.sink)
            slot.sink->stop();
        // Closed for the server as well before anyone is told.
        if (slot.view)
            slot.view->open = false;
        if (unanswered) {
            slot.buffer->close(); // the stopped sink reads no more
            slot.buffer->setData(QByteArray());
            m_unanswered.push_back(std::move(slot));
        } else if (slot.sink || slot.buffer) {
            m_dead.push_back(std::move(slot));
            if (!m_dying)
                QMetaObject::invokeMethod(this, [this] { bury(); }, Qt::QueuedConnection);
        }
        slot = Slot();
    }
    void bury()
    {
        while (!m_dead.empty()) {
            Slot gone = std::move(m_dead.back());
            m_dead.pop_back();
        }
    }

    Slot m_current;
    std::vector<Slot> m_draining; // ended sounds' sinks, still open and unstopped
    std::vector<Slot> m_dead;
    std::vector<Slot> m_unanswered; // stopped, with a drain the server may still answer
    bool m_dying = false;
    QTimer m_tick{this}; // children: they go to the host's thread with it
    QTimer m_drainCheck{this};
};

AudioOutput::AudioOutput(QObject *parent) : QObject(parent)
{
    m_poll.setInterval(10);
    connect(&m_poll, &QTimer::timeout, this, &AudioOutput::poll);
    ServerLink::instance();
}

AudioOutput::~AudioOutput()
{
    m_active = false;
    m_poll.stop();
    if (!m_thread)
        return;
    QMetaObject::invokeMethod(m_host, [host = m_host] { host->stopAll(); }, Qt::QueuedConnection);
    m_thread->quit();
    // A thread held by a server that hangs is left to end by itself.
    if (m_thread->wait(ServerBoundMs))
        delete m_thread;
    else
        givenUpThreads().insert(m_thread);
}

QByteArray AudioOutput::convert(const QByteArray &pcm16, int fromRate, int fromChannels, int toRate,
                                int toChannels)
{
    if (fromRate <= 0 || fromChannels <= 0 || toRate <= 0 || toChannels <= 0)
        return {};
    const auto *in = reinterpret_cast<const qint16 *>(pcm16.constData());
    const qsizetype inFrames = pcm16.size() / 2 / fromChannels;
    // Channels first, at the source rate: average down to mono, then copy mono up.
    QVector<qint16> mixed(inFrames * toChannels);
    for (qsizetype f = 0; f < inFrames; ++f) {
        const qint16 *frame = in + f * fromChannels;
        for (int c = 0; c < toChannels; ++c) {
            if (fromChannels == toChannels) {
                mixed[f * toChannels + c] = frame[c];
            } else {
                int sum = 0;
                for (int k = 0; k < fromChannels; ++k)
                    sum += frame[k];
                mixed[f * toChannels + c] = qint16(sum / fromChannels);
            }
        }
    }
    if (fromRate == toRate || inFrames == 0)
        return QByteArray(reinterpret_cast<const char *>(mixed.constData()), mixed.size() * 2);

    const qsizetype outFrames = qsizetype((qint64(inFrames) * toRate + fromRate - 1) / fromRate);
    QByteArray out(outFrames * toChannels * 2, Qt::Uninitialized);
    auto *o = reinterpret_cast<qint16 *>(out.data());
    const double step = double(fromRate) / toRate;
    for (qsizetype f = 0; f < outFrames; ++f) {
        const double pos = f * step;
        const qsizetype i0 = std::min<qsizetype>(qsizetype(pos), inFrames - 1);
        const qsizetype i1 = std::min<qsizetype>(i0 + 1, inFrames - 1);
        const double t = pos - double(i0);
        for (int c = 0; c < toChannels; ++c) {
            const double v = mixed[i0 * toChannels + c] * (1.0 - t) + mixed[i1 * toChannels + c] * t;
            o[f * toChannels + c] = qint16(std::clamp(v, -32768.0, 32767.0));
        }
    }
    return out;
}

void AudioOutput::setFirstSoundProbe(SoundProbe probe)
{
    firstSoundProbe.store(probe);
}

bool AudioOutput::serverHangs()
{
    return g_hungStarts.load() > 0;
}

AudioOutput::Host *AudioOutput::host()
{
    if (!m_thread) {
        m_thread = new QThread;
        m_thread->setObjectName(QStringLiteral("sound"));
        m_host = new Host;
        m_host->moveToThread(m_thread);
        // Destroyed on its thread once that thread's event loop has ended, never from inside it.
        Host *h = m_host;
        connect(m_thread, &QThread::finished, m_thread, [h] { delete h; }, Qt::DirectConnection);
        m_thread->start();
    }
    return m_host;
}

void AudioOutput::giveUpHost()
{
    // The thread ends by itself once its call comes back (Host::start), with its host.
    QThread *thread = m_thread;
    givenUpThreads().insert(thread);
    QObject::connect(thread, &QThread::finished, qApp, [thread] {
        givenUpThreads().remove(thread);
        thread->deleteLater();
    }, Qt::QueuedConnection);
    m_thread = nullptr;
    m_host = nullptr;
    m_view.reset();
    m_drains.clear();
}

void AudioOutput::play(const QByteArray &pcm16, int sampleRate, int channels)
{
    // A sound that has ended, and whose end the poll has not seen yet, is not cut off: it ends as
    // the poll would have ended it, and the server plays it out.
    if (m_active && !isPlaying())
        endPlayed();
    cut();
    if (pcm16.isEmpty() || sampleRate <= 0 || channels <= 0) {
        stop();
        return;
    }

    const qint64 frames = pcm16.size() / 2 / channels;
    m_lengthUSecs = frames * 1000000 / sampleRate;
    m_clock.start();
    m_active = true;
    m_silent = false;
    m_poll.start();

    if (serverHangs()) {
        // A sound before this one still waits for the server: this one is not held up too.
        fallBackToSilence();
        Q_EMIT started();
        return;
    }
    auto call = std::make_shared<Host::Call>();
    call->pcm16 = pcm16;
    call->sampleRate = sampleRate;
    call->channels = channels;
    call->lengthUSecs = m_lengthUSecs;
    Host *h = host();
    QMetaObject::invokeMethod(h, [h, call] { h->start(call); }, Qt::QueuedConnection);
    bool answered = false;
    {
        std::unique_lock lock(call->mutex);
        answered = call->answered.wait_for(lock, std::chrono::milliseconds(ServerBoundMs), [&] { return call->done; });
        if (!answered) {
            call->givenUp = true;
            ++g_hungStarts;
        }
    }
    if (!answered)
        giveUpHost();
    m_view = call->view;
    if (!m_view) {
        // No device, no stream, or no answer in time: the sound is timed from now.
        m_clock.start();
        fallBackToSilence();
    }
    Q_EMIT started();
}

void AudioOutput::stop()
{
    cut();
    if (!m_drains.empty() && m_host)
        QMetaObject::invokeMethod(m_host, [h = m_host] { h->stopAll(); }, Qt::QueuedConnection);
    m_drains.clear();
}

void AudioOutput::cut()
{
    const bool wasActive = m_active;
    m_active = false;
    m_silent = false;
    m_poll.stop();
    releaseSink(false);
    if (wasActive)
        Q_EMIT finished();
}

bool AudioOutput::isPlaying() const
{
    if (!m_active)
        return false;
    if (m_silent)
        return m_clock.elapsed() < m_silentUntilMs;
    return deviceStillPlaying();
}

bool AudioOutput::isDraining() const
{
    return std::any_of(m_drains.cbegin(), m_drains.cend(), [](const auto &view) { return view->open.load(); });
}

bool AudioOutput::deviceStillPlaying() const
{
    if (!m_view)
        return false;
    const qint64 lengthMs = m_lengthUSecs / 1000;
    const auto error = QAudio::Error(m_view->error.load());
    if (error == QAudio::OpenError || error == QAudio::FatalError)
        return m_clock.elapsed() < lengthMs; // the poll moves this onto the silent timer
    if (m_clock.elapsed() > lengthMs + kWatchdogMs)
        return false;
    const auto state = QAudio::State(m_view->state.load());
    if (state == QAudio::ActiveState)
        return true;
    // Idle comes before the last samples are heard; before the stream is up the sink may
    // still read Stopped with nothing processed. Either way the played position tells.
    return m_view->processedUSecs.load() < m_lengthUSecs - kEndToleranceUSecs;
}

void AudioOutput::poll()
{
    if (!m_active) {
        m_poll.stop();
        return;
    }
    if (m_view && !m_silent) {
        const auto error = QAudio::Error(m_view->error.load());
        if (error == QAudio::OpenError || error == QAudio::FatalError)
            fallBackToSilence();
    }
    if (!isPlaying())
        endPlayed();
}

void AudioOutput::endPlayed()
{
    const bool wasSilent = m_silent;
    m_active = false;
    m_silent = false;
    m_poll.stop();
    // An idle sink reports an underrun: that is no failure.
    const auto error = m_view ? QAudio::Error(m_view->error.load()) : QAudio::NoError;
    const bool drain = !wasSilent && m_view && error != QAudio::OpenError && error != QAudio::FatalError &&
                       QAudio::State(m_view->state.load()) != QAudio::StoppedState;
    // Played as far as the sink can tell: left open until the server has played it too.
    releaseSink(drain);
    Q_EMIT finished();
}

void AudioOutput::releaseSink(bool drain)
{
    if (!m_view)
        return;
    if (m_host)
        QMetaObject::invokeMethod(m_host, [h = m_host, drain] { h->stop(drain); }, Qt::QueuedConnection);
    // The host has closed the sinks of those gone since.
    m_drains.erase(std::remove_if(m_drains.begin(), m_drains.end(), [](const auto &view) { return !view->open.load(); }),
                   m_drains.end());
    if (drain)
        m_drains.push_back(std::move(m_view));
    m_view.reset();
}

void AudioOutput::fallBackToSilence()
{
    m_silent = true;
    m_silentUntilMs = m_lengthUSecs / 1000;
    releaseSink(false);
}
