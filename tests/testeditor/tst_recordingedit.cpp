// The recordings and auto-fill apart from windows: the level meter, Select Inside, the number
// patterns of the details, editing a recording, the recording file's place, and the master
// test's index and look-up.
#include <QDir>
#include <QFileInfo>

#include "platform/soundfile.h"
#include "shell/datafolders.h"
#include "shell/module1.h"
#include "speech/recordedword.h"
#include "testeditor/autofillrules.h"
#include "testeditor/recordingedit.h"
#include "testeditor/wordrecordingfile.h"
#include "testenv.h"

using namespace RecordingEdit;

namespace
{
// Character 17 stands between a word and its saying in every master line built here.
const QString S17 = QString(QChar(17));

// Each sample's value is its own frame index, so after an edit a value tells which original frame
// it came from. At the default rate of 100 a frame lasts 0.01 s, which turns seconds into frames
// by a factor of 100. Values are cast to 16 bits, so keep frames at 32768 or fewer.
SoundData ramp(int frames, int rate = 100)
{
    SoundData d;
    d.sampleRate = rate;
    d.channels = 1;
    for (int i = 0; i < frames; ++i)
        d.samples << qint16(i);
    return d;
}
} // namespace

// Qt Test runs a method ending in _data first and then calls its namesake once for each row, which
// QFETCH reads by column name. Both the column names and their types must agree between the two.
class RecordingEditTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void meter_data()
    {
        QTest::addColumn<QList<int>>("readings");
        QTest::addColumn<QList<int>>("widths");
        // The widths fit an average over five readings, with the reading itself shown when it is
        // higher. 100 shows as 100, then 100 / 5 = 20 holds for four ticks while the 100 is among
        // the last five, and the sixth tick drops it and gives 0.
        QTest::newRow("falls back over five ticks")
            << QList<int>{100, 0, 0, 0, 0, 0} << QList<int>{100, 20, 20, 20, 20, 0};
        QTest::newRow("reading equal to the average") << QList<int>{50, 50} << QList<int>{50, 50};
        QTest::newRow("wider than the frame") << QList<int>{400} << QList<int>{400};
        // The second tick gives (7 + 0) / 5 = 1.4, shown as 1.
        QTest::newRow("fraction dropped") << QList<int>{7, 0} << QList<int>{7, 1};
    }
    void meter()
    {
        QFETCH(QList<int>, readings);
        QFETCH(QList<int>, widths);
        // One meter serves the whole row because a width depends on the readings before it; a new
        // one per row keeps rows independent.
        LevelMeter m;
        QList<int> got;
        for (int r : readings)
            got << m.tick(r);
        QCOMPARE(got, widths);
    }

    void selectInsideMargins_data()
    {
        QTest::addColumn<double>("duration");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("length");
        // The margins are text in hundredths of a second, cut from both ends: "25" is 0.25 s, so
        // the start is 0.25 and the length 2.0 - 0.25 - 0.25 = 1.5.
        QTest::newRow("defaults") << 2.0 << "25"
                                  << "25" << 0.25 << 1.5;
        // An empty field counts as no margin, so the selection starts at 0 and only the right 0.25
        // s goes.
        QTest::newRow("empty left") << 2.0 << ""
                                    << "25" << 0.0 << 1.75;
        // 3.0 - 0.99 - 0.07 = 1.94. The single digit 7 means 0.07 s, not 0.7 s.
        QTest::newRow("largest") << 3.0 << "99"
                                 << "7" << 0.99 << 1.94;
    }
    void selectInsideMargins()
    {
        QFETCH(double, duration);
        QFETCH(QString, left);
        QFETCH(QString, right);
        const Selection s = selectInside(duration, left, right);
        QTEST(s.start, "start");
        QFETCH(double, length);
        // The length comes from subtracting fractions that binary doubles can't hold exactly,
        // hence a tolerance.
        QVERIFY(qAbs(s.length - length) < 1e-9);
    }

    void detailPatterns_data()
    {
        // The texts are already formatted while the rows are built, so the test method merely
        // compares two strings.
        QTest::addColumn<QString>("got");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unflattened") << fileSizeText(20480, false) << "20.0K unflattened";
        // A K is 1024 bytes: 1572864 / 1024 = 1536. Sizes take a thousands separator, times don't.
        QTest::newRow("flattened, thousands") << fileSizeText(1572864, true) << "1,536.0K flattened";
        // 512 / 1024 = 0.5, and no zero is written before the point.
        QTest::newRow("below one K") << fileSizeText(512, true) << ".5K flattened";
        QTest::newRow("rounded") << timeText(2.04) << "2.0 seconds";
        QTest::newRow("half second") << timeText(0.5) << ".5 seconds";
        QTest::newRow("no separator in time") << timeText(1234.56) << "1234.6 seconds";
        // Rounding comes before the leading zero is dropped: 0.96 becomes 1.0, not .10 or 1.
        QTest::newRow("rounds up") << timeText(0.96) << "1.0 seconds";
    }
    void detailPatterns()
    {
        QFETCH(QString, got);
        QFETCH(QString, expected);
        QCOMPARE(got, expected);
    }

    // Crop keeps the selection, Remove deletes it, Undo brings the last state back, and the
    // file follows only on commit.
    void editingARecording()
    {
        const QString path = TestEnv::home() + "/take.wav";
        QVERIFY(SoundFile::writeWav(path, ramp(100)));
        auto sound = EditableSound::open(path);
        QVERIFY(sound);
        QCOMPARE(sound->duration(), 1.0);
        // The arguments are start and length, not start and end: 0.25 s for 0.5 s keeps frames 25
        // to 74, so the first sample is 25.
        QVERIFY(sound->trimTo(0.25, 0.5));
        QCOMPARE(sound->data().frames(), 50);
        QCOMPARE(sound->data().samples.first(), qint16(25));
        // Times now count from the start of the trimmed sound. Frames 10 to 29 go, leaving 30, and
        // position 10 holds what was at 30, whose value is 25 + 30 = 55.
        QVERIFY(sound->removeRange(0.1, 0.2));
        QCOMPARE(sound->data().frames(), 30);
        QCOMPARE(sound->data().samples.at(10), qint16(55));
        QVERIFY(sound->undo());
        QCOMPARE(sound->data().frames(), 50);
        // Undo goes back one step only: the removal is undone, the trim before it can't be.
        QVERIFY(!sound->undo());
        QVERIFY(!sound->trimTo(0.9, 0.0)); // an empty selection changes nothing
        // The start at 5.0 s lies past the end of the 0.5 s that remain, so the edit is refused
        // and the frames stay as they were.
        QVERIFY(!sound->removeRange(5.0, 1.0));
        QCOMPARE(sound->data().frames(), 50);
        SoundData onDisk;
        // Read afresh from disk: still the 100 frames first written, in spite of the edits in
        // memory.
        QVERIFY(SoundFile::read(path, &onDisk));
        QCOMPARE(onDisk.frames(), 100);
        QVERIFY(sound->commit());
        QVERIFY(SoundFile::read(path, &onDisk));
        QCOMPARE(onDisk.samples, sound->data().samples);
        QVERIFY(!EditableSound::open(TestEnv::home() + "/none.wav"));
    }

    // The recording's place: letter folder in upper case, spelling kept; folders made on the way.
    void recordingFilePlace_data()
    {
        QTest::addColumn<QString>("spelling");
        QTest::addColumn<QString>("relative"); // under Audio; empty: none
        QTest::newRow("lower case") << "apple"
                                    << "A/apple.wav";
        QTest::newRow("capital") << "Apple"
                                 << "A/Apple.wav";
        QTest::newRow("digit") << "4th"
                               << "4/4th.wav";
        QTest::newRow("blanks trimmed") << " zebra "
                                        << "Z/zebra.wav";
        QTest::newRow("empty") << ""
                               << "";
        // This row and the two after it hold spellings that could leave the letter folder or make
        // a bad file name; locate answers them with an empty path.
        QTest::newRow("climbs out") << ".."
                                    << "";
        QTest::newRow("slash") << "a/b"
                               << "";
        QTest::newRow("control character") << "a\tb"
                                           << "";
    }
    void recordingFilePlace()
    {
        QFETCH(QString, spelling);
        QFETCH(QString, relative);
        QDir().mkpath(Module1::QVPrefsFolder());
        const QString audio = RecordedWord::audioFolder();
        const QString found = WordRecordingFile::locate(spelling, true);
        // A null and an empty QString compare equal, so QString() matches either kind of refusal.
        QCOMPARE(found, relative.isEmpty() ? QString() : audio + "/" + relative);
        if (!relative.isEmpty()) {
            QVERIFY(QFileInfo(found).absoluteDir().exists()); // the letter folder was made
            QVERIFY(!QFileInfo::exists(found));               // the file was not
        }
    }

    void recordingFileNeedsLetterFolderWithoutCreate()
    {
        QDir().mkpath(Module1::QVPrefsFolder());
        // The order of the three calls matters. The Q folder must not exist yet, so without create
        // there is no path; the second call makes the folder, and the third then succeeds without
        // create. A row above with a word in Q could spoil the first check.
        QVERIFY(WordRecordingFile::locate("quail", false).isEmpty());
        QVERIFY(!WordRecordingFile::locate("quail", true).isEmpty());
        QVERIFY(!WordRecordingFile::locate("quail", false).isEmpty());
    }

    // The master test: sorted with case ignored, indexed by first character, sought within it.
    void masterLookup_data()
    {
        QTest::addColumn<QString>("master");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("alt");
        QTest::addColumn<QString>("saying"); // empty: no match
        // The lines are out of order and mixed in case on purpose, since sortedPieces has to sort
        // them before build can index them by first character.
        const QString base = "zebra" + S17 + "Stripes.\rCat" + S17 + "A cat.\rdog" + S17 + "\rdog" + S17 +
                             "A dog.\rdog" + S17 + "Another dog.\rgrey/gray" + S17 + "Grey.\r";
        QTest::newRow("case ignored") << base << "cat"
                                      << ""
                                      << "A cat.";
        QTest::newRow("empty saying passed over") << base << "dog"
                                                  << ""
                                                  << "A dog.";
        // No match is expected although "Cat" is in the master: the search stays among entries
        // starting like the word, here k, and the alternate doesn't open the range for c.
        QTest::newRow("alternate matches") << base << "kitty"
                                           << "cat"
                                           << "";
        // Here word and alternate both start with c, so the alternate is met within the range
        // searched.
        QTest::newRow("alternate in range") << base << "cot"
                                            << "Cat"
                                            << "A cat.";
        QTest::newRow("word with alternate in master") << base << "grey"
                                                       << "gray"
                                                       << "";
        QTest::newRow("not there") << base << "emu"
                                   << ""
                                   << "";
        // With its only line unfinished the master yields no match, yet build must still succeed,
        // as the test method checks that for every row.
        QTest::newRow("last line without line end never used") << "ant" + S17 + "Ants."
                                                               << "ant"
                                                               << ""
                                                               << "";
        QTest::newRow("LF line ends") << "ant" + S17 + "Ants.\nbee" + S17 + "Bees.\n"
                                      << "bee"
                                      << ""
                                      << "Bees.";
    }
    void masterLookup()
    {
        QFETCH(QString, master);
        QFETCH(QString, word);
        QFETCH(QString, alt);
        QFETCH(QString, saying);
        AutoFill::Master m;
        QVERIFY(AutoFill::build(AutoFill::sortedPieces(master), m));
        // Starts at an index no entry has, so a Found that leaves it unset can't pass for the
        // first entry. It is read only after Found has been confirmed.
        int at = -1;
        const QString full = alt.isEmpty() ? word : word + "/" + alt;
        const AutoFill::Seek seek = AutoFill::find(m, word, alt, full, at);
        QCOMPARE(seek, saying.isEmpty() ? AutoFill::Seek::NotFound : AutoFill::Seek::Found);
        if (!saying.isEmpty())
            QCOMPARE(m.EvSaying.at(at), saying);
    }

    void masterIndexBounds()
    {
        AutoFill::Master m;
        QVERIFY(!AutoFill::build(AutoFill::sortedPieces("ant\r\u0100bc" + S17 + "x\r"), m));
        QVERIFY(AutoFill::build(AutoFill::sortedPieces("ant" + S17 + "Ants.\r"), m));
        int at = 0;
        // A word beginning with U+0100 is reported as OutOfRange, apart from a plain miss; an
        // empty word, which has no first character to look up, is NotFound.
        QCOMPARE(AutoFill::find(m, "\u0100b", "", "\u0100b", at), AutoFill::Seek::OutOfRange);
        QCOMPARE(AutoFill::find(m, "", "", "", at), AutoFill::Seek::NotFound);
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so its moc output
// has to be included below it.
QV_TEST_MAIN(RecordingEditTest)
#include "tst_recordingedit.moc"
