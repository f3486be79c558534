// Every window of the program opens where its layout puts it, as the X server sees it under a
// window manager: the content's top edge (not the frame's) at the layout's top, and across,
// centred over the window it belongs to (the main window, moved off the screen's centre here,
// or an editor for the editor's questions) or over the screen, or at a set distance from the main
// window; and the window opened last stands in front of the program's other windows. The test
// editor, which replaces the main window, stands centred over the main window's place both ways.
#include "../mainwindow/drilltestkit.h"
#include "classeditor/newpupilnoclass.h"
#include "classeditor/pupilgroupswindow.h"
#include "classeditor/pupilprogress.h"
#include "dialogdriver.h"
#include "drill/retrymodal.h"
#include "hangman/hangwin.h"
#include "mainwindow/mainwindow.h"
#include "platform/audioinput.h"
#include "platform/speechengine.h"
#include "results/resultswindow.h"
#include "selection/newpupil.h"
#include "selection/subgroup.h"
#include "settings/firstrunaccount.h"
#include "settings/networkfolder.h"
#include "settings/newpassword.h"
#include "settings/passwordchangemodal.h"
#include "settings/passwordmodal.h"
#include "settings/preferences.h"
#include "settings/useroptions.h"
#include "shell/aboutwindow.h"
#include "shell/class1.h"
#include "shell/datafolders.h"
#include "shell/menubar1.h"
#include "shell/messagedialog.h"
#include "shell/module1.h"
#include "shell/reallyquit.h"
#include "shell/suremodal.h"
#include "speech/speechchannel.h"
#include "testeditor/savechangesdialog.h"
#include "testeditor/testeditor.h"
#include "testenv.h"
#include "xview.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>
#include <algorithm>
#include <functional>

namespace
{
// How a window's left edge is set.
enum class Across {
    OverOwner, // centred over the window it belongs to
    OnScreen,  // centred on the main screen
    FromMain,  // at a set distance right of the main window's left edge
};

struct Layout {
    std::function<QWidget *()> open;
    // The content's top edge from the main screen's height and the main window's content top.
    std::function<int(int screenHeight, int mainTop)> top;
    Across across;
    int fromMain = 0; // FromMain: the distance
    // OverOwner: the window it belongs to (nullptr: the main window).
    std::function<QWidget *()> owner = nullptr;
};

template <typename T> QWidget *shown(T *w)
{
    w->show();
    return w;
}

QWidget *classEditor()
{
    Module1::ClassPupilFolSel = Module1::NetActiveFol(true) + QStringLiteral("/Room 4");
    QDir().mkpath(Module1::ClassPupilFolSel);
    return shown(PupilGroupsWindow::shared());
}

QWidget *existing(const char *name)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String(name) && w->isVisible())
            return w;
    }
    return nullptr;
}

// The editor tells of a missing recording device in a notice once it is on screen; it is
// answered as the user would.
void answerNoDeviceNotice()
{
    if (AudioInput::hasDevice())
        return;
    QWidget *notice = nullptr;
    TestEnv::waitFor([&] { return (notice = existing("NoDeviceMessage")) != nullptr; }, 5000);
    QVERIFY2(notice, "the no-device notice did not open");
    QVERIFY2(XView::waitTakesKeys(notice), qPrintable("the keyboard is " + XView::keyboardBothWays()));
    QPointer<QWidget> gone(notice);
    QVERIFY(XView::pressKey(QStringLiteral("Return")));
    QVERIFY(TestEnv::waitFor([&gone] { return !gone || !gone->isVisible(); }, 5000));
}

// The windows and where their layouts put them (the main screen's height is h).
const QList<std::pair<QString, Layout>> &layouts()
{
    using A = Across;
    static const QList<std::pair<QString, Layout>> table = {
        {"About", {[] { return shown(AboutBox::shared()); }, [](int h, int) { return (h - 200) / 2 - 70; }, A::OverOwner}},
        {"Preferences", {[] { return shown(Preferences::shared()); }, [](int h, int) { return (h - 300) / 2; }, A::OverOwner}},
        {"Pupil Options", {[] { return shown(UserOptions::shared()); }, [](int h, int) { return (h - 265) / 2; }, A::OverOwner}},
        {"password", {[] { return shown(PasswordModal::shared()); }, [](int h, int) { return (h - 100) / 2; }, A::OverOwner}},
        {"password change", {[] { return shown(PasswordChangeModal::shared()); }, [](int h, int) { return (h - 270) / 2; }, A::OverOwner}},
        {"new password", {[] { return shown(NewPassword::shared()); }, [](int, int main) { return main; }, A::FromMain, 165}},
        {"first-run question", {[] { return shown(FirstRunAccount::shared()); }, [](int, int main) { return main + 5; }, A::FromMain, 95}},
        {"quit question", {[] { return shown(ReallyQuit::shared()); }, [](int h, int) { return (h - 110) / 2; }, A::OverOwner}},
        {"stop question", {[] {
             SureModal *w = SureModal::shared();
             w->label1->setText("Are you sure you want to stop the drill?");
             return shown(w);
         }, [](int h, int) { return (h - 110) / 2; }, A::OnScreen}},
        {"retry question", {[] {
             Module1::test = true;
             Module1::Incorrect = 2;
             return shown(RetryModal::shared());
         }, [](int h, int) { return (h - 110) / 2; }, A::OverOwner}},
        {"message box", {[] {
             MessageDialog1 *box = MessageDialog1::shared();
             box->StaticText1->setText("Please choose your Pupil or Test from within Quorvel.");
             return static_cast<QWidget *>(box);
         }, [](int h, int) { return (h - 142) / 2; }, A::OverOwner}},
        {"chooser", {[] {
             Module1::Selector = 1;
             return static_cast<QWidget *>(SubGroup::shared());
         }, [](int, int main) { return main + 5; }, A::OverOwner}},
        {"New Pupil", {[] { return shown(NewPupil::shared()); }, [](int h, int) { return (h - 315) / 2; }, A::OverOwner}},
        {"results", {[] { return shown(ResultsWindow::shared()); }, [](int h, int) { return (h - 430) / 2; }, A::OnScreen}},
        {"hangman", {[] { return static_cast<QWidget *>(HangWin::shared()); }, [](int h, int) { return (h - 430) / 2; }, A::OnScreen}},
        {"class editor", {[] { return classEditor(); }, [](int h, int) { return (h - 430) / 2; }, A::OverOwner}},
        {"class editor: new pupil", {[] { return shown(NewPupilNoClass::shared(classEditor())); },
                                     [](int h, int) { return (h - 105) / 2; }, A::OverOwner, 0,
                                     [] { return existing("PupilGroupsWindow"); }}},
        {"class editor: saving", {[] { return shown(PupilProgress::shared(classEditor())); },
                                  [](int h, int) { return (h - 279) / 2; }, A::OverOwner, 0,
                                  [] { return existing("PupilGroupsWindow"); }}},
        {"test editor: save changes", {[] {
             // The question comes once the editor is on screen, where the window manager put it,
             // and after the no-device notice is answered: while that notice waits the editor
             // takes no close request, so the question cannot come before.
             TestEnv::waitExposed(TestEditor::shared());
             answerNoDeviceNotice();
             return shown(SaveChangesDialog::shared());
         }, [](int h, int) { return (h - 115) / 3; }, A::OverOwner, 0, [] { return existing("TestEditor"); }}},
        {"Create Network: introduction", {[] { return static_cast<QWidget *>(CreateNetInfo::shared()); },
                                          [](int, int main) { return main + 40; }, A::OverOwner}},
        {"Create Network: moving", {[] { return static_cast<QWidget *>(NetMoveModal::shared()); },
                                    [](int, int main) { return main + 40; }, A::OverOwner}},
    };
    return table;
}

Layout layoutOf(const QString &window)
{
    for (const auto &row : layouts()) {
        if (row.first == window)
            return row.second;
    }
    return {};
}

// Empty when w's content stands where layout puts it, else what the X server shows. mainRect is
// the main window's content as it was when w was opened; owner is the window w is centred over
// when not the main window.
QString misplaced(const QString &window, const Layout &layout, QWidget *w, QWidget *owner,
                  const QRect &mainRect)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    auto expected = [&]() {
        const QRect mine = XView::contentRect(w);
        const int top = layout.top(screen.height(), mainRect.top());
        switch (layout.across) {
        case Across::OnScreen:
            return QRect(QPoint(screen.left() + (screen.width() - mine.width()) / 2, top), mine.size());
        case Across::FromMain:
            return QRect(QPoint(mainRect.left() + layout.fromMain, top), mine.size());
        case Across::OverOwner:
            break;
        }
        const QRect over = owner ? XView::contentRect(owner) : mainRect;
        return QRect(QPoint(over.left() + (over.width() - mine.width()) / 2, top), mine.size());
    };
    // Centring allows the half pixel either way.
    auto matches = [&]() {
        const QRect mine = XView::contentRect(w), want = expected();
        return mine.top() == want.top() && qAbs(mine.left() - want.left()) <= 1;
    };
    if (TestEnv::waitFor(matches, 5000))
        return {};
    return QStringLiteral("%1: content at %2, layout puts it at %3 (main window at %4)")
        .arg(window, XView::describe(XView::contentRect(w)), XView::describe(expected()),
             XView::describe(mainRect));
}

// Ann of class Blue loaded, with her test (Animals: Spring), as the chooser loads a pupil.
void loadAnn()
{
    MainWindow *w = MainWindow::shared();
    DrillKit::writeTest(QStringLiteral("Animals"), QStringLiteral("Spring"), {"cat", "dog", "sun"});
    const QString folder = Module1::NetActiveFol(true) + QStringLiteral("/Blue");
    QDir().mkpath(folder);
    QFile::remove(folder + QStringLiteral("/Ann.qvp"));
    QVERIFY(QFile::copy(TestEnv::sourceDir() + QStringLiteral("/tests/mainwindow/fixtures/waitguard/Ann.qvp"),
                        folder + QStringLiteral("/Ann.qvp")));
    QFile::setPermissions(folder + QStringLiteral("/Ann.qvp"), QFile::ReadOwner | QFile::WriteOwner);
    Module1::RequirePupilPasswords = false;
    Module1::PupilFolSel = folder;
    w->ClassLabel->setText(QStringLiteral("Blue"));
    Module1::PupilFile = folder + QStringLiteral("/Ann");
    w->LoadThePupil();
    QCOMPARE(w->LoadPupilLabel->text(), QStringLiteral("Ann"));
    QCOMPARE(w->LoadTestLabel->text(), QStringLiteral("Spring"));
}

void closeEverything()
{
    for (int round = 0; round < 5; ++round) {
        // A window whose close was refused once (after the quit question) would only be hidden,
        // and shown again where the window manager likes by a later row.
        Module1::QuitWindowClose = true;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && !w->inherits("MainWindow"))
                w->close();
            // The first-run question has no way out but OK, which would set the program up.
            if (w->isVisible() && !w->inherits("MainWindow"))
                w->hide();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// The program's other shown windows that stand above window in the window manager's stacking.
QStringList coveringWindows(QWidget *window)
{
    QStringList over;
    const qsizetype mine = XView::stackIndex(window);
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w != window && w->isVisible() && XView::stackIndex(w) > mine)
            over << w->objectName();
    }
    return over;
}
} // namespace

class TestWmPlacement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_engine = new SilentSpeechEngine({QStringLiteral("Alex")});
        Module1::sc = new SpeechChannel(m_engine);
        QDir().mkpath(Module1::NetActiveFol(true) + QStringLiteral("/Blue"));
        QDir().mkpath(Module1::NetActiveFol(false) + QStringLiteral("/Unit 1"));
        QVERIFY(TestEnv::waitExposed(MainWindow::shared()));
    }

    void init()
    {
        Module1::NetworkActive = false;
        Module1::Talkative = false;
        Module1::test = false;
        Module1::Preview = false;
    }

    void cleanup() { closeEverything(); }

    // The main window: centred on the screen, its content's top edge at the layout's.
    void mainWindowOpens()
    {
        MainWindow *main = MainWindow::shared();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const int top = (screen.height() - 430) / 2;
        const int left = (screen.width() - main->width()) / 2;
        const bool there = TestEnv::waitFor([&] { return XView::contentRect(main).topLeft() == QPoint(left, top); }, 5000);
        QVERIFY2(there, qPrintable(QStringLiteral("main window content at %1, layout puts it at %2,%3")
                                       .arg(XView::describe(XView::contentRect(main))).arg(left).arg(top)));
    }

    void windowsOpen_data()
    {
        QTest::addColumn<QString>("window");
        for (const auto &row : layouts())
            QTest::newRow(qPrintable(row.first)) << row.first;
    }
    void windowsOpen()
    {
        QFETCH(QString, window);
        const Layout layout = layoutOf(window);
        QVERIFY(layout.open);
        // The main window off the screen's centre, so that "over the main window" and "on the
        // screen" are told apart.
        MainWindow *main = MainWindow::shared();
        main->show();
        // A main window shown again (the test editor hides it) is placed by the window manager
        // a moment later.
        if (XView::settledContent(main).left() > 100) {
            main->move(20, main->y());
            QVERIFY(TestEnv::waitFor([main] { return XView::contentRect(main).left() < 100; }, 5000));
        }
        // The user is at the main window (the window a message box speaks for).
        const QRect mainRect = XView::settledContent(main);
        if (!XView::hasKeyboard(main))
            QVERIFY(XView::clickAt(XView::blankOfMainWindow(mainRect)));
        QVERIFY(XView::keepsKeyboard(main, 5000));

        QWidget *w = layout.open();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(w);
        QVERIFY(TestEnv::waitExposed(w));
        QWidget *owner = layout.owner ? layout.owner() : main;
        QVERIFY(owner);

        const QString fault = misplaced(window, layout, w, owner == main ? nullptr : owner, mainRect);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        // In front of every other window of the program.
        QStringList over;
        const bool front = TestEnv::waitFor([&] {
            over = coveringWindows(w);
            return over.isEmpty();
        }, 5000);
        QVERIFY2(front, qPrintable(window + QStringLiteral(" is covered by ") + over.join(u',')));
    }

    // A window centred over a main window that stands partly off the screen's right edge
    // would open partly off the screen too: it is kept whole on the screen, at its layout's top.
    void keptOnScreen_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("About") << "About";
        QTest::newRow("Preferences") << "Preferences";
        QTest::newRow("message box") << "message box";
    }
    void keptOnScreen()
    {
        QFETCH(QString, window);
        const Layout layout = layoutOf(window);
        QVERIFY(layout.open);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        MainWindow *main = MainWindow::shared();
        main->show();
        const int left = screen.right() - 150;
        main->move(left, main->y());
        // metacity and kwin_x11 keep a window the program moves wholly on the screen themselves:
        // there the case under test cannot arise.
        if (!TestEnv::waitFor([&] { return XView::contentRect(main).left() >= left - 20; }, 5000))
            QSKIP(qPrintable(QStringLiteral("the window manager keeps the main window on the screen (it stayed at ") +
                             XView::describe(XView::contentRect(main)) + u')'));
        const QRect mainRect = XView::contentRect(main);
        QVERIFY(mainRect.right() > screen.right()); // the case under test
        if (!XView::hasKeyboard(main))
            QVERIFY(XView::clickAt(XView::blankOfMainWindow(mainRect)));

        QWidget *w = layout.open();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(w);
        QVERIFY(TestEnv::waitExposed(w));
        const int top = layout.top(screen.height(), mainRect.top());
        // Its frame stays on the screen too: the content stops short of the edge by the frame's width.
        auto onScreen = [&] {
            const QRect mine = XView::contentRect(w);
            return mine.top() == top && mine.left() >= screen.left() && mine.right() < screen.right() &&
                   mine.right() > screen.right() - 20;
        };
        QVERIFY2(TestEnv::waitFor(onScreen, 5000),
                 qPrintable(QStringLiteral("%1: content at %2 on a screen of %3 (main window at %4)")
                                .arg(window, XView::describe(XView::contentRect(w)), XView::describe(screen), XView::describe(mainRect))));
        main->move(20, main->y());
        QVERIFY(TestEnv::waitFor([main] { return XView::contentRect(main).left() < 100; }, 5000));
    }

    // The test editor takes the main window's place: opened by the main window's commands, its
    // content stands centred, both ways, over where the main window's content stood (moved off
    // the screen's centre here, so that the window manager's own choice is told apart). Over a
    // main window near the screen's left edge the wider editor is kept whole on the screen, its
    // frame included.
    void testEditorOpensOverMain_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("mainLeft");
        QTest::newRow("Test > Edit... (Ctrl+E)") << QStringLiteral("ctrl+e") << 170;
        QTest::newRow("Test > New...") << QStringLiteral("NewTestMenu") << 170;
        QTest::newRow("Ctrl+E, the main window near the screen's edge") << QStringLiteral("ctrl+e") << 20;
    }
    void testEditorOpensOverMain()
    {
        QFETCH(QString, command);
        QFETCH(int, mainLeft);
        MainWindow *main = MainWindow::shared();
        Module1::TeacherMode = true; // the commands open without the password asked
        auto closeEditor = qScopeGuard([] {
            Module1::TeacherMode = false;
            if (QWidget *notice = existing("NoDeviceMessage"))
                static_cast<QDialog *>(notice)->done(QDialog::Accepted);
            if (TestEditor::exists()) {
                Module1::changed = false;
                Module1::QuitWindowClose = true;
                Module1::quitwindow = false;
                TestEditor::shared()->close();
                TestEnv::waitFor([] { return !TestEditor::exists(); }, 5000);
            }
        });
        Module1::TestFile =
            DrillKit::writeTest(QStringLiteral("Unit 1"), QStringLiteral("Animals"), {"cat", "dog", "horse"});
        main->ParseLoadTest();
        QVERIFY(!main->LoadTestLabel->text().isEmpty());

        main->show();
        QVERIFY(TestEnv::waitExposed(main));
        XView::settledContent(main); // a main window shown again is placed a moment later
        main->move(mainLeft, 110);
        QRect mainRect;
        const bool moved = TestEnv::waitFor(
            [&] {
                mainRect = XView::settledContent(main);
                return mainRect.left() < mainLeft + 50 && mainRect.top() < 220;
            },
            5000);
        QVERIFY2(moved, qPrintable(QStringLiteral("the main window stayed at ") + XView::describe(mainRect)));
        if (!XView::hasKeyboard(main))
            QVERIFY(XView::clickAt(XView::blankOfMainWindow(mainRect)));
        QVERIFY(XView::keepsKeyboard(main, 5000));

        if (command.startsWith(QLatin1String("ctrl+")))
            QVERIFY(XView::pressKey(command));
        else {
            // As the menu has it when it opens.
            MenuBar1::shared()->updateEnabling();
            QAction *item = MenuBar1::shared()->item(command);
            QVERIFY(item && item->isEnabled());
            item->trigger();
        }
        QVERIFY2(
            TestEnv::waitFor([] { return TestEditor::exists() && TestEditor::shared()->isVisible(); }, 10000),
            "the test editor did not open");
        TestEditor *editor = TestEditor::shared();
        QVERIFY(TestEnv::waitExposed(editor));

        // Twice the distance between the two centres, each way: centring allows the half pixel.
        // Across, no nearer the screen's left edge than the frame's width.
        QRect mine;
        auto centred = [&] {
            mine = XView::inPlace(editor);
            const int frameLeft = XView::frameExtents(editor).value_or(QMargins(-1, 0, 0, 0)).left();
            const int left = std::max(2 * frameLeft, 2 * mainRect.left() + mainRect.width() - mine.width());
            return frameLeft >= 0 && qAbs(2 * mine.left() - left) <= 2 &&
                   qAbs(2 * mine.top() + mine.height() - 2 * mainRect.top() - mainRect.height()) <= 2;
        };
        QVERIFY2(
            TestEnv::waitFor(centred, 5000),
            qPrintable(QStringLiteral("test editor: content at %1 (frame %2), the main window's was at %3")
                           .arg(XView::describe(mine), XView::describe(XView::framedRect(editor)),
                                XView::describe(mainRect))));
    }

    // The windows that the main window's commands open, opened by their keys with a pupil and
    // her test loaded and the main window off the screen's centre: each stands where its layout
    // puts it, those that hide the main window as they open (History, hangman) and those that
    // wait modally over it (the choosers) alike.
    void windowsOpenByTheirCommands_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("window"); // its row of the layouts
        QTest::addColumn<QString>("name");   // the window's object name
        QTest::newRow("History (Ctrl+I)") << "ctrl+i"
                                          << "results"
                                          << "ResultsWindow";
        QTest::newRow("hangman (Ctrl+G)") << "ctrl+g"
                                          << "hangman"
                                          << "HangWin";
        QTest::newRow("pupil chooser (Ctrl+O)") << "ctrl+o"
                                                << "chooser"
                                                << "SubGroup";
        QTest::newRow("test chooser (Ctrl+T)") << "ctrl+t"
                                               << "chooser"
                                               << "SubGroup";
    }
    void windowsOpenByTheirCommands()
    {
        QFETCH(QString, keys);
        QFETCH(QString, window);
        QFETCH(QString, name);
        Module1::QuitWindowClose = true;
        loadAnn();
        if (QTest::currentTestFailed())
            return;
        MainWindow *main = MainWindow::shared();
        main->show();
        QVERIFY(TestEnv::waitExposed(main));
        XView::settledContent(main); // a main window shown again is placed a moment later
        main->move(120, main->y());
        QRect mainRect;
        QVERIFY(
            TestEnv::waitFor([&] { return (mainRect = XView::settledContent(main)).left() < 200; }, 5000));
        if (!XView::hasKeyboard(main))
            QVERIFY(XView::clickAt(XView::blankOfMainWindow(mainRect)));
        QVERIFY(XView::keepsKeyboard(main, 5000));

        // A chooser waits modally inside its command: each window is looked at from a timer.
        QString fault = QStringLiteral("never looked at");
        bool timedOut = false, looked = false;
        DialogDriver::whenShown<QWidget>(
            [&](QWidget *w) {
                if (TestEnv::waitExposed(w))
                    fault = misplaced(window, layoutOf(window), w, nullptr, mainRect);
                else
                    fault = window + QStringLiteral(" was not shown");
                w->close();
                looked = true;
            },
            &timedOut, name, 10000);
        QVERIFY(XView::pressKey(keys));
        QVERIFY2(TestEnv::waitFor([&] { return looked || timedOut; }, 15000),
                 qPrintable(window + " did not open"));
        QVERIFY2(!timedOut, qPrintable(window + " did not open"));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

private:
    SilentSpeechEngine *m_engine = nullptr;
};

// The program's own application class, as in the program: it also sees the keyboard to a window
// still open when a dialog closes together with its owner (xfwm4 may park it on a window of its
// own then, while counting the window under the pointer as active, and ignore clicks on that one).
QV_TEST_MAIN_WITH(Class1, TestWmPlacement, true)
#include "tst_wm_placement.moc"
