// The keyboard on a display without a window manager (a kiosk session, a bare X server): at
// launch and after a question closes, the program's shortcuts work without a click. The test
// runs its own X server, so nothing else on the display moves the keyboard meanwhile.
#include "mainwindow/mainwindow.h"
#include "shell/class1.h"
#include "shell/datafolders.h"
#include "shell/messagedialog.h"
#include "shell/module1.h"
#include "shell/preferencesfile.h"
#include "shell/reallyquit.h"
#include "testenv.h"
#include "xview.h"

#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace {

pid_t xserver = 0;

// Starts a private Xvfb and points the process at it; false when none could start.
bool startOwnDisplay()
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    xserver = fork();
    if (xserver < 0)
        return false;
    if (xserver == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-dpi", "96",
               "-nolisten", "tcp", static_cast<char *>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::atexit([] {
        if (xserver > 0) {
            kill(xserver, SIGTERM);
            waitpid(xserver, nullptr, 0);
        }
    });
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty())
        return false;
    qputenv("DISPLAY", QByteArray(":") + number.c_str());
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

// Real keys, as the keyboard sends them to whatever window has it.
bool pressKeys(const QString &keys)
{
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}) == 0;
}

// Acts on a window once it is up, from a timer: questions run their own event loop.
std::shared_ptr<bool> whenShown(const QString &window, const std::function<void(QWidget *)> &act)
{
    auto done = std::make_shared<bool>(false);
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, window, act, done] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() != window || !w->isVisible() || !w->windowHandle() || !w->windowHandle()->isExposed())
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

QString activeName()
{
    QWidget *w = QApplication::activeWindow();
    return w ? w->objectName() : QStringLiteral("no active window");
}

} // namespace

class TestBareFocus : public QObject
{
    Q_OBJECT

    // Ctrl+Q from the keyboard brings up the quit question; Don't Quit puts it away. The keys are
    // typed once the main window shows it has the keyboard, for the X server and for the program
    // alike, as a person waits to see it before typing.
    static bool quitShortcutWorks()
    {
        if (!XView::waitTakesKeys(MainWindow::shared(), TestEnv::WindowWaitMs)) {
            qWarning("the main window does not take keys: %s", qPrintable(XView::keyboardBothWays()));
            return false;
        }
        const auto answered = whenShown(QStringLiteral("ReallyQuit"), [](QWidget *question) {
            question->findChild<QPushButton *>(QStringLiteral("PushButton1"))->click();
        });
        if (!pressKeys(QStringLiteral("ctrl+q")))
            return false;
        return TestEnv::waitFor([&] { return *answered; }, TestEnv::WindowWaitMs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QDir().mkpath(Module1::QVPrefsFolder());
        Module1::IndividualAccountMode = true;
        Module1::TeacherMode = true;
        Module1::Voice = PreferencesFile::firstRunVoice();
        QVERIFY(Module1::SavePreferences());
        Module1::IndividualAccountMode = false;
        Class1::App()->Event_Open();
        QVERIFY(TestEnv::waitExposed(MainWindow::shared()));
    }

    // After launch the main window has the keyboard, in the answer field.
    void launchGivesKeyboard()
    {
        MainWindow *main = MainWindow::shared();
        QVERIFY2(TestEnv::waitFor([main] { return QApplication::activeWindow() == main; }), qPrintable(activeName()));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(main->SpellAttempt));
        QVERIFY(quitShortcutWorks());
    }

    // After a question closes, the window it was over has the keyboard again.
    void questionGivesKeyboardBack_data()
    {
        QTest::addColumn<QString>("question");
        QTest::newRow("quit question") << QStringLiteral("ReallyQuit");
        QTest::newRow("message") << QStringLiteral("MessageDialog1");
    }
    void questionGivesKeyboardBack()
    {
        QFETCH(QString, question);
        MainWindow *main = MainWindow::shared();
        QVERIFY2(TestEnv::waitFor([main] { return QApplication::activeWindow() == main; }), qPrintable(activeName()));
        std::shared_ptr<bool> answered;
        if (question == QLatin1String("ReallyQuit")) {
            QVERIFY(quitShortcutWorks());
        } else {
            answered = whenShown(question, [](QWidget *box) {
                box->findChild<QPushButton *>(QStringLiteral("PushButton1"))->click();
            });
            MessageDialog1 *box = MessageDialog1::shared();
            box->StaticText1->setText(QStringLiteral("A message."));
            box->showModal();
            QVERIFY(TestEnv::waitFor([&] { return *answered; }));
        }
        QVERIFY2(TestEnv::waitFor([main] { return QApplication::activeWindow() == main; }), qPrintable(activeName()));
        QVERIFY(quitShortcutWorks());
        QVERIFY(main->isVisible());
    }
};

int main(int argc, char *argv[])
{
    TestEnv::prepare();
    if (!startOwnDisplay()) {
        std::fprintf(stderr, "cannot start Xvfb\n");
        return 1;
    }
    Class1 app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestBareFocus tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_barefocus.moc"
