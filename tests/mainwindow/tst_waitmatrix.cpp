// Every command of every window, given while a pupil's save waits for another computer's lock:
// each is refused or held back, but for the few that touch no pupil, class, test or file and no
// window the work belongs to (About, Help, Copy, closing a window that holds no work). After each
// row only the waiting pupil's file changed, no window opened during the wait is left, no dialog
// opened inside the wait, and a Quit asked meanwhile comes once the wait is over.
#include "classeditor/pupilgroupswindow.h"
#include "drilltestkit.h"
#include "mainwindow/pupilcommands.h"
#include "mainwindow/pupilfile.h"
#include "mainwindow/timers.h"
#include "platform/coopthread.h"
#include "platform/ticks.h"
#include "platform/updater.h"
#include "results/resultswindow.h"
#include "selection/subgroup.h"
#include "settings/networkfolder.h"
#include "shell/preferencesfile.h"
#include "settings/preferences.h"
#include "shell/aboutwindow.h"
#include "shell/class1.h"
#include "shell/menubar1.h"
#include "shell/messagedialog.h"
#include "shell/reallyquit.h"
#include "shell/waitguard.h"
#include "testenv.h"
#include "waitfixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest/qtestspontaneevent.h>

#include <memory>

namespace
{
using namespace WaitFixture;

// The commands that touch no pupil, class, test or file: they may run during a wait.
const QStringList kAllowed{QStringLiteral("AboutQuorvelMenu"), QStringLiteral("InfoMenu"), QStringLiteral("EditDonate…"),
                           QStringLiteral("EditCopy"), QStringLiteral("CloseWindowMenu")};

// The application's own handler: notes the items that reach it, and when.
struct ItemNoter : MenuHandler {
    QStringList during; // items that reached it while the save waited
    QStringList quitsAfter;
    bool waiting = false; // the command has been given
    bool MenuItemAction(const QString &name) override
    {
        if (waiting && WaitGuard::busy())
            during << name;
        else if (name == QLatin1String("FileQuit"))
            quitsAfter << name;
        return name == QLatin1String("FileQuit");
    }
};

QList<QWidget *> visibleWindows()
{
    QList<QWidget *> shown;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && !qobject_cast<QMenu *>(w) && w->windowType() != Qt::ToolTip &&
            w->objectName() != QLatin1String("WaitLine"))
            shown << w;
    return shown;
}

QString describe(const QWidget *w)
{
    return QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" \"") + w->windowTitle() + u'"';
}

// The desktop's close request, as the window manager's message arrives.
void closeRequest(QWidget *window)
{
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close);
    qApp->notify(window, &close);
}

// Where a key typed now goes: the focus widget, unless it went with a window just closed. With
// no window manager here, nothing gives the front window the keyboard back after a question
// closed: done as the window manager does it.
QWidget *keyboardWidget(QWidget *front)
{
    if (!QApplication::activeWindow() && front)
        QApplication::setActiveWindow(front);
    QWidget *focus = QApplication::focusWidget();
    return focus && focus->isVisible() ? focus : front;
}

// An update feed that answers only when told to: Check for Update waits for it meanwhile.
class SlowFeed : public QObject
{
public:
    SlowFeed()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection())
                m_waiting << s;
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/feed.json").arg(m_server.serverPort())); }
    bool asked() const { return !m_waiting.isEmpty(); }
    void answer()
    {
        const QByteArray body("{\"version\": \"0.0.1\", \"url\": \"https://example.org/\"}");
        for (QTcpSocket *s : std::as_const(m_waiting)) {
            if (!s)
                continue;
            s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                     QByteArray::number(body.size()) + "\r\n\r\n" + body);
            s->disconnectFromHost();
        }
        m_waiting.clear();
    }

private:
    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_waiting;
};

// Stands for a window that refuses the end (an editor's Cancel): Quit's closing of the windows
// stops at the main window, and the program goes on with what Quit saved.
struct RefusesToClose : QObject {
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() != QEvent::Close || e->spontaneous())
            return false;
        e->ignore();
        return true;
    }
};
} // namespace

class TestWaitMatrix : public QObject
{
    Q_OBJECT

    ItemNoter m_app;
    Blue m_class;
    QTimer m_chooserAnswer;
    SlowFeed m_feed;
    bool m_moveHeld = false; // Create Network's run stands before its first move
    bool m_moveReleased = false;

    // Where Create Network puts the data.
    static QString server() { return QDir::homePath() + QStringLiteral("/server"); }

    // The waits whose work is a pupil save that meets the stale lock beside Ann's file.
    static bool atTheLock(const QString &wait)
    {
        return wait != QLatin1String("check for update") && wait != QLatin1String("create network");
    }
    // The waits that save Ann as she is loaded, with her drill.
    static bool savesAnn(const QString &wait)
    {
        return atTheLock(wait) && wait != QLatin1String("class save");
    }

    // Sets up what the wait needs before its command: the class editor open with a change for
    // every pupil, or the update feed.
    void prepareWait(const QString &wait)
    {
        if (wait == QLatin1String("class save")) {
            Module1::ClassPupilFolSel = m_class.folder;
            PupilGroupsWindow *editor = PupilGroupsWindow::shared();
            editor->show();
            QApplication::setActiveWindow(editor);
            editor->PupilListBox->clearSelection();
            for (int row = 0; row < editor->PupilListBox->count(); ++row)
                editor->PupilListBox->item(row)->setSelected(true);
            editor->NumberWordsPop->setCurrentIndex(3);
        } else if (wait == QLatin1String("create network")) {
            // The run unloads the pupil before it starts: none is loaded, and the files only move.
            QDir(server()).removeRecursively();
            QDir().mkpath(server());
            m_moveHeld = m_moveReleased = false;
            NetworkSetup::setBeforeMoveForTests([this](const QString &) {
                m_moveHeld = true;
                Fibers::waitUntil([this] { return m_moveReleased; }, 20);
            });
        } else {
            m_class.loadAnnWithADrill();
        }
        if (wait == QLatin1String("check for update")) {
            delete Class1::App()->supdater;
            Class1::App()->supdater = new Updater(m_feed.url(), Class1::App());
        }
    }

    // Starts the wait as the program comes to it.
    void startWait(const QString &wait)
    {
        if (m_class.startSaveWait(wait))
            return;
        MainWindow *w = MainWindow::shared();
        if (wait == QLatin1String("choose pupil")) {
            Blue::answerChooserWithBen(&m_chooserAnswer);
            QTest::mouseClick(w->ChoosePupilButton, Qt::LeftButton);
        } else if (wait == QLatin1String("class save")) {
            QTest::mouseClick(PupilGroupsWindow::shared()->OKButton, Qt::LeftButton);
            QVERIFY(TestEnv::waitFor([] { return !PupilGroupsWindow::exists(); }, 20000));
        } else if (wait == QLatin1String("preferences")) {
            Preferences *prefs = Preferences::shared();
            prefs->show();
            QApplication::setActiveWindow(prefs);
            prefs->IndividualCheckbox->setChecked(true);
            QTest::mouseClick(prefs->okbutton, Qt::LeftButton);
        } else if (wait == QLatin1String("check for update")) {
            // Its box, once the feed has answered, is the user's to close.
            QTimer closeBox;
            connect(&closeBox, &QTimer::timeout, this, [] {
                if (WaitGuard::busy())
                    return;
                for (QWidget *v : visibleWindows())
                    if (v->objectName() == QLatin1String("UpdateMessage"))
                        static_cast<QDialog *>(v)->reject();
            });
            closeBox.start(10);
            Class1::App()->CheckForUpdate();
        } else if (wait == QLatin1String("create network")) {
            // Its introduction and its folder dialog, before the wait, are answered; its result
            // window, once the run has ended, is closed.
            QTimer answer;
            connect(&answer, &QTimer::timeout, this, [this] {
                for (QWidget *v : visibleWindows()) {
                    if (auto *info = qobject_cast<CreateNetInfo *>(v); info && (!m_moveHeld || m_moveReleased) &&
                                                                        !NetworkFolderThread::runInProgress())
                        info->PushButton1_Action();
                    if (auto *info = qobject_cast<CreateNetInfo *>(v); info && !m_moveHeld &&
                                                                        NetworkFolderThread::runInProgress())
                        info->PushButton1_Action();
                    if (auto *folder = qobject_cast<QFileDialog *>(v); folder && !m_moveHeld) {
                        folder->setDirectory(server());
                        static_cast<QDialog *>(folder)->accept();
                    }
                }
            });
            answer.start(10);
            w->_CreateNetworkMenu_Action();
            QVERIFY(TestEnv::waitFor([] { return qApp->findChildren<NetworkFolderThread *>().isEmpty(); }, 20000));
            QVERIFY(TestEnv::waitFor([] { return !CreateNetInfo::exists() || !CreateNetInfo::shared()->isVisible(); }));
            NetworkSetup::setBeforeMoveForTests(nullptr);
            QVERIFY(Module1::NetworkActive);
            m_class.folder = Module1::NetActiveFol(true) + QStringLiteral("/Blue");
            m_class.ann = m_class.folder + QStringLiteral("/Ann.qvp");
        } else if (wait == QLatin1String("quit")) {
            // Quit, answered Quit; a window refuses to close, so the program goes on.
            QTimer answer;
            connect(&answer, &QTimer::timeout, this, [&answer] {
                if (!ReallyQuit::exists() || !ReallyQuit::shared()->isVisible())
                    return;
                answer.stop();
                QTest::mouseClick(ReallyQuit::shared()->Okbutton, Qt::LeftButton);
            });
            answer.start(10);
            RefusesToClose refuse;
            w->installEventFilter(&refuse);
            Class1::App()->_FileQuit_Action();
            w->removeEventFilter(&refuse);
        } else {
            QFAIL(qPrintable(QStringLiteral("no such wait: ") + wait));
        }
    }

    // A command as the user gives it: an item chosen in its menu, its shortcut typed, a button
    // of the front window clicked, a key typed there, the desktop's close request.
    void give(const QString &command)
    {
        MenuBar1 *menus = MenuBar1::shared();
        QWidget *front = MenuBar1::frontWindow();
        const QString what = command.section(u':', 1);
        if (command.startsWith(QLatin1String("menu:"))) {
            menus->updateEnabling(); // as the menu does when it opens
            if (QAction *a = menus->item(what))
                a->trigger(); // a disabled item does nothing, as in an open menu
        } else if (command.startsWith(QLatin1String("shortcut:"))) {
            const QKeySequence keys = menus->item(what)->shortcut();
            QTest::keySequence(keyboardWidget(front), keys);
        } else if (command.startsWith(QLatin1String("click:"))) {
            if (auto *button = front ? front->findChild<QAbstractButton *>(what) : nullptr)
                QTest::mouseClick(button, Qt::LeftButton);
        } else if (command.startsWith(QLatin1String("key:"))) {
            QTest::keySequence(keyboardWidget(front), QKeySequence(what));
        } else if (command == QLatin1String("close request")) {
            closeRequest(front);
        } else if (command == QLatin1String("about, then Close Window")) {
            if (QApplication::activeModalWidget())
                return; // About is out of reach behind a modal window
            menus->dispatch(QStringLiteral("AboutQuorvelMenu"));
            AboutBox *about = AboutBox::shared();
            about->show();
            QApplication::setActiveWindow(about);
            QTest::keySequence(about, QKeySequence(QStringLiteral("Ctrl+W")));
        } else {
            QFAIL(qPrintable(QStringLiteral("no such command: ") + command));
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        Blue::program(&m_app);
        m_class.setUp();
    }

    void init()
    {
        // Every window a wait shows is marked as its own or as its question.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^WaitGuard: the window")));
        MainWindow *w = MainWindow::shared();
        m_class.setUp(); // a network run moved the class and its test away
        m_class.reset();
        Module1::TeacherMode = true; // no password asked: a command that slips through opens its window
        PupilCommands::showNewPupil = [] {
            Module1::TempPassword = QStringLiteral("Dee");
            // Into the class of the loaded pupil.
            PupilCommands::newPupilChoice = {Module1::PupilFolSel, MainWindow::shared()->ClassLabel->text(), {}};
        };
        m_app.during.clear();
        m_app.quitsAfter.clear();
        m_app.waiting = false;
        QApplication::setActiveWindow(w);
        w->LogoffButton->setEnabled(true);
    }

    void cleanup()
    {
        NetworkSetup::setBeforeMoveForTests(nullptr);
        m_moveReleased = true;
        if (Module1::NetworkActive) {
            // Back to this computer's own folders, empty.
            Module1::NetworkActive = false;
            Module1::NetworkFolder.clear();
            QFile::remove(DataFolders::networkLinkPath());
            QDir(server()).removeRecursively();
            QVERIFY(Module1::SavePreferences());
        }
        Blue::tidyUp(&m_chooserAnswer);
        if (Preferences *prefs = Preferences::shared()) {
            prefs->IndividualCheckbox->setChecked(false);
            prefs->hide();
        }
        // Whatever a row left open goes, dialogs first; a question on the way is answered No.
        QTimer refuse;
        connect(&refuse, &QTimer::timeout, this, [] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                d->reject();
        });
        refuse.start(10);
        for (int round = 0; round < 5; ++round) {
            bool left = false;
            for (QWidget *w : visibleWindows()) {
                if (w == MainWindow::shared() || w->objectName() == QLatin1String("BackWindow"))
                    continue;
                left = true;
                if (auto *d = qobject_cast<QDialog *>(w))
                    d->reject();
                else
                    w->close();
            }
            if (!left)
                break;
            QTest::qWait(10);
        }
        for (QWidget *w : visibleWindows())
            if (w != MainWindow::shared() && w->objectName() != QLatin1String("BackWindow"))
                w->hide();
        if (PupilGroupsWindow::exists())
            PupilGroupsWindow::shared()->CancelButton->click();
        QVERIFY(TestEnv::waitFor([] { return !PupilGroupsWindow::exists(); }));
    }

    void everyCommandDuringAWait_data()
    {
        QTest::addColumn<QString>("wait");
        QTest::addColumn<QString>("command");
        QStringList commands;
        MenuBar1 *menus = MenuBar1::shared();
        for (const QString &name : menus->itemNames()) {
            QAction *a = menus->item(name);
            if (a->isSeparator() || a->menu())
                continue;
            commands << QStringLiteral("menu:") + name;
            if (!a->shortcut().isEmpty())
                commands << QStringLiteral("shortcut:") + name;
        }
        for (QAbstractButton *button : MainWindow::shared()->findChildren<QAbstractButton *>())
            if (!button->objectName().isEmpty() && !button->objectName().startsWith(QLatin1String("qt_")))
                commands << QStringLiteral("click:") + button->objectName();
        commands << QStringLiteral("click:cancelbutton") << QStringLiteral("key:Escape") << QStringLiteral("key:Return")
                 << QStringLiteral("key:Space") << QStringLiteral("close request")
                 << QStringLiteral("about, then Close Window");
        commands.removeDuplicates();
        const QStringList waits{QStringLiteral("logoff"),      QStringLiteral("choose pupil"),
                                QStringLiteral("booking"),     QStringLiteral("class editor"),
                                QStringLiteral("class save"),  QStringLiteral("preferences"),
                                QStringLiteral("check for update"), QStringLiteral("create network"),
                                QStringLiteral("quit")};
        for (const QString &wait : waits)
            for (const QString &command : std::as_const(commands))
                QTest::newRow(qPrintable(wait + QStringLiteral(", ") + command)) << wait << command;
    }

    void everyCommandDuringAWait()
    {
        QFETCH(QString, wait);
        QFETCH(QString, command);
        MainWindow *w = MainWindow::shared();
        prepareWait(wait);
        const QByteArray annBefore = m_class.bytes(QStringLiteral("Ann"));
        const QByteArray benBefore = m_class.bytes(QStringLiteral("Ben"));
        const QByteArray cyBefore = m_class.bytes(QStringLiteral("Cy"));
        const int drillSteps = DrillKit::step()->runs;
        if (atTheLock(wait))
            m_class.plantStaleLock(60); // waited out in a sixth of a second
        // The work still waits: at the lock, or for the feed that answers once the row has seen
        // what the command did.
        QElapsedTimer sinceGiven;
        const auto waiting = [&] {
            if (!WaitGuard::busy())
                return false;
            if (atTheLock(wait))
                return m_class.lockStillStale();
            const bool release = sinceGiven.isValid() && sinceGiven.elapsed() > 200;
            if (wait == QLatin1String("create network")) {
                m_moveReleased = m_moveReleased || (m_moveHeld && release);
                return m_moveHeld && !m_moveReleased;
            }
            if (m_feed.asked() && release)
                m_feed.answer();
            return m_feed.asked();
        };

        // Once the work waits: the command. Every window that shows from then until the wait
        // ends is noted, and every dialog is noted and closed.
        bool given = false;
        bool frontWasMain = false;
        bool underModal = false; // the menus' shortcuts do not reach past a modal window
        QList<QPointer<QWidget>> before;
        QStringList shownDuring;
        QStringList dialogsDuring;
        bool prefsStayed = true;
        bool editorStayed = true;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (!given) {
                if (!waiting())
                    return;
                for (QWidget *v : visibleWindows())
                    before << v;
                m_app.waiting = true;
                given = true;
                frontWasMain = MenuBar1::frontWindow() == w;
                underModal = QApplication::activeModalWidget() != nullptr;
                sinceGiven.start();
                give(command);
            }
        });
        // A timer of its own: the command's own dialog may wait in the first one's slot.
        QTimer note;
        connect(&note, &QTimer::timeout, this, [&] {
            if (!given || !waiting())
                return;
            if (wait == QLatin1String("preferences"))
                prefsStayed = prefsStayed && Preferences::shared() && Preferences::shared()->isVisible();
            if (wait == QLatin1String("class save"))
                editorStayed = editorStayed && PupilGroupsWindow::exists() && PupilGroupsWindow::shared()->isVisible();
            for (QWidget *v : visibleWindows()) {
                bool known = false;
                for (const auto &b : std::as_const(before))
                    known = known || b == v;
                const bool allowed = qobject_cast<AboutBox *>(v) && command.startsWith(QLatin1String("about"));
                if (!known && !allowed && !shownDuring.contains(describe(v)))
                    shownDuring << describe(v);
                if (auto *d = qobject_cast<QDialog *>(v); d && !known && d->isModal()) {
                    dialogsDuring << describe(d);
                    d->reject();
                }
            }
        });
        watch.start(5);
        note.start(5);
        startWait(wait);
        QVERIFY2(given, "the work did not wait");
        QVERIFY2(TestEnv::waitFor([&] { return !WaitGuard::busy(); }, 20000), "the wait did not end");
        QTest::qWait(50); // what the command left to run later
        watch.stop();
        note.stop();

        // Only the files of the waiting work changed: Ann's with her drill, or every pupil's of
        // the class with the editor's change; none for the update's check.
        PupilFileFormat::PupilData ann;
        QCOMPARE(PupilFileFormat::readFile(m_class.ann, ann), PupilFileFormat::ReadResult::Ok);
        if (savesAnn(wait)) {
            QVERIFY(m_class.bytes(QStringLiteral("Ann")) != annBefore);
            QCOMPARE(ann.history.last().time, QStringLiteral("10:45"));
        } else if (!atTheLock(wait)) {
            QCOMPARE(m_class.bytes(QStringLiteral("Ann")), annBefore);
        }
        if (wait == QLatin1String("class save")) {
            for (const QString &name : {QStringLiteral("Ann"), QStringLiteral("Ben"), QStringLiteral("Cy")}) {
                PupilFileFormat::PupilData data;
                QCOMPARE(PupilFileFormat::readFile(m_class.folder + u'/' + name + QStringLiteral(".qvp"), data),
                         PupilFileFormat::ReadResult::Ok);
                QCOMPARE(data.numberWordsIndex, 3);
            }
        } else {
            QCOMPARE(m_class.bytes(QStringLiteral("Ben")), benBefore);
            QCOMPARE(m_class.bytes(QStringLiteral("Cy")), cyBefore);
        }
        QVERIFY(m_class.onlyThePupilFiles());
        if (wait != QLatin1String("preferences"))
            QVERIFY(!QFile::exists(Module1::QVPrefsFolder() + u'/' + DataFolders::kHistoryName));

        // Nothing opened during the wait, no dialog inside it; no drill.
        QCOMPARE(dialogsDuring, QStringList());
        QCOMPARE(shownDuring, QStringList());
        QCOMPARE(DrillKit::step()->runs, drillSteps);
        QVERIFY(!Module1::test);

        // Only the commands that touch none of the work reached the program; Quit came after.
        for (const QString &item : std::as_const(m_app.during))
            QVERIFY2(kAllowed.contains(item), qPrintable(item));
        const bool quit = command == QLatin1String("menu:FileQuit") ||
                          (command == QLatin1String("shortcut:FileQuit") && !underModal) ||
                          (command == QLatin1String("close request") && frontWasMain);
        if (quit) {
            // Held back until the windows the work left are up: on a busy machine that takes a while.
            QVERIFY2(TestEnv::waitFor([&] { return !m_app.quitsAfter.isEmpty(); }, 20000), "Quit did not come after");
            QCOMPARE(m_app.quitsAfter, QStringList{QStringLiteral("FileQuit")});
        } else {
            QCOMPARE(m_app.quitsAfter, QStringList());
        }

        // The windows as the wait's own command leaves them.
        if (wait == QLatin1String("logoff") || wait == QLatin1String("class save") ||
            wait == QLatin1String("create network")) {
            QCOMPARE(w->LoadPupilLabel->text(), QString());
            QVERIFY2(editorStayed, "the class editor closed during its own Save's wait");
            QVERIFY(!PupilGroupsWindow::exists());
        } else if (wait == QLatin1String("choose pupil")) {
            QCOMPARE(w->LoadPupilLabel->text(), QStringLiteral("Ben"));
        } else if (wait == QLatin1String("preferences")) {
            QVERIFY2(prefsStayed, "Preferences closed during its own OK's wait");
            QVERIFY(Module1::IndividualAccountMode);
            QVERIFY(!Preferences::shared() || !Preferences::shared()->isVisible());
        } else {
            QCOMPARE(w->LoadPupilLabel->text(), QStringLiteral("Ann"));
            if (wait == QLatin1String("class editor"))
                QVERIFY(PupilGroupsWindow::exists());
            else if (wait == QLatin1String("booking"))
                QVERIFY(ResultsWindow::exists() && ResultsWindow::shared()->isVisible());
        }
        // No window is left for a pupil no longer loaded, and About went with Close Window.
        for (QWidget *v : visibleWindows()) {
            const bool own = v == w || qobject_cast<PupilGroupsWindow *>(v) ||
                             (wait == QLatin1String("booking") && qobject_cast<ResultsWindow *>(v)) ||
                             v->objectName() == QLatin1String("BackWindow");
            QVERIFY2(own, qPrintable(describe(v)));
        }
        QVERIFY(!QApplication::overrideCursor());
    }

    // Every wait shows that it waits while it lasts: the busy pointer throughout, no turn of the
    // user's, and from a second on the line saying what it waits for, in a window on screen.
    // Create Network's with its progress window up: that window is the run's own, no question.
    void busySignsInEveryWait_data()
    {
        QTest::addColumn<QString>("wait");
        QTest::addColumn<QString>("line");
        const QString ann = QStringLiteral("Waiting for another computer to finish saving Ann\u2026");
        for (const char *wait : {"logoff", "choose pupil", "booking", "class editor", "class save", "preferences", "quit"})
            QTest::newRow(wait) << QString::fromLatin1(wait) << ann;
        QTest::newRow("check for update") << QStringLiteral("check for update")
                                          << QStringLiteral("Checking for a newer version of Quorvel\u2026");
        QTest::newRow("create network") << QStringLiteral("create network")
                                        << QStringLiteral("Moving the data to the network folder\u2026");
    }

    void busySignsInEveryWait()
    {
        QFETCH(QString, wait);
        QFETCH(QString, line);
        const bool network = wait == QLatin1String("create network");
        prepareWait(wait);
        if (atTheLock(wait))
            m_class.plantStaleLock(2); // waited out in five seconds
        QElapsedTimer waited;
        QStringList faults;
        QString lineSeen, lineWindow;
        bool fed = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            const bool inWait = WaitGuard::busy() && (atTheLock(wait) ? m_class.lockStillStale()
                                                      : network        ? m_moveHeld && !m_moveReleased
                                                                       : m_feed.asked() && !fed);
            if (!inWait)
                return;
            if (!waited.isValid())
                waited.start();
            const auto fault = [&](const QString &what) { // each kind once, when first seen
                for (const QString &seen : std::as_const(faults))
                    if (seen.startsWith(what + QStringLiteral(" from ")))
                        return;
                faults << what + QStringLiteral(" from %1 ms of the wait on").arg(waited.elapsed());
            };
            const QCursor *pointer = QApplication::overrideCursor();
            if (!pointer)
                fault(QStringLiteral("no busy pointer"));
            else if (pointer->shape() != Qt::WaitCursor)
                fault(QStringLiteral("the pointer was shape %1").arg(int(pointer->shape())));
            if (WaitGuard::usersTurn())
                fault(QStringLiteral("the user's turn"));
            if (network && !(NetMoveModal::exists() && NetMoveModal::shared()->isVisible()))
                fault(QStringLiteral("no progress window"));
            if (lineSeen.isEmpty() && !WaitGuard::shownLine().isEmpty()) {
                lineSeen = WaitGuard::shownLine();
                const QLabel *label = WaitGuard::lineLabel();
                lineWindow = label && label->isVisible() && label->window()->isVisible() ? describe(label->window())
                                                                                       : QStringLiteral("none");
            }
            // The work held for the test goes on once the line was seen, or would have been.
            if (!lineSeen.isEmpty() || waited.elapsed() > 4000) {
                if (network) {
                    m_moveReleased = true;
                } else if (!atTheLock(wait) && !fed) {
                    fed = true;
                    m_feed.answer();
                }
            }
        });
        watch.start(20);
        startWait(wait);
        QVERIFY2(TestEnv::waitFor([] { return !WaitGuard::busy(); }, 20000), "the wait did not end");
        watch.stop();
        QVERIFY2(waited.isValid(), "the work did not wait");
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
        QCOMPARE(lineSeen, line);
        QVERIFY2(lineWindow != QLatin1String("none"), "the line was in no window on screen");
        if (network)
            QVERIFY2(lineWindow.startsWith(QLatin1String("NetMoveModal")), qPrintable(lineWindow));
        QVERIFY(!QApplication::overrideCursor());
    }

    // A question the wait itself asks (a failed save's notice) waits for the user: the pointer is
    // an arrow and no line shows while it is up; it takes clicks. Afterwards the wait's signs
    // come back until the wait ends.
    void theWaitsOwnQuestion()
    {
        Qt::CursorShape during = Qt::WaitCursor, after = Qt::ArrowCursor;
        QString lineDuring = QStringLiteral("unread");
        bool clicked = false;
        {
            WaitGuard guard(QStringLiteral("Quitting\u2026"));
            QTimer::singleShot(WaitGuard::LineAfterMs + 300, this, [&] {
                MessageDialog1 *box = MessageDialog1::toWaitOn(MainWindow::shared());
                box->StaticText1->setText(QStringLiteral("Ann's file could not be saved."));
                QTimer::singleShot(600, this, [&, box] {
                    during = QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor;
                    lineDuring = WaitGuard::shownLine();
                    QTest::mouseClick(box->PushButton1, Qt::LeftButton);
                    clicked = true;
                });
                box->showModal();
                QTest::qWait(400);
                after = QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor;
            });
            QVERIFY(TestEnv::waitFor([&] { return clicked && after == Qt::WaitCursor; }));
        }
        QCOMPARE(during, Qt::ArrowCursor);
        QCOMPARE(lineDuring, QString());
        QVERIFY(!MessageDialog1::exists());
        QVERIFY(!QApplication::overrideCursor());
    }

    // A drill under way is work for its pupil: Preferences' account switch is refused with a
    // message while it runs, and the drill's results go into her file, none into the account's.
    void accountSwitchDuringADrill()
    {
        MainWindow *w = MainWindow::shared();
        m_class.loadAnn();
        if (QTest::currentTestFailed())
            return;
        Module1::test = true; // her drill runs
        Preferences *prefs = Preferences::shared();
        prefs->show();
        QApplication::setActiveWindow(prefs);
        prefs->IndividualCheckbox->setChecked(true);
        QStringList messages;
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            for (QWidget *v : visibleWindows()) {
                auto *d = qobject_cast<QDialog *>(v);
                if (!d || d == prefs)
                    continue;
                QString text;
                for (const QLabel *label : d->findChildren<QLabel *>())
                    text += label->text();
                messages << text;
                d->reject();
            }
        });
        answer.start(10);
        QTest::mouseClick(prefs->okbutton, Qt::LeftButton);
        QTest::qWait(100);
        answer.stop();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().contains(QStringLiteral("drill")), qPrintable(messages.first()));
        QVERIFY(prefs->isVisible());
        QVERIFY(!Module1::IndividualAccountMode);
        QCOMPARE(w->LoadPupilLabel->text(), QStringLiteral("Ann"));

        // The drill ends and is booked.
        Module1::test = false;
        PupilRecords::bookDrill(QStringLiteral("Spring"), QStringLiteral("3"), QStringLiteral("33"),
                                QStringLiteral("14 Dec 2026"), QStringLiteral("10:45"));
        Module1::stater = 1;
        w->Timer2->Event_Action();
        PupilFileFormat::PupilData ann;
        QCOMPARE(PupilFileFormat::readFile(m_class.ann, ann), PupilFileFormat::ReadResult::Ok);
        QCOMPARE(ann.history.last().time, QStringLiteral("10:45"));
        QVERIFY(!QFile::exists(Module1::QVPrefsFolder() + u'/' + DataFolders::kHistoryName));
    }
};

QV_TEST_MAIN_WITH(Class1, TestWaitMatrix, false)
#include "tst_waitmatrix.moc"
