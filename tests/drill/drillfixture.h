#pragma once
// A small drill bench: a loaded test, the drill and repeat threads, the main window, the
// silent speech engine's transcript, and steps driven as Start and Submit drive them.
#include "drill/drilltexts.h"
#include "drill/retrymodal.h"
#include "drill/thread1.h"
#include "drill/thread5.h"
#include "mainwindow/mainwindow.h"
#include "platform/movieplayer.h"
#include "platform/sound.h"
#include "platform/speechengine.h"
#include "platform/ticks.h"
#include "shell/module1.h"
#include "shell/resources.h"
#include "speech/recordedword.h"
#include "speech/speechchannel.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTimer>

namespace DrillBench
{

struct TestWord {
    QString word;
    QString alt;
    QString saying;
};

inline void loadWords(const QVector<TestWord> &words)
{
    using namespace Module1;
    for (QStringList *list : {&Word, &AltWord, &FullWord, &Saying, &EntireLine})
        *list = QStringList(1);
    for (const TestWord &w : words) {
        const QString full = w.alt.isEmpty() ? w.word : w.word + QStringLiteral("/") + w.alt;
        Word << w.word;
        AltWord << w.alt;
        FullWord << full;
        Saying << w.saying;
        EntireLine << full + QChar(17) + w.saying;
    }
}

// A short silent WAV file, so that the pauses the drill plays pass quickly in tests.
inline QString writeShortSilence(int ms)
{
    const QString path = TestEnv::home() + QStringLiteral("/short-silence-%1.wav").arg(ms);
    const quint32 rate = 22050, frames = rate * quint32(ms) / 1000, dataBytes = frames * 2;
    QByteArray wav;
    auto put32 = [&wav](quint32 v) {
        for (int i = 0; i < 4; ++i)
            wav.append(char((v >> (8 * i)) & 0xFF));
    };
    auto put16 = [&wav](quint16 v) {
        wav.append(char(v & 0xFF));
        wav.append(char(v >> 8));
    };
    wav.append("RIFF");
    put32(36 + dataBytes);
    wav.append("WAVEfmt ");
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(rate);
    put32(rate * 2); // bytes per second
    put16(2);        // block align
    put16(16);       // bits per sample
    wav.append("data");
    put32(dataBytes);
    wav.append(QByteArray(int(dataBytes), '\0'));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(wav);
    return path;
}

inline void shortenSounds()
{
    const QString shortSound = writeShortSilence(30);
    for (Sound *sound :
         {Resources::silencesnd(), Resources::Cheer1(), Resources::Cheer2(), Resources::Cheer3()})
        if (sound)
            sound->load(shortSound);
}

inline void setUpOnce()
{
    using namespace Module1;
    if (!sc)
        sc = new SpeechChannel();
    MainWindow::shared()->show();
    if (!Threader)
        Threader = new Thread1();
    if (!Threadz)
        Threadz = new Thread5();
    Thread1::setCapsLockQuery([] { return false; });
}

// Fresh pupil records and preferences before each case.
inline void resetPupil()
{
    using namespace Module1;
    for (QStringList *list : {&TIncorrect, &TWord, &TAltWord, &TFullWord, &TSaying, &TEntireLine})
        *list = QStringList(51);
    MasteredWords.clear();
    LTSaying = QStringList(51);
    RetrySpellAtmpt = QStringList(51);
    RetryTestWord = QVector<int>(51);
    LTPercent = 0;
    Talkative = true;
    CaseSensitive = false;
    DRetry = false;
    PreviewWordList = false;
    useVoiceRecording = false;
    TypeCorrection = false;
    NoCancelTest = false;
    waitingForModal = false;
    stater = 0;
    test = false;
    Retry = false;
}

inline SpeechEngine *engine()
{
    return SpeechEngine::instance();
}

// The transcript with the randomly chosen praise and reproach replaced by markers.
inline QStringList spoken()
{
    static const QSet<QString> praise = [] {
        QSet<QString> s;
        for (int i = 0; i < DrillTexts::PraiseCount; ++i)
            s.insert(DrillTexts::praise(i));
        return s;
    }();
    static const QSet<QString> reproach = [] {
        QSet<QString> s;
        for (int i = 0; i < DrillTexts::ReproachCount; ++i)
            s.insert(DrillTexts::reproach(i));
        return s;
    }();
    QStringList out;
    for (const QString &line : engine()->transcript()) {
        if (praise.contains(line))
            out << QStringLiteral("<praise>");
        else if (reproach.contains(line))
            out << QStringLiteral("<reproach>");
        else
            out << line;
    }
    return out;
}

inline bool waitStepEnd(int timeoutMs = 60000)
{
    return TestEnv::waitFor([] { return !Module1::Threader->isRunning(); }, timeoutMs);
}

// What the drill start leaves for the first step, then the first step, without waiting.
inline void beginDrill(int numWords, const QVector<int> &order)
{
    using namespace Module1;
    NumWrds = numWords;
    Unique = QVector<int>(51);
    for (int p = 1; p <= order.size(); ++p)
        Unique[p] = order.at(p - 1);
    Counter = 0;
    Correct = Incorrect = RetriedCorrect = RetryCounter = Percentage = 0;
    PreviewWordsDone = false;
    Retry = false;
    VerdictDue = false;
    Submitted = true;
    blanksubmit = false;
    MainWindow *w = MainWindow::shared();
    for (QLabel *label : {w->CorrectCounter, w->IncorrectCounter, w->CorrectPercent, w->RetriedCounter})
        label->setText(QStringLiteral("0"));
    SpellAtmpt = QStringList(51);
    FirstTry = QStringList(51);
    SecondTry = QStringList(51);
    engine()->clearTranscript();
    Threader->Run();
}

inline bool startDrill(int numWords, const QVector<int> &order)
{
    beginDrill(numWords, order);
    return waitStepEnd();
}

// Types the answer and runs the next step, as Submit does once an answer is awaited.
inline bool submit(const QString &answer)
{
    MainWindow *w = MainWindow::shared();
    w->SpellAttempt->setText(answer);
    w->SpellAttempt->setReadOnly(true);
    Module1::Threader->Run();
    return waitStepEnd();
}

inline bool questionShown()
{
    return RetryModal::exists() && RetryModal::shared()->isVisible();
}

// Answers the next question sheet from the event loop while a step waits for it; records
// the written question.
class AutoAnswer : public QObject
{
public:
    explicit AutoAnswer(bool yes) : m_yes(yes)
    {
        connect(&m_poll, &QTimer::timeout, this, [this] {
            if (!questionShown())
                return;
            RetryModal *q = RetryModal::shared();
            questions << q->label1->text();
            if (m_beforeAnswer)
                m_beforeAnswer();
            (m_yes ? q->YesButton : q->NoButton)->click();
        });
        m_poll.start(50);
    }
    void setYes(bool yes) { m_yes = yes; }
    void beforeAnswer(std::function<void()> f) { m_beforeAnswer = std::move(f); }
    QStringList questions;

private:
    QTimer m_poll;
    bool m_yes;
    std::function<void()> m_beforeAnswer;
};

// Runs one piece of drill code on a fiber of its own, as the drill thread would.
class Call : public CoopThread
{
public:
    std::function<void()> body;
    void Event_Run() override { body(); }
};

inline bool onFiber(const std::function<void()> &body)
{
    Call call;
    call.body = body;
    call.Run();
    return TestEnv::waitFor([&call] { return !call.isRunning(); }, 60000);
}

inline const QVector<TestWord> threeWords = {
    {"cat", "", "The cat sat on the mat."},
    {"Ann", "", ""},
    {"colour", "color", "What colour is it?"},
};

inline QString cross(const QString &fullWord)
{
    return QStringLiteral("X") + QString(17, QLatin1Char(' ')) + fullWord;
}
// Gives word a recording in the Audio folder in force.
inline void makeRecording(const QString &word)
{
    const QString path = RecordedWord::recordingPath(word);
    QVERIFY(!path.isEmpty());
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile::remove(path);
    QVERIFY(QFile::copy(writeShortSilence(300), path));
}

// Notes what had last been said each time the main window's player starts.
struct PlayLog {
    QStringList saidBefore;
    QMetaObject::Connection connection;
    PlayLog()
    {
        connection = QObject::connect(MainWindow::shared()->MoviePlayer1, &MoviePlayer::Event_Play,
                                      [this] { saidBefore << spoken().value(spoken().size() - 1); });
    }
    ~PlayLog() { QObject::disconnect(connection); }
};
inline void clickLater(QPushButton *button)
{
    QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
}

// The per-executable and per-case set-up of the drill tests.
inline void benchInitTestCase()
{
    setUpOnce();
    Module1::idlecount = Ticks() + 1000000; // no idle remark into the transcript
    if (auto *silent = dynamic_cast<SilentSpeechEngine *>(engine()))
        silent->setTimeScale(0.05);
    shortenSounds();
    MainWindow::shared()->Timer1->setInterval(30);
}

inline void benchInit()
{
    resetPupil();
    loadWords(threeWords);
    engine()->clearTranscript();
}

// Nothing of a finished drill may fire into the next case.
inline bool benchCleanup()
{
    MainWindow::shared()->Timer2->setMode(0);
    Module1::test = false;
    const bool ended = waitStepEnd();
    if (RetryModal::exists())
        RetryModal::shared()->close();
    return ended;
}

} // namespace DrillBench
