// Reference for the start-up benchmark: the smallest Qt window, reporting when its first paint
// has been handed to the window system, in the same way as the program does under
// QV_BENCH_STARTUP. With --label it shows one line of text, which makes Qt load its font
// database and a font, as every window with text does.
#include <QApplication>
#include <QLabel>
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
    if (app.arguments().contains(QStringLiteral("--label")))
        (new QLabel(QStringLiteral("Words for this drill:"), &w))->move(20, 20);
    w.show();
    return app.exec();
}
