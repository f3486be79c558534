/*
 * Checks SpeechChannel against SilentSpeechEngine, which keeps a transcript and the last settings,
 * so that spoken text, volume, rate and voice can be read back. The cases build an engine first
 * and then a channel on its address, so the engine outlives the channel. They follow a voice name
 * through SetVoice to a status code and an open or closed channel, and a sentence through Say to
 * the engine. Say also writes to the Module1 globals spk and idlecount and reads test and InPlay,
 * which is why these are reset before a case runs.
 */
#include "platform/speechengine.h"
#include "platform/ticks.h"
#include "shell/module1.h"
#include "speech/speechchannel.h"
#include "testenv.h"

#include <QElapsedTimer>

namespace
{
// A speech service that is not there.
class NoSpeechEngine : public SilentSpeechEngine
{
public:
    bool isAvailable() const override { return false; }
    // Swallows the sentence, so whatever Say still changes in this case is the channel's own doing
    // and not the engine's.
    void say(const QString &, const SpeechSettings &) override {}
};

// A service that refuses to describe one of its voices.
class RefusingEngine : public SilentSpeechEngine
{
public:
    // The refused voice is given by its place in the list, counted from 0: with Alex, Alicia,
    // Andrea and 1, it is Alicia.
    RefusingEngine(const QStringList &voices, int refused) : SilentSpeechEngine(voices), m_refused(refused) {}
    bool voiceName(int index, QString *name) const override
    {
        // For the refused index the comparison fails first, so the base class is not asked and
        // name is left as the caller passed it.
        return index != m_refused && SilentSpeechEngine::voiceName(index, name);
    }

private:
    int m_refused;
};

// Reaches the protected fields that the status codes depend on.
class ProbeChannel : public SpeechChannel
{
public:
    using SpeechChannel::SpeechChannel;
    // Nonzero while a voice's channel is open, 0 when there is none.
    int channel() const { return myChannel; }
    // The name kept from SetVoice, which differs from Name(): without a channel this one is empty
    // while Name() falls back to the default voice.
    QString storedName() const { return myName; }
};
} // namespace

class TestSpeechChannel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row, so flags raised
    // by one Say are not seen by the next row.
    void init()
    {
        Module1::spk = false;
        Module1::idlecount = 0;
        Module1::test = false;
        Module1::InPlay = false;
        // Drops the fixed clock that an earlier case may have put in place, since that one would
        // stand still at 500 or 10000.
        Platform::setTicksSource({});
    }

    void voiceList()
    {
        SilentSpeechEngine engine({"Alex", "Alicia", "Andrea"});
        SpeechChannel sc(&engine);
        QVERIFY(sc.SpeechAvailable());
        QCOMPARE(sc.GetVoiceList(), QString("Alex:Alicia:Andrea"));
        QCOMPARE(sc.DefaultVoice(), QString("Alex"));
        QCOMPARE(sc.Name(), QString("Alex"));
    }

    void refusedDescriptionKeepsItsPlace()
    {
        RefusingEngine engine({"Alex", "Alicia", "Andrea"}, 1);
        SpeechChannel sc(&engine);
        // The refused voice leaves an empty entry between two colons instead of being skipped, so
        // the places of the voices behind it do not shift.
        QCOMPARE(sc.GetVoiceList(), QString("Alex::Andrea"));
        QCOMPARE(sc.SetVoice("Alicia"), -50);
        // Andrea, behind the gap, must still be found: the search may not end at the voice without
        // a name.
        QCOMPARE(sc.SetVoice("Andrea"), 0);
    }

    // A status of 0 does not imply an open channel: the empty name succeeds and yet leaves none.
    // That is why status and channelOpen are separate columns.
    void setVoice_data()
    {
        QTest::addColumn<QString>("before"); // voice chosen first ("" none)
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("channelOpen");
        QTest::addColumn<QString>("reportedName");
        QTest::newRow("listed") << ""
                                << "Alicia" << 0 << true << "Alicia";
        QTest::newRow("listed after another") << "Andrea"
                                              << "Alicia" << 0 << true << "Alicia";
        QTest::newRow("unknown") << ""
                                 << "Nobody" << -50 << false << "Alex";
        // A failed choice does not keep the former voice. Alicia is open, Nobody gives -50, and
        // afterwards the channel is 0 and Name() is back at Alex, the first voice listed.
        QTest::newRow("unknown closes the open channel") << "Alicia"
                                                         << "Nobody" << -50 << false << "Alex";
        QTest::newRow("letter case differs") << ""
                                             << "alicia" << -50 << false << "Alex";
        // Choosing the empty name is the way back to the default voice: it closes Alicia's channel
        // and reports success.
        QTest::newRow("empty: default voice") << "Alicia"
                                              << "" << 0 << false << "Alex";
        // Names are compared whole, without trimming, so one blank too many makes the voice
        // unknown.
        QTest::newRow("trailing blank") << ""
                                        << "Alicia " << -50 << false << "Alex";
    }
    void setVoice()
    {
        QFETCH(QString, before);
        QFETCH(QString, name);
        QFETCH(int, status);
        QFETCH(bool, channelOpen);
        QFETCH(QString, reportedName);
        SilentSpeechEngine engine({"Alex", "Alicia", "Andrea"});
        ProbeChannel sc(&engine);
        // Rows with an empty before start on a fresh channel object. Calling SetVoice with the
        // empty name would also return 0, but would no longer test the untouched state.
        if (!before.isEmpty())
            QCOMPARE(sc.SetVoice(before), 0);
        QCOMPARE(sc.SetVoice(name), status);
        QCOMPARE(sc.channel() != 0, channelOpen);
        QCOMPARE(sc.Name(), reportedName);
        // The stored name must go when the channel does; otherwise Name() would go on reporting a
        // voice that is no longer in use.
        QCOMPARE(sc.storedName(), channelOpen ? name : QString());
        int rate = -1;
        // -205 is the answer of calls that need an open channel, so it must agree with channelOpen
        // in every row.
        QCOMPARE(sc.GetRate(rate), channelOpen ? 0 : -205);
        QCOMPARE(sc.SetVolume(), channelOpen ? 0 : -205);
    }

    void noSpeechService()
    {
        NoSpeechEngine engine;
        ProbeChannel sc(&engine);
        QVERIFY(!sc.SpeechAvailable());
        QCOMPARE(sc.SetVoice("Alex"), -23);
        // The missing service is reported ahead of anything about the name: even the empty name,
        // which succeeds when a service is there, gives -23.
        QCOMPARE(sc.SetVoice(""), -23);
        QCOMPARE(sc.GetVoiceList(), QString());
        QCOMPARE(sc.DefaultVoice(), QString());
        QCOMPARE(sc.Name(), QString());
        QCOMPARE(sc.channel(), 0);
        // Say still raises the flag and pushes the owl's deadline.
        Platform::setTicksSource([] { return 500; });
        sc.Say("Hello");
        QVERIFY(Module1::spk);
        // The fixed clock gives 500 and outside a drill 4000 is added, so the deadline is 4500
        // although nothing was spoken.
        QCOMPARE(Module1::idlecount, 4500);
        QCOMPARE(sc.NumSpeaking(), 0);
    }

    void noVoicesListed()
    {
        SilentSpeechEngine engine(QStringList{});
        SpeechChannel sc(&engine);
        QCOMPARE(sc.GetVoiceList(), QString());
        // A service without voices is not a missing service: a name is merely unknown (-50 and not
        // -23), and the empty name still succeeds.
        QCOMPARE(sc.SetVoice("Alex"), -50);
        QCOMPARE(sc.SetVoice(""), 0);
    }

    void sayTransformsText_data()
    {
        QTest::addColumn<QStringList>("voices");
        QTest::addColumn<QString>("voice"); // "" no channel
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("spoken");
        const QStringList voices{"Alex", "Alicia", "Kathy, Jr", "Bad News"};
        QTest::newRow("$name, default voice") << voices << ""
                                              << "Hello, I am $name."
                                              << "Hello, I am Alex.";
        QTest::newRow("$name, chosen voice") << voices << "Alicia"
                                             << "I am $name."
                                             << "I am Alicia.";
        QTest::newRow("$name in any case, twice") << voices << "Alicia"
                                                  << "$NAME and $Name"
                                                  << "Alicia and Alicia";
        // The name is cut at its first blank, so "Bad News" introduces itself as "Bad".
        QTest::newRow("$name: first word only") << voices << "Bad News"
                                                << "I am $name."
                                                << "I am Bad.";
        QTest::newRow("$name: comma dropped") << voices << "Kathy, Jr"
                                              << "I am $name."
                                              << "I am Kathy.";
        // With no voices there is no default name either. The placeholder is then replaced by
        // nothing and is not read out as it stands.
        QTest::newRow("$name with no name") << QStringList{} << ""
                                            << "I am $name."
                                            << "I am .";
        // Only a text that consists of the single letter is replaced, in either case. The rows
        // below keep "yes", "y " and "my" as they are, so neither a search within the text nor
        // trimming would do.
        QTest::newRow("y") << voices << ""
                           << "y"
                           << "why";
        QTest::newRow("Y") << voices << "Alicia"
                           << "Y"
                           << "why";
        QTest::newRow("yes unchanged") << voices << ""
                                       << "yes"
                                       << "yes";
        QTest::newRow("y with blank unchanged") << voices << ""
                                                << "y "
                                                << "y ";
        QTest::newRow("my unchanged") << voices << ""
                                      << "my"
                                      << "my";
        const QString long300 = QString("abcdefghij").repeated(30);
        // The limit of 255 holds only without a channel. Ten letters repeated 30 times make 300;
        // the default voice gets the first 255, a chosen voice gets them all.
        QTest::newRow("300 characters, no channel") << voices << "" << long300 << long300.left(255);
        QTest::newRow("300 characters, channel") << voices << "Alicia" << long300 << long300;
        const QString accents = QString::fromUtf8("é").repeated(300);
        // The limit counts characters and not UTF-8 bytes: é takes two bytes there, so a cut at
        // 255 bytes would leave only 127 whole letters.
        QTest::newRow("300 accented characters, no channel") << voices << "" << accents << accents.left(255);
    }
    void sayTransformsText()
    {
        QFETCH(QStringList, voices);
        QFETCH(QString, voice);
        QFETCH(QString, text);
        QFETCH(QString, spoken);
        SilentSpeechEngine engine(voices);
        SpeechChannel sc(&engine);
        if (!voice.isEmpty())
            QCOMPARE(sc.SetVoice(voice), 0);
        sc.Say(text, true, true);
        QCOMPARE(engine.transcript(), QStringList{spoken});
        // The engine is given the chosen name, or an empty one for the default voice, even where
        // $name was spoken as "Alex".
        QCOMPARE(engine.lastSettings().voice, voice);
        // Emptied so that the next comparison sees the second call alone.
        engine.clearTranscript();
        sc.Say(text, false, true); // the flags change nothing
        QCOMPARE(engine.transcript(), QStringList{spoken});
    }

    void channelVolumeAndDefaults()
    {
        SilentSpeechEngine engine({"Alex", "Alicia"});
        SpeechChannel sc(&engine);
        sc.Say("Default voice.");
        // Without a channel the sentence goes out at full volume; the lower value further down
        // comes with opening a channel, as no volume is set here.
        QCOMPARE(engine.lastSettings().volume, 100);
        QCOMPARE(engine.lastSettings().voice, QString());
        QCOMPARE(sc.SetVoice("Alicia"), 0);
        sc.Say("Chosen voice.");
        QCOMPARE(engine.lastSettings().voice, QString("Alicia"));
        // 32000 * 100 / 65536 is 48.8, so the share is rounded to 49; cutting off the fraction
        // would give 48.
        QCOMPARE(engine.lastSettings().volume, 49); // 32000 / 65536 of full volume
        QCOMPARE(engine.lastSettings().rate, 175);
        QCOMPARE(engine.lastSettings().pitch, 50);
    }

    void rateAndPitch_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("readBack");
        QTest::newRow("normal") << 200 << 200;
        QTest::newRow("zero") << 0 << 0;
        // Together with the next row this fixes the stored form as 16 bits with a sign: -5 comes
        // back as -5 and not as 65531.
        QTest::newRow("negative") << -5 << -5;
        // 0x10000 + 90 is 65626; the upper bits are lost and 90 remains.
        QTest::newRow("low 16 bits only") << 0x10000 + 90 << 90;
    }
    void rateAndPitch()
    {
        QFETCH(int, value);
        QFETCH(int, readBack);
        SilentSpeechEngine engine({"Alex"});
        SpeechChannel sc(&engine);
        // 7 is a marker: the 0 found after the refused call proves that the getter writes to its
        // argument even when it returns -205.
        int got = 7;
        QCOMPARE(sc.SetRate(value), -205);
        QCOMPARE(sc.SetPitch(value), -205);
        QCOMPARE(sc.GetRate(got), -205);
        QCOMPARE(got, 0);
        got = 7;
        QCOMPARE(sc.GetPitch(got), -205);
        QCOMPARE(got, 0);
        // From here on there is a channel, and the same calls that were refused above must
        // succeed.
        QCOMPARE(sc.SetVoice("Alex"), 0);
        QCOMPARE(sc.SetRate(value), 0);
        QCOMPARE(sc.SetPitch(value), 0);
        QCOMPARE(sc.GetRate(got), 0);
        QCOMPARE(got, readBack);
        QCOMPARE(sc.GetPitch(got), 0);
        QCOMPARE(got, readBack);
    }

    void flagAndDeadline_data()
    {
        QTest::addColumn<bool>("drill");
        QTest::addColumn<bool>("hangman");
        QTest::addColumn<int>("previous");
        QTest::addColumn<int>("expected");
        QTest::newRow("idle") << false << false << 0 << 10000 + 4000;
        QTest::newRow("drill") << true << false << 0 << 10000 + 1200;
        QTest::newRow("hangman") << false << true << 0 << 10000 + 1200;
        // The deadline is set and not merely extended: 999999 drops to 11200. Keeping the later of
        // the two values would fail here.
        QTest::newRow("drill, later deadline moves closer") << true << false << 999999 << 10000 + 1200;
        QTest::newRow("idle, later deadline moves closer") << false << false << 999999 << 10000 + 4000;
    }
    void flagAndDeadline()
    {
        QFETCH(bool, drill);
        QFETCH(bool, hangman);
        QFETCH(int, previous);
        QFETCH(int, expected);
        // A clock that stands still makes the sums exact: 10000 + 4000 when idle, 10000 + 1200 in
        // a drill or in hangman.
        Platform::setTicksSource([] { return 10000; });
        Module1::test = drill;
        Module1::InPlay = hangman;
        Module1::idlecount = previous;
        SilentSpeechEngine engine;
        SpeechChannel sc(&engine);
        sc.Say("Hello.");
        QVERIFY(Module1::spk);
        QCOMPARE(Module1::idlecount, expected);
        // An empty sentence does the same.
        Module1::spk = false;
        // Flag and deadline are both put back, so that the second call has to set them again
        // itself.
        Module1::idlecount = previous;
        sc.Say(QString());
        QVERIFY(Module1::spk);
        QCOMPARE(Module1::idlecount, expected);
    }

    void busyFromSayUntilHeard()
    {
        SilentSpeechEngine engine;
        SpeechChannel sc(&engine);
        const QString text = "Please spell the word garden.";
        QElapsedTimer t;
        // Started before Say, so the measured time covers the whole sentence; started afterwards,
        // it could fall short of the duration.
        t.start();
        sc.Say(text);
        QCOMPARE(sc.NumSpeaking(), 1);
        while (sc.NumSpeaking() != 0)
            QTest::qWait(5);
        // 175 is the rate the sentence's length is computed for, as no other rate was set.
        QVERIFY(t.elapsed() >= SilentSpeechEngine::durationMs(text, 175));
        // The flag stays up: only the owl timer lowers it.
        QVERIFY(Module1::spk);
    }

    void emptyTextAndStopSilence()
    {
        SilentSpeechEngine engine({"Alex", "Alicia"});
        SpeechChannel sc(&engine);
        QCOMPARE(sc.SetVoice("Alicia"), 0);
        sc.Say("A long sentence that is being spoken right now.");
        QCOMPARE(sc.NumSpeaking(), 1);
        // An empty text ends the sentence in progress but is not itself recorded, hence the
        // transcript still holds one entry.
        sc.Say(QString());
        QCOMPARE(sc.NumSpeaking(), 0);
        QVERIFY(Module1::spk);
        QCOMPARE(engine.transcript().size(), 1);

        sc.Say("Another sentence to stop.");
        QCOMPARE(sc.NumSpeaking(), 1);
        QCOMPARE(sc.NumSpeakingSystemWide(), 1);
        sc.Stop();
        QCOMPARE(sc.NumSpeaking(), 0);

        // A new sentence cuts off the one being spoken.
        sc.Say("First sentence, rather long, to be cut off.");
        sc.Say("Second.");
        QCOMPARE(sc.NumSpeaking(), 1);
        // NumSpeaking alone could not tell the two sentences apart; the transcript shows that the
        // later one reached the engine.
        QCOMPARE(engine.transcript().last(), QString("Second."));
    }
};

QV_TEST_MAIN(TestSpeechChannel)
#include "tst_speechchannel.moc"
