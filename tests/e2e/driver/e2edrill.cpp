// The whole drill, end to end, as a new user meets it. Starts the real program (argument 1)
// under the display and sound server it is given, with the agent plugin loaded, in the fresh
// home the calling script made, and drives it through the windows' object names:
//   1. first run: the account question, the main window; the teacher makes pupil passwords
//      required in Preferences and makes a class with Edit Class; quit;
//   2. a new pupil of that class with a password, that pupil chosen with the password, a
//      shipped test, a drill of 10 words with right, blank, wrong and alternate answers, the
//      retry, the verdict, the results window, log off, quit; meanwhile the sink's monitor is
//      recorded;
//   3. a launch with the remembered pupil and the right password;
//   4. a launch with the remembered pupil and a wrong password.
// After each launch: a clean exit and no sanitizer report; after the drill: the pupil file
// holds exactly what those answers must give, and the speech reached the sound server.
// Screenshots go to $QV_E2E_OUT.
#include "launchkit.h"
#include "soundcheck.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <cstdio>
#include <map>

using namespace E2E;

namespace
{

// The names every launch shares: the class and pupil made by the first two launches are looked for
// by the later ones and in pupilPath(). The log-off check spells out "See you next time Robin." in
// full, so a change of kPupil must reach that sentence too.
const QString kClass = QStringLiteral("Room 5");
const QString kPupil = QStringLiteral("Robin");
const QString kPassword = QStringLiteral("Tulip42");
const QString kUnit = QStringLiteral("Grade 4");
const QString kTest = QStringLiteral("Words with Two Spellings");
const QString kMain = QStringLiteral("MainWindow");
// Divides a line of a test file into the word part and the sentence that asks for it. The troubler
// lines of the pupil file use it as well, between the typed answer and the copied test line.
const QChar kSep17(17);

// Read from the environment at each call. With XDG_DATA_HOME unset the variable reads as empty and
// the path becomes /Quorvel at the root, so the calling script must set it.
QString dataFolder()
{
    return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Quorvel");
}

// Gives Pupils/Room 5/Robin.qvp under the data folder. The folder comes from the class made in the
// first launch, the file from the pupil made in the second.
QString pupilPath()
{
    return dataFolder() + QStringLiteral("/Pupils/") + kClass + u'/' + kPupil + QStringLiteral(".qvp");
}


using Launch = E2ELaunch;

// ---------------------------------------------------------------------------------------

// The teacher's part, in the first launch: pupils need passwords (Preferences) and a class is
// made through Edit Class. On a fresh home the teacher gate asks no password.
void teacherSetsUp(Launch &app)
{
    AgentClient &a = app.agent;
    const QString prompt = QStringLiteral("PasswordModal");
    // Waiting for either window ends the wait as soon as a prompt turns up, so the failure names
    // the unwanted password question instead of a window that timed out.
    auto windowOrPrompt = [&](const QString &window) {
        a.waitFor(window + QStringLiteral(" or a password prompt"),
                  [&] { return a.isVisible(window) || a.isVisible(prompt); });
        check(!a.isVisible(prompt), QStringLiteral("a teacher password is asked on a fresh home"));
    };

    // Preferences: Passwords tab, Require Pupil Passwords, OK.
    a.waitSilence();
    a.trigger(QStringLiteral("PreferencesMenu"));
    windowOrPrompt(QStringLiteral("Preferences"));
    const QString box = QStringLiteral("Preferences/PupilPasswordsCheckbox");
    // The box must start unticked, because the click further down toggles it: from a ticked start
    // the same click would switch the passwords off.
    check(!a.get(box).value("checked").toBool(), QStringLiteral("pupil passwords required at first run"));
    a.tab(QStringLiteral("Preferences/TabPanel1"), 2);
    a.waitVisible(box);
    checkEqual(a.text(box), QStringLiteral("Require Pupil Passwords"), QStringLiteral("the check box"));
    a.click(box);
    a.waitFor(QStringLiteral("pupil passwords ticked"), [&] { return a.get(box).value("checked").toBool(); });
    app.shot(QStringLiteral("Preferences"), QStringLiteral("02-preferences-passwords.png"));
    a.click(QStringLiteral("Preferences/okbutton"));
    a.waitFor(QStringLiteral("the preferences to close"),
              [&] { return !a.isVisible(QStringLiteral("Preferences")); });
    const QString prefsPath = dataFolder() + QStringLiteral("/Quorvel Preferences");
    // The window closing does not prove that the file is written, so the file itself is polled.
    // Index 8 is the ninth line; value() gives an empty string while the line is not there, which
    // just keeps the wait going.
    a.waitFor(QStringLiteral("RequirePupilPasswords saved"),
              [&] { return fileLines(prefsPath).value(8) == QStringLiteral("True"); });

    // Edit Class: the chooser with New Class, the new class chosen, its (empty) editor saved.
    a.waitSilence();
    a.trigger(QStringLiteral("PupilGroupsMenu"));
    windowOrPrompt(QStringLiteral("SubGroup"));
    a.waitVisible(QStringLiteral("SubGroup/NewClassButton"));
    // Without this, a class left from an earlier run would satisfy the later wait for it in the
    // list, and the New Class step would prove nothing.
    check(!a.items(QStringLiteral("SubGroup/ClassListBox")).contains(kClass),
          QStringLiteral("the class is there before it is made"));
    a.click(QStringLiteral("SubGroup/NewClassButton"));
    a.waitVisible(QStringLiteral("NewClass"));
    a.type(QStringLiteral("NewClass/NameEditField"), kClass);
    // Both halves matter: the name must have arrived whole, and the program must have accepted it
    // by enabling OK, before the button is clicked.
    a.waitFor(QStringLiteral("the class name typed"), [&] {
        return a.text(QStringLiteral("NewClass/NameEditField")) == kClass &&
               a.isEnabled(QStringLiteral("NewClass/OKButton"));
    });
    app.shot(QStringLiteral("NewClass"), QStringLiteral("02-new-class.png"));
    a.click(QStringLiteral("NewClass/OKButton"));
    a.waitFor(QStringLiteral("the new class in the chooser"), [&] {
        return !a.isVisible(QStringLiteral("NewClass")) &&
               a.items(QStringLiteral("SubGroup/ClassListBox")).contains(kClass);
    });
    check(QFileInfo(dataFolder() + QStringLiteral("/Pupils/") + kClass).isDir(),
          QStringLiteral("no class folder in Pupils"));
    a.select(QStringLiteral("SubGroup/ClassListBox"), kClass);
    // The selection is read back as an index into the items. An index outside the list, such as -1
    // for no selection, gives an undefined value and so an empty string, which never equals the
    // class name.
    a.waitFor(kClass + QStringLiteral(" selected"), [&] {
        const QJsonObject list = a.get(QStringLiteral("SubGroup/ClassListBox"));
        return list.value("items").toArray().at(list.value("index").toInt()).toString() == kClass;
    });
    a.waitSilence();
    app.shot(QStringLiteral("SubGroup"), QStringLiteral("02-edit-class-chooser.png"));
    a.click(QStringLiteral("SubGroup/OKButton"));
    a.waitVisible(QStringLiteral("PupilGroupsWindow"));
    checkEqual(a.get(QStringLiteral("PupilGroupsWindow")).value("title").toString(),
               QStringLiteral("Class Editor:  ") + kClass, QStringLiteral("class editor title"));
    checkEqual(a.items(QStringLiteral("PupilGroupsWindow/PupilListBox")), QStringList(),
               QStringLiteral("pupils of the new class"));
    a.waitSilence();
    app.shot(QStringLiteral("PupilGroupsWindow"), QStringLiteral("02-class-editor.png"));
    a.click(QStringLiteral("PupilGroupsWindow/OKButton"));
    a.waitFor(QStringLiteral("the class editor to close"),
              [&] { return !a.isVisible(QStringLiteral("PupilGroupsWindow")); });
    a.waitVisible(kMain);
    // Checked a second time because the editor was saved with no pupils in it. The drill launch
    // needs this folder for its new pupil.
    check(QFileInfo(dataFolder() + QStringLiteral("/Pupils/") + kClass).isDir(),
          QStringLiteral("the class folder is gone after the class editor"));
}

// Takes the fresh home through its first launch and leaves behind what the later launches build
// on: the account choice, the password rule, the class and the installed tests.
void firstRun(const QString &program)
{
    Launch app(program, QStringLiteral("1-firstrun"));
    AgentClient &a = app.agent;
    a.waitVisible(QStringLiteral("FirstRunAccount"));
    app.shot(QStringLiteral("FirstRunAccount"), QStringLiteral("01-first-run-question.png"));
    a.click(QStringLiteral("FirstRunAccount/MPupil"));
    // The choice must show as checked before OK is clicked, or the dialog could be accepted with
    // another account mode; the saved mode is checked after the program has quit.
    a.waitFor(QStringLiteral("the pupil-files choice"),
              [&] { return a.get(QStringLiteral("FirstRunAccount/MPupil")).value("checked").toBool(); });
    a.click(QStringLiteral("FirstRunAccount/OKButton"));
    a.waitFor(QStringLiteral("the question to close"),
              [&] { return !a.isVisible(QStringLiteral("FirstRunAccount")); });
    a.waitVisible(kMain);
    checkEqual(a.get(kMain).value("title").toString(), QStringLiteral("Quorvel 1.0.0"),
               QStringLiteral("main title"));
    checkEqual(a.text(kMain + QStringLiteral("/LoadPupilLabel")), QString(),
               QStringLiteral("pupil at first run"));
    a.waitSilence();
    app.shot(kMain, QStringLiteral("02-main-window.png"));
    // The transcript holds everything said since the program started, so the welcome is still
    // found here although it may have been spoken well before the silence.
    check(a.transcript().contains(QStringLiteral("Welcome to quorvel.")),
          QStringLiteral("no welcome spoken"));
    teacherSetsUp(app);
    app.quitByMenu();

    const QStringList prefs = fileLines(dataFolder() + QStringLiteral("/Quorvel Preferences"));
    checkEqual(prefs.value(24), QStringLiteral("NoAccountMode"), QStringLiteral("account mode saved"));
    checkEqual(prefs.value(8), QStringLiteral("True"), QStringLiteral("pupil passwords required"));
    check(QFileInfo(dataFolder() + QStringLiteral("/Tests/") + kUnit + u'/' + kTest + QStringLiteral(".txt"))
              .isFile(),
          QStringLiteral("the shipped tests were not installed"));
}

// One line of the test file taken apart. The untouched line is kept beside its parts because the
// pupil file must repeat it exactly in its troubler entries.
struct TestWord {
    QString word, alt, saying, line;
};

// Parses the test that the first launch installed, so firstRun() must come before. A line of
// "colour/color", the separator and a sentence gives word "colour", alt "color" and that sentence
// as saying. Without a slash alt is empty, without a separator saying is empty, and blank lines
// are skipped.
QVector<TestWord> shippedTest()
{
    QVector<TestWord> words;
    for (const QString &line : fileLines(dataFolder() + QStringLiteral("/Tests/") + kUnit + u'/' + kTest +
                                         QStringLiteral(".txt"))) {
        if (line.isEmpty())
            continue;
        const QString full = line.section(kSep17, 0, 0);
        words << TestWord{full.section(u'/', 0, 0), full.section(u'/', 1, 1), line.section(kSep17, 1), line};
    }
    return words;
}

// The answers: some right, one by the alternate spelling, three wrong (two put right on retry,
// one by the alternate), and a blank answer first on the first word.
const std::map<QString, QString> kFirstAnswers{
    {QStringLiteral("colour"), QStringLiteral("color")},
    {QStringLiteral("theatre"), QStringLiteral("theeter")},
    {QStringLiteral("jewellery"), QStringLiteral("jewelery")},
    {QStringLiteral("neighbour"), QStringLiteral("nabor")},
};
const std::map<QString, QString> kRetryAnswers{
    {QStringLiteral("theatre"), QStringLiteral("theater")},
    {QStringLiteral("jewellery"), QStringLiteral("jewellery")},
    {QStringLiteral("neighbour"), QStringLiteral("naybor")},
};

// A word without an entry is answered with its main spelling. On the first pass the map has four
// entries, so six of the ten words are right this way; "color" for "colour" makes the seventh.
QString answerFor(const std::map<QString, QString> &answers, const QString &word)
{
    const auto it = answers.find(word);
    return it == answers.end() ? word : it->second;
}

// The word a "spell, ..." sentence asks for.
const TestWord &wordAsked(const QVector<TestWord> &test, const QString &sentence)
{
    // The whole sentence must match, built from the saying or, when that is empty, from the word
    // itself. The result refers into the caller's list, which must outlive it.
    for (const TestWord &w : test) {
        if (sentence == QStringLiteral("spell, ") + (w.saying.isEmpty() ? w.word : w.saying))
            return w;
    }
    throw E2EFailure(("no test word is asked for by: " + sentence).toStdString());
}

// Counts over the whole transcript of a launch, so the retry pass carries on from the first one:
// its first word is the eleventh "spell, " sentence, not the first.
int countSpell(const QStringList &sentences)
{
    int n = 0;
    for (const QString &s : sentences)
        n += s.startsWith(QStringLiteral("spell, ")) ? 1 : 0;
    return n;
}

// What drill() saw, handed to the checks that run after the program has ended. The words are kept
// in the order the program asked for them, as the pupil file is compared row by row against that
// order. They are copies, so they outlive the test list inside drill().
struct DrillRecord {
    QVector<TestWord> order;   // as asked, first pass
    QVector<TestWord> retried; // as asked, retry pass
    QStringList spoken;        // everything said until the results window
    QDateTime started, ended;
};

// With type-along correction the pupil types each letter as the owl names it.
void typeAlong(Launch &app, const QString &word, int saidBefore, bool shotBoard)
{
    AgentClient &a = app.agent;
    const QString field = kMain + QStringLiteral("/SpellAttempt");
    // Index of the sentence that opens this correction. The search starts at saidBefore so that
    // the announcement for an earlier missed word is not taken for this one, and once found the
    // index stays fixed.
    int intro = -1;
    a.waitFor(QStringLiteral("the type-along spelling"), [&] {
        const QStringList said = a.transcript();
        for (int i = saidBefore; i < said.size() && intro < 0; ++i)
            intro = said.at(i).startsWith(QStringLiteral("Type with me the correct spelling of ")) ? i : -1;
        return intro >= 0;
    });
    for (int i = 1; i <= word.size(); ++i) {
        a.waitFor(QStringLiteral("letter %1 of %2").arg(i).arg(word), [&] {
            // Letter i is the sentence i places after the opening one. With the opening at index
            // 20, the first letter is at index 21, so the transcript must hold at least 22
            // sentences. It must also have been spoken to the end, with the field open for typing
            // again.
            return a.transcript().size() > intro + i && !a.speaking() &&
                   !a.get(field).value("readOnly").toBool();
        });
        // Taken before the last letter but one is typed, so the picture shows a partly filled
        // board: for "theatre", seven letters, it comes at i = 6 with five letters typed.
        if (shotBoard && i == word.size() - 1)
            app.shot(kMain, QStringLiteral("05-drill-correction-board.png"));
        a.type(field, word.at(i - 1));
        // The field gathers the letters, so after the third letter of "theatre" it must read
        // "the". Case is ignored, as the field may show the letters in another case than they were
        // typed. Waiting here keeps the letters in order.
        a.waitFor(QStringLiteral("letter %1 typed").arg(i),
                  [&] { return a.text(field).compare(word.left(i), Qt::CaseInsensitive) == 0; });
    }
}

// Returns as soon as the answer is submitted; whatever follows, a correction, the next word or a
// question, is for the caller to wait for.
void answerWord(Launch &app, const QString &answer, bool blankFirst)
{
    AgentClient &a = app.agent;
    const QString field = kMain + QStringLiteral("/SpellAttempt");
    if (blankFirst) {
        // Counted before the click, so that only a new saying of the sentence ends the wait below.
        const int before = int(a.transcript().count(QStringLiteral("It wouldn't hurt to at least try.")));
        a.click(kMain + QStringLiteral("/SubmitButton"));
        a.waitFor(QStringLiteral("the answer to a blank"), [&] {
            // The field must be open again as well, since the real answer is typed into it next.
            // The blank must not make the program repeat its "spell, " sentence: nextWord() wants
            // an exact count, and one extra would keep it waiting until the time-out.
            return a.transcript().count(QStringLiteral("It wouldn't hurt to at least try.")) > before &&
                   !a.get(field).value("readOnly").toBool();
        });
        a.waitSilence();
    }
    a.type(field, answer);
    a.waitFor(QStringLiteral("the typed answer"), [&] { return a.text(field) == answer; });
    a.click(kMain + QStringLiteral("/SubmitButton"));
}

// Waits for the next word of a pass and returns it: the step has asked for it, said it to
// the end, and opened the field.
const TestWord &nextWord(AgentClient &a, const QVector<TestWord> &test, int spellCount, const QString &status)
{
    a.waitFor(status, [&] {
        // The status line, the number of words asked and the open field must all agree at one
        // moment. The status alone could change before the sentence is said, and the sentence
        // alone does not show that typing is possible. The count is compared for equality, so a
        // word asked twice is a failure.
        return a.text(kMain + QStringLiteral("/Status")) == status &&
               countSpell(a.transcript()) == spellCount &&
               !a.get(kMain + QStringLiteral("/SpellAttempt")).value("readOnly").toBool();
    });
    a.waitSilence();
    const QStringList said = a.transcript();
    // Searched from the end, because the newest "spell, " sentence belongs to the current word and
    // the older ones to the words before it.
    for (int i = int(said.size()) - 1; i >= 0; --i) {
        if (said.at(i).startsWith(QStringLiteral("spell, ")))
            return wordAsked(test, said.at(i));
    }
    throw E2EFailure("no word asked");
}

// Opens the chooser with the main window's button and picks a row in each list.
void pickInChooser(Launch &app, const QString &button, const QString &first, const QString &second,
                   const QString &screenshot)
{
    AgentClient &a = app.agent;
    // Leaves with OK clicked and waits for nothing after it, because what follows differs: a
    // password prompt for a pupil, a loaded test for a test. The button name is passed with its
    // leading slash.
    a.waitSilence();
    a.click(kMain + button);
    a.waitVisible(QStringLiteral("SubGroup"));
    const QString lists[] = {QStringLiteral("SubGroup/ClassListBox"),
                             QStringLiteral("SubGroup/ClassListBoxTwo")};
    const QString rows[] = {first, second};
    for (int i = 0; i < 2; ++i) {
        // The second list is looked at only once the first selection has been confirmed, so its
        // rows may depend on the first choice and appear late.
        a.waitFor(rows[i] + QStringLiteral(" in the chooser"),
                  [&] { return a.items(lists[i]).contains(rows[i]); });
        a.select(lists[i], rows[i]);
        a.waitFor(rows[i] + QStringLiteral(" selected"), [&] {
            const QJsonObject list = a.get(lists[i]);
            return list.value("items").toArray().at(list.value("index").toInt()).toString() == rows[i];
        });
    }
    a.waitSilence();
    if (!screenshot.isEmpty())
        app.shot(QStringLiteral("SubGroup"), screenshot);
    a.click(QStringLiteral("SubGroup/OKButton"));
}

// A loaded pupil is greeted from the sentence queue; a person hears it out before going on.
void hearGreeting(AgentClient &a, int from, const QString &greeting, const QString &goAhead)
{
    // The two sentences must come directly one after the other. Whole sentences are compared, so
    // "Welcome to quorvel." is not mistaken for "Welcome Robin".
    const QStringList expected{greeting + kPupil, goAhead};
    a.waitFor(QStringLiteral("the greeting"), [&] {
        const QStringList said = a.transcript().mid(from);
        const int hello = int(said.indexOf(expected.first()));
        // While only the greeting has been said, mid() returns one sentence and the comparison
        // fails, so the wait goes on until the second one is there. Sentences before index from
        // are left out, which keeps an earlier greeting from counting.
        return hello >= 0 && said.mid(hello, 2) == expected;
    });
    a.waitSilence();
}

// Types into the password prompt and presses OK.
void enterPassword(AgentClient &a, const QString &password)
{
    a.waitVisible(QStringLiteral("PasswordModal"));
    a.type(QStringLiteral("PasswordModal/PasswordField"), password);
    // Reads the field back before OK is clicked, so a password typed only in part is never
    // submitted and mistaken for a refusal.
    a.waitFor(QStringLiteral("the password typed"),
              [&] { return a.text(QStringLiteral("PasswordModal/PasswordField")) == password; });
    a.click(QStringLiteral("PasswordModal/OKButton"));
}

// Plays the whole second launch and returns what was asked and said. It needs the class, the
// password rule and the installed tests from firstRun(), and leaves the pupil file that the later
// checks and launches use.
DrillRecord drill(const QString &program)
{
    const QVector<TestWord> test = shippedTest();
    // The expected counts further on, 7 right, 3 wrong and 80 percent, hold only for a test of ten
    // words, so another length is reported here first.
    checkEqual(int(test.size()), 10, QStringLiteral("words in the shipped test"));
    DrillRecord record;

    Launch app(program, QStringLiteral("2-drill"));
    AgentClient &a = app.agent;
    a.waitVisible(kMain);
    a.waitSilence();

    // A new pupil with a password.
    a.click(kMain + QStringLiteral("/NewPupilButton"));
    a.waitVisible(QStringLiteral("NewPupil"));
    a.waitFor(QStringLiteral("the class list"),
              [&] { return a.items(QStringLiteral("NewPupil/NewPupilClassListBox")).contains(kClass); });
    a.select(QStringLiteral("NewPupil/NewPupilClassListBox"), kClass);
    a.type(QStringLiteral("NewPupil/NameEditField"), kPupil);
    a.waitFor(QStringLiteral("OK for the new pupil"),
              [&] { return a.isEnabled(QStringLiteral("NewPupil/OKButton")); });
    a.waitSilence();
    app.shot(QStringLiteral("NewPupil"), QStringLiteral("03-new-pupil.png"));
    a.click(QStringLiteral("NewPupil/OKButton"));
    a.waitVisible(QStringLiteral("NewPassword"));
    a.type(QStringLiteral("NewPassword/NewPasswordField"), kPassword);
    a.type(QStringLiteral("NewPassword/NewPasswordAgainField"), kPassword);
    // The second field is typed after the first, so its full text shows that the typing has got
    // through both.
    a.waitFor(QStringLiteral("the password typed twice"),
              [&] { return a.text(QStringLiteral("NewPassword/NewPasswordAgainField")) == kPassword; });
    a.waitSilence();
    app.shot(QStringLiteral("NewPassword"), QStringLiteral("03-new-password.png"));
    a.click(QStringLiteral("NewPassword/OKButton"));
    a.waitFor(QStringLiteral("the new pupil loaded"),
              [&] { return a.text(kMain + QStringLiteral("/LoadPupilLabel")) == kPupil; });
    checkEqual(a.text(kMain + QStringLiteral("/ClassLabel")), kClass,
               QStringLiteral("class of the new pupil"));
    a.waitFor(QStringLiteral("the new pupil's file"), [] { return QFileInfo(pupilPath()).isFile(); });
    hearGreeting(a, 0, QStringLiteral("Welcome "), QStringLiteral("You may now choose a test."));
    // Looks for the password as it was typed, in this letter case, anywhere in the new file.
    check(!fileLines(pupilPath()).join(u'\n').contains(kPassword),
          QStringLiteral("the pupil file holds the password in the clear"));

    // That pupil chosen in the chooser, with the password.
    pickInChooser(app, QStringLiteral("/ChoosePupilButton"), kClass, kPupil,
                  QStringLiteral("04-chooser.png"));
    // Taken before the password is entered, so the "Hello" that follows it is certain to lie at or
    // after this index.
    const int beforeChoice = int(a.transcript().size());
    enterPassword(a, kPassword);
    // The label already shows this pupil from being newly made, so the closing of the chooser is
    // the half that tells the password was accepted.
    a.waitFor(QStringLiteral("the chosen pupil loaded"), [&] {
        return a.text(kMain + QStringLiteral("/LoadPupilLabel")) == kPupil &&
               !a.isVisible(QStringLiteral("SubGroup"));
    });
    hearGreeting(a, beforeChoice, QStringLiteral("Hello "), QStringLiteral("You may now choose a test."));

    // A shipped test.
    pickInChooser(app, QStringLiteral("/ChooseTestButton"), kUnit, kTest, QString());
    a.waitFor(QStringLiteral("the test loaded"), [&] {
        return a.text(kMain + QStringLiteral("/LoadTestLabel")) == kTest &&
               a.text(kMain + QStringLiteral("/CategoryLabel")) == kUnit;
    });
    checkEqual(a.text(kMain + QStringLiteral("/NumberWords")), QStringLiteral("10"),
               QStringLiteral("words per drill"));

    // The drill: no preview, then ten words.
    a.waitSilence();
    // The lower bound for the time booked in the drill log, so it must be taken before the button
    // is clicked.
    record.started = QDateTime::currentDateTime();
    a.click(kMain + QStringLiteral("/StartTestButton"));
    a.waitVisible(QStringLiteral("RetryModal"));
    // The same window asks both the preview question here and the retry question later, so its
    // text must be checked to know which one is being answered.
    checkEqual(a.text(QStringLiteral("RetryModal/label1")),
               QStringLiteral("Would you like to first take a look at the words you will spell?"),
               QStringLiteral("the preview question"));
    a.waitSilence();
    a.click(QStringLiteral("RetryModal/NoButton"));
    bool boardShot = false;
    for (int n = 1; n <= 10; ++n) {
        const TestWord &w = nextWord(a, test, n, QStringLiteral("Status : Trying Word %1 of 10").arg(n));
        record.order << w;
        const QString answer = answerFor(kFirstAnswers, w.word);
        // An answer is wrong only if it matches neither spelling; "color" for "colour" counts as
        // right and gets no type-along.
        const bool wrong = answer != w.word && answer != w.alt;
        note(QStringLiteral("word %1: %2, answered %3").arg(n).arg(w.word, answer));
        // Taken before the answer goes in, so that the start of a correction cannot slip past
        // typeAlong(). On the first word this stretch also holds the reply to the blank, which
        // typeAlong() passes over by its opening words.
        const int said = int(a.transcript().size());
        answerWord(app, answer, n == 1);
        if (wrong) {
            typeAlong(app, w.word, said, !boardShot);
            boardShot = true;
        }
    }

    // The retry, taken.
    a.waitVisible(QStringLiteral("RetryModal"), 120000);
    checkEqual(a.text(QStringLiteral("RetryModal/label1")),
               QStringLiteral("Would you like to retry the words you missed for half credit?"),
               QStringLiteral("the retry question"));
    // The blank on the first word must not be counted: six main spellings and one alternate make
    // 7, and the three misspellings make 3, ten in all.
    checkEqual(a.text(kMain + QStringLiteral("/CorrectCounter")), QStringLiteral("7"),
               QStringLiteral("correct count"));
    checkEqual(a.text(kMain + QStringLiteral("/IncorrectCounter")), QStringLiteral("3"),
               QStringLiteral("incorrect count"));
    a.waitSilence();
    app.shot(QStringLiteral("RetryModal"), QStringLiteral("05-retry-question.png"));
    a.click(QStringLiteral("RetryModal/YesButton"));
    for (int k = 1; k <= 3; ++k) {
        const TestWord &w =
            nextWord(a, test, 10 + k, QStringLiteral("Status : Retrying Word %1 of 3").arg(k));
        record.retried << w;
        note(
            QStringLiteral("retry %1: %2, answered %3").arg(k).arg(w.word, answerFor(kRetryAnswers, w.word)));
        // No type-along is played after a retry, not even for the answer "naybor" that is still
        // wrong; the loop goes straight on to the next word or the verdict.
        answerWord(app, answerFor(kRetryAnswers, w.word), false);
    }

    // The verdict, heard to the end, then the results window.
    a.waitFor(
        QStringLiteral("the spoken score"),
        [&] { return a.transcript().contains(QStringLiteral("That gives you a score of 80 percent.")); },
        180000);
    a.waitVisible(QStringLiteral("ResultsWindow"), 120000);
    record.ended = QDateTime::currentDateTime();
    a.waitSilence();
    // Holds everything said since this launch began, greetings included, but not the good-bye at
    // log off, which the recording does catch.
    record.spoken = a.transcript();
    QFile spoken(outputDir() + QStringLiteral("/2-drill-transcript.txt"));
    // The transcript file only helps a person reading the results, so failing to open it does not
    // fail the drill.
    if (spoken.open(QIODevice::WriteOnly))
        spoken.write(record.spoken.join(u'\n').toUtf8() + '\n');
    for (const QString &s : {QStringLiteral("For 10 words, you got 7 correct."),
                             QStringLiteral("You also got 2 correct on re-try for half credit.")})
        check(record.spoken.contains(s), QStringLiteral("not said: ") + s);
    check(!a.isVisible(kMain), QStringLiteral("the main window stays visible under the results"));
    checkEqual(a.text(QStringLiteral("ResultsWindow/ProgressTowardsMasteryStatic")),
               QStringLiteral("7 words"), QStringLiteral("progress towards mastery"));
    // Each list of the results window shows what the drill gave.
    auto rowsOf = [&](const QString &list) {
        QStringList rows;
        for (const QJsonValue &row : a.get(QStringLiteral("ResultsWindow/") + list).value("rows").toArray()) {
            QStringList cells;
            for (const QJsonValue &cell : row.toArray())
                cells << cell.toString();
            // Rows with nothing but blanks are dropped, so the row counts below cover filled rows
            // only.
            if (!cells.join(QString()).trimmed().isEmpty())
                rows << cells.join(u'|');
        }
        note(list + QStringLiteral(":\n  ") + rows.join(QStringLiteral("\n  ")));
        return rows;
    };
    const QStringList lastDrill = rowsOf(QStringLiteral("LastTestListBox"));
    checkEqual(int(lastDrill.size()), 10, QStringLiteral("rows of the last drill"));
    // The rows follow the order in which the words were asked, and each must show the answer as
    // typed. The count of ten is checked first because at(n) needs every row to exist.
    for (int n = 0; n < 10; ++n)
        check(lastDrill.at(n).contains(answerFor(kFirstAnswers, record.order.at(n).word)),
              QStringLiteral("last drill row %1: ").arg(n + 1) + lastDrill.at(n));
    const QStringList log = rowsOf(QStringLiteral("HistoryListBox"));
    checkEqual(int(log.size()), 1, QStringLiteral("rows of the drill log"));
    check(log.first().startsWith(kTest + u'|') && log.first().contains(QStringLiteral("80")),
          QStringLiteral("drill log row: ") + log.first());
    const QStringList troubles = rowsOf(QStringLiteral("TroubListbox"));
    checkEqual(int(troubles.size()), 3, QStringLiteral("rows of the troublers"));
    app.shot(QStringLiteral("ResultsWindow"), QStringLiteral("06-results.png"));

    // Back to the main window, log off, quit.
    a.close(QStringLiteral("ResultsWindow"));
    a.waitVisible(kMain);
    // The window being visible is not enough: Log off is clicked next and must be enabled, which
    // goes with the idle status.
    a.waitFor(QStringLiteral("the window idle after the drill"), [&] {
        return a.text(kMain + QStringLiteral("/Status")) == QStringLiteral("Status : Idle") &&
               a.isEnabled(kMain + QStringLiteral("/LogoffButton"));
    });
    a.waitSilence();
    a.click(kMain + QStringLiteral("/LogoffButton"));
    a.waitFor(QStringLiteral("the pupil logged off"),
              [&] { return a.text(kMain + QStringLiteral("/LoadPupilLabel")).isEmpty(); });
    check(a.transcript().contains(QStringLiteral("See you next time Robin.")),
          QStringLiteral("no good-bye at log off"));
    app.quitByMenu();
    return record;
}

// What the answers must leave in the pupil file.
void checkPupilFile(const DrillRecord &r)
{
    const QStringList lines = fileLines(pupilPath());
    auto line = [&](int n) { return lines.value(n - 1); };
    check(line(1).startsWith(QStringLiteral("Quorvel 3.5 Pupil File Format2|")),
          QStringLiteral("header: ") + line(1));
    // The quota is 10 words and 7 were right at the first try, so 3 remain. The retried words earn
    // half credit in the score but do not count towards mastery.
    checkEqual(line(2),
               QStringLiteral("You need to master 3 more words in order to achieve mastery of|\"") + kTest +
                   QStringLiteral("\". "),
               QStringLiteral("mastery message"));
    checkEqual(line(3), QStringLiteral("7"), QStringLiteral("mastery progress"));
    checkEqual(line(4), QStringLiteral("10"), QStringLiteral("mastery quota"));
    check(line(5).startsWith(QStringLiteral("EncryptedB:")) && !line(5).contains(kPassword),
          QStringLiteral("password line: ") + line(5));
    checkEqual(line(7), QStringLiteral("0"), QStringLiteral("words-per-drill choice"));
    checkEqual(line(9), kUnit + u':' + kTest, QStringLiteral("assigned test"));

    // Troublers: the first-pass misses, newest first, each as typed + the test's line.
    QStringList troublers;
    // Walks the words backwards because the newest miss stands first in the file. What was
    // answered on the retry plays no part: all three first-pass misses stay, including the two put
    // right.
    for (int i = int(r.order.size()) - 1; i >= 0; --i) {
        const TestWord &w = r.order.at(i);
        const QString answer = answerFor(kFirstAnswers, w.word);
        if (answer != w.word && answer != w.alt)
            troublers << answer + kSep17 + w.line;
    }
    checkEqual(lines.mid(9, 3), troublers, QStringLiteral("troublers"));
    for (int n = 13; n <= 59; ++n)
        checkEqual(line(n), QString(), QStringLiteral("unused troubler line %1").arg(n));

    // The drill log: one entry, then the last drill.
    const QStringList entry = line(60).split(u'\\');
    checkEqual(entry.mid(0, 3), QStringList{kTest, QStringLiteral("10"), QStringLiteral("80")},
               QStringLiteral("drill log entry"));
    // The locale's abbreviated date: day, short month name and year, no weekday.
    const QLocale locale = QLocale::system();
    // The day is the one on which the results window appeared, and the booked time is joined to it
    // further down.
    const QDate day = r.ended.date();
    const QString date = entry.value(3);
    // Looks for the parts rather than a fixed layout, because their order and punctuation depend
    // on the locale. The weekday's absence is what tells the abbreviated date from a longer one.
    check(date.contains(QString::number(day.day())) && date.contains(QString::number(day.year())) &&
              date.contains(locale.monthName(day.month(), QLocale::ShortFormat)) &&
              !date.contains(locale.dayName(day.dayOfWeek(), QLocale::ShortFormat)),
          QStringLiteral("drill log date: ") + date);
    // The short time, hours and minutes only, booked between the start of the drill and the
    // results window.
    static const QRegularExpression hoursMinutes(
        QStringLiteral("^(\\d{1,2})[:.](\\d{2})(?:\\s*([AaPp])[Mm])?$"));
    // "3:07 PM" gives hour 3 and the letter P, which becomes 15:07; "12:05 AM" becomes 0:05, and
    // "12:05 PM" stays as it is. A 24-hour time such as "15:07" has no letter and is left
    // unchanged.
    const QRegularExpressionMatch hm = hoursMinutes.match(entry.value(4));
    int hour = hm.captured(1).toInt();
    if (hm.captured(3).compare(QStringLiteral("p"), Qt::CaseInsensitive) == 0 && hour < 12)
        hour += 12;
    else if (hm.captured(3).compare(QStringLiteral("a"), Qt::CaseInsensitive) == 0 && hour == 12)
        hour = 0;
    const QTime booked(hour, hm.captured(2).toInt());
    const QDateTime at(day, booked);
    // The match must be tested on its own, because a text that does not match yields 0:00, a valid
    // time. The booked time has lost its seconds: a drill started at 10:15:40 and booked at
    // 10:15:50 reads 10:15:00, 40 seconds before its start, hence the minute allowed below.
    check(hm.hasMatch() && booked.isValid() && at >= r.started.addSecs(-60) && at <= r.ended.addSecs(1),
          QStringLiteral("drill log time: ") + entry.value(4));
    checkEqual(line(61), QStringLiteral("EndHistoryStartLastTest"), QStringLiteral("end of the drill log"));
    checkEqual(line(62), QStringLiteral("80"), QStringLiteral("last drill's score"));
    for (int n = 1; n <= 10; ++n) {
        const TestWord &w = r.order.at(n - 1);
        const QString first = answerFor(kFirstAnswers, w.word);
        const bool right = first == w.word || first == w.alt;
        // Stays empty for a word that was right at once, as it was never retried; the empty field
        // still keeps its backslashes in the row.
        QString second;
        if (!right) {
            const QString again = answerFor(kRetryAnswers, w.word);
            second = again == w.word || again == w.alt ? QStringLiteral("\u221A") : QStringLiteral("X");
        }
        // A miss carries the right spellings behind its mark. For "theatre" answered "theeter",
        // the field is X, 17 spaces and "theatre/theater", and the retry field then holds the root
        // sign for "theater".
        const QString firstTry = right ? QStringLiteral("\u221A")
                                       : QStringLiteral("X") + QString(17, u' ') + w.word + u'/' + w.alt;
        checkEqual(line(62 + n), first + u'\\' + firstTry + u'\\' + second + u'\\' + w.saying,
                   QStringLiteral("last drill row %1").arg(n));
    }
    checkEqual(line(73), QStringLiteral("StartMastered"), QStringLiteral("mastered marker"));
    QStringList mastered;
    for (const TestWord &w : r.order) {
        // Only the first pass decides: a word put right on the retry is not mastered. The main
        // spelling is listed even when the alternate was typed, so "color" leaves "colour".
        const QString answer = answerFor(kFirstAnswers, w.word);
        if (answer == w.word || answer == w.alt)
            mastered << w.word;
    }
    checkEqual(lines.mid(73), mastered, QStringLiteral("mastered words"));
    note(QStringLiteral("pupil file holds the drill log entry, %1 troublers and %2 mastered words")
             .arg(troublers.size())
             .arg(mastered.size()));
}

// Compares the recording with the transcript by length: it shows that about as much sound arrived
// as was said, not which words were heard. The recorder must have finished writing the file before
// this is called.
void checkSound(const QString &wav, const DrillRecord &r)
{
    double rms = 0, seconds = 0;
    QString report, error;
    check(SoundCheck::soxStat(wav, &rms, &seconds, &report), QStringLiteral("sox cannot read ") + wav);
    note(QStringLiteral("recording: %1 s, RMS amplitude %2").arg(seconds).arg(rms));
    check(rms > 0.005, QStringLiteral("the recording is silent:\n") + report);
    const qint64 heard = SoundCheck::voicedMs(wav, &error);
    // A negative result means the file could not be read, with the reason in error; zero would be
    // a readable recording without voice.
    check(heard >= 0, QStringLiteral("cannot read the recording: ") + error);
    const QStringList prefs = fileLines(dataFolder() + QStringLiteral("/Quorvel Preferences"));
    const qint64 spoken = SoundCheck::expectedVoicedMs(r.spoken, prefs.value(20));
    note(QStringLiteral("sound heard %1 ms; the %2 sentences said last %3 ms")
             .arg(heard)
             .arg(r.spoken.size())
             .arg(spoken));
    // Asked before the comparison below, so that a nearly empty transcript cannot pass by matching
    // a nearly empty recording.
    check(spoken > 10000, QStringLiteral("too little was said"));
    // For 60000 ms of expected speech, between 42000 and 75000 ms must be heard. The margin also
    // has to take in the good-bye, which is in the recording but not in the transcript.
    check(heard > spoken * 0.7 && heard < spoken * 1.25,
          QStringLiteral("the sound heard (%1 ms) is not about as long as the speech (%2 ms)")
              .arg(heard)
              .arg(spoken));
}

// The drill ended with the pupil logged off, yet the next launch must still ask for that pupil's
// password by itself and bring back the assigned test along with the pupil.
void remembered(const QString &program)
{
    Launch app(program, QStringLiteral("3-remembered"));
    AgentClient &a = app.agent;
    a.waitVisible(QStringLiteral("PasswordModal"));
    check(a.get(QStringLiteral("PasswordModal")).value("title").toString().endsWith(kPupil),
          QStringLiteral("the password is asked for the remembered pupil"));
    app.shot(QStringLiteral("PasswordModal"), QStringLiteral("07-remembered-pupil-password.png"));
    enterPassword(a, kPassword.toLower()); // letter case is ignored
    a.waitFor(QStringLiteral("the remembered pupil loaded"), [&] {
        return a.text(kMain + QStringLiteral("/LoadPupilLabel")) == kPupil &&
               a.text(kMain + QStringLiteral("/LoadTestLabel")) == kTest;
    });
    // The second sentence differs from the one in the drill launch because a test is already
    // loaded here, so the program goes on to the number of words instead of asking for a test.
    hearGreeting(a, 0, QStringLiteral("Hello "),
                 QStringLiteral("You may now select the number of words you want and start the drill."));
    app.shot(kMain, QStringLiteral("08-main-window-remembered.png"));
    app.quitByMenu();
}

void wrongPassword(const QString &program)
{
    // The bytes are read in a function called on the spot, so the file is closed again before the
    // program starts.
    const QByteArray before = [] {
        QFile f(pupilPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    Launch app(program, QStringLiteral("4-wrong-password"));
    AgentClient &a = app.agent;
    enterPassword(a, QStringLiteral("daisy"));
    a.waitVisible(QStringLiteral("MessageDialog1"));
    checkEqual(a.text(QStringLiteral("MessageDialog1/StaticText1")),
               QStringLiteral("Sorry, that's not the correct password."), QStringLiteral("the refusal"));
    app.shot(QStringLiteral("MessageDialog1"), QStringLiteral("09-wrong-password.png"));
    a.click(QStringLiteral("MessageDialog1/PushButton1"));
    // A refusal must still end in a usable main window, only with no pupil loaded.
    a.waitVisible(kMain);
    checkEqual(a.text(kMain + QStringLiteral("/LoadPupilLabel")), QString(),
               QStringLiteral("pupil after a wrong password"));
    app.quitByMenu();
    // Read after the program has quit, so anything it writes on its way out is compared too.
    const QByteArray after = [] {
        QFile f(pupilPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    check(before == after, QStringLiteral("a refused launch changed the pupil file"));
}

} // namespace

// Runs the launches in the one order that works, since each builds on the home the one before
// left. Returns 0 when all went as expected, 1 when a step failed and 2 when arguments are
// missing.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: qve2edrill <program> <recording.wav>\n");
        return 2;
    }
    const QString program = QString::fromLocal8Bit(argv[1]);
    const QString wav = QString::fromLocal8Bit(argv[2]);
    try {
        firstRun(program);

        // The sink's monitor is recorded while the drill runs.
        QProcess recorder;
        // Started after the first run, so the recording holds the drill launch alone, as the
        // transcript does. If a step throws, the recorder goes out of scope and its destructor
        // ends the process.
        recorder.start(QStringLiteral("parecord"), {QStringLiteral("--device=test_sink.monitor"),
                                                    QStringLiteral("--file-format=wav"), wav});
        check(recorder.waitForStarted(10000), QStringLiteral("parecord did not start"));
        const DrillRecord record = drill(program);
        // The recorder is asked to stop rather than killed, and waited for, so that the file is
        // finished before checkSound() reads it.
        recorder.terminate();
        check(recorder.waitForFinished(30000), QStringLiteral("parecord did not stop"));

        // Must come before the next launches, which open the same pupil again; here the file is as
        // the drill left it.
        checkPupilFile(record);
        checkSound(wav, record);
        remembered(program);
        wrongPassword(program);
    } catch (const E2EFailure &failure) {
        note(QStringLiteral("FAIL: ") + QString::fromStdString(failure.what()));
        return 1;
    }
    note(QStringLiteral("PASS"));
    return 0;
}
