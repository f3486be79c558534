// The on-screen ← key in a drill with "speak each letter" on, pressed by real clicks on the X
// display twenty times on a busy machine: its click is heard whole every time, recorded from the
// sound server's sink.
#include "mainwindow/mainwindow.h"
#include "platform/soundfile.h"
#include "shell/module1.h"
#include "shell/resourcefolder.h"
#include "shell/resources.h"
#include "sinkcapture.h"
#include "speech/speechchannel.h"
#include "testenv.h"
#include "xview.h"

#include <QAudioDevice>
#include <QFile>
#include <QLineEdit>
#include <QMediaDevices>
#include <QProcess>
#include <QPushButton>

using namespace SinkCapture;

class TestRealBackspaceClick : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QV_NEED_SOUND(!QMediaDevices::defaultAudioOutput().isNull(), "no sound server reachable");
        QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "needs the X display");
        Resources::initBuiltIn();
        Module1::sc = new SpeechChannel;
    }

    void clickHeardEveryTime_data()
    {
        QTest::addColumn<int>("presses");
        QTest::newRow("twenty presses, half a second apart") << 20;
    }
    void clickHeardEveryTime()
    {
        QFETCH(int, presses);
        // The click as shipped, for its own length.
        const QString copy = TestEnv::home() + QStringLiteral("/click.aiff");
        QVERIFY(QFile::copy(QStringLiteral(":/res/BSSound.aiff"), copy));
        SoundData click;
        QVERIFY(SoundFile::read(copy, &click));
        QCOMPARE(click.sampleRate, 22050);
        const int threshold = peak(click.samples) / 8;
        const qsizetype mergeGap = 22050 / 40;
        const QVector<Burst> own = bursts(click.samples, threshold, mergeGap);
        QCOMPARE(own.size(), 1);
        const qsizetype wanted = own.first().length();

        // A drill awaits an answer; the teacher's "speak each letter" is on.
        MainWindow *mw = MainWindow::shared();
        mw->Timer1->stop();
        mw->show();
        QVERIFY(TestEnv::waitExposed(mw));
        Module1::test = true;
        Module1::SpellingOut = false;
        Module1::SpeakLetters = true;
        mw->SpellAttempt->setReadOnly(false);
        mw->SpellAttempt->setText(QString(presses + 5, QLatin1Char('a')));
        mw->SpellAttempt->setCursorPosition(presses + 5);
        QPushButton *back = mw->AlphaButton[28];
        QCOMPARE(back->text(), QStringLiteral("←"));
        const QPoint at = XView::centreOnScreen(back);

        Recorder rec;
        QV_NEED_SOUND(rec.start(), "the sink cannot be recorded");
        {
            BusyCores busy;
            QVERIFY(busy.count() > 0);
            QVERIFY(rec.waitQuiet(300, threshold, TestEnv::WindowWaitMs));
            qsizetype lastFrom = 0;
            for (int i = 1; i <= presses; ++i) {
                lastFrom = rec.size();
                QCOMPARE(QProcess::execute(QStringLiteral("xdotool"),
                                           {QStringLiteral("mousemove"), QString::number(at.x()),
                                            QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")}),
                         0);
                // The press reached the key: one letter fewer.
                QVERIFY2(TestEnv::waitFor([&] { return mw->SpellAttempt->text().size() == presses + 5 - i; }),
                         qPrintable(QStringLiteral("press %1 left \"%2\"").arg(i).arg(mw->SpellAttempt->text())));
                // The pupil's pace, however late the server plays.
                if (i < presses)
                    QTest::qWait(500);
            }
            // The server plays late on a busy machine: the recording goes on until every click has
            // been heard, the last one after its press, and then the quiet after it. One never heard
            // is told below.
            TestEnv::waitFor([&] {
                return rec.peakSince(lastFrom) >= threshold &&
                       bursts(rec.samples(), threshold, mergeGap).size() >= presses;
            });
            QVERIFY(rec.waitQuiet(200, threshold, TestEnv::WindowWaitMs, lastFrom));
        }
        const QVector<Burst> heard = bursts(rec.stop(), threshold, mergeGap);
        Module1::test = false;

        QStringList lengths;
        int whole = 0;
        for (const Burst &b : heard) {
            lengths << QStringLiteral("%1 at %2").arg(b.length() * 1000 / 22050).arg(b.from * 1000 / 22050);
            if (b.length() >= wanted - 22050 / 1000) // an edge may blur by a sample or two
                ++whole;
        }
        const QString seen = QStringLiteral("%1 clicks of %2 heard (ms long at ms: %3), %4 whole; each is %5 ms")
                                 .arg(heard.size())
                                 .arg(presses)
                                 .arg(lengths.join(QStringLiteral(", ")))
                                 .arg(whole)
                                 .arg(wanted * 1000 / 22050);
        qInfo("%s", qPrintable(seen));
        // Each sound heard to its end: none lost (fewer whole ones), none cut (a shorter one). A
        // whole burst more than was played was seen once on a machine at load 20 and is reported,
        // not failed: a lost or cut sound is what this checks.
        QVERIFY2(whole >= presses, qPrintable(seen));
        QVERIFY2(whole == heard.size(), qPrintable(seen));
        if (heard.size() > presses)
            qWarning("more sounds heard than played: %s", qPrintable(seen));
    }
};

// On the bare X display the test script starts (no window manager: a click on a button needs
// none), where real clicks reach the window.
QV_TEST_MAIN_BARE_X(QApplication, TestRealBackspaceClick)
#include "tst_realbackspaceclick.moc"
