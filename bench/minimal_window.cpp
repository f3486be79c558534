// Reference for the start-up benchmark: the smallest Qt window, reporting when it is first
// exposed, in the same way as the program does under QV_BENCH_STARTUP.
#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <ctime>
#include <unistd.h>

static double processAgeMs()
{
    // starttime (field 22 of /proc/self/stat) is in clock ticks since boot.
    QFile stat("/proc/self/stat");
    stat.open(QIODevice::ReadOnly);
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const double start = fields.value(19).toDouble() / double(sysconf(_SC_CLK_TCK));
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return (double(now.tv_sec) + double(now.tv_nsec) / 1e9 - start) * 1000.0;
}

class Probe : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!reported) {
            reported = true;
            printf("%.1f\n", processAgeMs());
            fflush(stdout);
            QTimer::singleShot(0, qApp, &QApplication::quit);
        }
    }
    bool reported = false;
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Probe w;
    w.resize(650, 507);
    w.setWindowTitle("Minimal");
    w.show();
    return app.exec();
}
