// Don't Quit in a drill, under a real window manager: while "I'm glad you reconsidered." is said
// before the drill goes on, the pupil's typing reaches the answer field but every command stays
// refused, whether given by its shortcut, in its menu or by a click on the drill screen; a second
// wait that starts inside the sentence stops the typing while it lasts.
#include "dontquitkit.h"
#include "mainwindow/pupilfile.h"
#include "platform/ticks.h"
#include "shell/class1.h"
#include "shell/datafolders.h"
#include "shell/menubar1.h"
#include "shell/preferencesfile.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>

#include <optional>

class TestWmDontQuit : public QObject
{
    Q_OBJECT
    WaitFixture::Blue m_class;

private Q_SLOTS:
    void initTestCase()
    {
        QDir().mkpath(Module1::QVPrefsFolder());
        Module1::IndividualAccountMode = false;
        Module1::SelClassLaunch = false;
        Module1::RememberUser = false;
        Module1::Talkative = false;
        QVERIFY(Module1::SavePreferences());
        Class1::App()->Event_Open();
        Module1::Talkative = false;
        QVERIFY(QTest::qWaitForWindowActive(MainWindow::shared()));
        m_class.setUp();
    }

    void cleanup()
    {
        Platform::setTicksSource(nullptr);
        MainWindow *main = MainWindow::shared();
        for (QLabel *l : {main->LoadPupilLabel, main->LoadTestLabel, main->CategoryLabel})
            l->clear();
        Module1::PupilFile.clear();
        PupilRecords::resetForNewPupil(QString());
        PupilRecords::forgetBase();
        main->NewPupilButton->setEnabled(true);
        main->ChoosePupilButton->setEnabled(true);
        main->StartTestButton->setEnabled(true);
    }

    // Every command given during the sentence is refused: nothing opens, nothing is said,
    // nothing is answered, during the sentence or after it; the answer field keeps the keyboard.
    // By the menus' shortcuts:
    void shortcutsDuringTheSentence_data()
    {
        columns();
        QTest::newRow("Ctrl+O (Choose Pupil)") << "key:ctrl+o" << "";
        QTest::newRow("Ctrl+K (Edit Class)") << "key:ctrl+k" << "";
        QTest::newRow("Ctrl+I (History)") << "key:ctrl+i" << "";
        QTest::newRow("Ctrl+R (Repeat)") << "key:ctrl+r" << "";
        QTest::newRow("Ctrl+. (Stop)") << "key:ctrl+period" << "";
    }
    void shortcutsDuringTheSentence() { duringTheSentence(); }

    // In the menus, and by clicks on the drill screen:
    void clicksDuringTheSentence_data()
    {
        columns();
        QTest::newRow("menu Drill, Stop") << "menu:StopTestMenu" << "";
        QTest::newRow("menu Pupil, Choose") << "menu:PupilChoose" << "";
        QTest::newRow("click Stop Drill") << "click:StartTestButton" << "";
        QTest::newRow("click Repeat") << "click:RepeatButton" << "";
        QTest::newRow("click the owl") << "click:owl" << "";
    }
    void clicksDuringTheSentence() { duringTheSentence(); }

    // Tab does not take the keyboard out of the answer field; a second wait that starts inside
    // the sentence stops the typing until it ends, and the typing goes on after it.
    void keysDuringTheSentence_data()
    {
        columns();
        QTest::newRow("Tab, then a letter") << "key:Tab b" << "b";
        QTest::newRow("Shift+Tab, then a letter") << "key:shift+Tab b" << "b";
        QTest::newRow("a second wait inside the sentence") << "second wait" << "o";
    }
    void keysDuringTheSentence() { duringTheSentence(); }

private:
    static void columns()
    {
        QTest::addColumn<QString>("act");
        QTest::addColumn<QString>("field"); // the answer field once the sentence has been said
    }

    void duringTheSentence()
    {
        QFETCH(QString, act);
        QFETCH(QString, field);
        MainWindow *main = MainWindow::shared();
        using namespace DontQuitKit;
        std::optional<WaitGuard> second;
        const auto tidy = qScopeGuard([&] {
            second.reset();
            tidyDrill();
        });
        SilentSpeechEngine *engine = startDrillOnAnn(m_class);
        QVERIFY2(engine, qPrintable("the drill asked no word with the keyboard in the main window" + XView::keyboardAndStacking()));
        const QWidgetList before = QApplication::topLevelWidgets();
        QStringList opened;
        const auto noteWindows = [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible() && !before.contains(w) && !qobject_cast<QMenu *>(w) &&
                    w->windowType() != Qt::ToolTip && w->objectName() != QLatin1String("WaitLine") &&
                    !opened.contains(w->metaObject()->className()))
                    opened << QString::fromLatin1(w->metaObject()->className());
        };
        // Keys that reach the program, before the wait's gate decides on them.
        struct KeySeen : QObject {
            QList<int> keys;
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::KeyPress && !static_cast<QKeyEvent *>(e)->isAutoRepeat())
                    keys << static_cast<QKeyEvent *>(e)->key();
                return false;
            }
        } seen;
        int said = -1;
        const QString fault = dontQuitThen(
            engine, 6,
            [&]() -> QString {
                said = engine->transcript().size(); // the sentence is in it
                if (act.startsWith(QLatin1String("key:")))
                    return doSteps({act});
                if (act.startsWith(QLatin1String("click:"))) {
                    const QString name = act.mid(6);
                    if (name == QLatin1String("owl")) {
                        const QPoint at = XView::contentOrigin(main) + main->OwlBodyCanvas->mapTo(main, QPoint(60, 50));
                        return XView::clickAt(at) ? QString() : QStringLiteral("click failed");
                    }
                    auto *button = main->findChild<QPushButton *>(name);
                    return button && XView::clickAt(XView::centreOnScreen(button)) ? QString() : QStringLiteral("click failed");
                }
                if (act.startsWith(QLatin1String("menu:"))) {
                    // The item's menu opened from the menu bar, then the item clicked, as a person does.
                    QAction *item = MenuBar1::shared()->item(act.mid(5));
                    QMenuBar *bar = main->menuBar();
                    QMenu *menu = nullptr;
                    for (QAction *title : bar->actions())
                        if (title->menu() && title->menu()->actions().contains(item))
                            menu = title->menu();
                    if (!item || !menu)
                        return QStringLiteral("no such item in the menu bar");
                    const QPoint titleAt = XView::contentOrigin(main) +
                                           bar->mapTo(main, bar->actionGeometry(menu->menuAction()).center());
                    if (!XView::clickAt(titleAt))
                        return QStringLiteral("click failed");
                    if (!TestEnv::waitFor([menu] { return menu->isVisible() && XView::mapState(menu) == 2; }))
                        return QStringLiteral("the menu did not open");
                    // An item refused during the wait is shown disabled: the click leaves the
                    // menu open, and a click on its title closes it.
                    const QPoint itemAt = XView::contentOrigin(menu) + menu->actionGeometry(item).center();
                    if (!XView::clickAt(itemAt))
                        return QStringLiteral("click failed");
                    if (!TestEnv::waitFor([menu] { return !menu->isVisible(); }, 1000) &&
                        (!XView::clickAt(titleAt) || !TestEnv::waitFor([menu] { return !menu->isVisible(); })))
                        return QStringLiteral("the menu stayed open");
                    return QString();
                }
                // A second wait: typing stops while it lasts and goes on once it has ended.
                second.emplace();
                qApp->installEventFilter(&seen);
                const auto unhook = qScopeGuard([&] { qApp->removeEventFilter(&seen); });
                if (const QString f = doSteps({QStringLiteral("key:q")}); !f.isEmpty())
                    return f;
                if (!TestEnv::waitFor([&] { return seen.keys.contains(Qt::Key_Q); }))
                    return QStringLiteral("the key did not come");
                if (!main->SpellAttempt->text().isEmpty())
                    return QStringLiteral("a key typed during the second wait reached the field: ") + main->SpellAttempt->text();
                second.reset();
                if (const QString f = doSteps({QStringLiteral("key:o")}); !f.isEmpty())
                    return f;
                if (!TestEnv::waitFor([&] { return seen.keys.contains(Qt::Key_O); }))
                    return QStringLiteral("the key did not come");
                return QString();
            },
            noteWindows);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        // Anything held back comes now; nothing was.
        QTest::qWait(1500);
        noteWindows();
        QCOMPARE(opened, QStringList());
        QVERIFY(said > 0);
        QCOMPARE(engine->transcript().mid(said), QStringList());
        QVERIFY(Module1::test);
        QCOMPARE(judged(), 0);
        QCOMPARE(main->SpellAttempt->text(), field);
        QVERIFY(!main->SpellAttempt->isReadOnly());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(main->SpellAttempt));
        QVERIFY2(XView::hasKeyboard(main), qPrintable(XView::keyboardAndStacking()));
    }
};

QV_TEST_MAIN_WITH(Class1, TestWmDontQuit, true)
#include "tst_wm_dontquit.moc"
