// The caps-lock warning on an X display: Caps Lock pressed on the (virtual) keyboard, the
// drill's first word warns; released, it does not.
#include "drillfixture.h"
#include "platform/capslock.h"

#include <QProcess>
#include <QStandardPaths>

using namespace DrillBench;
using namespace Module1;

namespace
{
const QString kWarning = QStringLiteral("Please turn caps lock off. Capitals are only used in proper nouns.");

// Presses and releases Caps Lock on the display this test runs on; true once the lock has
// changed as the program asks the keyboard.
bool pressCapsLock()
{
    const bool before = Platform::capsLockOn();
    const bool done = QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Caps_Lock")}) == 0;
    return done && TestEnv::waitFor([before] { return Platform::capsLockOn() != before; });
}
} // namespace

class TstWmCapsLock : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!QStandardPaths::findExecutable("xdotool").isEmpty(), "xdotool is needed");
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        benchInitTestCase();
        Thread1::setCapsLockQuery(nullptr); // the program's own look at the keyboard
        if (Platform::capsLockOn())
            QVERIFY(pressCapsLock());
    }
    void init() { benchInit(); }
    void cleanup()
    {
        // Whatever happened, the display's keyboard is left unlocked.
        if (Platform::capsLockOn())
            pressCapsLock();
        QVERIFY(benchCleanup());
    }

    void warning_data();
    void warning();
};

void TstWmCapsLock::warning_data()
{
    QTest::addColumn<int>("presses");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<bool>("warned");
    QTest::newRow("lock on") << 1 << true << true;
    QTest::newRow("lock on and off again") << 2 << true << false;
    QTest::newRow("lock off") << 0 << true << false;
    QTest::newRow("lock on, case not checked") << 1 << false << false;
}

void TstWmCapsLock::warning()
{
    QFETCH(int, presses);
    QFETCH(bool, caseSensitive);
    QFETCH(bool, warned);
    for (int i = 0; i < presses; ++i)
        QVERIFY(pressCapsLock());
    CaseSensitive = caseSensitive;
    Talkative = false;
    QVERIFY(startDrill(1, {1}));
    QCOMPARE(spoken().contains(kWarning), warned);
    QCOMPARE(spoken().value(spoken().indexOf("Ready?") - 1) == kWarning, warned);
}

QV_TEST_MAIN_WM(TstWmCapsLock)
#include "tst_wm_capslock.moc"
