// The owl shows one pose at a time: after praise, after the wing animation and after cheering in
// hangman, what the window draws where the owl stands is the resting owl on the form's own
// background, and nothing of the poses before it.
#include "drill/thread1.h"
#include "hangman/hangwin.h"
#include "hangman/thread3.h"
#include "mainwindow/formcontrols.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/timers.h"
#include "platform/coopthread.h"
#include "platform/speechengine.h"
#include "shell/module1.h"
#include "shell/resources.h"
#include "speech/speechchannel.h"
#include "testenv.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <functional>

namespace
{
class BodyThread : public CoopThread
{
public:
    std::function<void()> body;

protected:
    void Event_Run() override { body(); }
};

// What the window shows in the canvas's place.
QImage shown(QWidget *canvas)
{
    QWidget *window = canvas->window();
    return window->grab(QRect(canvas->mapTo(window, QPoint(0, 0)), canvas->size()))
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

// The resting owl alone on what the window shows behind the canvas.
QImage restingOnBackground(QWidget *canvas)
{
    canvas->hide();
    QImage expected = shown(canvas);
    canvas->show();
    QPainter p(&expected);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(QRect(0, 0, 100, 118), *Resources::owlbody1());
    return expected;
}

// Pixels that differ by more than a rounding step in any channel.
int differing(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (qAbs(qRed(p) - qRed(q)) > 2 || qAbs(qGreen(p) - qGreen(q)) > 2 || qAbs(qBlue(p) - qBlue(q)) > 2)
                ++count;
        }
    return count;
}

SilentSpeechEngine *engine()
{
    return qobject_cast<SilentSpeechEngine *>(SpeechEngine::instance());
}
} // namespace

class TestOwlPose : public QObject
{
    Q_OBJECT
    MainWindow *mw = nullptr;

    // The main window's owl, face left blank so that only the body is compared.
    CanvasControl *mainOwl()
    {
        mw->OwlFaceCanvas->surface().fill(Qt::transparent);
        return mw->OwlBodyCanvas;
    }

    CanvasControl *afterPraise()
    {
        Module1::test = true;
        Thread1 drill;
        BodyThread praise;
        praise.body = [&drill] { drill.RightSound(); };
        praise.Run();
        if (!TestEnv::waitFor([&praise] { return !praise.isRunning(); }, 20000))
            return nullptr;
        Module1::test = false;
        return mainOwl();
    }

    CanvasControl *afterWings()
    {
        TimerC *t = mw->Timer3;
        Module1::OwlBodyFrame = 0;
        Module1::OwlMode = 2; // wings out, frame by frame
        t->setMode(2);
        for (int frame = 0; frame < 4; ++frame)
            t->Event_Action();
        Module1::OwlMode = 4; // and back to rest
        t->setMode(2);
        for (int frame = 0; frame < 4; ++frame)
            t->Event_Action();
        if (Module1::OwlMode != 1)
            return nullptr;
        return mainOwl();
    }

    CanvasControl *afterHangmanCheer()
    {
        Module1::Word = QStringList{QString(), QStringLiteral("Banana")};
        Module1::Saying = QStringList{QString(), QStringLiteral("A banana is a yellow fruit.")};
        Module1::TestFile = TestEnv::home() + QStringLiteral("/Tests/Fruit/Fruit.txt");
        mw->LoadTestLabel->setText(QStringLiteral("Fruit"));
        HangWin *w = HangWin::shared();
        w->show();
        auto ready = [w] { return Module1::InPlay && !Module1::spk && !w->Threadt->isRunning(); };
        w->NewGame();
        if (!TestEnv::waitFor(ready, 20000))
            return nullptr;
        w->AButton[0]->click(); // a right letter: the owl cheers, then rests again
        if (Module1::OwlMode != 3 || !TestEnv::waitFor(ready, 20000))
            return nullptr;
        if (auto *face = w->findChild<CanvasControl *>(QStringLiteral("OwlFaceCanvas")))
            face->surface().fill(Qt::transparent);
        return w->OwlBodyCanvas;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(engine());
        engine()->setTimeScale(0.02);
        Module1::sc = new SpeechChannel();
        QVERIFY(Resources::owlbody1() && Resources::owlbody5());
        mw = MainWindow::shared();
        mw->setWindowTitle(QStringLiteral("Quorvel")); // the animation runs while the drill screen is in front
        mw->show();
        mw->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(mw));
        mw->Timer3->setMode(0); // the animation is stepped by hand
    }

    void restingPoseOnly_data()
    {
        QTest::addColumn<QString>("after");
        QTest::newRow("praise on the drill screen") << "praise";
        QTest::newRow("the wing animation on the drill screen") << "wings";
        QTest::newRow("cheering in hangman") << "hangman";
    }
    void restingPoseOnly()
    {
        QFETCH(QString, after);
        Module1::Talkative = false;
        Module1::OwlMode = 1;
        CanvasControl *canvas = after == "praise" ? afterPraise() : after == "wings" ? afterWings()
                                                                                     : afterHangmanCheer();
        QVERIFY(canvas);
        const QImage expected = restingOnBackground(canvas);
        const QImage actual = shown(canvas);
        const int wrong = differing(actual, expected);
        if (wrong) {
            actual.save(QStringLiteral("/tmp/owlpose-%1-shown.png").arg(after));
            expected.save(QStringLiteral("/tmp/owlpose-%1-expected.png").arg(after));
        }
        QVERIFY2(wrong == 0, qPrintable(QStringLiteral("%1 pixels differ from the resting owl").arg(wrong)));
    }

    void cleanup()
    {
        if (HangWin::exists()) {
            Module1::QuitWindowClose = true;
            Module1::InPlay = false;
            HangWin::shared()->close();
            TestEnv::waitFor([] { return !HangWin::exists(); });
        }
    }
};

QV_TEST_MAIN(TestOwlPose)
#include "tst_owlpose.moc"
