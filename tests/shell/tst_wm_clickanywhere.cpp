// Wherever a person clicks, under a real window manager: a question or dialog that blocks other
// windows comes back to the front with the keyboard when one of those windows is clicked, so a
// real Return or Escape answers it; a window it does not block takes the keyboard as usual. A
// notice shown without waiting stays above every window of the program whatever is clicked or
// opened after it, and over a chooser that blocks the main window it is the notice that takes the
// keyboard back (it waits for an answer in front). Stacking and the keyboard are read from the X
// server after every click.
#include "mainwindow/mainwindow.h"
#include "results/resultswindow.h"
#include "selection/newclass.h"
#include "selection/subgroup.h"
#include "settings/preferences.h"
#include "shell/aboutwindow.h"
#include "shell/class1.h"
#include "shell/datafolders.h"
#include "shell/messagedialog.h"
#include "shell/module1.h"
#include "shell/reallyquit.h"
#include "shell/suremodal.h"
#include "drill/retrymodal.h"
#include "testeditor/testeditor.h"
#include "dialogdriver.h"
#include "testenv.h"
#include "xview.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScopeGuard>
#include <QTimer>
#include <algorithm>
#include <tuple>

namespace
{
// The program's shown windows that the window manager lists, front first.
QList<QWidget *> shownFrontToBack()
{
    QList<QWidget *> windows;
    const QList<xcb_window_t> order = XView::stacking();
    for (auto it = order.crbegin(); it != order.crend(); ++it) {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->internalWinId() && xcb_window_t(w->internalWinId()) == *it)
                windows << w;
        }
    }
    return windows;
}

// A point of window's content that no window of the program in front of it covers (frames
// included, about 30 px round a content rectangle), near an edge where no control sits.
QPoint uncoveredPoint(QWidget *window)
{
    const QRect own = XView::contentRect(window);
    QList<QRect> cover;
    for (QWidget *w : shownFrontToBack()) {
        if (w == window)
            break;
        cover << XView::contentRect(w).adjusted(-30, -30, 30, 30);
    }
    QList<QPoint> candidates{own.bottomLeft() + QPoint(8, -6), own.bottomRight() + QPoint(-8, -6),
                             own.topLeft() + QPoint(6, 6),     own.topRight() + QPoint(-6, 6)};
    for (int y = own.top() + 6; y < own.bottom(); y += 24)
        candidates << QPoint(own.left() + 4, y) << QPoint(own.right() - 4, y);
    for (const QPoint &p : candidates) {
        if (std::none_of(cover.cbegin(), cover.cend(), [&p](const QRect &r) { return r.contains(p); }))
            return p;
    }
    return {-1, -1};
}

QString stackingText()
{
    QStringList names;
    for (QWidget *w : shownFrontToBack())
        names << w->objectName();
    return names.join(QStringLiteral(" > "));
}

// A later window opened as a person opens it.
QWidget *openWindow(const QString &which)
{
    if (which == QLatin1String("about")) {
        Class1::App()->_AboutQuorvelMenu_Action();
        return AboutBox::shared();
    }
    if (which == QLatin1String("results"))
        return ResultsWindow::shared();
    if (which == QLatin1String("editor")) {
        MainWindow::shared()->NewTestMethod();
        // Without a recording device the editor says so first: a person answers that.
        if (TestEnv::waitFor([] { return DialogDriver::visibleWindow<QMessageBox>(QStringLiteral("NoDeviceMessage")); },
                             2000))
            DialogDriver::visibleWindow<QMessageBox>(QStringLiteral("NoDeviceMessage"))->accept();
        return TestEditor::shared();
    }
    Module1::Selector = 1;
    return SubGroup::shared();
}

// Puts a later window in a corner of the screen (the i-th corner), as a person moves it aside, so
// that part of it stands clear of the main window.
void moveAside(QWidget *w, int i)
{
    const QRect screen = w->screen()->availableGeometry();
    const QSize size = XView::contentRect(w).size();
    const int x = i % 2 == 0 ? screen.left() + 4 : screen.right() - size.width() - 4;
    const int y = i / 2 % 2 == 0 ? screen.top() + 30 : screen.bottom() - size.height() - 4;
    w->setGeometry(QRect(QPoint(x, y), size));
    TestEnv::waitFor([w, x, y] { return XView::contentOrigin(w) == QPoint(x, y); }, 3000);
}

void closeWindow(QWidget *w)
{
    if (!w)
        return;
    if (auto *editor = qobject_cast<TestEditor *>(w))
        editor->markChanged(false); // no save question
    w->close();
}

// What a row sees, filled in inside the modal wait.
struct Seen {
    QString failure;
    void fail(const QString &what)
    {
        if (failure.isEmpty())
            failure = what + QStringLiteral(" (keyboard at ") + XView::keyboardOwner() + QStringLiteral(", for Qt at ")
                      + (QGuiApplication::focusWindow() ? QGuiApplication::focusWindow()->objectName()
                                                        : QStringLiteral("none"))
                      + QStringLiteral("; stacking ") + stackingText() + u')';
    }
};
} // namespace

class TestWmClickAnywhere : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        Module1::Talkative = false;
        // Launched as the program launches; the data folder cannot be made, so the start-up notice
        // "Unable to save preferences." comes up before the main window.
        const QString blocker = TestEnv::home() + QStringLiteral("/blocker");
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        m_dataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", (blocker + QStringLiteral("/share")).toUtf8());
        Class1::App()->Event_Open();
        QVERIFY(MessageDialog1::exists());
        QCOMPARE(MessageDialog1::shared()->StaticText1->text(), QStringLiteral("Unable to save preferences."));
        QVERIFY(QTest::qWaitForWindowExposed(MainWindow::shared()));
    }

    // A notice, then later windows; clicks on the main window and the others in turn.
    void noticeStaysInFront_data()
    {
        QTest::addColumn<QString>("notice"); // "start-up", "document", "lost network"
        QTest::addColumn<QStringList>("later"); // opened after it: "about", "chooser", "results", "editor"

        // The start-up notice is up from initTestCase: it comes first.
        QTest::newRow("start-up notice, About, chooser") << "start-up" << QStringList{"about", "chooser"};
        QTest::newRow("document notice, chooser") << "document" << QStringList{"chooser"};
        QTest::newRow("document notice, About") << "document" << QStringList{"about"};
        QTest::newRow("document notice, results, editor") << "document" << QStringList{"results", "editor"};
        // The chooser itself finds the network folder gone: its notice comes up before it shows.
        QTest::newRow("lost-network notice over its chooser") << "lost network" << QStringList{};
        QTest::newRow("lost-network notice over its chooser, then About") << "lost network" << QStringList{"about"};
    }
    void noticeStaysInFront()
    {
        QFETCH(QString, notice);
        QFETCH(QStringList, later);
        MainWindow *main = MainWindow::shared();
        if (notice != QLatin1String("start-up")) {
            qputenv("XDG_DATA_HOME", m_dataHome);
            QDir().mkpath(Module1::QVPrefsFolder());
        }
        QList<QPointer<QWidget>> others;
        if (notice == QLatin1String("document")) {
            Class1::App()->Event_OpenDocument(TestEnv::home() + QStringLiteral("/Ann Lee.qvp"));
        } else if (notice == QLatin1String("lost network")) {
            Module1::NetworkActive = true;
            Module1::NetworkFolder = TestEnv::home() + QStringLiteral("/gone");
            others << openWindow(QStringLiteral("chooser"));
        }
        QVERIFY(MessageDialog1::exists());
        QPointer<MessageDialog1> box = MessageDialog1::shared();
        if (notice == QLatin1String("lost network"))
            QVERIFY(box->StaticText1->text().startsWith(QStringLiteral("The network connection")));
        QVERIFY(QTest::qWaitForWindowExposed(box));
        for (const QString &which : later) {
            others << openWindow(which);
            QVERIFY(QTest::qWaitForWindowExposed(others.last()));
            if (which != QLatin1String("chooser"))
                moveAside(others.last(), int(others.size()) - 1);
        }
        auto cleanUp = qScopeGuard([&] {
            if (box)
                box->close();
            for (const QPointer<QWidget> &w : others)
                closeWindow(w);
            main->show();
        });
        QTest::qWait(300); // the window manager has placed them
        const bool chooserUp = SubGroup::exists();

        // The main window, each later window in turn, the main window again.
        QList<QPointer<QWidget>> clicks{main};
        clicks += others;
        clicks << main;
        for (const QPointer<QWidget> &target : clicks) {
            QVERIFY(target);
            if (!target->isVisible())
                continue; // the main window while the test editor is open
            const QPoint p = uncoveredPoint(target);
            QVERIFY2(p.x() >= 0, qPrintable(target->objectName() + QStringLiteral(" has no uncovered point")));
            QVERIFY(XView::clickAt(p));
            QTest::qWait(400); // whatever the window manager and the program do on a click, they have done
            // A window the chooser blocks hands the keyboard to the notice; another keeps it.
            const bool blocked = chooserUp && target == main;
            QWidget *keyboard = blocked ? static_cast<QWidget *>(box) : target.data();
            QVERIFY2(TestEnv::waitFor([&] { return box && XView::hasKeyboard(keyboard); }, 5000),
                     qPrintable(QStringLiteral("after a click on %1 the keyboard is not at %2 but at %3 (for Qt "
                                               "at %4); stacking %5")
                                    .arg(target->objectName(), keyboard->objectName(), XView::keyboardOwner(),
                                         QGuiApplication::focusWindow() ? QGuiApplication::focusWindow()->objectName()
                                                                        : QStringLiteral("none"),
                                         stackingText())));
            QVERIFY2(TestEnv::waitFor([&] { return shownFrontToBack().value(0) == box; }, 5000),
                     qPrintable(QStringLiteral("after a click on %1 the notice is not in front: %2")
                                    .arg(target->objectName(), stackingText())));
        }
        // Answered: with the chooser up the keyboard is the notice's after the last click; else a
        // click on it gives it the keyboard.
        if (!chooserUp) {
            QVERIFY(XView::clickAt(uncoveredPoint(box)));
            QVERIFY(TestEnv::waitFor([&] { return box && XView::hasKeyboard(box); }, 5000));
        }
        QVERIFY(XView::pressKey(QStringLiteral("Return")));
        QVERIFY2(TestEnv::waitFor([] { return !MessageDialog1::exists(); }, 5000), "Return did not answer the notice");
        if (chooserUp) {
            // Then the chooser has the keyboard, and Escape cancels it.
            QPointer<SubGroup> chooser = SubGroup::exists() ? SubGroup::shared() : nullptr;
            QVERIFY(chooser);
            QVERIFY2(TestEnv::waitFor([&] { return chooser && XView::hasKeyboard(chooser); }, 5000),
                     qPrintable(QStringLiteral("the chooser has not the keyboard after the notice: ")
                                + XView::keyboardOwner()));
            QVERIFY(XView::pressKey(QStringLiteral("Escape")));
            QVERIFY2(TestEnv::waitFor([&] { return !chooser || !chooser->isVisible(); }, 5000),
                     "Escape did not cancel the chooser");
        }
    }

    // A question or dialog that blocks, over the main window and the later windows open before it.
    void modalTakesKeyboardBack_data()
    {
        QTest::addColumn<QString>("modal"); // stop, quit, retry, preview, chooser, new class, preferences
        QTest::addColumn<QStringList>("others"); // open before it: about, results, editor
        QTest::addColumn<bool>("blocksAll"); // application-modal; else it blocks the window it is within

        // The test editor hides the main window: only what can be asked over the editor goes with it.
        const QList<std::tuple<const char *, bool, QList<QStringList>>> modals{
            {"stop", false, {{}, {"about"}, {"results"}}},
            {"quit", false, {{}, {"about"}, {"editor"}}},
            {"retry", false, {{}, {"about"}, {"results"}}},
            {"preview", false, {{}, {"about"}}},
            {"chooser", false, {{}, {"about"}, {"results"}}},
            {"new class", true, {{}, {"about"}}},
            {"preferences", true, {{}, {"about"}, {"editor"}}}};
        for (const auto &[modal, all, laters] : modals) {
            for (const QStringList &others : laters) {
                const QString name = QString::fromLatin1(modal)
                                     + (others.isEmpty() ? QString() : QStringLiteral(", with ") + others.join(u'+'));
                QTest::newRow(qPrintable(name)) << QString::fromLatin1(modal) << others << all;
            }
        }
    }
    void modalTakesKeyboardBack()
    {
        QFETCH(QString, modal);
        QFETCH(QStringList, others);
        QFETCH(bool, blocksAll);
        qputenv("XDG_DATA_HOME", m_dataHome);
        MainWindow *main = MainWindow::shared();
        main->show();
        QList<QPointer<QWidget>> open;
        for (const QString &which : others) {
            open << openWindow(which);
            QVERIFY(QTest::qWaitForWindowExposed(open.last()));
            moveAside(open.last(), int(open.size()) - 1);
        }
        auto cleanUp = qScopeGuard([&] {
            for (const QPointer<QWidget> &w : open)
                closeWindow(w);
            main->show();
        });
        // The question comes over the main window (the editor while it is open): the user is there.
        QWidget *within = main->isVisible() ? static_cast<QWidget *>(main) : TestEditor::shared();
        within->raise();
        within->activateWindow();
        QVERIFY(TestEnv::waitFor([within] { return XView::hasKeyboard(within); }, 5000));

        Seen seen;
        const QString key = modal == QLatin1String("stop") || modal == QLatin1String("quit")
                                    || modal == QLatin1String("retry") || modal == QLatin1String("preview")
                                ? QStringLiteral("Return")
                                : QStringLiteral("Escape");
        auto drive = [&](QWidget *asked) { clickAround(asked, within, open, blocksAll, key, seen); };
        bool timedOut = false;
        Module1::waitingForModal = true;
        if (modal == QLatin1String("stop")) {
            DialogDriver::whenShown<QDialog>(drive, &timedOut, QStringLiteral("SureModal"), 10000);
            Module1::Sure = false;
            SureModal *ask = SureModal::shared();
            ask->label1->setText(QStringLiteral("Are you sure you want to stop this drill?"));
            ask->showModal(main);
        } else if (modal == QLatin1String("quit")) {
            DialogDriver::whenShown<QDialog>(drive, &timedOut, QStringLiteral("ReallyQuit"), 10000);
            Module1::quitwindow = false;
            ReallyQuit::shared()->exec();
        } else if (modal == QLatin1String("retry") || modal == QLatin1String("preview")) {
            // Shown without a wait of its own; the drill polls for the answer.
            Module1::Preview = modal == QLatin1String("preview");
            Module1::test = true;
            Module1::Incorrect = 1;
            Module1::Retry = false;
            Module1::qanswered = false;
            RetryModal *ask = RetryModal::shared();
            ask->showSheet();
            drive(ask);
        } else if (modal == QLatin1String("chooser")) {
            Module1::Selector = 1;
            SubGroup *chooser = SubGroup::shared();
            drive(chooser);
        } else if (modal == QLatin1String("new class")) {
            // Opened from the chooser, which stays under it.
            Module1::Selector = 1;
            QPointer<SubGroup> chooser = SubGroup::shared();
            QVERIFY(QTest::qWaitForWindowExposed(chooser));
            open << chooser.data();
            DialogDriver::whenShown<QDialog>(drive, &timedOut, QStringLiteral("NewClass"), 10000);
            chooser->NewClassButton_Action();
        } else {
            DialogDriver::whenShown<QDialog>(drive, &timedOut, QStringLiteral("Preferences"), 10000);
            Module1::TeacherMode = true; // no password asked
            Class1::App()->OpenPreferences();
        }
        Module1::waitingForModal = false;
        const bool yes = Module1::Sure, quit = Module1::quitwindow, retry = Module1::qanswered && Module1::Retry;
        Module1::quitwindow = false;
        Module1::QuitWindowClose = true;
        Module1::test = false;
        Module1::Preview = false;
        QVERIFY(!timedOut);
        QVERIFY2(seen.failure.isEmpty(), qPrintable(seen.failure));
        // Return pressed the default button.
        if (modal == QLatin1String("stop"))
            QVERIFY2(yes, "Return did not answer Yes");
        else if (modal == QLatin1String("quit"))
            QVERIFY2(quit, "Return did not answer Quit");
        else if (modal == QLatin1String("retry") || modal == QLatin1String("preview"))
            QVERIFY2(retry, "Return did not answer Yes");
    }

private:
    // Inside the modal's wait: clicks the window it is within, each other window, that window again;
    // then the answering key.
    static void clickAround(QWidget *asked, QWidget *within, const QList<QPointer<QWidget>> &open, bool blocksAll,
                            const QString &key, Seen &seen)
    {
        QPointer<QWidget> modal(asked);
        auto end = qScopeGuard([&] {
            if (modal && modal->isVisible())
                modal->close();
        });
        if (!QTest::qWaitForWindowExposed(asked)
            || !TestEnv::waitFor([&] { return modal && XView::hasKeyboard(modal); }, 5000))
            return seen.fail(QStringLiteral("%1 did not open with the keyboard").arg(asked->objectName()));
        QList<QPointer<QWidget>> clicks{within};
        clicks += open;
        clicks << within;
        for (const QPointer<QWidget> &target : clicks) {
            if (!modal)
                return seen.fail(QStringLiteral("the question closed on a click"));
            if (!target || !target->isVisible())
                continue;
            const QPoint p = uncoveredPoint(target);
            if (p.x() < 0)
                return seen.fail(target->objectName() + QStringLiteral(" has no uncovered point"));
            if (!XView::clickAt(p))
                return seen.fail(QStringLiteral("xdotool failed"));
            QTest::qWait(400); // whatever the window manager and the program do on a click, they have done
            const bool blocked = blocksAll || target == within;
            QWidget *keyboard = blocked ? modal.data() : target.data();
            bool ok = TestEnv::waitFor([&] { return modal && XView::hasKeyboard(keyboard); }, 5000);
            QTest::qWait(200); // and keeps it
            if (!ok || !modal || !XView::hasKeyboard(keyboard))
                return seen.fail(QStringLiteral("after a click on %1 the keyboard is not at %2")
                                     .arg(target->objectName(), keyboard->objectName()));
            if (blocked && !TestEnv::waitFor([&] { return modal && XView::above(modal, target); }, 5000))
                return seen.fail(QStringLiteral("after a click on %1 %2 is behind it")
                                     .arg(target->objectName(), modal->objectName()));
        }
        if (!XView::pressKey(key))
            return seen.fail(QStringLiteral("xdotool failed"));
        if (!TestEnv::waitFor([&] { return !modal || !modal->isVisible(); }, 5000))
            return seen.fail(key + QStringLiteral(" did not answer ") + modal->objectName());
    }

    QByteArray m_dataHome;
};

QV_TEST_MAIN_WITH(Class1, TestWmClickAnywhere, true)
#include "tst_wm_clickanywhere.moc"
