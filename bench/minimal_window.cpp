// Reference for the start-up benchmark: the smallest Qt window, reporting when its first paint
// has been handed to the window system, in the same way as the program does under
// QV_BENCH_STARTUP.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "shell/benchprobe.h"

class Probe : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!reported) {
            reported = true;
            QTimer::singleShot(0, qApp, [] {
                BenchProbe::printReport();
                QApplication::quit();
            });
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
