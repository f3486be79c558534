/*
 * Drives the program under test by exchanging JSON lines with the agent inside it, over a local
 * socket. A connection has to be made first; after that each request blocks until its one reply
 * line is read, so requests and replies stay paired. The queries pick values out of replies, and
 * the waits repeat such queries until a condition is met. Failures reach the test as E2EFailure,
 * and a wait that times out first gathers evidence about the screen and the keyboard.
 */
#include "agentclient.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QProcess>
#include <QThread>

// The agent listens only once the program's event loop runs, so early attempts are expected to
// fail and are repeated. The time limit is checked between attempts, so the last one may run past
// it.
void AgentClient::connectTo(const QString &socketName, int timeoutMs, const std::function<bool()> &running,
                            const std::function<QString()> &diagnose)
{
    QElapsedTimer clock;
    clock.start();
    QString why = QStringLiteral("the program's agent never answered on ") + socketName;
    while (clock.elapsed() < timeoutMs) {
        m_socket.connectToServer(socketName);
        if (m_socket.waitForConnected(1000))
            return;
        // Drops the failed attempt, so that the next round starts from an unconnected socket.
        m_socket.abort();
        // Without this check a program that died at startup would cost the whole timeout. An empty
        // callback skips it.
        if (running && !running()) {
            why = QStringLiteral("the program ended before its agent answered");
            break;
        }
        // A refused connection fails at once, so without the pause the loop would spin.
        QThread::msleep(200);
    }
    if (diagnose)
        why += u'\n' + diagnose();
    throw E2EFailure(why.toStdString());
}

QJsonObject AgentClient::call(const QJsonObject &request)
{
    // The agent reads whole lines: compact JSON contains no raw line break, so the added newline
    // ends exactly one request.
    m_socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    if (!m_socket.waitForBytesWritten(30000))
        throw E2EFailure("the agent's socket does not take requests");
    QElapsedTimer clock;
    clock.start();
    // A reply may arrive in pieces. Each wait lasts at most a second, so a lost connection or the
    // 60-second limit is noticed between waits.
    while (!m_socket.canReadLine()) {
        if (m_socket.state() != QLocalSocket::ConnectedState || clock.elapsed() > 60000)
            throw E2EFailure("no answer from the agent to " +
                             QJsonDocument(request).toJson(QJsonDocument::Compact).toStdString());
        m_socket.waitForReadyRead(1000);
    }
    const QJsonObject reply = QJsonDocument::fromJson(m_socket.readLine()).object();
    // The agent reports a command it could not carry out under "error"; here that becomes an
    // exception.
    if (reply.contains("error"))
        throw E2EFailure(reply.value("error").toString().toStdString());
    return reply;
}

// A widget that has no "items" in its description gives an empty list, not a failure.
QStringList AgentClient::items(const QString &path)
{
    QStringList out;
    for (const QJsonValue &v : get(path).value("items").toArray())
        out << v.toString();
    return out;
}

QStringList AgentClient::transcript()
{
    QStringList out;
    for (const QJsonValue &v : call({{"cmd", "transcript"}}).value("sentences").toArray())
        out << v.toString();
    return out;
}

// Stays true between two queued sentences, because the agent counts the waiting queue as busy too.
bool AgentClient::speaking()
{
    return call({{"cmd", "transcript"}}).value("busy").toBool();
}

QStringList AgentClient::visibleWindows()
{
    QStringList out;
    for (const QJsonValue &v : call({{"cmd", "windows"}}).value("windows").toArray())
        out << v.toObject().value("name").toString();
    return out;
}

// The condition is tested before the clock, so it runs at least once, even with a timeout of zero,
// and a late success still counts.
void AgentClient::waitFor(const QString &what, const std::function<bool()> &cond, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (cond())
            return;
        if (clock.elapsed() > timeoutMs) {
            // The whole screen as it was, beside the test's other pictures.
            const QString out = qEnvironmentVariable("QV_E2E_OUT");
            const QString display = m_display.isEmpty() ? qEnvironmentVariable("DISPLAY") : m_display;
            // Pictures and window listings are saved only when an output directory is set.
            if (!out.isEmpty()) {
                QProcess::execute(QStringLiteral("import"),
                                  {QStringLiteral("-display"), display, QStringLiteral("-window"), QStringLiteral("root"),
                                   out + QStringLiteral("/timed-out-screen.png")});
                // What the X server and the window manager hold of every window: the picture shows
                // only what is drawn.
                QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral(R"(
                    export DISPLAY="$1"; exec >"$2" 2>&1
                    echo "== window manager"; wmctrl -m
                    echo "== root"; xprop -root _NET_ACTIVE_WINDOW _NET_CLIENT_LIST _NET_CLIENT_LIST_STACKING \
                        _NET_CURRENT_DESKTOP _NET_NUMBER_OF_DESKTOPS
                    echo "== focus"; xdotool getwindowfocus
                    # The window manager of this display: what it is doing (a manager that does not
                    # answer leaves every window unmapped).
                    for p in $(pgrep -x 'openbox|metacity|xfwm4|kwin_x11'); do
                        tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "DISPLAY=$DISPLAY" || continue
                        echo "== window manager process"; ps -o pid,stat,wchan:32,etime,time,args -p "$p"
                        timeout 60 gdb -batch -p "$p" -ex "thread apply all bt" 2>&1 | grep -E '^(#|Thread)' | head -80
                    done
                    echo "== tree"; xwininfo -root -tree
                    for w in $(xwininfo -root -tree | grep -o '^ *0x[0-9a-f]* "[^"]*"' | grep -o '0x[0-9a-f]*'); do
                        echo "== $w"; xwininfo -id "$w" | grep -E 'Absolute|Width|Height|Map State|Override'
                        xprop -id "$w" WM_NAME WM_STATE _NET_WM_STATE WM_TRANSIENT_FOR _NET_WM_DESKTOP WM_HINTS \
                            _NET_WM_WINDOW_TYPE _NET_FRAME_EXTENTS
                    done)"),
                                                          QStringLiteral("sh"), display,
                                                          out + QStringLiteral("/timed-out-x.txt")});
            }
            // Quotes at most the last six sentences: of ten, mid(4) gives six; of four, mid(-2)
            // gives all four.
            throw E2EFailure("timed out waiting for " + what.toStdString() + "; visible windows: " +
                             visibleWindows().join(", ").toStdString() + "; keyboard: " + keyboard().toStdString() +
                             "; last sentences: " +
                             transcript().mid(transcript().size() - 6).join(" | ").toStdString());
        }
        QThread::msleep(100);
    }
}

// Passes only after the condition has been true at each poll for 500 ms. If it turns true at 0 ms,
// false at 300 and true again at 400, the wait ends near 900, so the timeout must leave room for
// that.
void AgentClient::waitHolds(const QString &what, const std::function<bool()> &cond, int timeoutMs)
{
    QElapsedTimer held;
    waitFor(
        what,
        [&] {
            if (!cond()) {
                held.invalidate();
                return false;
            }
            if (!held.isValid())
                held.start();
            return held.elapsed() >= 500;
        },
        timeoutMs);
}

// A widget that does not exist yet reads as not visible, so this can wait for a window still to be
// created.
void AgentClient::waitVisible(const QString &path, int timeoutMs)
{
    waitFor(
        path + " to show", [&] { return get(path).value("visible").toBool(); }, timeoutMs);
}

void AgentClient::waitSilence(int timeoutMs)
{
    waitFor(
        "silence", [&] { return !speaking(); }, timeoutMs);
}

QString AgentClient::keyboard()
{
    const QJsonObject f = call({{"cmd", "focus"}});
    QString out = QStringLiteral("active %1, focus %2 (%3)")
                      .arg(f.value("active").toString(), f.value("focus").toString(), f.value("class").toString());
    if (!f.value("popup").toString().isEmpty())
        out += QStringLiteral(", popup ") + f.value("popup").toString();
    return out;
}

// While none of the program's windows is active the agent reports an empty name, so waiting for a
// named window goes on.
void AgentClient::waitActive(const QString &window, int timeoutMs)
{
    waitFor(
        window + " to take the keyboard",
        [&] { return call({{"cmd", "focus"}}).value("active").toString() == window; }, timeoutMs);
}
