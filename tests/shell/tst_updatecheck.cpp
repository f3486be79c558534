// Check for Update while its feed is slow to answer: the program shows that it waits, asks the
// feed once however often the command is given, holds Quit back until the answer is in, and
// says what came of it in one box.
#include "mainwindow/mainwindow.h"
#include "platform/updater.h"
#include "shell/class1.h"
#include "shell/menubar1.h"
#include "shell/module1.h"
#include "shell/reallyquit.h"
#include "shell/waitguard.h"
#include "testenv.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace
{
// Answers each request for the feed after delayMs, and counts the requests.
class LateFeedServer : public QTcpServer
{
public:
    int requests = 0;
    int answers = 0;
    explicit LateFeedServer(int delayMs)
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this, delayMs] {
            QTcpSocket *s = nextPendingConnection();
            connect(s, &QTcpSocket::readyRead, s, [this, s, delayMs] {
                s->readAll();
                ++requests;
                QTimer::singleShot(delayMs, s, [this, s] {
                    ++answers;
                    const QByteArray body = "{\"version\":\"0.1\",\"url\":\"https://example.org/get\"}";
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                             QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    s->disconnectFromHost();
                });
            });
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/feed.json").arg(serverPort())); }
};
} // namespace

class TestUpdateCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        Module1::TeacherMode = true; // no password asked
        MainWindow *main = MainWindow::shared();
        main->show();
        QVERIFY(TestEnv::waitExposed(main));
    }

    void cleanup()
    {
        delete Class1::App()->supdater;
        Class1::App()->supdater = nullptr;
    }

    void commandsWhileTheFeedIsRead_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("nothing") << "";
        QTest::newRow("Check for Update again") << "HelpCheckforUpdate";
        QTest::newRow("Quit") << "FileQuit";
    }
    void commandsWhileTheFeedIsRead()
    {
        QFETCH(QString, command);
        LateFeedServer server(2500);
        Class1::App()->supdater = new Updater(server.url());

        QStringList boxes;
        int questionsDuringFetch = 0;
        int questions = 0;
        Qt::CursorShape pointer = Qt::ArrowCursor;
        QString line;
        QTimer answer;
        answer.setInterval(10);
        connect(&answer, &QTimer::timeout, this, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (!w->isVisible())
                    continue;
                if (auto *box = qobject_cast<QMessageBox *>(w); box && box->objectName() == "UpdateMessage") {
                    boxes << box->text();
                    box->reject();
                } else if (auto *question = qobject_cast<ReallyQuit *>(w)) {
                    ++questions;
                    if (server.answers == 0)
                        ++questionsDuringFetch;
                    question->PushButton1_Action(); // Don't Quit
                }
            }
        });
        answer.start();
        // Past the first second of the wait: what the screen shows, then the command.
        QTimer::singleShot(1500, this, [&] {
            if (QApplication::overrideCursor())
                pointer = QApplication::overrideCursor()->shape();
            line = WaitGuard::shownLine();
            if (!command.isEmpty())
                MenuBar1::shared()->dispatch(command);
        });
        MenuBar1::shared()->dispatch("HelpCheckforUpdate");
        QVERIFY(TestEnv::waitFor([&] { return !boxes.isEmpty(); }, 20000));
        QTest::qWait(500); // a box or question that would still come
        answer.stop();

        QCOMPARE(server.requests, 1);
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().endsWith("is the newest version."), qPrintable(boxes.first()));
        QCOMPARE(questionsDuringFetch, 0);
        QCOMPARE(questions, command == "FileQuit" ? 1 : 0); // Quit comes once the answer is in
        QCOMPARE(pointer, Qt::WaitCursor);
        QCOMPARE(line, QString("Checking for a newer version of Quorvel…"));
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(MainWindow::shared()->isVisible());
    }
};

QV_TEST_MAIN_WITH(Class1, TestUpdateCheck, false)
#include "tst_updatecheck.moc"
