/*
 * Drives the main window through the agent: log on, drill, look at the results, log off. Steps
 * such as logOn and logOff end with a wait for what the window should then show, so the next step
 * starts from a known state. A drill follows the transcript: the number of "spell," sentences
 * tells which question is up, and the newest of them tells which word to type. drill joins three
 * steps that can also be called singly, which lets a driver do something between typing the last
 * answer and submitting it.
 */
#include "pupilsteps.h"

#include <QJsonArray>

using namespace E2E;

namespace PupilSteps
{

namespace
{
// kMain is defined earlier in this translation unit, so it is initialised before this constant is
// built from it.
const QString kAttempt = kMain + QStringLiteral("/SpellAttempt");

int countSpell(const QStringList &said)
{
    int n = 0;
    for (const QString &s : said)
        n += s.startsWith(QStringLiteral("spell,")) ? 1 : 0;
    return n;
}

// Walks back to the newest question and compares it whole with "spell, " plus a word's saying. If
// that question matches no word it is an error; older questions are not tried. The result refers
// into words, which must outlive it.
const Word &wordAsked(const QVector<Word> &words, const QStringList &said)
{
    for (int i = int(said.size()) - 1; i >= 0; --i) {
        if (!said.at(i).startsWith(QStringLiteral("spell,")))
            continue;
        for (const Word &w : words) {
            if (said.at(i) == QStringLiteral("spell, ") + w.saying)
                return w;
        }
        throw E2EFailure(("no test word is asked for by: " + said.at(i)).toStdString());
    }
    throw E2EFailure("no word asked");
}

// Waits for word n of count to be asked, and types its answer.
void typeAnswer(E2ELaunch &app, const QVector<Word> &words, int n, int count, int spokenBefore, const QString &who)
{
    AgentClient &a = app.agent;
    const QString status = QStringLiteral("Status : Trying Word %1 of %2").arg(n).arg(count);
    // The status, the number of questions and the writable field must agree, as they need not
    // change at the same moment. With 5 questions spoken before the drill, word 2 is up when the
    // transcript holds 7. The count keeps the previous question from being taken for this one.
    a.waitFor(
        who + QStringLiteral(": ") + status,
        [&] {
            // A question before the first word (troublers, a retry) is answered No.
            if (a.isVisible(QStringLiteral("RetryModal")) && a.isEnabled(QStringLiteral("RetryModal/NoButton")))
                a.click(QStringLiteral("RetryModal/NoButton"));
            return a.text(kMain + QStringLiteral("/Status")) == status &&
                   countSpell(a.transcript()) == spokenBefore + n && !a.get(kAttempt).value("readOnly").toBool();
        },
        120000);
    a.waitSilence();
    const Word &w = wordAsked(words, a.transcript());
    a.type(kAttempt, w.word);
    // The whole answer is in the field when this returns, so the caller may submit at once.
    a.waitFor(QStringLiteral("the typed answer"), [&] { return a.text(kAttempt) == w.word; });
}
} // namespace

// Holds just the entries that differ; E2ELaunch lays them over the system environment.
QProcessEnvironment homeEnv(const QString &home)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("QV_SPEECH"), QStringLiteral("silent"));
    return env;
}

// For machine "A" the home comes from QV_E2E_HOME_A and the display from QV_E2E_DISPLAY_A.
QProcessEnvironment machineEnv(const QString &machine)
{
    QProcessEnvironment env = homeEnv(qEnvironmentVariable(qPrintable(QStringLiteral("QV_E2E_HOME_") + machine)));
    env.insert(QStringLiteral("DISPLAY"), qEnvironmentVariable(qPrintable(QStringLiteral("QV_E2E_DISPLAY_") + machine)));
    return env;
}

void typeInto(AgentClient &a, const QString &field, const QString &text)
{
    a.waitVisible(field, 30000);
    // Typed before its window is active, the text reaches the field without the keyboard focus:
    // a file dialog then writes what it selects in its list over it.
    a.waitActive(field.section(u'/', 0, 0));
    a.call({{"cmd", "retype"}, {"path", field}, {"text", text}});
    a.waitFor(field + QStringLiteral(" to read ") + text, [&] { return a.text(field) == text; });
}

void waitGone(AgentClient &a, const QString &window)
{
    a.waitFor(window + QStringLiteral(" to close"), [&] { return !a.isVisible(window); });
}

void enterPassword(AgentClient &a, const QString &password)
{
    a.waitVisible(QStringLiteral("PasswordModal"));
    typeInto(a, QStringLiteral("PasswordModal/PasswordField"), password);
    a.click(QStringLiteral("PasswordModal/OKButton"));
    waitGone(a, QStringLiteral("PasswordModal"));
}

void selectRow(AgentClient &a, const QString &list, const QString &row)
{
    // The list may be filled after it is shown, so the row is waited for before it is selected.
    a.waitFor(row + QStringLiteral(" in ") + list, [&] { return a.items(list).contains(row); });
    a.select(list, row);
    a.waitFor(row + QStringLiteral(" selected"), [&] {
        // Items and index come from one reply, so they belong to the same moment. An index of -1
        // yields an empty string, which matches no named row.
        const QJsonObject l = a.get(list);
        return l.value("items").toArray().at(l.value("index").toInt()).toString() == row;
    });
}

void pickInChooser(AgentClient &a, const QString &first, const QString &second)
{
    a.waitVisible(QStringLiteral("SubGroup"));
    selectRow(a, QStringLiteral("SubGroup/ClassListBox"), first);
    // Comes after the first list, and selectRow waits until this one holds the row. An empty
    // second leaves this list untouched.
    if (!second.isEmpty())
        selectRow(a, QStringLiteral("SubGroup/ClassListBoxTwo"), second);
    a.click(QStringLiteral("SubGroup/OKButton"));
}

void logOn(E2ELaunch &app, const QString &className, const QString &pupil, const QString &password,
           const QString &test, const QString &words)
{
    AgentClient &a = app.agent;
    a.waitSilence();
    a.click(kMain + QStringLiteral("/ChoosePupilButton"));
    pickInChooser(a, className, pupil);
    enterPassword(a, password);
    a.waitFor(pupil + QStringLiteral(" logged on with ") + test + QStringLiteral(" and ") + words +
                  QStringLiteral(" words"),
              [&] {
                  return a.text(kMain + QStringLiteral("/LoadPupilLabel")) == pupil &&
                         a.text(kMain + QStringLiteral("/LoadTestLabel")) == test &&
                         a.text(kMain + QStringLiteral("/NumberWords")) == words;
              });
}

void drillToLastAnswer(E2ELaunch &app, const QVector<Word> &words, int count, const QString &who)
{
    AgentClient &a = app.agent;
    a.waitSilence();
    // Counted in silence and before the start, so that typeAnswer can leave the questions of
    // earlier drills out.
    const int spokenBefore = countSpell(a.transcript());
    a.click(kMain + QStringLiteral("/StartTestButton"));
    for (int n = 1; n <= count; ++n) {
        typeAnswer(app, words, n, count, spokenBefore, who);
        // With a count of 3, words 1 and 2 are submitted and word 3 stays typed in the field.
        if (n < count)
            a.click(kMain + QStringLiteral("/SubmitButton"));
    }
}

void submitLastAnswer(E2ELaunch &app)
{
    app.agent.click(kMain + QStringLiteral("/SubmitButton"));
}

void closeResults(E2ELaunch &app, const QString &who)
{
    AgentClient &a = app.agent;
    a.waitVisible(QStringLiteral("ResultsWindow"), 120000);
    a.waitSilence();
    // After the congratulation on a mastered test the window turns to the mastery status, and
    // opens again for it when it was closed before.
    const QStringList said = a.transcript();
    // Looking at just the last two sentences keeps the congratulation of an earlier drill from
    // matching.
    if (said.mid(said.size() - 2).join(u'\n').contains(QStringLiteral("You've mastered"))) {
        a.waitFor(QStringLiteral("the mastery status shown"), [&] {
            return a.get(QStringLiteral("ResultsWindow/ResultsPanelTabs")).value("index").toInt() == 1;
        });
        a.waitSilence();
    }
    app.shot(QStringLiteral("ResultsWindow"), who + QStringLiteral("-results.png"));
    a.close(QStringLiteral("ResultsWindow"));
    waitGone(a, QStringLiteral("ResultsWindow"));
}

void drill(E2ELaunch &app, const QVector<Word> &words, int count, const QString &who)
{
    drillToLastAnswer(app, words, count, who);
    submitLastAnswer(app);
    closeResults(app, who);
    note(who + QStringLiteral(": drilled %1 words").arg(count));
}

void logOff(E2ELaunch &app, const QString &who)
{
    AgentClient &a = app.agent;
    a.waitSilence();
    a.click(kMain + QStringLiteral("/LogoffButton"));
    // The emptied pupil label is the sign that the pupil is gone; logOn waits for the same label
    // to be filled.
    a.waitFor(who + QStringLiteral(": logged off"),
              [&] { return a.text(kMain + QStringLiteral("/LoadPupilLabel")).isEmpty(); });
    a.waitSilence();
    note(who + QStringLiteral(": logged off"));
}

} // namespace PupilSteps
