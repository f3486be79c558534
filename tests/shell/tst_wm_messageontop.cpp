// Under a real window manager a message box that nobody waits on stays in front until its OK:
// the start-up notice is not covered by the main window that opens after it, a box shown over a
// window stays over it when a person clicks that window, and a chooser opened after the box opens
// under it. The X server tells which window stands above which and which has the keyboard.
#include "mainwindow/mainwindow.h"
#include "shell/class1.h"
#include "shell/messagedialog.h"
#include "selection/subgroup.h"
#include "shell/module1.h"
#include "testenv.h"
#include "xview.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

namespace
{
// How much of the box's text area the screen shows as the box draws it (0 to 1).
double boxShownOnScreen(MessageDialog1 *box)
{
    QLabel *text = box->StaticText1;
    const QRect area(text->mapTo(box, QPoint(0, 0)), text->size());
    const QImage own = box->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint global = XView::contentOrigin(box) + area.topLeft();
    const QImage onScreen = box->screen()
                                ->grabWindow(0, global.x(), global.y(), area.width(), area.height())
                                .toImage()
                                .convertToFormat(QImage::Format_RGB32);
    if (onScreen.size() != own.size())
        return 0;
    int same = 0;
    for (int y = 0; y < own.height(); ++y)
        for (int x = 0; x < own.width(); ++x) {
            const QRgb a = own.pixel(x, y), b = onScreen.pixel(x, y);
            same += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b)) < 30;
        }
    return double(same) / (own.width() * own.height());
}

bool overlaps(MessageDialog1 *box, QWidget *window)
{
    QLabel *text = box->StaticText1;
    const QRect area(XView::contentOrigin(box) + text->mapTo(box, QPoint(0, 0)), text->size());
    return XView::framedRect(window).intersects(area);
}
} // namespace

class TestMessageOnTop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void inFront_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("then");
        // In this order: start-up runs once per process.
        QTest::newRow("start-up notice, then the main window clicked") << "startup" << "click";
        QTest::newRow("box over the main window, then the window clicked") << "over main" << "click";
        QTest::newRow("box over the main window, then a chooser opened") << "over main" << "chooser";
    }
    void inFront()
    {
        QFETCH(QString, how);
        QFETCH(QString, then);
        MainWindow *main = nullptr;
        if (how == "startup") {
            // The data folder lies under a plain file: it cannot be made.
            const QString blocker = TestEnv::home() + "/blocker";
            QFile file(blocker);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            qputenv("XDG_DATA_HOME", (blocker + "/share").toUtf8());
            Class1::App()->Event_Open();
            main = MainWindow::shared();
            QVERIFY(MessageDialog1::exists());
            QCOMPARE(MessageDialog1::shared()->StaticText1->text(), QStringLiteral("Unable to save preferences."));
        } else {
            main = MainWindow::shared();
            main->show();
            main->activateWindow();
            QVERIFY(XView::keepsKeyboard(main, TestEnv::WindowWaitMs));
            main->ShowResultsMethod(); // no pupil: the box says so and the main window goes on
            QVERIFY(MessageDialog1::exists());
        }
        MessageDialog1 *box = MessageDialog1::shared();
        QVERIFY(TestEnv::waitExposed(main));
        QVERIFY(TestEnv::waitExposed(box));
        // In front, with the keyboard.
        QVERIFY2(XView::staysAbove(box, main, TestEnv::WindowWaitMs),
                 "the box opened behind the main window");
        QVERIFY2(XView::keepsKeyboard(box, TestEnv::WindowWaitMs), "the box has not the keyboard");

        QWidget *cover = main;
        if (then == "click") {
            // A person clicks the main window beside the box.
            const QRect mainRect = XView::contentRect(main);
            QVERIFY(XView::clickAt(XView::blankOfMainWindow(mainRect)));
            QVERIFY(XView::keepsKeyboard(main, TestEnv::WindowWaitMs));
        } else {
            // The same click opens a chooser after the box (as when the network folder is lost).
            Module1::Selector = 1;
            SubGroup *chooser = SubGroup::shared();
            QVERIFY(TestEnv::waitExposed(chooser));
            cover = chooser;
        }
        QTest::qWait(300); // whatever the window manager would do, it has done
        QVERIFY2(XView::staysAbove(box, cover, TestEnv::WindowWaitMs),
                 qPrintable(QStringLiteral("the box went behind ") + cover->objectName()));
        QVERIFY2(overlaps(box, cover), "the box and the other window must overlap for this test");
        QVERIFY(TestEnv::waitFor([box] { return boxShownOnScreen(box) > 0.98; }, TestEnv::WindowWaitMs));
        if (cover != main) {
            // The box has the keyboard over the chooser, and a click on OK ends it.
            QVERIFY2(XView::keepsKeyboard(box, TestEnv::WindowWaitMs),
                     "the box has not the keyboard over the chooser");
            const QRect ok(XView::contentOrigin(box) + box->PushButton1->mapTo(box, QPoint(0, 0)),
                           box->PushButton1->size());
            QVERIFY(XView::clickAt(ok.center()));
            QVERIFY(TestEnv::waitFor([] { return !MessageDialog1::exists(); }));
            cover->close();
        } else {
            box->close();
            QVERIFY(TestEnv::waitFor([] { return !MessageDialog1::exists(); }));
        }
    }
};

QV_TEST_MAIN_WITH(Class1, TestMessageOnTop, true)
#include "tst_wm_messageontop.moc"
