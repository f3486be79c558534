// One pupil on two computers at once, end to end, on the real program (argument 1): two
// launches, each in its own home linked to the one network folder that sharedpupil.sh wrote by
// hand, both running the whole time:
//   1. Ada logs on at A (Week 1, 10 words per drill, her password Maple7);
//   2. at B the teacher opens the class editor on her class and sets her password, 15 words
//      per drill and the test Week 2, and saves;
//   3. Ada drills Week 1 at A (the booking saves her file there);
//   4. Ada logs on at B with the password the teacher set, gets Week 2 and 15 words, and drills;
//   5. she logs off at A, then at B; both launches quit.
// The pupil file then holds the teacher's changes and both drills, line by line against a
// hand-written expectation (the dates, times and mastery texts of the drills by pattern).
#include "launchkit.h"
#include "pupilsteps.h"

#include "mainwindow/pupilfile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <cstdio>

using namespace E2E;
using namespace PupilSteps;

namespace
{

const QString kClass = QStringLiteral("Room 5");
const QString kPupil = QStringLiteral("Ada");
const QString kUnit = QStringLiteral("Unit A");
const QChar kCheck(0x221A);

const QVector<Word> kWeek1{{QStringLiteral("apple"), QStringLiteral("apple. I ate an apple. apple.")},
                           {QStringLiteral("river"), QStringLiteral("river. We swam in the river. river.")},
                           {QStringLiteral("stone"), QStringLiteral("stone. A stone in my shoe. stone.")}};
const QVector<Word> kWeek2{{QStringLiteral("cloud"), QStringLiteral("cloud. A cloud in the sky. cloud.")},
                           {QStringLiteral("bread"), QStringLiteral("bread. We bake bread. bread.")},
                           {QStringLiteral("green"), QStringLiteral("green. The grass is green. green.")}};

QString pupilFile()
{
    return qEnvironmentVariable("QV_E2E_NETWORK") + QStringLiteral("/Pupils/") + kClass + u'/' + kPupil +
           QStringLiteral(".qvp");
}

void logOn(E2ELaunch &app, const QString &password, const QString &test, const QString &words)
{
    PupilSteps::logOn(app, kClass, kPupil, password, test, words);
}

// ---- The class editor at B ----

void teacherEdits(E2ELaunch &app)
{
    AgentClient &a = app.agent;
    const QString ce = QStringLiteral("PupilGroupsWindow/");
    a.waitSilence();
    a.trigger(QStringLiteral("PupilGroupsMenu"));
    enterPassword(a, QStringLiteral("Heron42"));
    pickInChooser(a, kClass, QString());
    a.waitVisible(QStringLiteral("PupilGroupsWindow"));
    selectRow(a, ce + QStringLiteral("PupilListBox"), kPupil + QStringLiteral(".qvp"));
    typeInto(a, ce + QStringLiteral("PasswordEditField"), QStringLiteral("Zebra9"));
    a.waitFor(QStringLiteral("Set enabled"), [&] { return a.isEnabled(ce + QStringLiteral("SetButton")); });
    a.click(ce + QStringLiteral("SetButton"));
    a.call({{"cmd", "pick"}, {"path", ce + QStringLiteral("NumberWordsPop")}, {"text", "15"}});
    a.waitFor(QStringLiteral("15 words per drill"), [&] { return a.text(ce + QStringLiteral("NumberWordsPop")) == u"15"; });
    a.click(ce + QStringLiteral("SelectTestButton"));
    pickInChooser(a, kUnit, QStringLiteral("Week 2"));
    a.waitFor(QStringLiteral("Week 2 shown"),
              [&] { return a.text(ce + QStringLiteral("TestLabel")) == QStringLiteral("Week 2"); });
    app.shot(QStringLiteral("PupilGroupsWindow"), QStringLiteral("b-class-editor.png"));
    a.click(ce + QStringLiteral("OKButton"));
    waitGone(a, QStringLiteral("PupilGroupsWindow"));
    const QStringList lines = fileLines(pupilFile());
    checkEqual(PupilFileFormat::passwordFromLine(lines.value(4)), QStringLiteral("Zebra9"),
               QStringLiteral("the password the class editor saved"));
    checkEqual(lines.value(6), QStringLiteral("1"), QStringLiteral("the words per drill the class editor saved"));
    checkEqual(lines.value(8), QStringLiteral("Unit A:Week 2"), QStringLiteral("the test the class editor saved"));
    note(QStringLiteral("B: the class editor saved Ada's password, words per drill and test"));
}

// ---- The file at the end ----

QString escaped(const QString &text)
{
    return QRegularExpression::escape(text);
}

// A drill-log row of today's drill: the date and time as the system writes them.
QString drillRow(const QString &test, int words)
{
    return escaped(test + u'\\' + QString::number(words) + QStringLiteral("\\100\\")) + QStringLiteral("[^\\\\]+\\\\[^\\\\]+");
}

// A last-drill row: one of the words, right at the first try, with what was said for it.
QString lastDrillRow(const QVector<Word> &words)
{
    QStringList rows;
    for (const Word &w : words)
        rows << escaped(w.word + u'\\' + kCheck + QStringLiteral("\\\\") + w.saying);
    return u'(' + rows.join(u'|') + u')';
}

void checkPupilFile()
{
    const QByteArray bytes = fileBytes(pupilFile());
    check(bytes.endsWith('\r') && !bytes.contains('\n'),
          QStringLiteral("the pupil file's lines do not all end in a carriage return"));
    QStringList lines = QString::fromUtf8(bytes).split(u'\r');
    lines.removeLast();

    // Line by line as the file must read; patterns only where a drill decides the text.
    QStringList expected{
        escaped(QStringLiteral("Quorvel 3.5 Pupil File Format2|")),
        QStringLiteral(".+"), // the mastery text of the last drill
        QStringLiteral("[0-9]+"),
        QStringLiteral("[0-9]+"),
        QStringLiteral("EncryptedB:.+"), // Zebra9, checked below
        escaped(QStringLiteral("2/1")),
        escaped(QStringLiteral("1")),
        escaped(QStringLiteral("False")),
        escaped(QStringLiteral("Unit A:Week 2")),
        escaped(QStringLiteral("roket") + QChar(17) + QStringLiteral("rocket") + QChar(17)),
    };
    for (int i = 0; i < 49; ++i)
        expected << QString();
    expected << escaped(QStringLiteral("Week 1\\10\\80\\1 Mar 2026\\09:00")) << drillRow(QStringLiteral("Week 1"), 10)
             << drillRow(QStringLiteral("Week 2"), 15) << escaped(QStringLiteral("EndHistoryStartLastTest"))
             << escaped(QStringLiteral("100"));
    for (int i = 0; i < 15; ++i)
        expected << lastDrillRow(kWeek2);
    expected << escaped(QStringLiteral("StartMastered"));

    check(lines.size() >= expected.size(),
          QStringLiteral("the pupil file has %1 lines, fewer than %2:\n").arg(lines.size()).arg(expected.size()) +
              lines.join(u'\n'));
    for (int i = 0; i < expected.size(); ++i) {
        const QRegularExpression line(QRegularExpression::anchoredPattern(expected.at(i)));
        check(line.match(lines.at(i)).hasMatch(), QStringLiteral("line %1 of the pupil file reads \"%2\", expected \"%3\"")
                                                      .arg(i + 1)
                                                      .arg(lines.at(i), expected.at(i)));
    }
    checkEqual(PupilFileFormat::passwordFromLine(lines.at(4)), QStringLiteral("Zebra9"),
               QStringLiteral("the password in the pupil file"));
    // The mastered words after the marker: words of the two tests, each once.
    QSet<QString> seen;
    QSet<QString> known;
    for (const Word &w : kWeek1 + kWeek2)
        known << w.word;
    for (const QString &word : lines.mid(expected.size())) {
        check(known.contains(word) && !seen.contains(word), QStringLiteral("mastered word \"%1\"").arg(word));
        seen << word;
    }
    note(QStringLiteral("the pupil file holds the teacher's changes and both drills"));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: qve2esharedpupil <program>\n");
        return 2;
    }
    const QString program = QString::fromLocal8Bit(argv[1]);
    try {
        E2ELaunch a(program, QStringLiteral("a"), machineEnv(QStringLiteral("A")));
        E2ELaunch b(program, QStringLiteral("b"), machineEnv(QStringLiteral("B")));
        for (E2ELaunch *launch : {&a, &b}) {
            launch->agent.waitVisible(kMain);
            launch->agent.waitFor(QStringLiteral("the network title"), [&] {
                return launch->agent.get(kMain).value("title").toString().endsWith(QStringLiteral(" : Network"));
            });
        }
        logOn(a, QStringLiteral("Maple7"), QStringLiteral("Week 1"), QStringLiteral("10"));
        note(QStringLiteral("A: Ada logged on"));
        teacherEdits(b);
        drill(a, kWeek1, 10, QStringLiteral("a"));
        logOn(b, QStringLiteral("Zebra9"), QStringLiteral("Week 2"), QStringLiteral("15"));
        note(QStringLiteral("B: Ada logged on with the teacher's password, test and words per drill"));
        drill(b, kWeek2, 15, QStringLiteral("b"));
        logOff(a, QStringLiteral("a"));
        logOff(b, QStringLiteral("b"));
        checkPupilFile();
        a.quitByMenu();
        b.quitByMenu();
        checkPupilFile();
    } catch (const E2EFailure &failure) {
        note(QStringLiteral("FAIL: ") + QString::fromStdString(failure.what()));
        return 1;
    }
    note(QStringLiteral("PASS"));
    return 0;
}
