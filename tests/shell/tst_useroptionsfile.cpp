// The user-options file: written and read back, the remembered pupil, and names that must stay
// inside the Pupils folder.
#include "platform/textfile.h"
#include "settingsfixture.h"
#include "shell/preferencesfile.h"
#include "shell/useroptionsfile.h"
#include "testenv.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace
{
} // namespace

using SettingsFixture::readFile;
using SettingsFixture::writeFile;

// Each test sets the Module1 globals, writes an options file by hand or through SaveUserPrefs, and
// then looks at what FindUserOption makes of it. The class name travels through rec.classLabel:
// saving takes it from there, and a successful find puts it back. FindUserOption returns whether a
// remembered pupil can be used, which is separate from whether the options were applied.
class TestUserOptionsFile : public QObject
{
    Q_OBJECT
    SettingsRecorder rec;
    QString optionsPath() const { return Module1::QVPrefsFolder() + "/Quorvel User Options"; }
    QString pupils() const { return Module1::QVPrefsFolder() + "/Pupils"; }

    // Ends every line, the last one too, with a carriage return, as SaveUserPrefs does: {"",
    // "Bob.qvp"} becomes "\rBob.qvp\r".
    void writeOptions(const QStringList &lines)
    {
        writeFile(optionsPath(), lines.join('\r').toUtf8() + '\r');
    }

private Q_SLOTS:
    // The options are globals and outlive a test, so they are reset before each one. The recorder
    // is replaced before it is installed, which keeps a class label from an earlier test out of
    // the next.
    void init()
    {
        SettingsFixture::reset();
        rec = SettingsRecorder();
        rec.install();
        Module1::RememberUser = true;
    }

    void writesTenLines()
    {
        using namespace Module1;
        // Becomes the first line of the file. The second holds only the last part of PupilFile, so
        // the folder has to be put together again from both when reading.
        rec.classLabel = "Class A";
        PupilFile = pupils() + "/Class A/Ann.qvp";
        Talkative = true;
        bcolor = PreferencesFile::defaultColor();
        Voice = "Linda";
        PreviewWordList = true;
        QVERIFY(SaveUserPrefs());
        QFile f(optionsPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QCOMPARE(bytes.count('\r'), 10);
        QVERIFY(!bytes.contains('\n'));
        // Ten lines in a fixed order that the reader depends on, since no line carries a label.
        // The four True or False lines are IncorrectSound, Talkative, CaseSensitive and
        // HideDesktop. The eleventh, empty piece is what split() finds after the last carriage
        // return.
        const QList<QByteArray> expected = {"Class A",
                                            "Ann.qvp",
                                            "False",
                                            "True",
                                            "False",
                                            "False",
                                            PreferencesFile::colorText(bcolor).toUtf8(),
                                            "Linda",
                                            "NoVoiceRecording",
                                            "UsePreview",
                                            ""};
        QCOMPARE(bytes.split('\r'), expected);
    }

    // Written, cleared and read back, with pupils allowed their own options.
    // Each option on its own at one value and the others at the other, written, flipped and read back.
    void roundTrip_data()
    {
        QTest::addColumn<int>("option");
        QTest::addColumn<bool>("value");
        // Same order as the pointers in roundTrip(), because the row passes only an index; a
        // change in one list must be made in the other.
        const char *names[] = {"IncorrectSound", "Talkative",         "CaseSensitive",
                               "HideDesktop",    "useVoiceRecording", "PreviewWordList"};
        for (int i = 0; i < 6; ++i)
            for (bool value : {true, false})
                QTest::addRow("%s %s", names[i], value ? "on" : "off") << i << value;
    }
    void roundTrip()
    {
        QFETCH(int, option);
        QFETCH(bool, value);
        using namespace Module1;
        bool *options[] = {&IncorrectSound, &Talkative,         &CaseSensitive,
                           &HideDesktop,    &useVoiceRecording, &PreviewWordList};
        // The pupil's file has to be there, or FindUserOption would return false below.
        writeFile(pupils() + "/Class A/Ann.qvp", "pupil");
        rec.classLabel = "Class A";
        PupilFile = pupils() + "/Class A/Ann.qvp";
        // For option 1 with value true, Talkative is on and the other five are off. Two options
        // swapped between writing and reading would then show up, which they would not if all had
        // the same value.
        for (bool *o : options)
            *o = !value;
        *options[option] = value;
        bcolor = QColor::fromHsvF(0.3f, 0.6f, 0.9f);
        Voice = value ? "Linda" : "John";
        QVERIFY(SaveUserPrefs());

        // Every value is now the opposite of what was saved, so none can come out right unless it
        // was read from the file.
        for (bool *o : options)
            *o = !*o;
        bcolor = Qt::black;
        Voice.clear();
        PupilFile.clear();
        rec.classLabel.clear();
        QVERIFY(FindUserOption());
        for (int i = 0; i < 6; ++i)
            QCOMPARE(*options[i], i == option ? value : !value);
        QCOMPARE(Voice, value ? QString("Linda") : QString("John"));
        // Compared with a tolerance, since the colour is rounded on its way through QColor's
        // integer components and text.
        QVERIFY(qAbs(bcolor.hsvHueF() - 0.3f) < 0.01f && qAbs(bcolor.hsvSaturationF() - 0.6f) < 0.01f);
        QVERIFY(qAbs(bcolor.valueF() - 0.9f) < 0.01f);
        QCOMPARE(PupilFile, pupils() + "/Class A/Ann.qvp");
        QCOMPARE(rec.classLabel, QString("Class A"));
    }

    void shortFileWithLineFeeds()
    {
        using namespace Module1;
        writeFile(pupils() + "/Bob.qvp", "pupil");
        // The class line is empty, Bob.qvp lies directly in Pupils, and the file stops after the
        // third line. Line feeds must be accepted though SaveUserPrefs writes carriage returns.
        writeFile(optionsPath(), "\nBob.qvp\nFalse\n");
        // Each of these starts at the opposite of its expected value, which shows that a missing
        // line brings in the default and does not leave the old setting.
        Talkative = CaseSensitive = PreviewWordList = false;
        HideDesktop = useVoiceRecording = true;
        Voice = "John";
        QVERIFY(FindUserOption());
        QCOMPARE(PupilFile, pupils() + "/Bob.qvp");
        QVERIFY(!IncorrectSound && Talkative && CaseSensitive && !HideDesktop);
        QCOMPARE(bcolor, PreferencesFile::defaultColor());
        QCOMPARE(Voice, QString());
        QVERIFY(!useVoiceRecording && PreviewWordList);
        QCOMPARE(rec.classLabel, QString());
    }

    void teacherOptionsStayWhenPupilsMayNotChoose()
    {
        using namespace Module1;
        writeFile(pupils() + "/Bob.qvp", "pupil");
        writeOptions({"", "Bob.qvp", "False", "False", "False", "True", "0.1,0.1,0.1", "Linda",
                      "UseVoiceRecording", "NoPreview"});
        // While this is true the file's options are passed over: it says Talkative off,
        // HideDesktop on and Linda, and none of that may arrive. The remembered pupil is still
        // found.
        DUserPrefs = true;
        Talkative = true;
        Voice = "John";
        QVERIFY(FindUserOption());
        QVERIFY(Talkative && !HideDesktop && !useVoiceRecording);
        QCOMPARE(Voice, QString("John"));
        QCOMPARE(PupilFile, pupils() + "/Bob.qvp");
    }

    void accountModeAppliesOptionsOnly()
    {
        using namespace Module1;
        writeFile(pupils() + "/Bob.qvp", "pupil");
        writeOptions({"", "Bob.qvp", "False", "False", "False", "True", "", "Linda", "UseVoiceRecording",
                      "UsePreview"});
        IndividualAccountMode = true;
        PupilFile = "/somewhere/Quorvel History";
        // False even though Bob.qvp exists: in this mode PupilFile keeps its value and the pupil
        // named in the file is ignored, while the options are still taken.
        QVERIFY(!FindUserOption());
        QCOMPARE(PupilFile, QString("/somewhere/Quorvel History"));
        QVERIFY(HideDesktop && useVoiceRecording);
        QCOMPARE(Voice, QString("Linda"));
    }

    // What the two name lines may hold, and what is found.
    void rememberedPupil_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("remember");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("pupilFile"); // relative to Pupils, empty for none
        QTest::newRow("in a class") << "Class A"
                                    << "Ann.qvp" << true << true << "Class A/Ann.qvp";
        QTest::newRow("in no class") << ""
                                     << "Bob.qvp" << true << true << "Bob.qvp";
        // A false result does not always clear PupilFile: here and in the next row the path is
        // still filled in.
        QTest::newRow("not remembering") << "Class A"
                                         << "Ann.qvp" << false << false << "Class A/Ann.qvp";
        QTest::newRow("file gone") << "Class A"
                                   << "Gone.qvp" << true << false << "Class A/Gone.qvp";
        QTest::newRow("class gone") << "Class Z"
                                    << "Ann.qvp" << true << false << "";
        QTest::newRow("no pupil") << ""
                                  << "" << true << false << "";
        // This path leads to the options file itself, which exists, so a mere test for existence
        // would accept it. The name has to be refused for leaving Pupils.
        QTest::newRow("file climbs out") << ""
                                         << "../Quorvel User Options" << true << false << "";
        QTest::newRow("class climbs out") << ".."
                                          << "Quorvel User Options" << true << false << "";
        // Leads through Class A, which exists, up to the folder above Pupils. Had only the pupil's
        // file been found missing, PupilFile would hold a path, as it does for a file that is
        // gone.
        QTest::newRow("class with slash") << "Class A/../.."
                                          << "Ann.qvp" << true << false << "";
        // Pupils/./Bob.qvp is a real file inside Pupils, yet a dot is not accepted as a class
        // name.
        QTest::newRow("class is dot") << "."
                                      << "Bob.qvp" << true << false << "";
    }
    void rememberedPupil()
    {
        QFETCH(QString, className);
        QFETCH(QString, fileName);
        QFETCH(bool, remember);
        QFETCH(bool, result);
        QFETCH(QString, pupilFile);
        writeFile(pupils() + "/Class A/Ann.qvp", "pupil");
        writeFile(pupils() + "/Bob.qvp", "pupil");
        writeOptions({className, fileName});
        Module1::RememberUser = remember;
        // A value no row expects, so an empty PupilFile afterwards means it was cleared.
        Module1::PupilFile = "previous";
        QCOMPARE(Module1::FindUserOption(), result);
        QCOMPARE(Module1::PupilFile, pupilFile.isEmpty() ? QString() : pupils() + "/" + pupilFile);
        // The label is set on success only, even in the rows where PupilFile gets a path.
        QCOMPARE(rec.classLabel, result ? className : QString());
    }

    void networkModeLooksInNetworkPupils()
    {
        QTemporaryDir net;
        Module1::QVPrefsFolder();
        // The first argument is the target and the second the link to create. QFile::link does not
        // replace an existing file, so a link left by another test would fail here.
        QVERIFY(QFile::link(net.path(), DataFolders::networkLinkPath()));
        Module1::NetworkActive = true;
        Module1::NetworkFolder = net.path();
        writeFile(net.path() + "/Pupils/Class A/Ann.qvp", "pupil");
        writeOptions({"Class A", "Ann.qvp"});
        QVERIFY(Module1::FindUserOption());
        QCOMPARE(Module1::PupilFile, net.path() + "/Pupils/Class A/Ann.qvp");
        // The file itself stays in the local support folder.
        QVERIFY(Module1::SaveUserPrefs());
        // Saving with the network active must not move the options file along with the pupils.
        QVERIFY(QFileInfo(optionsPath()).isFile());
        QVERIFY(!QFileInfo::exists(net.path() + "/Quorvel User Options"));
    }

    // No file, or one far larger than any options file (refused unread): nothing changes.
    void noFileChangesNothing_data()
    {
        QTest::addColumn<bool>("oversized");
        QTest::newRow("no file") << false;
        QTest::newRow("past the size limit") << true;
    }
    void noFileChangesNothing()
    {
        QFETCH(bool, oversized);
        // The result is ignored because there may be no file to remove.
        QFile::remove(optionsPath());
        if (oversized) {
            // A remembered pupil that is there, Talkative off, then a line past the limit.
            writeFile(pupils() + "/Class A/Ann.qvp", "pupil");
            QByteArray bytes = "Class A\rAnn.qvp\rTrue\rFalse\r";
            // Brings the file to exactly one byte over the limit: the four lines take 27 bytes, so
            // the filler is MaxDataFileBytes - 26 long.
            bytes += QByteArray(TextFile::MaxDataFileBytes + 1 - bytes.size(), 'x');
            writeFile(optionsPath(), bytes);
        }
        // Lets options from the file apply, so that Talkative would turn off if the oversized file
        // were read.
        Module1::DUserPrefs = false;
        Module1::RememberUser = true;
        Module1::PupilFile = "kept";
        Module1::Talkative = true;
        QVERIFY(!Module1::FindUserOption());
        // Kept, unlike in rememberedPupil(), where a readable file naming no usable pupil clears
        // it.
        QCOMPARE(Module1::PupilFile, QString("kept"));
        QVERIFY(Module1::Talkative);
    }
};

QV_TEST_MAIN(TestUserOptionsFile)
#include "tst_useroptionsfile.moc"
