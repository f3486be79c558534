// During a drill the letters typed go to the answer field, whatever the pupil clicked on the drill
// screen: under a window manager, a drill answered with a person's clicks (Submit, Repeat, a
// letter key, the owl, the correction board) and a person's typing, as the X server delivers
// them; every answer must reach the drill whole.
#include "drillfixture.h"
#include "xview.h"

#include <QProcess>
#include <QStandardPaths>

using namespace DrillBench;
using namespace Module1;

namespace
{
// A person's typing, sent to the window with the keyboard.
bool type(const QString &text)
{
    return text.isEmpty() || QProcess::execute(QStringLiteral("xdotool"),
                                               {QStringLiteral("type"), QStringLiteral("--delay"),
                                                QStringLiteral("40"), text}) == 0;
}

// A person's click in the middle of a control of the main window, placed from the X server's
// view of the window's content.
bool click(QWidget *control)
{
    MainWindow *main = MainWindow::shared();
    const QPoint at = XView::contentOrigin(main) + control->mapTo(main, control->rect().center());
    return XView::clickAt(at);
}

// The drill waits for answer number n: the step has ended and the answer field takes letters.
bool awaiting(int n)
{
    MainWindow *w = MainWindow::shared();
    return TestEnv::waitFor(
        [w, n] { return Counter == n && !Threader->isRunning() && !Submitted && !w->SpellAttempt->isReadOnly(); },
        30000);
}
} // namespace

class TstWmDrillKeyboard : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!QStandardPaths::findExecutable("xdotool").isEmpty(), "xdotool is needed");
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        benchInitTestCase();
        MainWindow *main = MainWindow::shared();
        QVERIFY(TestEnv::waitExposed(main));
        if (!XView::keepsKeyboard(main, 5000))
            QVERIFY(XView::clickAt(XView::blankOfMainWindow(XView::settledContent(main))));
        QVERIFY2(XView::keepsKeyboard(main),
                 qPrintable("the keyboard is with " + XView::keyboardOwner()));
    }
    void init()
    {
        benchInit();
        // Each case starts as a fresh drill screen does: the answer field has the keyboard.
        MainWindow::shared()->SpellAttempt->setFocus();
    }
    void cleanup() { QVERIFY(benchCleanup()); }

    void everyAnswerReachesTheDrill_data();
    void everyAnswerReachesTheDrill();
};

void TstWmDrillKeyboard::everyAnswerReachesTheDrill_data()
{
    // How each of the three words is answered: "return" typed and Return pressed; "submit" typed
    // and Submit clicked; "repeat" Repeat clicked, then typed and Return; "letter" the first
    // letter's key clicked, the rest typed and Return; "owl" and "board" the owl or the correction
    // board clicked, then typed and Return.
    QTest::addColumn<QStringList>("ways");
    QTest::newRow("Submit clicked, then the keyboard") << QStringList{"submit", "return", "return"};
    QTest::newRow("Submit clicked for every word") << QStringList{"submit", "submit", "submit"};
    QTest::newRow("Repeat clicked, then the answer typed") << QStringList{"repeat", "return", "repeat"};
    QTest::newRow("a letter key clicked, then typed") << QStringList{"letter", "return", "letter"};
    QTest::newRow("the owl clicked, then typed") << QStringList{"owl", "return", "return"};
    QTest::newRow("the correction board clicked, then typed") << QStringList{"board", "return", "return"};
}

void TstWmDrillKeyboard::everyAnswerReachesTheDrill()
{
    QFETCH(QStringList, ways);
    MainWindow *w = MainWindow::shared();
    Talkative = false;
    test = true;
    // Four words, three answered: the drill never reaches its end here.
    beginDrill(4, {1, 2, 3, 1});
    for (int n = 1; n <= ways.size(); ++n) {
        const QString way = ways.at(n - 1);
        const QString answer = Word.value(Unique.value(n));
        QVERIFY2(awaiting(n), qPrintable(QStringLiteral("word %1 (%2) never awaited; typed: \"%3\"")
                                             .arg(n)
                                             .arg(way, w->SpellAttempt->text())));
        QString typed = answer;
        if (way == QLatin1String("repeat")) {
            const int said = engine()->transcript().size();
            QVERIFY(click(w->RepeatButton));
            QVERIFY(TestEnv::waitFor([&] { return engine()->transcript().size() > said && !Threadz->isRunning(); }));
        } else if (way == QLatin1String("letter")) {
            const QChar first = answer.at(0).toLower();
            QPushButton *key = w->AlphaButton.value(first.unicode() - 'a' + 1);
            QVERIFY(key && key->text().compare(QString(first), Qt::CaseInsensitive) == 0);
            QVERIFY(click(key));
            QVERIFY(TestEnv::waitFor([&] { return !w->SpellAttempt->text().isEmpty(); }));
            typed = answer.mid(1);
        } else if (way == QLatin1String("owl")) {
            QVERIFY(click(w->OwlBodyCanvas));
        } else if (way == QLatin1String("board")) {
            QVERIFY(click(w->CorrectionCanvas));
        }
        QVERIFY(type(typed));
        if (way == QLatin1String("submit")) {
            // The letters are all there before the click sends them.
            TestEnv::waitFor([&] { return w->SpellAttempt->text().size() >= answer.size(); },
                             TestEnv::WindowWaitMs);
            QVERIFY(click(w->SubmitButton));
        } else {
            QVERIFY(XView::pressKey(QStringLiteral("Return")));
        }
        QVERIFY2(awaiting(n + 1), qPrintable(QStringLiteral("answer %1 (%2, \"%3\") did not reach the drill; the field "
                                                            "holds \"%4\", the keyboard is with %5 (%6)")
                                                 .arg(n)
                                                 .arg(way, answer, w->SpellAttempt->text(), XView::keyboardOwner(),
                                                      QApplication::focusWidget()
                                                          ? QApplication::focusWidget()->objectName()
                                                          : QStringLiteral("no widget"))));
        QCOMPARE(SpellAtmpt.value(n), answer);
        QCOMPARE(Correct, n);
    }
}

QV_TEST_MAIN_WM(TstWmDrillKeyboard)
#include "tst_wm_drillkeyboard.moc"
