#pragma once
// The test's side of the agent inside the program: one JSON request per line over a local
// socket, and polling waits with generous time-outs (the machine may be busy).
#include <QJsonArray>
#include <QJsonObject>
#include <QLocalSocket>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

// A step of the scenario that did not come about; what says which.
struct E2EFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class AgentClient
{
public:
    // Connects to the agent's socket, retrying until the program has made it. Gives up early
    // once running() says the program has ended; on failure, diagnose() says what it was doing.
    void connectTo(const QString &socketName, int timeoutMs, const std::function<bool()> &running = {},
                   const std::function<QString()> &diagnose = {});

    QJsonObject call(const QJsonObject &request);

    QJsonObject get(const QString &path) { return call({{"cmd", "get"}, {"path", path}}); }
    QString text(const QString &path) { return get(path).value("text").toString(); }
    bool isVisible(const QString &path) { return get(path).value("visible").toBool(); }
    bool isEnabled(const QString &path) { return get(path).value("enabled").toBool(); }
    QStringList items(const QString &path);
    void click(const QString &path) { call({{"cmd", "click"}, {"path", path}}); }
    // Picks a menu item as a person does: an item its menu shows disabled is an error.
    void trigger(const QString &action) { call({{"cmd", "trigger"}, {"path", action}}); }
    void type(const QString &path, const QString &text)
    {
        call({{"cmd", "type"}, {"path", path}, {"text", text}});
    }
    void select(const QString &path, const QString &row)
    {
        call({{"cmd", "select"}, {"path", path}, {"text", row}});
    }
    void tab(const QString &path, int index) { call({{"cmd", "tab"}, {"path", path}, {"index", index}}); }
    void close(const QString &path) { call({{"cmd", "close"}, {"path", path}}); }
    void grab(const QString &path, const QString &file)
    {
        call({{"cmd", "grab"}, {"path", path}, {"text", file}});
    }
    // Every sentence the program has said so far, and whether it is speaking now.
    QStringList transcript();
    bool speaking();
    // The visible windows' object names and the active modal one.
    QStringList visibleWindows();
    QString activeModal() { return call({{"cmd", "windows"}}).value("modal").toString(); }
    // Where the keyboard goes, in words: the active window, the focus widget, an open popup.
    QString keyboard();

    // Polls cond every 100 ms until it holds; throws with what after timeoutMs.
    void waitFor(const QString &what, const std::function<bool()> &cond, int timeoutMs = 60000);
    // The same, until cond has also held for half a second: the keyboard or the stacking as the
    // window manager and the program leave them, not as they pass by on a busy machine.
    void waitHolds(const QString &what, const std::function<bool()> &cond, int timeoutMs = 60000);
    void waitVisible(const QString &path, int timeoutMs = 60000);
    // Waits until the window (an object name) is the active one: keys reach only that window.
    void waitActive(const QString &window, int timeoutMs = 60000);
    // Waits until nothing is being said: a person listens to the end before acting.
    void waitSilence(int timeoutMs = 60000);

    // The program's X display, for the whole screen's picture when a wait times out.
    void setDisplay(const QString &display) { m_display = display; }

private:
    QLocalSocket m_socket;
    QString m_display;
};
