// Windows in front of the window whose command opened them, under a real window manager, with the
// backdrop (Hide Other Applications) up: About opened from the main window comes up in front of
// it with the keyboard; the teacher password dialogs opened from Preferences stand in front of
// Preferences, and while their refusal waits a real click on Preferences, the main window or the
// backdrop leaves the dialog and the refusal in front, the keyboard with the refusal. The
// import's file chooser belongs to the window whose Import… opened it, the test editor or the
// main window: the window manager is told so (WM_TRANSIENT_FOR) and it opens centred over that
// window. Stacking, owners, places and the keyboard are read from the X server.
#include "../mainwindow/drilltestkit.h"
#include "dialogdriver.h"
#include "mainwindow/mainwindow.h"
#include "ownerview.h"
#include "platform/audioinput.h"
#include "settings/newpassword.h"
#include "settings/passwordchangemodal.h"
#include "settings/preferences.h"
#include "shell/aboutwindow.h"
#include "shell/backwindow.h"
#include "shell/class1.h"
#include "shell/datafolders.h"
#include "shell/messagedialog.h"
#include "shell/module1.h"
#include "testeditor/testeditor.h"
#include "testenv.h"
#include "xview.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace
{
using XView::shownFrontToBack;

// Empty when dialog belongs to owner as the X server sees it (WM_TRANSIENT_FOR), stands centred
// over owner's content and in front of it; else what the server shows.
QString ownedAndOver(QWidget *dialog, QWidget *owner)
{
    QString seen;
    const bool there = TestEnv::waitFor(
        [&] {
            const QRect mine = XView::inPlace(dialog), over = XView::contentRect(owner);
            const xcb_window_t belongsTo = OwnerView::transientFor(dialog);
            // Twice the distance between the centres, each way: centring allows the half pixel.
            const bool centred = qAbs(2 * mine.left() + mine.width() - 2 * over.left() - over.width()) <= 2 &&
                                 qAbs(2 * mine.top() + mine.height() - 2 * over.top() - over.height()) <= 2;
            const bool owned = belongsTo == xcb_window_t(owner->internalWinId());
            const bool inFront = XView::above(dialog, owner);
            seen = QStringLiteral("belongs to %1, content at %2, %3's at %4%5")
                       .arg(OwnerView::nameOf(belongsTo), XView::describe(mine), owner->objectName(),
                            XView::describe(over), inFront ? QString() : QStringLiteral(", behind it"));
            return owned && centred && inFront;
        },
        TestEnv::WindowWaitMs);
    return there ? QString() : seen;
}

QString state()
{
    return XView::keyboardAndStacking();
}

// A point of window's content that no window of the program in front of it covers (frames
// included), near an edge; or of the bare backdrop when window is the backdrop.
QPoint uncoveredPoint(QWidget *window)
{
    const QRect own = XView::contentRect(window);
    QList<QRect> cover;
    for (QWidget *w : shownFrontToBack()) {
        if (w == window)
            break;
        cover << XView::contentRect(w).adjusted(-30, -40, 30, 30);
    }
    QList<QPoint> candidates;
    for (int y = own.bottom() - 6; y > own.top() + 4; y -= 23) {
        for (int x = own.left() + 6; x < own.right() - 4; x += 37)
            candidates << QPoint(x, y);
    }
    return XView::firstUncovered(candidates, cover);
}

// Checks after each step: the keyboard where it must be and each pair's first window in front
// of its second.
struct Steps {
    QString failure;
    bool ok() const { return failure.isEmpty(); }
    bool fail(const QString &what)
    {
        if (failure.isEmpty())
            failure = what;
        return false;
    }
    bool check(const QString &step, QWidget *keyboard, const QList<QPair<QWidget *, QWidget *>> &inFront)
    {
        if (!ok())
            return false;
        // The keyboard and the stacking as the window manager leaves them, and they stay so.
        const QString amiss = XView::standsSo(keyboard, inFront);
        return amiss.isEmpty() || fail(step + QStringLiteral(": ") + amiss + state());
    }
    bool click(const QString &step, QWidget *w)
    {
        if (!ok())
            return false;
        const QString fault = XView::clickStep(
            uncoveredPoint(w), step + QStringLiteral(": ") + w->objectName() + QStringLiteral(" has no uncovered point"));
        return fault.isEmpty() || fail(fault);
    }
};
} // namespace

class TestWmOwners : public QObject
{
    Q_OBJECT
    bool m_timedOut = false;
    bool m_innerTimedOut = false;
    bool m_refusalTimedOut = false;

    // The backdrop up and the main window in front of it with the keyboard.
    static void backdropAndMain()
    {
        MainWindow *main = MainWindow::shared();
        main->show();
        QVERIFY(TestEnv::waitExposed(main));
        BackWindow *back = BackWindow::shared();
        back->show();
        QVERIFY(TestEnv::waitExposed(back));
        main->raise();
        main->activateWindow();
        // Once the window manager is done with the requests above (and the previous row's close).
        const QString amiss = XView::standsSo(main, {{main, back}});
        QVERIFY2(amiss.isEmpty(), qPrintable(amiss + state()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        Module1::Talkative = false;
        QDir().mkpath(Module1::QVPrefsFolder());
    }

    void init() { backdropAndMain(); }

    // Help > About with the main window in front: About opens in front of it, with the keyboard.
    void aboutInFrontOfMain_data()
    {
        QTest::addColumn<int>("launch");
        for (int i = 1; i <= 3; ++i)
            QTest::newRow(qPrintable(QStringLiteral("opening %1").arg(i))) << i;
    }
    void aboutInFrontOfMain()
    {
        MainWindow *main = MainWindow::shared();
        QWidget *back = BackWindow::shared();
        Class1::App()->_AboutQuorvelMenu_Action();
        QPointer<QWidget> about = AboutBox::shared();
        auto cleanUp = qScopeGuard([&] {
            if (about)
                about->close();
            QTRY_VERIFY(!about);
        });
        QVERIFY(TestEnv::waitExposed(about));
        Steps steps;
        steps.check(QStringLiteral("About opened"), about, {{about, main}, {main, back}});
        QVERIFY2(steps.ok(), qPrintable(steps.failure));
    }

    // A refusal over a teacher password dialog opened from Preferences, and a click on each
    // window behind it.
    void passwordDialogsBelongToPreferences_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("clicked"); // "Preferences", "main window", "backdrop"
        for (const char *dialog : {"new teacher password", "change teacher password"}) {
            for (const char *clicked : {"Preferences", "main window", "backdrop"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2 clicked").arg(dialog, clicked)))
                    << QString::fromLatin1(dialog) << QString::fromLatin1(clicked);
        }
    }
    void passwordDialogsBelongToPreferences()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, clicked);
        MainWindow *main = MainWindow::shared();
        QWidget *back = BackWindow::shared();
        const bool change = dialog == QLatin1String("change teacher password");
        // New Teacher Password is asked when teacher mode is turned on with the built-in password.
        if (change)
            Module1::TeacherPassword.set(QStringLiteral("owl77"));
        else
            Module1::TeacherPassword.setLine(QString());
        Module1::TeacherMode = true; // Preferences opens without the password asked
        auto cleanUp = qScopeGuard([] {
            while (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
            if (MessageDialog1::exists())
                MessageDialog1::shared()->close();
        });
        Steps steps;
        bool &timedOut = m_timedOut;
        bool &innerTimedOut = m_innerTimedOut;
        bool &refusalTimedOut = m_refusalTimedOut;
        timedOut = innerTimedOut = refusalTimedOut = false;
        bool refused = false;
        DialogDriver::whenShown<QDialog>(
            [&](QDialog *prefsDialog) {
                QPointer<Preferences> prefs(qobject_cast<Preferences *>(prefsDialog));
                if (!prefs || !TestEnv::waitExposed(prefs))
                    return void(steps.fail(QStringLiteral("Preferences did not open")));
                DialogDriver::whenShown<QDialog>(
                    [&](QDialog *passwordDialog) {
                        QPointer<QDialog> d(passwordDialog);
                        if (!TestEnv::waitExposed(passwordDialog))
                            return void(steps.fail(QStringLiteral("the password dialog did not open")));
                        steps.check(QStringLiteral("opened"), d, {{d, prefs}, {prefs, main}, {main, back}});
                        DialogDriver::whenShown<QDialog>(
                            [&](QDialog *box) {
                                refused = true;
                                QPointer<QDialog> b(box);
                                if (!TestEnv::waitExposed(box))
                                    return void(steps.fail(QStringLiteral("the refusal did not open")));
                                const QList<QPair<QWidget *, QWidget *>> order{
                                    {b, d}, {d, prefs}, {prefs, main}, {main, back}};
                                steps.check(QStringLiteral("refusal opened"), b, order);
                                QWidget *target = clicked == QLatin1String("Preferences") ? static_cast<QWidget *>(prefs)
                                                  : clicked == QLatin1String("main window") ? static_cast<QWidget *>(main)
                                                                                           : back;
                                steps.click(clicked + QStringLiteral(" clicked"), target);
                                steps.check(clicked + QStringLiteral(" clicked"), b, order);
                                steps.click(clicked + QStringLiteral(" clicked again"), target);
                                steps.check(clicked + QStringLiteral(" clicked again"), b, order);
                                if (steps.ok() && !XView::waitTakesKeys(b))
                                    steps.fail(QStringLiteral("the refusal does not take keys: the keyboard is ")
                                               + XView::keyboardBothWays());
                                if (steps.ok() && XView::pressKey(QStringLiteral("Return")) &&
                                    !TestEnv::waitFor([b] { return !b || !b->isVisible(); },
                                                      TestEnv::WindowWaitMs))
                                    steps.fail(QStringLiteral("Return did not answer the refusal") + state());
                                if (b && b->isVisible())
                                    b->close();
                            },
                            &refusalTimedOut, QStringLiteral("MessageDialog1"), 10000);
                        // Two passwords that differ: refused.
                        const QList<QLineEdit *> fields = d->findChildren<QLineEdit *>();
                        for (QLineEdit *field : fields) {
                            const QString name = field->objectName();
                            field->setText(name == QLatin1String("OldPasswordField") ? QStringLiteral("owl77")
                                           : name == QLatin1String("NewPasswordField") ? QStringLiteral("heron1")
                                                                                       : QStringLiteral("heron2"));
                        }
                        bool pressed = false;
                        QTimer::singleShot(0, d, [d, &pressed] {
                            if (d)
                                d->findChild<QPushButton *>(QStringLiteral("OKButton"))->click();
                            pressed = true; // once the refusal is answered
                        });
                        TestEnv::waitFor([&] { return pressed; }, 30000);
                        if (!refused)
                            steps.fail(QStringLiteral("no refusal came"));
                        if (d && d->isVisible())
                            d->reject();
                    },
                    &innerTimedOut, change ? QStringLiteral("PasswordChangeModal") : QStringLiteral("NewPassword"),
                    10000);
                if (change) {
                    prefs->ChangePasswordButton->setEnabled(true);
                    prefs->ChangePasswordButton->click();
                } else {
                    prefs->TeacherModeCheckbox->setChecked(true);
                    prefs->TeacherModeCheckbox_Action();
                }
                if (prefs)
                    prefs->close();
            },
            &timedOut, QStringLiteral("Preferences"), 10000);
        Class1::App()->OpenPreferences();
        QVERIFY(!timedOut);
        QVERIFY2(!innerTimedOut, "the password dialog did not open");
        QVERIFY2(steps.ok(), qPrintable(steps.failure));
        QVERIFY(refused);
    }

    // Import… in the test editor (the main window hidden, the editor moved away from where the
    // main window stood) and in the main window: the file chooser belongs to the window whose
    // Import… was clicked or pressed, and stands centred over it in front of it.
    void importChooserBelongsToItsWindow_data()
    {
        QTest::addColumn<bool>("fromEditor");
        QTest::newRow("the editor's Import... clicked") << true;
        QTest::newRow("the main window's Import... (Ctrl+Shift+I)") << false;
    }
    void importChooserBelongsToItsWindow()
    {
        QFETCH(bool, fromEditor);
        MainWindow *main = MainWindow::shared();
        Module1::TeacherMode = true; // the commands open without the password asked
        auto cleanUp = qScopeGuard([] {
            Module1::TeacherMode = false;
            while (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
            if (TestEditor::exists()) {
                Module1::changed = false;
                Module1::QuitWindowClose = true;
                Module1::quitwindow = false;
                TestEditor::shared()->close();
                TestEnv::waitFor([] { return !TestEditor::exists(); }, TestEnv::WindowWaitMs);
            }
        });
        Module1::TestFile =
            DrillKit::writeTest(QString(), QStringLiteral("Animals"), {"cat", "dog", "horse"});
        main->ParseLoadTest();

        QWidget *owner = main;
        TestEditor *editor = nullptr;
        if (fromEditor) {
            main->EditTestMethod();
            editor = TestEditor::shared();
            owner = editor;
            QVERIFY(TestEnv::waitExposed(editor));
            // Without a sound server the editor tells that there is no recording device: answered.
            if (!AudioInput::hasDevice()) {
                QPointer<QMessageBox> notice;
                QVERIFY2(TestEnv::waitFor(
                             [&] {
                                 return (notice = DialogDriver::visibleWindow<QMessageBox>(
                                             QStringLiteral("NoDeviceMessage"))) != nullptr;
                             },
                             TestEnv::WindowWaitMs),
                         "the no-device notice did not open");
                QVERIFY(TestEnv::waitFor([&] { return notice && XView::hasKeyboard(notice); },
                                         TestEnv::WindowWaitMs));
                QVERIFY(XView::pressKey(QStringLiteral("Return")));
                QVERIFY(
                    TestEnv::waitFor([&] { return !notice || !notice->isVisible(); }, TestEnv::WindowWaitMs));
            }
            // The editor moved to the lower right, away from the place the main window had.
            const QRect before = XView::inPlace(editor);
            const QRect screen = QGuiApplication::primaryScreen()->geometry();
            editor->move(screen.right() - editor->width() - 60, screen.bottom() - editor->height() - 80);
            QRect now;
            QVERIFY2(TestEnv::waitFor(
                         [&] {
                             now = XView::inPlace(editor);
                             return now.left() > before.left() + 100 || now.top() > before.top() + 100;
                         },
                         TestEnv::WindowWaitMs),
                     qPrintable(QStringLiteral("the editor stayed at ") + XView::describe(now)));
            if (!XView::hasKeyboard(editor))
                QVERIFY(XView::clickSeen(editor->WordListBox));
        }
        QVERIFY2(XView::keepsKeyboard(owner, TestEnv::WindowWaitMs), qPrintable(state()));

        // The chooser waits modally inside the click's handler: it is looked at from there.
        QString wrong = QStringLiteral("never looked at");
        bool timedOut = false, answered = false;
        DialogDriver::whenShown<QFileDialog>(
            [&](QFileDialog *chooser) {
                wrong = ownedAndOver(chooser, owner);
                chooser->reject();
                answered = true;
            },
            &timedOut, QString(), 25000);
        const bool asked = fromEditor ? XView::clickSeen(editor->ImportButton)
                                      : XView::pressKey(QStringLiteral("ctrl+shift+i"));
        // The driver writes here until it is done, whether the click or key went out or not.
        QVERIFY2(TestEnv::waitFor([&] { return answered || timedOut; }, 30000),
                 "the file chooser did not open");
        QVERIFY(asked);
        QVERIFY2(!timedOut, "the file chooser did not open");
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("the file chooser: ") + wrong));
    }
};

QV_TEST_MAIN_WITH(Class1, TestWmOwners, true)
#include "tst_wm_owners.moc"
