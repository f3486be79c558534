// Help ▸ Quorvel Help through the desktop's own launcher (the real xdg-open) on a real X display:
// where the launcher finds no browser, or the browser it finds does not take the page, the user
// is told, in the message box modal over the window Help was asked from; where a browser takes
// the page nothing is said.
#include "dialogdriver.h"
#include "mainwindow/mainwindow.h"
#include "shell/class1.h"
#include "shell/helppage.h"
#include "shell/menubar1.h"
#include "shell/messagedialog.h"
#include "shell/windowmodel.h"
#include "testenv.h"
#include "xview.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

class TestHelpLauncher : public QObject
{
    Q_OBJECT
    QTemporaryDir m_desktop; // a desktop with nothing registered to open a page
    QByteArray m_browserVar;

    // A browser for the launcher ($BROWSER): notes the page it was given, and takes it or not.
    QString writeBrowser(bool takes)
    {
        const QString path = m_desktop.path() + QStringLiteral("/browser");
        QFile script(path);
        if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        script.write("#!/bin/sh\nprintf '%s' \"$1\" > \"$0.opened\"\n");
        script.write(takes ? "exit 0\n" : "exit 1\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::remove(path + QStringLiteral(".opened"));
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "needs the X display");
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty(), "xdg-open is needed");
        // The launcher's own list of browsers it tries: none may be there, or the page opens.
        for (const char *browser : {"x-www-browser", "www-browser", "firefox", "iceweasel", "seamonkey", "mozilla",
                                    "epiphany", "konqueror", "chromium", "chromium-browser", "google-chrome",
                                    "links2", "elinks", "links", "lynx", "w3m", "run-mailcap", "mimeopen"})
            QVERIFY2(QStandardPaths::findExecutable(QString::fromLatin1(browser)).isEmpty(),
                     qPrintable(QStringLiteral("a browser is installed: ") + QString::fromLatin1(browser)));
        QVERIFY(m_desktop.isValid());
        // No desktop is named, so the launcher takes its generic way; no data or settings folder
        // registers anything for a page.
        for (const char *name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                 "GNOME_DESKTOP_SESSION_ID", "DEFAULT_BROWSER", "BROWSER"})
            qunsetenv(name);
        for (const char *name : {"XDG_DATA_DIRS", "XDG_CONFIG_DIRS"})
            qputenv(name, QFile::encodeName(m_desktop.path()));
        MainWindow *main = MainWindow::shared();
        main->Timer1->stop();
        main->show();
        QVERIFY(TestEnv::waitExposed(main));
    }

    void cleanup()
    {
        qunsetenv("BROWSER");
        while (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    }

    void failureIsSaidOverItsWindow_data()
    {
        QTest::addColumn<QString>("browser"); // none, takes, refuses
        QTest::addColumn<bool>("opens");
        QTest::newRow("no browser") << "none" << false;
        QTest::newRow("a browser that does not take the page") << "refuses" << false;
        QTest::newRow("a browser that takes the page") << "takes" << true;
    }
    void failureIsSaidOverItsWindow()
    {
        QFETCH(QString, browser);
        QFETCH(bool, opens);
        QString browserPath;
        if (browser != QLatin1String("none")) {
            browserPath = writeBrowser(browser == QLatin1String("takes"));
            QVERIFY(!browserPath.isEmpty());
            qputenv("BROWSER", QFile::encodeName(browserPath));
        }
        MainWindow *main = MainWindow::shared();
        main->activateWindow();
        QVERIFY(TestEnv::waitActive(main));
        const QString page = Resources::helpPageTarget();

        QStringList said;
        bool modal = false;
        QWidget *over = nullptr;
        bool timedOut = false;
        bool clicked = false;
        bool answered = false;
        // The launcher takes its time; a browser that took the page would have been given it
        // well before the box could come.
        DialogDriver::whenShown<MessageDialog1>(
            [&](MessageDialog1 *box) {
                said << box->StaticText1->text();
                modal = QApplication::activeModalWidget() == box && box->isModal();
                over = WindowModel::ownerOf(box);
                // A person's click on OK, where the X server shows it.
                TestEnv::waitExposed(box);
                clicked = XView::clickAt(XView::centreOnScreen(box->PushButton1));
                TestEnv::waitFor([box] { return !box->isVisible(); }, TestEnv::WindowWaitMs);
                answered = !MessageDialog1::exists();
            },
            &timedOut, QString(), opens ? 8000 : 20000);
        QVERIFY(MenuBar1::shared()->dispatch("InfoMenu"));
        QVERIFY(QFile::exists(page));

        if (opens) {
            // The browser was given the page and the launcher has ended well: no box, ever.
            const QString opened = browserPath + QStringLiteral(".opened");
            QVERIFY(TestEnv::waitFor([&] { return QFile::exists(opened); }, TestEnv::WindowWaitMs));
            // The watch for a box ends by itself.
            QVERIFY(TestEnv::waitFor([&] { return timedOut || !said.isEmpty(); }, 20000));
            QVERIFY2(said.isEmpty(), qPrintable(said.join(u'\n')));
            QFile note(opened);
            QVERIFY(note.open(QIODevice::ReadOnly));
            QCOMPARE(QUrl(QString::fromUtf8(note.readAll())).toLocalFile(), page);
            return;
        }
        QVERIFY2(TestEnv::waitFor([&] { return !said.isEmpty() || timedOut; }, 30000), "Help said nothing");
        QVERIFY2(!timedOut, "Help said nothing: no message box came");
        QCOMPARE(said.size(), 1);
        QCOMPARE(said.first(), Resources::helpPageFailure(page, true));
        QVERIFY2(modal, "the box does not wait for its answer");
        QCOMPARE(over, static_cast<QWidget *>(main));
        QVERIFY(clicked);
        QVERIFY2(answered, "the click on OK did not close the box");
        if (!browserPath.isEmpty())
            QVERIFY2(QFile::exists(browserPath + QStringLiteral(".opened")), "the launcher never tried the browser");
    }
};

// On the bare X display the test script starts: the launcher needs a display to look for a
// graphical browser at all.
QV_TEST_MAIN_BARE_X(Class1, TestHelpLauncher)
#include "tst_helplauncher.moc"
