// A second close of the test editor while its "Save Changes?" waits, under a real window manager.
// The editor holds a word not yet saved; Close Window (typed Ctrl+W) or Quit asks the question;
// then the editor is closed again by a road a person takes: the window manager's close request
// (what its close box and Alt+F4 send), Ctrl+W or Ctrl+Q typed, or a click on the editor's File
// menu, where Close Window is. The editor stays under its question, which keeps the keyboard in
// front of it, and the answer is carried out as given: Save writes the word to the test's file
// (read back once the program has ended), Don't Save leaves the file as it was, Cancel keeps the
// editor with its word in the main window's place, and the next Quit asks again. Each case runs the program in a process of its own on a home
// written by hand; the child prints the steps it reached and ends with the program's own Quit.
#include "childhome.h"
#include "closerequest.h"
#include "mainwindow/mainwindow.h"
#include "platform/processexit.h"
#include "platform/windowstack.h"
#include "shell/class1.h"
#include "shell/menubar1.h"
#include "shell/module1.h"
#include "shell/reallyquit.h"
#include "testeditor/savechangesdialog.h"
#include "testeditor/testeditor.h"
#include "testenv.h"
#include "xview.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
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
const char *const kFirstVar = "QV_CLOSEQUESTION_FIRST";   // "Close" or "Quit"
const char *const kSecondVar = "QV_CLOSEQUESTION_SECOND"; // "close request", "Ctrl+W", "Ctrl+Q", "the menu"
const char *const kAnswerVar = "QV_CLOSEQUESTION_ANSWER"; // a button of the question
constexpr int kStepLimitMs = 20000;                       // no step of a healthy run takes this long
const QByteArray kTestBytes("cat\x11\rdog\x11\rsun\x11\r");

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

// Runs a command the way a menu does, from the event loop: a command that asks waits in its
// question, and the script goes on meanwhile.
void later(std::function<void()> command)
{
    QTimer::singleShot(0, qApp, std::move(command));
}

QString clicked(QWidget *button)
{
    QString where;
    return XView::clickSeen(button, &where) ? QString() : QStringLiteral("the click did not land: ") + where;
}

QString pressed(const QString &keys)
{
    return XView::pressKey(keys) ? QString() : QStringLiteral("xdotool did not run");
}

SaveChangesDialog *sheet()
{
    return SaveChangesDialog::exists() ? SaveChangesDialog::shared() : nullptr;
}

ReallyQuit *quitQuestion()
{
    return ReallyQuit::exists() ? ReallyQuit::shared() : nullptr;
}

// What the second close must have reached before the state after it is read: the close request
// delivered to the editor's window, or the key to the program.
struct Arrivals : QObject {
    QPointer<QWidget> editor;
    bool closeArrived = false;
    bool keyArrived = false;
    bool clickHandled = false;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close && editor &&
            (watched == editor.data() || watched == editor->windowHandle()))
            closeArrived = true;
        // A key that matches a shortcut comes as ShortcutOverride only.
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
            auto *key = static_cast<QKeyEvent *>(event);
            if ((key->key() == Qt::Key_W || key->key() == Qt::Key_Q) &&
                (key->modifiers() & Qt::ControlModifier))
                keyArrived = true;
        }
        return false;
    }
};

struct Step {
    QString name;
    std::function<bool()> ready;
    std::function<QString()> act; // a non-empty answer is a failure, said and ended on
};

QList<Step> script(const QString &first, const QString &second, const QString &answer)
{
    MainWindow *main = MainWindow::shared();
    auto editor = std::make_shared<QPointer<TestEditor>>();
    auto *arrivals = new Arrivals;
    arrivals->setParent(qApp);
    qApp->installEventFilter(arrivals);
    const auto quitChosen = [] { return clicked(quitQuestion()->Okbutton); };

    QList<Step> steps;
    steps << Step{
        QStringLiteral("pupil"),
        [main] { return main->LoadTestLabel->text() == QLatin1String("Spring") && XView::takesKeys(main); },
        [] {
            later([] { MenuBar1::shared()->dispatch(QStringLiteral("EditTestMenu")); });
            return QString();
        }};
    steps << Step{QStringLiteral("editor"),
                  [editor, arrivals] {
                      if (!TestEditor::exists())
                          return false;
                      *editor = TestEditor::shared();
                      arrivals->editor = editor->data();
                      // Without a sound input the editor says so first.
                      for (auto *box :
                           (*editor)->findChildren<QMessageBox *>(QStringLiteral("NoDeviceMessage")))
                          if (box->isVisible())
                              box->done(QMessageBox::Ok);
                      return shown(*editor) && XView::takesKeys(*editor);
                  },
                  [editor, first] {
                      (*editor)->NewWordButton->click(); // a word not yet in the file
                      if (!Module1::changed)
                          return QStringLiteral("the new word did not mark the test changed");
                      if (first == QLatin1String("Close"))
                          return pressed(QStringLiteral("ctrl+w"));
                      later([] { MenuBar1::shared()->dispatch(QStringLiteral("FileQuit")); });
                      return QString();
                  }};
    if (first == QLatin1String("Quit"))
        steps << Step{QStringLiteral("quit asked"),
                      [] { return shown(quitQuestion()) && XView::takesKeys(quitQuestion()); }, quitChosen};
    steps << Step{QStringLiteral("save question"), [] { return shown(sheet()) && XView::takesKeys(sheet()); },
                  [editor, second, arrivals] {
                      arrivals->closeArrived = arrivals->keyArrived = false; // the first road's are done
                      if (second.startsWith(QLatin1String("Ctrl+")))
                          return pressed(second.toLower());
                      if (second == QLatin1String("the menu")) {
                          // The editor's File menu, where Close Window is: its title clicked.
                          auto *bar = (*editor)->findChild<QMenuBar *>(QStringLiteral("MenuBar1"));
                          QAction *file = MenuBar1::shared()->item(QStringLiteral("FileMenu"));
                          if (!bar || !file || bar->actionGeometry(file).isEmpty())
                              return QStringLiteral("the editor shows no File menu");
                          const QPoint title = XView::contentOrigin(*editor) +
                                               bar->mapTo(editor->data(), bar->actionGeometry(file).center());
                          // Where the server shows the editor itself: the question may not cover it.
                          const QString there = XView::windowAt(title);
                          if (there != (*editor)->objectName())
                              return QStringLiteral("the editor's File menu is covered by ") + there;
                          if (!XView::clickAt(title))
                              return QStringLiteral("xdotool did not run");
                          Platform::afterPendingInput(qApp, [arrivals] { arrivals->clickHandled = true; });
                          return QString();
                      }
                      return CloseRequest::send(uint32_t((*editor)->winId()))
                                 ? QString()
                                 : QStringLiteral("the close request could not be sent");
                  }};
    steps << Step{QStringLiteral("closed again"),
                  [editor, arrivals, second] {
                      if (!*editor || !(*editor)->isVisible())
                          return true; // gone under its question: the next step says so
                      if (second == QLatin1String("the menu"))
                          return arrivals->clickHandled;
                      return second.startsWith(QLatin1String("Ctrl+")) ? arrivals->keyArrived
                                                                       : arrivals->closeArrived;
                  },
                  [editor] {
                      QPointer<SaveChangesDialog> question = sheet();
                      // The editor stays, and its question stays in front of it with the keyboard.
                      const bool kept = XView::holds([&] {
                          return *editor && shown(*editor) && question && shown(question) &&
                                 XView::hasKeyboard(question) && XView::above(question, *editor) &&
                                 !QApplication::activePopupWidget();
                      });
                      if (kept)
                          return QString();
                      if (!*editor || !(*editor)->isVisible())
                          return QStringLiteral("the editor was closed under its question");
                      if (!question || !question->isVisible())
                          return QStringLiteral("the question went without an answer");
                      if (QApplication::activePopupWidget())
                          return QStringLiteral("the editor's menu opened under its question");
                      return QStringLiteral("the question did not keep the keyboard in front of the editor") +
                             XView::keyboardAndStacking();
                  }};
    steps << Step{QStringLiteral("answered"), [] { return shown(sheet()) && XView::takesKeys(sheet()); },
                  [answer] { return clicked(sheet()->findChild<QPushButton *>(answer)); }};
    if (answer == QLatin1String("CancelButton")) {
        // The editor goes on with its word, in the main window's place; the next Quit asks again.
        steps << Step{QStringLiteral("editor kept"), [] { return !sheet() || !sheet()->isVisible(); },
                      [editor, main] {
                          if (!*editor || !shown(*editor))
                              return QStringLiteral("the editor is gone after Cancel");
                          if (!Module1::changed)
                              return QStringLiteral("the editor's word is no longer marked unsaved");
                          if (main->isVisible())
                              return QStringLiteral("the main window is shown beside the editor");
                          later([] { MenuBar1::shared()->dispatch(QStringLiteral("FileQuit")); });
                          return QString();
                      }};
    } else if (first == QLatin1String("Close")) {
        // The editor closes and the main window is back; the next Quit ends the program, asking
        // nothing more of the test.
        steps << Step{QStringLiteral("editor closed"), [editor, main] { return !*editor && shown(main); },
                      [] {
                          later([] { MenuBar1::shared()->dispatch(QStringLiteral("FileQuit")); });
                          return QString();
                      }};
    }
    // Quit answered Save or Don't Save ends the program here.
    steps << Step{QStringLiteral("quit asked"),
                  [] { return shown(quitQuestion()) && XView::takesKeys(quitQuestion()); }, quitChosen};
    // Only where the words are still unsaved.
    steps << Step{QStringLiteral("asked again"), [] { return shown(sheet()) && XView::takesKeys(sheet()); },
                  [] { return clicked(sheet()->SaveButton); }};
    return steps;
}

int runChild(int argc, char *argv[])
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
                say(QStringLiteral("timed out before: ") + steps.first().name + XView::keyboardAndStacking());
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
        steps = script(qEnvironmentVariable(kFirstVar), qEnvironmentVariable(kSecondVar),
                       qEnvironmentVariable(kAnswerVar));
        stepClock.start();
        poll.start(20);
    });
    const int status = app.exec();
    say(QStringLiteral("ended"));
    Platform::leaveProcess(status);
}
} // namespace

class TestCloseQuestion : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!QStandardPaths::findExecutable("xdotool").isEmpty(), "xdotool is needed");
    }

    void secondCloseUnderTheQuestion_data()
    {
        QTest::addColumn<QString>("first");  // how the question was asked
        QTest::addColumn<QString>("second"); // how the editor was closed again
        QTest::addColumn<QString>("answer"); // the question's button clicked
        // The window manager's request (its close box, Alt+F4) with every answer, after each road
        // that asks; Ctrl+W again after each; Quit again and the editor's menu once.
        for (const char *first : {"Close", "Quit"}) {
            for (const char *answer : {"SaveButton", "DontSaveButton", "CancelButton"})
                QTest::addRow("%s, close box, %s", first, answer) << first << "close request" << answer;
            QTest::addRow("%s, Ctrl+W, CancelButton", first) << first << "Ctrl+W"
                                                             << "CancelButton";
        }
        QTest::newRow("Close, Ctrl+Q, SaveButton") << "Close"
                                                   << "Ctrl+Q"
                                                   << "SaveButton";
        QTest::newRow("Close, the menu, CancelButton") << "Close"
                                                       << "the menu"
                                                       << "CancelButton";
    }

    void secondCloseUnderTheQuestion()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, answer);

        QTemporaryDir home(QDir::tempPath() + "/quorvel-closequestion-XXXXXX");
        QVERIFY(home.isValid());
        const QString support = home.path() + "/.local/share/Quorvel";
        ChildHome::writeFile(support + "/Quorvel Preferences",
                             ChildHome::preferences({{3, "False"},
                                                     {4, "False"}, // quiet
                                                     {5, "False"},
                                                     {6, "False"},
                                                     {7, "True"},  // teacher mode: Edit Test asks no password
                                                     {9, "False"}, // no pupil passwords
                                                     {19, "False"},
                                                     {22, "True"}, // remember the pupil
                                                     {25, "NoAccountMode"},
                                                     {26, "NoVoiceRecording"},
                                                     {27, "NoPreview"},
                                                     {28, "AutoUpdate=off"}}));
        ChildHome::writeFile(support + "/Pupils/Blue/Ann.qvp",
                             ChildHome::pupilFile("Lanterns", "Animals:Spring"));
        ChildHome::writeFile(support + "/Quorvel User Options", ChildHome::crLines({"Blue", "Ann.qvp"}));
        const QString test = support + "/Tests/Animals/Spring.txt";
        ChildHome::writeFile(test, kTestBytes);

        QProcessEnvironment env = ChildHome::environment(home.path());
        env.insert(kFirstVar, first);
        env.insert(kSecondVar, second);
        env.insert(kAnswerVar, answer);
        QProcess child;
        ChildHome::start(child, env);
        QVERIFY(child.waitForStarted());

        // The child times its own steps; one that stops answering altogether is killed.
        QStringList reached;
        QElapsedTimer total;
        total.start();
        while (child.state() != QProcess::NotRunning && total.elapsed() < 150000) {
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

        const bool cancelled = answer == QLatin1String("CancelButton");
        QStringList expected{"pupil", "editor"};
        if (first == QLatin1String("Quit"))
            expected << "quit asked";
        expected << "save question"
                 << "closed again"
                 << "answered";
        if (cancelled)
            expected << "editor kept"
                     << "quit asked"
                     << "asked again";
        else if (first == QLatin1String("Close"))
            expected << "editor closed"
                     << "quit asked";
        QVERIFY2(reached == expected, qPrintable("reached: " + reached.join(QStringLiteral(" | ")) +
                                                 "\nexpected: " + expected.join(QStringLiteral(" | "))));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);

        // The words as the answers left them: saved by Save (Cancel's, at the next Quit's
        // question), the file as it was after Don't Save.
        QFile file(test);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        if (answer == QLatin1String("DontSaveButton"))
            QCOMPARE(written, kTestBytes);
        else
            QVERIFY2(written.contains("New Word\x11\r") && written.contains("cat\x11\r") &&
                         written.contains("sun\x11\r"),
                     written.constData());
    }
};

int main(int argc, char *argv[])
{
    // The child takes the home and the display the parent gave it.
    if (qEnvironmentVariableIsSet(kFirstVar))
        return runChild(argc, argv);
    TestEnv::prepare();
    if (!TestEnv::useWindowManagerDisplay())
        return 1;
    int status = 0;
    {
        QApplication app(argc, argv);
        TestCloseQuestion tc;
        QTEST_SET_MAIN_SOURCE_PATH
        status = QTest::qExec(&tc, argc, argv);
    }
    TestEnv::finish(status);
}

#include "tst_wm_closequestion.moc"
