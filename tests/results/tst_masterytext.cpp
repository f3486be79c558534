// The mastery message at the top of the results window is drawn line by line as the message
// breaks it (its lines end with carriage returns), each line whole, not as one run-on text.
#include "resultsfixture.h"
#include "results/resultswindow.h"
#include "speech/speechchannel.h"
#include "testenv.h"

#include <QLabel>

namespace
{
// A QString rather than a QChar, so that a string literal can be joined to it with +.
const QString CR(QChar(13));

struct Band {
    int top, bottom, left, right;
};

// The rows of text drawn in the label: runs of pixel rows holding the text colour.
QVector<Band> inkBands(QLabel *label)
{
    // Works on what the label really paints, so a wrongly broken or cut line shows up as wrong
    // rows of pixels.
    const QImage image = label->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QColor ink = label->palette().color(QPalette::WindowText);
    // The three channel differences are summed, so softened glyph edges still count. With black
    // ink, grey 60 differs by 180 and is ink, while grey 70 differs by 210 and is not.
    auto isInk = [&](QRgb p) {
        return qAbs(qRed(p) - ink.red()) + qAbs(qGreen(p) - ink.green()) + qAbs(qBlue(p) - ink.blue()) < 200;
    };
    QVector<Band> bands;
    bool inBand = false;
    for (int y = 0; y < image.height(); ++y) {
        // Start values for a row without ink: right stays -1 unless a pixel matches, which is what
        // the check below relies on.
        int left = image.width(), right = -1;
        for (int x = 0; x < image.width(); ++x)
            if (isInk(image.pixel(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        // One row without ink ends the band. Blank lines of the message therefore add no band of
        // their own, only a gap.
        if (right < 0) {
            inBand = false;
            continue;
        }
        if (!inBand)
            bands.append({y, y, left, right});
        // Taken after the append, which may move the elements.
        Band &b = bands.last();
        b.bottom = y;
        b.left = std::min(b.left, left);
        b.right = std::max(b.right, right);
        inBand = true;
    }
    return bands;
}
} // namespace

class TestMasteryText : public QObject
{
    Q_OBJECT
    MainWindowStandIn *main = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        main = new MainWindowStandIn;
        Module1::sc = new SpeechChannel;
    }

    void cleanup()
    {
        // exists() is asked first because shared() is also how the test gets its window.
        if (ResultsWindow::exists()) {
            Module1::QuitWindowClose = true;
            ResultsWindow::shared()->close();
        }
    }

    void linesAsTheMessageBreaksThem_data()
    {
        QTest::addColumn<QString>("test");
        QTest::addColumn<QString>("message");
        QTest::newRow("words still to master") << "Level 12 Words"
                                               << "You need to master 12 more words in order to achieve mastery of" +
                                                      CR + "\"Level 12 Words\". Keep going!";
        // Splitting at CR gives five pieces here, two of them empty, so three bands are expected.
        // The next row gives seven pieces and four bands.
        QTest::newRow("test mastered, next level")
            << "Level 3" << "Congratulations!" + CR + CR + "You've mastered \"Level 3\"." + CR + CR +
                                "Now try drilling on \"Level 4\".";
        QTest::newRow("last level mastered")
            << "Level 29" << "Congratulations!" + CR + CR + "You've mastered \"Level 29\"." + CR + CR +
                                 "You are a master speller!" + CR + CR + "Now try drilling on \"Basic Words\".";
    }
    void linesAsTheMessageBreaksThem()
    {
        QFETCH(QString, test);
        QFETCH(QString, message);
        clearRecords();
        Module1::Word = QStringList{"", "cat", "dog"};
        // The message and the test name are set before the window is asked for, so it opens on
        // this row's data.
        Module1::Mastery = message;
        main->LoadTestLabel->setText(test);
        ResultsWindow *w = ResultsWindow::shared();
        w->show();
        QLabel *label = w->MasteryStatus;
        QVERIFY(label->isVisible());

        QStringList lines = message.split(CR);
        // Blank lines leave no ink. Dropping them keeps lines[i] paired with bands[i].
        lines.removeAll(QString());
        const QVector<Band> bands = inkBands(label);
        // Must come before the loop: a mismatch returns here, so bands[i] is never read past its
        // end.
        QCOMPARE(bands.size(), lines.size());
        const QFontMetrics metrics(label->font());
        for (int i = 0; i < lines.size(); ++i) {
            // Each drawn row is as wide as its line of the message and starts at the left.
            const int width = bands[i].right - bands[i].left + 1;
            // The advance includes the blank space beside the outer letters, so the inked width
            // may differ by a few pixels.
            QVERIFY2(qAbs(width - metrics.horizontalAdvance(lines[i])) <= 4,
                     qPrintable(QStringLiteral("row %1 is %2 px wide, \"%3\" takes %4 px")
                                    .arg(i + 1)
                                    .arg(width)
                                    .arg(lines[i])
                                    .arg(metrics.horizontalAdvance(lines[i]))));
            QVERIFY(bands[i].left <= 3);
            QVERIFY(bands[i].bottom < label->height());
        }
    }
};

// The Q_OBJECT class is declared in a source file, so its moc output has to be included below it.
QV_TEST_MAIN(TestMasteryText)
#include "tst_masterytext.moc"
