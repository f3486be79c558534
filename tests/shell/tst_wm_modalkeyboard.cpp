// A question that waits for its answer (the stop question, the quit question) gets the keyboard
// back when a window opened over it closes, under a real window manager: the X server gives it
// the input focus, and a real Return key answers it with its default button. A window still in
// front of it keeps the keyboard. Also when a person clicked the main window behind the question
// meanwhile, and the window manager gave the keyboard to that window, which the question blocks.
// And the main window gets the keyboard back when a dialog closes together with the window it
// belongs to while the pointer rests on the main window: a real key then reaches it.
#include "classeditor/newpupilnoclass.h"
#include "classeditor/pupilgroupswindow.h"
#include "mainwindow/mainwindow.h"
#include "shell/aboutwindow.h"
#include "shell/class1.h"
#include "shell/datafolders.h"
#include "shell/messagedialog.h"
#include "shell/module1.h"
#include "shell/reallyquit.h"
#include "shell/suremodal.h"
#include "selection/subgroup.h"
#include "dialogdriver.h"
#include "testenv.h"
#include "xview.h"

#include <QCursor>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace
{
// A person's click in the middle of a button, once its window stands where it stays and the X
// server shows it there.
bool clickButton(QPushButton *button)
{
    XView::inPlace(button->window());
    return XView::clickSeen(button);
}

QPushButton *alertOk()
{
    QMessageBox *alert = DialogDriver::visibleWindow<QMessageBox>(QStringLiteral("Alert"));
    return alert ? alert->findChild<QPushButton *>(QStringLiteral("OK")) : nullptr;
}

// How a person ends a window: a click on its OK button, or Return (its default button).
bool dismiss(QPushButton *ok, const QString &how)
{
    return how == QLatin1String("click") ? clickButton(ok) : XView::pressKey(QStringLiteral("Return"));
}

// A point of the main window's content that none of the given windows (frames included) covers.
QPoint uncoveredPointOfMain(const QList<QWidget *> &over)
{
    const QRect main = XView::contentRect(MainWindow::shared());
    for (int x = main.left() + 8; x < main.right() - 8; x += 8) {
        for (int y = main.top() + 8; y < main.bottom() - 8; y += 8) {
            bool covered = false;
            for (QWidget *w : over) {
                const QMargins frame = XView::frameExtents(w).value_or(QMargins(40, 40, 40, 40));
                covered = covered || XView::contentRect(w).marginsAdded(frame + QMargins(4, 4, 4, 4)).contains(x, y);
            }
            if (!covered)
                return QPoint(x, y);
        }
    }
    return QPoint(-1, -1);
}

// Where the X server has the keyboard, for messages: one of the program's windows, the window
// manager's own window, or another.
QString keyboardAtServer()
{
    const xcb_window_t focus = XView::inputFocus();
    const QList<xcb_window_t> check = XView::detail::windows(XView::root(), "_NET_SUPPORTING_WM_CHECK");
    QString where = XView::keyboardOwner();
    if (!check.isEmpty() && focus == check.first())
        where = QStringLiteral("the window manager's own window");
    return where + QStringLiteral(" (0x%1)").arg(focus, 0, 16);
}

// Counts the key presses that reach the main window or a control in it.
class KeysToMain : public QObject
{
public:
    int presses = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == MainWindow::shared())
            ++presses;
        return QObject::eventFilter(watched, event);
    }
};

// What was seen while the question was open; the question's modal wait runs meanwhile.
struct Seen {
    QString failure;            // the first thing that went wrong, empty when all went well
    QString keyboardAfterClose; // where the keyboard was once the windows over it had closed
    bool answeredByReturn = false;
};
} // namespace

class TestWmModalKeyboard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        MainWindow *main = MainWindow::shared();
        main->show();
        main->activateWindow();
        QVERIFY(TestEnv::waitExposed(main));
    }

    void init()
    {
        MainWindow *main = MainWindow::shared();
        main->raise();
        main->activateWindow();
        if (!XView::keepsKeyboard(main, 3000))
            QVERIFY(XView::clickAt(XView::blankOfMainWindow(XView::contentRect(main))));
        QVERIFY(XView::keepsKeyboard(main, TestEnv::WindowWaitMs));
    }

    void keyboardBackToQuestion_data()
    {
        QTest::addColumn<QString>("question"); // "stop" or "quit"
        // Opened over it in this order: "notice", "chooser", "about", "alert"; "click main" is a click on
        // the main window beside the question.
        QTest::addColumn<QStringList>("over");
        QTest::addColumn<QString>("how"); // how a notice or alert is ended: "click" on OK or "Return"

        // The notice has no parent window; it stands over the question it was opened over.
        QTest::newRow("notice over the stop question, OK clicked") << "stop" << QStringList{"notice"} << "click";
        QTest::newRow("notice over the stop question, Return") << "stop" << QStringList{"notice"} << "Return";
        // A question that waits too: for the time it is up it blocks the stop question as well.
        QTest::newRow("alert over the stop question, OK clicked") << "stop" << QStringList{"alert"} << "click";
        // The alert closes while the notice still stands over the stop question: the notice
        // keeps the keyboard until it is ended, then the stop question has it.
        QTest::newRow("alert over a notice over the stop question") << "stop" << QStringList{"notice", "alert"}
                                                                    << "click";
        // The chooser belongs to the main window, which the stop question blocks; Cancel ends it.
        QTest::newRow("chooser of the main window over the stop question") << "stop" << QStringList{"chooser"}
                                                                            << "click";
        // The About window is closed by its close box.
        QTest::newRow("About window over the stop question") << "stop" << QStringList{"about"} << "click";
        QTest::newRow("About window over the stop question, main window clicked")
            << "stop" << QStringList{"about", "click main"} << "click";
        QTest::newRow("notice over the quit question, OK clicked") << "quit" << QStringList{"notice"} << "click";
        QTest::newRow("notice over the quit question, Return") << "quit" << QStringList{"notice"} << "Return";
        QTest::newRow("About window over the quit question, main window clicked")
            << "quit" << QStringList{"about", "click main"} << "click";
    }
    void keyboardBackToQuestion()
    {
        QFETCH(QString, question);
        QFETCH(QStringList, over);
        QFETCH(QString, how);
        MainWindow *main = MainWindow::shared();
        const QString questionName = question == QLatin1String("stop") ? QStringLiteral("SureModal")
                                                                       : QStringLiteral("ReallyQuit");
        Seen seen;
        bool timedOut = false;
        DialogDriver::whenShown<QDialog>(
            [&](QDialog *asked) { seen = overAndBack(asked, over, how); }, &timedOut, questionName, 10000);

        // As the program asks them: the drill (or whatever else waits) holds still meanwhile.
        Module1::waitingForModal = true;
        if (question == QLatin1String("stop")) {
            Module1::Sure = false;
            SureModal *ask = SureModal::shared();
            ask->label1->setText(QStringLiteral("Are you sure you want to stop this drill?"));
            ask->showModal(main);
        } else {
            Module1::quitwindow = false;
            ReallyQuit::shared()->exec();
        }
        Module1::waitingForModal = false;
        QVERIFY(!timedOut);
        QVERIFY2(seen.failure.isEmpty(), qPrintable(seen.failure));
        QVERIFY2(seen.answeredByReturn,
                 qPrintable(QStringLiteral("Return did not answer the question; the keyboard was at ")
                            + seen.keyboardAfterClose));
        // The default answer: Yes to the stop question, Quit to the quit question.
        if (question == QLatin1String("stop"))
            QVERIFY(Module1::Sure);
        else
            QVERIFY(Module1::quitwindow);
        Module1::quitwindow = false;
        Module1::QuitWindowClose = true;
        Module1::test = false;
    }

    // A dialog that does not wait (the class editor's New Pupil dialog, a window's own dialog)
    // closes together with the window it belongs to while the pointer rests on the main window
    // beside them: the window manager may hand the keyboard to a window of its own then, while
    // the program still takes the main window for the active one. The keyboard comes back to the
    // main window, and a key typed then reaches it. Closed several times over: the window manager
    // does not do it every time.
    void keyboardBackWhenDialogClosesWithOwner_data()
    {
        QTest::addColumn<QString>("owner"); // "class editor" (belongs to the main window) or "own window"
        QTest::addColumn<bool>("dialogFirst"); // the dialog closed just before its owner, else just after
        QTest::newRow("class editor: dialog, then editor") << "class editor" << true;
        QTest::newRow("window of its own: dialog, then window") << "own window" << true;
        QTest::newRow("window of its own: window, then dialog") << "own window" << false;
        QTest::newRow("window of its own: Escape in the dialog") << "own window Escape" << true;
    }
    void keyboardBackWhenDialogClosesWithOwner()
    {
        QFETCH(QString, owner);
        QFETCH(bool, dialogFirst);
        MainWindow *main = MainWindow::shared();
        Module1::ClassPupilFolSel = Module1::NetActiveFol(true) + QStringLiteral("/Room 4");
        QVERIFY(QDir().mkpath(Module1::ClassPupilFolSel));
        KeysToMain keys;
        qApp->installEventFilter(&keys);
        for (int round = 1; round <= 20; ++round) {
            const QString at = QStringLiteral("round %1: ").arg(round);
            QPointer<QWidget> window;
            QPointer<QWidget> dialog;
            if (owner == QLatin1String("class editor")) {
                window = PupilGroupsWindow::shared();
                window->show();
                QVERIFY(TestEnv::waitExposed(window));
                dialog = NewPupilNoClass::shared(window);
            } else {
                window = new QWidget;
                window->setObjectName(QStringLiteral("OwnWindow"));
                window->setAttribute(Qt::WA_DeleteOnClose);
                window->resize(300, 200);
                window->show();
                QVERIFY(TestEnv::waitExposed(window));
                dialog = new QDialog(window);
                dialog->setObjectName(QStringLiteral("OwnDialog"));
                new QLineEdit(dialog);
                if (owner.endsWith(QLatin1String("Escape"))) {
                    QObject::connect(static_cast<QDialog *>(dialog.data()), &QDialog::rejected, window.data(),
                                     [window] { window->close(); });
                }
            }
            dialog->show();
            QVERIFY(TestEnv::waitExposed(dialog));
            QVERIFY2(
                TestEnv::waitFor([&] { return dialog && XView::hasKeyboard(dialog); }, TestEnv::WindowWaitMs),
                qPrintable(at + QStringLiteral("the dialog did not open with the keyboard; it is at ") +
                           keyboardAtServer()));

            XView::settledContent(window);
            const QPoint beside = uncoveredPointOfMain({window.data(), dialog.data()});
            QVERIFY2(beside.x() >= 0, "no part of the main window shows beside the windows that close");
            QVERIFY(XView::movePointerTo(beside));
            // The pointer there as the server says, as when a person rests it there.
            QVERIFY(TestEnv::waitFor([&] { return QCursor::pos() == beside; }));

            if (owner.endsWith(QLatin1String("Escape"))) {
                QVERIFY2(XView::waitTakesKeys(dialog),
                         qPrintable(at + QStringLiteral("the dialog does not take keys: the keyboard is ")
                                    + XView::keyboardBothWays()));
                QVERIFY(XView::pressKey(QStringLiteral("Escape")));
            } else {
                // Within a moment of each other, the moment longer each round: the window manager
                // may take the two apart or together.
                if (dialogFirst) {
                    dialog->close();
                    QTest::qWait((round - 1) * 5);
                }
                window->close();
                if (dialog)
                    dialog->close();
            }
            // The owner goes once closed, and its dialog with it.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY2(
                TestEnv::waitFor(
                    [&] { return (!window || !window->isVisible()) && (!dialog || !dialog->isVisible()); },
                    TestEnv::WindowWaitMs),
                qPrintable(at + QStringLiteral("the dialog and its owner did not close")));
            // As a person waits before the next key: the keyboard there, and still there a moment later.
            const bool back = XView::keepsKeyboard(main, TestEnv::WindowWaitMs);
            const QString seen = keyboardAtServer() + QStringLiteral(" as the X server says, at ")
                                 + (QApplication::activeWindow() ? QApplication::activeWindow()->objectName()
                                                                 : QStringLiteral("no window"))
                                 + QStringLiteral(" as the program says");
            QVERIFY2(back, qPrintable(at + QStringLiteral("the main window did not get the keyboard back; it is at ") + seen));
            const int before = keys.presses;
            QVERIFY(XView::pressKey(QStringLiteral("shift")));
            QVERIFY2(
                TestEnv::waitFor([&] { return keys.presses > before; }, TestEnv::WindowWaitMs),
                qPrintable(at +
                           QStringLiteral("a key typed did not reach the main window; the keyboard is at ") +
                           seen));
        }
        qApp->removeEventFilter(&keys);
    }

private:
    // Runs inside the question's wait: opens the windows over it, ends them as a person does,
    // then answers the question with Return.
    static Seen overAndBack(QDialog *asked, const QStringList &over, const QString &how)
    {
        Seen seen;
        QPointer<QDialog> question(asked);
        QPointer<QWidget> about;
        auto fail = [&](const QString &what) {
            if (seen.failure.isEmpty())
                seen.failure = what + QStringLiteral(" (keyboard at ") + XView::keyboardOwner() + u')';
            if (MessageDialog1::exists())
                MessageDialog1::shared()->close();
            if (QPushButton *ok = alertOk())
                ok->click();
            if (about)
                about->close();
            if (question)
                question->close();
            return seen;
        };
        if (!TestEnv::waitExposed(asked) || !XView::keepsKeyboard(asked, TestEnv::WindowWaitMs))
            return fail(QStringLiteral("the question did not get the keyboard when it opened"));

        if (over.contains(QLatin1String("notice"))) {
            // As when a document is handed over from the file manager meanwhile.
            Class1::App()->Event_OpenDocument(QString());
            MessageDialog1 *box = MessageDialog1::exists() ? MessageDialog1::shared() : nullptr;
            if (!box || !TestEnv::waitExposed(box) || !XView::keepsKeyboard(box, TestEnv::WindowWaitMs))
                return fail(QStringLiteral("the notice did not open with the keyboard"));
        }
        if (over.contains(QLatin1String("chooser"))) {
            Module1::Selector = 1;
            QPointer<SubGroup> chooser = SubGroup::shared();
            if (!TestEnv::waitExposed(chooser) || !XView::keepsKeyboard(chooser, TestEnv::WindowWaitMs))
                return fail(QStringLiteral("the chooser did not open with the keyboard"));
            if (!clickButton(chooser->CancelButton) ||
                !TestEnv::waitFor([&] { return !chooser || !chooser->isVisible(); }, TestEnv::WindowWaitMs))
                return fail(QStringLiteral("the chooser did not close"));
        }
        if (over.contains(QLatin1String("about"))) {
            Class1::App()->_AboutQuorvelMenu_Action();
            about = AboutBox::shared();
            if (!TestEnv::waitExposed(about) || !XView::keepsKeyboard(about, TestEnv::WindowWaitMs))
                return fail(QStringLiteral("the About window did not open with the keyboard"));
        }
        if (over.contains(QLatin1String("click main"))) {
            // Beside the question; the window manager may give the main window the keyboard.
            MainWindow *main = MainWindow::shared();
            const QPoint blank = XView::blankOfMainWindow(XView::contentRect(main));
            if (XView::contentRect(asked).contains(blank) || !XView::clickAt(blank))
                return fail(QStringLiteral("the main window could not be clicked beside the question"));
            QTest::qWait(500); // whatever the window manager and the program do on the click, they have done
        }
        if (about) {
            if (!XView::closeRequest(about) ||
                !TestEnv::waitFor([&] { return !about || !about->isVisible(); }, TestEnv::WindowWaitMs))
                return fail(QStringLiteral("the About window did not close"));
        }
        if (over.contains(QLatin1String("alert"))) {
            // The alert waits for its OK: it is ended from a timer inside its own wait.
            bool alertTimedOut = false;
            bool alertHadKeyboard = false;
            QString notEnded;
            DialogDriver::whenShown<QMessageBox>(
                [&](QMessageBox *alert) {
                    alertHadKeyboard =
                        TestEnv::waitExposed(alert) && XView::keepsKeyboard(alert, TestEnv::WindowWaitMs);
                    const QString where = QStringLiteral("alert at ") + XView::describe(XView::contentRect(alert))
                                          + QStringLiteral(" as the X server says, ")
                                          + XView::describe(QRect(alert->mapToGlobal(QPoint(0, 0)), alert->size()))
                                          + QStringLiteral(" as Qt says") + XView::keyboardAndStacking();
                    // Ended by hand when the person's click or key did not end it: its wait holds the test.
                    if (!dismiss(alertOk(), how) ||
                        !TestEnv::waitFor([] { return !alertOk(); }, TestEnv::WindowWaitMs)) {
                        notEnded = QStringLiteral("the alert did not close on ") + how + QStringLiteral("; before: ")
                                   + where + QStringLiteral("; after: ") + XView::keyboardAndStacking();
                        if (QPushButton *ok = alertOk())
                            ok->click();
                    }
                },
                &alertTimedOut, QStringLiteral("Alert"));
            Module1::Alert(QStringLiteral("Disk full."), QString(), 2, false);
            if (alertTimedOut || !alertHadKeyboard)
                return fail(QStringLiteral("the alert did not open with the keyboard"));
            if (!notEnded.isEmpty())
                return fail(notEnded);
            if (MessageDialog1::exists()) {
                // Still in front of the question: the notice has the keyboard, not the question.
                MessageDialog1 *box = MessageDialog1::shared();
                QTest::qWait(500); // whatever the program does when a window closes, it has done
                if (!XView::keepsKeyboard(box, TestEnv::WindowWaitMs))
                    return fail(QStringLiteral("the notice in front lost the keyboard when the alert closed"));
            }
        }
        if (MessageDialog1::exists()) {
            MessageDialog1 *box = MessageDialog1::shared();
            if (!dismiss(box->PushButton1, how) ||
                !TestEnv::waitFor([] { return !MessageDialog1::exists(); }, TestEnv::WindowWaitMs))
                return fail(QStringLiteral("the notice did not close"));
        }
        if (!question)
            return fail(QStringLiteral("the question closed with the window over it"));

        // As a person waits before the next key: the keyboard there, and still there a moment later.
        const bool back =
            XView::holds([&] { return question && XView::hasKeyboard(question); }, TestEnv::WindowWaitMs);
        seen.keyboardAfterClose = XView::keyboardOwner() + QStringLiteral(" as the X server says, at ")
                                  + (QApplication::activeWindow() ? QApplication::activeWindow()->objectName()
                                                                  : QStringLiteral("no window"))
                                  + QStringLiteral(" as the program says");
        if (!back)
            return fail(QStringLiteral("the question did not get the keyboard back"));
        if (!XView::staysAbove(question, MainWindow::shared()))
            return fail(QStringLiteral("the question is not in front of the main window"));
        if (!XView::pressKey(QStringLiteral("Return")))
            return fail(QStringLiteral("xdotool failed"));
        seen.answeredByReturn =
            TestEnv::waitFor([&] { return !question || !question->isVisible(); }, TestEnv::WindowWaitMs);
        if (!seen.answeredByReturn && question)
            question->close();
        return seen;
    }
};

QV_TEST_MAIN_WITH(Class1, TestWmModalKeyboard, true)
#include "tst_wm_modalkeyboard.moc"
