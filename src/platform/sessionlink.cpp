#include "platform/sessionlink.h"

#include <QCoreApplication>
#include <QTimer>

#include <X11/ICE/ICElib.h>

#include <fcntl.h>
#include <unistd.h>

namespace
{
std::function<void()> g_onLoss;
bool g_lost = false;

void ioError(IceConn conn)
{
    // The dead socket stays readable at its end, and Qt's notifier on it would call back at
    // every turn of the loop: an idle pipe takes its number, so nothing more comes from it, and
    // a later write by the library on it fails quietly instead of raising SIGPIPE.
    const int fd = IceConnectionNumber(conn);
    int idle[2];
    if (fd >= 0 && ::pipe2(idle, O_CLOEXEC) == 0) {
        ::dup3(idle[0], fd, O_CLOEXEC);
        ::close(idle[0]);
        // The write end stays open for the run: the read end never sees an end of file.
    }
    if (g_lost)
        return;
    g_lost = true;
    // Inside the library's message processing: the end runs from the event loop.
    if (QCoreApplication::instance())
        QTimer::singleShot(0, QCoreApplication::instance(), [] {
            if (g_onLoss)
                g_onLoss();
        });
}
} // namespace

namespace Platform
{
void watchSessionManagerLoss(std::function<void()> onLoss)
{
    g_onLoss = std::move(onLoss);
    IceSetIOErrorHandler(ioError);
}
} // namespace Platform
