#include "shell/benchprobe.h"

#include "mainwindow/mainwindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

namespace
{
bool asked()
{
    return !qEnvironmentVariableIsEmpty("QV_BENCH_STARTUP");
}

// Watches every event from the moment the application object exists, so that no paint of the
// main window can come before it. A paint pass starts with the window itself and ends with the
// picture handed to the window system; a zero timer set at its start runs once it is done.
class PaintProbe : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && qobject_cast<MainWindow *>(watched)) {
            QCoreApplication::instance()->removeEventFilter(this);
            QTimer::singleShot(0, QCoreApplication::instance(), [] {
                BenchProbe::printReport();
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }
};

void installProbe()
{
    if (asked())
        QCoreApplication::instance()->installEventFilter(new PaintProbe(QCoreApplication::instance()));
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)

void BenchProbe::installIfAsked()
{
    // The window is painted once it is shown; this makes sure a paint comes.
    if (asked())
        MainWindow::shared()->update();
}
