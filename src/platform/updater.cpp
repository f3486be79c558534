/*
 * Reads the addresses of the update feed and of web pages from a settings file, and asks the feed
 * for a newer version. LoadFramework makes an Updater only for a usable feed address.
 * checkForUpdates returns its result directly but runs a nested event loop while it waits, so
 * giveUp, a second check or the deletion of the Updater can happen in the middle of it.
 */
#include "platform/updater.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QVersionNumber>

QString Updater::settingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Quorvel/Quorvel Update.ini");
}

// Anything but a regular file in the settings' place (a named pipe would stop the reading for
// ever) reads as no settings.
static bool settingsReadable()
{
    const QFileInfo info(Updater::settingsFile());
    // A missing file passes, since QSettings then simply yields empty values.
    return !info.exists() || info.isFile();
}

QUrl Updater::configuredFeed()
{
    if (!settingsReadable())
        return QUrl();
    QSettings settings(settingsFile(), QSettings::IniFormat);
    return QUrl(settings.value(QStringLiteral("feed/url")).toString().trimmed());
}

QUrl Updater::configuredPage(const QString &key)
{
    if (!settingsReadable())
        return QUrl();
    QSettings settings(settingsFile(), QSettings::IniFormat);
    const QUrl page(settings.value(QStringLiteral("web/") + key).toString().trimmed(), QUrl::StrictMode);
    // Only web pages are opened; a file or program address from the settings is not.
    const QString scheme = page.scheme().toLower();
    if (!page.isValid() || page.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return QUrl();
    return page;
}

QUrl Updater::donationPage()
{
    QUrl page = configuredPage(QStringLiteral("donate"));
    // A bare "?" is no query of its own.
    if (!page.isEmpty() && page.query().isEmpty())
        page.setQuery(QStringLiteral("area=app&app=quorvel&pg=purchase"));
    return page;
}

// Returns null when no usable feed is configured, so callers must test the result. Unlike the web
// pages, the feed may also be a local file.
Updater *Updater::LoadFramework(QObject *parent)
{
    const QUrl feed = configuredFeed();
    if (!feed.isValid() || feed.isEmpty())
        return nullptr;
    const QString scheme = feed.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http") && scheme != QLatin1String("file"))
        return nullptr;
    return new Updater(feed, parent);
}

Updater::Updater(const QUrl &feed, QObject *parent) : QObject(parent), m_feed(feed)
{
}

void Updater::giveUp()
{
    if (!m_checking)
        return;
    // Set before the abort, because the abort ends the wait in checkForUpdates, which uses this
    // flag to tell giving up from a network error.
    m_givenUp = true;
    if (m_reply)
        m_reply->abort();
}

// Compares number by number, not as text, so "1.10" is newer than "1.9" and gives 1.
int Updater::compareVersions(const QString &a, const QString &b)
{
    // "1.0" and "1.0.0" are the same version.
    const int c = QVersionNumber::compare(QVersionNumber::fromString(a).normalized(),
                                          QVersionNumber::fromString(b).normalized());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

QString Updater::timedOutText()
{
    return QStringLiteral("The update server did not answer in time. Try again later.");
}

Updater::Result Updater::checkForUpdates(int timeoutMs)
{
    Result result;
    // A call made from an event during the wait is refused here, before the guard below exists, so
    // it cannot clear the running check's flag.
    if (m_checking) {
        result.refused = true;
        return result;
    }
    // Events run during the wait: this object may go meanwhile (the program quitting).
    QPointer<Updater> self(this);
    m_checking = true;
    // Clears the flag on every way out, but touches the object only if it still exists.
    const auto over = qScopeGuard([&self] {
        if (self)
            self->m_checking = false;
    });
    QNetworkAccessManager manager;
    QNetworkRequest request(m_feed);
    // Follows redirects, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = manager.get(request);
    m_reply = reply;
    m_givenUp = false;
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    bool timedOut = false;
    // With the reply as context, the connection ends with it, so the timer cannot abort a deleted
    // reply.
    QObject::connect(&timeout, &QTimer::timeout, reply, [reply, &timedOut] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timeout.start(timeoutMs);
    // A reply that has already finished sends no further signal, and the loop would never end.
    if (!reply->isFinished())
        loop.exec();
    const QByteArray body = reply->readAll();
    // Tested before the error, since an abort also sets one: giving up is reported without error
    // text.
    if (self && self->m_givenUp) {
        result.givenUp = true;
        reply->deleteLater();
        return result;
    }
    if (reply->error() != QNetworkReply::NoError) {
        // Our own time limit aborts the reply, which Qt words as a cancel nobody made.
        result.error = timedOut ? timedOutText() : reply->errorString();
        reply->deleteLater();
        return result;
    }
    reply->deleteLater();
    // Only the first 64 KiB are parsed. Malformed or cut-off JSON gives an empty object, hence an
    // empty version and the error below.
    const QJsonObject feed = QJsonDocument::fromJson(body.left(64 * 1024)).object();
    result.version = feed.value(QStringLiteral("version")).toString();
    const QUrl page(feed.value(QStringLiteral("url")).toString());
    if (result.version.isEmpty() || QVersionNumber::fromString(result.version).isNull()) {
        result.error = QStringLiteral("The update feed could not be read.");
        return result;
    }
    // From here ok means that the feed was understood; it stays true when newer is cleared below
    // for want of a web page.
    result.ok = true;
    result.newer = compareVersions(result.version, QCoreApplication::applicationVersion()) > 0;
    // Only web pages are offered; anything else is not opened.
    if (page.scheme() == QLatin1String("https") || page.scheme() == QLatin1String("http"))
        result.downloadPage = page;
    else
        result.newer = false;
    return result;
}
