// The shipped tests that the end-of-drill congratulations name: installed on first launch with
// their words and sayings, listed by the chooser, and each one, once mastered, congratulates the
// pupil and invites to a test the chooser lists.
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>

#include "drilltestkit.h"
#include "selection/subgroup.h"
#include "shell/install.h"
#include "testenv.h"

using namespace Module1;

namespace
{
const QString CR = QString(QChar(13));

QStringList seriesNames()
{
    QStringList names{"1 Basic Words", "2 Intermediate Words", "3 Tricky Words", "4 Difficult Words"};
    for (int level = 1; level <= 29; ++level)
        names << QStringLiteral("Level %1").arg(level);
    return names;
}

QStringList rowsOf(const QListWidget *list)
{
    QStringList rows;
    for (int i = 0; i < list->count(); ++i)
        rows << list->item(i)->text();
    return rows;
}
} // namespace

class ShippedSeriesTest : public QObject
{
    Q_OBJECT
    MainWindow *w = nullptr;
    // What the chooser lists for drilling: unit row → test rows, in the chooser's order.
    QList<QPair<QString, QStringList>> listed;

    QString unitOf(const QString &test) const
    {
        for (const auto &unit : listed)
            if (unit.second.contains(test))
                return unit.first;
        return QString();
    }

    QString pathOf(const QString &test) const
    {
        return NetActiveFol(false) + u'/' + unitOf(test) + u'/' + test + QStringLiteral(".txt");
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A first launch: the shipped tests go into the fresh home's support folder.
        InstallMyself();
        w = DrillKit::program();
        Selector = 2;
        SubGroup *chooser = SubGroup::shared();
        QVERIFY(chooser->isVisible());
        const QStringList units = rowsOf(chooser->ClassListBox);
        for (int row = 1; row < units.size(); ++row) {
            chooser->ClassListBox->setCurrentRow(row);
            listed.append({units.at(row), rowsOf(chooser->ClassListBoxTwo)});
        }
        chooser->CancelButton->click();
        QVERIFY(TestEnv::waitFor([] { return !SubGroup::exists(); }));
    }

    void init()
    {
        MasteredWords.clear();
        SayQueue = QStringList(1);
        Talkative = true;
        congrats = false;
        OwlMode = 1;
        NumWrds = 15;
        Percentage = 100;
    }

    // Every named test is listed, in one unit with the tests it leads to, in reading order.
    void chooserListsTheSeriesInOrder_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QStringList>("tests");
        QTest::newRow("words") << "Basic to Difficult" << seriesNames().mid(0, 4);
        QTest::newRow("levels 1-9") << "Levels 1 to 9" << seriesNames().mid(4, 9);
        QTest::newRow("levels 10-19") << "Levels 10 to 19" << seriesNames().mid(13, 10);
        QTest::newRow("levels 20-29") << "Levels 20 to 29" << seriesNames().mid(23, 10);
    }
    void chooserListsTheSeriesInOrder()
    {
        QFETCH(QString, unit);
        QFETCH(QStringList, tests);
        QStringList units;
        for (const auto &u : listed)
            units << u.first;
        QVERIFY2(units.contains(unit), qPrintable(units.join(", ")));
        for (const auto &u : listed)
            if (u.first == unit)
                QCOMPARE(u.second, tests);
        // The level units follow each other in the order of their levels.
        const int one = int(units.indexOf("Levels 1 to 9"));
        QVERIFY(one >= 0);
        QCOMPARE(units.indexOf("Levels 10 to 19"), one + 1);
        QCOMPARE(units.indexOf("Levels 20 to 29"), one + 2);
    }

    // Each test has its number of words, each word a saying that says it, and Everything holds
    // the same line; no word of the series is in two of its tests.
    void installedWordsAndSayings()
    {
        QHash<QString, QString> everything;
        TestFileFormat::TestWords all;
        QCOMPARE(TestFileFormat::read(NetActiveFol(false) + "/Everything", all), TestFileFormat::ReadResult::Ok);
        for (int i = 1; i < all.FullWord.size(); ++i)
            everything.insert(all.FullWord.at(i), all.Saying.at(i));

        QHash<QString, QString> seen; // spelling, lower case → test
        int alternates = 0;
        for (const QString &name : seriesNames()) {
            TestFileFormat::TestWords t;
            QCOMPARE(TestFileFormat::read(pathOf(name), t), TestFileFormat::ReadResult::Ok);
            const int expected = name.startsWith("Level ") ? 15 : 20;
            QVERIFY2(t.FullWord.size() - 1 == expected, qPrintable(name));
            for (int i = 1; i <= expected; ++i) {
                const QString word = t.Word.at(i);
                const QString saying = t.Saying.at(i);
                QVERIFY2(!word.isEmpty() && !word.contains(' '), qPrintable(name));
                // The dictation pattern: the word, a sentence that uses it, the word.
                QVERIFY2(saying.startsWith(word + ". ") && saying.endsWith(' ' + word + '.'),
                         qPrintable(name + ": " + saying));
                const QString sentence = saying.mid(word.size() + 2, saying.size() - 2 * word.size() - 4);
                QVERIFY2(sentence.contains(
                             QRegularExpression("\\b" + QRegularExpression::escape(word) + "\\b",
                                                QRegularExpression::CaseInsensitiveOption)),
                         qPrintable(name + ": " + saying));
                QVERIFY2(sentence.size() >= 10, qPrintable(saying));
                QCOMPARE(everything.value(t.FullWord.at(i)), saying);
                if (!t.AltWord.at(i).isEmpty())
                    ++alternates;
                for (const QString &spelling : {word, t.AltWord.at(i)}) {
                    if (spelling.isEmpty())
                        continue;
                    const QString key = spelling.toLower();
                    QVERIFY2(!seen.contains(key),
                             qPrintable(spelling + " in " + name + " and " + seen.value(key)));
                    seen.insert(key, name);
                }
            }
        }
        QVERIFY2(alternates >= 10, qPrintable(QString::number(alternates)));
    }

    // Mastering a named test: the congratulation, the spoken sentences, and an invitation to a test
    // that the chooser lists (the number before a series name is left out of the invitation).
    void masteryInvitesToAListedTest_data()
    {
        QTest::addColumn<QString>("test");
        QTest::addColumn<QString>("invited"); // empty: the last of the words, no invitation
        const QStringList names = seriesNames();
        QTest::newRow("1 Basic Words") << names.at(0) << names.at(1);
        QTest::newRow("2 Intermediate Words") << names.at(1) << names.at(2);
        QTest::newRow("3 Tricky Words") << names.at(2) << names.at(3);
        QTest::newRow("4 Difficult Words") << names.at(3) << QString();
        for (int level = 1; level <= 29; ++level) {
            const QString name = QStringLiteral("Level %1").arg(level);
            QTest::newRow(qPrintable(name)) << name << (level < 29 ? QStringLiteral("Level %1").arg(level + 1)
                                                                   : names.at(0));
        }
    }
    void masteryInvitesToAListedTest()
    {
        QFETCH(QString, test);
        QFETCH(QString, invited);
        TestFile = pathOf(test);
        w->ParseLoadTest();
        QCOMPARE(w->LoadTestLabel->text(), test);
        MasteredWords = Word.mid(1);
        w->CalcEndofDrill();

        QVERIFY(congrats);
        QCOMPARE(OwlMode, 3);
        QVERIFY2(Mastery.startsWith("Congratulations!" + CR + CR + "You've mastered \""), qPrintable(Mastery));
        QVERIFY2(SayQueue.size() >= 3 && SayQueue.at(1).startsWith("Congratulations! You've mastered "),
                 qPrintable(SayQueue.join(" / ")));

        const QRegularExpressionMatch m = QRegularExpression("Now try drilling on \"([^\"]+)\"").match(Mastery);
        if (invited.isEmpty()) {
            QVERIFY2(!m.hasMatch(), qPrintable(Mastery));
            QVERIFY(Mastery.endsWith("You are a master speller!"));
            QCOMPARE(SayQueue.last(), QStringLiteral("You are a master speller!"));
            return;
        }
        QVERIFY2(m.hasMatch(), qPrintable(Mastery));
        QVERIFY2(SayQueue.last().contains("Now try drilling on"), qPrintable(SayQueue.last()));
        // The tests the pupil finds under the invited name.
        const QString named = m.captured(1);
        const QRegularExpression numbered("^\\d+ " + QRegularExpression::escape(named) + "$",
                                          QRegularExpression::CaseInsensitiveOption);
        QStringList found;
        for (const auto &unit : listed)
            for (const QString &row : unit.second)
                if (row.compare(named, Qt::CaseInsensitive) == 0 || numbered.match(row).hasMatch())
                    found << row;
        // The series' own test, and no other test of that name in another unit.
        QCOMPARE(found, QStringList{invited});
    }

    // No two shipped tests bear the same name, in any letter case and also with a series'
    // number left out as the congratulations leave it out: a name leads to one list.
    void noTestNameRepeatedAcrossUnits()
    {
        const QRegularExpression seriesNumber(QStringLiteral("^\\d+ "));
        QHash<QString, QString> unitOfName; // lower-case test name → its unit
        int tests = 0;
        for (const auto &unit : listed)
            for (const QString &test : unit.second) {
                ++tests;
                const QString key = QString(test).remove(seriesNumber).toLower();
                QVERIFY2(!unitOfName.contains(key),
                         qPrintable(test + " in " + unit.first + " and in " + unitOfName.value(key)));
                unitOfName.insert(key, unit.first);
            }
        QVERIFY2(tests >= 45, qPrintable(QString::number(tests)));
    }
};

QV_TEST_MAIN(ShippedSeriesTest)
#include "tst_shippedseries.moc"
