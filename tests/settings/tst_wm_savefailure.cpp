// A settings window whose OK could not write its file says so modal over itself, as a refused
// password is said: under a real window manager, with a person's clicks and keys, the message keeps
// the keyboard when the settings window or the main window's title is clicked, stays in front of
// both, and Escape then closes neither it nor the settings window behind it.
#include "../shell/dialogdriver.h"
#include "mainwindow/mainwindow.h"
#include "ownerview.h"
#include "platform/speechengine.h"
#include "platform/windowstack.h"
#include "settings/preferences.h"
#include "settings/useroptions.h"
#include "shell/datafolders.h"
#include "shell/messagedialog.h"
#include "shell/module1.h"
#include "smallvolume.h"
#include "speech/speechchannel.h"
#include "testenv.h"
#include "xview.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{
// A settings window, shown as the menu command shows it.
QDialog *openSettings(const QString &window)
{
    if (window == QLatin1String("Preferences")) {
        Preferences *p = Preferences::shared();
        p->show();
        return p;
    }
    UserOptions *o = UserOptions::shared();
    o->show();
    return o;
}

// Points of a window's content, some way in from its edges, for a click beside what covers it.
QList<QPoint> pointsOf(const QRect &content)
{
    QList<QPoint> points;
    for (int y = content.top() + 12; y < content.bottom() - 12; y += 12)
        for (int x = content.left() + 12; x < content.right() - 12; x += 12)
            points << QPoint(x, y);
    return points;
}

// Points of the main window's title bar, clear of the frame's buttons at both ends.
QList<QPoint> titlePointsOf(const QWidget *window)
{
    QList<QPoint> points;
    const QRect content = XView::contentRect(window);
    const std::optional<QMargins> frame = XView::frameExtents(window);
    if (!frame || frame->top() < 8)
        return points;
    const int y = content.top() - frame->top() / 2;
    for (int x = content.left() + 70; x < content.right() - 120; x += 10)
        points << QPoint(x, y);
    return points;
}
} // namespace

class TestWmSaveFailure : public QObject
{
    Q_OBJECT
    SpeechEngine *engine = nullptr;
    QStringList m_problems;
    bool m_acted = false;

    void fail(const QString &what) { m_problems << what + XView::keyboardAndStacking(); }

    // Waits for the message to be in front of every window given, with the keyboard; the window
    // model may need a moment after a click to take them back.
    bool inFrontWithKeyboard(const QWidget *box, const QList<const QWidget *> &behind)
    {
        return TestEnv::waitFor(
            [&] {
                if (!XView::hasKeyboard(box))
                    return false;
                for (const QWidget *w : behind)
                    if (!XView::above(box, w))
                        return false;
                return true;
            },
            TestEnv::WindowWaitMs);
    }

    // Once the program has handled everything the X server sent up to now.
    void handledInput()
    {
        bool handled = false;
        Platform::afterPendingInput(this, [&handled] { handled = true; });
        TestEnv::waitFor([&handled] { return handled; }, TestEnv::WindowWaitMs);
    }

    // What a person does with the message up: done from inside the settings window's OK.
    void tryTheMessage(QPointer<MessageDialog1> box, QPointer<QDialog> settings)
    {
        m_acted = true;
        MainWindow *main = MainWindow::shared();
        XView::inPlace(box);
        if (box->windowModality() == Qt::NonModal || !OwnerView::toldModal(box))
            fail(QStringLiteral("the message does not wait to be answered"));
        if (!inFrontWithKeyboard(box, {settings, main}))
            fail(QStringLiteral("the message came up without the keyboard or behind"));

        // A click on the settings window beside the message.
        const QPoint onSettings =
            XView::firstUncovered(pointsOf(XView::contentRect(settings)), {XView::framedRect(box)});
        if (const QString step = XView::clickStep(onSettings, "no bare point of the settings window");
            !step.isEmpty())
            fail(step);
        else if (!inFrontWithKeyboard(box, {settings, main}))
            fail(QStringLiteral("a click on the settings window took the keyboard or the front"));

        // A click on the main window's title; where the window manager draws it none (kwin_x11
        // here), on the main window itself.
        QList<QPoint> titlePoints = titlePointsOf(main);
        if (titlePoints.isEmpty())
            titlePoints = QList<QPoint>{XView::blankOfMainWindow(XView::contentRect(main))};
        const QPoint onTitle =
            XView::firstUncovered(titlePoints, {XView::framedRect(box), XView::framedRect(settings)});
        const QString noTitle =
            QStringLiteral(
                "no bare point of the main window's title (main %1, framed %2, settings %3, message %4)")
                .arg(XView::describe(XView::contentRect(main)), XView::describe(XView::framedRect(main)),
                     XView::describe(XView::framedRect(settings)), XView::describe(XView::framedRect(box)));
        if (const QString step = XView::clickStep(onTitle, noTitle); !step.isEmpty())
            fail(step);
        else if (!inFrontWithKeyboard(box, {settings, main}))
            fail(QStringLiteral("a click on the main window's title took the keyboard or the front"));

        // Escape: the message has no cancel, and the settings window behind it is not the one asked.
        if (!XView::pressKey(QStringLiteral("Escape")))
            fail(QStringLiteral("xdotool failed"));
        handledInput();
        if (!settings || !settings->isVisible())
            fail(QStringLiteral("Escape closed the settings window behind the message"));
        if (!box || !box->isVisible()) {
            fail(QStringLiteral("Escape closed the message"));
            return;
        }

        // Answered with a person's click on OK.
        XView::inPlace(box);
        QString there;
        if (!XView::clickSeen(box->PushButton1, &there))
            fail(QStringLiteral("the message is not in front at its OK: %1 is").arg(there));
        if (!TestEnv::waitFor([] { return !MessageDialog1::exists(); }, TestEnv::WindowWaitMs)) {
            fail(QStringLiteral("a click on OK did not answer the message"));
            if (box)
                box->close();
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        engine = new SilentSpeechEngine({"Alex"}, this);
        Module1::sc = new SpeechChannel(engine);
        MainWindow *main = MainWindow::shared();
        main->show();
        QVERIFY(TestEnv::waitExposed(main));
    }

    void cleanup()
    {
        while (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
        QCoreApplication::processEvents();
    }

    void failureWaitsOverItsWindow_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("message");
        QTest::newRow("Preferences")
            << "Preferences"
            << "Unable to save preferences. The file \"Quorvel Preferences\" couldn't be "
               "saved. Make sure the folder \"Quorvel\" is not locked.";
        QTest::newRow("Pupil Options")
            << "Pupil Options"
            << "Unable to save your options. The file \"Quorvel User Options\" couldn't "
               "be saved. Make sure the folder \"Quorvel\" is not locked.";
    }
    void failureWaitsOverItsWindow()
    {
        QFETCH(QString, window);
        QFETCH(QString, message);
        // The settings folder on a read-only disk.
        SmallVolume volume(Module1::QVPrefsFolder());
        QV_NEED_VOLUME(volume);
        QVERIFY(volume.setReadOnly(true));

        QPointer<QDialog> settings = openSettings(window);
        XView::inPlace(settings);
        QVERIFY2(XView::keepsKeyboard(settings),
                 qPrintable("the keyboard is with " + XView::keyboardOwner()));
        settings->findChild<QCheckBox *>(QStringLiteral("TalkativeCheck"))->click();

        m_problems.clear();
        m_acted = false;
        QString said;
        bool timedOut = false;
        DialogDriver::whenShown<MessageDialog1>(
            [&](MessageDialog1 *box) {
                said = box->StaticText1->text();
                tryTheMessage(box, settings);
            },
            &timedOut, QString(), 25000);
        auto *ok = settings->findChild<QPushButton *>(QStringLiteral("okbutton"));
        const bool clicked = XView::clickSeen(ok);
        // The driver writes here until it is done, a failed click or not.
        QVERIFY2(TestEnv::waitFor([&] { return (m_acted && !MessageDialog1::exists()) || timedOut; }, 60000)
                     && !timedOut,
                 qPrintable(QStringLiteral("acted %1, timed out %2").arg(m_acted).arg(timedOut)));
        QVERIFY(clicked);
        QCOMPARE(said, message);
        QVERIFY2(m_problems.isEmpty(), qPrintable(m_problems.join(QStringLiteral("\n"))));
        // The failed save keeps its window open, with the keyboard back.
        QVERIFY2(settings && settings->isVisible(), "the settings window whose save failed closed");
        QVERIFY2(XView::keepsKeyboard(settings),
                 qPrintable("the keyboard is with " + XView::keyboardOwner()));
        settings->reject();
    }
};

QV_TEST_MAIN_WM(TestWmSaveFailure)
#include "tst_wm_savefailure.moc"
