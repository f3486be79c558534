#include "shell/backwindow.h"
#include "shell/module1.h"
#include "testenv.h"

#include <QScreen>
#include <QTimer>

class TestBackWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A new backdrop covers the main screen in the chosen colour and records the width.
    void coversScreenInColour()
    {
        BackWindow *back = BackWindow::shared();
        QVERIFY(TestEnv::waitExposed(back));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(back->geometry(), screen);
        QCOMPARE(Module1::permwidth, screen.width());
        QCOMPARE(back->windowTitle(), QStringLiteral("Background"));
        QVERIFY(back->Timer1->isActive());
        QCOMPARE(back->Timer1->interval(), 1000);
        back->setBackgroundColor(QColor(10, 120, 40));
        const QImage shot = back->grab().toImage();
        QCOMPARE(shot.pixelColor(5, 5), QColor(10, 120, 40));
        QCOMPARE(shot.pixelColor(shot.width() - 5, shot.height() - 5), QColor(10, 120, 40));
        QCOMPARE(BackWindow::shared(), back); // one backdrop
    }

    // Moved away from the origin, it snaps back over the whole screen.
    void snapsBackWhenMoved()
    {
        BackWindow *back = BackWindow::shared();
        back->move(40, 30);
        QVERIFY(TestEnv::waitFor([back] { return back->pos() == QPoint(0, 0); }));
        QCOMPARE(back->size(), QGuiApplication::primaryScreen()->geometry().size());
    }

    // Hidden by the preferences, it stays alive and the accessor returns it hidden.
    void hiddenBackdropStaysAlive()
    {
        BackWindow *back = BackWindow::shared();
        back->hide();
        QCOMPARE(BackWindow::shared(), back);
        QVERIFY(!back->isVisible());
    }
};

QV_TEST_MAIN(TestBackWindow)
#include "tst_backwindow.moc"
