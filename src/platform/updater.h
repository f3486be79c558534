#pragma once
// Stands in for a software-update framework. It never downloads or runs code: it reads a small
// JSON feed ({"version": "1.2.0", "url": "https://…"}) from the address in the settings file
// <config>/Quorvel/Quorvel Update.ini (key feed/url), compares versions and tells the caller
// whether a newer version's download page exists. Without an address the framework counts as
// not loadable. The same file names the program's web pages ([web] site=… and donate=…); a page
// without an address is not offered anywhere.
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class Updater : public QObject
{
    Q_OBJECT
public:
    struct Result {
        bool ok = false;         // the feed was read and understood
        bool newer = false;      // it names a version above ours
        QString version;         // the feed's version
        QUrl downloadPage;       // where the newer version can be fetched by the user
        QString error;           // why the check failed
        bool refused = false;    // another check of this updater was still under way
        bool givenUp = false;    // giveUp() ended the check: nothing is to be said
    };

    // Null when no feed address is set: the framework is not loadable.
    static Updater *LoadFramework(QObject *parent = nullptr);
    static QUrl configuredFeed();
    // The settings file that holds the feed and the web pages.
    static QString settingsFile();
    // The web page set under [web] key ("site", "donate"); empty unless an http or https address.
    static QUrl configuredPage(const QString &key);
    // The donation page: the "donate" page, with the query area=app&app=quorvel&pg=purchase
    // added when its address has no query of its own; empty when none is set.
    static QUrl donationPage();

    explicit Updater(const QUrl &feed, QObject *parent = nullptr);

    int updateCheckInterval = 86400; // seconds between automatic checks
    QUrl feed() const { return m_feed; }

    // Reads the feed now (waits in a local loop, at most timeoutMs); main stack only. One check
    // at a time: a call while one waits is refused at once (Result::refused) without a fetch.
    // A feed that does not answer in time fails with timedOutText().
    Result checkForUpdates(int timeoutMs = 10000);
    bool checking() const { return m_checking; }
    // Ends the check under way at once, as if it had not been asked: its result says givenUp.
    void giveUp();

    static QString timedOutText();

    // -1, 0 or 1 as a is older than, equal to, or newer than b ("1.10" > "1.9").
    static int compareVersions(const QString &a, const QString &b);

private:
    QUrl m_feed;
    bool m_checking = false;
    bool m_givenUp = false;
    QPointer<QNetworkReply> m_reply; // the fetch under way
};
