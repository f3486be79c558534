// The keyboard handed by the program to one of its windows: a window the server shows takes it; a
// window Qt has shown but the window manager has not mapped yet (a busy machine, where the window
// manager comes to it late) cannot, and the keyboard stays where it was rather than with nobody.
// The late window manager is made certain by holding the server for the program's own requests
// while the window is shown and handed the keyboard.
#include "platform/windowstack.h"
#include "testenv.h"
#include "xview.h"

#include <QApplication>
#include <QWidget>

#include <xcb/xcb.h>

class TestWmGiveKeyboard : public QObject
{
    Q_OBJECT

    // The server's keyboard set on window at once, as a window manager sets it.
    static void focusOn(const QWidget *window)
    {
        xcb_connection_t *c = XView::connection();
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, xcb_window_t(window->internalWinId()), XCB_CURRENT_TIME);
        xcb_flush(c);
    }

private Q_SLOTS:
    void handedOnlyToAShownWindow_data()
    {
        QTest::addColumn<bool>("mapped"); // the window manager has mapped the window when it is handed the keyboard
        QTest::newRow("a window the server shows") << true;
        QTest::newRow("a window the window manager has not mapped yet") << false;
    }
    void handedOnlyToAShownWindow()
    {
        QFETCH(bool, mapped);
        QWidget first;
        first.setObjectName(QStringLiteral("First"));
        first.setWindowTitle(QStringLiteral("First"));
        first.resize(240, 120);
        first.show();
        QVERIFY(TestEnv::waitExposed(&first));
        XView::settle(&first);
        focusOn(&first);
        QVERIFY2(XView::keepsKeyboard(&first), qPrintable("the keyboard is " + XView::keyboardBothWays()));

        QWidget second;
        second.setObjectName(QStringLiteral("Second"));
        second.setWindowTitle(QStringLiteral("Second"));
        second.resize(240, 120);
        second.move(300, 300);
        if (mapped) {
            second.show();
            QVERIFY(TestEnv::waitExposed(&second));
            XView::settle(&second);
            focusOn(&first);
            QVERIFY2(XView::keepsKeyboard(&first), qPrintable("the keyboard is " + XView::keyboardBothWays()));
            Platform::giveKeyboard(&second);
            QVERIFY2(XView::keepsKeyboard(&second), qPrintable("the keyboard is " + XView::keyboardBothWays()));
            return;
        }
        // Nothing but the program's own requests is served meanwhile: the window manager cannot
        // map the window before the keyboard is handed to it.
        xcb_connection_t *c = XView::connection();
        xcb_grab_server(c);
        second.show();
        Platform::giveKeyboard(&second);
        const int state = XView::mapState(&second);
        const xcb_window_t focus = XView::inputFocus();
        xcb_ungrab_server(c);
        xcb_flush(c);
        QCOMPARE(state, int(XCB_MAP_STATE_UNMAPPED));
        QVERIFY2(focus == xcb_window_t(first.internalWinId()),
                 qPrintable(QStringLiteral("the keyboard went from First to 0x%1 (Second is 0x%2)")
                                .arg(focus, 0, 16)
                                .arg(second.internalWinId(), 0, 16)));
        QVERIFY(TestEnv::waitExposed(&second)); // and the window manager shows it after all
    }
};

QV_TEST_MAIN_WM(TestWmGiveKeyboard)
#include "tst_wm_givekeyboard.moc"
