// Ctrl+Q typed while the class editor waits to open (the loaded pupil's file is being saved by
// another computer), under a real window manager. Each case runs the program in a process of its
// own: once the other computer lets go, the editor and the held-back quit question come up, the
// question in front of the editor, inside the work area and centred over its owner, with the
// keyboard; answered with a real key or click, Don't Quit leaves a program whose editor answers
// keys, and Quit ends the process. The parent kills a child that stops answering. A window manager
// may hand the editor the keyboard late, after the question is up (seen under kwin_x11 on a busy
// machine): the question takes it back and keeps it.
#include "classeditor/pupilgroupswindow.h"
#include "mainwindow/mainwindow.h"
#include "platform/coopthread.h"
#include "platform/processexit.h"
#include "platform/ticks.h"
#include "shell/class1.h"
#include "shell/datafolders.h"
#include "shell/menubar1.h"
#include "shell/module1.h"
#include "shell/reallyquit.h"
#include "shell/waitguard.h"
#include "testenv.h"
#include "xview.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <functional>

namespace
{
const char *const kChildVar = "QV_OPENWAITQUIT_CHILD"; // how the child answers the question
const char *const kLateVar = "QV_OPENWAITQUIT_LATE"; // the editor gets the keyboard after the question
const QByteArray kOtherComputersLock("otherhost 999 deadbeef\n");
constexpr int kStepLimitMs = 20000; // no step of a healthy run takes this long

// ---- The child: the program itself, with a script of steps polled from a timer. ----
void say(const QString &line)
{
    std::fputs(qPrintable(line), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

bool shown(const QWidget *w)
{
    return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
}

// The state a step that never became ready is reported with.
std::function<QString()> g_state;

struct Step {
    QString name;
    std::function<bool()> ready;
    std::function<QString()> act; // a non-empty answer is a failure, said and ended on
};

QList<Step> script(const QString &answer, bool lateFocus, const QString &blue)
{
    MainWindow *main = MainWindow::shared();
    const QString lock = blue + QStringLiteral("/.Ann.qvp.lock");
    auto quitTyped = std::make_shared<bool>(false);
    auto since = std::make_shared<QElapsedTimer>();
    auto editor = std::make_shared<QPointer<PupilGroupsWindow>>();
    auto editorClosed = std::make_shared<bool>(false);
    QAction *quit = MenuBar1::shared()->item(QStringLiteral("FileQuit"));
    QObject::connect(quit, &QAction::triggered, qApp, [quitTyped] {
        if (WaitGuard::busy())
            *quitTyped = true;
    });
    const auto question = [] { return ReallyQuit::exists() ? ReallyQuit::shared() : nullptr; };
    // For a failure's message: what Qt handed the question, and where the X server's pointer is.
    auto clickedAt = std::make_shared<QPoint>();
    auto delivered = std::make_shared<QStringList>();
    struct Noter : QObject {
        std::shared_ptr<QStringList> seen;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            const bool input = e->type() == QEvent::MouseButtonPress || e->type() == QEvent::KeyPress;
            if (input && o->isWidgetType() && qobject_cast<ReallyQuit *>(static_cast<QWidget *>(o)->window()))
                *seen << o->objectName() + (e->type() == QEvent::KeyPress ? QStringLiteral(" key") : QStringLiteral(" press"));
            return false;
        }
    };
    auto *noter = new Noter;
    noter->seen = delivered;
    noter->setParent(qApp);
    qApp->installEventFilter(noter);
    g_state = [question, editor, clickedAt, delivered] {
        QProcess pointer;
        pointer.start(QStringLiteral("xdotool"), {QStringLiteral("getmouselocation")});
        pointer.waitForFinished(3000);
        QWidget *modal = QApplication::activeModalWidget();
        QWidget *active = QApplication::activeWindow();
        ReallyQuit *q = question();
        return QStringLiteral("modal %1, active %2, question %3 (window %4), editor %5, clicked at %6,%7, pointer %8, "
                              "the question got: %9")
            .arg(modal ? modal->objectName() : QStringLiteral("none"),
                 active ? active->objectName() : QStringLiteral("none"),
                 q ? XView::describe(XView::contentRect(q)) : QStringLiteral("gone"),
                 q ? QString::number(q->winId()) : QString(),
                 *editor ? XView::describe(XView::contentRect(*editor)) : QStringLiteral("gone"))
            .arg(clickedAt->x())
            .arg(clickedAt->y())
            .arg(QString::fromUtf8(pointer.readAllStandardOutput()).trimmed(), delivered->join(QStringLiteral(", ")));
    };

    QList<Step> steps;
    steps << Step{QStringLiteral("pupil"),
                  [main] {
                      return main->LoadPupilLabel->text() == QLatin1String("Ann") && shown(main) &&
                             XView::hasKeyboard(main);
                  },
                  [lock, blue, since, editor, editorClosed] {
                      // Another computer saves Ann; its lock stays until this script lets go.
                      Platform::setTicksSource([] { return 1000; });
                      QFile f(lock);
                      if (!f.open(QIODevice::WriteOnly) || f.write(kOtherComputersLock) != kOtherComputersLock.size())
                          return QStringLiteral("the lock could not be made");
                      f.close();
                      since->start();
                      // Edit Class once the chooser has named the class.
                      QTimer::singleShot(0, qApp, [blue, editor, editorClosed] {
                          Module1::Selector = 4;
                          Module1::ClassPupilFolSel = blue;
                          PupilGroupsWindow *w = PupilGroupsWindow::shared();
                          *editor = w;
                          Fibers::execModal(w);
                          *editorClosed = true;
                      });
                      return QString();
                  }};
    steps << Step{QStringLiteral("waiting"),
                  [since, editor] {
                      return WaitGuard::busy() && since->elapsed() > 700 && !(*editor && (*editor)->isVisible());
                  },
                  [] {
                      return XView::pressKey(QStringLiteral("ctrl+q")) ? QString()
                                                                       : QStringLiteral("xdotool did not run");
                  }};
    steps << Step{QStringLiteral("quit held back"), [quitTyped] { return *quitTyped; },
                  [lock, question] {
                      QTest::qWait(300);
                      if (!WaitGuard::busy())
                          return QStringLiteral("the wait ended before the other computer let go");
                      if (question() && question()->isVisible())
                          return QStringLiteral("the quit question came during the wait");
                      // The other computer has saved.
                      return QFile::remove(lock) ? QString() : QStringLiteral("the lock could not be removed");
                  }};
    steps << Step{QStringLiteral("question"),
                  [editor, question] { return shown(*editor) && shown(question()); },
                  [editor, question, main, lateFocus] {
                      ReallyQuit *q = question();
                      PupilGroupsWindow *w = *editor;
                      const QRect frame = XView::framedRect(q);
                      const QRect area = XView::workArea();
                      if (!area.contains(frame))
                          return QStringLiteral("the question at %1 is not inside the work area %2")
                              .arg(XView::describe(frame), XView::describe(area));
                      // Its owner is the main window (the editor's own owner) where it is on
                      // screen, otherwise the screen.
                      const QRect content = XView::settledContent(q);
                      const QRect owner = main->isVisible() ? XView::settledContent(main) : area;
                      if (std::abs(content.center().x() - owner.center().x()) > 8)
                          return QStringLiteral("the question at %1 is not centred over %2")
                              .arg(XView::describe(content), XView::describe(owner));
                      if (!XView::staysAbove(q, w, TestEnv::WindowWaitMs))
                          return QStringLiteral("the question is behind the class editor");
                      if (!XView::keepsKeyboard(q, TestEnv::WindowWaitMs))
                          return QStringLiteral("the question has not the keyboard; %1 has")
                              .arg(XView::keyboardOwner());
                      if (!lateFocus)
                          return QString();
                      // The editor handed the keyboard late, as a loaded machine's window manager
                      // does; then the main window activated from outside, as a taskbar click does.
                      // Each time the question takes the keyboard back and keeps it, and on its way
                      // the keyboard goes to no window that the question blocks but the one the
                      // window manager chose: a request for the main window makes kwin_x11 hand
                      // the editor the keyboard, and the two can take it from each other for good.
                      const QList<std::pair<QString, QStringList>> outside{
                          {QStringLiteral("the editor's late focus"),
                           {QStringLiteral("windowfocus"), QString::number(w->winId())}},
                          {QStringLiteral("the main window's activation"),
                           {QStringLiteral("windowactivate"), QString::number(main->winId())}}};
                      for (const auto &[what, command] : outside) {
                          const QString before = XView::keyboardOwner();
                          if (QProcess::execute(QStringLiteral("xdotool"), command) != 0)
                              return QStringLiteral("xdotool did not run");
                          QElapsedTimer held;
                          QStringList owners;
                          const bool kept = TestEnv::waitFor(
                              [&] {
                                  const QString owner = XView::keyboardOwner();
                                  if ((owners.isEmpty() ? before : owners.last()) != owner)
                                      owners << owner;
                                  if (!XView::hasKeyboard(q))
                                      held.invalidate();
                                  else if (!held.isValid())
                                      held.start();
                                  return held.isValid() && held.elapsed() >= 1000;
                              },
                              TestEnv::WindowWaitMs);
                          const QString went = owners.mid(0, 40).join(QStringLiteral(" > "));
                          if (!kept)
                              return QStringLiteral("after %1 the question did not keep the keyboard; it went: %2")
                                  .arg(what, went);
                          // The first hand-over is the window manager's choice; the program's own
                          // go to the question only.
                          for (const QString &owner : owners.mid(1)) {
                              if (owner != q->objectName())
                                  return QStringLiteral("after %1 the keyboard went to %2: %3").arg(what, owner, went);
                          }
                          if (!XView::above(q, w))
                              return QStringLiteral("the question is behind the class editor after %1").arg(what);
                      }
                      return QString();
                  }};
    steps << Step{QStringLiteral("answered"), [] { return true; },
                  [answer, question, clickedAt] {
                      ReallyQuit *q = question();
                      bool sent = false;
                      if (answer == QLatin1String("Don't Quit"))
                          sent = XView::clickAt(*clickedAt = XView::centreOnScreen(q->PushButton1));
                      else if (answer == QLatin1String("Quit"))
                          sent = XView::clickAt(*clickedAt = XView::centreOnScreen(q->Okbutton));
                      else
                          sent = XView::pressKey(answer);
                      return sent ? QString() : QStringLiteral("xdotool did not run");
                  }};
    steps << Step{QStringLiteral("question gone"), [question] { return !question() || !question()->isVisible(); },
                  [] { return QString(); }};
    // Only Don't Quit gets here: the editor has the keyboard back and Escape is its Cancel.
    steps << Step{QStringLiteral("editor has the keyboard"), [editor] { return shown(*editor) && XView::takesKeys(*editor); },
                  [] {
                      return XView::pressKey(QStringLiteral("Escape")) ? QString()
                                                                      : QStringLiteral("xdotool did not run");
                  }};
    steps << Step{QStringLiteral("editor closed"), [editorClosed] { return *editorClosed; },
                  [] {
                      // The program goes on: it ends here, as the child's script is done.
                      QTimer::singleShot(0, qApp, [] { Platform::leaveProcessFromEventLoop(0); });
                      return QString();
                  }};
    return steps;
}

int runChild(int argc, char *argv[], const QString &answer, bool lateFocus)
{
    Class1 app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    QList<Step> steps;
    QElapsedTimer stepClock;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (steps.isEmpty())
            return;
        if (!steps.first().ready()) {
            if (stepClock.elapsed() > kStepLimitMs) {
                say(QStringLiteral("timed out before: ") + steps.first().name + QStringLiteral("; keyboard: ") +
                    XView::keyboardOwner() + (g_state ? QStringLiteral("; ") + g_state() : QString()));
                Platform::leaveProcessFromEventLoop(3);
            }
            return;
        }
        const Step step = steps.takeFirst();
        poll.stop(); // an act may wait; the next step is polled once it has acted
        say(step.name);
        const QString failure = step.act();
        if (!failure.isEmpty()) {
            say(QStringLiteral("failed: ") + failure);
            Platform::leaveProcessFromEventLoop(2);
        }
        stepClock.start();
        poll.start();
    });
    QTimer::singleShot(0, &app, [&] {
        app.Event_Open();
        Module1::Talkative = false;
        steps = script(answer, lateFocus, Module1::NetActiveFol(true) + QStringLiteral("/Blue"));
        stepClock.start();
        poll.start(20);
    });
    const int status = app.exec();
    say(QStringLiteral("ended"));
    Platform::leaveProcess(status);
}

// ---- The parent: a home written by hand, the child run and watched. ----
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray lines(const QStringList &l)
{
    return (l.join(u'\r') + u'\r').toUtf8();
}
} // namespace

class TestOpenWaitQuit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!QStandardPaths::findExecutable("xdotool").isEmpty(), "xdotool is needed");
    }

    void quitTypedWhileTheEditorWaits_data()
    {
        QTest::addColumn<QString>("answer"); // a key (xdotool's name) or the button clicked
        QTest::addColumn<bool>("quits");
        QTest::addColumn<bool>("lateFocus");
        QTest::newRow("Don't Quit clicked") << "Don't Quit" << false << false;
        QTest::newRow("Escape") << "Escape" << false << false;
        QTest::newRow("Quit clicked") << "Quit" << true << false;
        QTest::newRow("Return") << "Return" << true << false;
        QTest::newRow("Don't Quit clicked after the editor's late focus") << "Don't Quit" << false << true;
    }

    void quitTypedWhileTheEditorWaits()
    {
        QFETCH(QString, answer);
        QFETCH(bool, quits);
        QFETCH(bool, lateFocus);

        QTemporaryDir home(QDir::tempPath() + "/quorvel-openwaitquit-XXXXXX");
        QVERIFY(home.isValid());
        const QString support = home.path() + "/.local/share/Quorvel";
        QStringList prefs(30);
        prefs[2] = "False";
        prefs[3] = "False"; // quiet
        prefs[4] = "False";
        prefs[5] = "False";
        prefs[6] = "True"; // teacher mode: Edit Class asks no password
        prefs[8] = "False"; // no pupil passwords
        prefs[18] = "False";
        prefs[21] = "True"; // remember the pupil
        prefs[24] = "NoAccountMode";
        prefs[25] = "NoVoiceRecording";
        prefs[26] = "NoPreview";
        prefs[27] = "AutoUpdate=off";
        writeFile(support + "/Quorvel Preferences", lines(prefs));
        for (const char *name : {"Ann", "Ben"}) {
            QStringList pupil{"Quorvel 3.5 Pupil File Format2|", "Keep at it.", "0", "0", "Lanterns", "0/0", "0",
                              "False", "Animals:Spring"};
            for (int i = 0; i < 50; ++i)
                pupil << QString();
            pupil << "EndHistoryStartLastTest" << "0";
            writeFile(support + "/Pupils/Blue/" + name + ".qvp", lines(pupil));
        }
        writeFile(support + "/Quorvel User Options", lines({"Blue", "Ann.qvp"}));
        const QString s17(QChar(17));
        writeFile(support + "/Tests/Animals/Spring.txt", lines({"cat" + s17, "dog" + s17, "sun" + s17}));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildVar, answer);
        env.insert(kLateVar, lateFocus ? "1" : "");
        env.insert("HOME", home.path());
        env.insert("XDG_DATA_HOME", home.path() + "/.local/share");
        env.insert("XDG_CONFIG_HOME", home.path() + "/.config");
        env.insert("XDG_DOCUMENTS_DIR", home.path() + "/Documents");
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());

        // The child times its own steps; one that stops answering altogether is killed.
        QStringList reached;
        QElapsedTimer total;
        total.start();
        while (child.state() != QProcess::NotRunning && total.elapsed() < 120000) {
            child.waitForReadyRead(100);
            while (child.canReadLine())
                reached << QString::fromUtf8(child.readLine()).trimmed();
        }
        const bool ended = child.state() == QProcess::NotRunning || child.waitForFinished(100);
        if (!ended) {
            child.kill();
            child.waitForFinished();
        }
        reached << QString::fromUtf8(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(ended, qPrintable("the program stopped answering after: " + reached.join(", ")));
        reached.removeAll(QStringLiteral("ended"));
        QStringList expected{"pupil", "waiting", "quit held back", "question", "answered"};
        if (quits)
            reached.removeAll(QStringLiteral("question gone")); // polled or not before the end
        else
            expected << "question gone" << "editor has the keyboard" << "editor closed";
        QVERIFY2(reached == expected, qPrintable("reached: " + reached.join(QStringLiteral(" | ")) +
                                                  "\nexpected: " + expected.join(QStringLiteral(" | "))));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        // Ann's file was saved once the other computer let go, and no lock is left.
        QCOMPARE(QDir(support + "/Pupils/Blue").entryList({"*.lock*"}, QDir::Files | QDir::Hidden), QStringList());
    }
};

int main(int argc, char *argv[])
{
    // The child takes the home and the display the parent gave it.
    const QString answer = qEnvironmentVariable(kChildVar);
    if (!answer.isEmpty())
        return runChild(argc, argv, answer, !qEnvironmentVariableIsEmpty(kLateVar));
    TestEnv::prepare();
    if (!TestEnv::useWindowManagerDisplay())
        return 1;
    int status = 0;
    {
        QApplication app(argc, argv);
        TestOpenWaitQuit tc;
        QTEST_SET_MAIN_SOURCE_PATH
        status = QTest::qExec(&tc, argc, argv);
    }
    TestEnv::finish(status);
}

#include "tst_wm_openwaitquit.moc"
