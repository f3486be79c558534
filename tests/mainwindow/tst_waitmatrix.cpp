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
#include "platform/ticks.h"
#include "results/resultswindow.h"
#include "selection/subgroup.h"
#include "settings/preferences.h"
#include "shell/aboutwindow.h"
#include "shell/menubar1.h"
#include "shell/messagedialog.h"
#include "shell/waitguard.h"
#include "testenv.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>

#include <memory>

namespace
{
const QByteArray kStaleLock("otherhost 999 deadbeef\n");
// The commands that touch no pupil, class, test or file: they may run during a wait.
const QStringList kAllowed{QStringLiteral("AboutQuorvelMenu"), QStringLiteral("InfoMenu"), QStringLiteral("EditDonate…"),
                           QStringLiteral("EditCopy"), QStringLiteral("CloseWindowMenu")};

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString fixture(const QString &name)
{
    return TestEnv::sourceDir() + QStringLiteral("/tests/mainwindow/fixtures/waitguard/") + name;
}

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
} // namespace

class TestWaitMatrix : public QObject
{
    Q_OBJECT

    ItemNoter m_app;
    QString m_blue;
    QString m_ann;
    QElapsedTimer m_clock;
    QTimer m_chooserAnswer;

    void plantStaleLock()
    {
        QFile lock(m_blue + QStringLiteral("/.Ann.qvp.lock"));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(kStaleLock);
        lock.close();
        m_clock.start();
        // The clock runs 60 times fast: the stale lock is waited out in a sixth of a second.
        Platform::setTicksSource([this] { return int(m_clock.elapsed() * 60 * 60 / 1000); });
    }

    bool lockStillStale() const { return bytesOf(m_blue + QStringLiteral("/.Ann.qvp.lock")) == kStaleLock; }

    void loadAnn()
    {
        MainWindow *w = MainWindow::shared();
        Module1::PupilFolSel = m_blue;
        w->ClassLabel->setText(QStringLiteral("Blue"));
        Module1::PupilFile = m_blue + QStringLiteral("/Ann");
        w->LoadThePupil();
        QCOMPARE(w->LoadPupilLabel->text(), QStringLiteral("Ann"));
        PupilRecords::bookDrill(QStringLiteral("Spring"), QStringLiteral("3"), QStringLiteral("33"),
                                QStringLiteral("14 Dec 2026"), QStringLiteral("10:45"));
    }

    void answerChooserWithBen()
    {
        connect(&m_chooserAnswer, &QTimer::timeout, this, [this] {
            if (!SubGroup::exists() || !SubGroup::shared()->isVisible())
                return;
            m_chooserAnswer.stop();
            SubGroup *c = SubGroup::shared();
            const auto blue = c->ClassListBox->findItems(QStringLiteral("Blue"), Qt::MatchExactly);
            if (!blue.isEmpty())
                c->ClassListBox->setCurrentItem(blue.first());
            const auto ben = c->ClassListBoxTwo->findItems(QStringLiteral("Ben"), Qt::MatchExactly);
            if (!ben.isEmpty())
                c->ClassListBoxTwo->setCurrentItem(ben.first());
            c->OKButton->click();
        });
        m_chooserAnswer.start(10);
    }

    // Starts the wait as the program comes to it.
    void startWait(const QString &wait)
    {
        MainWindow *w = MainWindow::shared();
        if (wait == QLatin1String("logoff")) {
            QTest::mouseClick(w->LogoffButton, Qt::LeftButton);
        } else if (wait == QLatin1String("choose pupil")) {
            answerChooserWithBen();
            QTest::mouseClick(w->ChoosePupilButton, Qt::LeftButton);
        } else if (wait == QLatin1String("booking")) {
            Module1::stater = 1;
            w->Timer2->Event_Action();
        } else if (wait == QLatin1String("class editor")) {
            Module1::ClassPupilFolSel = m_blue;
            PupilGroupsWindow::shared();
        } else if (wait == QLatin1String("preferences")) {
            Preferences *prefs = Preferences::shared();
            prefs->show();
            QApplication::setActiveWindow(prefs);
            prefs->IndividualCheckbox->setChecked(true);
            QTest::mouseClick(prefs->okbutton, Qt::LeftButton);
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
            QWidget *to = QApplication::focusWidget() ? QApplication::focusWidget() : front;
            QTest::keySequence(to, keys);
        } else if (command.startsWith(QLatin1String("click:"))) {
            if (auto *button = front ? front->findChild<QAbstractButton *>(what) : nullptr)
                QTest::mouseClick(button, Qt::LeftButton);
        } else if (command.startsWith(QLatin1String("key:"))) {
            QWidget *to = QApplication::focusWidget() ? QApplication::focusWidget() : front;
            QTest::keySequence(to, QKeySequence(what));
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
        DrillKit::program();
        MenuBar1::shared()->setApplicationHandler(&m_app);
        Module1::QuitWindowClose = true;
        DrillKit::writeTest(QStringLiteral("Animals"), QStringLiteral("Spring"),
                            {QStringLiteral("cat"), QStringLiteral("dog"), QStringLiteral("sun")});
        m_blue = Module1::NetActiveFol(true) + QStringLiteral("/Blue");
        m_ann = m_blue + QStringLiteral("/Ann.qvp");
    }

    void init()
    {
        MainWindow *w = MainWindow::shared();
        for (QLabel *l : {w->LoadPupilLabel, w->LoadTestLabel, w->CategoryLabel, w->ClassLabel})
            l->clear();
        Module1::PupilFile.clear();
        Module1::TestFile.clear();
        Module1::RequirePupilPasswords = false;
        Module1::Talkative = false;
        Module1::SelClassLaunch = false;
        Module1::IndividualAccountMode = false;
        Module1::NetworkActive = false;
        Module1::TeacherMode = true; // no password asked: a command that slips through opens its window
        Module1::test = false;
        Module1::SayQueue = QStringList(1);
        PupilRecords::resetForNewPupil(QString());
        PupilRecords::forgetBase();
        PupilCommands::showNewPupil = [] { Module1::TempPassword = QStringLiteral("Dee"); };
        m_app.during.clear();
        m_app.quitsAfter.clear();
        m_app.waiting = false;
        QDir(m_blue).removeRecursively();
        QDir().mkpath(m_blue);
        for (const QString &name : {QStringLiteral("Ann.qvp"), QStringLiteral("Ben.qvp"), QStringLiteral("Cy.qvp")})
            QVERIFY(QFile::copy(fixture(name), m_blue + u'/' + name));
        QFile::remove(Module1::QVPrefsFolder() + u'/' + DataFolders::kHistoryName);
        w->show();
        QApplication::setActiveWindow(w);
        w->StartTestButton->setText(QStringLiteral("Start Drill"));
        w->StartTestButton->setEnabled(true);
        w->NewPupilButton->setEnabled(true);
        w->ChoosePupilButton->setEnabled(true);
        w->LogoffButton->setEnabled(true);
    }

    void cleanup()
    {
        m_chooserAnswer.stop();
        m_chooserAnswer.disconnect();
        Platform::setTicksSource(nullptr);
        Module1::test = false;
        Module1::IndividualAccountMode = false;
        if (Module1::Threader && Module1::Threader->isRunning()) {
            Module1::Threader->Kill();
            QVERIFY(TestEnv::waitFor([] { return !Module1::Threader->isRunning(); }));
        }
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
        const QStringList waits{QStringLiteral("logoff"), QStringLiteral("choose pupil"), QStringLiteral("booking"),
                                QStringLiteral("class editor"), QStringLiteral("preferences")};
        for (const QString &wait : waits)
            for (const QString &command : std::as_const(commands))
                QTest::newRow(qPrintable(wait + QStringLiteral(", ") + command)) << wait << command;
    }

    void everyCommandDuringAWait()
    {
        QFETCH(QString, wait);
        QFETCH(QString, command);
        MainWindow *w = MainWindow::shared();
        loadAnn();
        const QByteArray annBefore = bytesOf(m_ann);
        const QByteArray benBefore = bytesOf(m_blue + QStringLiteral("/Ben.qvp"));
        const QByteArray cyBefore = bytesOf(m_blue + QStringLiteral("/Cy.qvp"));
        const int drillSteps = DrillKit::step()->runs;
        plantStaleLock();

        // Once the save waits at the lock: the command. Every window that shows from then until
        // the wait ends is noted, and every dialog is noted and closed.
        bool given = false;
        bool frontWasMain = false;
        bool underModal = false; // the menus' shortcuts do not reach past a modal window
        QList<QPointer<QWidget>> before;
        QStringList shownDuring;
        QStringList dialogsDuring;
        bool prefsStayed = true;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            const bool waiting = WaitGuard::busy() && lockStillStale();
            if (!given) {
                if (!waiting)
                    return;
                for (QWidget *v : visibleWindows())
                    before << v;
                m_app.waiting = true;
                given = true;
                frontWasMain = MenuBar1::frontWindow() == w;
                underModal = QApplication::activeModalWidget() != nullptr;
                give(command);
            }
        });
        // A timer of its own: the command's own dialog may wait in the first one's slot.
        QTimer note;
        connect(&note, &QTimer::timeout, this, [&] {
            const bool waiting = WaitGuard::busy() && lockStillStale();
            if (!given || !waiting)
                return;
            if (wait == QLatin1String("preferences"))
                prefsStayed = prefsStayed && Preferences::shared() && Preferences::shared()->isVisible();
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
        QVERIFY2(given, "the save did not wait");
        QVERIFY2(TestEnv::waitFor([&] { return !WaitGuard::busy(); }, 20000), "the wait did not end");
        QTest::qWait(50); // what the command left to run later
        watch.stop();

        // Only Ann's file changed, and it holds her drill.
        QCOMPARE(bytesOf(m_blue + QStringLiteral("/Ben.qvp")), benBefore);
        QCOMPARE(bytesOf(m_blue + QStringLiteral("/Cy.qvp")), cyBefore);
        QVERIFY(bytesOf(m_ann) != annBefore);
        PupilFileFormat::PupilData ann;
        QCOMPARE(PupilFileFormat::readFile(m_ann, ann), PupilFileFormat::ReadResult::Ok);
        QCOMPARE(ann.history.last().time, QStringLiteral("10:45"));
        QCOMPARE(QDir(m_blue).entryList(QDir::Files | QDir::NoDotAndDotDot),
                 (QStringList{QStringLiteral("Ann.qvp"), QStringLiteral("Ben.qvp"), QStringLiteral("Cy.qvp")}));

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
        if (quit)
            QCOMPARE(m_app.quitsAfter, QStringList{QStringLiteral("FileQuit")});
        else
            QCOMPARE(m_app.quitsAfter, QStringList());

        // The windows as the wait's own command leaves them.
        if (wait == QLatin1String("logoff")) {
            QCOMPARE(w->LoadPupilLabel->text(), QString());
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
            else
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
        Module1::PupilFolSel = m_blue;
        w->ClassLabel->setText(QStringLiteral("Blue"));
        Module1::PupilFile = m_blue + QStringLiteral("/Ann");
        w->LoadThePupil();
        QCOMPARE(w->LoadPupilLabel->text(), QStringLiteral("Ann"));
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
        QCOMPARE(PupilFileFormat::readFile(m_ann, ann), PupilFileFormat::ReadResult::Ok);
        QCOMPARE(ann.history.last().time, QStringLiteral("10:45"));
        QVERIFY(!QFile::exists(Module1::QVPrefsFolder() + u'/' + DataFolders::kHistoryName));
    }
};

QV_TEST_MAIN(TestWaitMatrix)
#include "tst_waitmatrix.moc"
