// Under a real window manager the New Pupil dialog opens where a new dialog goes, over the main
// window wherever that stands, with its top edge where the form puts it.
#include "mainwindow/mainwindow.h"
#include "selection/newpupil.h"
#include "shell/module1.h"
#include "testenv.h"
#include "xview.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

class TestNewPupilPlace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void overTheMainWindow_data()
    {
        QTest::addColumn<int>("mainLeft");
        QTest::newRow("main window near the left edge") << 40;
        QTest::newRow("main window on the right") << 560;
    }
    void overTheMainWindow()
    {
        QFETCH(int, mainLeft);
        MainWindow *main = MainWindow::shared();
        main->show();
        QVERIFY(TestEnv::waitExposed(main));
        main->move(mainLeft, 60);
        QVERIFY(TestEnv::waitFor([&] { return qAbs(main->frameGeometry().left() - mainLeft) <= 2; }));

        NewPupil *dialog = NewPupil::shared();
        dialog->show();
        QVERIFY(TestEnv::waitExposed(dialog));

        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Content, not frames: the frame stands a title bar above it. Read from the server once the
        // window manager has placed it.
        const QRect placed = XView::settledContent(dialog);
        const QRect over = XView::settledContent(main);
        QVERIFY2(qAbs(placed.center().x() - over.center().x()) <= 4,
                 qPrintable(QStringLiteral("dialog at %1..%2, main window at %3..%4")
                                .arg(placed.left())
                                .arg(placed.right())
                                .arg(over.left())
                                .arg(over.right())));
        QVERIFY(qAbs(placed.top() - (screen.height() - 315) / 2) <= 2);
        dialog->CancelButton->click();
        QVERIFY(TestEnv::waitFor([] { return !NewPupil::exists(); }));
    }
};

QV_TEST_MAIN_WM(TestNewPupilPlace)
#include "tst_wm_newpupilplace.moc"
