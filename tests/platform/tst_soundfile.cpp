/*
 * Checks how sounds are written to WAV and read back, how gain is applied and limited, and how PCM
 * is converted between rates and channel counts, all without playing anything. The file tests put
 * a file under TestEnv::home() and hand it to SoundFile::read(), which must give back the exact
 * samples or a null sound with an error text. The gain and conversion tests work on samples in
 * memory. The tests share no members, only that folder, where each uses file names of its own.
 */
#include "platform/audiooutput.h"
#include "platform/soundfile.h"
#include "craftedsounds.h"
#include "testenv.h"

#include <QFile>
#include <cmath>

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first to fill its rows. A failed QVERIFY or QCOMPARE returns from the slot at once, so later
// steps can rely on earlier ones.
class TestSoundFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::newRow("mono 22050") << 22050 << 1;
        QTest::newRow("stereo 44100") << 44100 << 2;
    }
    void roundTrip()
    {
        QFETCH(int, rate);
        QFETCH(int, channels);
        SoundData out;
        out.sampleRate = rate;
        out.channels = channels;
        // The loop counts samples, not frames: stereo gets 10000 values, which make 5000 frames of
        // two.
        for (int i = 0; i < 5000 * channels; ++i)
            out.samples.append(qint16(std::lround(30000 * std::sin(i * 0.013))));
        // The sine stays within 30000, so both ends of the 16-bit range are put in by hand. A
        // scaling or clipping step on the way to the file and back would change them.
        out.samples[3] = -32768;
        out.samples[4] = 32767;
        // The space and the accented letter make both the write and the read cope with a path that
        // is not plain ASCII.
        const QString path = TestEnv::home() + "/round trip é.wav";
        QString error;
        QVERIFY2(SoundFile::writeWav(path, out, &error), qPrintable(error));

        QFile raw(path);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        // With the format chunk right after the WAVE mark, bits per sample is the two-byte field
        // at offset 34, so 36 bytes just cover it. Its low byte comes first and is the one
        // compared below.
        const QByteArray header = raw.read(36);
        QVERIFY(header.startsWith("RIFF"));
        QCOMPARE(header.mid(8, 4), QByteArray("WAVE"));
        QCOMPARE(quint8(header.at(34)), quint8(16)); // bits per sample

        SoundData in;
        QVERIFY2(SoundFile::read(path, &in, &error), qPrintable(error));
        QCOMPARE(in.sampleRate, rate);
        QCOMPARE(in.channels, channels);
        QCOMPARE(in.samples, out.samples);
        QCOMPARE(in.frames(), qint64(5000));
        QCOMPARE(in.durationSeconds(), 5000.0 / rate);
    }

    void unreadableFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("create");
        // This row and "empty" have the same content; only the create flag tells a file that is
        // not there from one of zero bytes.
        QTest::newRow("missing") << QByteArray() << false;
        QTest::newRow("not a sound") << QByteArray("hello, this is text and no sound at all") << true;
        QTest::newRow("empty") << QByteArray() << true;
    }
    void unreadableFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, create);
        // The row's name is part of the path, so "missing" cannot find a file that another row has
        // written.
        const QString path = TestEnv::home() + "/bad-" + QTest::currentDataTag() + ".wav";
        if (create) {
            // The file is closed when f goes out of scope at the end of this block, so its bytes
            // are written out before read() opens it.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        SoundData in;
        // The sound is not handed over untouched: a rate is already set, and it must still count
        // as null after the failed read.
        in.sampleRate = 1;
        QString error;
        QVERIFY(!SoundFile::read(path, &in, &error));
        QVERIFY(in.isNull());
        QVERIFY(!error.isEmpty());
    }

    // Headers that claim more than the file holds: no allocation follows the claim, and a file
    // that cannot be read whole counts as no sound at all.
    void lyingHeaders_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Nine hex digits F are 36 one bits, the largest value that FLAC's 36-bit sample count can
        // hold.
        QTest::newRow("FLAC claiming 2^36 - 1 samples") << CraftedSounds::flacClaiming(0xFFFFFFFFFull);
        QTest::newRow("FLAC claiming 2^30 samples") << CraftedSounds::flacClaiming(quint64(1) << 30);
        QTest::newRow("FLAC claiming 1000 samples") << CraftedSounds::flacClaiming(1000);
        QTest::newRow("WAV claiming 2 GB") << CraftedSounds::lyingWav();
        QTest::newRow("AU claiming 2 GB") << CraftedSounds::lyingAu();
        QTest::newRow("AIFF claiming 2 billion frames") << CraftedSounds::lyingAiff();
    }
    void lyingHeaders()
    {
        QFETCH(QByteArray, content);
        const QString path = TestEnv::home() + "/lying.wav";
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(content), content.size());
        // Without the close, bytes still in QFile's buffer could be missing when read() opens the
        // path.
        f.close();
        SoundData in;
        QString error;
        if (SoundFile::read(path, &in, &error)) {
            // Read as far as it goes: never more than the bytes after the header.
            QVERIFY2(in.samples.size() <= 4, qPrintable(QString::number(in.samples.size())));
        } else {
            QVERIFY(in.isNull());
            QVERIFY(!error.isEmpty());
        }
        // The FLAC rows are held to more than the others: up to 4 samples read would pass the
        // check above, but not this one.
        if (content.startsWith("fLaC"))
            QVERIFY2(in.isNull(), "a FLAC stream without its frames is no sound");
    }

    void failedWriteKeepsOldFile()
    {
        const QString path = TestEnv::home() + "/keep.wav";
        SoundData a;
        a.sampleRate = 8000;
        a.channels = 1;
        a.samples = {1, 2, 3};
        QVERIFY(SoundFile::writeWav(path, a));
        SoundData bad; // no format
        bad.samples = {4, 5};
        // The refusal must come before the path is touched. The read below has to give 1, 2, 3
        // again, not 4, 5 and not an emptied file.
        QVERIFY(!SoundFile::writeWav(path, bad));
        SoundData in;
        QVERIFY(SoundFile::read(path, &in));
        QCOMPARE(in.samples, a.samples);
    }

    void gainClips_data()
    {
        QTest::addColumn<double>("gain");
        QTest::addColumn<QVector<qint16>>("in");
        QTest::addColumn<QVector<qint16>>("expected");
        QTest::newRow("unity") << 1.0 << QVector<qint16>{0, 100, -32768, 32767}
                               << QVector<qint16>{0, 100, -32768, 32767};
        QTest::newRow("2.5x within range")
            << 2.5 << QVector<qint16>{0, 100, -100, 1000} << QVector<qint16>{0, 250, -250, 2500};
        // 13107 * 2.5 is 32767.5, just past the top, and -13108 * 2.5 is -32770, just past the
        // bottom. Both must stop at the limit and not wrap round to the other sign.
        QTest::newRow("2.5x clips both ways") << 2.5 << QVector<qint16>{20000, -20000, 13107, -13108}
                                              << QVector<qint16>{32767, -32768, 32767, -32768};
        // Halves round away from zero: 1.5 gives 2, -1.5 gives -2 and 16383.5 gives 16384.
        QTest::newRow("half") << 0.5 << QVector<qint16>{3, -3, 32767, -32768}
                              << QVector<qint16>{2, -2, 16384, -16384};
        QTest::newRow("silence") << 0.0 << QVector<qint16>{123, -32768} << QVector<qint16>{0, 0};
    }
    void gainClips()
    {
        QFETCH(double, gain);
        QFETCH(QVector<qint16>, in);
        QFETCH(QVector<qint16>, expected);
        // withGain() has to leave its input alone, as the same vector is changed in place next;
        // otherwise the gain would count twice.
        QCOMPARE(SoundFile::withGain(in, gain), expected);
        SoundFile::applyGain(in, gain);
        QCOMPARE(in, expected);
    }

    // A raise stops where the loudest sample reaches full scale; lower gains pass unchanged.
    void raisedGain_data()
    {
        QTest::addColumn<double>("gain");
        QTest::addColumn<QVector<qint16>>("in");
        QTest::addColumn<double>("expected");
        // 13000 * 2.5 is 32500, still below 32767, so nothing holds the raise back.
        QTest::newRow("quiet: the whole raise") << 2.5 << QVector<qint16>{0, 1000, -13000} << 2.5;
        // 21299 * 2.5 would be 53247.5, so the gain is cut to 32767 / 21299, about 1.54.
        QTest::newRow("loud: up to full scale") << 2.5 << QVector<qint16>{0, 21299, -100} << 32767.0 / 21299;
        QTest::newRow("loud negative crest") << 2.5 << QVector<qint16>{100, -20000} << 32767.0 / 20000;
        // 32767 / 32768 would be slightly below 1, but a raise must not turn into a lowering, so
        // the result stops at 1.0.
        QTest::newRow("already at full scale") << 2.5 << QVector<qint16>{-32768, 5} << 1.0;
        // A peak of zero sets no limit and must not be divided by.
        QTest::newRow("silence") << 2.5 << QVector<qint16>{0, 0} << 2.5;
        QTest::newRow("lowering is left alone") << 0.5 << QVector<qint16>{32767} << 0.5;
    }
    void raisedGain()
    {
        QFETCH(double, gain);
        QFETCH(QVector<qint16>, in);
        QFETCH(double, expected);
        const double raised = SoundFile::raisedGain(in, gain);
        QCOMPARE(raised, expected);
        // What it gives never clips: the loudest sample ends at full scale at most.
        int peak = 0;
        for (qint16 v : SoundFile::withGain(in, raised))
            peak = std::max(peak, std::abs(int(v)));
        // An input with -32768 keeps gain 1.0 and so a peak of 32768, one above the limit; that is
        // the one case let through.
        QVERIFY(peak <= 32767 || in.contains(-32768));
    }

    void convert_data()
    {
        QTest::addColumn<int>("fromRate");
        QTest::addColumn<int>("fromChannels");
        QTest::addColumn<int>("toRate");
        QTest::addColumn<int>("toChannels");
        QTest::newRow("mono to stereo") << 22050 << 1 << 22050 << 2;
        QTest::newRow("stereo to mono") << 44100 << 2 << 44100 << 1;
        QTest::newRow("22050 mono to 48000 stereo") << 22050 << 1 << 48000 << 2;
        QTest::newRow("48000 to 22050") << 48000 << 1 << 22050 << 1;
    }
    void convert()
    {
        QFETCH(int, fromRate);
        QFETCH(int, fromChannels);
        QFETCH(int, toRate);
        QFETCH(int, toChannels);
        // One second of a constant level keeps its level and its length.
        QVector<qint16> in(fromRate * fromChannels, qint16(1234));
        const QByteArray bytes(reinterpret_cast<const char *>(in.constData()), in.size() * 2);
        const QByteArray out = AudioOutput::convert(bytes, fromRate, fromChannels, toRate, toChannels);
        // Two bytes make a sample and toChannels samples a frame: one second at 48000 stereo is
        // 192000 bytes, or 48000 frames.
        const qsizetype frames = out.size() / 2 / toChannels;
        // One second in must be one second out, so the frame count is the target rate, give or
        // take one for rounding.
        QVERIFY2(qAbs(frames - toRate) <= 1, qPrintable(QString::number(frames)));
        const auto *s = reinterpret_cast<const qint16 *>(out.constData());
        // Mixing two equal channels or interpolating between equal samples gives 1234 again. A sum
        // of the channels (2468), or a fade or padding at either end, would show here.
        for (qsizetype i = 0; i < out.size() / 2; ++i)
            QCOMPARE(s[i], qint16(1234));
    }
};

// The class with Q_OBJECT is declared in this source file, so its moc output is included below,
// after the class.
QV_TEST_MAIN(TestSoundFile)
#include "tst_soundfile.moc"
