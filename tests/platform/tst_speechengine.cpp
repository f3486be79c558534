/*
 * Checks the silent speech engine, which keeps time and a transcript in place of sound, and the
 * espeak engine, whose voices and synthesized samples are examined without being played. On the
 * silent engine say() starts a busy time computed from text and rate, which runs out by itself or
 * is cut short by the next say() or by stop(). The shared engine behind SpeechEngine::instance()
 * belongs to the whole process, so the tests that use it reset it before and after. The other
 * tests make engines of their own.
 */
#include "platform/speechengine.h"
#include "testenv.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <algorithm>
#include <cmath>

// busyFor() stands outside the slots section, so Qt Test does not take it for a test.
class TestSpeechEngine : public QObject
{
    Q_OBJECT

    // Says text and watches the engine until it is idle: busy for expectedMs, not a moment less
    // or more, whenever the test gets to look (a busy machine may let it look late, never early).
    // since counts at least the time from the call, sinceReturned at most. Empty when so.
    static QString busyFor(SilentSpeechEngine &engine, const QString &text, const SpeechSettings &settings,
                           qint64 expectedMs)
    {
        // The engine starts its time somewhere inside say(), between the starts of these two
        // clocks. Say it is due after 200 ms: idle with since at 199 is surely too early, and busy
        // with sinceReturned at 200 is surely too late, however long say() itself took.
        QElapsedTimer since, sinceReturned;
        since.start();
        engine.say(text, settings);
        sinceReturned.start();
        if (!engine.isBusy())
            return QStringLiteral("not busy once told to speak");
        qint64 lastBusy = 0;
        const bool idle = TestEnv::waitFor([&] {
            // The time is taken before the engine is asked. The other way round, a delay between
            // the two would record a busy moment later than the one seen.
            const qint64 at = sinceReturned.elapsed();
            if (!engine.isBusy())
                return true;
            // Only a look that found the engine busy counts, so a first look that comes long after
            // the end does not make the speech seem too long.
            lastBusy = at;
            return false;
        });
        // Read after the wait has ended, so it can only be later than the moment the engine went
        // idle, and a value below expectedMs is proof of an early end.
        const qint64 idleAt = since.elapsed();
        if (!idle)
            return QStringLiteral("still busy after %1 ms").arg(idleAt);
        if (idleAt < expectedMs)
            return QStringLiteral("idle after %1 ms, before its %2 ms").arg(idleAt).arg(expectedMs);
        if (lastBusy >= expectedMs)
            return QStringLiteral("busy %1 ms into its %2 ms").arg(lastBusy).arg(expectedMs);
        return {};
    }

private Q_SLOTS:
    void instanceFollowsEnvironment()
    {
        // CTest runs every test with QV_SPEECH=silent.
        qputenv("QV_SPEECH", "silent");
        // The engine is chosen when instance() next has to make one, so the variable must be set
        // before this reset.
        SpeechEngine::setInstance(nullptr);
        QVERIFY(qobject_cast<SilentSpeechEngine *>(SpeechEngine::instance()));
        QCOMPARE(SpeechEngine::instance(), SpeechEngine::instance());
        // create() hands over ownership; the engine lives until the end of this statement, long
        // enough for the cast to be checked.
        QVERIFY(qobject_cast<EspeakSpeechEngine *>(SpeechEngine::create("espeak").get()));
        QVERIFY(qobject_cast<SilentSpeechEngine *>(SpeechEngine::create("silent").get()));
        SpeechEngine::setInstance(nullptr);
    }

    // Code outside the program (the end-to-end agent) finds the engine by name and reads
    // what was said and whether speech goes on; the engine still goes with the application.
    void instanceIsNamedChildOfApplication()
    {
        SpeechEngine::setInstance(nullptr);
        SpeechEngine *engine = SpeechEngine::instance();
        // The search covers direct children only, so the application itself must be the engine's
        // parent.
        QObject *found = qApp->findChild<QObject *>("SpeechEngine", Qt::FindDirectChildrenOnly);
        QCOMPARE(found, engine);
        engine->say("Ready?", SpeechSettings());
        QCOMPARE(found->property("transcript").toStringList(), QStringList{"Ready?"});
        // property() gives an invalid value for a name it does not know, and that reads as false.
        // This check for true is what shows that "busy" exists; the one after stop() alone would
        // not.
        QCOMPARE(found->property("busy").toBool(), true);
        engine->stop();
        QCOMPARE(found->property("busy").toBool(), false);
        SpeechEngine::setInstance(nullptr);
        // No events run between the reset and this search, so the old engine must be gone at once,
        // not deleted later.
        QVERIFY(!qApp->findChild<QObject *>("SpeechEngine", Qt::FindDirectChildrenOnly));
    }

    void silentBusyForComputedDuration_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rate");
        QTest::newRow("short") << "Hi." << 175;
        QTest::newRow("sentence") << "Please spell the word garden." << 175;
        // The same sentence as above at a higher rate; the busy time must follow the computed
        // duration there too.
        QTest::newRow("fast") << "Please spell the word garden." << 400;
    }
    void silentBusyForComputedDuration()
    {
        QFETCH(QString, text);
        QFETCH(int, rate);
        SilentSpeechEngine engine;
        QSignalSpy finished(&engine, &SpeechEngine::finished);
        SpeechSettings settings;
        settings.rate = rate;
        const int expected = SilentSpeechEngine::durationMs(text, rate);
        // Even "Hi." must last 200 ms, which leaves busyFor() time to see the engine busy before
        // it goes idle.
        QVERIFY(expected >= 200);
        const QString wrong = busyFor(engine, text, settings, expected);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        // The engine may be seen idle before the signal has arrived, so the signal is waited for
        // and not just counted.
        QVERIFY(TestEnv::waitFor([&] { return finished.size() == 1; }));
        QCOMPARE(engine.transcript(), QStringList{text});
        QCOMPARE(engine.lastSettings().rate, rate);
    }

    void silentDurationGrowsWithTextAndShrinksWithRate()
    {
        QVERIFY(SilentSpeechEngine::durationMs(QString(100, 'a'), 175) >
                SilentSpeechEngine::durationMs("a", 175));
        QVERIFY(SilentSpeechEngine::durationMs(QString(100, 'a'), 350) <
                SilentSpeechEngine::durationMs(QString(100, 'a'), 175));
    }

    void silentCutOffAndSilence()
    {
        SilentSpeechEngine engine;
        QSignalSpy finished(&engine, &SpeechEngine::finished);
        engine.say("A long sentence that takes a good while to say out loud.", {});
        QVERIFY(engine.isBusy());
        engine.say("Next.", {}); // cuts the first off
        // No events run since say(), so the end of the sentence cut off must be signalled from
        // within the call that cuts it off.
        QCOMPARE(finished.size(), 1);
        QVERIFY(engine.isBusy());
        engine.say(QString(), {}); // silences, is not recorded
        QVERIFY(!engine.isBusy());
        QCOMPARE(finished.size(), 2);
        engine.say("Again.", {});
        engine.stop();
        QVERIFY(!engine.isBusy());
        // What was cut off or stopped stays in the transcript, in the order it was said; only the
        // empty text leaves no entry.
        QCOMPARE(engine.transcript(), (QStringList{"A long sentence that takes a good while to say out loud.",
                                                   "Next.", "Again."}));
        engine.clearTranscript();
        QVERIFY(engine.transcript().isEmpty());
    }

    void silentTimeScale()
    {
        SilentSpeechEngine engine;
        engine.setTimeScale(0.01);
        const QString text(300, 'x');
        const qint64 whole = SilentSpeechEngine::durationMs(text, SpeechSettings().rate);
        // At a scale of 0.01, 2000 ms become 20 ms, so the scaled time is still long enough to be
        // measured.
        QVERIFY(whole >= 2000);
        // The duration is computed with the default rate because the empty settings passed here
        // carry the same one. 2340 ms, for example, would give 23 ms, and the result is never
        // below 1.
        const QString wrong = busyFor(engine, text, {}, std::max<qint64>(1, std::llround(whole * 0.01)));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    void espeakListsPersonVoices()
    {
        EspeakSpeechEngine engine;
        QVERIFY(engine.isAvailable());
        QCOMPARE(engine.sampleRate(), 22050);
        QVERIFY(engine.voiceCount() > 10);
        QStringList names;
        for (int i = 0; i < engine.voiceCount(); ++i) {
            QString name;
            QVERIFY(engine.voiceName(i, &name));
            // Voice names are single capitalized words, with no spaces or underscores left in
            // them.
            QVERIFY2(name.at(0).isUpper() && !name.contains(' ') && !name.contains('_'), qPrintable(name));
            names << name;
        }
        QString none;
        // Valid indexes run from 0 to voiceCount() - 1; the nearest one outside at either end must
        // be refused.
        QVERIFY(!engine.voiceName(engine.voiceCount(), &none));
        QVERIFY(!engine.voiceName(-1, &none));
        // Female and male characters, and the voice the first run falls back to.
        for (const char *expected : {"Alex", "Alicia", "Andrea", "Annie", "Linda", "Steph"})
            QVERIFY2(names.contains(expected), expected);
        QCOMPARE(engine.defaultVoiceName(), QString("Alex"));
        // The silent engine's voices are real ones too.
        for (const QString &v : SilentSpeechEngine::defaultVoices())
            QVERIFY2(names.contains(v), qPrintable(v));
    }

    void espeakSynthesisFollowsSettings()
    {
        EspeakSpeechEngine engine;
        SpeechSettings normal;
        const QByteArray a = engine.synthesize("Please spell the word garden.", normal);
        QVERIFY(a.size() > 22050); // more than half a second of 16-bit samples
        SpeechSettings slow = normal;
        slow.rate = 90;
        const QByteArray b = engine.synthesize("Please spell the word garden.", slow);
        // Both results have the same sample format, so their sizes compare as lengths of time. The
        // slow one must be over half as long again: more than 90000 bytes against 60000, for
        // example.
        QVERIFY2(b.size() > a.size() * 3 / 2, qPrintable(QString("%1 %2").arg(a.size()).arg(b.size())));
        SpeechSettings voice = normal;
        voice.voice = "Alicia";
        const QByteArray c = engine.synthesize("Please spell the word garden.", voice);
        QVERIFY(!c.isEmpty());
        QVERIFY(c != a);
        SpeechSettings quiet = normal;
        quiet.volume = 20;
        const QByteArray q = engine.synthesize("Please spell the word garden.", quiet);
        // The loudest sample by magnitude. It is widened to int first, as 32768, the magnitude of
        // -32768, does not fit in 16 bits.
        auto peak = [](const QByteArray &pcm) {
            const auto *s = reinterpret_cast<const qint16 *>(pcm.constData());
            int p = 0;
            for (qsizetype i = 0; i < pcm.size() / 2; ++i)
                p = std::max(p, std::abs(int(s[i])));
            return p;
        };
        // Text, voice and rate are the same in both, so the lower peak comes from the volume
        // setting.
        QVERIFY(peak(q) < peak(a));
        QVERIFY(engine.synthesize(QString(), normal).isEmpty());
    }
};

QV_TEST_MAIN(TestSpeechEngine)
#include "tst_speechengine.moc"
