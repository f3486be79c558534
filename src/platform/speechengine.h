#pragma once
// Speech synthesis behind one interface. The process has one engine, chosen on first use by
// the environment setting QV_SPEECH: "silent" gives the silent engine (tests), anything else
// libespeak-ng played through the audio output.
//
// Busy means: from the moment say() returns until the last sample has been heard, or until
// the sentence was cut off. A new sentence cuts off the one being spoken; an empty sentence
// only silences. Everything runs on the GUI thread (espeak-ng keeps global state), except
// espeak-ng's start, which may run on a worker thread before the engine is made.
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>

class AudioOutput;

struct SpeechSettings {
    QString voice;    // a listed voice name; empty: the default voice
    int rate = 175;   // words per minute, 80..450
    int pitch = 50;   // 0..100
    int volume = 100; // 0..200, 100 is normal
};

class SpeechEngine : public QObject
{
    Q_OBJECT
    // Read by name from outside the program's code (the end-to-end test's agent).
    Q_PROPERTY(QStringList transcript READ transcript)
    Q_PROPERTY(bool busy READ isBusy)
public:
    ~SpeechEngine() override;

    // The process's engine, made on first use from QV_SPEECH; released with the application
    // object, whose child named "SpeechEngine" it is meanwhile.
    static SpeechEngine *instance();
    // Replaces the process's engine (tests); nullptr makes the next instance() read QV_SPEECH
    // again.
    static void setInstance(std::unique_ptr<SpeechEngine> engine);
    // A new engine of the given kind: "silent", or "espeak" (also for anything else).
    static std::unique_ptr<SpeechEngine> create(const QString &kind);
    // Starts espeak-ng and its voice scan on a worker thread, when QV_SPEECH asks for real
    // speech, so that it runs beside the program's own start; the engine waits for it when it is
    // made. Call once, early, on the main thread, once the application object exists: espeak-ng
    // sets the C library's character type locale as it starts, and that may not race with Qt's.
    static void startInBackground();

    virtual bool isAvailable() const = 0;
    virtual int voiceCount() const = 0;
    // The name of voice index (0-based); false when the engine cannot describe it.
    virtual bool voiceName(int index, QString *name) const = 0;
    virtual QString defaultVoiceName() const = 0;

    virtual void say(const QString &text, const SpeechSettings &settings) = 0;
    virtual void stop() = 0;
    virtual bool isBusy() const = 0;

    // Every non-empty sentence handed to say(), in order, as spoken (most recent last).
    QStringList transcript() const { return m_transcript; }
    void clearTranscript() { m_transcript.clear(); }

Q_SIGNALS:
    void finished(); // a sentence ended or was cut off

protected:
    explicit SpeechEngine(QObject *parent = nullptr);
    void record(const QString &text);

private:
    QStringList m_transcript;
};

// Speaks nothing: a sentence lasts a duration computed from its length and the rate.
class SilentSpeechEngine : public SpeechEngine
{
    Q_OBJECT
public:
    explicit SilentSpeechEngine(const QStringList &voices = defaultVoices(), QObject *parent = nullptr);

    static QStringList defaultVoices();
    // How long text lasts at rate (words per minute), before the time scale.
    static int durationMs(const QString &text, int rate);
    // Multiplies every duration (tests that need speech to pass quickly).
    void setTimeScale(double scale) { m_timeScale = scale; }
    // Keeps the sentence under way, and each one said after it, going until released: a test that
    // acts during a sentence, however long its acting takes on a busy machine.
    void setHeld(bool held);

    bool isAvailable() const override { return true; }
    int voiceCount() const override { return int(m_voices.size()); }
    bool voiceName(int index, QString *name) const override;
    QString defaultVoiceName() const override;
    void say(const QString &text, const SpeechSettings &settings) override;
    void stop() override;
    bool isBusy() const override;

    // The settings of the most recent sentence.
    SpeechSettings lastSettings() const { return m_last; }

private:
    QStringList m_voices;
    SpeechSettings m_last;
    QElapsedTimer m_clock;
    QTimer m_end;
    qint64 m_durationMs = 0;
    bool m_active = false;
    double m_timeScale = 1.0;
    bool m_held = false;
};

// libespeak-ng synthesising into memory, played through an AudioOutput.
class EspeakSpeechEngine : public SpeechEngine
{
    Q_OBJECT
public:
    explicit EspeakSpeechEngine(QObject *parent = nullptr);
    ~EspeakSpeechEngine() override;

    bool isAvailable() const override { return m_sampleRate > 0; }
    int voiceCount() const override { return int(m_voices.size()); }
    bool voiceName(int index, QString *name) const override;
    QString defaultVoiceName() const override;
    void say(const QString &text, const SpeechSettings &settings) override;
    void stop() override;
    bool isBusy() const override;

    // Synthesises text into 16-bit mono samples at sampleRate() without playing them.
    QByteArray synthesize(const QString &text, const SpeechSettings &settings);
    int sampleRate() const { return m_sampleRate; }
    // Duration of the sentence being spoken (or the last one), in milliseconds.
    qint64 lastDurationMs() const;
    // The last sentence has been heard out but its sink is still open (AudioOutput::isDraining).
    bool isDraining() const;

private:
    struct Voice {
        QString name;
        QByteArray id; // for espeak_SetVoiceByName
    };
    void listVoices();
    bool selectVoice(const QString &name);

    QVector<Voice> m_voices;
    QString m_defaultVoice;
    QByteArray m_currentId;
    int m_sampleRate = 0;
    std::unique_ptr<AudioOutput> m_output;
};
