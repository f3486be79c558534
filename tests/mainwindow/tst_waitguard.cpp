// A pupil's save that waits for another computer's lock lets the program's events run. Whatever
// the user does meanwhile, the save writes the waiting pupil's record into that pupil's file
// only, no other file changes, no false message comes, and the windows are left as the save
// leaves them; the pointer is busy and, past a second, a line says what the program waits for.
#include "classeditor/pupilgroupswindow.h"
#include "drilltestkit.h"
#include "mainwindow/pupilcommands.h"
#include "mainwindow/pupilfile.h"
#include "mainwindow/timers.h"
#include "platform/ticks.h"
#include "results/resultswindow.h"
#include "selection/subgroup.h"
#include "settings/preferences.h"
#include "shell/menubar1.h"
#include "testenv.h"
#include "waitfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace
{
using namespace WaitFixture;

const QString kLine = QStringLiteral("Waiting for another computer to finish saving Ann\u2026");

// The application's own handler for the items no window serves: here it only notes Quit.
struct QuitNoter : MenuHandler {
    QStringList quits; // "during" or "after" the wait
    bool waiting = false;
    bool MenuItemAction(const QString &name) override
    {
        if (name != QLatin1String("FileQuit"))
            return false;
        quits << (waiting ? QStringLiteral("during") : QStringLiteral("after"));
        return true;
    }
};

// Notes every message or alert that comes up and closes it; the chooser, the preferences and
// the class editor are left to the test.
class MessageWatch
{
public:
    MessageWatch() : m_alive(std::make_shared<bool>(true)) { poll(); }
    ~MessageWatch() { *m_alive = false; }
    QStringList seen;

private:
    void poll()
    {
        auto alive = m_alive;
        QTimer::singleShot(10, [this, alive] {
            if (!*alive)
                return;
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *d = qobject_cast<QDialog *>(w);
                if (!d || !d->isVisible() || qobject_cast<SubGroup *>(d) || qobject_cast<Preferences *>(d) ||
                    qobject_cast<PupilGroupsWindow *>(d))
                    continue;
                QString text = d->windowTitle();
                for (const QLabel *label : d->findChildren<QLabel *>())
                    if (!label->text().isEmpty())
                        text += QStringLiteral(" | ") + label->text();
                seen << text;
                d->reject();
            }
            poll();
        });
    }
    std::shared_ptr<bool> m_alive;
};

QLabel *visibleLine(const QString &text)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        for (QLabel *label : top->findChildren<QLabel *>())
            if (label->isVisible() && label->text() == text)
                return label;
    }
    return nullptr;
}

bool busyPointer()
{
    const QCursor *c = QApplication::overrideCursor();
    return c && (c->shape() == Qt::WaitCursor || c->shape() == Qt::BusyCursor);
}
} // namespace

class TestWaitGuard : public QObject
{
    Q_OBJECT

    QuitNoter m_app;
    Blue m_class;
    QTimer m_chooserAnswer;

    void loadAnnAndDrill()
    {
        m_class.loadAnnWithADrill();
        QCOMPARE(MainWindow::shared()->LoadTestLabel->text(), QStringLiteral("Spring"));
    }

    // A command the user can give while the save waits, as the user gives it.
    void give(const QString &command)
    {
        MainWindow *w = MainWindow::shared();
        MenuBar1 *menus = MenuBar1::shared();
        const bool mainShown = w->isVisible();
        if (command == QLatin1String("start drill")) {
            if (mainShown)
                QTest::mouseClick(w->StartTestButton, Qt::LeftButton);
            else
                menus->dispatch(QStringLiteral("StartTestMenu"));
        } else if (command == QLatin1String("choose Ben")) {
            Blue::answerChooserWithBen(&m_chooserAnswer);
            if (mainShown)
                QTest::mouseClick(w->ChoosePupilButton, Qt::LeftButton);
            else
                menus->dispatch(QStringLiteral("PupilChoose"));
        } else if (command == QLatin1String("new pupil")) {
            PupilCommands::showNewPupil = [] {
                Module1::TempPassword = QStringLiteral("Dee");
                // Into the class of the loaded pupil.
                PupilCommands::newPupilChoice = {Module1::PupilFolSel, MainWindow::shared()->ClassLabel->text(), {}};
            };
            if (mainShown && w->NewPupilButton->isEnabled())
                QTest::mouseClick(w->NewPupilButton, Qt::LeftButton);
            else
                menus->dispatch(QStringLiteral("NewPupilMenu"));
        } else if (command == QLatin1String("logoff")) {
            if (mainShown)
                QTest::mouseClick(w->LogoffButton, Qt::LeftButton);
            else
                menus->dispatch(QStringLiteral("Unload"));
        } else if (command == QLatin1String("account mode")) {
            Preferences *prefs = Preferences::shared();
            prefs->IndividualCheckbox->setChecked(true);
            QTest::mouseClick(prefs->okbutton, Qt::LeftButton);
        } else if (command == QLatin1String("quit")) {
            menus->dispatch(QStringLiteral("FileQuit"));
        } else if (command == QLatin1String("escape")) {
            if (QWidget *front = MenuBar1::frontWindow())
                QTest::keyClick(front, Qt::Key_Escape);
        } else if (command == QLatin1String("close window")) {
            menus->dispatch(QStringLiteral("CloseWindowMenu"));
        } else {
            QFAIL(qPrintable(QStringLiteral("no such command: ") + command));
        }
    }

    // Starts the wait the way the program comes to it.
    void startWait(const QString &wait)
    {
        if (!m_class.startSaveWait(wait))
            QFAIL(qPrintable(QStringLiteral("no such wait: ") + wait));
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
        Module1::DNewPupil = false;
        Module1::DTestSelecting = false;
        Module1::DNumberWords = false;
        PupilCommands::showNewPupil = nullptr;
        m_app.quits.clear();
        m_app.waiting = false;
    }

    void cleanup()
    {
        Blue::tidyUp(&m_chooserAnswer);
        if (PupilGroupsWindow::exists())
            PupilGroupsWindow::shared()->CancelButton->click();
        if (ResultsWindow::exists())
            ResultsWindow::shared()->close();
        if (SubGroup::exists())
            SubGroup::shared()->CancelButton->click();
        if (Preferences *prefs = Preferences::shared()) {
            prefs->IndividualCheckbox->setChecked(false);
            prefs->hide();
        }
        QTest::qWait(50);
    }

    // Every wait a pupil save has, with each command the user can reach during it.
    void commandsDuringTheWait_data()
    {
        QTest::addColumn<QString>("wait");
        QTest::addColumn<QString>("command");
        const QStringList waits{QStringLiteral("logoff"), QStringLiteral("booking"), QStringLiteral("class editor")};
        const QStringList commands{QStringLiteral("start drill"), QStringLiteral("choose Ben"),
                                   QStringLiteral("new pupil"),   QStringLiteral("logoff"),
                                   QStringLiteral("account mode"), QStringLiteral("quit"),
                                   QStringLiteral("escape"),      QStringLiteral("close window")};
        for (const QString &wait : waits)
            for (const QString &command : commands)
                QTest::newRow(qPrintable(wait + QStringLiteral(", ") + command)) << wait << command;
    }

    void commandsDuringTheWait()
    {
        QFETCH(QString, wait);
        QFETCH(QString, command);
        MainWindow *w = MainWindow::shared();
        loadAnnAndDrill();
        const QByteArray annBefore = m_class.bytes(QStringLiteral("Ann"));
        const QByteArray benBefore = m_class.bytes(QStringLiteral("Ben"));
        const QByteArray cyBefore = m_class.bytes(QStringLiteral("Cy"));
        const int drillSteps = DrillKit::step()->runs;
        m_class.plantStaleLock(8);

        MessageWatch messages;
        bool given = false;
        bool lockHeldWhenGiven = false;
        m_app.waiting = true;
        // The first events to run are the wait's own.
        QTimer::singleShot(0, this, [&] {
            lockHeldWhenGiven = m_class.lockStillStale();
            give(command);
            given = true;
        });
        startWait(wait);
        m_app.waiting = false;
        QVERIFY(TestEnv::waitFor([&] { return given; }));
        QVERIFY2(lockHeldWhenGiven, "the command came after the wait");
        QTest::qWait(200); // what the command left to run later

        // Only Ann's file changed, and it holds the drill just done.
        QCOMPARE(m_class.bytes(QStringLiteral("Ben")), benBefore);
        QCOMPARE(m_class.bytes(QStringLiteral("Cy")), cyBefore);
        QVERIFY(m_class.bytes(QStringLiteral("Ann")) != annBefore);
        PupilFileFormat::PupilData ann;
        QCOMPARE(PupilFileFormat::readFile(m_class.ann, ann), PupilFileFormat::ReadResult::Ok);
        QCOMPARE(ann.history.size(), 2);
        QCOMPARE(ann.history.last().time, QStringLiteral("10:45"));
        QCOMPARE(ann.namePronounce, QStringLiteral("Annie"));
        QVERIFY(m_class.onlyThePupilFiles());
        QVERIFY(!QFile::exists(Module1::QVPrefsFolder() + u'/' + DataFolders::kHistoryName));

        // No message: the save landed.
        QCOMPARE(messages.seen, QStringList());

        // The windows as the wait's own command leaves them, whatever was asked meanwhile.
        QVERIFY(!Module1::test);
        QCOMPARE(DrillKit::step()->runs, drillSteps); // no drill for a pupil being saved
        QCOMPARE(w->StartTestButton->text(), QStringLiteral("Start Drill"));
        QVERIFY(!Module1::IndividualAccountMode);
        QVERIFY(!SubGroup::exists() || !SubGroup::shared()->isVisible());
        if (wait == QLatin1String("logoff")) {
            QCOMPARE(w->LoadPupilLabel->text(), QString());
            QCOMPARE(Module1::PupilFile, QString());
            QVERIFY(w->isVisible());
        } else {
            QCOMPARE(w->LoadPupilLabel->text(), QStringLiteral("Ann"));
            QCOMPARE(Module1::PupilFile, m_class.ann);
            if (wait == QLatin1String("class editor"))
                QVERIFY(PupilGroupsWindow::exists());
            else
                QVERIFY(w->isVisible() || (ResultsWindow::exists() && ResultsWindow::shared()->isVisible()));
        }
        // Quit asked during the wait is not lost: it comes once the save is done.
        if (command == QLatin1String("quit"))
            QCOMPARE(m_app.quits, QStringList{QStringLiteral("after")});
        else
            QCOMPARE(m_app.quits, QStringList());
        QVERIFY(!busyPointer());
        QVERIFY(!visibleLine(kLine));
    }

    // The sign of a wait: the pointer is busy at once, and once the wait passes a second a line
    // says what it waits for; both go with the wait. A save that finds no lock shows no line.
    void signOfAWait_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::newRow("stale lock") << true;
        QTest::newRow("no lock") << false;
    }

    void signOfAWait()
    {
        QFETCH(bool, locked);
        loadAnnAndDrill();
        if (locked)
            m_class.plantStaleLock(3); // about 3.3 s
        QElapsedTimer since;
        qint64 busyAt = -1, lineAt = -1;
        QWidget *lineWindow = nullptr;
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, this, [&] {
            if (busyAt < 0 && busyPointer())
                busyAt = since.elapsed();
            if (lineAt < 0) {
                if (QLabel *line = visibleLine(kLine)) {
                    lineAt = since.elapsed();
                    lineWindow = line->window();
                }
            }
        });
        watch.start();
        since.start();
        QTest::mouseClick(MainWindow::shared()->LogoffButton, Qt::LeftButton);
        watch.stop();
        const qint64 waited = since.elapsed();
        QCOMPARE(MainWindow::shared()->LoadPupilLabel->text(), QString());
        if (!locked) {
            QCOMPARE(lineAt, qint64(-1));
            QVERIFY(waited < 1000);
        } else {
            QVERIFY2(busyAt >= 0 && busyAt < 500, qPrintable(QString::number(busyAt)));
            QVERIFY2(lineAt >= 1000 && lineAt < waited, qPrintable(QString::number(lineAt)));
            QCOMPARE(lineWindow, static_cast<QWidget *>(MainWindow::shared()));
        }
        QVERIFY(!busyPointer());
        QVERIFY(!visibleLine(kLine));
    }
};

QV_TEST_MAIN(TestWaitGuard)
#include "tst_waitguard.moc"
