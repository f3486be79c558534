#include "shell/helppage.h"

#include "shell/messagedialog.h"
#include "shell/resourcefolder.h"
#include "shell/savefailure.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QUrl>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace Resources
{
namespace
{

bool sameContents(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.size() == data.size() && f.readAll() == data;
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QSaveFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size() && f.commit();
}

} // namespace

QString helpPagePath()
{
    initBuiltIn();
    const QString source = QStringLiteral(":/res/Help");
    const QString target = QFileInfo(helpPageTarget()).path();
    if (!QFileInfo::exists(source + QStringLiteral("/index.htm")))
        return {};

    QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString to = target + from.mid(source.size());
        QFile in(from);
        if (!in.open(QIODevice::ReadOnly))
            return {};
        const QByteArray data = in.readAll();
        if (sameContents(to, data))
            continue;
        if (!QDir().mkpath(QFileInfo(to).path()) || !writeFile(to, data))
            return {};
    }
    return target + QStringLiteral("/index.htm");
}

QString helpPageTarget()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Quorvel/Help/index.htm");
}

QString helpPageFailure(const QString &path, bool written)
{
    const QString page = QStringLiteral("The help page \"") + path + u'"';
    if (!written)
        return page + QStringLiteral(" couldn't be written. ") + SaveFailure::reason(path, QString());
    return page + QStringLiteral(" couldn't be opened: no web browser was found to open it.");
}

namespace
{
// Says that the page did not open, modal over the window Help was asked from (when it is still
// there), and returns once that is answered.
void sayNotOpened(const QString &path, bool written, QWidget *from)
{
    QApplication::beep();
    MessageDialog1 *box = MessageDialog1::toWaitOn(from);
    box->StaticText1->setText(helpPageFailure(path, written));
    box->showModal();
}

// The desktop's launcher (xdg-open) started as a child of our own, with fixed arguments and no
// shell, and watched: Qt starts it detached and takes its start for the page's opening, so a
// launcher that finds no browser (it ends with 3) went unheard. It may run as long as the
// browser it starts, so it is never waited on and never ended by us: a launcher that ends
// badly within WatchMs is said so, one still running then has handed the page on, and one that
// ends later is only reaped.
class LauncherWatch : public QObject
{
public:
    static constexpr int WatchMs = 30000;

    LauncherWatch(pid_t pid, const QString &page, QWidget *from)
        : QObject(qApp), m_pid(pid), m_page(page), m_from(from)
    {
        m_started.start();
        m_timer.setInterval(50);
        connect(&m_timer, &QTimer::timeout, this, &LauncherWatch::poll);
        m_timer.start();
    }

private:
    void poll()
    {
        int status = 0;
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == 0) {
            // Still running: after the watch it is the browser's; look less often, only to reap it.
            if (m_started.elapsed() > WatchMs)
                m_timer.setInterval(2000);
            return;
        }
        m_timer.stop();
        const bool failed = done < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
        const bool inWatch = m_started.elapsed() <= WatchMs;
        if (failed && inWatch)
            sayNotOpened(m_page, true, m_from.data());
        deleteLater();
    }

    pid_t m_pid;
    QString m_page;
    QPointer<QWidget> m_from;
    QElapsedTimer m_started;
    QTimer m_timer;
};

// Starts the launcher on the page; false when there is none or it could not be started.
bool launch(const QString &launcher, const QString &page, QWidget *from)
{
    const QByteArray program = QFile::encodeName(launcher);
    const QByteArray url = QUrl::fromLocalFile(page).toEncoded();
    QByteArray name = QByteArrayLiteral("xdg-open");
    char *argv[] = {name.data(), const_cast<char *>(url.constData()), nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, program.constData(), nullptr, nullptr, argv, environ) != 0)
        return false;
    new LauncherWatch(pid, page, from);
    return true;
}
} // namespace

void openHelpPage()
{
    const QString page = helpPagePath();
    const bool written = !page.isEmpty() && QFileInfo::exists(page);
    QWidget *from = QApplication::activeWindow();
    if (written) {
        // The desktop's launcher is ours to watch; without one Qt finds a browser of its own and
        // says whether it could start it.
        const QString launcher = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if (!launcher.isEmpty() ? launch(launcher, page, from)
                                : QDesktopServices::openUrl(QUrl::fromLocalFile(page)))
            return;
    }
    sayNotOpened(written ? page : helpPageTarget(), written, from);
}

} // namespace Resources
