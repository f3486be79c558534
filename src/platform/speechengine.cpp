#include "platform/speechengine.h"

#include "platform/audiooutput.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <clocale>
#include <cmath>
#include <espeak-ng/speak_lib.h>
#include <future>

namespace
{
// Never destroyed by the exit-time teardown: the engine holds a sound stream, which must go while
// the application object still exists (the post routine below), never after Qt's multimedia
// objects (a library's exit() while the program runs reached it there, and crashed).
std::unique_ptr<SpeechEngine> &theEngine()
{
    static auto *engine = new std::unique_ptr<SpeechEngine>;
    return *engine;
}

// Bounds the transcript of a long run.
constexpr int kTranscriptLimit = 2000;

// The voice spoken when no voice was chosen; its name is a person's, as every listed one.
const QString kPreferredDefault = QStringLiteral("Alex");
} // namespace

SpeechEngine::SpeechEngine(QObject *parent) : QObject(parent) {}

SpeechEngine::~SpeechEngine() = default;

SpeechEngine *SpeechEngine::instance()
{
    auto &engine = theEngine();
    if (!engine) {
        engine = create(QString::fromLocal8Bit(qgetenv("QV_SPEECH")).trimmed().toLower());
        // Its sound stream must go before the application object does.
        static bool releaseRegistered = false;
        if (QCoreApplication *app = QCoreApplication::instance()) {
            if (!releaseRegistered) {
                releaseRegistered = true;
                qAddPostRoutine([] { theEngine().reset(); });
            }
            // Released by the post routine, which runs before the application's children go.
            engine->setObjectName(QStringLiteral("SpeechEngine"));
            engine->setParent(app);
        }
    }
    return engine.get();
}

void SpeechEngine::setInstance(std::unique_ptr<SpeechEngine> engine)
{
    theEngine() = std::move(engine);
}

std::unique_ptr<SpeechEngine> SpeechEngine::create(const QString &kind)
{
    if (kind == QLatin1String("silent"))
        return std::make_unique<SilentSpeechEngine>();
    return std::make_unique<EspeakSpeechEngine>();
}

void SpeechEngine::record(const QString &text)
{
    m_transcript.append(text);
    if (m_transcript.size() > kTranscriptLimit)
        m_transcript.removeFirst();
}

// --- Silent engine -------------------------------------------------------------------------

SilentSpeechEngine::SilentSpeechEngine(const QStringList &voices, QObject *parent)
    : SpeechEngine(parent), m_voices(voices)
{
    m_end.setSingleShot(true);
    connect(&m_end, &QTimer::timeout, this, [this] {
        if (m_active && !isBusy()) {
            m_active = false;
            Q_EMIT finished();
        } else if (m_active && !m_held) { // a held sentence goes on when released
            m_end.start(int(std::max<qint64>(1, m_durationMs - m_clock.elapsed())));
        }
    });
}

QStringList SilentSpeechEngine::defaultVoices()
{
    // Names the real engine lists too, so settings carry over between the two.
    return {QStringLiteral("Alex"),  QStringLiteral("Alicia"), QStringLiteral("Andrea"),
            QStringLiteral("Annie"), QStringLiteral("David"),  QStringLiteral("Linda"),
            QStringLiteral("Steph"), QStringLiteral("Zac")};
}

int SilentSpeechEngine::durationMs(const QString &text, int rate)
{
    // About six characters a word, spaces included.
    const int wpm = std::clamp(rate, 80, 450);
    return std::max(200, int(std::lround(text.size() * 10000.0 / wpm)));
}

bool SilentSpeechEngine::voiceName(int index, QString *name) const
{
    if (index < 0 || index >= m_voices.size())
        return false;
    *name = m_voices.at(index);
    return true;
}

QString SilentSpeechEngine::defaultVoiceName() const
{
    if (m_voices.contains(kPreferredDefault))
        return kPreferredDefault;
    return m_voices.isEmpty() ? QString() : m_voices.first();
}

void SilentSpeechEngine::say(const QString &text, const SpeechSettings &settings)
{
    stop();
    if (text.isEmpty())
        return;
    record(text);
    m_last = settings;
    m_durationMs = std::max<qint64>(1, std::llround(durationMs(text, settings.rate) * m_timeScale));
    m_clock.start();
    m_active = true;
    m_end.start(int(m_durationMs));
}

void SilentSpeechEngine::stop()
{
    m_end.stop();
    if (m_active) {
        m_active = false;
        Q_EMIT finished();
    }
}

void SilentSpeechEngine::setHeld(bool held)
{
    m_held = held;
    if (!held && m_active)
        m_end.start(int(std::max<qint64>(0, m_durationMs - m_clock.elapsed())));
}

bool SilentSpeechEngine::isBusy() const
{
    return m_active && (m_held || m_clock.elapsed() < m_durationMs);
}

// --- espeak-ng engine ----------------------------------------------------------------------

namespace
{
int collectSamples(short *wav, int count, espeak_EVENT *events)
{
    if (wav && count > 0 && events && events->user_data) {
        auto *out = static_cast<QByteArray *>(events->user_data);
        out->append(reinterpret_cast<const char *>(wav), qsizetype(count) * 2);
    }
    return 0; // go on synthesising
}

// A variant whose name is a single capitalised word of letters reads as a person's name.
bool personLike(const QString &name)
{
    if (name.size() < 2 || !name.at(0).isUpper())
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) { return c.isLetter(); });
}

// What starting espeak-ng yields: its sample rate (0 when it failed) and the voices offered,
// the person-like variants in name order, each with the identifier to select it by.
struct EspeakStartUp {
    int rate = 0;
    QList<QPair<QString, QByteArray>> voices;
};

// espeak-ng is initialised once per process and kept: it has global state. Its start reads
// its data and looks through hundreds of voice files.
EspeakStartUp startEspeak()
{
    EspeakStartUp result;
    const int r = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
    if (r <= 0)
        return result;
    result.rate = r;
    espeak_SetSynthCallback(collectSamples);
    espeak_VOICE spec{};
    spec.languages = "variant";
    const espeak_VOICE **variants = espeak_ListVoices(&spec);
    for (int i = 0; variants && variants[i]; ++i) {
        const QString name = QString::fromUtf8(variants[i]->name);
        QString file = QString::fromUtf8(variants[i]->identifier);
        file = file.mid(file.lastIndexOf(QLatin1Char('/')) + 1);
        if (!personLike(name) || file.isEmpty() || file.contains(QLatin1Char(' ')))
            continue;
        if (std::any_of(result.voices.cbegin(), result.voices.cend(),
                        [&](const auto &v) { return v.first == name; }))
            continue;
        result.voices.append({name, ("en-us+" + file).toUtf8()});
    }
    std::sort(result.voices.begin(), result.voices.end(),
              [](const auto &a, const auto &b) { return a.first.compare(b.first) < 0; });
    return result;
}

std::shared_future<EspeakStartUp> &espeakStart()
{
    static std::shared_future<EspeakStartUp> start;
    return start;
}

// The start's result; started here, on the calling thread, unless startInBackground() did.
const EspeakStartUp &espeakStarted()
{
    auto &start = espeakStart();
    if (!start.valid())
        start = std::async(std::launch::deferred, startEspeak).share();
    return start.get();
}

bool espeakWanted()
{
    return QString::fromLocal8Bit(qgetenv("QV_SPEECH")).trimmed().toLower() != QLatin1String("silent");
}
} // namespace

void SpeechEngine::startInBackground()
{
    auto &start = espeakStart();
    if (!espeakWanted() || start.valid())
        return;
    // espeak-ng's start calls setlocale(LC_CTYPE, …) with the first of these that exists, and
    // setlocale is not thread-safe: a name another thread has just read can be freed under it.
    // Setting the same here first, on the main thread, leaves the worker's call nothing to change.
    if (!std::setlocale(LC_CTYPE, "C.UTF-8") && !std::setlocale(LC_CTYPE, "UTF-8") &&
        !std::setlocale(LC_CTYPE, "en_US.UTF-8"))
        std::setlocale(LC_CTYPE, "");
    start = std::async(std::launch::async, startEspeak).share();
}

EspeakSpeechEngine::EspeakSpeechEngine(QObject *parent)
    : SpeechEngine(parent), m_output(std::make_unique<AudioOutput>())
{
    Q_ASSERT(!QCoreApplication::instance() ||
             QThread::currentThread() == QCoreApplication::instance()->thread());
    m_sampleRate = espeakStarted().rate;
    if (m_sampleRate <= 0) {
        m_sampleRate = 0;
        return;
    }
    listVoices();
    connect(m_output.get(), &AudioOutput::finished, this, &SpeechEngine::finished);
}

EspeakSpeechEngine::~EspeakSpeechEngine()
{
    if (m_output) {
        m_output->disconnect(this);
        m_output->stop();
    }
}

void EspeakSpeechEngine::listVoices()
{
    m_voices.clear();
    for (const auto &v : espeakStarted().voices)
        m_voices.append({v.first, v.second});
    m_defaultVoice.clear();
    for (const Voice &v : m_voices)
        if (v.name == kPreferredDefault)
            m_defaultVoice = v.name;
    if (m_defaultVoice.isEmpty() && !m_voices.isEmpty())
        m_defaultVoice = m_voices.first().name;
}

bool EspeakSpeechEngine::voiceName(int index, QString *name) const
{
    if (index < 0 || index >= m_voices.size())
        return false;
    *name = m_voices.at(index).name;
    return true;
}

QString EspeakSpeechEngine::defaultVoiceName() const
{
    return m_defaultVoice;
}

bool EspeakSpeechEngine::selectVoice(const QString &name)
{
    const QString wanted = name.isEmpty() ? m_defaultVoice : name;
    QByteArray id("en-us");
    for (const Voice &v : m_voices)
        if (v.name == wanted)
            id = v.id;
    if (id == m_currentId)
        return true;
    if (espeak_SetVoiceByName(id.constData()) != EE_OK && espeak_SetVoiceByName("en") != EE_OK)
        return false;
    m_currentId = id;
    return true;
}

QByteArray EspeakSpeechEngine::synthesize(const QString &text, const SpeechSettings &settings)
{
    QByteArray pcm;
    if (!isAvailable() || text.isEmpty())
        return pcm;
    selectVoice(settings.voice);
    espeak_SetParameter(espeakRATE, std::clamp(settings.rate, 80, 450), 0);
    espeak_SetParameter(espeakPITCH, std::clamp(settings.pitch, 0, 100), 0);
    espeak_SetParameter(espeakVOLUME, std::clamp(settings.volume, 0, 200), 0);
    const QByteArray utf8 = text.toUtf8();
    espeak_Synth(utf8.constData(), size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr,
                 &pcm);
    return pcm;
}

void EspeakSpeechEngine::say(const QString &text, const SpeechSettings &settings)
{
    if (text.isEmpty() || !isAvailable()) {
        m_output->stop();
        return;
    }
    record(text);
    const QByteArray pcm = synthesize(text, settings);
    // Cuts off a sentence still being spoken; one that has ended is heard out beside this one (a
    // stop here would close its sink while a late server still plays it).
    m_output->play(pcm, m_sampleRate, 1);
}

void EspeakSpeechEngine::stop()
{
    m_output->stop();
}

bool EspeakSpeechEngine::isBusy() const
{
    return m_output->isPlaying();
}

qint64 EspeakSpeechEngine::lastDurationMs() const
{
    return m_output->lengthUSecs() / 1000;
}

bool EspeakSpeechEngine::isDraining() const
{
    return m_output->isDraining();
}
