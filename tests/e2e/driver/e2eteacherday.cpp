// A teacher's day, end to end, on the real program (argument 1) under a window manager and a
// sound server of its own, driven through the windows' object names:
//   1. first launch: pupil files in one place; a teacher password and pupil passwords set in
//      Preferences (checked in the preferences file);
//   2. Test > New: five words (one alternate spelling, three sayings typed, two filled in from
//      "Everything"), one word recorded from the microphone while a tone plays, trimmed and
//      saved; Save As "Week 1" in a new unit (the test file checked byte for byte, the
//      recording as a 16-bit WAV that holds the tone);
//   3. Edit Class: a new class with three pupils, passwords for two, words per drill and the
//      test for all three at once; Save (each pupil file checked line by line);
//   4. a pupil logs on with her password and drills the test: the recording is heard on the
//      sink, one word missed and retried;
//   5. the results window: the last drill printed through the print dialog into a PDF (its
//      text read back) and the drill log exported (checked);
//   6. hangman won on the test's words; the score in the pupil file after the next save;
//   7. Create Network into a "server" folder; a second home linked to it sees the class, its
//      pupils and the test, and the pupil logs on there;
//   8. each launch ends cleanly (the last ones through the main window's close box).
// Screenshots and the program's output go to $QV_E2E_OUT.
#include "launchkit.h"
#include "pupilsteps.h"
#include "tonecheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QDate>
#include <QJsonArray>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <cstdio>

using namespace E2E;

namespace
{

// Object name of the main window and first part of the paths to its controls, as in
// MainWindow/Status; typeInto takes the part before the slash as the window that has to be active.
const QString kMain = QStringLiteral("MainWindow");
// Set in firstLaunch and asked for again at the gates of the test editor, the class editor and
// Create Network, so those steps depend on firstLaunch having run on the same home.
const QString kTeacherPassword = QStringLiteral("Heron42");
const QString kUnit = QStringLiteral("Term 1");
const QString kTest = QStringLiteral("Week 1");
const QString kClass = QStringLiteral("Room 7");
// Character 17 is hexadecimal 11, the same byte that expectedTestFile writes between a word and
// its saying. In the pupil file it divides the parts of a troubler entry.
const QChar kSep17(17);
// Shared by both ends of the sound checks: playTone generates this frequency and
// ToneCheck::measure looks for it, so the two cannot drift apart.
constexpr double kToneHz = 880;

// An empty password makes classEditor skip the Set step for that pupil. logOn hands the password
// to the prompt as it stands, so a pupil who is to log on needs one here.
struct Pupil {
    QString name, password; // no password: the one every new pupil gets
};
// The order counts. The first pupil drills and logs on at the second machine, the first two must
// have different passwords because their sealed lines are compared, and the second machine's
// chooser must list the names in exactly this order.
const QVector<Pupil> kPupils{{QStringLiteral("Ada"), QStringLiteral("Maple7")},
                            {QStringLiteral("Ben"), QStringLiteral("Cedar8")},
                            {QStringLiteral("Cleo"), QString()}};

// An empty alt means no alternate spelling, and an empty typedSaying leaves the saying to
// auto-fill. The number of words without a typed saying must agree with the "2" that testEditor
// expects in the auto-fill window.
struct Word {
    QString word, alt, typedSaying, saying; // saying: as the file must hold it
};
// Three sayings typed, two from the shipped "Everything" (copied here by hand).
const QVector<Word> kWords{
    {QStringLiteral("colour"), QStringLiteral("color"), QStringLiteral("colour. What colour is the sky? colour."),
     QStringLiteral("colour. What colour is the sky? colour.")},
    {QStringLiteral("garden"), QString(), QStringLiteral("garden. We grow beans in the garden. garden."),
     QStringLiteral("garden. We grow beans in the garden. garden.")},
    {QStringLiteral("rocket"), QString(), QStringLiteral("rocket. The rocket flew to the moon. rocket."),
     QStringLiteral("rocket. The rocket flew to the moon. rocket.")},
    {QStringLiteral("bag"), QString(), QString(), QStringLiteral("bag. Put your lunch in your bag. bag.")},
    {QStringLiteral("because"), QString(), QString(),
     QStringLiteral("because. I stayed inside because it was raining. because.")},
};
// Has to be one of kWords. The path Audio/B/bag.wav is written out in full in several steps, so
// another word here means changing those too.
const QString kRecorded = QStringLiteral("bag");
// Has to be one of kWords. Besides this constant, the wait for the PDF's text and the troubler
// check in main spell the word out themselves, so they have to change along with it.
const QString kMissed = QStringLiteral("rocket");
const QString kMissedAs = QStringLiteral("roket");

// The launches "1-teacher" and "2-pupil" are both checked against this folder: what the teacher
// sets up in the first is what the pupil uses in the second.
QString dataFolder()
{
    return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Quorvel");
}
QString serverFolder()
{
    return qEnvironmentVariable("QV_E2E_SERVER");
}
// The test does not make this folder. It types serverFolder() into the dialog and expects the
// program to create "Quorvel Network" inside it.
QString networkFolder()
{
    return serverFolder() + QStringLiteral("/Quorvel Network");
}
// The layout is the same under either root: dataFolder() before the network is made,
// networkFolder() once the tests have moved there.
QString testPath(const QString &root)
{
    return root + QStringLiteral("/Tests/") + kUnit + u'/' + kTest + QStringLiteral(".txt");
}
// Gives for example Pupils/Room 7/Ada.qvp below the root.
QString pupilPath(const QString &root, const QString &name)
{
    return root + QStringLiteral("/Pupils/") + kClass + u'/' + name + QStringLiteral(".qvp");
}

// ---- Small steps a person takes ----

void typeInto(AgentClient &a, const QString &field, const QString &text)
{
    // The body waits for the field, then for its window to be active, then types, then reads the
    // text back, so a caller may click a button straight after it returns.
    a.waitVisible(field, 30000);
    // Typed before its window is active, the text reaches the field without the keyboard focus:
    // a file dialog then writes what it selects in its list over it.
    a.waitActive(field.section(u'/', 0, 0));
    a.call({{"cmd", "retype"}, {"path", field}, {"text", text}});
    // The whole text has to match, not just its end: anything left over from before would keep
    // this wait from ending. It also stops a following click from acting on half-typed text.
    a.waitFor(field + QStringLiteral(" to read ") + text, [&] { return a.text(field) == text; });
}

void pressKey(AgentClient &a, const QString &field, const QString &key)
{
    a.call({{"cmd", "key"}, {"path", field}, {"text", key}});
}

// Used both for the teacher gates and for a pupil's log-on, since the same prompt serves both. A
// prompt that stays open fails here, at the step that caused it, instead of in some later wait.
void enterPassword(AgentClient &a, const QString &password)
{
    a.waitVisible(QStringLiteral("PasswordModal"));
    typeInto(a, QStringLiteral("PasswordModal/PasswordField"), password);
    a.click(QStringLiteral("PasswordModal/OKButton"));
    a.waitFor(QStringLiteral("the password prompt to close"),
              [&] { return !a.isVisible(QStringLiteral("PasswordModal")); });
}

// A window that is not visible at the time of the call passes at once, so callers first wait for
// it to appear; otherwise a window that is slow to open would count as closed.
void waitGone(AgentClient &a, const QString &window)
{
    a.waitFor(window + QStringLiteral(" to close"), [&] { return !a.isVisible(window); });
}

// Names the open standard dialog of a Qt class so that its parts can be reached.
QString adopt(AgentClient &a, const QString &cls, const QString &name)
{
    QString title;
    a.waitFor(QStringLiteral("a ") + cls, [&] {
        try {
            // The agent gives the dialog the name passed in, and from then on its parts are
            // reached by path, such as SaveTestDialog/fileNameEdit. The title is returned so that
            // a caller can check that the right dialog came up.
            title = a.call({{"cmd", "adopt"}, {"class", cls}, {"text", name}}).value("title").toString();
            return true;
        } catch (const E2EFailure &) {
            // A failed call means here that no such dialog is open yet. Returning false makes
            // waitFor ask again, so the dialog may appear some time after the click that opens it.
            return false;
        }
    });
    a.waitVisible(name);
    return title;
}

using PupilSteps::selectRow;

// The chooser's two lists, a row picked in each (an empty second: none), then OK.
void pickInChooser(E2ELaunch &app, const QString &first, const QString &second, const QString &shot)
{
    // One window serves three uses: class and pupil for a log-on, class alone for the class
    // editor, unit and test for an assignment. The first list is picked first because it decides
    // what the second one offers.
    AgentClient &a = app.agent;
    a.waitVisible(QStringLiteral("SubGroup"));
    selectRow(a, QStringLiteral("SubGroup/ClassListBox"), first);
    if (!second.isEmpty())
        selectRow(a, QStringLiteral("SubGroup/ClassListBoxTwo"), second);
    if (!shot.isEmpty())
        app.shot(QStringLiteral("SubGroup"), shot);
    // The chooser's closing is not awaited here; callers wait for what the choice leads to, such
    // as the password prompt, the class editor or the new test label.
    a.click(QStringLiteral("SubGroup/OKButton"));
}

// Plays a tone into the sound server's sink (which the default input records back).
void playTone(double seconds)
{
    // Works in two steps: sox writes the tone to a WAV file, then paplay plays that file. The call
    // returns after playback has ended, so recordWord can stop its recording right away and still
    // have the whole tone.
    const QString wav = outputDir() + QStringLiteral("/tone-played.wav");
    QProcess sox;
    sox.start(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                      QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-b"),
                                      QStringLiteral("16"), wav, QStringLiteral("synth"),
                                      QString::number(seconds), QStringLiteral("sine"), QString::number(kToneHz),
                                      QStringLiteral("vol"), QStringLiteral("0.25")});
    // waitForFinished is also false when the program could not be started, so a missing sox is
    // reported here too and the exit code is not consulted.
    check(sox.waitForFinished(30000) && sox.exitCode() == 0, QStringLiteral("sox could not make the tone"));
    QProcess play;
    // The sink is named instead of left to the default. main records the monitor of this same sink
    // during the drill.
    play.start(QStringLiteral("paplay"), {QStringLiteral("--device=test_sink"), wav});
    check(play.waitForFinished(60000) && play.exitCode() == 0,
          QStringLiteral("paplay could not play the tone: ") + QString::fromLocal8Bit(play.readAllStandardError()));
}

// ---- 1. First launch, preferences ----

void firstLaunch(E2ELaunch &app)
{
    // Needs a home that has not been set up, since it begins at the first-run window. It leaves
    // behind the two settings that later steps rely on: the teacher password, and pupil passwords
    // being required, which is why logOn expects a prompt.
    AgentClient &a = app.agent;
    a.waitVisible(QStringLiteral("FirstRunAccount"));
    // The caption is compared before the click so that the choice made is known to be the one for
    // several pupils, whatever the control is called.
    checkEqual(a.text(QStringLiteral("FirstRunAccount/MPupil")),
               QStringLiteral("Keep multiple pupil files in one place"), QStringLiteral("the account choice"));
    a.click(QStringLiteral("FirstRunAccount/MPupil"));
    a.waitFor(QStringLiteral("the pupil-files choice"),
              [&] { return a.get(QStringLiteral("FirstRunAccount/MPupil")).value("checked").toBool(); });
    app.shot(QStringLiteral("FirstRunAccount"), QStringLiteral("01-first-run.png"));
    a.click(QStringLiteral("FirstRunAccount/OKButton"));
    waitGone(a, QStringLiteral("FirstRunAccount"));
    a.waitVisible(kMain);
    a.waitSilence();

    // Preferences, Passwords tab: a teacher password, then pupil passwords required.
    a.trigger(QStringLiteral("PreferencesMenu"));
    a.waitVisible(QStringLiteral("Preferences"));
    a.tab(QStringLiteral("Preferences/TabPanel1"), 2);
    const QString teacherBox = QStringLiteral("Preferences/TeacherModeCheckbox");
    a.waitVisible(teacherBox);
    // The box has to start unticked: the click below is meant to switch the password on and so
    // open the window that asks for a new one.
    check(!a.get(teacherBox).value("checked").toBool(), QStringLiteral("a teacher password at first run"));
    a.click(teacherBox);
    a.waitVisible(QStringLiteral("NewPassword"));
    checkEqual(a.get(QStringLiteral("NewPassword")).value("title").toString(),
               QStringLiteral("Please Enter New Teacher Password"), QStringLiteral("the new-password title"));
    typeInto(a, QStringLiteral("NewPassword/NewPasswordField"), kTeacherPassword);
    typeInto(a, QStringLiteral("NewPassword/NewPasswordAgainField"), kTeacherPassword);
    app.shot(QStringLiteral("NewPassword"), QStringLiteral("01-teacher-password.png"));
    a.click(QStringLiteral("NewPassword/OKButton"));
    waitGone(a, QStringLiteral("NewPassword"));
    check(a.get(teacherBox).value("checked").toBool(), QStringLiteral("teacher password box not ticked"));
    const QString pupilBox = QStringLiteral("Preferences/PupilPasswordsCheckbox");
    a.click(pupilBox);
    a.waitFor(QStringLiteral("pupil passwords ticked"), [&] { return a.get(pupilBox).value("checked").toBool(); });
    app.shot(QStringLiteral("Preferences"), QStringLiteral("01-preferences.png"));
    a.click(QStringLiteral("Preferences/okbutton"));
    waitGone(a, QStringLiteral("Preferences"));

    // On disk: a teacher password is asked, hashed, and pupils need passwords.
    const QString prefs = dataFolder() + QStringLiteral("/Quorvel Preferences");
    a.waitFor(QStringLiteral("the preferences saved"), [&] { return fileLines(prefs).value(8) == u"True"; });
    const QStringList lines = fileLines(prefs);
    checkEqual(lines.value(6), QStringLiteral("False"), QStringLiteral("preferences line 7 (no teacher password)"));
    // Just the fixed start is compared. An encoded Argon2 string goes on with its parameters, salt
    // and hash, which the test does not predict.
    check(lines.value(7).startsWith(QStringLiteral("PasswordHash:$argon2id$")),
          QStringLiteral("preferences line 8, the teacher password, is not hashed: ") + lines.value(7));
    // Searched without regard to case, so a copy stored in capitals or small letters would be
    // found as well.
    check(!QString::fromUtf8(fileBytes(prefs)).contains(kTeacherPassword, Qt::CaseInsensitive),
          QStringLiteral("the teacher password stands in the preferences file"));
    checkEqual(lines.value(24), QStringLiteral("NoAccountMode"), QStringLiteral("preferences line 25"));
    note(QStringLiteral("preferences: teacher password hashed, pupil passwords required"));
}

// ---- 2. The test editor ----

void typeWord(AgentClient &a, const Word &w)
{
    // Fills in the row that is selected, and the list row takes on the word typed in Word1Field.
    // The words of kWords have to differ, since the wait at the end looks for the word anywhere in
    // the list and would pass at once on a duplicate.
    const QString ed = QStringLiteral("TestEditor/");
    typeInto(a, ed + QStringLiteral("Word1Field"), w.word);
    if (!w.alt.isEmpty())
        typeInto(a, ed + QStringLiteral("AltWordField"), w.alt);
    if (!w.typedSaying.isEmpty()) {
        // Keys and clicks reach the program in the order sent: the next click comes after them.
        a.type(ed + QStringLiteral("SayingField"), w.typedSaying);
    }
    a.waitFor(QStringLiteral("the row of ") + w.word,
              [&] { return a.items(ed + QStringLiteral("WordListBox")).contains(w.word); });
}

// Records the tone as the voice for kRecorded through the editor's own controls. The take has its
// own Save button and lands in the Audio folder at once, independently of the test, which has no
// file name at this point.
void recordWord(E2ELaunch &app)
{
    AgentClient &a = app.agent;
    const QString ed = QStringLiteral("TestEditor/");
    selectRow(a, ed + QStringLiteral("WordListBox"), kRecorded);
    a.waitFor(QStringLiteral("the recorded word's fields"),
              [&] { return a.text(ed + QStringLiteral("Word1Field")) == kRecorded; });
    a.waitSilence();
    a.click(ed + QStringLiteral("RecordButton"));
    // One button both starts and stops, and its text tells the state. Waiting for "Stop" makes
    // sure that recording is under way before the tone starts; otherwise its beginning could be
    // lost.
    a.waitFor(QStringLiteral("recording"), [&] { return a.text(ed + QStringLiteral("RecordButton")) == u"Stop"; });
    playTone(1.5);
    app.shot(QStringLiteral("TestEditor"), QStringLiteral("02-recording.png"));
    a.click(ed + QStringLiteral("RecordButton"));
    // Both signs are needed: the button back at "Record" shows that recording has ended, and an
    // enabled Save button that there is a take to keep.
    a.waitFor(QStringLiteral("the take"), [&] {
        return a.text(ed + QStringLiteral("RecordButton")) == u"Record" && a.isEnabled(ed + QStringLiteral("SaveButton"));
    });
    // Trimmed: a quarter second off both ends, cropped, saved.
    a.click(ed + QStringLiteral("TrimEdgesButton"));
    a.click(ed + QStringLiteral("TrimButton"));
    // Read after trimming and before saving, and used just for the note in the output. The length
    // that counts is measured from the saved file in checkRecording.
    const QString before = a.text(ed + QStringLiteral("TimeLabel"));
    app.shot(QStringLiteral("TestEditor"), QStringLiteral("02-take-trimmed.png"));
    a.click(ed + QStringLiteral("SaveButton"));
    const QString file = dataFolder() + QStringLiteral("/Audio/B/bag.wav");
    a.waitFor(QStringLiteral("the recording saved"), [&] { return QFileInfo(file).isFile(); });
    note(QStringLiteral("take saved (%1)").arg(before));
}

// The limits leave room for delays. If both trims cut into the tone, 1.5 s less twice 0.25 s
// leaves 1.0 s, and half of that, 500 ms, is required. If they fall into the silence around the
// tone, more of it remains.
void checkRecording(const QString &file)
{
    const ToneCheck::Report r = ToneCheck::measure(file, kToneHz);
    // Comes before the other checks because the measurements mean nothing when the file could not
    // be read.
    check(r.read, QStringLiteral("cannot read the recording ") + file + QStringLiteral(": ") + r.error);
    note(QStringLiteral("recording: %1 s, %2 Hz, %3 channel(s), %4 bits, RMS %5, tone %6 ms at %7")
             .arg(r.seconds)
             .arg(r.sampleRate)
             .arg(r.channels)
             .arg(r.bitsPerSample)
             .arg(r.rms)
             .arg(r.toneMs)
             .arg(r.toneRms));
    checkEqual(r.bitsPerSample, 16, QStringLiteral("bits per sample of the recording"));
    // 1.5 s of tone, a quarter second trimmed off each end of the take.
    check(r.toneMs >= 500, QStringLiteral("the recording holds %1 ms of the tone").arg(r.toneMs));
    // playTone scales the sine to a peak of 0.25, which is an RMS of about 0.18 (0.25 divided by
    // the square root of 2). The limit is less than a third of that, so some loss on the way
    // through the sound server is allowed.
    check(r.toneRms > 0.05, QStringLiteral("the tone in the recording is too faint: %1").arg(r.toneRms));
}

// Lays out one line per word: the word, a slash and the alternate spelling if there is one, byte
// 0x11, the saying, a carriage return. The first line thus begins colour/color. The last line ends
// in a carriage return too, so splitting the five lines gives six pieces, the last one empty.
QByteArray expectedTestFile()
{
    QByteArray bytes;
    for (const Word &w : kWords) {
        bytes += (w.alt.isEmpty() ? w.word : w.word + u'/' + w.alt).toUtf8();
        bytes += '\x11';
        bytes += w.saying.toUtf8();
        bytes += '\r';
    }
    return bytes;
}

// Needs the teacher password from firstLaunch and leaves the saved test that classEditor then
// assigns. The recording is made between auto-fill and Save As, and both files are checked before
// the editor is closed.
void testEditor(E2ELaunch &app)
{
    AgentClient &a = app.agent;
    const QString ed = QStringLiteral("TestEditor/");
    a.waitSilence();
    a.trigger(QStringLiteral("NewTestMenu"));
    enterPassword(a, kTeacherPassword); // the teacher gate
    a.waitVisible(QStringLiteral("TestEditor"));
    // The editor takes the main window's place, which is why the end of this step waits for the
    // main window to come back.
    check(!a.isVisible(kMain), QStringLiteral("the main window stays up beside the test editor"));
    // A new test already holds one row, "New Word". The last word of kWords is typed into it, so
    // the loop below clicks New Word for the other words and not for that one.
    checkEqual(a.items(ed + QStringLiteral("WordListBox")), QStringList{QStringLiteral("New Word")},
               QStringLiteral("a new test's words"));
    // New Word puts the new word before the selected one: the list is typed from its end.
    for (int i = int(kWords.size()) - 1; i >= 0; --i) {
        // Traced for five words: i = 4 types "because" into the row already there; i = 3 adds a
        // row above it and types "bag"; this goes on up to i = 0, which puts "colour" at the top.
        // The list then has the order of kWords.
        if (i < kWords.size() - 1) {
            a.click(ed + QStringLiteral("NewWordButton"));
            a.waitFor(QStringLiteral("a new word"), [&] {
                // Both conditions matter. The list must have grown, to 5 - 3 = 2 rows at i = 3,
                // and the field must show the new row's text; typing while it still showed the
                // previous word would change that one instead.
                return a.items(ed + QStringLiteral("WordListBox")).size() == kWords.size() - i &&
                       a.text(ed + QStringLiteral("Word1Field")) == u"New Word";
            });
        }
        typeWord(a, kWords.at(i));
    }
    QStringList rows;
    for (const Word &w : kWords)
        rows << w.word;
    checkEqual(a.items(ed + QStringLiteral("WordListBox")), rows, QStringLiteral("the editor's word list"));

    // Auto-fill from "Everything": the two words without sayings.
    a.click(ed + QStringLiteral("AutoFillButton"));
    a.waitVisible(QStringLiteral("AutoFillWindow"));
    // The button's text is taken as the sign that the filling has ended, so the count is read
    // after this wait and not while it may still be rising.
    a.waitFor(QStringLiteral("auto-fill to finish"),
              [&] { return a.text(QStringLiteral("AutoFillWindow/PushButton1")) == u"OK"; });
    checkEqual(a.text(QStringLiteral("AutoFillWindow/StaticText6")), QStringLiteral("2"),
               QStringLiteral("sayings auto-filled"));
    app.shot(QStringLiteral("AutoFillWindow"), QStringLiteral("02-auto-fill.png"));
    a.click(QStringLiteral("AutoFillWindow/PushButton1"));
    waitGone(a, QStringLiteral("AutoFillWindow"));

    recordWord(app);

    // Save As: a new unit folder made in the dialog, then the name.
    a.trigger(QStringLiteral("SaveTestAsMenu"));
    checkEqual(adopt(a, QStringLiteral("QFileDialog"), QStringLiteral("SaveTestDialog")), QStringLiteral("Save As Test"),
               QStringLiteral("the save dialog's title"));
    const QString dlg = QStringLiteral("SaveTestDialog/");
    a.click(dlg + QStringLiteral("newFolderButton"));
    const QString unitPath = dataFolder() + QStringLiteral("/Tests/") + kUnit;
    // Qt's file dialog creates the folder on disk straight away as "New Folder" and then opens its
    // name for editing, so the folder's existence is the first of two things to wait for.
    a.waitFor(QStringLiteral("the new folder's name field"), [&] {
        return QFileInfo(dataFolder() + QStringLiteral("/Tests/New Folder")).isDir();
    });
    // The new folder's name is edited in place in the dialog's list: type only once that
    // editor holds the keyboard.
    a.waitFor(QStringLiteral("the new folder's name editor"), [&] {
        // The dialog's file name field is a line edit as well, so the class alone would not tell
        // them apart. The focused widget must also lie within listView or treeView, the dialog's
        // two ways of showing files.
        const QJsonObject focus = a.call({{"cmd", "focus"}});
        const QJsonArray within = focus.value("within").toArray();
        // The item view's own line edit (a QLineEdit of a subclass of its own).
        return focus.value("class").toString().endsWith(QStringLiteral("LineEdit")) &&
               (within.contains(QStringLiteral("listView")) || within.contains(QStringLiteral("treeView")));
    });
    // No path is given here or in the next call: the text and the key go to whatever holds the
    // keyboard focus. That is why the wait above has to come first.
    a.call({{"cmd", "retype"}, {"text", kUnit}});
    a.call({{"cmd", "focusKey"}, {"text", "Return"}});
    // The folder under its final name shows that Return has ended the editing and the rename has
    // reached the disk; the path typed next depends on it.
    a.waitFor(QStringLiteral("the unit folder"), [&] { return QFileInfo(unitPath).isDir(); });
    // The name typed with the unit folder before it, as the dialog takes it.
    typeInto(a, dlg + QStringLiteral("fileNameEdit"), kUnit + u'/' + kTest);
    app.shot(QStringLiteral("SaveTestDialog"), QStringLiteral("02-save-as.png"));
    pressKey(a, dlg + QStringLiteral("fileNameEdit"), QStringLiteral("Return"));
    const QString file = testPath(dataFolder());
    a.waitFor(QStringLiteral("the test file"), [&] { return QFileInfo(file).isFile(); });
    waitGone(a, QStringLiteral("SaveTestDialog"));
    a.waitFor(QStringLiteral("the editor's title"), [&] {
        return a.get(QStringLiteral("TestEditor")).value("title").toString().startsWith(
            QStringLiteral("Test Editor : Week 1.txt"));
    });
    app.shot(QStringLiteral("TestEditor"), QStringLiteral("02-test-editor.png"));

    // The file, line by line, then byte for byte.
    const QByteArray bytes = fileBytes(file);
    const QList<QByteArray> lines = bytes.split('\r');
    const QList<QByteArray> expected = expectedTestFile().split('\r');
    // Runs to the longer of the two lists. value() gives an empty piece past the end of the
    // shorter one, so a missing or surplus line is reported with its number. The comparison of all
    // bytes after the loop is then the final word.
    for (int i = 0; i < std::max(lines.size(), expected.size()); ++i)
        checkEqual(QString::fromUtf8(lines.value(i)), QString::fromUtf8(expected.value(i)),
                   QStringLiteral("test file line %1").arg(i + 1));
    checkEqual(bytes, expectedTestFile(), QStringLiteral("the test file's bytes"));
    note(QStringLiteral("test file: %1 lines as laid out").arg(kWords.size()));
    checkRecording(dataFolder() + QStringLiteral("/Audio/B/bag.wav"));

    a.close(QStringLiteral("TestEditor"));
    waitGone(a, QStringLiteral("TestEditor"));
    a.waitVisible(kMain);
}

// ---- 3. The class editor ----

void classEditor(E2ELaunch &app)
{
    // Creates the class from within the chooser, then the pupils, then sets passwords one by one
    // and the drill settings for the whole class. The test from testEditor must exist, since it is
    // picked from the chooser. The files are read after OK has closed the editor.
    AgentClient &a = app.agent;
    const QString ce = QStringLiteral("PupilGroupsWindow/");
    a.waitSilence();
    a.trigger(QStringLiteral("PupilGroupsMenu"));
    enterPassword(a, kTeacherPassword);
    a.waitVisible(QStringLiteral("SubGroup/NewClassButton"));
    // The new class is made while the chooser stays open, and is then picked in that same chooser
    // with no second row, which opens the editor on it.
    a.click(QStringLiteral("SubGroup/NewClassButton"));
    a.waitVisible(QStringLiteral("NewClass"));
    typeInto(a, QStringLiteral("NewClass/NameEditField"), kClass);
    a.click(QStringLiteral("NewClass/OKButton"));
    waitGone(a, QStringLiteral("NewClass"));
    pickInChooser(app, kClass, QString(), QString());
    a.waitVisible(QStringLiteral("PupilGroupsWindow"));

    for (const Pupil &p : kPupils) {
        a.click(ce + QStringLiteral("NewPupilButton"));
        a.waitVisible(QStringLiteral("NewPupilNoClass"));
        typeInto(a, QStringLiteral("NewPupilNoClass/NameEditField"), p.name);
        a.click(QStringLiteral("NewPupilNoClass/OKButton"));
        waitGone(a, QStringLiteral("NewPupilNoClass"));
        a.waitFor(p.name + QStringLiteral(" in the class"),
                  [&] { return a.items(ce + QStringLiteral("PupilListBox")).contains(p.name); });
    }
    for (const Pupil &p : kPupils) {
        // Cleo is passed over here and keeps the password she was created with. Her file still has
        // to have a sealed password line, as the checks below make no exception for her.
        if (p.password.isEmpty())
            continue;
        selectRow(a, ce + QStringLiteral("PupilListBox"), p.name);
        typeInto(a, ce + QStringLiteral("PasswordEditField"), p.password);
        // Set is clicked once it is enabled, because a disabled button ignores the click and the
        // password would stay unset.
        a.waitFor(QStringLiteral("Set enabled"), [&] { return a.isEnabled(ce + QStringLiteral("SetButton")); });
        a.click(ce + QStringLiteral("SetButton"));
    }
    // All three at once: words per drill and the test.
    QJsonArray all;
    for (const Pupil &p : kPupils)
        all.append(p.name);
    // With the three rows selected together, the two choices that follow apply to each of them;
    // the checks of the files below confirm it pupil by pupil.
    a.call({{"cmd", "selectRows"}, {"path", ce + QStringLiteral("PupilListBox")}, {"rows", all}});
    a.call({{"cmd", "pick"}, {"path", ce + QStringLiteral("NumberWordsPop")}, {"text", "15"}});
    a.click(ce + QStringLiteral("SelectTestButton"));
    pickInChooser(app, kUnit, kTest, QStringLiteral("03-test-for-the-class.png"));
    a.waitFor(QStringLiteral("the test shown"), [&] { return a.text(ce + QStringLiteral("TestLabel")) == kTest; });
    app.shot(QStringLiteral("PupilGroupsWindow"), QStringLiteral("03-class-editor.png"));
    a.click(ce + QStringLiteral("OKButton"));
    waitGone(a, QStringLiteral("PupilGroupsWindow"));
    a.waitVisible(kMain);

    for (const Pupil &p : kPupils) {
        const QStringList lines = fileLines(pupilPath(dataFolder(), p.name));
        // Takes line numbers counted from 1, as the messages do, so line(60) reads index 59. A
        // line past the end comes back empty and fails its check.
        auto line = [&](int n) { return lines.value(n - 1); };
        check(line(1).startsWith(QStringLiteral("Quorvel 3.5 Pupil File Format2|")),
              p.name + QStringLiteral(": header ") + line(1));
        // "EncryptedB:" is 11 characters long, so a size above 20 asks for at least 10 characters
        // of sealed text after it. A bare marker with nothing behind it does not pass.
        check(line(5).startsWith(QStringLiteral("EncryptedB:")) && line(5).size() > 20,
              p.name + QStringLiteral(": password line not sealed: ") + line(5));
        if (!p.password.isEmpty())
            check(!lines.join(u'\n').contains(p.password, Qt::CaseInsensitive),
                  p.name + QStringLiteral(": the password stands in the file"));
        checkEqual(line(6), QStringLiteral("0/0"), p.name + QStringLiteral(": hangman score"));
        // The file holds a code and not the number itself: 15 words per drill are stored as "1".
        checkEqual(line(7), QStringLiteral("1"), p.name + QStringLiteral(": words per drill (15)"));
        checkEqual(line(9), kUnit + u':' + kTest, p.name + QStringLiteral(": assigned test"));
        checkEqual(line(60), QStringLiteral("EndHistoryStartLastTest"), p.name + QStringLiteral(": history end"));
    }
    // Sealed differently for different passwords.
    check(fileLines(pupilPath(dataFolder(), kPupils[0].name)).value(4) !=
              fileLines(pupilPath(dataFolder(), kPupils[1].name)).value(4),
          QStringLiteral("two pupils' password lines are the same"));
    note(QStringLiteral("class editor: three pupil files as laid out"));
}

// ---- 4. The drill ----

const Word &wordAsked(const QString &sentence)
{
    // Compares the whole sentence, so a wrong saying is noticed as well as a wrong word. The
    // reference returned points into kWords, which lasts as long as the program, so callers may
    // keep it.
    for (const Word &w : kWords) {
        if (sentence == QStringLiteral("spell, ") + w.saying)
            return w;
    }
    // For the word with a recording just "spell," is spoken, and the recording supplies the rest.
    // The bare sentence can be assigned to a word because exactly one word has a recording.
    if (sentence.trimmed() == u"spell,") {
        for (const Word &w : kWords) {
            if (w.word == kRecorded)
                return w;
        }
    }
    throw E2EFailure(("no test word is asked for by: " + sentence).toStdString());
}

// Counts the questions in the whole transcript of the launch, retries included. nextWord relies on
// this number to tell a new question from the one before.
int countSpell(const QStringList &said)
{
    int n = 0;
    for (const QString &s : said)
        n += s.startsWith(QStringLiteral("spell,")) ? 1 : 0;
    return n;
}

// Waits until three things hold at once: the status names the question, the number of "spell,"
// sentences is exactly spellCount, and the answer field accepts typing. The status alone might
// change before the question is spoken, and the previous word would then be taken for the new one.
const Word &nextWord(AgentClient &a, int spellCount, const QString &status)
{
    a.waitFor(
        status,
        [&] {
            return a.text(kMain + QStringLiteral("/Status")) == status && countSpell(a.transcript()) == spellCount &&
                   !a.get(kMain + QStringLiteral("/SpellAttempt")).value("readOnly").toBool();
        },
        120000);
    a.waitSilence();
    const QStringList said = a.transcript();
    // Searched from the end because other sentences may follow the question; the latest one that
    // begins with "spell," is the current question.
    for (int i = int(said.size()) - 1; i >= 0; --i) {
        if (said.at(i).startsWith(QStringLiteral("spell,")))
            return wordAsked(said.at(i));
    }
    throw E2EFailure("no word asked");
}

// Follows the correction after a miss: finds the introducing sentence, then types the word letter
// by letter, each after the owl has said it. saidBefore is the transcript's length before the
// answer was submitted, so an introduction from earlier on is not matched.
void typeAlong(AgentClient &a, const QString &word, int saidBefore)
{
    const QString field = kMain + QStringLiteral("/SpellAttempt");
    int intro = -1;
    a.waitFor(QStringLiteral("the type-along spelling"), [&] {
        const QStringList said = a.transcript();
        for (int i = saidBefore; i < said.size() && intro < 0; ++i)
            intro = said.at(i).startsWith(QStringLiteral("Type with me the correct spelling of ")) ? i : -1;
        return intro >= 0;
    });
    for (int i = 1; i <= word.size(); ++i) {
        a.waitFor(QStringLiteral("letter %1 of %2").arg(i).arg(word), [&] {
            // With the introduction at index 20 the transcript has 21 entries. Letter 1 needs more
            // than 21, so one further sentence, and letter 2 one more again. The owl must also be
            // silent and the field open, or the key would come too early.
            return a.transcript().size() > intro + i && !a.speaking() && !a.get(field).value("readOnly").toBool();
        });
        a.type(field, word.at(i - 1));
        a.waitFor(QStringLiteral("letter %1 typed").arg(i),
                  [&] { return a.text(field).compare(word.left(i), Qt::CaseInsensitive) == 0; });
    }
}

// Expects the field to be empty at the start, since the text read back has to equal the answer
// exactly. Submitting after that check keeps an incomplete answer from being marked.
void answer(AgentClient &a, const QString &text)
{
    const QString field = kMain + QStringLiteral("/SpellAttempt");
    a.type(field, text);
    a.waitFor(QStringLiteral("the typed answer"), [&] { return a.text(field) == text; });
    a.click(kMain + QStringLiteral("/SubmitButton"));
}

// The password prompt appears because firstLaunch made pupil passwords required. The label with
// the pupil's name is taken as the sign that the log-on is complete.
void logOn(E2ELaunch &app, const Pupil &p)
{
    AgentClient &a = app.agent;
    a.waitSilence();
    a.click(kMain + QStringLiteral("/ChoosePupilButton"));
    pickInChooser(app, kClass, p.name, QString());
    enterPassword(a, p.password);
    a.waitFor(p.name + QStringLiteral(" logged on"),
              [&] { return a.text(kMain + QStringLiteral("/LoadPupilLabel")) == p.name; });
}

// Carries from the drill what the printout must show. missedAt stays 0 if nothing was missed,
// which matches no row as rows count from 1. The type-along and the retry are not among the
// answers.
struct DrillResult {
    int missedAt = 0;    // which question was missed, from 1
    QStringList answers; // as typed first, in the order asked
};

// Logs Ada on, answers ten questions with one deliberate miss, retries that word and returns with
// the results window open, where printAndExport carries on.
DrillResult drill(E2ELaunch &app)
{
    AgentClient &a = app.agent;
    DrillResult result;
    const Pupil &ada = kPupils[0];
    logOn(app, ada);
    // The class editor's test and words per drill came with her.
    a.waitFor(QStringLiteral("her test loaded"), [&] {
        return a.text(kMain + QStringLiteral("/LoadTestLabel")) == kTest &&
               a.text(kMain + QStringLiteral("/CategoryLabel")) == kUnit;
    });
    checkEqual(a.text(kMain + QStringLiteral("/NumberWords")), QStringLiteral("15"), QStringLiteral("words per drill"));
    // The assigned 15 has been checked; this drill is cut to 10, and the log entry, the score and
    // the number of printed rows are all worked out from 10.
    a.call({{"cmd", "pick"}, {"path", kMain + QStringLiteral("/NumberWords")}, {"text", "10"}});
    a.waitFor(QStringLiteral("10 words per drill"), [&] { return a.text(kMain + QStringLiteral("/NumberWords")) == u"10"; });
    a.waitSilence();
    app.shot(kMain, QStringLiteral("04-pupil-logged-on.png"));

    a.click(kMain + QStringLiteral("/StartTestButton"));
    a.waitVisible(QStringLiteral("RetryModal"));
    a.waitSilence();
    // The same RetryModal window puts a question before the drill and another after it. The first
    // is answered No; the one at the end is answered Yes.
    a.click(QStringLiteral("RetryModal/NoButton"));
    bool missed = false, recordedAsked = false;
    for (int n = 1; n <= 10; ++n) {
        const Word &w = nextWord(a, n, QStringLiteral("Status : Trying Word %1 of 10").arg(n));
        recordedAsked = recordedAsked || w.word == kRecorded;
        // Misses the word the first time it comes up and no more. Ten questions are drawn from
        // five words, so it can return, and a second miss would change the score, the retry
        // question and the printed rows.
        const bool miss = !missed && w.word == kMissed;
        // A word with an alternate spelling is answered with the alternate, so "colour" is
        // answered "color". This shows that alternates count as right, and it is also the spelling
        // the printed row is expected to hold.
        const QString typed = miss ? kMissedAs : (w.alt.isEmpty() ? w.word : w.alt);
        note(QStringLiteral("word %1: %2, answered %3").arg(n).arg(w.word, typed));
        result.answers << typed;
        if (w.word == kRecorded) {
            // The recording plays once "spell," has been said, as the answer is awaited: she
            // listens to its end before she types (a busy machine starts it late).
            const QString field = kMain + QStringLiteral("/SpellAttempt");
            a.waitFor(QStringLiteral("the recorded word asked"),
                      [&] { return !a.speaking() && !a.get(field).value("readOnly").toBool(); });
            const ToneCheck::Report take =
                ToneCheck::measure(dataFolder() + QStringLiteral("/Audio/B/bag.wav"), kToneHz);
            check(take.read, QStringLiteral("cannot read the recording: ") + take.error);
            // Waits for the length of the saved file plus one second: a recording of 1.2 s gives
            // 2200 ms. Answering sooner could cut the playback short and leave too little of the
            // tone for checkToneOnSink.
            QThread::msleep(int(take.seconds * 1000) + 1000);
        }
        // Taken before the answer is submitted. Taken afterwards, the correction's first sentence
        // might already be in the transcript, and typeAlong would search past it and wait in vain.
        const int said = int(a.transcript().size());
        answer(a, typed);
        if (miss) {
            missed = true;
            result.missedAt = n;
            typeAlong(a, w.word, said);
        }
    }
    // The draw decides which words come up, so both special words are checked for. Without the
    // recorded one there would be no tone on the sink, and without the missed one no retry and no
    // correction to print.
    check(recordedAsked, QStringLiteral("the recorded word was not asked (the draw left it out)"));
    check(missed, QStringLiteral("the word to miss was not asked"));
    a.waitVisible(QStringLiteral("RetryModal"), 120000);
    checkEqual(a.text(QStringLiteral("RetryModal/label1")),
               QStringLiteral("Would you like to retry the word you missed for half credit?"),
               QStringLiteral("the retry question"));
    a.waitSilence();
    a.click(QStringLiteral("RetryModal/YesButton"));
    // Question 11 is the retry: ten "spell," sentences came from the drill itself and this is the
    // next one.
    const Word &again = nextWord(a, 11, QStringLiteral("Status : Retrying Word 1 of 1"));
    checkEqual(again.word, kMissed, QStringLiteral("the retried word"));
    answer(a, kMissed);
    // Nine words right at the first try count 9 and the retried one counts one half: 9.5 of 10
    // gives 95 percent. The same figure is expected on the printout, in the exported log and in
    // the pupil file.
    a.waitFor(
        QStringLiteral("the spoken score"),
        [&] { return a.transcript().contains(QStringLiteral("That gives you a score of 95 percent.")); }, 180000);
    a.waitVisible(QStringLiteral("ResultsWindow"), 120000);
    a.waitSilence();
    return result;
}

// The tone from the recording reached the sink while she drilled.
void checkToneOnSink(const QString &wav)
{
    // Measures what was played during the drill, so the recorder must have finished its file
    // first. The 400 ms asked for are less than the 500 ms required of the recording itself, as
    // the tone has passed through playback as well.
    const ToneCheck::Report r = ToneCheck::measure(wav, kToneHz);
    check(r.read, QStringLiteral("cannot read the sink's recording: ") + r.error);
    note(QStringLiteral("sink: %1 s, RMS %2, tone %3 ms at %4").arg(r.seconds).arg(r.rms).arg(r.toneMs).arg(r.toneRms));
    check(r.rms > 0.005, QStringLiteral("nothing was heard on the sink"));
    check(r.toneMs >= 400, QStringLiteral("the recorded word's tone was heard for %1 ms only").arg(r.toneMs));
}

// ---- 5. Printing and the export ----

QString pdfText(const QString &pdf)
{
    // The -layout option keeps the columns of a printed row on one text line, which the row
    // patterns in printAndExport depend on. The final "-" sends the text to standard output.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    check(p.waitForFinished(60000) && p.exitCode() == 0, QStringLiteral("pdftotext cannot read ") + pdf);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Takes over the results window that drill left open and compares the printout with the answers
// noted there. At its end the window is closed and the main window idle again, as hangman needs
// it.
void printAndExport(E2ELaunch &app, const DrillResult &drilled)
{
    AgentClient &a = app.agent;
    // After a mastered test the speech queue brings the Mastery Status tab forward when the
    // fanfare's turn comes, which may be after a pause: the Last Drill tab must have stayed in
    // front, with the owl silent, for a few seconds.
    QElapsedTimer settled;
    // The timer starts at the first poll that finds the button usable and the owl silent. A poll
    // that finds otherwise invalidates it, so the three seconds have to pass without a break.
    a.waitFor(QStringLiteral("Print This Drill, settled"), [&] {
        const bool ready = a.isVisible(QStringLiteral("ResultsWindow/PrintTestButton")) &&
                           a.isEnabled(QStringLiteral("ResultsWindow/PrintTestButton")) && !a.speaking();
        if (!ready) {
            settled.invalidate();
            // The tab is changed back just when the button is hidden. While the tab is in front
            // and the owl merely speaks, waiting is enough.
            if (!a.isVisible(QStringLiteral("ResultsWindow/PrintTestButton")))
                a.call({{"cmd", "tabBar"}, {"path", "ResultsWindow/ResultsPanelTabs"}, {"index", 0}});
            return false;
        }
        if (!settled.isValid())
            settled.start();
        return settled.elapsed() > 3000;
    }, 120000);
    app.shot(QStringLiteral("ResultsWindow"), QStringLiteral("05-results.png"));
    a.click(QStringLiteral("ResultsWindow/PrintTestButton"));
    adopt(a, QStringLiteral("QPrintDialog"), QStringLiteral("PrintDialog"));
    const QString pdf = outputDir() + QStringLiteral("/last-drill.pdf");
    // Removed first so that a file left by an earlier run cannot satisfy the wait for a PDF with
    // some content.
    QFile::remove(pdf);
    a.call({{"cmd", "choose"}, {"path", "PrintDialog/printers"}, {"text", "Print to File (PDF)"}});
    // The file name field opens up once the PDF printer has been chosen, so typing has to wait for
    // it.
    a.waitFor(QStringLiteral("the file name field"), [&] { return a.isEnabled(QStringLiteral("PrintDialog/filename")); });
    typeInto(a, QStringLiteral("PrintDialog/filename"), pdf);
    app.shot(QStringLiteral("PrintDialog"), QStringLiteral("05-print-dialog.png"));
    a.call({{"cmd", "clickText"}, {"path", "PrintDialog"}, {"text", "Print"}});
    waitGone(a, QStringLiteral("PrintDialog"));
    a.waitFor(QStringLiteral("the PDF"), [&] { return QFileInfo(pdf).size() > 0; });
    QString text;
    // A file with some bytes in it may still be being written, so the conversion is repeated until
    // it succeeds and shows an expected word. A failed attempt here means trying again, while
    // pdfText treats it as a failure of the test; that is why pdfText is called after this wait.
    a.waitFor(QStringLiteral("the PDF's text"), [&] {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        p.waitForFinished(60000);
        text = QString::fromUtf8(p.readAllStandardOutput());
        return p.exitCode() == 0 && text.contains(QStringLiteral("rocket"));
    });
    text = pdfText(pdf);
    {
        QFile f(outputDir() + QStringLiteral("/last-drill.txt"));
        if (f.open(QIODevice::WriteOnly))
            f.write(text.toUtf8());
    }
    const QStringList printed = text.split(u'\n');
    // Looks for one line that matches, wherever it stands on the page. The patterns bring their
    // own anchors at the start of the line.
    auto printedLine = [&](const QString &pattern) {
        const QRegularExpression re(pattern);
        for (const QString &l : printed)
            if (re.match(l).hasMatch())
                return true;
        return false;
    };
    const QStringList heads{QStringLiteral("^Quorvel Last Drill\\s+Score for this drill: 95%\\s*$"),
                            QStringLiteral("^Name: ") + kPupils[0].name + QStringLiteral("\\s+Date: "),
                            QStringLiteral("^#\\s+You spelled it:\\s+First Try:\\s+Correction:\\s+Retry:\\s*$")};
    for (const QString &head : heads)
        check(printedLine(head), QStringLiteral("no printed line like ") + head + QStringLiteral(":\n") + text);
    for (int n = 1; n <= drilled.answers.size(); ++n) {
        const QString typed = QRegularExpression::escape(drilled.answers.at(n - 1));
        // If question 3 was the miss, its row has to read "3.", "roket", "X", "rocket" with blanks
        // between. For another question nothing may follow the answer, so a mark or a correction
        // on a word spelled right is noticed. Answers are escaped because they become part of a
        // pattern.
        const QString row = n == drilled.missedAt
                                ? QStringLiteral("^%1\\.\\s+%2\\s+X\\s+%3\\s*$").arg(n).arg(typed, kMissed)
                                : QStringLiteral("^%1\\.\\s+%2\\s*$").arg(n).arg(typed);
        check(printedLine(row), QStringLiteral("no printed row like ") + row + QStringLiteral(":\n") + text);
    }
    note(QStringLiteral("printed drill: %1 characters of text").arg(text.size()));

    // The drill log saved as text.
    a.call({{"cmd", "tabBar"}, {"path", "ResultsWindow/ResultsPanelTabs"}, {"index", 2}});
    a.waitVisible(QStringLiteral("ResultsWindow/SaveTestLogButton"));
    a.click(QStringLiteral("ResultsWindow/SaveTestLogButton"));
    adopt(a, QStringLiteral("QFileDialog"), QStringLiteral("ExportDialog"));
    const QString exported = outputDir() + QStringLiteral("/drill-log.txt");
    // As with the PDF, an older export must not pass for the new one; its absence also means there
    // is no existing file of that name when the dialog is accepted.
    QFile::remove(exported);
    typeInto(a, QStringLiteral("ExportDialog/fileNameEdit"), exported);
    pressKey(a, QStringLiteral("ExportDialog/fileNameEdit"), QStringLiteral("Return"));
    a.waitFor(QStringLiteral("the exported log"), [&] { return QFileInfo(exported).size() > 0; });
    const QStringList log = fileLines(exported);
    note(QStringLiteral("exported drill log:\n  ") + log.join(QStringLiteral("\n  ")));
    // The layout, line by line: title, blank, heads, rule, one row per drill.
    checkEqual(int(log.size()), 5, QStringLiteral("lines of the exported log"));
    checkEqual(log.value(0), QStringLiteral("Test History Log for ") + kPupils[0].name, QStringLiteral("export line 1"));
    checkEqual(log.value(1), QString(), QStringLiteral("export line 2"));
    checkEqual(log.value(2), QStringLiteral("Test Name:\tWords:\tScore:\tTime:"), QStringLiteral("export line 3"));
    // The exact length of the rule is left open; it must be dashes alone and at least 20 of them.
    check(QRegularExpression(QStringLiteral("^-{20,}$")).match(log.value(3)).hasMatch(),
          QStringLiteral("export line 4: ") + log.value(3));
    // The row: the locale's abbreviated date (short month name and year, no weekday), two blanks,
    // the short time without seconds.
    const QRegularExpression row(
        QStringLiteral("^%1\t10\t95%\t(.+)  \\d{1,2}[:.]\\d{2}(?:\\s*[AaPp][Mm])?$").arg(QRegularExpression::escape(kTest)));
    const QRegularExpressionMatch rowMatch = row.match(log.value(4));
    const QDate today = QDate::currentDate();
    const QLocale locale = QLocale::system();
    // The date's order of parts depends on the locale, so its pieces are looked for instead: the
    // year, the short month name, and no short weekday name. The names come from the system
    // locale, which therefore has to be the one the program runs under.
    check(rowMatch.hasMatch() && rowMatch.captured(1).contains(QString::number(today.year())) &&
              rowMatch.captured(1).contains(locale.monthName(today.month(), QLocale::ShortFormat)) &&
              !rowMatch.captured(1).contains(locale.dayName(today.dayOfWeek(), QLocale::ShortFormat)),
          QStringLiteral("export line 5: ") + log.value(4));
    a.close(QStringLiteral("ResultsWindow"));
    a.waitVisible(kMain);
    a.waitFor(QStringLiteral("the window idle after the drill"), [&] {
        return a.text(kMain + QStringLiteral("/Status")) == QStringLiteral("Status : Idle");
    });
}

// ---- 6. Hangman ----

void hangman(E2ELaunch &app)
{
    // Plays one game to the end by matching the word shown against kWords. The win is not looked
    // for on disk here; main checks it after the log-off has saved the pupil file.
    AgentClient &a = app.agent;
    a.waitSilence();
    a.trigger(QStringLiteral("HangNewGame"));
    a.waitVisible(QStringLiteral("HangWin"));
    const QString shown = QStringLiteral("HangWin/CurrWordField");
    // A game starts as the window opens; New Game is for the next one.
    a.waitFor(QStringLiteral("a game"), [&] {
        // Either sign will do: dashes mean that a game has already started, an enabled New Game
        // button that one can be started.
        return a.text(shown).contains(u'-') || a.isEnabled(QStringLiteral("HangWin/NewGameButton"));
    });
    if (!a.text(shown).contains(u'-'))
        a.click(QStringLiteral("HangWin/NewGameButton"));
    a.waitFor(QStringLiteral("a word to guess"), [&] { return a.text(shown).contains(u'-'); });
    // Holds, in capitals, the letters the window has listed as used. nextLetter reads it by
    // reference, so additions made in the loop count at once.
    QString guessed;
    // The next letter of the first test word that fits what is shown; empty when none fits.
    auto nextLetter = [&](const QString &pattern) {
        // Traced for "rocket": six dashes and nothing guessed fit "colour" first, so C is tried.
        // Once "--c---" is shown, "colour" is out, as its C would stand first, and "garden" has
        // another third letter; "rocket" fits and gives R. A dash over a letter already guessed
        // also rules a word out, which is how wrong guesses narrow the choice.
        for (const Word &w : kWords) {
            if (w.word.size() != pattern.size())
                continue;
            bool fits = true;
            for (int i = 0; i < pattern.size() && fits; ++i)
                fits = pattern.at(i) == u'-' ? !guessed.contains(w.word.at(i).toUpper())
                                             : pattern.at(i).toUpper() == w.word.at(i).toUpper();
            for (int i = 0; i < w.word.size() && fits; ++i)
                if (!guessed.contains(w.word.at(i).toUpper()))
                    return QString(w.word.at(i).toUpper());
        }
        return QString();
    };
    // Ends as soon as no dash is left. The limit of 40 rounds leaves room for letters that have to
    // be typed again, yet keeps the game from going on without end.
    for (int round = 0; round < 40 && a.text(shown).contains(u'-'); ++round) {
        // A right guess is listed as used at once and shown in the word once the owl's comment
        // on the guess before has ended: until then no word fits.
        QString pattern, letter;
        a.waitFor(QStringLiteral("a test word that fits the word shown"), [&] {
            // Blanks are taken out because the lengths and positions are compared with the plain
            // words.
            pattern = a.text(shown).remove(u' ');
            letter = nextLetter(pattern);
            return !letter.isEmpty() || !pattern.contains(u'-');
        });
        if (!pattern.contains(u'-'))
            break;
        a.waitSilence();
        a.type(QStringLiteral("HangWin"), letter.toLower());
        // A key typed while the window takes none is not listed: it is guessed again.
        try {
            a.waitFor(
                letter + QStringLiteral(" listed as used"),
                [&] { return a.text(QStringLiteral("HangWin/UsedLtrField")).contains(letter, Qt::CaseInsensitive); },
                10000);
            // Added after the window has listed the letter. If the wait fails instead, the letter
            // stays out of guessed and can be chosen again in the next round.
            guessed += letter;
        } catch (const E2EFailure &) {
        }
    }
    a.waitFor(QStringLiteral("the game won"), [&] { return a.text(QStringLiteral("HangWin/HangManWinsLabel")) == u"1"; });
    checkEqual(a.text(QStringLiteral("HangWin/HangManLosesLabel")), QStringLiteral("0"), QStringLiteral("losses"));
    a.waitSilence();
    app.shot(QStringLiteral("HangWin"), QStringLiteral("06-hangman-won.png"));
    a.close(QStringLiteral("HangWin"));
    waitGone(a, QStringLiteral("HangWin"));
    a.waitVisible(kMain);
}

// ---- 7. Create Network ----

void createNetwork(E2ELaunch &app)
{
    // Moves the home's data to the server folder and checks the result on disk. It runs after the
    // pupil has logged off; afterwards pupil and test files are found under networkFolder() and no
    // longer under dataFolder().
    AgentClient &a = app.agent;
    a.waitSilence();
    a.trigger(QStringLiteral("CreateNetworkMenu"));
    enterPassword(a, kTeacherPassword);
    a.waitVisible(QStringLiteral("CreateNetInfo"));
    app.shot(QStringLiteral("CreateNetInfo"), QStringLiteral("07-create-network.png"));
    a.click(QStringLiteral("CreateNetInfo/PushButton1"));
    a.waitVisible(QStringLiteral("FolderDialog"));
    typeInto(a, QStringLiteral("FolderDialog/fileNameEdit"), serverFolder());
    app.shot(QStringLiteral("FolderDialog"), QStringLiteral("07-server-folder.png"));
    pressKey(a, QStringLiteral("FolderDialog/fileNameEdit"), QStringLiteral("Return"));
    // The same window explains the step at first and reports its outcome later, so being visible
    // is not enough: the start of its text is what marks the result.
    a.waitFor(QStringLiteral("the result"), [&] {
        return a.isVisible(QStringLiteral("CreateNetInfo")) &&
               a.text(QStringLiteral("CreateNetInfo/StaticText1")).startsWith(QStringLiteral("The "));
    });
    app.shot(QStringLiteral("CreateNetInfo"), QStringLiteral("07-network-made.png"));
    a.click(QStringLiteral("CreateNetInfo/PushButton1"));
    waitGone(a, QStringLiteral("CreateNetInfo"));
    const QString link = dataFolder() + QStringLiteral("/Quorvel Network");
    a.waitFor(QStringLiteral("the link"), [&] { return QFileInfo(link).isSymLink(); });
    // isSymLink looks at the link itself and says nothing about where it leads. Comparing
    // canonical paths resolves the links on both sides, and the folder checks that follow make
    // sure the target is really there.
    checkEqual(QFileInfo(link).canonicalFilePath(), QFileInfo(networkFolder()).canonicalFilePath(),
               QStringLiteral("where the link leads"));
    for (const char *folder : {"Pupils", "Tests", "Audio"}) {
        check(QFileInfo(networkFolder() + u'/' + QLatin1String(folder)).isDir(),
              QStringLiteral("no ") + QLatin1String(folder) + QStringLiteral(" in the network folder"));
        // The folders have to be moved, not copied: a copy left behind would be a second set of
        // pupil files that drifts away from the shared one.
        check(!QFileInfo::exists(dataFolder() + u'/' + QLatin1String(folder)),
              QLatin1String(folder) + QStringLiteral(" stays in the local folder"));
    }
    check(QFileInfo(testPath(networkFolder())).isFile(), QStringLiteral("the test did not move"));
    checkEqual(fileBytes(testPath(networkFolder())), expectedTestFile(), QStringLiteral("the moved test"));
    check(QFileInfo(networkFolder() + QStringLiteral("/Audio/B/bag.wav")).isFile(),
          QStringLiteral("the recording did not move"));
    a.waitFor(QStringLiteral("the preferences in the network folder"),
              [&] { return QFileInfo(networkFolder() + QStringLiteral("/Quorvel Preferences")).isFile(); });
    note(QStringLiteral("network folder made and linked"));
}

// ---- 7b. A second machine ----

void secondMachine(const QString &program)
{
    // Builds a second home that contains nothing but the link, then launches the program there. It
    // relies on createNetwork having filled the network folder, and runs after the launch that
    // made it has quit.
    const QString home = qEnvironmentVariable("QV_E2E_HOME2");
    const QString data = home + QStringLiteral("/.local/share");
    // The link the teacher copies to the other machine.
    check(QDir().mkpath(data + QStringLiteral("/Quorvel")), QStringLiteral("no second data folder"));
    // QFile::link fails if something of that name already exists, so the second home has to be a
    // fresh one for each run.
    check(QFile::link(networkFolder(), data + QStringLiteral("/Quorvel/Quorvel Network")),
          QStringLiteral("cannot link the second home to the network folder"));
    QProcessEnvironment env;
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), data);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    E2ELaunch app(program, QStringLiteral("3-second-machine"), env);
    AgentClient &a = app.agent;
    a.waitVisible(kMain);
    // Checked once the main window is up: this home has no preferences of its own, so the absence
    // of the first-run window shows that the linked folder's settings were found.
    check(!a.isVisible(QStringLiteral("FirstRunAccount")), QStringLiteral("a first run on the linked machine"));
    a.waitFor(QStringLiteral("the network title"),
              [&] { return a.get(kMain).value("title").toString().endsWith(QStringLiteral(" : Network")); });
    a.waitSilence();
    a.click(kMain + QStringLiteral("/ChoosePupilButton"));
    a.waitVisible(QStringLiteral("SubGroup"));
    selectRow(a, QStringLiteral("SubGroup/ClassListBox"), kClass);
    QStringList names;
    for (const Pupil &p : kPupils)
        names << p.name;
    // Compares the whole list in order, so a missing, extra or misplaced pupil is noticed.
    // pickInChooser would just pick a row, which is why the steps are written out here.
    a.waitFor(QStringLiteral("the class's pupils"), [&] {
        QStringList items = a.items(QStringLiteral("SubGroup/ClassListBoxTwo"));
        return items == names;
    });
    selectRow(a, QStringLiteral("SubGroup/ClassListBoxTwo"), kPupils[0].name);
    app.shot(QStringLiteral("SubGroup"), QStringLiteral("08-second-machine-pupils.png"));
    a.click(QStringLiteral("SubGroup/OKButton"));
    enterPassword(a, kPupils[0].password);
    // The test label has to appear without any choice being made on this machine: it comes from
    // the assignment in the pupil's file.
    a.waitFor(QStringLiteral("the pupil on the second machine"), [&] {
        return a.text(kMain + QStringLiteral("/LoadPupilLabel")) == kPupils[0].name &&
               a.text(kMain + QStringLiteral("/LoadTestLabel")) == kTest;
    });
    a.waitSilence();
    // The test chooser offers the unit and the test too.
    a.click(kMain + QStringLiteral("/ChooseTestButton"));
    a.waitVisible(QStringLiteral("SubGroup"));
    selectRow(a, QStringLiteral("SubGroup/ClassListBox"), kUnit);
    a.waitFor(QStringLiteral("the test in the chooser"),
              [&] { return a.items(QStringLiteral("SubGroup/ClassListBoxTwo")).contains(kTest); });
    app.shot(QStringLiteral("SubGroup"), QStringLiteral("08-second-machine-tests.png"));
    // The chooser was opened just to look at its lists, so it is cancelled and the pupil's test
    // stays as assigned.
    a.click(QStringLiteral("SubGroup/CancelButton"));
    waitGone(a, QStringLiteral("SubGroup"));
    app.shot(kMain, QStringLiteral("08-second-machine.png"));
    app.quitByCloseBox(kMain);
}

} // namespace

// Runs the parts in the order in which they build on each other and turns the outcome into an exit
// code: 0 for a pass, 1 for a failed step, 2 for a missing argument. A failed wait or check throws
// E2EFailure, which skips the remaining parts.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: qve2eteacherday <program>\n");
        return 2;
    }
    const QString program = QString::fromLocal8Bit(argv[1]);
    const QString sinkWav = outputDir() + QStringLiteral("/sink-during-drill.wav");
    try {
        {
            // The inner block ends this launch before the next one starts on the same home, so the
            // pupil's launch has to find the teacher's work on disk. The three steps keep their
            // order: the password opens the editors, and the test must exist before the class can
            // get it.
            E2ELaunch app(program, QStringLiteral("1-teacher"));
            firstLaunch(app);
            testEditor(app);
            classEditor(app);
            app.quitByMenu();
        }
        {
            // The sink is recorded while the pupil drills.
            QProcess recorder;
            recorder.start(QStringLiteral("parecord"), {QStringLiteral("--device=test_sink.monitor"),
                                                        QStringLiteral("--file-format=wav"), sinkWav});
            // Recording has to run before the program starts, so that nothing played during the
            // drill is missed.
            check(recorder.waitForStarted(10000), QStringLiteral("parecord did not start"));
            // Stops parecord if a step throws before the regular stop further down. It is declared
            // before the launch and so destroyed after it, and before the QProcess it refers to.
            // After a regular stop its destructor finds the process ended and has nothing to do.
            struct StopRecorder {
                QProcess &p;
                ~StopRecorder()
                {
                    p.terminate();
                    p.waitForFinished(10000);
                }
            } stopRecorder{recorder};
            E2ELaunch app(program, QStringLiteral("2-pupil"));
            app.agent.waitVisible(kMain);
            const DrillResult drilled = drill(app);
            // parecord must have exited before the file is measured, so that its contents are
            // complete. terminate asks it to end, which leaves it the chance to close the file.
            recorder.terminate();
            check(recorder.waitForFinished(30000), QStringLiteral("parecord did not stop"));
            checkToneOnSink(sinkWav);
            printAndExport(app, drilled);
            hangman(app);
            // The next save: log off.
            app.agent.waitSilence();
            // Logging off writes the pupil file, and the hangman win reaches the disk with it. The
            // empty pupil label is awaited before the file is read.
            app.agent.click(kMain + QStringLiteral("/LogoffButton"));
            app.agent.waitFor(QStringLiteral("logged off"),
                              [&] { return app.agent.text(kMain + QStringLiteral("/LoadPupilLabel")).isEmpty(); });
            // Read before createNetwork, which moves the Pupils folder away from this path.
            const QStringList lines = fileLines(pupilPath(dataFolder(), kPupils[0].name));
            checkEqual(lines.value(5), QStringLiteral("1/0"), QStringLiteral("hangman score in the pupil file"));
            checkEqual(lines.value(59).split(u'\\').mid(0, 3),
                       QStringList{kTest, QStringLiteral("10"), QStringLiteral("95")},
                       QStringLiteral("the drill log entry in the pupil file"));
            checkEqual(lines.value(60), QStringLiteral("EndHistoryStartLastTest"), QStringLiteral("end of the drill log"));
            checkEqual(lines.value(61), QStringLiteral("95"), QStringLiteral("the last drill's score"));
            checkEqual(lines.value(9), kMissedAs + kSep17 + QStringLiteral("rocket") + kSep17 +
                                           QStringLiteral("rocket. The rocket flew to the moon. rocket."),
                       QStringLiteral("the troubler"));
            createNetwork(app);
            app.quitByCloseBox(kMain);
        }
        secondMachine(program);
    } catch (const E2EFailure &failure) {
        note(QStringLiteral("FAIL: ") + QString::fromStdString(failure.what()));
        return 1;
    }
    note(QStringLiteral("PASS"));
    return 0;
}
