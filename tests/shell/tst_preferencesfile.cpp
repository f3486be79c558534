// The preferences file: every line written and read back, and the reader's rules for short,
// damaged and foreign files.
#include "dialogdriver.h"
#include "platform/cipher.h"
#include "platform/speechengine.h"
#include "platform/textfile.h"
#include "settings/passwordmodal.h"
#include "settingsfixture.h"
#include "shell/messagedialog.h"
#include "shell/preferencesfile.h"
#include "shell/teachergate.h"
#include "speech/speechchannel.h"
#include "testenv.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <sodium.h>

class TestPreferencesFile : public QObject
{
    Q_OBJECT
    SettingsRecorder rec;

    // The file in this account's own folder. In network mode a save goes to the network folder
    // instead, so tests of that mode use another path.
    QString prefsPath() const { return Module1::QVPrefsFolder() + "/Quorvel Preferences"; }
    QByteArray fileBytes() const
    {
        QFile f(prefsPath());
        // A missing file and an empty one both give an empty array; tests that care which it is
        // ask QFileInfo.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writeRaw(const QByteArray &bytes)
    {
        QFile f(prefsPath());
        // A failed QVERIFY in a helper leaves only the helper. The test runs on, but is already
        // marked as failed.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Every line, the last included, gets its carriage return, as in a saved file: {"a", ""} gives
    // "a\r\r".
    static QByteArray crLines(const QStringList &lines)
    {
        QByteArray b;
        for (const QString &l : lines)
            b += l.toUtf8() + '\r';
        return b;
    }

    // Line 8 as files of earlier versions hold it: the teacher password sealed with the
    // built-in key text, and a password that no key opens.
    static QString scrambledBadger()
    {
        return "EncryptedB:TWsWEMAauiFvwBhHZMjRL69VpEh70aT28MSiWEkRAOBDGVYMKMDP1JsEI1Rql5Q=";
    }
    static QString scrambledKestrel()
    {
        return "encryptedb:FDp9w7TEhUM3YgjMcl9fT10NFyaEtcdDlFqH3gqdYEOiTAe70bwAZ//cHYFD7xjZ";
    }

    // Runs the teacher gate as a teacher would, typing entry into its prompt. True when it
    // opened; *refusal gets the message shown instead, if any.
    static bool gateOpens(const QString &entry, QString *refusal)
    {
        // Teacher mode starts off, so an earlier call in the same test has no part in the result.
        Module1::TeacherMode = false;
        // Shared between this function and the timer callbacks, because a callback may still be
        // pending when the function has returned.
        struct State {
            // The entry is typed only once, even if the prompt is still visible at the next poll.
            bool answered = false;
            bool done = false;
            QString refusal;
            QDeadlineTimer deadline{60000};
        };
        auto state = std::make_shared<State>();
        // The poll holds itself only weakly (the pending timer holds it), so it is freed once it stops.
        auto poll = std::make_shared<std::function<void()>>();
        std::weak_ptr<std::function<void()>> self = poll;
        *poll = [state, entry, self] {
            if (state->done)
                return;
            // A message box is dealt with before the prompt, so a refusal is read and dismissed
            // even while the prompt is still on the screen. Its text is taken before the click
            // that may close it.
            if (auto *box = DialogDriver::visibleWindow<MessageDialog1>()) {
                state->refusal = box->StaticText1->text();
                box->PushButton1->click();
            } else if (auto *prompt = DialogDriver::visibleWindow<PasswordModal>();
                       prompt && !state->answered) {
                state->answered = true;
                prompt->PasswordField->setText(entry);
                prompt->OKButton->click();
            } else if (state->deadline.hasExpired()) {
                // Fails the test instead of hanging it.
                while (QWidget *modal = QApplication::activeModalWidget())
                    modal->close();
                return;
            }
            // The lock succeeds because the timer callback now running still holds the poll; the
            // next callback then takes over that hold. Looking again every 10 ms also finds
            // dialogs that open only after an earlier one was answered.
            QTimer::singleShot(10, [next = self.lock()] { (*next)(); });
        };
        // Queued before the gate is called, since TeacherGate blocks until its dialogs are
        // answered and only events can reach them meanwhile.
        QTimer::singleShot(0, [poll] { (*poll)(); });
        const bool opened = Module1::TeacherGate();
        // Tells a poll that is still pending to stop, so it does not touch the dialogs of a later
        // call.
        state->done = true;
        *refusal = state->refusal;
        return opened;
    }

private Q_SLOTS:
    // Runs before every test row. The settings go back to their starting state, and a new recorder
    // drops the titles and counts of the row before.
    void init()
    {
        SettingsFixture::reset();
        rec = SettingsRecorder();
        rec.install();
    }

    void writesThirtyCarriageReturnLines()
    {
        using namespace Module1;
        IncorrectSound = true;
        TeacherPassword.set("secret");
        Voice = "Linda";
        bcolor = PreferencesFile::defaultColor();
        QVERIFY(SavePreferences());
        const QByteArray bytes = fileBytes();
        QVERIFY(!bytes.contains('\n'));
        // Each of the thirty lines ends in a carriage return, so the split below gives 31 parts,
        // the last one empty.
        QCOMPARE(bytes.count('\r'), 30);
        QVERIFY(bytes.endsWith('\r'));
        const QList<QByteArray> lines = bytes.split('\r');
        QCOMPARE(lines.at(0), QByteArray());
        QCOMPARE(lines.at(1), QByteArray());
        QCOMPARE(lines.at(2), QByteArray("True"));
        QVERIFY(lines.at(7).startsWith("PasswordHash:$argon2id$"));
        // Searched in lower case, so the password would be found however its letters were written.
        QVERIFY(!bytes.toLower().contains("secret"));
        QCOMPARE(lines.at(19), QByteArray());
        QCOMPARE(lines.at(20), QByteArray("Linda"));
        QCOMPARE(lines.at(23), QByteArray("false"));
        QCOMPARE(lines.at(24), QByteArray("NoAccountMode"));
        QCOMPARE(lines.at(27), QByteArray("AutoUpdate=off"));
        QCOMPARE(lines.at(28), QByteArray("TypeCorrection=false"));
        QCOMPARE(lines.at(29), QByteArray("DonateVisible=True"));
    }

    // Each setting flipped on its own, written, cleared and read back.
    void roundTrip_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<bool>("value");
        // The lines that hold an on/off setting. Twenty-four lines with two values each, less the
        // two skipped below, make 46 rows.
        for (int line :
             {3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 22, 24, 25, 26, 27, 28, 29, 30}) {
            for (bool value : {true, false}) {
                if (line == 28 && !value)
                    continue; // the reader never turns AutoUpdate off
                if (line == 30 && value)
                    continue; // the reader never shows the donation prompt
                QTest::addRow("line %d %s", line, value ? "on" : "off") << line << value;
            }
        }
    }
    void roundTrip()
    {
        QFETCH(int, line);
        QFETCH(bool, value);
        using namespace Module1;
        bool *flags[31] = {};
        flags[3] = &IncorrectSound, flags[4] = &Talkative, flags[5] = &CaseSensitive, flags[6] = &HideDesktop;
        flags[7] = &TeacherMode, flags[9] = &RequirePupilPasswords, flags[10] = &DHistoryClearing;
        flags[11] = &DTestSelecting, flags[12] = &DNumberWords, flags[13] = &DIntegrate,
        flags[14] = &DNewPupil;
        flags[15] = &DPassword, flags[16] = &SpeakLetters, flags[17] = &NoCancelTest, flags[18] = &DRetry;
        flags[19] = &SelClassLaunch, flags[22] = &RememberUser, flags[24] = &DUserPrefs;
        flags[25] = &IndividualAccountMode, flags[26] = &useVoiceRecording, flags[27] = &PreviewWordList;
        flags[28] = &AutoUpdate, flags[29] = &TypeCorrection;
        // Everything else at the opposite value, so a line read into the wrong setting shows.
        for (bool *f : flags)
            if (f)
                *f = !value;
        rec.donateVisible = !value;
        if (line == 30)
            rec.donateVisible = value;
        else
            *flags[line] = value;
        TeacherPassword = TestEnv::teacherPassword("Pa55 wörd");
        Voice = "Linda";
        // Three different parts, so a mix-up of hue, saturation and brightness would show.
        bcolor = QColor::fromHsvF(0.25f, 0.5f, 0.75f);
        QVERIFY(SavePreferences());

        // The written values are noted before the globals are turned round, because the flags are
        // pointers to those same globals.
        QList<bool> expected;
        for (bool *f : flags)
            expected << (f ? *f : false);
        const bool writtenDonate = rec.donateVisible;
        // Every flag now holds the wrong value, so one that the reader skips is caught by the
        // comparison.
        for (bool *f : flags)
            if (f)
                *f = !*f;
        // Say AutoUpdate was written as off: the flip above made it true, the reader would leave
        // it true, and the comparison would fail. Starting from false, a written "on" still has to
        // be read to pass.
        AutoUpdate = false; // only ever turned on by the reader
        TeacherPassword.clear();
        Voice.clear();
        bcolor = Qt::black;
        // For the same reason the prompt starts visible: the reader can only hide it.
        rec.donateVisible = true;

        QVERIFY(ReadPreferences(prefsPath()));
        // The index is the line number, so a failure names the line that was misread.
        for (int i = 0; i < 31; ++i)
            if (flags[i])
                QVERIFY2(*flags[i] == expected[i], qPrintable(QString("line %1").arg(i)));
        QCOMPARE(rec.donateVisible, writtenDonate);
        QVERIFY(TeacherPassword.matches("Pa55 wörd"));
        QCOMPARE(Voice, QString("Linda"));
        // QColor keeps its parts as whole numbers, so they do not come back exactly; a hundredth
        // is close enough to tell the three apart.
        QVERIFY(qAbs(bcolor.hsvHueF() - 0.25f) < 0.01f);
        QVERIFY(qAbs(bcolor.hsvSaturationF() - 0.5f) < 0.01f);
        QVERIFY(qAbs(bcolor.valueF() - 0.75f) < 0.01f);
        QVERIFY(PrefsRead);
        // Reading also sets the pupils' folder and the window title; both are checked, as they do
        // not come from a line of the file.
        QCOMPARE(PupilFolSel, DataFolders::supportFolderPath() + "/Pupils");
        QCOMPARE(rec.titles.last(), QString("Quorvel " QV_VERSION));
    }

    void shortFileReadsDefaults()
    {
        using namespace Module1;
        writeRaw(crLines({"", "", "False", "False", "False", "True", "False"}));
        // Start from the opposite of every default to see each one set.
        RequirePupilPasswords = RememberUser = DUserPrefs = PreviewWordList = TypeCorrection = false;
        DHistoryClearing = DTestSelecting = DNumberWords = DIntegrate = DNewPupil = DPassword = true;
        SpeakLetters = NoCancelTest = DRetry = SelClassLaunch = IndividualAccountMode = useVoiceRecording =
            true;
        AutoUpdate = true;
        Voice = "John";
        QVERIFY(ReadPreferences(prefsPath()));
        QCOMPARE(IncorrectSound, false);
        QCOMPARE(HideDesktop, true);
        QCOMPARE(TeacherMode, false);
        QVERIFY(TeacherPassword.isDefault());
        QVERIFY(RequirePupilPasswords && RememberUser && DUserPrefs && PreviewWordList && TypeCorrection);
        QVERIFY(!DHistoryClearing && !DTestSelecting && !DNumberWords && !DIntegrate && !DNewPupil &&
                !DPassword);
        QVERIFY(!SpeakLetters && !NoCancelTest && !DRetry && !SelClassLaunch);
        QVERIFY(!IndividualAccountMode && !useVoiceRecording);
        QCOMPARE(Voice, QString());
        QCOMPARE(bcolor, PreferencesFile::defaultColor());
        QCOMPARE(AutoUpdate, true);
        QCOMPARE(rec.donateHidden, 0);
        QVERIFY(PrefsRead);
    }

    // A file that is not a preferences file (control characters, bytes that are not UTF-8, many
    // lines of fixed words holding other text) is read as an empty one: the defaults, and a
    // password line never taken from it. A line or two out of place are read line by line.
    void damagedFileReadsAsDefaults_data()
    {
        QTest::addColumn<QByteArray>("damage"); // put into line 10 onwards, one line each
        // True where the file should still be read line by line, false where all of it should be
        // given up for the defaults.
        QTest::addColumn<bool>("whole");
        QTest::newRow("one line out of place") << QByteArray("yes") << true;
        QTest::newRow("two lines out of place") << QByteArray("yes\rno") << true;
        // Three wrong lines are the turning point: with two the rest of the file is still used,
        // with three none of it is.
        QTest::newRow("three lines out of place") << QByteArray("yes\rno\rmaybe") << false;
        QTest::newRow("a control character") << QByteArray("Tr\x02ue") << false;
        QTest::newRow("a byte that is not UTF-8") << QByteArray("Tru\xff") << false;
        // The length is given because the text would otherwise end at the NUL and leave a plain,
        // valid "True".
        QTest::newRow("a NUL") << QByteArray("True\0", 5) << false;
    }
    void damagedFileReadsAsDefaults()
    {
        QFETCH(QByteArray, damage);
        QFETCH(bool, whole);
        using namespace Module1;
        QList<QByteArray> lines(30);
        lines[2] = "False"; // sounds off: the default is on
        lines[7] = "Owl42";
        const QList<QByteArray> damaged = damage.split('\r');
        for (int i = 0; i < damaged.size(); ++i)
            lines[9 + i] = damaged.at(i);
        writeRaw(lines.join('\r') + '\r');
        QVERIFY(ReadPreferences(prefsPath()));
        QCOMPARE(IncorrectSound, !whole);
        // The password was written as "Owl42", so a match also shows that letter case does not
        // matter. Where the file is given up, the default applies instead.
        QCOMPARE(TeacherPassword.matches("owl42"), whole);
        QCOMPARE(TeacherPassword.isDefault(), !whole);
        QCOMPARE(TeacherPassword.readFromOlderForm(), whole); // only then is line 8 rewritten
    }

    // Keyword lines: only the one keyword (any letter case) gives the other value.
    void keywords_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        QTest::newRow("6 TRUE") << 6 << "TRUE" << true;
        QTest::newRow("6 yes") << 6 << "yes" << false;
        QTest::newRow("3 garbage") << 3 << "Flase" << true;
        QTest::newRow("3 false") << 3 << "false" << false;
        QTest::newRow("24 FALSE") << 24 << "FALSE" << false;
        QTest::newRow("25 accountmode") << 25 << "accountmode" << true;
        QTest::newRow("25 damaged") << 25 << "AccountMod" << false;
        QTest::newRow("27 nopreview") << 27 << "nopreview" << false;
        QTest::newRow("29 damaged") << 29 << "TypeCorrection=no" << true;
    }
    void keywords()
    {
        QFETCH(int, line);
        QFETCH(QString, text);
        QFETCH(bool, expected);
        using namespace Module1;
        QStringList lines(30);
        // The other 29 lines are empty and so take their defaults. One odd word is too little to
        // make the whole file count as damaged.
        lines[line - 1] = text;
        writeRaw(crLines(lines));
        QVERIFY(ReadPreferences(prefsPath()));
        bool *flag = line == 6    ? &HideDesktop
                     : line == 3  ? &IncorrectSound
                     : line == 24 ? &DUserPrefs
                     : line == 25 ? &IndividualAccountMode
                     : line == 27 ? &PreviewWordList
                                  : &TypeCorrection;
        QCOMPARE(*flag, expected);
    }

    void lineEndsAndExtraLines_data()
    {
        QTest::addColumn<QByteArray>("lineEnd");
        QTest::addColumn<int>("extra");
        QTest::newRow("LF") << QByteArray("\n") << 0;
        QTest::newRow("CRLF") << QByteArray("\r\n") << 0;
        QTest::newRow("CR with extra lines") << QByteArray("\r") << 5;
    }
    void lineEndsAndExtraLines()
    {
        QFETCH(QByteArray, lineEnd);
        QFETCH(int, extra);
        using namespace Module1;
        Talkative = false;
        HideDesktop = true;
        Voice = "John";
        SelClassLaunch = true;
        TypeCorrection = true;
        QVERIFY(SavePreferences());
        QByteArray bytes = fileBytes();
        bytes.replace("\r", lineEnd);
        for (int i = 0; i < extra; ++i)
            bytes += "DonateVisible=False" + lineEnd;
        writeRaw(bytes);
        // Each value is set to something other than what was saved, so it can only come right by
        // being read.
        Talkative = true;
        HideDesktop = SelClassLaunch = TypeCorrection = false;
        Voice.clear();
        QVERIFY(ReadPreferences(prefsPath()));
        QVERIFY(!Talkative && HideDesktop && SelClassLaunch && TypeCorrection);
        QCOMPARE(Voice, QString("John"));
        QCOMPARE(rec.donateHidden, 0);
    }

    void passwordLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "apple"
                               << "apple";
        QTest::newRow("empty") << ""
                               << "lanterns";
        QTest::newRow("scrambled") << scrambledBadger() << "Badger3";
        QTest::newRow("mark in small letters") << scrambledKestrel() << "Kestrel9";
        // A marked line that cannot be opened, or holds nothing after its mark, gives the built-in
        // default and not the text of the line as a password.
        QTest::newRow("does not decipher") << "EncryptedB:AAAA"
                                           << "lanterns";
        QTest::newRow("mark only") << "EncryptedB:"
                                   << "lanterns";
    }
    void passwordLine()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QStringList lines(30);
        lines[7] = line;
        writeRaw(crLines(lines));
        QVERIFY(Module1::ReadPreferences(prefsPath()));
        QVERIFY(Module1::TeacherPassword.matches(expected));
        QVERIFY(Module1::TeacherPassword.matches(expected.toUpper()));
        // One more letter must fail, so that a comparison of beginnings only would not pass.
        QVERIFY(!Module1::TeacherPassword.matches(expected + "s"));
    }

    // Whatever form line 8 was read in, the save leaves a one-way hash of the password there and
    // nothing that gives it back; the password still opens the teacher gate in any letter case.
    void savedPasswordIsOneWay_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("password");
        QTest::newRow("scrambled by an earlier version") << scrambledBadger() << "Badger3";
        QTest::newRow("scrambled, mark in small letters") << scrambledKestrel() << "Kestrel9";
        QTest::newRow("plain") << "Pa55 wörd"
                               << "Pa55 wörd";
        QTest::newRow("empty: the built-in default") << ""
                                                     << "lanterns";
    }
    void savedPasswordIsOneWay()
    {
        QFETCH(QString, line);
        QFETCH(QString, password);
        QStringList lines(30);
        lines[7] = line;
        lines[20] = "Linda";
        writeRaw(crLines(lines));
        QVERIFY(Module1::ReadPreferences(prefsPath()));
        QVERIFY(Module1::SavePreferences());

        const QByteArray bytes = fileBytes();
        const QList<QByteArray> saved = bytes.split('\r');
        QCOMPARE(saved.size(), 31);
        const QByteArray stored = saved.at(7);
        QVERIFY2(stored.startsWith("PasswordHash:$argon2id$"), stored.constData());
        QVERIFY(!bytes.toLower().contains("encryptedb"));
        QVERIFY(!QString::fromUtf8(bytes).contains(password, Qt::CaseInsensitive));
        QCOMPARE(saved.at(20), QByteArray("Linda"));
        // The hash is libsodium's own, of the password folded to one letter case.
        const QByteArray hash = stored.mid(int(strlen("PasswordHash:")));
        // The hash is made of the case-folded password, which is why any letter case opens the
        // gate. Folding differently here or in the program would make every stored hash useless.
        const QByteArray folded = password.toCaseFolded().toUtf8();
        // Zero means that the password fits the hash; any other result means that it does not.
        QCOMPARE(crypto_pwhash_str_verify(hash.constData(), folded.constData(), size_t(folded.size())), 0);
        const QByteArray other = QByteArray("x") + folded;
        QVERIFY(crypto_pwhash_str_verify(hash.constData(), other.constData(), size_t(other.size())) != 0);

        // Read back: the password opens the gate, in other letter case too; a wrong one does not.
        QVERIFY(Module1::ReadPreferences(prefsPath()));
        QString refusal;
        // In capitals the password still opens the gate, and the empty refusal shows that no
        // message box came up on the way.
        QVERIFY(gateOpens(password.toUpper(), &refusal));
        QCOMPARE(refusal, QString());
        QVERIFY(!gateOpens(password + "x", &refusal));
        QCOMPARE(refusal, QString("Sorry, that's not the correct password."));
        // Saved again unchanged, the line is the same hash: nothing is hashed anew.
        QVERIFY(Module1::SavePreferences());
        // libsodium puts a new random salt into every hash, so equal bytes can only mean that the
        // stored line was carried over.
        QCOMPARE(fileBytes().split('\r').at(7), stored);
    }

    // A password line that cannot be read is written back as it was; until the teacher sets a
    // new password the built-in default opens the gate.
    void unreadablePasswordLineIsKept_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("does not decipher") << "EncryptedB:Z2FyYmFnZQ==";
        // One letter of a good line is changed, so it keeps its mark and its length but can no
        // longer be opened.
        QTest::newRow("damaged seal") << scrambledBadger().replace("TWsW", "TWsX");
        // The start is right, so the line is taken for a hash and not for a plain password, but
        // the rest cannot be used as one.
        QTest::newRow("damaged hash") << "PasswordHash:$argon2id$v=19$m=65536,t=2,p=1$damaged";
    }
    void unreadablePasswordLineIsKept()
    {
        QFETCH(QString, line);
        QStringList lines(30);
        lines[7] = line;
        writeRaw(crLines(lines));
        QVERIFY(Module1::ReadPreferences(prefsPath()));
        QString refusal;
        QVERIFY(gateOpens("LANTERNS", &refusal));
        QVERIFY(Module1::SavePreferences());
        // The line is compared byte for byte: it may still be of use elsewhere, and a save must
        // not replace it with a hash of the default.
        QCOMPARE(fileBytes().split('\r').at(7), line.toUtf8());
    }

    void colourLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("empty") << "" << PreferencesFile::defaultColor();
        // Missing parts count as 0, and with a brightness of 0 any hue is black.
        QTest::newRow("single number is black") << "0.5" << QColor::fromHsvF(0.5f, 0, 0);
        QTest::newRow("not numbers") << "x,y,z" << QColor::fromHsvF(0, 0, 0);
        // Each part is held between 0 and 1: 2 becomes 1, -1 becomes 0 and 7 becomes 1.
        QTest::newRow("out of range") << "2,-1,7" << QColor::fromHsvF(1, 0, 1);
        QTest::newRow("three numbers") << "0.1,0.2,0.3" << QColor::fromHsvF(0.1f, 0.2f, 0.3f);
    }
    void colourLine()
    {
        QFETCH(QString, line);
        QFETCH(QColor, expected);
        QCOMPARE(PreferencesFile::colorFromText(line), expected);
        // QColor::fromHsvF gives an invalid colour for parts out of range, so this shows that they
        // are brought into range first.
        QVERIFY(PreferencesFile::colorFromText(line).isValid());
    }

    void donateLineHidesPrompt()
    {
        QStringList lines(30);
        lines[29] = "donatevisible=false";
        writeRaw(crLines(lines));
        QVERIFY(Module1::ReadPreferences(prefsPath()));
        // The small letters are accepted, and the prompt is hidden once, not repeatedly.
        QCOMPARE(rec.donateHidden, 1);
    }

    void autoUpdateOffKeepsEarlierOn()
    {
        Module1::AutoUpdate = true;
        QStringList lines(30);
        lines[27] = "AutoUpdate=off";
        writeRaw(crLines(lines));
        QVERIFY(Module1::ReadPreferences(prefsPath()));
        QCOMPARE(Module1::AutoUpdate, true);
    }

    void voiceFallsBack_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("voice");
        QTest::addColumn<QString>("expected");
        QTest::newRow("installed") << QStringList{"Alex", "Zed"} << "Zed"
                                   << "Zed";
        // Each fall-back row installs just one voice, which fixes the order in which they are
        // tried: Alex, Linda, David.
        QTest::newRow("first fall-back") << QStringList{"Alex"} << "Victoria"
                                         << "Alex";
        QTest::newRow("second fall-back") << QStringList{"Linda"} << "Victoria"
                                          << "Linda";
        QTest::newRow("third fall-back") << QStringList{"David"} << "Victoria"
                                         << "David";
        // When nothing can be found the chosen name stays, so the setting is not lost and is saved
        // again as it was.
        QTest::newRow("none") << QStringList{} << "Victoria"
                              << "Victoria";
    }
    void voiceFallsBack()
    {
        QFETCH(QStringList, installed);
        QFETCH(QString, voice);
        QFETCH(QString, expected);
        // The recorder's hook answers from this list, so the test does not depend on the voices of
        // the computer it runs on.
        rec.installedVoices = installed;
        Module1::Voice = voice;
        Module1::InitSpeech();
        QCOMPARE(Module1::Voice, expected);
        // The fall-back that worked is stored at the next save.
        QVERIFY(Module1::SavePreferences());
        QCOMPARE(fileBytes().split('\r').at(20), expected.toUtf8());
    }

    // The voices named here exist in both speech engines, and old voice names fall back to one of them.
    void voicesExistHere_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::newRow("silent") << "silent";
        QTest::newRow("espeak") << "espeak";
    }
    void voicesExistHere()
    {
        QFETCH(QString, engine);
        std::unique_ptr<SpeechEngine> speech = SpeechEngine::create(engine);
        if (!speech->isAvailable())
            QSKIP("this speech engine is not available here");
        SpeechChannel channel(speech.get());
        Module1::sc = &channel;
        // Clears the global pointer on every way out, including a failed check or an early return.
        // Being declared after the channel, the guard runs before the channel is destroyed.
        const auto noChannel = qScopeGuard([] { Module1::sc = nullptr; });
        // init() has put the recorder's hooks in place. They are reset to get at the real
        // setVoice, the recorder is installed again, and the real function is put back, so that
        // only the voice goes to the engine and the rest is still recorded.
        SettingsUi::resetHooks();
        const auto realVoice = SettingsUi::hooks().setVoice;
        rec.install();
        SettingsUi::hooks().setVoice = realVoice;

        for (const QString &voice : PreferencesFile::fallbackVoices())
            QVERIFY2(channel.SetVoice(voice) == 0, qPrintable(voice));
        Module1::Voice = PreferencesFile::firstRunVoice();
        Module1::InitSpeech();
        QCOMPARE(Module1::Voice, PreferencesFile::firstRunVoice());
        // An empty name is a valid choice and must not be replaced by a fall-back.
        Module1::Voice.clear();
        Module1::InitSpeech();
        QCOMPARE(Module1::Voice, QString());
        // None of these names is to be found in either engine, so each must end at the first
        // fall-back voice.
        for (const char *old : {"Tom", "Victoria", "Fred"}) {
            Module1::Voice = old;
            Module1::InitSpeech();
            QCOMPARE(Module1::Voice, PreferencesFile::fallbackVoices().first());
        }
    }

    void networkModeWritesIntoNetworkFolder()
    {
        QTemporaryDir net;
        Module1::QVPrefsFolder();
        QVERIFY(QFile::link(net.path(), DataFolders::networkLinkPath()));
        Module1::NetworkActive = true;
        Module1::NetworkFolder = net.path();
        QVERIFY(Module1::SavePreferences());
        QVERIFY(QFileInfo::exists(net.path() + "/Quorvel Preferences"));
        // The save must go to the network folder alone; a second file in the account's own folder
        // could later be read in its place.
        QVERIFY(!QFileInfo::exists(prefsPath()));
        QVERIFY(Module1::ReadPreferences(net.path() + "/Quorvel Preferences"));
        QCOMPARE(rec.titles.last(), QString("Quorvel " QV_VERSION " : Network"));
        QCOMPARE(Module1::PupilFolSel, net.path() + "/Pupils");
    }

    // What killed saves left beside the file goes at the next save: in this account's own
    // folder all of it; in the network folder, where another computer may be saving, only what
    // is older than any save takes. A file a person put there stays.
    void saveRemovesLeftovers_data()
    {
        QTest::addColumn<bool>("network");
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<bool>("removed");
        QTest::newRow("own folder, just left") << false << 0 << true;
        QTest::newRow("network folder, just left") << true << 0 << false;
        // A minute past the limit, so the time the test itself takes cannot change the result.
        QTest::newRow("network folder, left long ago") << true << TextFile::LeftoverSeconds + 60 << true;
    }
    void saveRemovesLeftovers()
    {
        QFETCH(bool, network);
        QFETCH(int, ageSeconds);
        QFETCH(bool, removed);
        QTemporaryDir net;
        if (network) {
            Module1::NetworkActive = true;
            Module1::NetworkFolder = net.path();
        }
        // Asked for only after the network settings are in place, because the path depends on
        // them.
        const QString path = PreferencesFile::savePath();
        const QString folder = QFileInfo(path).absolutePath();
        // The name has the form of a save's temporary file: a leading dot, the file's own name, a
        // mark and six characters. The other file shares the name but not the form, and must stay.
        const QString leftover = folder + "/.Quorvel Preferences.qvsave-Xy34Zw";
        const QString kept = folder + "/Quorvel Preferences copy";
        for (const QString &file : {leftover, kept}) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("\r\rFalse");
            // Written out before the time is set; otherwise closing the file would write the data
            // then and give it a fresh modification time.
            QVERIFY(f.flush());
            // Both files get the same age, so the one that is kept is spared because of its name
            // and not its date.
            f.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime);
        }
        QVERIFY(Module1::SavePreferences());
        QCOMPARE(QFileInfo::exists(leftover), !removed);
        QVERIFY(QFileInfo::exists(kept));
        QVERIFY(QFileInfo::exists(path));
    }

    void failedSaveKeepsOldFile()
    {
        Module1::Talkative = true;
        QVERIFY(Module1::SavePreferences());
        const QByteArray before = fileBytes();
        // A full disk (a tiny file-size limit, which holds for root too) stops the write half-way.
        Module1::Talkative = false;
        {
            // The limit holds only inside this block, so the comparison and the reading after it
            // run without it. 64 bytes is far less than the thirty lines need.
            FileSizeLimit limit(64);
            QVERIFY(!Module1::SavePreferences());
        }
        // The old file is untouched and not cut short, so the new text cannot have been written
        // over it directly.
        QCOMPARE(fileBytes(), before);
        QVERIFY(Module1::ReadPreferences(prefsPath()));
        QCOMPARE(Module1::Talkative, true);
    }

    // Missing, or far larger than any preferences file (refused unread): nothing changes.
    void unreadableFileChangesNothing_data()
    {
        QTest::addColumn<bool>("oversized");
        QTest::newRow("missing") << false;
        QTest::newRow("past the size limit") << true;
    }
    void unreadableFileChangesNothing()
    {
        QFETCH(bool, oversized);
        // The oversized file has a name of its own and does not take the place of the real
        // preferences file.
        const QString path = oversized ? Module1::QVPrefsFolder() + "/Oversized Preferences"
                                       : DataFolders::supportFolderPath() + "/missing";
        if (oversized) {
            // Good lines (Talkative on in line 4), then a 31st line, never looked at, past the limit.
            QByteArray bytes = "Quorvel Preferences\rx\rTrue\rTrue\r";
            // The text above ends four lines and these returns end 26 more, thirty in all; the x's
            // that follow are the 31st line.
            bytes += QByteArray(26, '\r');
            // Fills the file to exactly one byte past the limit, the smallest size that must be
            // refused.
            bytes += QByteArray(TextFile::MaxDataFileBytes + 1 - bytes.size(), 'x');
            QVERIFY(TextFile::writeAll(path, bytes));
        }
        Module1::Talkative = false;
        // Set to false beforehand, so a read that failed but still reported the preferences as
        // read would show.
        Module1::PrefsRead = false;
        QVERIFY(!Module1::ReadPreferences(path));
        QCOMPARE(Module1::Talkative, false);
        QCOMPARE(Module1::PrefsRead, false);
        // Clears away the large file; for the missing one this does nothing.
        QFile::remove(path);
    }
};

QV_TEST_MAIN(TestPreferencesFile)
#include "tst_preferencesfile.moc"
