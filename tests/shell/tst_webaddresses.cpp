// The web pages the program offers (the About window's link, Donate, the donation line) come from
// the settings file that holds the update feed; a page that is not set is not offered, and
// nothing opens.
#include "mainwindow/mainwindow.h"
#include "platform/textfile.h"
#include "platform/updater.h"
#include "shell/aboutwindow.h"
#include "shell/class1.h"
#include "shell/datafolders.h"
#include "shell/menubar1.h"
#include "shell/module1.h"
#include "shell/preferencesfile.h"
#include "speech/speechchannel.h"
#include "testenv.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QUrl>

namespace
{
void writeSettings(const QString &site, const QString &donate)
{
    const QString file = Updater::settingsFile();
    QFile::remove(file);
    if (site.isNull() && donate.isNull())
        return; // no settings file at all
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QByteArray text = "[feed]\nurl=https://updates.example.net/feed.json\n[web]\n";
    if (!site.isNull())
        text += "site=" + site.toUtf8() + "\n";
    if (!donate.isNull())
        text += "donate=" + donate.toUtf8() + "\n";
    f.write(text);
}

// Pixels in the link's colour where the label lies: what the user sees of the link.
int linkPixels(QWidget *window, const QLabel *label)
{
    const QImage image = window->grab(QRect(label->mapTo(window, QPoint(0, 0)), label->size())).toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.blue() > 150 && c.red() < 90 && c.green() < 110;
        }
    return count;
}
} // namespace

class TestWebAddresses : public QObject
{
    Q_OBJECT
    QList<QUrl> m_opened;
    MainWindow *mw = nullptr;

public Q_SLOTS:
    void openUrl(const QUrl &url) { m_opened << url; }

private Q_SLOTS:
    void initTestCase()
    {
        for (const char *scheme : {"https", "http", "file", "javascript"})
            QDesktopServices::setUrlHandler(scheme, this, "openUrl");
        Module1::sc = new SpeechChannel;
        // A first start without a settings file: nothing is offered from the start.
        QFile::remove(Updater::settingsFile());
        mw = MainWindow::shared();
        mw->show();
        QVERIFY(TestEnv::waitExposed(mw));
        QVERIFY(!mw->DonateLabel->isVisible());
        QVERIFY(!MenuBar1::shared()->item("EditDonate…")->isVisible());
    }
    void cleanupTestCase()
    {
        for (const char *scheme : {"https", "http", "file", "javascript"})
            QDesktopServices::unsetUrlHandler(scheme);
    }
    void cleanup()
    {
        if (AboutBox::exists())
            AboutBox::shared()->close();
        QVERIFY(TestEnv::waitFor([] { return !AboutBox::exists(); }));
    }

    void pagesFromTheSettings_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("donate");
        QTest::addColumn<QString>("siteOpened"); // empty: no link
        QTest::addColumn<QString>("donateOpened");
        const QString site = "https://quorvel.example.net/";
        const QString give = "https://quorvel.example.net/give?area=app&pg=purchase";
        QTest::newRow("no settings file") << QString() << QString() << "" << "";
        QTest::newRow("both pages") << site << give << site << give;
        QTest::newRow("donation page only") << "" << give << "" << give;
        QTest::newRow("site only") << site << "" << site << "";
        // A donation address without a query gets the donation page's own.
        QTest::newRow("donation root page") << "" << site << ""
                                            << "https://quorvel.example.net/?area=app&app=quorvel&pg=purchase";
        QTest::newRow("donation path") << "" << "https://quorvel.example.net/give" << ""
                                       << "https://quorvel.example.net/give?area=app&app=quorvel&pg=purchase";
        // A bare "?" ends an address with an empty query: no query of its own either.
        QTest::newRow("donation bare question mark")
            << "" << "https://quorvel.example.net/give?" << ""
            << "https://quorvel.example.net/give?area=app&app=quorvel&pg=purchase";
        QTest::newRow("not web pages") << "file:///etc/passwd" << "javascript:alert(1)" << "" << "";
        QTest::newRow("no scheme") << "quorvel.example.org" << "quorvel.example.org/give" << "" << "";
    }
    void pagesFromTheSettings()
    {
        QFETCH(QString, site);
        QFETCH(QString, donate);
        QFETCH(QString, siteOpened);
        QFETCH(QString, donateOpened);
        writeSettings(site, donate);

        // The About window's link.
        AboutBox *about = AboutBox::shared();
        about->show();
        QVERIFY(TestEnv::waitExposed(about));
        QCOMPARE(about->StaticText1->isVisible(), !siteOpened.isEmpty());
        QCOMPARE(linkPixels(about, about->StaticText1) > 20, !siteOpened.isEmpty());
        if (!siteOpened.isEmpty())
            QCOMPARE(about->StaticText1->text(), QUrl(siteOpened).host());
        m_opened.clear();
        about->StaticText1_MouseDown();
        QCOMPARE(m_opened, siteOpened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(siteOpened)});

        // Donate in the menus.
        MenuBar1::shared()->updateWebItems();
        QCOMPARE(MenuBar1::shared()->item("EditDonate…")->isVisible(), !donateOpened.isEmpty());
        m_opened.clear();
        MenuBar1::shared()->dispatch("EditDonate…");
        QCOMPARE(m_opened, donateOpened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(donateOpened)});

        // The donation line of the main window.
        mw->UpdateDonationLine();
        for (QLabel *label : {mw->DonateLabel, mw->DonateLink, mw->DonateLink1})
            QCOMPARE(label->isVisible(), !donateOpened.isEmpty());
        QCOMPARE(linkPixels(mw, mw->DonateLink) > 20, !donateOpened.isEmpty());
        m_opened.clear();
        mw->DonateLink_MouseDown(3, 3);
        QCOMPARE(m_opened, donateOpened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(donateOpened)});
    }

    // A donation line hidden for want of a page is not saved as "already donated".
    void hiddenLineIsNotADismissal()
    {
        writeSettings(QString(), QString());
        mw->UpdateDonationLine();
        QVERIFY(!mw->DonateLabel->isVisible());
        const QString prefs = Module1::QVPrefsFolder() + "/Quorvel Preferences";
        QFile::remove(prefs);
        QVERIFY(Module1::SavePreferences());
        const QStringList lines = TextFile::readLines(prefs);
        QCOMPARE(lines.size(), 30);
        QCOMPARE(lines.last(), QStringLiteral("DonateVisible=True"));

        // Once a page is set, the line comes back.
        writeSettings(QString(), "https://quorvel.example.net/give");
        mw->UpdateDonationLine();
        QVERIFY(mw->DonateLabel->isVisible());
    }
};

// The application object serves Donate, as in the program.
QV_TEST_MAIN_WITH(Class1, TestWebAddresses, false)
#include "tst_webaddresses.moc"
