// One save of the pupil's file at a time. A save asked while another save of hers waits for
// another computer's lock (the drill's booking during a checkpoint's save, a choice changed
// meanwhile) is made after the waiting one, with what is held then: the file ends as one save
// of that would leave it, and the next save (a Logoff) adds nothing twice.
#include "drilltestkit.h"
#include "mainwindow/pupilfile.h"
#include "platform/coopthread.h"
#include "testenv.h"
#include "waitfixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QTimer>

namespace
{
using namespace WaitFixture;
using namespace PupilFileFormat;

struct NoHandler : MenuHandler {
    bool MenuItemAction(const QString &) override { return false; }
};

int rowsOf(const PupilData &d, const QString &percent)
{
    int n = 0;
    for (const HistoryRow &row : d.history)
        n += row.test == QLatin1String("Lanterns") && row.percent == percent ? 1 : 0;
    return n;
}
} // namespace

class SaveRoadTest : public QObject
{
    Q_OBJECT
    NoHandler m_app;
    Blue m_class;

    PupilData annOnDisk()
    {
        PupilData d;
        if (readFile(m_class.ann, d) != ReadResult::Ok)
            qWarning("Ann's file does not read");
        return d;
    }

private Q_SLOTS:
    void initTestCase()
    {
        Blue::program(&m_app);
        m_class.setUp();
    }

    void init()
    {
        m_class.reset();
        m_class.loadAnn();
    }

    void cleanup()
    {
        Platform::setTicksSource(nullptr);
        QFile::remove(m_class.folder + QStringLiteral("/.Ann.qvp.lock"));
    }

    // A save waits for another computer's lock (one left by a crash, taken over after its 10 s;
    // or a live one that goes); meanwhile what the save settled changes and a save is asked.
    void aSaveAskedDuringTheWaitComesAfterIt_data()
    {
        QTest::addColumn<bool>("crashed");
        QTest::addColumn<QString>("meanwhile");
        for (const bool crashed : {true, false}) {
            const char *lock = crashed ? "crashed computer's lock" : "live lock that goes";
            QTest::addRow("%s, the drill booked", lock) << crashed << "booking";
            QTest::addRow("%s, the words chosen again", lock) << crashed << "choice";
        }
    }

    void aSaveAskedDuringTheWaitComesAfterIt()
    {
        QFETCH(bool, crashed);
        QFETCH(QString, meanwhile);
        MainWindow *w = MainWindow::shared();
        const QString lockPath = m_class.folder + QStringLiteral("/.Ann.qvp.lock");
        w->NumberWords->setCurrentIndex(2);
        QVERIFY(Module1::LTPercent != 58);
        if (crashed) {
            m_class.plantStaleLock(20); // taken over after half a second
        } else {
            QFile lock(lockPath);
            QVERIFY(lock.open(QIODevice::WriteOnly));
            lock.write("otherhost 4242 cafe 1/1\n");
            lock.close();
            QTimer::singleShot(600, [lockPath] { QFile::remove(lockPath); });
        }
        bool askedDuringTheWait = false;
        QTimer::singleShot(100, [&] {
            askedDuringTheWait = QFile::exists(lockPath);
            if (meanwhile == QLatin1String("booking")) {
                // The verdict's booking and its save, as the drill's end makes them.
                PupilRecords::bookDrill(QStringLiteral("Lanterns"), QStringLiteral("10"), QStringLiteral("58"),
                                        QStringLiteral("17 Dec 2026"), QStringLiteral("11:45"));
                Module1::LTPercent = 58;
            } else {
                w->NumberWords->setCurrentIndex(4);
            }
            w->SaveThePupil();
        });
        // The checkpoint's save: it settles the pupil as she is now, then waits.
        w->SaveThePupil();
        QVERIFY(askedDuringTheWait);
        QVERIFY2(m_class.onlyThePupilFiles(), qPrintable(QDir(m_class.folder).entryList(QDir::Files | QDir::Hidden).join(u' ')));

        PupilData disk = annOnDisk();
        if (meanwhile == QLatin1String("booking")) {
            QCOMPARE(rowsOf(disk, QStringLiteral("58")), 1);
            QCOMPARE(disk.ltPercent, 58);
        }
        QCOMPARE(disk.numberWordsIndex, meanwhile == QLatin1String("choice") ? 4 : 2);
        // The Logoff's save: nothing is added twice.
        w->SaveThePupil();
        disk = annOnDisk();
        QCOMPARE(rowsOf(disk, QStringLiteral("58")), meanwhile == QLatin1String("booking") ? 1 : 0);
        QCOMPARE(disk.numberWordsIndex, meanwhile == QLatin1String("choice") ? 4 : 2);
    }
};

QTEST_MAIN(SaveRoadTest)
#include "tst_saveroad.moc"
