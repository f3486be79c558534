// Finding a word's recording by the path rule, locally and in network mode, and playing it at
// the raised gain.
#include "testenv.h"

#include "platform/movieplayer.h"
#include "platform/soundfile.h"
#include "shell/module1.h"
#include "speech/recordedword.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <sndfile.h>

namespace
{

// Puts real WAV files where the program looks for recordings, looks words up through
// Module1::CheckForVoiceRecording and examines what the player then holds. The folder comes from
// the network settings in Module1, so each test starts from init, which switches network mode off
// and deletes the local data folder. pathRule needs no files at all, as it only compares the
// computed paths.
const QVector<short> Fixture = {0, 10000, 20000, -20000, 13107, -13108, 32767, -32768};

// A 16-bit WAV recording of the fixture samples at path, folders made as needed.
void writeRecording(const QString &path)
{
    // QVERIFY leaves the function by a plain return, so this helper must return void. A failure
    // here ends only the helper; the calling test is marked as failed but carries on.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    SF_INFO info{};
    info.samplerate = 22050;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *f = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    QVERIFY(f);
    QVector<short> samples;
    // 200 rounds of 8 samples make 1600, about 73 ms at 22050 a second.
    for (int i = 0; i < 200; ++i)
        samples += Fixture;
    // The count is in frames, which equals the number of samples only because there is one
    // channel.
    QCOMPARE(sf_writef_short(f, samples.data(), samples.size()), sf_count_t(samples.size()));
    // Closing completes the file on disk, and the tests read it straight afterwards.
    sf_close(f);
}

QString localAudio()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Quorvel/Audio";
}

} // namespace

class TestRecordedWord : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void pathRule_data();
    void pathRule();
    void lookupNothingCreated();
    void foundLocallyAtRaisedGain();
    void noRecordingEmptiesThePlayer();
    void notASoundFile();
    void networkFolder();
    void networkModeWithoutFolder();
};

void TestRecordedWord::init()
{
    Module1::NetworkActive = false;
    Module1::NetworkFolder.clear();
    // Removes the whole folder for real, so the tests must run with a data location of their own.
    // lookupNothingCreated depends on its absence.
    QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Quorvel")
        .removeRecursively();
}

void TestRecordedWord::cleanup()
{
    // Leaves no recordings or network settings behind after the last test either.
    init();
}

void TestRecordedWord::pathRule_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("relative"); // under the Audio folder; empty: no recording possible

    // The folder is the word's first character in upper case, while the file name keeps the word
    // as typed. Characters without an upper case, such as an apostrophe or a digit, stand for
    // themselves.
    QTest::newRow("plain") << "because"
                           << "B/because.wav";
    QTest::newRow("case kept in the name") << "Because"
                                           << "B/Because.wav";
    QTest::newRow("apostrophe first") << "'twas"
                                      << "'/'twas.wav";
    QTest::newRow("digit first") << "4th"
                                 << "4/4th.wav";
    QTest::newRow("accented") << QString::fromUtf8("éclair") << QString::fromUtf8("É/éclair.wav");
    QTest::newRow("two words") << "ice cream"
                               << "I/ice cream.wav";
    QTest::newRow("empty") << ""
                           << "";
    // By the plain rule this would become "./..wav", with the Audio folder itself in place of a
    // letter folder.
    QTest::newRow("dot") << "."
                         << "";
    QTest::newRow("dot dot") << ".."
                             << "";
    QTest::newRow("slash") << "and/or"
                           << "";
    // By the plain rule this would become "./../../secret.wav", which lies outside the Audio
    // folder.
    QTest::newRow("climbing out") << "../../secret"
                                  << "";
    QTest::newRow("tab") << "a\tb"
                         << "";
    QTest::newRow("line end") << "cat\r"
                              << "";
    // The character is added separately because a zero inside a literal would end the string
    // there.
    QTest::newRow("nul") << QString("ab") + QChar(0) + "c"
                         << "";
    QTest::newRow("delete") << QString("ab") + QChar(0x7f) << "";
}

void TestRecordedWord::pathRule()
{
    QFETCH(QString, word);
    QFETCH(QString, relative);

    // The two functions must agree: a word is usable exactly when it has a path.
    QCOMPARE(RecordedWord::isUsableWord(word), !relative.isEmpty());
    QCOMPARE(RecordedWord::recordingPath(word),
             relative.isEmpty() ? QString() : localAudio() + "/" + relative);

    // The same words again in network mode: only the part before "Audio" may change. The folder
    // need not exist, since nothing is opened.
    Module1::NetworkActive = true;
    Module1::NetworkFolder = "/srv/share/Quorvel Network";
    QCOMPARE(RecordedWord::recordingPath(word),
             relative.isEmpty() ? QString() : "/srv/share/Quorvel Network/Audio/" + relative);
}

void TestRecordedWord::lookupNothingCreated()
{
    MoviePlayer player;
    // A failed lookup must not create the folders it searched.
    QVERIFY(!Module1::CheckForVoiceRecording("because", &player));
    QVERIFY(!QFileInfo::exists(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                               "/Quorvel"));
}

void TestRecordedWord::foundLocallyAtRaisedGain()
{
    const QString path = localAudio() + "/B/because.wav";
    writeRecording(path);
    MoviePlayer player;
    QVERIFY(Module1::CheckForVoiceRecording("because", &player));
    QVERIFY(player.hasMovie());
    QCOMPARE(player.movie(), path);
    QCOMPARE(player.gain(), 2.5);

    // What plays is the recording 2.5 times louder, clipped at the 16-bit limits.
    SoundData data;
    QVERIFY(SoundFile::read(player.movie(), &data));
    const QVector<qint16> played = SoundFile::withGain(data.samples, player.gain());
    // 10000 becomes 25000, while 20000 would become 50000 and is held at 32767. 13107 and -13108
    // lie just past the edge: they give 32767.5 and -32770, which end up as 32767 and -32768. The
    // two extreme values stay as they are.
    const QVector<qint16> expected = {0, 25000, 32767, -32768, 32767, -32768, 32767, -32768};
    QCOMPARE(played.mid(0, expected.size()), expected);

    // Setting the gain again does not raise it further.
    Module1::SetMovieAudioGain(&player);
    QCOMPARE(player.gain(), 2.5);
    // There is nothing to compare here; the call passes by returning with no player given.
    Module1::SetMovieAudioGain(nullptr);
}

void TestRecordedWord::noRecordingEmptiesThePlayer()
{
    writeRecording(localAudio() + "/B/because.wav");
    writeRecording(localAudio() + "/A/and.wav"); // a word with "/" never finds this one
    MoviePlayer player;
    QVERIFY(Module1::CheckForVoiceRecording("because", &player));
    // The same player is used on purpose: it still holds "because", so an empty player afterwards
    // shows that the failed lookup cleared it. The recording is loaded again below for the same
    // reason.
    QVERIFY(!Module1::CheckForVoiceRecording("before", &player));
    QVERIFY(!player.hasMovie());
    QVERIFY(Module1::CheckForVoiceRecording("because", &player));
    QVERIFY(!Module1::CheckForVoiceRecording("and/or", &player));
    QVERIFY(!player.hasMovie());
    // A folder named like the recording is no recording either.
    QVERIFY(QDir().mkpath(localAudio() + "/F/folder.wav"));
    QVERIFY(!Module1::CheckForVoiceRecording("folder", &player));
    QVERIFY(!player.hasMovie());
}

void TestRecordedWord::notASoundFile()
{
    QVERIFY(QDir().mkpath(localAudio() + "/C"));
    QFile f(localAudio() + "/C/cat.wav");
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The name and place are right, so only a look at the content can turn this file down.
    f.write("this is not a sound");
    f.close();
    MoviePlayer player;
    QVERIFY(!Module1::CheckForVoiceRecording("cat", &player));
    QVERIFY(!player.hasMovie());
}

// In network mode only the network folder's Audio folder counts.
void TestRecordedWord::networkFolder()
{
    QTemporaryDir net;
    writeRecording(net.path() + "/Audio/S/school.wav");
    // Each word is recorded in one place only, so a hit shows which folder was searched.
    writeRecording(localAudio() + "/H/house.wav");
    Module1::NetworkActive = true;
    Module1::NetworkFolder = net.path();

    MoviePlayer player;
    QVERIFY(Module1::CheckForVoiceRecording("school", &player));
    QCOMPARE(player.movie(), net.path() + "/Audio/S/school.wav");
    QCOMPARE(player.gain(), 2.5);
    QVERIFY(!Module1::CheckForVoiceRecording("house", &player));
    QVERIFY(!player.hasMovie());

    Module1::NetworkActive = false;
    // Both files are still there; the changed setting alone reverses the two results, starting
    // with the very next lookup.
    QVERIFY(Module1::CheckForVoiceRecording("house", &player));
    QVERIFY(!Module1::CheckForVoiceRecording("school", &player));
}

void TestRecordedWord::networkModeWithoutFolder()
{
    writeRecording(localAudio() + "/H/house.wav");
    MoviePlayer player;
    // Shows that the recording can be found, so that the miss below can only come from the change
    // of mode.
    QVERIFY(Module1::CheckForVoiceRecording("house", &player));
    Module1::NetworkActive = true;
    // init has emptied NetworkFolder, and the lookup must not fall back on the local recording.
    QVERIFY(!Module1::CheckForVoiceRecording("house", &player));
    QVERIFY(!player.hasMovie());
}

QV_TEST_MAIN(TestRecordedWord)
#include "tst_recordedword.moc"
