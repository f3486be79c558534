#pragma once
// The fixture pupil of the results window's tests and a stand-in for the main window, whose
// labels the results window reads.
#include <QLabel>
#include <QMainWindow>

#include "results/resultscontrols.h"
#include "shell/module1.h"

namespace
{

const QString Check(QChar(0x221A));
const QString Blanks(17, QLatin1Char(' '));

// Stands in for the main window where the results window looks: a top-level window named
// "MainWindow" holding the pupil, test and unit labels.
struct MainWindowStandIn {
    QMainWindow window;
    QLabel *LoadTestLabel = nullptr;
    QLabel *LoadPupilLabel = nullptr;
    QLabel *CategoryLabel = nullptr;
    MainWindowStandIn()
    {
        window.setObjectName(QStringLiteral("MainWindow"));
        auto label = [this](const char *name) {
            auto *l = new QLabel(&window);
            l->setObjectName(QString::fromLatin1(name));
            return l;
        };
        LoadTestLabel = label("LoadTestLabel");
        LoadPupilLabel = label("LoadPupilLabel");
        CategoryLabel = label("CategoryLabel");
    }
};

void clearRecords()
{
    using namespace Module1;
    History = StringGrid(5, 200);
    for (QStringList *l : {&TIncorrect, &TWord, &TAltWord, &TFullWord, &TSaying, &TEntireLine, &SpellAtmpt,
                           &FirstTry, &SecondTry, &LTSaying})
        *l = QStringList(51);
    LTPercent = 0;
    Word = QStringList(1);
    MasteredWords.clear();
    Mastery.clear();
    MasteryProgress = MasteryQuota = -1;
}

void addDrill(int r, const QString &test, const QString &words, const QString &score, const QString &time)
{
    Module1::History(1, r) = test;
    Module1::History(2, r) = words;
    Module1::History(3, r) = score;
    Module1::History(4, r) = QStringLiteral("Dec %1, 2026").arg(r);
    Module1::History(5, r) = time;
}

void addTroubler(int i, const QString &typed, const QString &word, const QString &alt, const QString &saying)
{
    Module1::TIncorrect[i] = typed;
    Module1::TWord[i] = word;
    Module1::TAltWord[i] = alt;
    Module1::TFullWord[i] = alt.isEmpty() ? word : word + "/" + alt;
    Module1::TSaying[i] = saying;
}

void addLastWord(int n, const QString &typed, const QString &full, bool right, const QString &retry,
                 const QString &saying)
{
    Module1::SpellAtmpt[n] = typed;
    Module1::FirstTry[n] = right ? Check : "X" + Blanks + full;
    Module1::SecondTry[n] = retry;
    Module1::LTSaying[n] = saying;
}

// The fixture pupil: three logged drills, three troublers (one with an alternate spelling
// and no saying), a last drill of four words with two misses (one retried right, one wrong)
// and a loaded test of five words, two of them mastered.
void loadFixturePupil()
{
    clearRecords();
    addDrill(1, "Short A Words", "10", "80", "9:00 AM");
    addDrill(2, "Short A Words", "20", "50", "9:30 AM");
    addDrill(3, "Long Vowels", "3", "100", "10:00 AM");
    addTroubler(1, "colr", "color", "colour", "");
    addTroubler(2, "dgo", "dog", "", "My dog barks.");
    addTroubler(3, "kat", "cat", "", "The cat sat.");
    addLastWord(1, "cat", "cat", true, "", "The cat sat.");
    addLastWord(2, "dgo", "dog", false, Check, "My dog barks.");
    addLastWord(3, "colr", "color/colour", false, "X", "color");
    addLastWord(4, "sun", "sun", true, "", "The sun is hot.");
    Module1::LTPercent = 63;
    Module1::Word = QStringList{"", "cat", "dog", "sun", "color", "hat"};
    Module1::MasteredWords = QStringList{"cat", "sun", "Hat"};
    Module1::Mastery = QStringLiteral("You have 3 more words to master in short a words.");
}

QList<QStringList> rowsOf(const ResultsListBox *list)
{
    QList<QStringList> rows;
    for (int r = 0; r < list->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c)
            cells << list->Cell(r, c);
        rows << cells;
    }
    return rows;
}

} // namespace
