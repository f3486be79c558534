// Help ▸ Quorvel Help: the page goes to the web browser, and a page that cannot be written or that
// no browser takes is said so, with the page's whole path, in the message box the command waits on.
#include "dialogdriver.h"
#include "shell/class1.h"
#include "shell/helppage.h"
#include "shell/menubar1.h"
#include "shell/messagedialog.h"
#include "testenv.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

// Stands in for the browser.
class PageCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened << url; }
};

class TestHelpPage : public QObject
{
    Q_OBJECT
    QByteArray m_path;

private Q_SLOTS:
    void initTestCase() { m_path = qgetenv("PATH"); }

    void cleanup()
    {
        qputenv("PATH", m_path);
        QDesktopServices::unsetUrlHandler("file");
        const QString help = QFileInfo(Resources::helpPageTarget()).path();
        if (QFileInfo(help).isFile())
            QFile::remove(help);
    }

    void failureIsSaid_data()
    {
        QTest::addColumn<QString>("machine");
        QTest::addColumn<bool>("opens");
        QTest::newRow("a web browser") << "browser" << true;
        QTest::newRow("no web browser") << "no browser" << false;
        QTest::newRow("help folder cannot be written") << "unwritable" << false;
    }

    void failureIsSaid()
    {
        QFETCH(QString, machine);
        QFETCH(bool, opens);
        const QString page = Resources::helpPageTarget();
        PageCatcher browser;
        QTemporaryDir emptyPath;
        // No desktop launcher on the PATH: Qt's own way to a browser is taken (the launcher's
        // way is tst_helplauncher's).
        qputenv("PATH", QFile::encodeName(emptyPath.path()));
        if (machine == "browser") {
            QDesktopServices::setUrlHandler("file", &browser, "open");
        } else {
            // Nothing on the PATH can open a page: no launcher, no browser.
            qunsetenv("BROWSER");
            qunsetenv("DEFAULT_BROWSER");
        }
        if (machine == "unwritable") {
            QDir(QFileInfo(page).path()).removeRecursively();
            QFile blocker(QFileInfo(page).path()); // a file where the folder should be
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }

        QStringList said;
        bool modal = false;
        bool timedOut = false;
        if (!opens) {
            DialogDriver::whenShown<MessageDialog1>(
                [&](MessageDialog1 *box) {
                    said << box->StaticText1->text();
                    modal = box->isModal() || box->windowModality() != Qt::NonModal;
                    box->PushButton1->click();
                },
                &timedOut, QString(), 3000);
        }
        QVERIFY(MenuBar1::shared()->dispatch("InfoMenu"));
        QDesktopServices::unsetUrlHandler("file");
        if (opens) {
            QCOMPARE(browser.opened, QList<QUrl>{QUrl::fromLocalFile(page)});
            QVERIFY(QFile::exists(page));
            QVERIFY(!MessageDialog1::exists());
            return;
        }
        // The command waits on its message: it has been answered by the time Help returns.
        QCOMPARE(said.size(), 1);
        QVERIFY(!timedOut);
        QVERIFY(modal);
        QVERIFY2(said.first().contains(u'"' + page + u'"'), qPrintable(said.first()));
        QCOMPARE(said.first(), Resources::helpPageFailure(page, machine != "unwritable"));
        QVERIFY(TestEnv::waitFor([] { return !MessageDialog1::exists(); }));
    }

    // What the user reads: the page by its whole path and why it did not open.
    void failureTexts()
    {
        const QString page = QStringLiteral("/home/robin/.local/share/Quorvel/Help/index.htm");
        QCOMPARE(
            Resources::helpPageFailure(page, true),
            QStringLiteral("The help page \"/home/robin/.local/share/Quorvel/Help/index.htm\" couldn't be "
                           "opened: no web browser was found to open it."));
        QVERIFY(Resources::helpPageFailure(page, false)
                    .startsWith(
                        QStringLiteral("The help page \"/home/robin/.local/share/Quorvel/Help/index.htm\" "
                                       "couldn't be written. ")));
    }
};

QV_TEST_MAIN_WITH(Class1, TestHelpPage, false)
#include "tst_helppage.moc"
