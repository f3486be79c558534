// The About window's hidden rhyme within a person's reach under a window manager that takes
// Alt+click for moving windows: a real Ctrl+click on the credit, through the X server, speaks it.
#include "platform/speechengine.h"
#include "shell/aboutwindow.h"
#include "shell/module1.h"
#include "speech/speechchannel.h"
#include "testenv.h"
#include "xview.h"

#include <QLabel>

class TestRhyme : public QObject
{
    Q_OBJECT
    SilentSpeechEngine *m_engine = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        m_engine = new SilentSpeechEngine({QStringLiteral("Alex")}, this);
        Module1::sc = new SpeechChannel(m_engine);
    }

    void clickOnTheCredit_data()
    {
        QTest::addColumn<QString>("key"); // held during the click; empty: none
        QTest::addColumn<bool>("spoken");
        QTest::newRow("Ctrl+click") << "ctrl" << true;
        QTest::newRow("plain click") << "" << false;
    }
    void clickOnTheCredit()
    {
        QFETCH(QString, key);
        QFETCH(bool, spoken);
        Module1::Talkative = false; // not consulted
        AboutBox *about = AboutBox::shared();
        about->show();
        // Map state 0: the window manager never mapped it (one that dies with the request unhandled).
        QVERIFY2(TestEnv::waitExposed(about),
                 qPrintable(QStringLiteral("About not shown: X map state %1, stacking index %2")
                                .arg(XView::mapState(about))
                                .arg(XView::stackIndex(about))));
        const QRect content = XView::settledContent(about);
        m_engine->clearTranscript();
        // Clicked as a person clicks: once About stands where it stays, in front there.
        QString where;
        QVERIFY2(XView::clickSeen(about->StaticText3, &where, 10000, key),
                 qPrintable(QStringLiteral("the credit was not clickable: at its place is ") + where));
        if (spoken) {
            QVERIFY(TestEnv::waitFor([this] { return !m_engine->transcript().isEmpty(); }));
            QVERIFY(m_engine->transcript().first().startsWith(QLatin1String("my master is tobb")));
        } else {
            QTest::qWait(500); // the click has arrived
            QCOMPARE(m_engine->transcript(), QStringList());
        }
        QCOMPARE(XView::settledContent(about).topLeft(), content.topLeft()); // the window stayed put
        about->close();
        QVERIFY(TestEnv::waitFor([] { return !AboutBox::exists(); }));
    }
};

QV_TEST_MAIN_WM(TestRhyme)
#include "tst_wm_rhyme.moc"
