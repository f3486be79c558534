#include "shell/benchprobe.h"

#include "mainwindow/mainwindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <cstdio>

namespace
{
// The window's first paint pass starts with the window itself and ends with the picture handed
// to the window system; a zero timer set at its start runs once the whole pass is done.
class PaintProbe : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            QTimer::singleShot(0, qApp, [] {
                std::printf("%.1f\n", BenchProbe::msSinceLaunch());
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_done = false;
};
} // namespace

void BenchProbe::installIfAsked()
{
    if (qEnvironmentVariableIsEmpty("QV_BENCH_STARTUP"))
        return;
    MainWindow *main = MainWindow::shared();
    if (qEnvironmentVariableIsSet("QV_BENCH_VERBOSE"))
        std::fprintf(stderr, "probe installed at %.1f ms, main window visible: %d\n", msSinceLaunch(),
                     int(main->isVisible()));
    main->installEventFilter(new PaintProbe(main));
    main->update();
}
