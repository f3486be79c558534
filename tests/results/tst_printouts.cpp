// The results window's printed reports, printed to PDF and read back: the last drill, the
// troublers, the graph and drill log, and the certificate, with their page breaks.
#include "../shell/dialogdriver.h"
#include "pdfcheck.h"
#include "resultsfixture.h"
#include "testenv.h"

#include "platform/ticks.h"
#include "results/resultsprint.h"
#include "results/resultswindow.h"
#include "shell/messagedialog.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using PdfCheck::Document;

namespace
{

// Dark pixels of a page rendered at 144 dpi inside a box given in points.
int inkIn(const QImage &page, int x1, int y1, int x2, int y2, const std::function<bool(QRgb)> &ink)
{
    // At 144 dpi a point is two pixels, hence the doubled bounds. Both ends are included: a box
    // from x 50 to 515 with y1 equal to y2 still samples one row of 931 pixels.
    int n = 0;
    for (int y = 2 * y1; y <= 2 * y2; ++y)
        for (int x = 2 * x1; x <= 2 * x2; ++x)
            n += ink(page.pixel(x, y)) ? 1 : 0;
    return n;
}

// The limit of 128 keeps black text and rules but leaves out the light grey of the graph's frame.
bool dark(QRgb c)
{
    return qGray(c) < 128;
}
// Red and green must both be low, because white and light grey also have a high blue value.
bool blue(QRgb c)
{
    return qBlue(c) > 100 && qRed(c) < 90 && qGreen(c) < 90;
}

// Positions are in points, with x the left edge of the word and y its baseline. The checks return
// from this helper only: a failure marks the running test as failed, but the caller goes on to its
// next line.
void expectAt(const Document &doc, int page, const QString &text, double x, double baseline)
{
    // Of the words with this text, the one nearest the expected baseline.
    const PdfCheck::Word *w = nullptr;
    // Only the baseline decides between equal words, not x. At an exact tie the strict < keeps the
    // first one found, as when two words "X" stand in one row.
    for (const PdfCheck::Word &word : doc.words)
        if (word.page == page && word.text == text &&
            (!w || qAbs(word.baseline() - baseline) < qAbs(w->baseline() - baseline)))
            w = &word;
    QVERIFY2(w, qPrintable(QStringLiteral("\"%1\" not on page %2").arg(text).arg(page)));
    QVERIFY2(qAbs(w->xMin - x) <= 1.0, qPrintable(QStringLiteral("%1 at x %2").arg(text).arg(w->xMin)));
    QVERIFY2(qAbs(w->baseline() - baseline) <= 1.0,
             qPrintable(QStringLiteral("%1 at y %2").arg(text).arg(w->baseline())));
}

} // namespace

// Each test fills the Module1 records, opens the results window, presses a print button and reads
// the PDF back. The records must be ready before openWindow() is called, and printed() is called
// after the button's action has returned.
class TestPrintouts : public QObject
{
    Q_OBJECT
    MainWindowStandIn *main = nullptr;
    // The folder and the PDFs in it are deleted together with this object.
    QTemporaryDir out;
    QString pdf;
    // Handed by address to printTo() and read as the number of times the print dialog was asked
    // for. init() sets it back to 0.
    int asked = 0;

    ResultsWindow *openWindow()
    {
        ResultsWindow *w = ResultsWindow::shared();
        main->window.hide();
        return w;
    }
    // With no file there is an empty Document, so a test that printed nothing fails in its own
    // comparisons and not while reading.
    Document printed() { return QFileInfo::exists(pdf) ? PdfCheck::read(pdf) : Document(); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(out.isValid());
        main = new MainWindowStandIn;
        // A fixed clock makes the date on the certificate predictable: certificateLines() expects
        // this same 13 December 2026.
        Platform::setNowSource([] { return QDateTime(QDate(2026, 12, 13), QTime(10, 0)); });
    }
    void cleanupTestCase()
    {
        // The print dialog hook and the clock are set outside this object, so they are put back
        // before it goes.
        ResultsPrint::setPrintDialogForTests(nullptr);
        Platform::setNowSource(nullptr);
        delete main;
    }
    // Runs before each test and each data row. Tests that need their own records call
    // clearRecords() afterwards; the others print the fixture pupil's.
    void init()
    {
        loadFixturePupil();
        // These texts reappear in the printouts: the name in the report headings and on the
        // certificate, the test name on the certificate's test line.
        main->LoadPupilLabel->setText("Ann Smith");
        main->LoadTestLabel->setText("Short A Words");
        main->CategoryLabel->clear();
        Module1::QuitWindowClose = true;
        Module1::quitwindow = false;
        Module1::DHistoryClearing = false;
        asked = 0;
        // QV_PDF_DIR keeps the printouts for a look.
        const QString folder =
            qEnvironmentVariableIsSet("QV_PDF_DIR") ? qEnvironmentVariable("QV_PDF_DIR") : out.path();
        // A test without data has no tag, which gives an empty string. Otherwise each run of other
        // characters becomes one hyphen: the row "50 then 100" of graphLog prints to
        // graphLog-50-then-100.pdf.
        QString tag = QString::fromUtf8(QTest::currentDataTag());
        tag.replace(QRegularExpression("[^A-Za-z0-9]+"), "-");
        pdf = QDir(folder).filePath(
            QStringLiteral("%1%2.pdf").arg(QTest::currentTestFunction(), tag.isEmpty() ? "" : "-" + tag));
        // A printout left in a kept folder by an earlier run would otherwise pass for a new one,
        // and would break the tests that expect no file.
        QFile::remove(pdf);
        // Accepting the print dialog is the normal case. cancelPrintsNothing() calls this again
        // with false.
        PdfCheck::printTo(pdf, true, &asked);
    }
    void cleanup()
    {
        // The next test must get a new window that reads its own records, so closing has to end
        // this one, and the check below insists on it.
        if (ResultsWindow::exists())
            ResultsWindow::shared()->close();
        QVERIFY(!ResultsWindow::exists());
    }

    void cancelPrintsNothing_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("last drill") << "PrintTestButton";
        QTest::newRow("troublers") << "PrintListButton";
        QTest::newRow("graph and log") << "PrintLogGraphButton";
        QTest::newRow("certificate") << "CertificateButton";
    }
    void cancelPrintsNothing()
    {
        QFETCH(QString, button);
        PdfCheck::printTo(pdf, false, &asked);
        Module1::MasteredWords = QStringList{"cat", "dog", "sun", "color", "hat"}; // certificate on
        ResultsWindow *w = openWindow();
        // Found by object name, so that one test body serves the four buttons. A disabled button
        // would ignore the click, so that is ruled out first.
        auto *b = w->findChild<QPushButton *>(button);
        QVERIFY(b && b->isEnabled());
        QTest::mouseClick(b, Qt::LeftButton);
        // Shows that the click got as far as the print dialog. Without this, a button that did
        // nothing would also leave no file.
        QCOMPARE(asked, 1);
        QVERIFY(!QFileInfo::exists(pdf));
        QVERIFY(!MessageDialog1::exists());
    }

    // ---- Last drill ----

    void lastDrill()
    {
        // Ten words, three missed: retried right, retried wrong, not retried.
        clearRecords();
        // Ten right answers are laid down first, then rows 3, 5 and 8 are written over with the
        // misses.
        for (int n = 1; n <= 10; ++n)
            addLastWord(n, QStringLiteral("word%1").arg(n), QStringLiteral("word%1").arg(n), true, "", "");
        addLastWord(3, "wrd", "word3", false, Check, "");
        addLastWord(5, "colr", "color/colour", false, "X", "");
        addLastWord(8, "wd", "word8", false, "", "");
        // Seven of ten right. The heading is expected to show this figure as "70%".
        Module1::LTPercent = 70;
        // The report's date belongs to the last log entry, not to the clock: with two entries "Dec
        // 2, 2026" is expected, although the clock says the 13th.
        addDrill(1, "Old", "10", "50", "9:00 AM");
        addDrill(2, "Spring", "10", "70", "9:30 AM");
        ResultsWindow *w = openWindow();
        QTest::mouseClick(w->PrintTestButton, Qt::LeftButton);
        const Document doc = printed();
        QCOMPARE(doc.pages, 1);

        expectAt(doc, 1, "Quorvel", 50, 30);
        QCOMPARE(doc.lineAt(1, 30), QStringLiteral("Quorvel Last Drill Score for this drill: 70%"));
        // The score is set against the right margin, so its right edge is checked; its left edge
        // would shift with the width of the text.
        QVERIFY(qAbs(doc.find(1, "70%")->xMax - 515) <= 1.0);
        expectAt(doc, 1, "Name:", 50, 70);
        QCOMPARE(doc.lineAt(1, 70), QStringLiteral("Name: Ann Smith Date: Dec 2, 2026"));
        QVERIFY(qAbs(doc.find(1, "2026")->xMax - 515) <= 1.0);
        expectAt(doc, 1, "#", 50, 120);
        expectAt(doc, 1, "First", 211, 120);
        expectAt(doc, 1, "Correction:", 284, 120);
        expectAt(doc, 1, "Retry:", 467, 120);

        const QImage page = PdfCheck::render(pdf, 1, 144);
        QVERIFY(inkIn(page, 50, 125, 515, 125, dark) > 400); // the rule
        for (int n = 1; n <= 10; ++n) {
            // Rows are 18 points apart from a first baseline of 140, so row 3 is at 176 and row 10
            // at 302.
            const int y = 140 + 18 * (n - 1);
            expectAt(doc, 1, QStringLiteral("%1.").arg(n), 50, y);
            const bool missed = n == 3 || n == 5 || n == 8;
            // The second column holds what the pupil typed, so a missed row shows the misspelling
            // and not the word.
            expectAt(doc, 1,
                     missed ? (n == 3   ? "wrd"
                               : n == 5 ? "colr"
                                        : "wd")
                            : QStringLiteral("word%1").arg(n),
                     80, y);
            // A tick is looked for as ink, not as text, in a box 10 points wide reaching from 8
            // points above the baseline to 1 below.
            const int firstTick = inkIn(page, 232, y - 8, 242, y + 1, dark);
            const int retryInk = inkIn(page, 482, y - 8, 492, y + 1, dark);
            if (!missed) {
                QVERIFY2(firstTick > 10, qPrintable(QStringLiteral("no tick in row %1").arg(n)));
                QCOMPARE(retryInk, 0);
                QCOMPARE(doc.lineAt(1, y), QStringLiteral("%1. word%1").arg(n));
                continue;
            }
            // "X", 17 blanks and the correct spelling.
            expectAt(doc, 1, "X", 232, y);
            // A word with two accepted spellings prints both of them as the correction.
            const QString full = n == 5 ? "color/colour" : QStringLiteral("word%1").arg(n);
            const PdfCheck::Word *correction = nullptr;
            // The row is matched by its baseline. The misspelling in the same row has a different
            // text, so it can't be taken for the correction.
            for (const PdfCheck::Word &word : doc.words)
                if (word.page == 1 && word.text == full && qAbs(word.baseline() - y) <= 1.0)
                    correction = &word;
            QVERIFY(correction);
            QVERIFY(correction->xMin > 250);
            // The three outcomes of a retry: row 3 was right and has a tick, row 5 was wrong and
            // has a second "X" in its text, row 8 was not retried and stays blank.
            if (n == 3)
                QVERIFY(retryInk > 10); // ticked
            else if (n == 5)
                QCOMPARE(doc.lineAt(1, y), QStringLiteral("5. colr X color/colour X"));
            else
                QCOMPARE(retryInk, 0);
        }
        // 0x221A is the square root sign. The ticks must not come out in the text as that
        // character.
        for (const PdfCheck::Word &word : doc.words)
            QVERIFY(!word.text.contains(QChar(0x221A)));
    }

    void lastDrillPages_data()
    {
        QTest::addColumn<int>("words");
        QTest::addColumn<int>("logEntries");
        QTest::addColumn<QString>("date");
        // 32 words exactly fill the first page, yet a second page with only its headings is
        // expected. The day number in the date equals the number of log entries, which shows that
        // the last entry was used.
        QTest::newRow("32 words") << 32 << 200 << "Dec 200, 2026";
        QTest::newRow("50 words") << 50 << 199 << "Dec 199, 2026";
        QTest::newRow("empty log") << 33 << 0 << "";
    }
    void lastDrillPages()
    {
        QFETCH(int, words);
        QFETCH(int, logEntries);
        QFETCH(QString, date);
        clearRecords();
        for (int n = 1; n <= words; ++n)
            addLastWord(n, QStringLiteral("w%1").arg(n), QStringLiteral("w%1").arg(n), true, "", "");
        for (int r = 1; r <= logEntries; ++r)
            addDrill(r, "T", "10", "70", "9:00");
        ResultsWindow *w = openWindow();
        w->PrintTestButton_Action();
        const Document doc = printed();
        QCOMPARE(doc.pages, 2);
        // With an empty log the label stays, with nothing after it.
        const QString dateLine = date.isEmpty() ? QStringLiteral("Date:") : "Date: " + date;
        QCOMPARE(doc.lineAt(1, 70), "Name: Ann Smith " + dateLine);
        // The last row that fits: 140 + 18 * 31 = 698.
        expectAt(doc, 1, "32.", 50, 698);
        QCOMPARE(doc.lineAt(2, 30), QStringLiteral("Quorvel Last Drill - continued"));
        QCOMPARE(doc.lineAt(2, 70), "Name: Ann Smith " + dateLine);
        expectAt(doc, 2, "Date:", 350, 70);
        expectAt(doc, 2, "Retry:", 467, 120);
        QVERIFY(!doc.find(2, "Score"));
        // For 50 words this is 18, so the last row on the second page has its baseline at 140 + 18
        // * 17 = 446.
        const int onSecond = words - 32;
        int rows = 0;
        // Rows are counted by their numbers, which end with a full stop and start in the leftmost
        // column. The words themselves, such as "w33", don't end with one.
        for (const PdfCheck::Word &word : doc.onPage(2))
            rows += word.text.endsWith('.') && word.xMin < 60 ? 1 : 0;
        QCOMPARE(rows, onSecond);
        if (onSecond > 0) {
            expectAt(doc, 2, "33.", 50, 140);
            expectAt(doc, 2, QStringLiteral("%1.").arg(words), 50, 140 + 18 * (onSecond - 1));
        }
    }

    // ---- Troublers ----

    void troublers()
    {
        // No clearRecords() here: the troublers are those loaded by loadFixturePupil() in init().
        ResultsWindow *w = openWindow();
        QTest::mouseClick(w->PrintListButton, Qt::LeftButton);
        const Document doc = printed();
        QCOMPARE(doc.pages, 1);
        QCOMPARE(doc.lineAt(1, 30), QStringLiteral("Quorvel Troublers for Ann Smith"));
        expectAt(doc, 1, "Quorvel", 50, 30);
        expectAt(doc, 1, "Your", 50, 70);
        QCOMPARE(doc.lineAt(1, 70), QStringLiteral("Your Misspelling Correct Spelling"));
        expectAt(doc, 1, "Correct", 257, 70);
        expectAt(doc, 1, "colr", 50, 90);
        expectAt(doc, 1, "color/colour", 257, 90);
        expectAt(doc, 1, "dgo", 50, 108);
        expectAt(doc, 1, "cat", 257, 126);
        QVERIFY(inkIn(PdfCheck::render(pdf, 1, 144), 50, 75, 515, 75, dark) > 400);
    }

    void troublerPages_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("pages");
        QTest::newRow("1") << 1 << 1;
        // 34 troublers fill the first page, the last at 90 + 18 * 33 = 684, and a second page with
        // only column heads still follows.
        QTest::newRow("34") << 34 << 2;
        QTest::newRow("50") << 50 << 2;
    }
    void troublerPages()
    {
        QFETCH(int, count);
        QFETCH(int, pages);
        clearRecords();
        for (int i = 1; i <= count; ++i)
            addTroubler(i, QStringLiteral("t%1").arg(i), QStringLiteral("word%1").arg(i), "", "");
        ResultsWindow *w = openWindow();
        w->PrintListButton_Action();
        const Document doc = printed();
        QCOMPARE(doc.pages, pages);
        expectAt(doc, 1, "t1", 50, 90);
        expectAt(doc, 1, QStringLiteral("t%1").arg(std::min(count, 34)), 50,
                 90 + 18 * (std::min(count, 34) - 1));
        if (pages == 1)
            return;
        // The heads differ from the first page, which says "Your Misspelling", and the report's
        // title is not repeated.
        QCOMPARE(doc.lineAt(2, 70), QStringLiteral("Your Spelling Correct Spelling"));
        QVERIFY(!doc.find(2, "Quorvel"));
        // Four words of column heads and two words for each troubler carried over: 50 troublers
        // give 4 + 2 * 16 = 36.
        QCOMPARE(doc.onPage(2).size(), 4 + 2 * (count - 34));
        if (count > 34) {
            expectAt(doc, 2, "t35", 50, 90);
            expectAt(doc, 2, QStringLiteral("word%1").arg(count), 257, 90 + 18 * (count - 35));
        }
    }

    void noTroublersToPrint()
    {
        clearRecords();
        ResultsWindow *w = openWindow();
        // An empty list doesn't disable the button; the click is answered with a message.
        QVERIFY(w->PrintListButton->isEnabled());
        QString told;
        // Set up before the click, because the message has to be read and dismissed by the time
        // the click returns and told is compared.
        DialogDriver::whenShown<MessageDialog1>([&told](MessageDialog1 *m) {
            told = m->StaticText1->text();
            m->PushButton1_Action();
        });
        QTest::mouseClick(w->PrintListButton, Qt::LeftButton);
        QCOMPARE(told, QStringLiteral("There are no Troublers to print."));
        // The refusal comes before the print dialog, which was never asked for.
        QCOMPARE(asked, 0);
        QVERIFY(!QFileInfo::exists(pdf));
    }

    // ---- Graph and drill log ----

    void graphLog_data()
    {
        QTest::addColumn<QStringList>("drills"); // "words:score"
        QTest::addColumn<QStringList>("axis");
        QTest::addColumn<QVector<QPoint>>("curve"); // points on the blue curve
        QTest::addColumn<QVector<QPoint>>("notCurve");
        // The curve runs three points per percent up from y 371, so a score of 80 lies at 371 -
        // 240 = 131. The axis marks are quarters of the words drilled.
        QTest::newRow("one drill of 20 at 80")
            << QStringList{"20:80"} << QStringList{"5", "10", "15", "20"}
            << QVector<QPoint>{{52, 131}, {300, 131}, {524, 131}} << QVector<QPoint>{{300, 220}};
        // The drill of no words adds nothing to the total of 10 and doesn't pull the curve down.
        // The quarters 2.5 and 7.5 are rounded up to 3 and 8.
        QTest::newRow("10 words in all")
            << QStringList{"10:50", "0:0"} << QStringList{"3", "5", "8", "10"}
            << QVector<QPoint>{{100, 221}, {520, 221}} << QVector<QPoint>{{300, 70}};
        // The curve climbs gradually between the two drills: at x 227 it is at y 145, about 75
        // percent, and by x 350 it has reached 100.
        QTest::newRow("50 then 100") << QStringList{"10:50", "10:100"} << QStringList{"5", "10", "15", "20"}
                                     << QVector<QPoint>{{100, 221}, {227, 145}, {350, 71}, {520, 71}}
                                     << QVector<QPoint>{{350, 221}};
        // Seven words in all give no curve, so neither the top nor the bottom of the graph may
        // hold blue. The axis is still marked, with 1.75, 3.5 and 5.25 rounded to 2, 4 and 5.
        QTest::newRow("no points") << QStringList{"4:100", "3:0"} << QStringList{"2", "4", "5", "7"}
                                   << QVector<QPoint>{} << QVector<QPoint>{{300, 71}, {300, 369}};
    }
    void graphLog()
    {
        QFETCH(QStringList, drills);
        QFETCH(QStringList, axis);
        QFETCH(QVector<QPoint>, curve);
        QFETCH(QVector<QPoint>, notCurve);
        clearRecords();
        for (int r = 1; r <= drills.size(); ++r) {
            const QStringList d = drills.at(r - 1).split(':');
            addDrill(r, QStringLiteral("Test%1").arg(r), d.at(0), d.at(1), QStringLiteral("9:0%1").arg(r));
        }
        ResultsWindow *w = openWindow();
        QVERIFY(w->PrintLogGraphButton->isEnabled());
        QTest::mouseClick(w->PrintLogGraphButton, Qt::LeftButton);
        const Document doc = printed();
        QCOMPARE(doc.pages, 1);
        QCOMPARE(doc.lineAt(1, 35), QStringLiteral("Quorvel Graph and Drill Log for Ann Smith"));
        expectAt(doc, 1, "Quorvel", 50, 35);
        expectAt(doc, 1, "100%", 8, 75);
        expectAt(doc, 1, "0%", 23, 375);
        expectAt(doc, 1, "0", 46, 392);
        // The axis numbers are centred on their marks, so the middle of each word is compared,
        // whatever its width.
        const int centres[] = {167, 289, 408, 526};
        const QVector<PdfCheck::Word> page = doc.onPage(1);
        for (int i = 0; i < 4; ++i) {
            bool found = false;
            // Matched by position as well as text, since the same number can also stand in the
            // drill log below.
            for (const PdfCheck::Word &word : page)
                if (word.text == axis.at(i) && qAbs(word.baseline() - 394) <= 1.0 &&
                    qAbs((word.xMin + word.xMax) / 2 - centres[i]) <= 1.5)
                    found = true;
            QVERIFY2(found, qPrintable(axis.at(i)));
        }
        // Compared with the window's own labels, so the paper and the screen must give the same
        // totals.
        QCOMPARE(doc.lineAt(1, 430), w->TotalWordsLabel->text() + " " + w->PerWordAverageLabel->text());
        expectAt(doc, 1, "Total", 50, 430);
        expectAt(doc, 1, "Test", 50, 465);
        expectAt(doc, 1, "Test1", 50, 484);
        expectAt(doc, 1, drills.at(0).section(':', 0, 0), 215, 484);
        expectAt(doc, 1, drills.at(0).section(':', 1, 1), 270, 484);
        expectAt(doc, 1, "Dec", 330, 484);
        expectAt(doc, 1, "9:01", 450, 484);

        const QImage image = PdfCheck::render(pdf, 1, 144);
        // Accepts grey levels 171 to 229 whose red and blue nearly agree, which leaves out white
        // paper, black text and the blue curve.
        auto grey = [](QRgb c) { return qAbs(qGray(c) - 200) < 30 && qAbs(qRed(c) - qBlue(c)) < 10; };
        QVERIFY(inkIn(image, 50, 70, 526, 70, grey) > 400);   // frame top
        QVERIFY(inkIn(image, 60, 100, 500, 102, grey) > 800); // the 90% line, 3 high
        // Each point is widened to a box of 5 by 5 pixels. One blue pixel in it is enough for the
        // curve, while the notCurve points must have none.
        for (const QPoint &p : curve)
            QVERIFY2(inkIn(image, p.x() - 1, p.y() - 1, p.x() + 1, p.y() + 1, blue) > 0,
                     qPrintable(QStringLiteral("no curve at %1,%2").arg(p.x()).arg(p.y())));
        for (const QPoint &p : notCurve)
            QCOMPARE(inkIn(image, p.x() - 1, p.y() - 1, p.x() + 1, p.y() + 1, blue), 0);
    }

    void graphLogPages_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("lastPage");
        QTest::addColumn<int>("lastY");
        // Log rows are 12 points apart, so the 19th is at 484 + 12 * 18 = 700 and fills page 1. A
        // second page is expected even with no entries left for it.
        QTest::newRow("19") << 19 << 2 << 1 << 700;
        QTest::newRow("20") << 20 << 2 << 2 << 90;
        // Page 1 holds 19 entries and each later full page 51, from y 90 to 690. Page 5 thus
        // starts with entry 173, and entry 200 is at 90 + 12 * 27 = 414.
        QTest::newRow("200") << 200 << 5 << 5 << 414;
    }
    void graphLogPages()
    {
        QFETCH(int, entries);
        QFETCH(int, pages);
        QFETCH(int, lastPage);
        QFETCH(int, lastY);
        clearRecords();
        for (int r = 1; r <= entries; ++r)
            addDrill(r, QStringLiteral("E%1").arg(r), "10", "70", "9:00");
        ResultsWindow *w = openWindow();
        w->PrintLogGraphButton_Action();
        const Document doc = printed();
        QCOMPARE(doc.pages, pages);
        expectAt(doc, 1, "E19", 50, 700);
        for (int p = 2; p <= pages; ++p) {
            QCOMPARE(doc.lineAt(p, 35),
                     QStringLiteral("Quorvel Graph and Drill Log for Ann Smith - continued"));
            expectAt(doc, p, "Test", 50, 71);
            // The totals line belongs to the first page only.
            QVERIFY(!doc.find(p, "Total"));
        }
        expectAt(doc, lastPage, QStringLiteral("E%1").arg(entries), 50, lastY);
        if (lastPage < pages)
            QCOMPARE(doc.onPage(pages).size(), 10 + 7); // the continued heading and the column heads only
        if (entries == 200) {
            expectAt(doc, 2, "E20", 50, 90);
            expectAt(doc, 2, "E70", 50, 690);
            expectAt(doc, 5, "E173", 50, 90);
        }
    }

    // ---- Certificate ----

    void certificateWords_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("rows");
        // These row counts fit n / 6 + 1 in whole numbers, held at 28: 5 gives 1, 6 gives 2, 12
        // gives 3, and 168 would give 29 but stays at 28. Six columns of 28 make 168 places.
        QTest::newRow("5") << 5 << 1;
        QTest::newRow("6") << 6 << 2;
        QTest::newRow("12") << 12 << 3;
        QTest::newRow("167") << 167 << 28;
        QTest::newRow("168") << 168 << 28;
        QTest::newRow("200") << 200 << 28;
    }
    void certificateWords()
    {
        QFETCH(int, n);
        QFETCH(int, rows);
        QCOMPARE(ResultsPrint::certificateRows(n), rows);
        // Words in reverse order, every other one capitalised: printed sorted, case ignored.
        clearRecords();
        // Odd numbers get a small w and even ones a capital, so a sort that minded case would put
        // the capitals first and be noticed.
        for (int i = n; i >= 1; --i)
            Module1::Word << (i % 2 ? QStringLiteral("w%1").arg(i, 3, 10, QChar('0'))
                                    : QStringLiteral("W%1").arg(i, 3, 10, QChar('0')));
        // mid(1) leaves out entry 0, which is not a word; the drill's words start at 1.
        Module1::MasteredWords = Module1::Word.mid(1);
        const QStringList before = Module1::Word;
        ResultsWindow *w = openWindow();
        QVERIFY(w->CertificateButton->isEnabled());
        QTest::mouseClick(w->CertificateButton, Qt::LeftButton);
        // The sorting for print must not reorder the list that the drill itself uses.
        QCOMPARE(Module1::Word, before);
        const Document doc = printed();
        QCOMPARE(doc.pages, 1);
        for (int i = 1; i <= std::min(n, 168); ++i) {
            const QString word = (i % 2 ? "w" : "W") + QStringLiteral("%1").arg(i, 3, 10, QChar('0'));
            // Words run down a column before going on to the next. With 12 words in 3 rows, the
            // 4th starts the second column at x 130, y 335, and the 12th is at x 300, y 361.
            expectAt(doc, 1, word, 85 * ((i - 1) / rows + 1) - 40, 335 + 13 * ((i - 1) % rows));
        }
        QCOMPARE(doc.find(1, "w169") != nullptr, false);
        // Words beyond the 168 places are only counted: 200 words end with "...and 32 more...".
        // The lowest row is at 335 + 13 * 27 = 686, so this line fits beneath it.
        if (n > 168) {
            QCOMPARE(doc.lineAt(1, 700), QStringLiteral("...and %1 more...").arg(n - 168));
            expectAt(doc, 1, "...and", 45, 700);
        } else {
            QCOMPARE(doc.lineAt(1, 700), QString());
        }
    }

    // A word whose spelling was emptied is no word mastered: the certificate can be printed and
    // lists only the words with a spelling, laid out by their number.
    void certificateLeavesOutEmptiedWords_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QStringList>("listed"); // sorted, one row
        // The first empty string is the unused entry 0; the one after "sun" is the emptied word.
        QTest::newRow("emptied word between") << QStringList{"", "sun", "", "cat", "pen", "dog", "hat"}
                                              << QStringList{"cat", "dog", "hat", "pen", "sun"};
        QTest::newRow("emptied first, one of blanks")
            << QStringList{"", "", "sun", "   ", "cat"} << QStringList{"cat", "sun"};
    }
    void certificateLeavesOutEmptiedWords()
    {
        QFETCH(QStringList, words);
        QFETCH(QStringList, listed);
        Module1::Word = words;
        // Holds fewer entries than Module1::Word, yet the button must be enabled, since the
        // entries without a spelling don't count as words still to master.
        Module1::MasteredWords = listed;
        ResultsWindow *w = openWindow();
        QVERIFY(w->CertificateButton->isEnabled());
        QTest::mouseClick(w->CertificateButton, Qt::LeftButton);
        // Emptied entries are left out on paper only; they keep their places in the list.
        QCOMPARE(Module1::Word, words);
        const Document doc = printed();
        QCOMPARE(doc.pages, 1);
        QCOMPARE(doc.lineAt(1, 335), listed.join(' '));
        // In a single row each word has a column to itself, so the third is at 85 * 3 - 40 = 215.
        // A gap left for an emptied word would push the later ones to the right.
        for (int i = 1; i <= listed.size(); ++i)
            expectAt(doc, 1, listed.at(i - 1), 85 * i - 40, 335);
        QCOMPARE(doc.lineAt(1, 348), QString()); // fewer than six words: one row
    }

    void certificateLines_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("testLine");
        QTest::addColumn<int>("testY");
        QTest::newRow("no unit") << ""
                                 << "Short A Words" << 260;
        // With a unit the line names both unit and test, and sits 7 points higher than the test
        // name alone.
        QTest::newRow("unit") << "Vowels" << QString("Unit: Vowels \u2014 Test: Short A Words") << 253;
    }
    void certificateLines()
    {
        QFETCH(QString, unit);
        QFETCH(QString, testLine);
        QFETCH(int, testY);
        main->CategoryLabel->setText(unit);
        Module1::MasteredWords = Module1::Word.mid(1);
        ResultsWindow *w = openWindow();
        w->CertificateButton_Action();
        const Document doc = printed();
        // Built with the default locale instead of a fixed text, so the expected wording follows
        // the language settings of the machine running the test.
        const QString date = "on " + QLocale().toString(QDate(2026, 12, 13), QLocale::LongFormat);
        const struct {
            QString text;
            int y;
        } lines[] = {{"Certificate of Spelling Mastery", 90},      {"Awarded to:", 125}, {"Ann Smith", 170},
                     {"for the accomplishment of mastering", 210}, {testLine, testY},    {date, 295}};
        for (const auto &line : lines) {
            QCOMPARE(doc.lineAt(1, line.y), line.text);
            // Centred on x 285.
            double left = 1e9, right = -1e9;
            // Takes the outer edges of the words on this baseline, so the line is measured as a
            // whole. The far-off start values give way to the first word found.
            for (const PdfCheck::Word &word : doc.onPage(1))
                if (qAbs(word.baseline() - line.y) <= 1.0)
                    left = std::min(left, word.xMin), right = std::max(right, word.xMax);
            QVERIFY2(qAbs((left + right) / 2 - 285) <= 2.0, qPrintable(line.text));
        }
        // The double frame: 4 points at 15, 1 point at 23.
        const QImage image = PdfCheck::render(pdf, 1, 144);
        // The limits lie well below a full count, to allow for soft edges: this box has 801 by 7
        // pixels, 5607 in all. The next check wants the gap between the two frames quite empty.
        QVERIFY(inkIn(image, 100, 15, 500, 18, dark) > 3000);
        QVERIFY(inkIn(image, 100, 20, 500, 21, dark) == 0);
        QVERIFY(inkIn(image, 100, 23, 500, 23, dark) > 700);
        QVERIFY(inkIn(image, 15, 100, 18, 600, dark) > 3000);
        QVERIFY(inkIn(image, 552, 100, 554, 600, dark) > 2000);
        QVERIFY(inkIn(image, 100, 732, 500, 734, dark) > 2000);
    }

    void noTestCertificate()
    {
        // No test loaded counts as every word mastered: an empty test line and no words.
        Module1::Word = QStringList(1);
        main->LoadTestLabel->clear();
        ResultsWindow *w = openWindow();
        QVERIFY(w->CertificateButton->isEnabled());
        w->CertificateButton_Action();
        const Document doc = printed();
        QCOMPARE(doc.pages, 1);
        // The test name would stand at 260 and the first row of words at 335. Both must be empty
        // while the pupil's name is still printed.
        QCOMPARE(doc.lineAt(1, 260), QString());
        QCOMPARE(doc.lineAt(1, 335), QString());
        QCOMPARE(doc.lineAt(1, 170), QStringLiteral("Ann Smith"));
    }
};

QV_TEST_MAIN(TestPrintouts)
#include "tst_printouts.moc"
