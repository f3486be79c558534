// The caps-lock warning where the window system cannot be asked (Wayland, no display): the
// letters typed before the drill tell whether the lock is on.
#include "drillfixture.h"
#include "platform/capslock.h"

#include <QKeyEvent>

using namespace DrillBench;
using namespace Module1;

namespace
{
const QString kWarning = QStringLiteral("Please turn caps lock off. Capitals are only used in proper nouns.");
}

class TstCapsLock : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        benchInitTestCase();
        Thread1::setCapsLockQuery(nullptr); // the program's own look at the keyboard
    }
    void init() { benchInit(); }
    void cleanup() { QVERIFY(benchCleanup()); }

    void warningFromTypedKeys_data();
    void warningFromTypedKeys();
};

void TstCapsLock::warningFromTypedKeys_data()
{
    QTest::addColumn<QStringList>("typed"); // each key's text, "+" before it for Shift held
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<bool>("warned");
    QTest::newRow("capital without Shift") << QStringList{"A"} << true << true;
    QTest::newRow("small letter with Shift") << QStringList{"+a"} << true << true;
    QTest::newRow("small letter") << QStringList{"a"} << true << false;
    QTest::newRow("capital with Shift") << QStringList{"+B"} << true << false;
    QTest::newRow("the last letter tells") << QStringList{"A", "b"} << true << false;
    QTest::newRow("a digit tells nothing") << QStringList{"A", "7"} << true << true;
    QTest::newRow("accented capital without Shift") << QStringList{QString::fromUtf8("É")} << true << true;
    QTest::newRow("lock on, case not checked") << QStringList{"A"} << false << false;
    // Typed earlier: on, then off again.
    QTest::newRow("lock turned off again") << QStringList{"A", "+A", "x"} << true << false;
}

void TstCapsLock::warningFromTypedKeys()
{
    QFETCH(QStringList, typed);
    QFETCH(bool, caseSensitive);
    QFETCH(bool, warned);
    QWidget *field = MainWindow::shared()->SpellAttempt;
    // Start from a known state: a plain small letter says the lock is off.
    for (QString key : QStringList{"z"} + typed) {
        const bool shift = key.startsWith(u'+') && key.size() > 1;
        if (shift)
            key.remove(0, 1);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, shift ? Qt::ShiftModifier : Qt::NoModifier, key);
        QApplication::sendEvent(field, &press);
    }
    CaseSensitive = caseSensitive;
    Talkative = false;
    QVERIFY(startDrill(1, {1}));
    QCOMPARE(spoken().contains(kWarning), warned);
    QCOMPARE(spoken().value(spoken().indexOf("Ready?") - 1) == kWarning, warned);
}

QV_TEST_MAIN(TstCapsLock)
#include "tst_capslock.moc"
