// Whatever menu a person opens and however she closes it, the keys go where they went before it
// opened: under a window manager, a menu opened by a click on its title and closed by Escape or by a
// click elsewhere, Alt pressed alone, Alt+E then Escape, all as the X server delivers them. In a
// drill (before it starts, while a word is asked, in the retry pass) every answer typed reaches the
// drill and reads back from the pupil's file after the verdict; in hangman E is guessed; in the test
// editor, the class editor and the history the next key goes to the widget that had the keys.
#include "../drill/drillfixture.h"
#include "classeditor/pupilgroupswindow.h"
#include "dialogdriver.h"
#include "drill/drilltexts.h"
#include "hangman/hangwin.h"
#include "mainwindow/pupilfile.h"
#include "results/resultswindow.h"
#include "shell/datafolders.h"
#include "shell/class1.h"
#include "shell/menubar1.h"
#include "speech/speechqueue.h"
#include "testeditor/testeditor.h"
#include "xview.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStandardPaths>

using namespace DrillBench;
using namespace Module1;

namespace
{
const QVector<TestWord> kWords = {{"cat", "", ""}, {"dog", "", ""}, {"sun", "", ""}, {"hat", "", ""},
                                  {"pen", "", ""}, {"cup", "", ""}, {"box", "", ""}, {"bed", "", ""},
                                  {"fox", "", ""}, {"map", "", ""}};

// Where each key press went first (the focus widget Qt gave it to), and the Alt releases seen.
class KeyWatch : public QObject
{
public:
    QList<QPointer<QObject>> receivers;
    int altReleases = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
            // A press goes up from the focus widget through its parents: its first receiver counts.
            auto *key = static_cast<QKeyEvent *>(event);
            if (key != m_last || key->timestamp() != m_stamp) {
                m_last = key;
                m_stamp = key->timestamp();
                receivers << QPointer<QObject>(watched);
            }
        } else if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Alt
                   && event->spontaneous()) {
            ++altReleases;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const QKeyEvent *m_last = nullptr;
    quint64 m_stamp = 0;
};

QString nameOf(const QObject *o)
{
    return o ? QStringLiteral("%1 (%2)").arg(o->objectName(), QString::fromLatin1(o->metaObject()->className()))
             : QStringLiteral("nothing");
}

QMenuBar *barOf(QWidget *window)
{
    return window->findChild<QMenuBar *>(QStringLiteral("MenuBar1"));
}

bool noMenuOpen()
{
    return !QApplication::activePopupWidget();
}

// A person opens a menu and closes it as way says: "click, Escape" (a click on the title of the
// menu named menu, then Escape), "click, click elsewhere" (the click that closes it lands on the
// window's title bar), "Alt alone" (Alt pressed and let go), "Alt+E, Escape". What went wrong, or
// nothing once the menu is closed and the window takes keys again.
QString useMenu(QWidget *window, const QString &way, const QString &menu, KeyWatch *keys)
{
    QMenuBar *bar = barOf(window);
    if (!bar)
        return QStringLiteral("no menu bar in ") + window->objectName();
    // As a person waits before a click: metacity holds a click on a window it has yet to show active.
    if (!XView::waitTakesInput(window, 15000))
        return QStringLiteral("%1 never took keys before the menu (%2)").arg(window->objectName(), XView::keyboardBothWays());
    auto opened = [](const QString &name) {
        return TestEnv::waitFor([name] {
            auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            return popup && popup->objectName() == name && popup->isVisible();
        });
    };
    if (way.startsWith(QLatin1String("click"))) {
        QAction *title = MenuBar1::shared()->item(menu);
        const QRect r = bar->actionGeometry(title);
        if (!title || r.isEmpty())
            return QStringLiteral("no title for ") + menu;
        XView::settle(window);
        if (!XView::clickAt(XView::contentOrigin(window) + bar->mapTo(window, r.center())))
            return QStringLiteral("xdotool failed");
        if (!opened(menu))
            return QStringLiteral("the click on its title did not open ") + menu;
        if (way.endsWith(QLatin1String("Escape"))) {
            if (!XView::pressKey(QStringLiteral("Escape")))
                return QStringLiteral("xdotool failed");
        } else {
            const QRect content = XView::contentRect(window);
            const int titleBar = XView::frameExtents(window).value_or(QMargins(0, 20, 0, 0)).top();
            if (!XView::clickAt(QPoint(content.left() + content.width() / 3, content.top() - titleBar / 2)))
                return QStringLiteral("xdotool failed");
        }
    } else if (way == QLatin1String("Alt alone")) {
        const int before = keys->altReleases;
        if (!XView::pressKey(QStringLiteral("Alt_L")))
            return QStringLiteral("xdotool failed");
        if (!TestEnv::waitFor([&] { return keys->altReleases > before; }))
            return QStringLiteral("the Alt key never reached the program");
    } else {
        if (!XView::pressKey(QStringLiteral("alt+e")))
            return QStringLiteral("xdotool failed");
        if (!opened(QStringLiteral("EditMenu")))
            return QStringLiteral("Alt+E did not open the Edit menu");
        if (!XView::pressKey(QStringLiteral("Escape")))
            return QStringLiteral("xdotool failed");
    }
    if (!TestEnv::waitFor(noMenuOpen))
        return QStringLiteral("the menu stayed open after ") + way;
    if (!XView::waitTakesKeys(window, 15000))
        return QStringLiteral("%1 did not take keys after the menu (%2)").arg(window->objectName(), XView::keyboardBothWays());
    return {};
}

// A person's key; the widget it went to.
QObject *keyGoesTo(const QString &key, KeyWatch *keys)
{
    const qsizetype before = keys->receivers.size();
    if (!XView::pressKey(key) || !TestEnv::waitFor([&] { return keys->receivers.size() > before; }))
        return nullptr;
    return keys->receivers.at(before);
}

// A person closes window by its close box once it has the keyboard; the main window takes keys again.
QString closedByPerson(QWidget *window)
{
    const QPointer<QWidget> w(window);
    if (!XView::waitTakesKeys(w, 15000))
        return QStringLiteral("%1 never took keys (%2)").arg(nameOf(w), XView::keyboardBothWays());
    if (!XView::closeRequest(w) || !TestEnv::waitFor([&w] { return !w || !w->isVisible(); }))
        return nameOf(w) + QStringLiteral(" did not close");
    if (!XView::waitTakesKeys(MainWindow::shared(), 15000))
        return QStringLiteral("the main window did not take keys after %1 closed (%2)").arg(nameOf(w), XView::keyboardBothWays());
    return {};
}

// The drill waits for answer number n of the first pass (retry: of the retry pass).
bool awaiting(int n, bool retry)
{
    MainWindow *w = MainWindow::shared();
    return TestEnv::waitFor(
        [w, n, retry] {
            return Retry == retry && (retry ? RetryCounter : Counter) == n && !Threader->isRunning() && !Submitted
                   && !w->SpellAttempt->isReadOnly();
        },
        60000);
}

QString typed(const QString &text)
{
    return QProcess::execute(QStringLiteral("xdotool"),
                             {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text})
                       == 0
               ? QString()
               : QStringLiteral("xdotool failed");
}
} // namespace

class TestWmMenuKeyboard : public QObject
{
    Q_OBJECT
    KeyWatch m_keys;
    QString m_pupil;

    // The main window in front with the keyboard, as each case starts.
    void mainInFront()
    {
        MainWindow *main = MainWindow::shared();
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        main->show();
        main->raise();
        main->activateWindow();
        if (!XView::waitTakesKeys(main, 5000))
            QVERIFY(XView::clickAt(XView::blankOfMainWindow(XView::settledContent(main))));
        QVERIFY2(XView::waitTakesKeys(main, 15000), qPrintable(XView::keyboardBothWays() + shownWindows()));
    }

    // The shown windows and the modal one, for messages.
    static QString shownWindows()
    {
        QStringList names;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isVisible())
                names << nameOf(w);
        }
        return QStringLiteral("; shown: %1; modal: %2").arg(names.join(", "), nameOf(QApplication::activeModalWidget()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!QStandardPaths::findExecutable("xdotool").isEmpty(), "xdotool is needed");
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        benchInitTestCase();
        QuitWindowClose = true;
        RequirePupilPasswords = false;
        IndividualAccountMode = false;
        NetworkActive = false;
        PupilFolSel = NetActiveFol(true) + QStringLiteral("/Blue");
        QVERIFY(QDir().mkpath(PupilFolSel));
        m_pupil = PupilFolSel + QStringLiteral("/Ann.qvp");
        qApp->installEventFilter(&m_keys);
        QVERIFY(TestEnv::waitExposed(MainWindow::shared()));
    }

    void init()
    {
        benchInit();
        Talkative = false;
        QVERIFY(PupilFileFormat::writeFile(m_pupil, PupilFileFormat::newPupil(QString())));
        PupilFile = m_pupil;
        MainWindow *main = MainWindow::shared();
        main->ClassLabel->setText(QStringLiteral("Blue"));
        main->LoadThePupil();
        QCOMPARE(main->LoadPupilLabel->text(), QStringLiteral("Ann"));
        loadWords(kWords);
        main->LoadTestLabel->setText(QStringLiteral("Spring"));
        NumWrds = 10;
        mainInFront();
    }

    void cleanup()
    {
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        for (int i = 0; i < 5 && QApplication::activeModalWidget(); ++i)
            QApplication::activeModalWidget()->close();
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w != MainWindow::shared() && !qobject_cast<QMenu *>(w))
                w->close();
        }
        QVERIFY(benchCleanup());
        MainWindow *main = MainWindow::shared();
        main->show();
        main->UnloadMethod();
    }

    void keysGoWhereTheyWentBefore_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("menu"); // the menu whose title is clicked
        const QStringList ways{"click, Escape", "Alt alone", "Alt+E, Escape", "click, click elsewhere"};
        const QList<std::pair<const char *, const char *>> windows{{"drill", "UntitledMenu2"},
                                                                   {"hangman", "UntitledMenu1"},
                                                                   {"test editor", "TheMenu"},
                                                                   {"class editor", "PupilMenu"},
                                                                   {"history", "FileMenu"}};
        for (const auto &[window, menu] : windows) {
            for (const QString &way : ways)
                QTest::addRow("%s, %s", window, qPrintable(way)) << window << way << menu;
        }
    }

    void keysGoWhereTheyWentBefore()
    {
        QFETCH(QString, window);
        QFETCH(QString, way);
        QFETCH(QString, menu);
        if (window == QLatin1String("drill"))
            drill(way, menu);
        else if (window == QLatin1String("hangman"))
            hangman(way, menu);
        else
            keyWidgetKept(window, way, menu);
    }

private:
    // A whole drill with the menu used before it starts, while word 2 is asked and in the retry
    // pass; word 1 is answered wrong, then right on retry.
    void drill(const QString &way, const QString &menu)
    {
        MainWindow *main = MainWindow::shared();
        QString failure = useMenu(main, way, menu, &m_keys);
        QVERIFY2(failure.isEmpty(), qPrintable("before the drill: " + failure));
        // Started by the button after a click on a title, else by its key.
        if (way.startsWith(QLatin1String("click")))
            QVERIFY(XView::clickSeen(main->StartTestButton));
        else
            QVERIFY(XView::pressKey(QStringLiteral("ctrl+s")));
        QStringList answers;
        for (int n = 1; n <= NumWrds; ++n) {
            QVERIFY2(awaiting(n, false), qPrintable(QStringLiteral("word %1 never asked").arg(n)));
            if (n == 2) {
                failure = useMenu(main, way, menu, &m_keys);
                QVERIFY2(failure.isEmpty(), qPrintable("during the drill: " + failure));
            }
            const QString answer = n == 1 ? QStringLiteral("zzz") : Word.value(Unique.value(n));
            answers << answer;
            QVERIFY2(typed(answer).isEmpty(), "xdotool failed");
            QVERIFY(XView::pressKey(QStringLiteral("Return")));
            QVERIFY2(TestEnv::waitFor([n, answer] { return SpellAtmpt.value(n) == answer; }, 30000),
                     qPrintable(QStringLiteral("answer %1 (\"%2\") did not reach the drill: the field holds \"%3\", the "
                                               "keys go to %4, a menu is %5open")
                                    .arg(n)
                                    .arg(answer, main->SpellAttempt->text(), nameOf(QApplication::focusWidget()),
                                         noMenuOpen() ? "not " : "")));
        }
        // The retry question, answered Yes by a click.
        QVERIFY(TestEnv::waitFor(questionShown, 60000));
        QVERIFY(XView::clickSeen(RetryModal::shared()->YesButton));
        QVERIFY2(awaiting(1, true), "the retry word was never asked");
        failure = useMenu(main, way, menu, &m_keys);
        QVERIFY2(failure.isEmpty(), qPrintable("in the retry pass: " + failure));
        const QString retried = Word.value(Unique.value(1));
        QVERIFY2(typed(retried).isEmpty(), "xdotool failed");
        QVERIFY(XView::pressKey(QStringLiteral("Return")));

        // The verdict saves the pupil: her file holds every answer as typed.
        PupilFileFormat::PupilData disk;
        QVERIFY2(TestEnv::waitFor(
                     [&] {
                         return PupilFileFormat::readFile(m_pupil, disk) == PupilFileFormat::ReadResult::Ok
                                && disk.history.size() == 1;
                     },
                     60000),
                 qPrintable(QStringLiteral("no drill saved; the retry field holds \"%1\", the keys go to %2")
                                .arg(main->SpellAttempt->text(), nameOf(QApplication::focusWidget()))));
        QStringList attempts, firstTries;
        for (const PupilFileFormat::LastDrillRow &row : disk.lastDrill) {
            attempts << row.attempt;
            firstTries << (row.firstTry == DrillTexts::checkMark() ? QStringLiteral("right") : QStringLiteral("wrong"));
        }
        QCOMPARE(attempts, answers);
        QStringList expected(NumWrds, QStringLiteral("right"));
        expected[0] = QStringLiteral("wrong");
        QCOMPARE(firstTries, expected);
        QCOMPARE(disk.lastDrill.value(0).secondTry, DrillTexts::checkMark());
        QCOMPARE(disk.history.value(0).test, QStringLiteral("Spring"));
        QVERIFY(TestEnv::waitFor([] { return ResultsWindow::exists() && ResultsWindow::shared()->isVisible(); }));
        failure = closedByPerson(ResultsWindow::shared());
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // A game of hangman: after the menu, E is guessed.
    void hangman(const QString &way, const QString &menu)
    {
        MainWindow::shared()->PlayHangManMethod();
        QVERIFY(HangWin::exists());
        QPointer<HangWin> hang = HangWin::shared();
        QVERIFY(TestEnv::waitExposed(hang));
        // The game takes guesses once its opening words are said.
        QVERIFY(TestEnv::waitFor(
            [&] { return hang && InPlay && !StillSpeaking() && Ticks() > hang->waittime && !hang->justfinished; },
            30000));
        const QString failure = useMenu(hang, way, menu, &m_keys);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QObject *to = keyGoesTo(QStringLiteral("e"), &m_keys);
        QVERIFY2(TestEnv::waitFor([&] { return hang && hang->UsedLtrField->text().contains(u'E'); }, 5000),
                 qPrintable(QStringLiteral("E was not guessed: it went to %1; a menu is %2open")
                                .arg(nameOf(to), noMenuOpen() ? "not " : "")));
        QVERIFY(noMenuOpen());
        const QString closing = closedByPerson(hang);
        QVERIFY2(closing.isEmpty(), qPrintable(closing));
    }

    // A window with the shared menu bar: the key after the menu goes to the widget that had them.
    void keyWidgetKept(const QString &which, const QString &way, const QString &menu)
    {
        QPointer<QWidget> window;
        if (which == QLatin1String("test editor")) {
            MainWindow::shared()->EditTestMethod();
            // Without a recording device the editor says so first: a person answers that.
            if (TestEnv::waitFor([] { return DialogDriver::visibleWindow<QMessageBox>(QStringLiteral("NoDeviceMessage")); },
                                 3000))
                DialogDriver::visibleWindow<QMessageBox>(QStringLiteral("NoDeviceMessage"))->accept();
            window = TestEditor::shared();
        } else if (which == QLatin1String("class editor")) {
            ClassPupilFolSel = PupilFolSel;
            window = PupilGroupsWindow::shared();
        } else {
            window = ResultsWindow::shared();
        }
        window->show();
        QVERIFY(TestEnv::waitExposed(window));
        QVERIFY2(XView::waitTakesKeys(window, 15000), qPrintable(XView::keyboardBothWays()));
        QObject *before = keyGoesTo(QStringLiteral("Right"), &m_keys);
        QVERIFY2(before && before != barOf(window), qPrintable("before the menu the key went to " + nameOf(before)));
        const QString failure = useMenu(window, way, menu, &m_keys);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QObject *after = keyGoesTo(QStringLiteral("Right"), &m_keys);
        QVERIFY2(after == before, qPrintable(QStringLiteral("the key went to %1, before the menu to %2; a menu is %3open")
                                                 .arg(nameOf(after), nameOf(before), noMenuOpen() ? "not " : "")));
        QVERIFY(noMenuOpen());
        const QString closing = closedByPerson(window);
        QVERIFY2(closing.isEmpty(), qPrintable(closing));
    }
};

QV_TEST_MAIN_WITH(Class1, TestWmMenuKeyboard, true)
#include "tst_wm_menukeyboard.moc"
