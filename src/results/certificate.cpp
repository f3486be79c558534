// The certificate of mastery: a double frame, the award lines centred on x 285, and the
// test's words with a spelling in alphabetical order, column by column, in up to six columns
// of 28.
#include <QLocale>
#include <algorithm>

#include "results/resultsprint.h"
#include "shell/module1_testlist.h"

namespace ResultsPrint
{

namespace
{
constexpr int MaxRows = 28;
constexpr int MaxWords = 6 * MaxRows;
} // namespace

// DrillableWords gives positions in the list rather than words, so the words are copied out in
// test order before sorting.
QStringList sortedWords(const QStringList &word)
{
    QStringList copy;
    for (const int i : Module1::DrillableWords(word))
        copy << word.at(i);
    // The sort ignores case and is stable: words that differ only in case, such as Polish and
    // polish, stay in test order.
    std::stable_sort(copy.begin(), copy.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return copy;
}

int certificateRows(int n)
{
    // The + 1 keeps the result above zero, since drawCertificate divides by it, and makes six
    // columns enough below the cap: 35 words give 6 rows, with 5 words in the sixth column.
    return std::min(n / 6 + 1, MaxRows);
}

void drawCertificate(Page &page, const CertificateReport &report)
{
    page.setColor(Qt::black);
    page.setPenSize(4, 4);
    page.frame(15, 15, 540, 720);
    page.setPenSize(1, 1);
    page.frame(23, 23, 524, 704);

    // The font is set before the width is taken, so both measuring and drawing use it. 285 is the
    // middle of both frames: 15 + 540 / 2 and 23 + 524 / 2.
    auto centred = [&page](const QString &text, int size, bool bold, bool italic, int y) {
        page.setFont(Page::Face::Times, size, bold, italic);
        page.text(int(285 - page.textWidth(text) / 2.0), y, text);
    };
    centred(QStringLiteral("Certificate of Spelling Mastery"), 36, true, true, 90);
    centred(QStringLiteral("Awarded to:"), 20, false, true, 125);
    centred(report.pupil, 32, true, false, 170);
    centred(QStringLiteral("for the accomplishment of mastering"), 20, false, true, 210);
    if (report.unit.isEmpty())
        centred(report.test, 20, true, false, 260);
    else
        centred(QStringLiteral("Unit: ") + report.unit + QStringLiteral(" \u2014 Test: ") + report.test, 20,
                true, false, 253);
    centred(QStringLiteral("on ") + QLocale().toString(report.today, QLocale::LongFormat), 20, false, true,
            295);

    page.setFont(Page::Face::Times, 10);
    const QStringList words = sortedWords(report.word);
    const int n = int(words.size());
    const int rows = certificateRows(n);
    for (int i = 1; i <= std::min(n, MaxWords); ++i) {
        // Columns fill downward. With 30 words in 6 rows, word 8 gets c = 2 and m = 1 and lands at
        // x 130, y 348.
        const int c = (i - 1) / rows + 1;
        const int m = (i - 1) % rows;
        page.text(85 * c - 40, 335 + 13 * m, words.at(i - 1));
    }
    // A full column ends at y 686 (335 + 13 * 27), so y 700 is free for this line; 170 words print
    // 168 and count 2 more.
    if (n > MaxWords)
        page.text(45, 700,
                  QStringLiteral("...and ") + QString::number(n - MaxWords) + QStringLiteral(" more..."));
}

} // namespace ResultsPrint
