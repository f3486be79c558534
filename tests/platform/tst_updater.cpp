/*
 * Runs the update check against small HTTP servers on the loopback interface that live in the
 * test's own thread. Each check test stores a server's address in an ini file under the user's
 * configuration folder with setFeed, and only then asks Updater::LoadFramework() for an updater,
 * which comes back null when no usable address is stored. The servers answer from the event loop,
 * so checkForUpdates gets a reply only because events keep running while it waits. The stored
 * address outlives a test, so each test that loads an updater sets its own first.
 */
#include "platform/updater.h"
#include "testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {
// Serves one fixed HTTP body to every request.
class FeedServer : public QTcpServer
{
public:
    QByteArray body;
    explicit FeedServer(QByteArray b) : body(std::move(b))
    {
        // No port is named, so the system picks a free one; url() can be built only after this
        // call.
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *s = nextPendingConnection();
            // The request is drained unparsed, so its path and headers make no difference to the
            // answer.
            connect(s, &QTcpSocket::readyRead, s, [this, s] {
                s->readAll();
                s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                         + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                // Closes only after the bytes still queued by write() have gone out.
                s->disconnectFromHost();
            });
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/feed.json").arg(serverPort())); }
};

// Answers each request after delayMs (never, when negative) and counts the requests it saw.
class LateFeedServer : public QTcpServer
{
public:
    QByteArray body = "{\"version\":\"1.2.0\",\"url\":\"https://example.org/get\"}";
    int delayMs;
    int requests = 0;
    explicit LateFeedServer(int delay) : delayMs(delay)
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *s = nextPendingConnection();
            connect(s, &QTcpSocket::readyRead, s, [this, s] {
                s->readAll();
                // Counted before the delay is looked at, so a request that is never answered
                // counts too.
                ++requests;
                // The socket stays open here: the client meets silence, not a closed connection.
                if (delayMs < 0)
                    return;
                // The socket is the timer's context, so an answer still due when the socket is
                // destroyed is dropped.
                QTimer::singleShot(delayMs, s, [this, s] {
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                             QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    s->disconnectFromHost();
                });
            });
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/feed.json").arg(serverPort())); }
};

// An empty url removes the key instead of storing an empty value.
void setFeed(const QString &url)
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Quorvel";
    QDir().mkpath(dir);
    QSettings s(dir + "/Quorvel Update.ini", QSettings::IniFormat);
    if (url.isEmpty())
        s.remove("feed/url");
    else
        s.setValue("feed/url", url);
    s.sync();
}
} // namespace

class TestUpdater : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The feeds' versions are measured against this one: 1.2.0 counts as newer, 1.0.0 does not.
    void initTestCase() { QCoreApplication::setApplicationVersion("1.0.0"); }

    void notLoadableWithoutFeed()
    {
        setFeed(QString());
        QVERIFY(Updater::LoadFramework() == nullptr);
        // An address that is present but not a web one must give null as well.
        setFeed("ftp://example.invalid/feed");
        QVERIFY(Updater::LoadFramework() == nullptr);
    }

    void compareVersions_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("result");
        // Parts compare as numbers: 10 beats 9, though as text "1.10" would sort before "1.9".
        QTest::newRow("newer minor") << "1.10" << "1.9" << 1;
        // A missing part counts as zero.
        QTest::newRow("equal") << "1.0.0" << "1.0" << 0;
        QTest::newRow("older") << "0.9.9" << "1.0.0" << -1;
    }
    void compareVersions()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, result);
        QCOMPARE(Updater::compareVersions(a, b), result);
    }

    void checksFeed_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("newer");
        QTest::addColumn<QString>("page");
        QTest::newRow("newer") << QByteArray("{\"version\":\"1.2.0\",\"url\":\"https://example.org/get\"}") << true
                               << true << "https://example.org/get";
        QTest::newRow("same") << QByteArray("{\"version\":\"1.0.0\",\"url\":\"https://example.org/get\"}") << true
                              << false << "https://example.org/get";
        // The feed is well formed, so ok stays true, but the file: address keeps even 9.0 from
        // counting as newer and leaves the page empty.
        QTest::newRow("non-web page is not offered")
            << QByteArray("{\"version\":\"9.0\",\"url\":\"file:///bin/sh\"}") << true << false << "";
        QTest::newRow("garbage") << QByteArray("<html>") << false << false << "";
    }
    void checksFeed()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(bool, newer);
        QFETCH(QString, page);
        FeedServer server(body);
        setFeed(server.url().toString());
        std::unique_ptr<Updater> updater(Updater::LoadFramework());
        QVERIFY(updater);
        QCOMPARE(updater->updateCheckInterval, 86400);
        const Updater::Result r = updater->checkForUpdates();
        QCOMPARE(r.ok, ok);
        QCOMPARE(r.newer, newer);
        QCOMPARE(r.downloadPage.toString(), page);
    }

    // A feed that answers late: while the first check waits, a second one is refused at once
    // without a fetch of its own, and a feed that never answers ends in plain words, not in a
    // cancel nobody made.
    void lateFeed_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("askAgain");
        QTest::addColumn<bool>("ok");
        // The second check comes at 300 ms, the answer at 1500 ms and the limit is 3000 ms, so the
        // two checks overlap and the first still succeeds.
        QTest::newRow("asked again while waiting") << 1500 << true << true;
        QTest::newRow("no answer in time") << -1 << false << false;
        QTest::newRow("no answer, asked again") << -1 << true << false;
    }
    void lateFeed()
    {
        QFETCH(int, delayMs);
        QFETCH(bool, askAgain);
        QFETCH(bool, ok);
        LateFeedServer server(delayMs);
        setFeed(server.url().toString());
        std::unique_ptr<Updater> updater(Updater::LoadFramework());
        QVERIFY(updater);
        bool askedAgain = false;
        Updater::Result second;
        if (askAgain) {
            // Fires from inside the first check's wait, as nothing else here runs events;
            // askedAgain proves that it did.
            QTimer::singleShot(300, [&] {
                askedAgain = true;
                second = updater->checkForUpdates(3000);
            });
        }
        const Updater::Result first = updater->checkForUpdates(3000);
        QCOMPARE(askedAgain, askAgain);
        QCOMPARE(server.requests, 1);
        QCOMPARE(first.ok, ok);
        if (!ok)
            QCOMPARE(first.error, QString("The update server did not answer in time. Try again later."));
        if (askAgain) {
            // The refused check is neither a success nor an error: ok is false and the error text
            // stays empty.
            QVERIFY(!second.ok);
            QVERIFY2(second.error.isEmpty(), qPrintable(second.error));
        }
    }

    void unreachableFeedFails()
    {
        // Listening and closing again yields a port number that nobody answers on, so the
        // connection is refused.
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost);
        const quint16 port = closed.serverPort();
        closed.close();
        setFeed(QStringLiteral("http://127.0.0.1:%1/feed.json").arg(port));
        std::unique_ptr<Updater> updater(Updater::LoadFramework());
        const Updater::Result r = updater->checkForUpdates(3000);
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
    }
};

QV_TEST_MAIN(TestUpdater)
#include "tst_updater.moc"
