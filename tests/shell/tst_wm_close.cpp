// Closing under a real window manager: the close request the desktop sends (as a click on a
// close box does) on the main window and on the windows in front of it, and a quit that does
// not complete.
#include "mainwindow/mainwindow.h"
#include "shell/class1.h"
#include "shell/datafolders.h"
#include "shell/menubar1.h"
#include "shell/module1.h"
#include "shell/preferencesfile.h"
#include "shell/reallyquit.h"
#include "testeditor/savechangesdialog.h"
#include "testeditor/testeditor.h"
#include "testenv.h"
#include "xview.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>

namespace {

using XView::closeRequest;

bool shown(QWidget *w)
{
    return w && w->isVisible();
}

// The visible windows by object name (the backdrop and menus aside).
QStringList visibleWindows()
{
    QStringList names;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->isWindow() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip)
            names << w->objectName();
    }
    names.sort();
    return names;
}

// What a person does to a window once it is up, from a timer: a question runs its own event
// loop, so the test cannot answer it from after the call that opened it. The flag tells that
// it was done.
std::shared_ptr<bool> whenShown(const QString &window, const std::function<void(QWidget *)> &act)
{
    auto done = std::make_shared<bool>(false);
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, window, act, done] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() != window || !w->isVisible() || !w->windowHandle()
                || !w->windowHandle()->isExposed())
                continue;
            poll->stop();
            poll->deleteLater();
            act(w);
            *done = true;
            return;
        }
    });
    poll->start(50);
    return done;
}

std::shared_ptr<bool> clickWhenShown(const QString &window, const QString &button)
{
    return whenShown(window, [button](QWidget *w) { w->findChild<QPushButton *>(button)->click(); });
}

QWidget *topLevel(const QString &name)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == name && w->isVisible())
            return w;
    }
    return nullptr;
}

QString historyFile()
{
    return Module1::QVPrefsFolder() + QStringLiteral("/Quorvel History");
}

// The "No device found." notice of the editor, when there is no sound input.
void dismissNoDevice()
{
    if (!TestEditor::exists())
        return;
    for (auto *box : TestEditor::shared()->findChildren<QMessageBox *>(QStringLiteral("NoDeviceMessage")))
        box->done(QMessageBox::Ok);
}

} // namespace

class TestWmClose : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The program as launched in account mode: the account's history file is the pupil.
    void initTestCase()
    {
        QDir().mkpath(Module1::QVPrefsFolder());
        Module1::IndividualAccountMode = true;
        Module1::TeacherMode = true;
        Module1::Voice = PreferencesFile::firstRunVoice();
        QVERIFY(Module1::SavePreferences());
        Module1::IndividualAccountMode = false;
        Class1::App()->Event_Open();
        MainWindow *main = MainWindow::shared();
        QVERIFY(TestEnv::waitActive(main));
        QVERIFY(!main->LoadPupilLabel->text().isEmpty());
        QFile::remove(historyFile());
    }

    // The main window's close request asks the quit question; when it is not answered Quit,
    // everything stays as it was: the main window up, the flags as before, nothing saved.
    void closeBoxAsksFirst_data()
    {
        QTest::addColumn<QString>("answer"); // a button of the question, or "close box"
        QTest::newRow("Don't Quit") << QStringLiteral("PushButton1");
        QTest::newRow("the question's close box") << QStringLiteral("close box");
    }
    void closeBoxAsksFirst()
    {
        QFETCH(QString, answer);
        MainWindow *main = MainWindow::shared();
        QVERIFY(TestEnv::waitActive(main));
        Module1::quitwindow = false;
        Module1::QuitWindowClose = true;
        auto mainShownWhileAsked = std::make_shared<bool>(false);
        const auto answered = whenShown(QStringLiteral("ReallyQuit"), [=](QWidget *question) {
            *mainShownWhileAsked = main->isVisible();
            if (answer == QLatin1String("close box"))
                closeRequest(question);
            else
                question->findChild<QPushButton *>(answer)->click();
        });
        QVERIFY(closeRequest(main));
        QVERIFY2(TestEnv::waitFor([&] { return *answered; }), qPrintable(visibleWindows().join(", ")));
        QVERIFY(*mainShownWhileAsked);
        QVERIFY(TestEnv::waitFor([] { return !ReallyQuit::exists() || !ReallyQuit::shared()->isVisible(); }));
        QTest::qWait(500); // a close that wrongly went through would have hidden the window by now
        QVERIFY(MainWindow::exists());
        QVERIFY(main->isVisible());
        QCOMPARE(visibleWindows(), QStringList{QStringLiteral("MainWindow")});
        QVERIFY(Module1::QuitWindowClose);
        QVERIFY(!Module1::quitwindow);
        QVERIFY(!QFile::exists(historyFile()));
    }

    // Quit chosen, then Cancel at the editor's save question: the quit does not complete and
    // the program goes on as before it. Closing the editor afterwards brings the main window back.
    void refusedQuitGoesOn_data()
    {
        QTest::addColumn<bool>("byCloseBox"); // the editor closed by its close box, else Close Window
        QTest::newRow("editor's close box") << true;
        QTest::newRow("Close Window") << false;
    }
    void refusedQuitGoesOn()
    {
        QFETCH(bool, byCloseBox);
        MainWindow *main = MainWindow::shared();
        Module1::quitwindow = false;
        Module1::QuitWindowClose = true;
        MenuBar1::shared()->dispatch(QStringLiteral("NewTestMenu"));
        QVERIFY(TestEnv::waitFor([] { return TestEditor::exists() && TestEditor::shared()->isVisible(); }));
        dismissNoDevice();
        QPointer<TestEditor> editor = TestEditor::shared();
        QVERIFY(TestEnv::waitActive(editor));
        QVERIFY(!main->isVisible());

        const auto quitChosen = clickWhenShown(QStringLiteral("ReallyQuit"), QStringLiteral("Okbutton"));
        const auto cancelled = clickWhenShown(QStringLiteral("SaveChangesDialog"), QStringLiteral("CancelButton"));
        MenuBar1::shared()->dispatch(QStringLiteral("FileQuit"));
        QVERIFY(*quitChosen && *cancelled);
        QVERIFY(!SaveChangesDialog::exists() || !SaveChangesDialog::shared()->isVisible());
        QVERIFY(editor && editor->isVisible());
        QVERIFY(!Module1::quitwindow);
        QVERIFY(Module1::QuitWindowClose);
        QVERIFY(MainWindow::exists());

        const auto dontSave = clickWhenShown(QStringLiteral("SaveChangesDialog"), QStringLiteral("DontSaveButton"));
        if (byCloseBox) {
            QVERIFY(TestEnv::waitExposed(editor));
            QVERIFY(closeRequest(editor));
        } else {
            QVERIFY(TestEnv::waitActive(editor));
            MenuBar1::shared()->dispatch(QStringLiteral("CloseWindowMenu"));
        }
        QVERIFY2(TestEnv::waitFor([&] { return !editor; }), qPrintable(visibleWindows().join(", ")));
        QVERIFY(*dontSave);
        QVERIFY2(TestEnv::waitFor([] { return MainWindow::exists() && MainWindow::shared()->isVisible(); }),
                 qPrintable(visibleWindows().join(", ")));
        QCOMPARE(MainWindow::shared(), main);
    }

    // The close request answered Quit: the pupil saved and every window closed (the program ends).
    void closeBoxQuits()
    {
        QFile::remove(historyFile());
        MainWindow *main = MainWindow::shared();
        QVERIFY(TestEnv::waitActive(main));
        QVERIFY(!main->LoadPupilLabel->text().isEmpty());
        const auto asked = clickWhenShown(QStringLiteral("ReallyQuit"), QStringLiteral("Okbutton"));
        QVERIFY(closeRequest(main));
        QVERIFY2(TestEnv::waitFor([&] { return *asked; }), qPrintable(visibleWindows().join(", ")));
        QVERIFY2(TestEnv::waitFor([] { return !MainWindow::exists(); }), qPrintable(visibleWindows().join(", ")));
        QVERIFY(QFile::exists(historyFile()));
        QCOMPARE(visibleWindows(), QStringList());
    }
};

QV_TEST_MAIN_WITH(Class1, TestWmClose, true)
#include "tst_wm_close.moc"
